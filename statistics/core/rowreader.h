#pragma once

#include "database.h"
#include "schema.h"
#include "statisticsquery.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>

namespace cb {

class ResultsFile;
class FileStatement;
class ResultsQuery;

// The rows of Statistics as the export writes them, one at a time, keeping no more than the
// current row. From a file they come straight from SQLite's statement on the file's own connection
// (see resultsfile.h), field by field: no value is copied or converted that the cell does not need.
// From a server they come through the Qt connection one row at a time (a forward-only query), so
// that the connection's deadline still holds. Either way the count and the rows are read in one
// read-only transaction, which sees one state of the table.
class RowReader
{
public:
    enum class Step { Row, Done, Failed };
    enum class ValueType { Null, Integer, Real, Text };

    RowReader();
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Counts the rows selected and starts reading them in the order given ("order by ..." or
    // nothing for the table's own order).
    bool start(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
               QString* error);
    // Rows selected when the reading began.
    qint64 count() const { return m_count; }
    Step step(QString* error);

    // The fields of the current row.
    ValueType type(int col) const;
    qint64 integer(int col) const;
    double real(int col) const;
    // The field as UTF-8 text, NUL-terminated; valid until the next step.
    const char* text(int col, int* bytes);

private:
    bool startFile(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
                   QString* error);
    bool startServer(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
                     QString* error);

    const db::Connection* m_connection = nullptr;
    qint64 m_count = 0;
    bool m_inTransaction = false;
    // Reading a file.
    std::unique_ptr<ResultsFile> m_file;
    std::unique_ptr<FileStatement> m_statement;
    // Reading a server: the fields of the current row, as text where text is asked for.
    std::unique_ptr<ResultsQuery> m_query;
    std::array<QByteArray, schema::statisticsColumnCount> m_texts;
    // A server row's values, read once when the row is stepped to: the driver converts a value
    // anew on every read of it.
    std::array<QVariant, schema::statisticsColumnCount> m_values;
};

} // namespace cb
