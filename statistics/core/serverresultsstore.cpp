/*
 * Reads the Statistics table on a lab's PostgreSQL server through one lab::Client, and turns every
 * failed call into a store failure through callFailed. open() learns once whether the table has a
 * Late column and records the highest rowid at that moment; coveredRows pairs a filter with that
 * key. readPage, countGrades and analyse all work on such a selection. readRows hands back a
 * ServerRowReader that counts the rows and then streams them inside one repeatable-read, read-only
 * transaction. open() is meant to run first, since m_lastKey and m_hasLate keep their defaults of
 * 0 and false until it succeeds.
 */
#include "serverresultsstore.h"

#include "errortext.h"
#include "questionfigures.h"
#include "storesql.h"

#include <QStringList>

namespace cb {

namespace {

// Schema-qualified and double-quoted, since PostgreSQL folds an unquoted name with a capital
// letter to lower case.
const QString kStatistics = QStringLiteral("public.\"Statistics\"");

// The columns as the server gives them, Data as its text ("yyyy-MM-dd HH:mm:ss"), which the sheet
// writer reads as a stored date.
QString exportColumns()
{
    // Builds the select list from the schema in column order; only the Data column's quoted name
    // gets ::text appended, and every other column keeps the server's own type.
    QStringList names;
    for (int col = 0; col < schema::statisticsColumnCount; ++col) {
        const QString name = db::quoted(schema::statisticsColumnName(col));
        names << (col == schema::StatisticsData ? name + QStringLiteral("::text") : name);
    }
    return names.join(QStringLiteral(", "));
}

// The server's rows for the export, streamed one at a time through the store's client, in one
// read-only snapshot with their count.
class ServerRowReader : public RowReader
{
public:
    // Holds the store's client by reference, so the reader must be destroyed before the
    // ServerResultsStore that made it.
    explicit ServerRowReader(lab::Client& client)
        : m_client(client)
    {}
    // The isConnected test skips the rollback when the connection has already gone. This also
    // covers a start() that failed after its begin, where m_inTransaction is true but nothing
    // streams.
    ~ServerRowReader() override
    {
        // Rows not read to the end are dropped with the connection; a finished reading ends its
        // transaction.
        if (m_streaming)
            m_client.disconnect();
        else if (m_inTransaction && m_client.isConnected())
            m_client.exec(QStringLiteral("rollback"), {});
    }
    // Both statements run in the same repeatable-read transaction, so the count and the streamed
    // rows see one snapshot. Any failure returns false and leaves m_inTransaction as it is, for
    // the destructor to roll back.
    bool start(const RunSelection& rows, const std::optional<StatisticsOrder>& order, lab::CallError* error)
    {
        if (!m_client.exec(QStringLiteral("begin isolation level repeatable read, read only"), {}, nullptr,
                           error))
            return false;
        m_inTransaction = true;
        const store::Sql where = store::where(rows);
        QList<QStringList> counted;
        if (!m_client.exec(
                store::numbered(QStringLiteral("select count(*) from %1%2").arg(kStatistics, where.text)),
                store::textValues(where.values), &counted, error))
            return false;
        // The count comes back as one row with one text field; a missing field reads as an empty
        // string, which toLongLong turns into 0.
        m_count = counted.value(0).value(0).toLongLong();
        // The where text and its values are used again, so the rows streamed are the ones counted.
        // Without an order no ORDER BY is added, and the server picks the order.
        if (!m_client.startRows(store::numbered(QStringLiteral("select %1 from %2%3%4")
                                                    .arg(exportColumns(), kStatistics, where.text,
                                                         order ? store::orderBy(*order) : QString())),
                                store::textValues(where.values), error))
            return false;
        // From here on, a reader destroyed before Done disconnects instead of rolling back.
        m_streaming = true;
        return true;
    }
    lab::CallError lastError() const { return m_error; }

