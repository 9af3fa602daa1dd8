#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace cb::editor {

// What a column admits, read from its declared SQL type. SQLite itself stores any value in any
// column, so the editor checks typed values against the declaration before it writes a row.
enum class ValueKind { Any, Text, Integer, Real, Date, Boolean };

struct ColumnRule
{
    QString name;
    QString declaredType;
    ValueKind kind = ValueKind::Any;
    int width = 0;      // VARCHAR(n)/CHAR(n): at most n characters; 0: no limit
    qint64 minimum = 0; // whole-number range
    qint64 maximum = 0;
};

// The rule for one column from its name and declared type ("INTEGER", "VARCHAR(255)", ...).
ColumnRule ruleFor(const QString& name, const QString& declaredType);

// The rules of every column of a table, in the table's own order.
bool readRules(const QSqlDatabase& db, const QString& table, QList<ColumnRule>* rules,
               QString* error = nullptr);

// Checks a value typed for a column. On success *stored holds what goes into the file: whole
// numbers as integers, dates as ISO text "yyyy-MM-dd" (with "THH:mm:ss" when a time was given),
// yes/no (1/0, true/false, yes/no, да/нет) as 1 or 0, an empty entry in a non-text column as NULL.
// On failure *error names the value and the field.
bool checkValue(const ColumnRule& rule, const QVariant& value, QVariant* stored, QString* error = nullptr);

} // namespace cb::editor
