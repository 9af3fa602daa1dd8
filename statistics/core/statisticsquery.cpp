/*
 * Name folding is handed to the shared folding code, filters compare names with surrounding blanks
 * trimmed, and grades are tallied into four bars plus a remainder, from which the average comes.
 */
#include "statisticsquery.h"

#include "textfolding.h"

#include <QtNumeric>

namespace cb {

QString foldName(const QString& text)
{
    return folding::fold(text);
}

bool StatisticsFilter::isEmpty() const
{
    return name.trimmed().isEmpty() && grade == 0 && from.isNull() && to.isNull();
}

bool StatisticsFilter::operator==(const StatisticsFilter& other) const
{
    return name.trimmed() == other.name.trimmed() && grade == other.grade && from == other.from &&
           to == other.to;
}

qint64 GradeCounts::graded() const
{
    qint64 total = 0;
    for (const qint64 n : byGrade)
        total += n;
    return total;
}

void GradeCounts::add(const QVariant& grade, qint64 rows)
{
    bool whole = false;
    const int g = grade.isNull() ? 0 : grade.toInt(&whole);
    if (whole && g >= 2 && g <= 5 && grade.toDouble() == g)
        byGrade[size_t(g - 2)] += rows;
    else
        other += rows;
}

double GradeCounts::average() const
{
    const qint64 total = graded();
    if (total == 0)
        return qQNaN();
    double sum = 0;
    // Index i holds grade i + 2; counts {0,1,0,1} give (3 + 5) / 2 = 4.
    for (int i = 0; i < 4; ++i)
        sum += double(byGrade[size_t(i)]) * (i + 2);
    return sum / double(total);
}

} // namespace cb
