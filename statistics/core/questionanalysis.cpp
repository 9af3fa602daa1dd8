#include "questionanalysis.h"

#include "errortext.h"
#include "messages.h"
#include "serverdeadline.h"
#include "sqlitelink.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtNumeric>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cb {

namespace {

// Share of the runs taken into each group.
constexpr double kGroupShare = 0.27;

// One statement on a raw SQLite handle, finalized when it goes.
class Statement
{
public:
    explicit Statement(sqlite3* handle)
        : m_handle(handle)
    {}
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepare(const QString& sql)
    {
        return sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &m_statement, nullptr) == SQLITE_OK;
    }
    bool bind(const QVariantList& values) { return bindValues(m_statement, values); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_statement); }
    qint64 integer(int col) const { return sqlite3_column_int64(m_statement, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_statement, col) == SQLITE_NULL; }

private:
    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
};

// A read transaction, so that the runs and their answers are read from one state of the file.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* handle)
        : m_handle(handle)
    {}
    ~ReadTransaction()
    {
        if (m_open)
            sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
    }
    bool begin()
    {
        m_open = sqlite3_exec(m_handle, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
        return m_open;
    }

private:
    sqlite3* m_handle;
    bool m_open = false;
};

// While the answers are read the file is mapped into memory, which spares a copy of every page;
// the connection's own setting is put back afterwards.
class MappedReading
{
public:
    explicit MappedReading(sqlite3* handle)
        : m_handle(handle)
    {
        Statement current(handle);
        if (current.prepare(QStringLiteral("pragma mmap_size")) && current.step() == SQLITE_ROW)
            m_previous = current.integer(0);
        sqlite3_exec(handle, "pragma mmap_size = 268435456", nullptr, nullptr, nullptr);
    }
    ~MappedReading()
    {
        const QByteArray restore = "pragma mmap_size = " + QByteArray::number(m_previous);
        sqlite3_exec(m_handle, restore.constData(), nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_handle;
    qint64 m_previous = 0;
};

// The largest question number and the largest Prav counted: Test stores 1 to 50 and 0 to 50.
// Answers to higher questions, and runs with a Prav outside 0 to kMaxPrav, are left out.
constexpr int kMaxQuestion = 63;
constexpr int kMaxPrav = 63;
// Run ids up to this are looked up in a table indexed by the id, higher ones in a hash.
constexpr qint64 kMaxIndexedRun = 1 << 24;

// The answer rows counted by Prav of the run, question, choice and key (each 0 for none), laid
// out so that one run's answers fall close together; and the runs by Prav.
struct Tally
{
    static int at(int prav, int question, int choice, int key)
    {
        return ((prav * 64 + question) * 8 + choice) * 8 + key;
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

// A choice or key: 1 to 5, else 0 (NULL reads as 0).
int choiceValue(sqlite3_value* value)
{
    const unsigned v = unsigned(sqlite3_value_int(value));
    return v <= 5 ? int(v) : 0;
}

// An aggregate over (run, question, choice, key) that counts the rows of the selected runs, so that
// the counting runs inside SQLite's own loop over the rows instead of stepping out for each of them.
// The rows of one run come together (Answers is keyed by run, then question), so a new run id is a
// new run.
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

// The aggregate is known to the connection only while the analysis runs.
class TallyFunction
{
public:
    TallyFunction(sqlite3* handle, Tally* tally)
        : m_handle(handle)
    {
        m_ok = sqlite3_create_function(handle, kTallyFunction, 4, SQLITE_UTF8, tally, nullptr, tallyStep,
                                       tallyFinal) == SQLITE_OK;
    }
    ~TallyFunction()
    {
        if (m_ok)
            sqlite3_create_function(m_handle, kTallyFunction, 4, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                    nullptr);
    }
    bool ok() const { return m_ok; }

private:
    sqlite3* m_handle;
    bool m_ok = false;
};

bool sqliteFailure(sqlite3* handle, QString* error)
{
    setError(error, sqliteError(handle));
    return false;
}

// Reads the selected runs' Prav into the tally's table; *selected gets their number and *all the
// number of rows in Statistics.
bool readRuns(sqlite3* handle, const RunSelection& selection, Tally* tally, qint64* selected, qint64* all,
              QString* error)
{
    const QString key = statisticsRowKey();
    Statement extent(handle);
    if (!extent.prepare(QStringLiteral("select max(%1), count(*) from \"Statistics\"").arg(key)) ||
        extent.step() != SQLITE_ROW)
        return sqliteFailure(handle, error);
    const qint64 maxRun = extent.isNull(0) ? 0 : extent.integer(0);
    *all = extent.integer(1);
    tally->pravOfRun.assign(size_t(std::clamp<qint64>(maxRun, 0, kMaxIndexedRun) + 1), qint8(-1));
    Statement runs(handle);
    if (!runs.prepare(QStringLiteral("select %1, coalesce(\"Prav\", 0) from \"Statistics\"%2")
                          .arg(key, selection.whereClause())) ||
        !runs.bind(selection.values))
        return sqliteFailure(handle, error);
    *selected = 0;
    int result;
    while ((result = runs.step()) == SQLITE_ROW) {
        const qint64 run = runs.integer(0);
        const qint64 prav = runs.integer(1);
        ++*selected;
        if (prav < 0 || prav > kMaxPrav)
            continue;
        if (run >= 0 && run < qint64(tally->pravOfRun.size()))
            tally->pravOfRun[size_t(run)] = qint8(prav);
        else
            tally->pravOfHighRun[run] = qint8(prav);
    }
    return result == SQLITE_DONE || sqliteFailure(handle, error);
}

// From this many runs on, a read of the whole Answers table is split in two halves by run id, read
// at the same time on two connections.
constexpr qint64 kSplitRuns = 20000;

// Counts the answers of the runs with ids in (from, to] on the handle, whose tally function is
// registered.
bool tallyRange(sqlite3* handle, qint64 from, qint64 to, QString* error)
{
    Statement s(handle);
    if (!s.prepare(QStringLiteral("select %1(\"RunId\", \"Question\", \"Choice\", \"Key\") from \"Answers\" "
                                  "where \"RunId\" > ? and \"RunId\" <= ?")
                       .arg(QLatin1String(kTallyFunction))) ||
        !s.bind({from, to}) || s.step() != SQLITE_ROW)
        return sqliteFailure(handle, error);
    return true;
}

// Reads the whole Answers table in two halves: the upper run ids on a read-only connection of its
// own in a second thread, the lower ones on the handle, whose tally function is registered for
// tally. Runs are only ever added, and the tally counts only the runs already selected, so the two
// readings agree.
bool tallyInTwo(sqlite3* handle, const QString& path, Tally* tally, QString* error)
{
    const qint64 middle = qint64(tally->pravOfRun.size()) / 2;
    Tally upper;
    upper.pravOfRun = tally->pravOfRun;
    upper.pravOfHighRun = tally->pravOfHighRun;
    bool upperOk = false;
    std::thread second([&] {
        sqlite3* other = nullptr;
        const QByteArray name = path.toUtf8();
        if (sqlite3_open_v2(name.constData(), &other, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(other, 5000);
            ReadTransaction transaction(other);
            const MappedReading mapped(other);
            const TallyFunction function(other, &upper);
            upperOk = transaction.begin() && function.ok() &&
                      tallyRange(other, middle, std::numeric_limits<qint64>::max(), nullptr);
        }
        sqlite3_close_v2(other);
    });
    const bool ok = tallyRange(handle, std::numeric_limits<qint64>::min(), middle, error);
    second.join();
    if (!ok)
        return false;
    // A second connection that cannot be had (a file it may not open, say): the upper half is
    // read here after the lower one.
    if (!upperOk)
        return tallyRange(handle, middle, std::numeric_limits<qint64>::max(), error);
    for (size_t i = 0; i < tally->counts.size(); ++i)
        tally->counts[i] += upper.counts[i];
    for (size_t i = 0; i < tally->runsByPrav.size(); ++i)
        tally->runsByPrav[i] += upper.runsByPrav[i];
    return true;
}

// The Prav limits of the two groups: runs with a Prav at or above best, or at or below worst.
// With no group the limits take in nobody.
struct GroupLimits
{
    int best = kMaxPrav + 1;
    int worst = -1;
};

// Each group takes round(27 %) of the runs from its end, and every run with the score of the last
// one taken. Sets the analysis' run and group sizes from the runs counted by Prav (0 to kMaxPrav).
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

// The answer rows of one question counted: every row, right, without a choice, each wrong choice
// (1 to 5), and those of the runs in the best and the worst group.
struct QuestionCounts
{
    qint64 runs = 0;
    qint64 right = 0;
    qint64 unanswered = 0;
    std::array<qint64, 6> wrongChoices{};
    qint64 bestRuns = 0, bestRight = 0, worstRuns = 0, worstRight = 0;
};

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

// Hardest first: the lowest share right, then (the sort being stable over questions added in
// their order) the lower question number.
void sortHardestFirst(QuestionAnalysis* result)
{
    std::stable_sort(result->questions.begin(), result->questions.end(),
                     [](const QuestionFigures& a, const QuestionFigures& b) {
                         // The shares compared exactly, as fractions.
                         return qint64(a.right) * b.runs < qint64(b.right) * a.runs;
                     });
}

// A server's refusal in words naming the server, or its silence past the deadline.
bool serverFailure(const db::ServerDeadline& deadline, const QSqlQuery& query, QString* error)
{
    setError(error, deadline.errorText(query.lastError()));
    return false;
}

bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

// The runs selected as the analysis reads them on a server: id and Prav (none read as 0).
QString selectedRuns(const RunSelection& selection)
{
    return QStringLiteral("(select \"RunId\" as id, coalesce(\"Prav\", 0) as p from \"Statistics\"%1) r")
        .arg(selection.whereClause());
}

// The same analysis on a results server, in SQL any server reads: the selected runs that have
// answers counted by Prav, from which the groups are taken here, then one grouped pass over their
// answers. Both are read in one snapshot. Choices and keys outside 1 to 5 count as none, as on
// the file.
bool analyseOnServer(const db::Connection& connection, const RunSelection& selection, QuestionAnalysis* out,
                     QString* error)
{
    // A server that stops answering ends the analysis at a deadline, made anew for each statement,
    // instead of holding it (and the window that waits for it) for good. It outlives the rollback.
    std::optional<db::ServerDeadline> deadline(std::in_place, connection);
    QString problem;
    if (!connection.checkTable(QStringLiteral("Answers"), {}, &problem)) {
        setError(error, deadline->errorText(problem));
        return false;
    }
    QSqlDatabase database = connection.database();
    if (!database.transaction()) {
        setError(error, deadline->errorText(database.lastError()));
        return false;
    }
    // Only ever read: whatever happens, the transaction is rolled back, after the query has gone.
    struct Rollback
    {
        QSqlDatabase& database;
        ~Rollback() { database.rollback(); }
    } rollback{database};
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("set transaction isolation level repeatable read, read only")))
        return serverFailure(*deadline, query, error);

    const QString inRange = QStringLiteral("between 1 and %1").arg(kMaxQuestion);
    const QString runsSql =
        QStringLiteral("select r.p, count(*) from %1 where r.p between 0 and %2 and exists (select 1 from "
                       "\"Answers\" a where a.\"RunId\" = r.id and a.\"Question\" %3) group by r.p")
            .arg(selectedRuns(selection), QString::number(kMaxPrav), inRange);
    deadline.emplace(connection);
    if (!execBound(query, runsSql, selection.values))
        return serverFailure(*deadline, query, error);
    std::vector<qint64> runsByPrav(kMaxPrav + 1, 0);
    while (query.next()) {
        const int prav = query.value(0).toInt();
        if (prav >= 0 && prav <= kMaxPrav)
            runsByPrav[size_t(prav)] = query.value(1).toLongLong();
    }
    if (query.lastError().isValid())
        return serverFailure(*deadline, query, error);
    QuestionAnalysis result;
    const GroupLimits limits = takeGroups(runsByPrav, &result);

    // c and k: the choice and the key, 0 for none.
    QString sums = QStringLiteral("count(*), sum(case when c <> 0 and c = k then 1 else 0 end), "
                                  "sum(case when c = 0 then 1 else 0 end)");
    for (int choice = 1; choice <= 5; ++choice)
        sums += QStringLiteral(", sum(case when c = %1 and k <> %1 then 1 else 0 end)").arg(choice);
    sums += QStringLiteral(", sum(case when r.p >= l.best then 1 else 0 end), "
                           "sum(case when r.p >= l.best and c <> 0 and c = k then 1 else 0 end), "
                           "sum(case when r.p <= l.worst then 1 else 0 end), "
                           "sum(case when r.p <= l.worst and c <> 0 and c = k then 1 else 0 end)");
    const QString answersSql =
        QStringLiteral("select a.q, %1 from %2 join (select \"RunId\" as id, \"Question\" as q, "
                       "case when \"Choice\" between 1 and 5 then \"Choice\" else 0 end as c, "
                       "case when \"Key\" between 1 and 5 then \"Key\" else 0 end as k "
                       "from \"Answers\" where \"Question\" %3) a on a.id = r.id "
                       "cross join (select cast(? as integer) as best, cast(? as integer) as worst) l "
                       "where r.p between 0 and %4 group by a.q order by a.q")
            .arg(sums, selectedRuns(selection), inRange, QString::number(kMaxPrav));
    deadline.emplace(connection);
    if (!execBound(query, answersSql, selection.values + QVariantList{limits.best, limits.worst}))
        return serverFailure(*deadline, query, error);
    while (query.next()) {
        QuestionCounts counts;
        int column = 1;
        const auto next = [&] { return query.value(column++).toLongLong(); };
        counts.runs = next();
        counts.right = next();
        counts.unanswered = next();
        for (size_t choice = 1; choice <= 5; ++choice)
            counts.wrongChoices[choice] = next();
        counts.bestRuns = next();
        counts.bestRight = next();
        counts.worstRuns = next();
        counts.worstRight = next();
        addQuestion(query.value(0).toInt(), counts, &result);
    }
    if (query.lastError().isValid())
        return serverFailure(*deadline, query, error);
    sortHardestFirst(&result);
    *out = result;
    return true;
}

} // namespace

bool analyseQuestions(const db::Connection& connection, const RunSelection& selection, QuestionAnalysis* out,
                      QString* error)
{
    if (connection.isServer())
        return analyseOnServer(connection, selection, out, error);
    sqlite3* handle = sqliteHandle(connection);
    if (!handle) {
        setError(error, msg::text(msg::Id::AnalysisNotOpen));
        return false;
    }
    if (!connection.hasTable(QStringLiteral("Answers"))) {
        setError(error, msg::text(msg::Id::AnalysisNoAnswers));
        return false;
    }
    if (!prepareResultsHandle(handle, error))
        return false;
    ReadTransaction transaction(handle);
    if (!transaction.begin())
        return sqliteFailure(handle, error);

    Tally tally;
    qint64 selected = 0;
    qint64 all = 0;
    if (!readRuns(handle, selection, &tally, &selected, &all, error))
        return false;
    {
        // One pass over the answers. When most runs are selected, the whole table is read in its
        // own order, which is quicker than finding each run's answers, and mapped into memory for
        // the length of it; for fewer, each selected run's answers are found by the key (CROSS
        // JOIN keeps the runs as the outer loop).
        const bool wholeTable = selected * 3 >= all * 2;
        std::optional<MappedReading> mapped;
        if (wholeTable)
            mapped.emplace(handle);
        const TallyFunction function(handle, &tally);
        if (!function.ok())
            return sqliteFailure(handle, error);
        if (wholeTable && !connection.path().isEmpty() && all >= kSplitRuns) {
            if (!tallyInTwo(handle, connection.path(), &tally, error))
                return false;
        } else {
            const QString answerColumns =
                QStringLiteral("a.\"RunId\", a.\"Question\", a.\"Choice\", a.\"Key\"");
            Statement s(handle);
            const QString sql =
                wholeTable ? QStringLiteral("select %1(%2) from \"Answers\" a")
                                 .arg(QLatin1String(kTallyFunction), answerColumns)
                           : QStringLiteral("select %1(%2) from (select %3 as id from \"Statistics\"%4) r "
                                            "cross join \"Answers\" a on a.\"RunId\" = r.id")
                                 .arg(QLatin1String(kTallyFunction), answerColumns, statisticsRowKey(),
                                      selection.whereClause());
            if (!s.prepare(sql) || (!wholeTable && !s.bind(selection.values)) || s.step() != SQLITE_ROW)
                return sqliteFailure(handle, error);
        }
    }

    QuestionAnalysis result;
    const GroupLimits limits = takeGroups(tally.runsByPrav, &result);
    for (int q = 1; q <= kMaxQuestion; ++q) {
        QuestionCounts counts;
        for (int prav = 0; prav <= kMaxPrav; ++prav) {
            for (int choice = 0; choice <= 5; ++choice) {
                for (int key = 0; key <= 5; ++key) {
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
    *out = result;
    return true;
}

} // namespace cb
