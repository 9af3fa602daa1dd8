/*
 * Reads a results file's Statistics rows for paging, grade counts, question analysis and streamed
 * export. open() connects, checks the table, opens a ResultsFile on the connection and records
 * whether pages can follow the row key and which key was highest then. readPage, countGrades and
 * readRows all filter with store::where over a RunSelection whose lastKey comes from coveredRows.
 * The stop test given to setStop is shared with every ResultsFile opened here, and fileFailed
 * reports Stopped when that test fires.
 */
#include "fileresultsstore.h"

#include "errortext.h"
#include "messages.h"
#include "questionfigures.h"
#include "resultsfile.h"
#include "storesql.h"

#include <sqlite3.h>

namespace cb {

namespace {

// A file's rows for the export, straight from SQLite's statement, field by field: no value is
// copied or converted that the cell does not need.
class FileRowReader : public RowReader
{
public:
    // Call before any other member; a false return leaves the reader unusable. The read
    // transaction makes the count and the rows come from one state of the file.
    bool start(const db::Connection& connection, const RunSelection& rows,
               const std::optional<StatisticsOrder>& order, const std::function<bool()>& stop, QString* error)
    {
        if (!m_file.open(connection, error))
            return false;
        // One pass over the rows: mapped pages would only add to the memory the export holds.
        m_file.setMapped(false);
        m_file.setStopTest(stop);
        const auto failed = [&] {
            setError(error, m_file.lastError());
            return false;
        };
        if (!execFile(m_file, "begin"))
            return failed();
        // Set only after begin succeeds, so the destructor rolls back only a transaction that is
        // open.
        m_inTransaction = true;
        const store::Sql where = store::where(rows);
        // The count uses the same where text and values as the row select below, so count()
        // matches the rows step() will give.
        if (!m_statement.prepare(QStringLiteral("select count(*) from \"Statistics\"%1").arg(where.text),
                                 where.values) ||
            m_statement.step() != SQLITE_ROW)
            return failed();
        m_count = sqlite3_column_int64(m_statement.statement(), 0);
        if (!m_statement.prepare(QStringLiteral("select %1 from \"Statistics\"%2%3")
                                     .arg(schema::statisticsSelectList(), where.text,
                                          order ? store::orderBy(*order) : QString()),
                                 where.values))
            return failed();
        return true;
    }
    ~FileRowReader() override
    {
        // The statement is finished before the rollback, so no statement of this reader is still
        // running when the transaction ends.
        m_statement.finish();
        if (m_inTransaction)
            execFile(m_file, "rollback");
    }

    qint64 count() const override { return m_count; }
    Step step(QString* error) override
    {
        const int result = m_statement.step();
        if (result == SQLITE_ROW)
            return Step::Row;
        if (result == SQLITE_DONE)
            return Step::Done;
        setError(error, m_file.lastError());
        return Step::Failed;
    }
    // Blobs fall to the default case and are read as text.
    ValueType type(int col) const override
    {
        switch (sqlite3_column_type(m_statement.statement(), col)) {
        case SQLITE_NULL:
            return ValueType::Null;
        case SQLITE_INTEGER:
            return ValueType::Integer;
        case SQLITE_FLOAT:
            return ValueType::Real;
        default:
            return ValueType::Text;
        }
    }
    qint64 integer(int col) const override { return sqlite3_column_int64(m_statement.statement(), col); }
    double real(int col) const override { return sqlite3_column_double(m_statement.statement(), col); }
    // Text is fetched before its byte count, so the count is of the UTF-8 form returned. The
    // pointer holds only until the next step.
    const char* text(int col, int* bytes) override
    {
        sqlite3_stmt* s = m_statement.statement();
        const unsigned char* t = sqlite3_column_text(s, col);
        *bytes = sqlite3_column_bytes(s, col);
        return reinterpret_cast<const char*>(t);
    }

private:
    ResultsFile m_file;
    // Declared after m_file, so it is built after the file and destroyed before it.
    FileStatement m_statement{m_file};
    qint64 m_count = 0;
    bool m_inTransaction = false;
};

// NULL gives an invalid QVariant, integers qint64, reals double, and text or blobs a UTF-8
// QString.
QVariant columnValue(sqlite3_stmt* statement, int col)
{
    switch (sqlite3_column_type(statement, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, col);
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, col);
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, col)),
                                 sqlite3_column_bytes(statement, col));
    }
}

} // namespace

