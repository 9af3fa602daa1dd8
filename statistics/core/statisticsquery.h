#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <optional>

namespace cb {

// How the name filter compares names: letter case aside, a Kazakh letter as the Russian letter
// that stands in for it (Ә as А), the letters the old Windows-1251 Kazakh fonts put in place of
// Kazakh letters as the letters they stand for (ќ as қ, so as к; є, ў, ґ alike), and ё as е. So a
// name typed as "Әлия" meets one stored as "Алия", and "Аныќталмаєан" meets "анықталмаған".
QString foldName(const QString& text);

// What the teacher narrows the results to. Everything unset takes every row.
struct StatisticsFilter
{
    QString name;  // FIO contains it, compared as foldName() compares; blanks around it ignored
    int grade = 0; // Ocenka equals it; 0 for any
    QDate from;    // Data on or after this day; null for no lower bound
    QDate to;      // Data on or before this day, whatever its time of day; null for no upper bound

    bool isEmpty() const;

    bool operator==(const StatisticsFilter& other) const;
    bool operator!=(const StatisticsFilter& other) const { return !(*this == other); }
};

// The rows of Statistics a reading takes: those the filter lets through, and, when lastKey is set,
// only those up to and including that row key (the rows that were there when the reading began).
struct RunSelection
{
    StatisticsFilter filter;
    std::optional<qint64> lastKey;

    bool operator==(const RunSelection& other) const
    {
        return filter == other.filter && lastKey == other.lastKey;
    }
    bool operator!=(const RunSelection& other) const { return !(*this == other); }
};

// The order rows are shown in: a column of Statistics (its position in the table) ascending or
// descending, ties by the row key in the same direction; rows without a value come first going
// up and last going down, so one order is the exact reverse of the other. No column: the stored
// order, by the row key.
struct StatisticsOrder
{
    int column = -1;
    bool descending = false;

    bool isStored() const { return column < 0; }
    bool operator==(const StatisticsOrder& other) const
    {
        return column == other.column && descending == other.descending;
    }
};

// How many rows of a selection have each grade.
struct GradeCounts
{
    std::array<qint64, 4> byGrade{}; // grades 2, 3, 4 and 5
    qint64 other = 0;                // rows with another grade or none
    qint64 graded() const;
    // Counts rows with this stored grade: 2 to 5 by grade, anything else as other.
    void add(const QVariant& grade, qint64 rows);
    // The mean of the grades 2 to 5 counted; NaN when there are none.
    double average() const;
};

} // namespace cb
