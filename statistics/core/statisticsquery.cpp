#include "statisticsquery.h"

#include "errortext.h"
#include "resultsquery.h"
#include "schema.h"
#include "serverdeadline.h"
#include "textfolding.h"

#include <QtNumeric>

namespace cb {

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
} // namespace

QString foldName(const QString& text)
{
    return folding::fold(text);
}

QString statisticsRowKey()
{
    return QStringLiteral("rowid");
}

QString RunSelection::whereClause() const
{
    return condition.trimmed().isEmpty() ? QString() : QStringLiteral(" where (%1)").arg(condition);
}

RunSelection RunSelection::operator&&(const RunSelection& other) const
{
    if (condition.trimmed().isEmpty())
        return other;
    if (other.condition.trimmed().isEmpty())
        return *this;
    return {QStringLiteral("(%1) and (%2)").arg(condition, other.condition), values + other.values};
}

bool StatisticsFilter::isEmpty() const
{
    return name.trimmed().isEmpty() && grade == 0 && from.isNull() && to.isNull();
}

RunSelection StatisticsFilter::selection() const
{
    QStringList parts;
    QVariantList values;
    const QString part = name.trimmed();
    if (!part.isEmpty()) {
        // Both sides folded alike: foldName() here, lower() and the same table in the database.
        const NameFoldingTable& table = nameFoldingTable();
        parts << QStringLiteral("translate(lower(%1), ?, ?) like ? escape '\\'")
                     .arg(column(schema::StatisticsFio));
        values << table.from << table.to << containsPattern(foldName(part));
    }
    if (grade != 0) {
        parts << QStringLiteral("%1 = ?").arg(column(schema::StatisticsOcenka));
        values << grade;
    }
    // Dates are stored as "yyyy-MM-dd", with or without a time of day after them, so a day's rows
    // lie from that day (inclusive) to the next one (exclusive).
    if (from.isValid()) {
        parts << QStringLiteral("%1 >= ?").arg(column(schema::StatisticsData));
        values << from;
    }
    if (to.isValid()) {
        parts << QStringLiteral("%1 < ?").arg(column(schema::StatisticsData));
        values << to.addDays(1);
    }
    return {parts.join(QStringLiteral(" and ")), values};
}

bool StatisticsFilter::operator==(const StatisticsFilter& other) const
{
    return name.trimmed() == other.name.trimmed() && grade == other.grade && from == other.from &&
           to == other.to;
}

RunSelection rowsUpTo(qint64 lastKey)
{
    return {QStringLiteral("%1 <= ?").arg(statisticsRowKey()), {lastKey}};
}

QString StatisticsOrder::orderByClause() const
{
    const QString direction = descending ? QStringLiteral("desc") : QStringLiteral("asc");
    if (isStored() || column >= schema::statisticsColumnCount)
        return QStringLiteral(" order by %1 %2").arg(statisticsRowKey(), direction);
    return QStringLiteral(" order by %1 %2 nulls %3, %4 %2")
        .arg(cb::column(column), direction, descending ? QStringLiteral("last") : QStringLiteral("first"),
             statisticsRowKey());
}

qint64 GradeCounts::graded() const
{
    qint64 total = 0;
    for (const qint64 n : byGrade)
        total += n;
    return total;
}

double GradeCounts::average() const
{
    const qint64 total = graded();
    if (total == 0)
        return qQNaN();
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += double(byGrade[size_t(i)]) * (i + 2);
    return sum / double(total);
}

bool countGrades(const db::Connection& connection, const RunSelection& selection, GradeCounts* out,
                 QString* error)
{
    const db::ServerDeadline deadline(connection);
    ResultsQuery query(connection);
    const QString grade = column(schema::StatisticsOcenka);
    if (!query.exec(QStringLiteral("select %1, count(*) from \"Statistics\"%2 group by %1")
                        .arg(grade, selection.whereClause()),
                    selection.values)) {
        setError(error, deadline.errorText(query.errorText()));
        return false;
    }
    GradeCounts counts;
    while (query.next()) {
        const QVariant value = query.value(0);
        const qint64 n = query.value(1).toLongLong();
        bool whole = false;
        const int g = value.isNull() ? 0 : value.toInt(&whole);
        if (whole && g >= 2 && g <= 5 && value.toDouble() == g)
            counts.byGrade[size_t(g - 2)] += n;
        else
            counts.other += n;
    }
    if (query.failed()) {
        setError(error, deadline.errorText(query.errorText()));
        return false;
    }
    *out = counts;
    return true;
}

} // namespace cb