FileResultsStore::FileResultsStore(QString path)
    : m_path(std::move(path))
{}

FileResultsStore::~FileResultsStore() = default;

// An open file gets the test now; a file opened later gets it in open().
void FileResultsStore::setStop(std::function<bool()> stop)
{
    m_stop = std::move(stop);
    if (m_file)
        m_file->setStopTest(m_stop);
}

// The stop test is checked first, so a statement cut short by a stop reads as Stopped, not as the
// file's error text.
bool FileResultsStore::fileFailed(QString* error)
{
    if (m_stop && m_stop())
        return failed(StoreFailure::Stopped, {}, error);
    return failed(StoreFailure::Failed, m_file ? m_file->lastError() : msg::text(msg::Id::ConnectionClosed),
                  error);
}

// m_file is set only when every step up to the file's open succeeds; after an earlier failure,
// readPage and countGrades report ConnectionClosed.
bool FileResultsStore::open(QString* error)
{
    m_failure = StoreFailure::None;
    m_file.reset();
    QString problem;
    if (!m_connection.connect(m_path, &problem) ||
        !m_connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), &problem))
        return failed(StoreFailure::Failed, problem, error);
    auto file = std::make_unique<ResultsFile>();
    if (!file->open(m_connection, &problem))
        return failed(StoreFailure::Failed, problem, error);
    m_file = std::move(file);
    m_file->setStopTest(m_stop);
    // The rows there now are the ones a reading covers. A table without row ids (a view, or a
    // table made without them) is paged by position instead.
    const QString key = store::rowKey();
    FileStatement first(*m_file);
    // A failed prepare means no usable row key: paging falls back to offsets and the failure is
    // not reported. An empty table steps to DONE and keeps paging by key.
    m_byRowid = first.prepare(QStringLiteral("select %1 from \"Statistics\" limit 1").arg(key));
    const int stepped = m_byRowid ? first.step() : SQLITE_ERROR;
    if (m_byRowid && stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        return fileFailed(error);
    // A NULL key on the first row also switches to offset paging.
    if (stepped == SQLITE_ROW && sqlite3_column_type(first.statement(), 0) == SQLITE_NULL)
        m_byRowid = false;
    first.finish();
    m_lastKey = 0;
    if (m_byRowid) {
        FileStatement last(*m_file);
        // coalesce turns an empty table's NULL max into 0.
        if (!last.prepare(QStringLiteral("select coalesce(max(%1), 0) from \"Statistics\"").arg(key)) ||
            last.step() != SQLITE_ROW)
            return fileFailed(error);
        m_lastKey = sqlite3_column_int64(last.statement(), 0);
    }
    return true;
}

RunSelection FileResultsStore::coveredRows(const StatisticsFilter& filter) const
{
    // lastKey is left empty under offset paging, so nothing limits the rows by key there.
    RunSelection rows{filter, {}};
    if (m_byRowid)
        rows.lastKey = m_lastKey;
    return rows;
}

