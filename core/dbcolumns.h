#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace cb::db {

// Kinds of field a program declares; opening a table checks the stored columns against them.
enum class FieldKind { Text, Integer, DateTime, Boolean };

struct FieldDecl
{
    QString name;
    FieldKind kind;
};

// The kind a column's declared SQL type stands for, or false when it stands for none of ours.
bool kindOfDeclaredType(const QString& declaredType, FieldKind* kind);

// The kind's name as messages show it.
QString kindName(FieldKind kind);

// Whether a column stored as one kind serves a field declared as another: a yes/no field may be
// stored as a whole number and the other way round.
bool compatibleKinds(FieldKind declared, FieldKind stored);

// A value as SQLite gives it back, turned into a value of the column's kind: stored dates as
// dates, yes/no words and numbers as booleans. What does not read as the kind stays as it is.
QVariant typedValue(const QVariant& raw, FieldKind kind);

// A cell as a whole number, as keys and parents are compared: integers and whole-valued reals;
// empty, NULL and non-numeric cells have none.
bool wholeNumber(const QVariant& value, qint64* out);

// Quotes an identifier for SQL.
QString quoted(const QString& identifier);

// A column of a table as the database declares it.
struct DeclaredColumn
{
    QString name;
    QString type; // the declared SQL type, as written
};

// The columns of a table in their order, read with PRAGMA table_info (from information_schema on a
// server). A missing table gives an empty list; false with *error set only when the database refuses the
// query.
bool declaredColumns(const QSqlDatabase& database, const QString& table, QList<DeclaredColumn>* columns,
                     QString* error = nullptr);

} // namespace cb::db
