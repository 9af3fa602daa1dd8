/*
 * Streams the Statistics rows an export writes, inside one transaction opened by start(). From a
 * results file it reads through a FileStatement on its own ResultsFile, and from a server through
 * a ResultsQuery. start() must succeed before step(), and the field getters read the current row
 * once step() returned Row. On a server each row's values are copied into m_values and its text
 * into m_texts; on a file they are read straight from the SQLite statement. The destructor drops
 * the statement or query and then rolls the transaction back.
 */
#include "rowreader.h"

#include "errortext.h"
#include "resultsfile.h"
#include "resultsquery.h"
#include "schema.h"

#include <QSqlDatabase>
#include <QStringList>

#include <sqlite3.h>

namespace cb {

RowReader::RowReader() = default;

RowReader::~RowReader()
{
    // The statement and query are dropped first, so no read is open when the transaction is rolled
    // back.
    m_statement.reset();
    m_query.reset();
    if (!m_inTransaction)
        return;
    if (m_file)
        execFile(*m_file, "rollback");
    else
        m_connection->database().rollback();
}

bool RowReader::start(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
                      QString* error)
{
    // Kept for the destructor, which rolls back on this connection's database when no file was
    // opened.
    m_connection = &connection;
    return connection.isServer() ? startServer(connection, rows, orderBy, error)
                                 : startFile(connection, rows, orderBy, error);
}

bool RowReader::startFile(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
                          QString* error)
{
    m_file = std::make_unique<ResultsFile>();
    if (!m_file->open(connection, error))
        return false;
    // One pass over the rows: mapped pages would only add to the memory the export holds.
    m_file->setMapped(false);
    // Every later failure reports the file's own text; a transaction already begun is left for the
    // destructor to roll back.
    const auto failed = [&] {
        setError(error, m_file->lastError());
        return false;
    };
    // Both selects run inside this one transaction, so the count agrees with the rows stepped
    // later.
    if (!execFile(*m_file, "begin"))
        return failed();
    m_inTransaction = true;
    m_statement = std::make_unique<FileStatement>(*m_file);
    if (!m_statement->prepare(QStringLiteral("select count(*) from \"Statistics\"%1").arg(rows.whereClause()),
                              rows.values) ||
        m_statement->step() != SQLITE_ROW)
        return failed();
    // Read now, because the next prepare() replaces this statement with the row select that step()
    // walks.
    m_count = sqlite3_column_int64(m_statement->statement(), 0);
    if (!m_statement->prepare(QStringLiteral("select %1 from \"Statistics\"%2%3")
                                  .arg(schema::statisticsSelectList(), rows.whereClause(), orderBy),
                              rows.values))
        return failed();
    return true;
}

namespace {

// The columns as the server gives them to the sheet, Data as its text ("yyyy-MM-dd HH:mm:ss"),
// which the sheet writer reads as a stored date: made into a QDateTime, every value would ask the
// system's time zone again, which costs more than the rest of the row.
QString serverSelectList()
{
    QStringList names;
    for (int col = 0; col < schema::statisticsColumnCount; ++col) {
        const QString name = db::quoted(QLatin1String(schema::statisticsColumns[col].name));
        // Only the Data column gets the ::text cast; the others keep the server's types.
        names << (col == schema::StatisticsData ? name + QStringLiteral("::text") : name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

bool RowReader::startServer(const db::Connection& connection, const RunSelection& rows,
                            const QString& orderBy, QString* error)
{
    QSqlDatabase database = connection.database();
    // Opened before any query, so the set transaction statement below applies to this transaction.
    if (!database.transaction()) {
        setError(error, db::statementError(connection, database.lastError()));
        return false;
    }
    m_inTransaction = true;
    m_query = std::make_unique<ResultsQuery>(connection);
    const auto failed = [&] {
        setError(error, m_query->errorText());
        return false;
    };
    // Repeatable read makes the count and the row select see one state of the table; the first
    // statement has no values, so ResultsQuery runs it unprepared.
    if (!m_query->exec(QStringLiteral("set transaction isolation level repeatable read, read only")) ||
        !m_query->exec(QStringLiteral("select count(*) from \"Statistics\"%1").arg(rows.whereClause()),
                       rows.values) ||
        !m_query->next())
        return failed();
    m_count = m_query->value(0).toLongLong();
    // The row select replaces the count on the same ResultsQuery; exec() finishes the count's read
    // first.
    if (!m_query->exec(QStringLiteral("select %1 from \"Statistics\"%2%3")
                           .arg(serverSelectList(), rows.whereClause(), orderBy),
                       rows.values))
        return failed();
    return true;
}

RowReader::Step RowReader::step(QString* error)
{
    if (m_query) {
        if (m_query->next()) {
            // The whole row is copied at once, so the getters read the copy, not the query.
            for (size_t col = 0; col < m_values.size(); ++col)
                m_values[col] = m_query->value(int(col));
            return Step::Row;
        }
        // next() is false both at the end and on a failure; failed() tells them apart.
        if (!m_query->failed())
            return Step::Done;
        setError(error, m_query->errorText());
        return Step::Failed;
    }
    const int result = m_statement->step();
    if (result == SQLITE_ROW)
        return Step::Row;
    if (result == SQLITE_DONE)
        return Step::Done;
    setError(error, m_file->lastError());
    return Step::Failed;
}

RowReader::ValueType RowReader::type(int col) const
{
    if (m_query) {
        // A NULL is Null whatever its column. Other values are typed by the QVariant the driver
        // gave, and anything not a number, Data's text included, counts as Text.
        const QVariant& value = m_values[size_t(col)];
        if (value.isNull())
            return ValueType::Null;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return ValueType::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return ValueType::Real;
        default:
            return ValueType::Text;
        }
    }
    // SQLite's storage type belongs to this value in the current row, so one column's type can
    // differ from row to row.
    switch (sqlite3_column_type(m_statement->statement(), col)) {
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

qint64 RowReader::integer(int col) const
{
    return m_query ? m_values[size_t(col)].toLongLong() : sqlite3_column_int64(m_statement->statement(), col);
}

double RowReader::real(int col) const
{
    return m_query ? m_values[size_t(col)].toDouble() : sqlite3_column_double(m_statement->statement(), col);
}

const char* RowReader::text(int col, int* bytes)
{
    if (m_query) {
        // Data comes as the server's text of it (see serverSelectList()).
        QByteArray& text = m_texts[size_t(col)];
        // Each column has its own buffer in m_texts, so the pointer lasts until text() is called
        // for the same column again; reading columns 2 and then 3 leaves both valid.
        text = m_values[size_t(col)].toString().toUtf8();
        *bytes = int(text.size());
        return text.constData();
    }
    sqlite3_stmt* s = m_statement->statement();
    // The text is fetched before its length, so the byte count measures the UTF-8 form just
    // returned.
    const unsigned char* t = sqlite3_column_text(s, col);
    *bytes = sqlite3_column_bytes(s, col);
    return reinterpret_cast<const char*>(t);
}

} // namespace cb