bool FileResultsStore::readPage(const RunSelection& rows, const StatisticsOrder& order,
                                const PagePosition& position, int limit, ResultsPage* page, QString* error)
{
    if (!m_file)
        return failed(StoreFailure::Failed, msg::text(msg::Id::ConnectionClosed), error);
    ResultsPage read;
    read.next = position;
    QString statement;
    store::Sql where;
    const QString columns = schema::statisticsSelectList();
    // Keyset paging: store::after adds the condition for rows past the position, the key is the
    // first column, and the limit is bound last, after the where values.
    if (m_byRowid) {
        where = store::where(rows, store::after(order, position));
        statement = QStringLiteral("select %1, %2 from \"Statistics\"%3%4 limit ?")
                        .arg(store::rowKey(), columns, where.text, store::orderBy(order));
        where.values << limit;
    } else {
        // Without a row key the order has no tie-breaker: rows with equal values keep the file's
        // order.
        QString orderBy;
        // A stored order gets no order by and reads in the file's order. Nulls sort first
        // ascending and last descending.
        if (!order.isStored()) {
            orderBy = QStringLiteral(" order by %1 %2")
                          .arg(db::quoted(schema::statisticsColumnName(order.column)),
                               order.descending ? QStringLiteral("desc nulls last")
                                                : QStringLiteral("asc nulls first"));
        }
        where = store::where(rows);
        statement = QStringLiteral("select %1 from \"Statistics\"%2%3 limit ? offset ?")
                        .arg(columns, where.text, orderBy);
        where.values << limit << position.rowsRead;
    }
    FileStatement query(*m_file);
    if (!query.prepare(statement, where.values))
        return fileFailed(error);
    // Under key paging the value columns start after the key column.
    const int first = m_byRowid ? 1 : 0;
    int result;
    while ((result = query.step()) == SQLITE_ROW) {
        ResultsRow row;
        for (int c = 0; c < schema::statisticsColumnCount; ++c)
            row.values[size_t(c)] = columnValue(query.statement(), first + c);
        if (m_byRowid) {
            // Overwritten on each row, so after the loop these hold the last row's key and sort
            // value, where the next page starts.
            read.next.lastKey = sqlite3_column_int64(query.statement(), 0);
            if (!order.isStored())
                read.next.lastValue = row.values[size_t(order.column)];
        }
        ++read.next.rowsRead;
        read.rows.append(row);
    }
    if (result != SQLITE_DONE)
        return fileFailed(error);
    // A short page marks the end. With 250 rows and limit 100 the pages hold 100, 100 and 50, and
    // only the last is atEnd. With exactly 200 rows, an empty third page is the one that ends.
    read.atEnd = read.rows.size() < limit;
    *page = read;
    return true;
}

bool FileResultsStore::countGrades(const RunSelection& rows, GradeCounts* counts, QString* error)
{
    if (!m_file)
        return failed(StoreFailure::Failed, msg::text(msg::Id::ConnectionClosed), error);
    const store::Sql where = store::where(rows);
    FileStatement query(*m_file);
    // Rows with a NULL grade form one group, which reaches add as an invalid QVariant.
    if (!query.prepare(QStringLiteral("select \"Ocenka\", count(*) from \"Statistics\"%1 group by \"Ocenka\"")
                           .arg(where.text),
                       where.values))
        return fileFailed(error);
    GradeCounts read;
    int result;
    while ((result = query.step()) == SQLITE_ROW) {
        const QVariant value = columnValue(query.statement(), 0);
        const qint64 n = sqlite3_column_int64(query.statement(), 1);
        read.add(value, n);
    }
    if (result != SQLITE_DONE)
        return fileFailed(error);
    *counts = read;
    return true;
}

// analyseFile opens its own ResultsFile on the connection, so only the connection is needed here,
// not m_file.
bool FileResultsStore::analyse(const RunSelection& rows, QuestionAnalysis* analysis, QString* error)
{
    QString problem;
    if (!m_connection.isConnected() && !m_connection.connect(m_path, &problem))
        return failed(StoreFailure::Failed, problem, error);
    if (analysis::analyseFile(m_connection, rows, analysis, &problem, m_stop))
        return true;
    if (m_stop && m_stop())
        return failed(StoreFailure::Stopped, {}, error);
    return failed(StoreFailure::Failed, problem, error);
}

std::unique_ptr<RowReader> FileResultsStore::readRows(const RunSelection& rows,
                                                      const std::optional<StatisticsOrder>& order,
                                                      QString* error)
{
    QString problem;
    // open() also replaces m_file and reworks the key paging, and it fills error itself.
    if (!m_connection.isConnected() && !open(error))
        return nullptr;
    auto reader = std::make_unique<FileRowReader>();
    if (!reader->start(m_connection, rows, order, m_stop, &problem)) {
        // A reader that failed to start after a stop is reported as Stopped, with the problem text
        // passed along.
        failed(m_stop && m_stop() ? StoreFailure::Stopped : StoreFailure::Failed, problem, error);
        return nullptr;
    }
    return reader;
}

} // namespace cb
