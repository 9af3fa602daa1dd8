#include "storesql.h"

#include "database.h"
#include "schema.h"
#include "textfolding.h"

#include <QDate>
#include <QDateTime>

namespace cb::store {

namespace {
QString column(int field)
{
    return db::quoted(schema::statisticsColumnName(field));
}

// The folding as two strings for translate() after lower(): each character of the first becomes the
// one at the same place in the second. It covers every Cyrillic letter that folds to another, the
// capitals among them, so that a server whose lower() leaves Cyrillic as it is still agrees.
struct NameFoldingTable
{
    QString from;
    QString to;
};

const NameFoldingTable& nameFoldingTable()
{
    static const NameFoldingTable table = [] {
        NameFoldingTable t;
        for (char16_t u = 0x0400; u < 0x0530; ++u) {
            const QChar folded = folding::foldChar(QChar(u));
            if (folded != QChar(u)) {
                t.from += QChar(u);
                t.to += folded;
            }
        }
        return t;
    }();
    return table;
}

// The text for LIKE that finds part anywhere: its %, _ and the escape character itself stand for
// themselves.
QString containsPattern(const QString& part)
{
    QString escaped;
    escaped.reserve(part.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : part) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

void add(QStringList* parts, QVariantList* values, const Sql& sql)
{
    if (sql.text.trimmed().isEmpty())
        return;
    *parts << QStringLiteral("(%1)").arg(sql.text);
    *values += sql.values;
}
} // namespace

QString rowKey()
{
    return QStringLiteral("rowid");
}

Sql filterCondition(const StatisticsFilter& filter)
{
    QStringList parts;
    QVariantList values;
    const QString part = filter.name.trimmed();
    if (!part.isEmpty()) {
        // Both sides folded alike: foldName() here, lower() and the same table in the database.
        const NameFoldingTable& table = nameFoldingTable();
        parts << QStringLiteral("translate(lower(%1), ?, ?) like ? escape '\\'")
                     .arg(column(schema::StatisticsFio));
        values << table.from << table.to << containsPattern(foldName(part));
    }
    if (filter.grade != 0) {
        parts << QStringLiteral("%1 = ?").arg(column(schema::StatisticsOcenka));
        values << filter.grade;
    }
    // Dates are stored as "yyyy-MM-dd", with or without a time of day after them, so a day's rows
    // lie from that day (inclusive) to the next one (exclusive).
    if (filter.from.isValid()) {
        parts << QStringLiteral("%1 >= ?").arg(column(schema::StatisticsData));
        values << filter.from;
    }
    if (filter.to.isValid()) {
        parts << QStringLiteral("%1 < ?").arg(column(schema::StatisticsData));
        values << filter.to.addDays(1);
    }
    return {parts.join(QStringLiteral(" and ")), values};
}

Sql where(const RunSelection& rows, const Sql& more)
{
    QStringList parts;
    QVariantList values;
    add(&parts, &values, filterCondition(rows.filter));
    if (rows.lastKey)
        add(&parts, &values, {QStringLiteral("%1 <= ?").arg(rowKey()), {*rows.lastKey}});
    add(&parts, &values, more);
    if (parts.isEmpty())
        return {};
    return {QStringLiteral(" where ") + parts.join(QStringLiteral(" and ")), values};
}

QString orderBy(const StatisticsOrder& order)
{
    const QString direction = order.descending ? QStringLiteral("desc") : QStringLiteral("asc");
    if (order.isStored() || order.column >= schema::statisticsColumnCount)
        return QStringLiteral(" order by %1 %2").arg(rowKey(), direction);
    return QStringLiteral(" order by %1 %2 nulls %3, %4 %2")
        .arg(column(order.column), direction,
             order.descending ? QStringLiteral("last") : QStringLiteral("first"), rowKey());
}

Sql after(const StatisticsOrder& order, const PagePosition& position)
{
    if (position.rowsRead == 0)
        return {};
    const QString key = rowKey();
    const bool down = order.descending;
    if (order.isStored() || order.column >= schema::statisticsColumnCount)
        return {QStringLiteral("%1 %2 ?").arg(key, down ? QStringLiteral("<") : QStringLiteral(">")),
                {position.lastKey}};
    const QString c = column(order.column);
    // Going up, rows without a value come first; going down, last.
    if (position.lastValue.isNull()) {
        return down ? Sql{QStringLiteral("%1 is null and %2 < ?").arg(c, key), {position.lastKey}}
                    : Sql{QStringLiteral("(%1 is null and %2 > ?) or %1 is not null").arg(c, key),
                          {position.lastKey}};
    }
    const QVariant& v = position.lastValue;
    return down ? Sql{QStringLiteral("%1 < ? or (%1 = ? and %2 < ?) or %1 is null").arg(c, key),
                      {v, v, position.lastKey}}
                : Sql{QStringLiteral("%1 > ? or (%1 = ? and %2 > ?)").arg(c, key), {v, v, position.lastKey}};
}

QString numbered(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out;
}

QStringList textValues(const QVariantList& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant& v : values) {
        if (v.isNull())
            texts << QString();
        else if (v.typeId() == QMetaType::QDate)
            texts << v.toDate().toString(Qt::ISODate);
        else if (v.typeId() == QMetaType::QDateTime)
            texts << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        else if (v.typeId() == QMetaType::Bool)
            texts << (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else
            texts << v.toString();
    }
    return texts;
}

} // namespace cb::store
