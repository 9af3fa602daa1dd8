/*
 * Turns a column's declared SQL type into a ColumnRule and checks an entered value against that
 * rule. readRules fetches a table's declared columns and builds one rule for each through ruleFor.
 * ruleFor picks the value kind from db::kindOfDeclaredType or from real-number type names, then
 * sets an integer range or a text width. checkValue takes a rule and the user's value and gives
 * either the form to store or an error text naming the column. Dates go through parseDate, which
 * stores them as ISO text.
 */
#include "columnrules.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "storeddate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace cb::editor {

namespace {
bool isRealType(const QString& upper)
{
    // These are substring tests, so "DOUBLE PRECISION", "FLOAT8" and "NUMERIC(10,2)" all count;
    // ruleFor asks only when kindOfDeclaredType does not know the type.
    return upper.contains(QLatin1String("REAL")) || upper.contains(QLatin1String("FLOA")) ||
           upper.contains(QLatin1String("DOUB")) || upper.contains(QLatin1String("NUMERIC")) ||
           upper.contains(QLatin1String("DECIMAL")) || upper.contains(QLatin1String("CURRENCY"));
}

// Dates as people type them here and as the files keep them.
bool parseDate(const QString& text, QVariant* stored)
{
    // The stored forms come first: per the tests, "2024-02-29" gives a QDate and "2024-02-29
    // 10:11:12" a QDateTime, while "29.02.2024" gives nothing and falls through to the formats
    // below.
    const QVariant iso = parseStoredDate(text);
    if (iso.typeId() == QMetaType::QDate) {
        *stored = iso.toDate().toString(Qt::ISODate);
        return true;
    }
    // Day-first forms: "29.02.2024" is stored as "2024-02-29", while an impossible day such as
    // "30.02.2024" leaves fromString invalid and moves on to the next format.
    static const char* const dateFormats[] = {"dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy", "d/M/yyyy"};
    for (const char* format : dateFormats) {
        const QDate date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid()) {
            *stored = date.toString(Qt::ISODate);
            return true;
        }
    }
    // The system locale's short form is tried only after the fixed day-first forms, so those win
    // where both could read a text.
    const QDate local = QLocale::system().toDate(text, QLocale::ShortFormat);
    if (local.isValid()) {
        *stored = local.toString(Qt::ISODate);
        return true;
    }
    // A date with a time is tried only once no plain date matched; a stored form with a time from
    // parseStoredDate is used as it is.
    QDateTime dateTime = iso.toDateTime();
    if (!dateTime.isValid()) {
        static const char* const dateTimeFormats[] = {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",
                                                      "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm"};
        for (const char* format : dateTimeFormats) {
            dateTime = QDateTime::fromString(text, QLatin1String(format));
            if (dateTime.isValid())
                break;
        }
    }
    if (dateTime.isValid()) {
        *stored = dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        return true;
    }
    return false;
}
} // namespace

