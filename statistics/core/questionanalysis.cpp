#include "questionanalysis.h"

#include "errortext.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QtNumeric>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <tuple>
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
    bool bind(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i) {
            if (!bindOne(i + 1, values.at(i)))
                return false;
        }
        return true;
    }
    // Ready to be bound and stepped again.
    void reset() { sqlite3_reset(m_statement); }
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

struct Run
{
    qint64 id;
    qint64 prav;
    quint32 first = 0; // its answers in the packed list
    quint32 count = 0;
    bool best = false;
    bool worst = false;
};

// One answer packed: the question and the choice and key (0 for none or anything outside 1 to 5).
struct PackedAnswer
{
    qint32 question;
    quint8 choice;
    quint8 key;
};

quint8 choiceOf(const Statement& s, int col)
{
    if (s.isNull(col))
        return 0;
    const qint64 v = s.integer(col);
    return v >= 1 && v <= 5 ? quint8(v) : 0;
}

// Maps run ids to positions in the run list: a plain array when the ids are dense enough.
class RunIndex
{
public:
    explicit RunIndex(const std::vector<Run>& runs)
    {
        qint64 maxId = 0;
        bool positive = true;
        for (const Run& r : runs) {
            maxId = std::max(maxId, r.id);
            positive = positive && r.id > 0;
        }
        m_dense = positive && maxId <= qint64(runs.size()) * 8 + (1 << 20);
        if (m_dense) {
            m_positions.assign(size_t(maxId) + 1, -1);
            for (size_t i = 0; i < runs.size(); ++i)
                m_positions[size_t(runs[i].id)] = int(i);
        } else {
            for (size_t i = 0; i < runs.size(); ++i)
                m_map.emplace(runs[i].id, int(i));
        }
    }
    int find(qint64 id) const
    {
        if (m_dense)
            return id >= 0 && id < qint64(m_positions.size()) ? m_positions[size_t(id)] : -1;
        const auto it = m_map.find(id);
        return it == m_map.end() ? -1 : it->second;
    }

private:
    bool m_dense = false;
    std::vector<int> m_positions;
    std::unordered_map<qint64, int> m_map;
};

// Marks the best and worst groups of the runs, which are sorted by Prav, highest first. Returns
// the sizes of the two groups.
std::pair<int, int> markGroups(std::vector<Run>& runs)
{
    const int n = int(runs.size());
    const int size = int(std::floor(kGroupShare * n + 0.5));
    if (size == 0)
        return {0, 0};
    const qint64 bestLimit = runs[size_t(size - 1)].prav;
    const qint64 worstLimit = runs[size_t(n - size)].prav;
    int best = 0;
    int worst = 0;
    for (Run& r : runs) {
        r.best = r.prav >= bestLimit;
        r.worst = r.prav <= worstLimit;
        best += r.best;
        worst += r.worst;
    }
    return {best, worst};
}

struct Tally
{
    QuestionFigures figures;
    int bestRuns = 0;
    int bestRight = 0;
    int worstRuns = 0;
    int worstRight = 0;
};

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

    // The runs selected, best first; equal scores in the order stored.
    std::vector<Run> runs;
    {
        Statement s(handle);
        QString sql = QStringLiteral("select rowid, \"Prav\" from \"Statistics\"");
        if (!selection.condition.trimmed().isEmpty())
            sql += QStringLiteral(" where (%1)").arg(selection.condition);
        sql += QStringLiteral(" order by \"Prav\" desc, rowid");
        if (!s.prepare(sql) || !s.bind(selection.values))
            return sqliteFailure(handle, error);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            runs.push_back({s.integer(0), s.integer(1)});
        if (rc != SQLITE_DONE)
            return sqliteFailure(handle, error);
    }

    // Their answers, kept packed by run. The table is keyed by run, so one pass reads each run's
    // answers together; when few runs are selected, each is looked up instead.
    std::vector<PackedAnswer> answers;
    {
        const RunIndex index(runs);
        qint64 total = 0;
        {
            Statement s(handle);
            if (!s.prepare(QStringLiteral("select count(*) from \"Statistics\"")) || s.step() != SQLITE_ROW)
                return sqliteFailure(handle, error);
            total = s.integer(0);
        }
        const auto take = [&](const Statement& s, Run& run) {
            const qint64 question = s.integer(1);
            if (question < 1 || question > 0x7fffffff)
                return;
            if (run.count == 0)
                run.first = quint32(answers.size());
            else if (run.first + run.count != answers.size())
                return; // rows of one run always come together; anything else is not ours
            answers.push_back({qint32(question), choiceOf(s, 2), choiceOf(s, 3)});
            ++run.count;
        };
        Statement s(handle);
        int rc;
        if (qint64(runs.size()) * 10 < total) {
            if (!s.prepare(QStringLiteral("select \"RunId\", \"Question\", \"Choice\", \"Key\" from "
                                          "\"Answers\" where \"RunId\" = ?")))
                return sqliteFailure(handle, error);
            for (Run& run : runs) {
                if (!s.bind({run.id}))
                    return sqliteFailure(handle, error);
                while ((rc = s.step()) == SQLITE_ROW)
                    take(s, run);
                if (rc != SQLITE_DONE)
                    return sqliteFailure(handle, error);
                s.reset();
            }
        } else {
            if (!s.prepare(
                    QStringLiteral("select \"RunId\", \"Question\", \"Choice\", \"Key\" from \"Answers\"")))
                return sqliteFailure(handle, error);
            while ((rc = s.step()) == SQLITE_ROW) {
                const int at = index.find(s.integer(0));
                if (at >= 0)
                    take(s, runs[size_t(at)]);
            }
            if (rc != SQLITE_DONE)
                return sqliteFailure(handle, error);
        }
    }

    // Runs without answers are rows stored before answers were kept.
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.count == 0; }),
               runs.end());
    QuestionAnalysis result;
    result.runs = int(runs.size());
    std::tie(result.bestGroup, result.worstGroup) = markGroups(runs);

    std::vector<Tally> tallies;
    for (const Run& run : runs) {
        for (quint32 i = run.first; i < run.first + run.count; ++i) {
            const PackedAnswer& a = answers[i];
            if (size_t(a.question) >= tallies.size())
                tallies.resize(size_t(a.question) + 1);
            Tally& t = tallies[size_t(a.question)];
            const bool right = a.choice != 0 && a.choice == a.key;
            ++t.figures.runs;
            if (right)
                ++t.figures.right;
            else if (a.choice == 0)
                ++t.figures.unanswered;
            else
                ++t.figures.wrongChoices[a.choice];
            if (run.best) {
                ++t.bestRuns;
                t.bestRight += right;
            }
            if (run.worst) {
                ++t.worstRuns;
                t.worstRight += right;
            }
        }
    }
    for (size_t q = 1; q < tallies.size(); ++q) {
        Tally& t = tallies[q];
        if (t.figures.runs == 0)
            continue;
        QuestionFigures& f = t.figures;
        f.question = int(q);
        f.rightShare = double(f.right) / f.runs;
        f.unansweredShare = double(f.unanswered) / f.runs;
        f.discrimination = t.bestRuns == 0 || t.worstRuns == 0
                               ? qQNaN()
                               : double(t.bestRight) / t.bestRuns - double(t.worstRight) / t.worstRuns;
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
