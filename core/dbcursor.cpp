/*
 * Reads a whole table into memory when opened and serves it through a row cursor with change
 * signals. open checks the table against the declared fields through the Connection and selects
 * every row. It converts each cell of a column whose declared type maps to a field kind with
 * typedValue, and only then swaps the result in. Field lookup, reading and locate all work on that
 * copy, and locate builds a per-field value index on first use. disableControls and enableControls
 * nest, and they hold back currentRowChanged until the last enable.
 */
#include "dbcursor.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "servererror.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cb::db {

Dataset::Dataset(Connection* connection, QString table, QList<FieldDecl> declared, QString orderBy,
                 QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_table(std::move(table))
    , m_declared(std::move(declared))
    , m_orderBy(std::move(orderBy))
{}

QString Dataset::statement() const
{
    // Both the table and the ordering field go through quoted. For example, table Lekci with
    // orderBy Id gives select * from "Lekci" order by "Id".
    QString sql = QStringLiteral("select * from ") + quoted(m_table);
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + quoted(m_orderBy);
    return sql;
}

bool Dataset::open(QString* error)
{
    // An open dataset keeps the rows it has; to read again, close it first.
    if (m_open)
        return true;
    if (!m_connection || !m_connection->isConnected()) {
        setError(error, msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    // The declared fields are checked before the select, so a missing or mistyped field fails here
    // with the table and field named.
    if (!m_connection->checkTable(m_table, m_declared, error))
        return false;

    QSqlQuery q(m_connection->database());
    // Forward-only, because the rows are read once, in order, into m_rows.
    q.setForwardOnly(true);
    if (!q.exec(statement())) {
        setError(error, sqlErrorMessage(q.lastError()));
        return false;
    }
    const QSqlRecord record = q.record();
    QStringList fields;
    QVector<FieldKind> kinds(record.count(), FieldKind::Text);
    QVector<bool> typedColumn(record.count(), false);
    QList<DeclaredColumn> columns;
    QHash<QString, QString> declaredTypes;
    // Declared types are keyed by lower-cased name so they match the result's field names in any
    // case. If the listing fails, every column stays unconverted and keeps the driver's raw
    // values.
    if (declaredColumns(m_connection->database(), m_table, &columns)) {
        for (const DeclaredColumn& column : columns)
            declaredTypes.insert(column.name.toLower(), column.type);
    }
    for (int i = 0; i < record.count(); ++i) {
        fields << record.fieldName(i);
        FieldKind kind;
        // A column whose declared type maps to no kind (REAL, BLOB, or a name not in the listing)
        // stays Text in kinds but is not converted, since typedColumn stays false.
        if (kindOfDeclaredType(declaredTypes.value(record.fieldName(i).toLower()), &kind)) {
            kinds[i] = kind;
            typedColumn[i] = true;
        }
    }
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(record.count());
        for (int i = 0; i < record.count(); ++i)
            row[i] = typedColumn[i] ? typedValue(q.value(i), kinds[i]) : q.value(i);
        rows.push_back(std::move(row));
    }
    // A step that fails part way through ends the loop just like the end of the rows; this check
    // turns it into an error. No member is touched before this point, so a failed open leaves the
    // dataset closed with no rows.
    if (q.lastError().isValid()) {
        setError(error, sqlErrorMessage(q.lastError()));
        return false;
    }
    m_fields = fields;
    m_rows = std::move(rows);
    m_locateIndex.clear();
    // The cursor starts at row 0 by plain assignment, so opening emits opened but no
    // currentRowChanged. On an empty result, row 0 is already eof.
    m_current = 0;
    m_open = true;
    emit opened();
    return true;
}

void Dataset::close()
{
    // Closing a closed dataset emits nothing.
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_locateIndex.clear();
    m_current = 0;
    emit closed();
}

int Dataset::fieldIndex(const QString& name) const
{
    // A linear scan; when two result fields differ only in letter case, the first one wins.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Dataset::value(int row, int field) const
{
    // Out-of-range positions, including the eof position rowCount, give an invalid QVariant
    // instead of failing.
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows.at(row).at(field);
}

bool Dataset::first(QString* error)
{
    if (!m_open) {
        setError(error, msg::text(msg::Id::DatasetClosed));
        return false;
    }
    // When there are no rows, row 0 is eof at once.
    moveTo(0);
    return true;
}

bool Dataset::next(QString* error)
{
    if (!m_open) {
        setError(error, msg::text(msg::Id::DatasetClosed));
        return false;
    }
    // The cursor stops at rowCount, the eof position; further calls stay there and still return
    // true.
    if (m_current < m_rows.size())
        moveTo(m_current + 1);
    return true;
}

bool Dataset::setCurrentRow(int row)
{
    // Unlike next, only a real row is accepted here, never the eof position.
    if (!m_open || row < 0 || row >= m_rows.size())
        return false;
    moveTo(row);
    return true;
}

QVariant Dataset::field(const QString& name, QString* error) const
{
    if (!m_open) {
        setError(error, msg::text(msg::Id::DatasetClosed));
        return {};
    }
    const int index = fieldIndex(name);
    if (index < 0) {
        setError(error, msg::text(msg::Id::FieldNotFound).arg(name));
        return {};
    }
    // At eof this gives an invalid value without an error, as value() does.
    return value(m_current, index);
}

QString Dataset::fieldText(const QString& name, QString* error) const
{
    const QVariant v = field(name, error);
    // An invalid QVariant also counts as null, so eof and error cases read as empty text too.
    return v.isNull() ? QString() : v.toString();
}

bool Dataset::locate(const QString& fieldName, qint64 wanted)
{
    const int index = fieldIndex(fieldName);
    // A closed dataset has no fields, so fieldIndex already returns -1 for it.
    if (!m_open || index < 0)
        return false;
    auto it = m_locateIndex.find(index);
    if (it == m_locateIndex.end()) {
        QHash<qint64, int> rowOf;
        rowOf.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row) {
            qint64 v;
            // Cells that give no whole number are left out, and a value seen again keeps its first
            // row. For example, cells 5, "5.0", 7 map 5 to row 0 and 7 to row 2.
            if (wholeNumber(m_rows.at(row).at(index), &v) && !rowOf.contains(v))
                rowOf.insert(v, row);
        }
        // The index stays until the next open or close clears it.
        it = m_locateIndex.insert(index, std::move(rowOf));
    }
    const auto found = it->constFind(wanted);
    if (found == it->constEnd())
        return false;
    // moveTo emits, or marks a pending change, only when the found row differs from the current
    // one.
    moveTo(*found);
    return true;
}

void Dataset::enableControls()
{
    // An enable without a matching disable leaves the count alone, so it never goes below zero.
    if (m_disabled > 0)
        --m_disabled;
    // Moves made while disabled are reported once, with the final row, when the last disable is
    // undone.
    if (m_disabled == 0 && m_pendingChange) {
        m_pendingChange = false;
        emit currentRowChanged(m_current);
    }
}

void Dataset::moveTo(int row)
{
    // No signal is sent for a move onto the current row, so locate or first onto the row already
    // current stays silent.
    if (row == m_current)
        return;
    m_current = row;
    if (m_disabled > 0)
        m_pendingChange = true;
    else
        emit currentRowChanged(m_current);
}

} // namespace cb::db
