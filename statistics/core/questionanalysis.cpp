#include "questionanalysis.h"

#include "errortext.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QtNumeric>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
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
    bool bind(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i) {
            if (!bindOne(i + 1, values.at(i)))
                return false;
        }
        return true;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_statement); }
    qint64 integer(int col) const { return sqlite3_column_int64(m_statement, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_statement, col) == SQLITE_NULL; }

private:
    bool bindOne(int index, const QVariant& value)
    {
        if (value.isNull())
            return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return sqlite3_bind_int64(m_statement, index, value.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(m_statement, index, value.toDouble()) == SQLITE_OK;
        case QMetaType::QDate:
            // Dates are stored as "yyyy-MM-dd".
            return bindText(index, value.toDate().toString(Qt::ISODate));
        case QMetaType::QDateTime:
            return bindText(index, value.toDateTime().toString(Qt::ISODate));
        default:
            return bindText(index, value.toString());
        }
    }
    bool bindText(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }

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

// The largest question number and the largest Prav counted: Test stores 1 to 50 and 0 to 50.
// Answers to higher questions, and runs with a Prav outside 0 to kMaxPrav, are left out.
constexpr int kMaxQuestion = 63;
constexpr int kMaxPrav = 63;

// The answer rows counted by question, Prav of the run, choice and key (each 0 for none), and the
// runs by Prav.
struct Tally
{
    static int at(int question, int prav, int choice, int key)
    {
        return ((question * 64 + prav) * 8 + choice) * 8 + key;
    }
    std::vector<qint64> counts = std::vector<qint64>(size_t(at(kMaxQuestion + 1, 0, 0, 0)), 0);
    std::vector<qint64> runsByPrav = std::vector<qint64>(kMaxPrav + 1, 0);
    sqlite3_int64 lastRun = 0;
    bool anyRun = false;
};

int choiceValue(sqlite3_value* value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return 0;
    const sqlite3_int64 v = sqlite3_value_int64(value);
    return v >= 1 && v <= 5 ? int(v) : 0;
}

// An aggregate over (run, Prav, question, choice, key) that counts the rows, so that the counting
// runs inside SQLite's own loop over the rows instead of stepping out for each of them. The rows
// of one run come together (the join goes run by run), so a new run id is a new run.
void tallyStep(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<Tally*>(sqlite3_user_data(context));
    const sqlite3_int64 prav = sqlite3_value_int64(values[1]);
    const sqlite3_int64 question = sqlite3_value_int64(values[2]);
    if (prav < 0 || prav > kMaxPrav || question < 1 || question > kMaxQuestion)
        return;
    const sqlite3_int64 run = sqlite3_value_int64(values[0]);
    if (!tally->anyRun || run != tally->lastRun) {
        tally->anyRun = true;
        tally->lastRun = run;
        ++tally->runsByPrav[size_t(prav)];
    }
    ++tally->counts[size_t(
        Tally::at(int(question), int(prav), choiceValue(values[3]), choiceValue(values[4])))];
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
        m_ok = sqlite3_create_function(handle, kTallyFunction, 5, SQLITE_UTF8, tally, nullptr, tallyStep,
                                       tallyFinal) == SQLITE_OK;
    }
    ~TallyFunction()
    {
        if (m_ok)
            sqlite3_create_function(m_handle, kTallyFunction, 5, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                    nullptr);
    }
    bool ok() const { return m_ok; }

private:
    sqlite3* m_handle;
    bool m_ok = false;
};

// The runs selected, as a subquery: their id and their Prav.
QString selectedRuns(const RunSelection& selection)
{
    QString sql = QStringLiteral("select rowid as id, coalesce(\"Prav\", 0) as prav from \"Statistics\"");
    if (!selection.condition.trimmed().isEmpty())
        sql += QStringLiteral(" where (%1)").arg(selection.condition);
    return sql;
}

bool sqliteFailure(sqlite3* handle, QString* error)
{
    setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
    return false;
}

} // namespace

