#include "questionanalysis.h"

#include "questionfigures.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

// The question analysis reads a results file through SQLite's C API and a server through SQL.
//
// Why two readings: the one statement a server runs (questionanalysisserver.cpp) takes about 20 s
// on SQLite for 100,000 runs of 50 answers each (6 s of processor time), while the analysis must
// stay under 300 ms there; the file's reading (questionanalysisfile.cpp) counts the answers inside
// SQLite's own loop over the rows and needs about a tenth of that. The lab tests run both readings
// over one fixture and hold them to the same figures.

namespace cb {

namespace analysis {

GroupLimits takeGroups(const std::vector<qint64>& runsByPrav, QuestionAnalysis* result)
{
    GroupLimits limits;
    for (const qint64 runs : runsByPrav)
        result->runs += int(runs);
    const qint64 size = qint64(std::floor(kGroupShare * result->runs + 0.5));
    if (size > 0) {
        qint64 taken = 0;
        for (int prav = kMaxPrav; taken < size; --prav) {
            taken += runsByPrav[size_t(prav)];
            limits.best = prav;
        }
        taken = 0;
        for (int prav = 0; taken < size; ++prav) {
            taken += runsByPrav[size_t(prav)];
            limits.worst = prav;
        }
        for (int prav = 0; prav <= kMaxPrav; ++prav) {
            result->bestGroup += prav >= limits.best ? int(runsByPrav[size_t(prav)]) : 0;
            result->worstGroup += prav <= limits.worst ? int(runsByPrav[size_t(prav)]) : 0;
        }
    }
    return limits;
}

// Adds the figures of a question that some run answered.
void addQuestion(int question, const QuestionCounts& counts, QuestionAnalysis* result)
{
    if (counts.runs == 0)
        return;
    QuestionFigures f;
    f.question = question;
    f.runs = int(counts.runs);
    f.right = int(counts.right);
    f.unanswered = int(counts.unanswered);
    for (size_t choice = 1; choice < f.wrongChoices.size(); ++choice)
        f.wrongChoices[choice] = int(counts.wrongChoices[choice]);
    f.rightShare = double(f.right) / f.runs;
    f.unansweredShare = double(f.unanswered) / f.runs;
    f.discrimination = counts.bestRuns == 0 || counts.worstRuns == 0
                           ? qQNaN()
                           : double(counts.bestRight) / double(counts.bestRuns) -
                                 double(counts.worstRight) / double(counts.worstRuns);
    result->questions.append(f);
}

// The sort is stable over questions added in their order, so ties keep the lower number first.
void sortHardestFirst(QuestionAnalysis* result)
{
    std::stable_sort(result->questions.begin(), result->questions.end(),
                     [](const QuestionFigures& a, const QuestionFigures& b) {
                         // The shares compared exactly, as fractions.
                         return qint64(a.right) * b.runs < qint64(b.right) * a.runs;
                     });
}

} // namespace analysis

} // namespace cb
