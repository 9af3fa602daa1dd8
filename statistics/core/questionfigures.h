#pragma once

// The parts of the question analysis both of its readings share: the limits it counts within, the
// groups, and the figures of one question from its counts. Used by questionanalysis*.cpp only.

#include "database.h"
#include "questionanalysis.h"

#include <functional>

#include <array>
#include <vector>

namespace cb::lab {
class Client;
struct CallError;
} // namespace cb::lab

namespace cb::analysis {

// The largest question number and the largest Prav counted: Test stores 1 to 50 and 0 to 50.
// Answers to higher questions, and runs with a Prav outside 0 to kMaxPrav, are left out.
constexpr int kMaxQuestion = 63;
constexpr int kMaxPrav = 63;
// Choices and keys are 1 to 5 (A to E); anything else counts as none (0).
constexpr int kChoices = 5;
// Share of the runs taken into each group.
constexpr double kGroupShare = 0.27;

// The Prav limits of the two groups: runs with a Prav at or above best, or at or below worst.
// With no group the limits take in nobody.
struct GroupLimits
{
    int best = kMaxPrav + 1;
    int worst = -1;
};

// Each group takes round(27 %) of the runs from its end, and every run with the score of the last
// one taken. Sets the analysis' run and group sizes from the runs counted by Prav (0 to kMaxPrav).
GroupLimits takeGroups(const std::vector<qint64>& runsByPrav, QuestionAnalysis* result);

// The answer rows of one question counted: every row, right, without a choice, each wrong choice
// (1 to 5), and those of the runs in the best and the worst group.
struct QuestionCounts
{
    qint64 runs = 0;
    qint64 right = 0;
    qint64 unanswered = 0;
    std::array<qint64, kChoices + 1> wrongChoices{};
    qint64 bestRuns = 0, bestRight = 0, worstRuns = 0, worstRight = 0;
};

// Adds the figures of a question that some run answered.
void addQuestion(int question, const QuestionCounts& counts, QuestionAnalysis* result);

// Hardest first: the lowest share right, then the lower question number.
void sortHardestFirst(QuestionAnalysis* result);

// The two readings; see questionanalysisfile.cpp and questionanalysisserver.cpp.
bool analyseFile(const db::Connection& connection, const RunSelection& selection, QuestionAnalysis* out,
                 QString* error, const std::function<bool()>& stop);
bool analyseOnServer(lab::Client& client, const RunSelection& selection, QuestionAnalysis* out,
                     lab::CallError* error);

} // namespace cb::analysis