bool analyseQuestions(const db::Connection& connection, const RunSelection& selection, QuestionAnalysis* out,
                      QString* error)
{
    sqlite3* handle = nullptr;
    const QVariant h = connection.database().driver() ? connection.database().driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3* const*>(h.constData());
    if (!handle || !connection.isConnected()) {
        setError(error, QStringLiteral("The results database is not open."));
        return false;
    }
    if (!connection.hasTable(QStringLiteral("Answers"))) {
        setError(error, QStringLiteral("The results database keeps no answers: it has no table 'Answers'."));
        return false;
    }
    ReadTransaction transaction(handle);
    if (!transaction.begin())
        return sqliteFailure(handle, error);

    // One pass over the selected runs' answers. CROSS JOIN keeps the runs as the outer loop: each
    // run's answers are then found by the key, instead of each answer looking up its run.
    Tally tally;
    {
        const TallyFunction function(handle, &tally);
        if (!function.ok())
            return sqliteFailure(handle, error);
        Statement s(handle);
        const QString sql = QStringLiteral("select %1(r.id, r.prav, a.\"Question\", a.\"Choice\", a.\"Key\") "
                                           "from (%2) r cross join \"Answers\" a on a.\"RunId\" = r.id")
                                .arg(QLatin1String(kTallyFunction), selectedRuns(selection));
        if (!s.prepare(sql) || !s.bind(selection.values) || s.step() != SQLITE_ROW)
            return sqliteFailure(handle, error);
    }

    // Each group takes round(27 %) of the runs from its end, and every run with the score of the
    // last one taken. With no group the limits take in nobody.
    QuestionAnalysis result;
    for (const qint64 runs : tally.runsByPrav)
        result.runs += int(runs);
    const qint64 size = qint64(std::floor(kGroupShare * result.runs + 0.5));
    int bestLimit = kMaxPrav + 1;
    int worstLimit = -1;
    if (size > 0) {
        qint64 taken = 0;
        for (int prav = kMaxPrav; taken < size; --prav) {
            taken += tally.runsByPrav[size_t(prav)];
            bestLimit = prav;
        }
        taken = 0;
        for (int prav = 0; taken < size; ++prav) {
            taken += tally.runsByPrav[size_t(prav)];
            worstLimit = prav;
        }
        for (int prav = 0; prav <= kMaxPrav; ++prav) {
            result.bestGroup += prav >= bestLimit ? int(tally.runsByPrav[size_t(prav)]) : 0;
            result.worstGroup += prav <= worstLimit ? int(tally.runsByPrav[size_t(prav)]) : 0;
        }
    }

    for (int q = 1; q <= kMaxQuestion; ++q) {
        QuestionFigures f;
        f.question = q;
        qint64 bestRuns = 0, bestRight = 0, worstRuns = 0, worstRight = 0;
        for (int prav = 0; prav <= kMaxPrav; ++prav) {
            for (int choice = 0; choice <= 5; ++choice) {
                for (int key = 0; key <= 5; ++key) {
                    const qint64 n = tally.counts[size_t(Tally::at(q, prav, choice, key))];
                    if (n == 0)
                        continue;
                    const bool right = choice != 0 && choice == key;
                    f.runs += int(n);
                    if (right)
                        f.right += int(n);
                    else if (choice == 0)
                        f.unanswered += int(n);
                    else
                        f.wrongChoices[size_t(choice)] += int(n);
                    if (prav >= bestLimit) {
                        bestRuns += n;
                        bestRight += right ? n : 0;
                    }
                    if (prav <= worstLimit) {
                        worstRuns += n;
                        worstRight += right ? n : 0;
                    }
                }
            }
        }
        if (f.runs == 0)
            continue;
        f.rightShare = double(f.right) / f.runs;
        f.unansweredShare = double(f.unanswered) / f.runs;
        f.discrimination = bestRuns == 0 || worstRuns == 0
                               ? qQNaN()
                               : double(bestRight) / bestRuns - double(worstRight) / worstRuns;
        result.questions.append(f);
    }
    std::stable_sort(result.questions.begin(), result.questions.end(),
                     [](const QuestionFigures& a, const QuestionFigures& b) {
                         // The shares compared exactly, as fractions.
                         return qint64(a.right) * b.runs < qint64(b.right) * a.runs;
                     });
    *out = result;
    return true;
}

} // namespace cb