    qint64 count() const override { return m_count; }
    // Done clears only m_streaming, so the destructor still rolls back the finished transaction.
    // Failed clears both flags, so the destructor then does nothing. m_error keeps the failure for
    // lastError().
    Step step(QString* error) override
    {
        switch (m_client.nextRow(&m_error)) {
        case lab::Client::RowStep::Row:
            return Step::Row;
        case lab::Client::RowStep::Done:
            m_streaming = false;
            return Step::Done;
        case lab::Client::RowStep::Failed:
            break;
        }
        m_streaming = false;
        m_inTransaction = false; // the connection's transaction failed or the connection went
        setError(error, lab::teacherText(m_error, m_client.login()));
        return Step::Failed;
    }
    // NULL is tested before the field type. Only integer and real types are reported as such;
    // everything else is read as text.
    ValueType type(int col) const override
    {
        if (m_client.isNull(col))
            return ValueType::Null;
        switch (m_client.fieldType(col)) {
        case lab::Client::FieldType::Integer:
            return ValueType::Integer;
        case lab::Client::FieldType::Real:
            return ValueType::Real;
        case lab::Client::FieldType::Text:
            break;
        }
        return ValueType::Text;
    }
    // Numbers are parsed from the client's text for the field; a text that does not parse gives 0.
    qint64 integer(int col) const override { return QByteArray(m_client.text(col)).toLongLong(); }
    double real(int col) const override { return QByteArray(m_client.text(col)).toDouble(); }
    const char* text(int col, int* bytes) override { return m_client.text(col, bytes); }

private:
    lab::Client& m_client;
    qint64 m_count = 0;
    bool m_inTransaction = false;
    bool m_streaming = false;
    lab::CallError m_error;
};

} // namespace

ServerResultsStore::ServerResultsStore(const db::ServerLogin& login)
    : m_client(std::make_unique<lab::Client>(login))
{}

ServerResultsStore::~ServerResultsStore() = default;

void ServerResultsStore::setStop(std::function<bool()> stop)
{
    m_client->setStop(std::move(stop));
}

// A cancelled call becomes Stopped with no message. A refused password is kept apart from other
// failures, which all become Failed with the teacher's text. The function returns what failed()
// returns.
bool ServerResultsStore::callFailed(const lab::CallError& failure, QString* error)
{
    if (failure.outcome == lab::Outcome::Canceled)
        return failed(StoreFailure::Stopped, {}, error);
    return failed(failure.outcome == lab::Outcome::PasswordRefused ? StoreFailure::PasswordRefused
                                                                   : StoreFailure::Failed,
                  lab::teacherText(failure, m_client->login()), error);
}

// m_failure is reset first, so a failure left over from an earlier call is not reported again.
bool ServerResultsStore::open(QString* error)
{
    m_failure = StoreFailure::None;
    lab::CallError failure;
    QList<QStringList> rows;
    // A lab's server marks runs submitted late (asked once: the column stays as it is).
    if (!m_lateKnown) {
        // to_regclass gives NULL for a missing table, which makes exists false rather than raising
        // an error. PostgreSQL sends a boolean as "t" or "f" in text.
        if (!m_client->exec(QStringLiteral("select exists (select 1 from pg_catalog.pg_attribute where "
                                           "attrelid = to_regclass('public.\"Statistics\"') and "
                                           "attname = 'Late' and not attisdropped)"),
                            {}, &rows, &failure))
            return callFailed(failure, error);
        m_hasLate = rows.value(0).value(0) == QLatin1String("t");
        m_lateKnown = true;
    }
    // The rows there now are the ones a reading covers.
    if (!m_client->exec(QStringLiteral("select coalesce(max(rowid), 0) from %1").arg(kStatistics), {}, &rows,
                        &failure))
        return callFailed(failure, error);
    m_lastKey = rows.value(0).value(0).toLongLong();
    return true;
}

RunSelection ServerResultsStore::coveredRows(const StatisticsFilter& filter) const
{
    return {filter, m_lastKey};
}

// Keyset paging: store::after adds the condition for rows past position in the given order. The
// limit is appended last, matching the statement's final placeholder. Fields come back as the row
// key at index 0, the statistics columns from index 1, then Late at 1 + statisticsColumnCount when
// the column exists.
bool ServerResultsStore::readPage(const RunSelection& rows, const StatisticsOrder& order,
                                  const PagePosition& position, int limit, ResultsPage* page, QString* error)
{
    store::Sql where = store::where(rows, store::after(order, position));
    where.values << limit;
    const QString statement = QStringLiteral("select %1, %2%3 from %4%5%6 limit ?")
                                  .arg(store::rowKey(), schema::statisticsSelectList(),
                                       m_hasLate ? QStringLiteral(", \"Late\"") : QString(), kStatistics,
                                       where.text, store::orderBy(order));
    lab::CallError failure;
    if (!m_client->startRows(store::numbered(statement), store::textValues(where.values), &failure,
                             lab::Client::RowMode::Together))
        return callFailed(failure, error);
    ResultsPage read;
    read.next = position;
    lab::Client::RowStep step;
    while ((step = m_client->nextRow(&failure)) == lab::Client::RowStep::Row) {
        ResultsRow row;
        for (int c = 0; c < schema::statisticsColumnCount; ++c)
            row.values[size_t(c)] = m_client->value(1 + c);
        row.late = m_hasLate && m_client->value(1 + schema::statisticsColumnCount).toBool();
        // Each row moves the position on, so the next page starts after the last row read.
        // lastValue is kept only when sorting by a column, together with the key.
        read.next.lastKey = m_client->value(0).toLongLong();
        if (!order.isStored())
            read.next.lastValue = row.values[size_t(order.column)];
        ++read.next.rowsRead;
        read.rows.append(row);
    }
    if (step == lab::Client::RowStep::Failed)
        return callFailed(failure, error);
    // A page shorter than limit ends the reading. A full page does not: with limit 100 and exactly
    // 100 rows left, this page is not at the end, and the next one reads 0 rows and is. *page is
    // only written on success.
    read.atEnd = read.rows.size() < limit;
    *page = read;
    return true;
}

bool ServerResultsStore::countGrades(const RunSelection& rows, GradeCounts* counts, QString* error)
{
    const store::Sql where = store::where(rows);
    QList<QStringList> found;
    lab::CallError failure;
    if (!m_client->exec(
            store::numbered(QStringLiteral("select \"Ocenka\", count(*) from %1%2 group by \"Ocenka\"")
                                .arg(kStatistics, where.text)),
            store::textValues(where.values), &found, &failure))
        return callFailed(failure, error);
    GradeCounts read;
    // A null string in the grade field stands for a NULL grade and is counted under an invalid
    // QVariant; other grades are counted under their integer value.
    for (const QStringList& row : found)
        read.add(row.value(0).isNull() ? QVariant() : QVariant(row.value(0).toInt()),
                 row.value(1).toLongLong());
    *counts = read;
    return true;
}

bool ServerResultsStore::analyse(const RunSelection& rows, QuestionAnalysis* analysis, QString* error)
{
    lab::CallError failure;
    if (analysis::analyseOnServer(*m_client, rows, analysis, &failure))
        return true;
    return callFailed(failure, error);
}

// The reader has already counted and begun streaming when it is returned. On failure the reader is
// destroyed on return, which rolls back its transaction, and callFailed has set the store's last
// failure.
std::unique_ptr<RowReader> ServerResultsStore::readRows(const RunSelection& rows,
                                                        const std::optional<StatisticsOrder>& order,
                                                        QString* error)
{
    auto reader = std::make_unique<ServerRowReader>(*m_client);
    lab::CallError failure;
    if (!reader->start(rows, order, &failure)) {
        callFailed(failure, error);
        return nullptr;
    }
    return reader;
}

} // namespace cb
