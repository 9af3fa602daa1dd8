#pragma once

// A results file's own SQLite connection, for the statistics' reads.
//
// Why a connection of its own: the statistics compare names as the server does, which needs a
// lower() that folds every letter (SQLite's own folds ASCII only) and translate(). Functions can
// only be registered through the C API, and Qt's SQLite driver gives that only through its private
// handle; but Qt's plugin may carry a SQLite of its own, and a handle handed to another copy of the
// library is undefined behaviour. The export and the question analysis also read millions of
// values straight from SQLite's statements, which the C API does far faster than QSqlQuery. So the
// reads open this connection on the same file (the Qt connection's database name, read-only), with
// the functions registered.

#include "database.h"

#include <QString>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace cb {

class ResultsFile
{
public:
    ResultsFile() = default;
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Opens, read-only, the file the connection holds (which must be a connected file, not a
    // server), with lower() and translate() as the statistics' conditions want them: lower() folds
    // every letter (Cyrillic and Kazakh as well as Latin), translate() is PostgreSQL's. False with
    // *error set when the file cannot be opened.
    bool open(const db::Connection& connection, QString* error = nullptr);
    // Whether pages are read from the file mapped into memory (the default), which spares a copy of
    // each page a table scan reads into a connection whose cache starts empty; a reading that
    // finds a few rows here and there by their key is quicker page by page, without it.
    void setMapped(bool mapped);
    // A test asked now and then while a statement runs (from the thread that runs it); when it
    // says stop, the statement ends with SQLITE_INTERRUPT. Set it after open(); an empty test
    // asks nothing.
    void setStopTest(std::function<bool()> stop);
    const std::function<bool()>& stopTest() const { return m_stop; }
    bool isOpen() const { return m_handle != nullptr; }
    sqlite3* handle() const { return m_handle; }
    // The last failure for a window: sqlErrorMessage() of SQLite's code and words.
    QString lastError() const;

private:
    bool openName(const QByteArray& name, int flags, int busyMs, QString* error);
    static int askStop(void* file);
    sqlite3* m_handle = nullptr;
    std::function<bool()> m_stop;
};

// One statement on a results file's connection, finalized when it goes.
class FileStatement
{
public:
    explicit FileStatement(const ResultsFile& file)
        : m_file(file)
    {}
    ~FileStatement();
    FileStatement(const FileStatement&) = delete;
    FileStatement& operator=(const FileStatement&) = delete;

    // Prepares sql and binds values to its ? placeholders in order: whole numbers as integers,
    // reals as reals, dates as "yyyy-MM-dd" and dates with a time as ISO 8601 text (as the dates
    // are stored), NULL as NULL and anything else as text. False on failure (see lastError()).
    bool prepare(const QString& sql, const QVariantList& values = {});
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Finalizes the statement: it holds no read from now on.
    void finish();
    sqlite3_stmt* statement() const { return m_statement; }
    QString lastError() const { return m_file.lastError(); }

private:
    const ResultsFile& m_file;
    sqlite3_stmt* m_statement = nullptr;
};

// Runs a statement that gives nothing back (begin, rollback, a pragma); false on failure.
bool execFile(const ResultsFile& file, const char* sql);

} // namespace cb
