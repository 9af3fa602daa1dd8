#pragma once

#include <QString>

#include <sqlite3.h>

namespace cb::search {

// One prepared statement; the texts bound to it must outlive its steps.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
        : m_db(db)
    {
        m_code = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_code == SQLITE_OK || m_code == SQLITE_ROW || m_code == SQLITE_DONE; }
    int code() const { return m_code; }

    void bind(int index, const QString& text)
    {
        sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                            SQLITE_STATIC);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }

    // Steps once; true on a row.
    bool step()
    {
        if (!m_statement)
            return false;
        m_code = sqlite3_step(m_statement);
        return m_code == SQLITE_ROW;
    }
    // Runs a statement that returns no rows; then makes it ready for new values.
    bool run()
    {
        step();
        const bool done = m_code == SQLITE_DONE || m_code == SQLITE_ROW;
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return done;
    }

    QString text(int column) const
    {
        const void* data = sqlite3_column_text16(m_statement, column);
        const int bytes = sqlite3_column_bytes16(m_statement, column);
        return data ? QString(reinterpret_cast<const QChar*>(data), bytes / 2) : QString();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    int m_code = SQLITE_OK;
};

// SQLite's text of the last failure on db (a null db: no memory for a connection).
QString dbError(sqlite3* db);
// Runs statements that return no rows; *code gets SQLite's result.
bool exec(sqlite3* db, const char* sql, int* code = nullptr);
// The integer a pragma answers (-1 when it gives no row); *code gets SQLite's result.
int pragmaValue(sqlite3* db, const char* sql, int* code);

} // namespace cb::search
