#pragma once

#include "database.h"
#include "statisticsquery.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace cb {

// The figures of one question over the runs that answered it (a run that has an Answers row for
// it, with or without a choice).
struct QuestionFigures
{
    int question = 0;
    int runs = 0;
    int right = 0;
    int unanswered = 0;
    // How often each wrong choice was picked: index 1 to 5 for A to E; index 0 is unused.
    std::array<int, 6> wrongChoices{};
    double rightShare = 0;      // right / runs
    double unansweredShare = 0; // unanswered / runs
    // Share right in the best group minus share right in the worst group, from -1 to 1; NaN when
    // either group has no run that answered this question.
    double discrimination = 0;
};

// The question analysis of a set of runs. Only runs with answers count: rows stored before the
// answers were kept are left out, and so are runs whose Prav lies outside 0 to 63 and answers to
// questions above 63, which the test program never stores. The runs are ranked by Prav; each group holds the
// round(27 % of the runs) best or worst of them, and every run whose Prav equals that of the last
// run taken into a group belongs to the group as well, so runs with the same score are never
// split between inside and outside (a group can then be larger than 27 %, and with very many
// equal scores the two groups can share runs). With fewer than two runs there are no groups.
struct QuestionAnalysis
{
    int runs = 0;       // runs selected that have answers
    int bestGroup = 0;  // runs in the best-scoring group
    int worstGroup = 0; // runs in the worst-scoring group
    // Hardest first: lowest share right, then the lower question number.
    QList<QuestionFigures> questions;
};

} // namespace cb