ColumnRule ruleFor(const QString& name, const QString& declaredType)
{
    ColumnRule rule;
    rule.name = name;
    rule.declaredType = declaredType;
    const QString upper = declaredType.trimmed().toUpper();

    // kind is read only when kindOfDeclaredType succeeds; a type that neither it nor isRealType
    // knows leaves the kind as ColumnRule starts it.
    db::FieldKind kind;
    if (db::kindOfDeclaredType(declaredType, &kind)) {
        switch (kind) {
        case db::FieldKind::Text:
            rule.kind = ValueKind::Text;
            break;
        case db::FieldKind::Integer:
            rule.kind = ValueKind::Integer;
            break;
        case db::FieldKind::DateTime:
            rule.kind = ValueKind::Date;
            break;
        case db::FieldKind::Boolean:
            rule.kind = ValueKind::Boolean;
            break;
        }
    } else if (isRealType(upper)) {
        rule.kind = ValueKind::Real;
    }

    if (rule.kind == ValueKind::Integer) {
        // SMALLINT allows -32768 to 32767 and TINYINT 0 to 255; any other integer type gets the
        // whole qint64 range, so only the parse can fail there.
        if (upper.contains(QLatin1String("SMALLINT"))) {
            rule.minimum = std::numeric_limits<qint16>::min();
            rule.maximum = std::numeric_limits<qint16>::max();
        } else if (upper.contains(QLatin1String("TINYINT"))) {
            rule.minimum = 0;
            rule.maximum = 255;
        } else {
            rule.minimum = std::numeric_limits<qint64>::min();
            rule.maximum = std::numeric_limits<qint64>::max();
        }
    }
    if (rule.kind == ValueKind::Text) {
        // The first parenthesised number is the width: "VARCHAR(40)" gives 40, and with none the
        // width keeps its default.
        static const QRegularExpression widthPattern(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const QRegularExpressionMatch match = widthPattern.match(upper);
        if (match.hasMatch())
            rule.width = match.captured(1).toInt();
    }
    return rule;
}

bool readRules(const QSqlDatabase& db, const QString& table, QList<ColumnRule>* rules, QString* error)
{
    QList<db::DeclaredColumn> columns;
    if (!db::declaredColumns(db, table, &columns, error))
        return false;
    QList<ColumnRule> result;
    for (const db::DeclaredColumn& column : columns)
        result << ruleFor(column.name, column.type);
    // declaredColumns can succeed with no columns, which is taken to mean no such table; *rules is
    // then left as it was.
    if (result.isEmpty()) {
        setError(error, msg::text(msg::Id::EditorTableNotFound).arg(table));
        return false;
    }
    *rules = result;
    return true;
}

bool checkValue(const ColumnRule& rule, const QVariant& value, QVariant* stored, QString* error)
{
    // A null value is accepted as an empty cell, whatever the kind.
    if (value.isNull()) {
        *stored = QVariant();
        return true;
    }
    const QString text = value.toString();
    const QString trimmed = text.trimmed();
    // Blanks in a number, date or yes/no column leave the cell empty; text keeps them.
    const bool keepsBlanks = rule.kind == ValueKind::Any || rule.kind == ValueKind::Text;
    if (!keepsBlanks && trimmed.isEmpty()) {
        *stored = QVariant();
        return true;
    }

    switch (rule.kind) {
    case ValueKind::Any:
        *stored = value;
        return true;

    case ValueKind::Text:
        // Width is counted in UTF-16 units of the untrimmed text, so surrounding blanks count
        // toward it.
        if (rule.width > 0 && text.size() > rule.width) {
            setError(error,
                     msg::text(msg::Id::EditorValueTooLong).arg(rule.name).arg(text.size()).arg(rule.width));
            return false;
        }
        *stored = text;
        return true;

    case ValueKind::Integer: {
        bool ok = false;
        // For example, " 300 " in a TINYINT column parses to 300 and then fails the range check
        // against 255.
        const qint64 number = trimmed.toLongLong(&ok);
        if (!ok) {
            setError(error, msg::text(msg::Id::EditorNotInteger).arg(text, rule.name));
            return false;
        }
        if (number < rule.minimum || number > rule.maximum) {
            setError(error, msg::text(msg::Id::EditorOutOfRange)
                                .arg(text, rule.name)
                                .arg(rule.minimum)
                                .arg(rule.maximum));
            return false;
        }
        *stored = number;
        return true;
    }

    case ValueKind::Real: {
        bool ok = false;
        QString normal = trimmed;
        // A decimal comma is accepted: "3,5" becomes "3.5" and is read in the C locale as 3.5.
        normal.replace(QLatin1Char(','), QLatin1Char('.'));
        const double number = QLocale::c().toDouble(normal, &ok);
        if (!ok) {
            setError(error, msg::text(msg::Id::EditorNotNumber).arg(text, rule.name));
            return false;
        }
        *stored = number;
        return true;
    }

    case ValueKind::Date:
        if (!parseDate(trimmed, stored)) {
            setError(error, msg::text(msg::Id::EditorNotDate).arg(text, rule.name));
            return false;
        }
        return true;

    case ValueKind::Boolean: {
        bool ok = false;
        // Any integer counts: "2" or "-1" store 1, and "0" stores 0; lowering below lets "YES" or
        // "ДА" match too.
        const qint64 number = trimmed.toLongLong(&ok);
        if (ok) {
            *stored = number != 0 ? 1 : 0;
            return true;
        }
        const QString lower = trimmed.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("yes") ||
            lower == QStringLiteral("да")) {
            *stored = 1;
            return true;
        }
        if (lower == QLatin1String("false") || lower == QLatin1String("no") ||
            lower == QStringLiteral("нет")) {
            *stored = 0;
            return true;
        }
        setError(error, msg::text(msg::Id::EditorNotYesNo).arg(text, rule.name));
        return false;
    }
    }
    *stored = value;
    return true;
}

} // namespace cb::editor
