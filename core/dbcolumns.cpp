#include "dbcolumns.h"

#include "errortext.h"
#include "messages.h"
#include "servererror.h"
#include "storeddate.h"

#include <QSqlQuery>

#include <cmath>

namespace cb::db {

bool kindOfDeclaredType(const QString& declaredType, FieldKind* kind)
{
    // Matching is by substring on the upper-cased type, so the order of the tests decides.
    // "DATETIME" hits the TIME test before INT is looked for, "BIGINT" or any type containing INT
    // reads as Integer, and "REAL", "BLOB" or an empty type match nothing and return false with
    // *kind untouched.
    const QString t = declaredType.trimmed().toUpper();
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t == QLatin1String("YESNO")) {
        *kind = FieldKind::Boolean;
        return true;
    }
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) {
        *kind = FieldKind::DateTime;
        return true;
    }
    if (t.contains(QLatin1String("INT"))) {
        *kind = FieldKind::Integer;
        return true;
    }
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) ||
        t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("MEMO"))) {
        *kind = FieldKind::Text;
        return true;
    }
    return false;
}

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return msg::text(msg::Id::KindText);
    case FieldKind::Integer:
        return msg::text(msg::Id::KindInteger);
    case FieldKind::DateTime:
        return msg::text(msg::Id::KindDateTime);
    case FieldKind::Boolean:
        return msg::text(msg::Id::KindBoolean);
    }
    // Reached only by a value outside the enum, which gives empty text.
    return {};
}

bool compatibleKinds(FieldKind declared, FieldKind stored)
{
    // Only Boolean and Integer stand in for each other; Text against DateTime, for example, is not
    // compatible.
    if (declared == stored)
        return true;
    return (declared == FieldKind::Boolean && stored == FieldKind::Integer) ||
           (declared == FieldKind::Integer && stored == FieldKind::Boolean);
}

QVariant typedValue(const QVariant& raw, FieldKind kind)
{
    // NULL stays NULL whatever the kind, so a missing value is never read as false or as a date.
    if (raw.isNull())
        return raw;
    switch (kind) {
    case FieldKind::DateTime: {
        // A text that parseStoredDate does not turn into a valid value is kept as it was rather
        // than lost.
        const QVariant date = parseStoredDate(raw.toString());
        return date.isValid() ? date : raw;
    }
    case FieldKind::Boolean: {
        bool ok = false;
        // Any value that converts to an integer counts: 0 is false, while 1, -1 and 2 all read as
        // true. Words are matched after trimming and lower-casing, so " Yes" is true, while other
        // text such as "y" is returned unchanged.
        const qlonglong n = raw.toLongLong(&ok);
        if (ok)
            return n != 0;
        const QString text = raw.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("no"))
            return false;
        return raw;
    }
    case FieldKind::Integer:
    case FieldKind::Text:
        return raw;
    }
    return raw;
}

bool wholeNumber(const QVariant& value, qint64* out)
{
    if (value.isNull())
        return false;
    bool ok = false;
    // A value that converts to an integer is used as converted. Otherwise it is read as a real, so
    // "3.0" gives 3 while "2.5", "inf" or "abc" give none. The 9e18 bound keeps the cast inside
    // qint64's range of about 9.22e18.
    const qint64 n = value.toLongLong(&ok);
    if (ok) {
        *out = n;
        return true;
    }
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18)
        return false;
    *out = static_cast<qint64>(d);
    return true;
}

QString quoted(const QString& identifier)
{
    QString inner = identifier;
    // Embedded double quotes are doubled, which is SQL's escape: a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool declaredColumns(const QSqlDatabase& database, const QString& table, QList<DeclaredColumn>* columns,
                     QString* error)
{
    QSqlQuery info(database);
    // The table name is quoted as an identifier inside the statement. A table that does not exist
    // gives no rows, so the list comes back empty with true.
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        setError(error, sqlErrorMessage(info.lastError()));
        return false;
    }
    // table_info's rows start cid, name, type, so the name sits at 1 and the declared type right
    // after it, at 2.
    const int nameColumn = 1;
    QList<DeclaredColumn> result;
    while (info.next())
        result.append({info.value(nameColumn).toString(), info.value(nameColumn + 1).toString()});
    *columns = std::move(result);
    return true;
}

} // namespace cb::db
