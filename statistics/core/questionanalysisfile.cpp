#include "questionfigures.h"

#include "errortext.h"
#include "messages.h"
#include "resultsfile.h"
#include "storesql.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

// The question analysis on a results file, read through the file's own connection (see
// resultsfile.h): the answers are counted by an aggregate function of ours inside SQLite's own loop
// over the rows, instead of stepping out of SQLite for each of them.

namespace cb::analysis {

namespace {

// Run ids up to this are looked up in a table indexed by the id, higher ones in a hash.
constexpr qint64 kMaxIndexedRun = 1 << 24;
// When at least this share of the runs is selected (numerator / denominator), the whole Answers
// table is read in its own order, which is quicker than finding each run's answers.
constexpr qint64 kWholeTableNumerator = 2;
constexpr qint64 kWholeTableDenominator = 3;
// From this many runs on, a read of the whole Answers table is split in two halves by run id, read
// at the same time on two connections.
constexpr qint64 kSplitRuns = 20000;
// The tally's layout: slots for the question numbers and for the choices (and keys) 0 to kChoices.
constexpr int kQuestionSlots = kMaxQuestion + 1;
constexpr int kChoiceSlots = 8;
static_assert(kChoiceSlots > kChoices, "a choice slot for none and each of A to E");

// The answer rows counted by Prav of the run, question, choice and key (each 0 for none), laid
// out so that one run's answers fall close together; and the runs by Prav.
struct Tally
{
    static int at(int prav, int question, int choice, int key)
    {
        return ((prav * kQuestionSlots + question) * kChoiceSlots + choice) * kChoiceSlots + key;
    }
    std::vector<quint32> counts = std::vector<quint32>(size_t(at(kMaxPrav + 1, 0, 0, 0)), 0);
    std::vector<qint64> runsByPrav = std::vector<qint64>(kMaxPrav + 1, 0);
    // Prav of each selected run by its id; -1 for a run not selected.
    std::vector<qint8> pravOfRun;
    std::unordered_map<qint64, qint8> pravOfHighRun;
    int prav(qint64 run) const
    {
        if (run >= 0 && run < qint64(pravOfRun.size()))
            return pravOfRun[size_t(run)];
        const auto found = pravOfHighRun.find(run);
        return found == pravOfHighRun.end() ? -1 : found->second;
    }
    sqlite3_int64 lastRun = 0;
    bool anyRun = false;
};

// A choice or key: 1 to kChoices, else 0 (NULL reads as 0).
int choiceValue(sqlite3_value* value)
{
    const unsigned v = unsigned(sqlite3_value_int(value));
    return v <= unsigned(kChoices) ? int(v) : 0;
}

// An aggregate over (run, question, choice, key) that counts the rows of the selected runs. The
// rows of one run come together (Answers is keyed by run, then question), so a new run id is a new
// run.
void tallyStep(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<Tally*>(sqlite3_user_data(context));
    const sqlite3_int64 run = sqlite3_value_int64(values[0]);
    const int prav = tally->prav(run);
    const sqlite3_int64 question = sqlite3_value_int64(values[1]);
    if (prav < 0 || question < 1 || question > kMaxQuestion)
        return;
    if (!tally->anyRun || run != tally->lastRun) {
        tally->anyRun = true;
        tally->lastRun = run;
        ++tally->runsByPrav[size_t(prav)];
    }
    ++tally->counts[size_t(Tally::at(prav, int(question), choiceValue(values[2]), choiceValue(values[3])))];
}
void tallyFinal(sqlite3_context* context)
{
    sqlite3_result_null(context);
}

const char* const kTallyFunction = "cb_tally_answers";

// Registers the tally function for tally on the file's connection, the analysis' own.
bool prepareTally(const ResultsFile& file, Tally* tally)
{
    return sqlite3_create_function(file.handle(), kTallyFunction, 4, SQLITE_UTF8, tally, nullptr, tallyStep,
                                   tallyFinal) == SQLITE_OK;
}

bool fileFailure(const ResultsFile& file, QString* error)
{
    setError(error, file.lastError());
    return false;
}

// Reads the selected runs' Prav into the tally's table; *selected gets their number and *all the
// number of rows in Statistics.
bool readRuns(const ResultsFile& file, const RunSelection& selection, Tally* tally, qint64* selected,
              qint64* all, QString* error)
{
    const QString key = store::rowKey();
    const store::Sql where = store::where(selection);
    FileStatement extent(file);
    if (!extent.prepare(QStringLiteral("select max(%1), count(*) from \"Statistics\"").arg(key)) ||
        extent.step() != SQLITE_ROW)
        return fileFailure(file, error);
    const qint64 maxRun = sqlite3_column_int64(extent.statement(), 0);
    *all = sqlite3_column_int64(extent.statement(), 1);
    tally->pravOfRun.assign(size_t(std::clamp<qint64>(maxRun, 0, kMaxIndexedRun) + 1), qint8(-1));
    FileStatement runs(file);
    if (!runs.prepare(
            QStringLiteral("select %1, coalesce(\"Prav\", 0) from \"Statistics\"%2").arg(key, where.text),
            where.values))
        return fileFailure(file, error);
    *selected = 0;
    int result;
    while ((result = runs.step()) == SQLITE_ROW) {
        const qint64 run = sqlite3_column_int64(runs.statement(), 0);
        const qint64 prav = sqlite3_column_int64(runs.statement(), 1);
        ++*selected;
        if (prav < 0 || prav > kMaxPrav)
            continue;
        if (run >= 0 && run < qint64(tally->pravOfRun.size()))
            tally->pravOfRun[size_t(run)] = qint8(prav);
        else
            tally->pravOfHighRun[run] = qint8(prav);
    }
    return result == SQLITE_DONE || fileFailure(file, error);
}

// Runs one statement of the tally function, which gives one row.
bool runTally(const ResultsFile& file, const QString& sql, const QVariantList& values, QString* error)
{
    FileStatement s(file);
    if (!s.prepare(sql, values) || s.step() != SQLITE_ROW)
        return fileFailure(file, error);
    return true;
}

// Counts the answers of the runs with ids in (from, to] on the file, whose tally is prepared.
bool tallyRange(const ResultsFile& file, qint64 from, qint64 to, QString* error)
{
    return runTally(file,
                    QStringLiteral("select %1(\"RunId\", \"Question\", \"Choice\", \"Key\") from \"Answers\" "
                                   "where \"RunId\" > ? and \"RunId\" <= ?")
                        .arg(QLatin1String(kTallyFunction)),
                    {from, to}, error);
}

// Reads the whole Answers table in two halves: the upper run ids on a second connection of its own
// in a second thread, the lower ones on file, whose tally is prepared for tally. Runs are only ever
// added, and the tally counts only the runs already selected, so the two readings agree.
bool tallyInTwo(const db::Connection& connection, const ResultsFile& file, Tally* tally, QString* error)
{
    const qint64 middle = qint64(tally->pravOfRun.size()) / 2;
    Tally upper;
    upper.pravOfRun = tally->pravOfRun;
    upper.pravOfHighRun = tally->pravOfHighRun;
    // Opened here: the Qt connection it copies belongs to this thread.
    ResultsFile other;
    bool upperOk = other.open(connection) && prepareTally(other, &upper);
    if (upperOk)
        other.setStopTest(file.stopTest());
    std::optional<std::thread> second;
    if (upperOk) {
        second.emplace([&] {
            upperOk = execFile(other, "begin") &&
                      tallyRange(other, middle, std::numeric_limits<qint64>::max(), nullptr);
            execFile(other, "rollback");
        });
    }
    const bool ok = tallyRange(file, std::numeric_limits<qint64>::min(), middle, error);
    if (second)
        second->join();
    if (!ok)
        return false;
    // A second connection that cannot be had: the upper half is read here after the lower one.
    if (!upperOk)
        return tallyRange(file, middle, std::numeric_limits<qint64>::max(), error);
    for (size_t i = 0; i < tally->counts.size(); ++i)
        tally->counts[i] += upper.counts[i];
    for (size_t i = 0; i < tally->runsByPrav.size(); ++i)
        tally->runsByPrav[i] += upper.runsByPrav[i];
    return true;
}

// Counts every answer of the selected runs into the tally, in one pass.
bool tallyAnswers(const db::Connection& connection, ResultsFile& file, const RunSelection& selection,
                  qint64 selected, qint64 all, Tally* tally, QString* error)
{
    if (!prepareTally(file, tally))
        return fileFailure(file, error);
    // When most runs are selected, the whole table is read in its own order; for fewer, each
    // selected run's answers are found by the key (CROSS JOIN keeps the runs as the outer loop),
    // page by page.
    const bool wholeTable = selected * kWholeTableDenominator >= all * kWholeTableNumerator;
    file.setMapped(wholeTable);
    if (wholeTable && all >= kSplitRuns)
        return tallyInTwo(connection, file, tally, error);
    const QString answerColumns = QStringLiteral("a.\"RunId\", a.\"Question\", a.\"Choice\", a.\"Key\"");
    const store::Sql where = store::where(selection);
    if (wholeTable)
        return runTally(file,
                        QStringLiteral("select %1(%2) from \"Answers\" a")
                            .arg(QLatin1String(kTallyFunction), answerColumns),
                        {}, error);
    return runTally(file,
                    QStringLiteral("select %1(%2) from (select %3 as id from \"Statistics\"%4) r "
                                   "cross join \"Answers\" a on a.\"RunId\" = r.id")
                        .arg(QLatin1String(kTallyFunction), answerColumns, store::rowKey(), where.text),
                    where.values, error);
}

// The figures of every question from the tally.
QuestionAnalysis figuresOf(const Tally& tally)
{
    QuestionAnalysis result;
    const GroupLimits limits = takeGroups(tally.runsByPrav, &result);
    for (int q = 1; q <= kMaxQuestion; ++q) {
        QuestionCounts counts;
        for (int prav = 0; prav <= kMaxPrav; ++prav) {
            for (int choice = 0; choice <= kChoices; ++choice) {
                for (int key = 0; key <= kChoices; ++key) {
                    const qint64 n = tally.counts[size_t(Tally::at(prav, q, choice, key))];
                    if (n == 0)
                        continue;
                    const bool right = choice != 0 && choice == key;
                    counts.runs += n;
                    if (right)
                        counts.right += n;
                    else if (choice == 0)
                        counts.unanswered += n;
                    else
                        counts.wrongChoices[size_t(choice)] += n;
                    if (prav >= limits.best) {
                        counts.bestRuns += n;
                        counts.bestRight += right ? n : 0;
                    }
                    if (prav <= limits.worst) {
                        counts.worstRuns += n;
                        counts.worstRight += right ? n : 0;
                    }
                }
            }
        }
        addQuestion(q, counts, &result);
    }
    sortHardestFirst(&result);
    return result;
}

} // namespace

bool analyseFile(const db::Connection& connection, const RunSelection& selection, QuestionAnalysis* out,
                 QString* error, const std::function<bool()>& stop)
{
    if (!connection.isConnected()) {
        setError(error, msg::text(msg::Id::AnalysisNotOpen));
        return false;
    }
    if (!connection.hasTable(QStringLiteral("Answers"))) {
        setError(error, msg::text(msg::Id::AnalysisNoAnswers));
        return false;
    }
    ResultsFile file;
    if (!file.open(connection, error))
        return false;
    file.setStopTest(stop);
    // One read transaction, so that the runs and their answers are read from one state of the file.
    if (!execFile(file, "begin"))
        return fileFailure(file, error);
    Tally tally;
    qint64 selected = 0;
    qint64 all = 0;
    // A stopped analysis says nothing: whoever stopped it no longer waits for it.
    QString problem;
    if (!readRuns(file, selection, &tally, &selected, &all, &problem) ||
        !tallyAnswers(connection, file, selection, selected, all, &tally, &problem)) {
        if (!(stop && stop()))
            setError(error, problem);
        return false;
    }
    *out = figuresOf(tally);
    return true;
}

} // namespace cb::analysis
