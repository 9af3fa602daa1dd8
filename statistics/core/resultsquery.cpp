/*
 * Runs one read of the statistics on whichever kind of results database the connection is. On a
 * server it uses a forward-only QSqlQuery on the connection's Qt database. On a file it uses a
 * FileStatement on a ResultsFile, either the one handed in or one opened here and kept in
 * m_ownFile. exec() must come before next() and value(), and each exec() first finishes the read
 * before it; m_failed and the error text are kept per kind, so errorText() picks the server's last
 * error or the file's saved text.
 */
#include "resultsquery.h"

#include <QSqlError>

#include <sqlite3.h>

namespace cb {

ResultsQuery::ResultsQuery(const db::Connection& connection, const ResultsFile* file)
    : m_connection(connection)
    , m_file(file)
{}

bool ResultsQuery::exec(const QString& sql, const QVariantList& values)
{
    // Ends the previous read first, so a new exec() never starts while an earlier statement or
    // server read is still held.
    finish();
    m_failed = false;
    if (m_connection.isServer()) {
        m_query = QSqlQuery(m_connection.database());
        m_query.setForwardOnly(true);
        // A statement without values is run as it is: some (set, begin) cannot be prepared.
        bool ok = values.isEmpty() ? m_query.exec(sql) : m_query.prepare(sql);
        if (ok && !values.isEmpty()) {
            for (const QVariant& value : values)
                m_query.addBindValue(value);
            ok = m_query.exec();
        }
        m_failed = !ok;
        return ok;
    }
    // Without a caller's file, the first exec() opens one, and later exec() calls reuse it because
    // m_file then points at it; if opening fails nothing is kept, and the next exec() tries again.
    if (!m_file) {
        m_ownFile = std::make_unique<ResultsFile>();
        if (!m_ownFile->open(m_connection, &m_fileError)) {
            m_ownFile.reset();
            m_failed = true;
            return false;
        }
        m_file = m_ownFile.get();
    }
    m_statement = std::make_unique<FileStatement>(*m_file);
    // prepare() also binds the values; on failure the file's text is copied to m_fileError for
    // errorText().
    if (!m_statement->prepare(sql, values)) {
        m_fileError = m_file->lastError();
        m_failed = true;
    }
    return !m_failed;
}

bool ResultsQuery::next()
{
    if (m_connection.isServer()) {
        if (m_query.next())
            return true;
        // QSqlQuery::next() is false both at the end of the rows and on a failure; only a valid
        // lastError() marks a failure.
        m_failed = m_query.lastError().isValid();
        return false;
    }
    // With no statement (before exec(), after finish()) or none prepared, this reads as the end,
    // not a failure.
    if (!m_statement || !m_statement->statement())
        return false;
    const int result = m_statement->step();
    if (result == SQLITE_ROW)
        return true;
    // Any result other than a row or SQLITE_DONE is a failure.
    if (result != SQLITE_DONE) {
        m_fileError = m_file->lastError();
        m_failed = true;
    }
    return false;
}

QVariant ResultsQuery::value(int column) const
{
    if (m_connection.isServer())
        return m_query.value(column);
    if (!m_statement)
        return {};
    sqlite3_stmt* s = m_statement->statement();
    // Converts by SQLite's storage type for this value in the current row: a NULL becomes a null
    // QVariant typed as QString, and text is taken with its byte count rather than up to a NUL.
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, column)),
                          sqlite3_column_bytes(s, column));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                 sqlite3_column_bytes(s, column));
    }
}

QString ResultsQuery::errorText() const
{
    return m_connection.isServer() ? db::statementError(m_connection, m_query.lastError()) : m_fileError;
}

void ResultsQuery::finish()
{
    // Both are cleared whatever the kind; m_ownFile stays open for the next exec().
    m_query.finish();
    m_statement.reset();
}

} // namespace cb
