#pragma once

#include "database.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

namespace cb {

// The column that identifies a row of Statistics, ties it to its answers (Answers.RunId) and
// breaks ties between equal sort values so that paging is stable. It grows with every row stored.
// Every statement of the statistics names it through here.
QString statisticsRowKey();

// Rows of Statistics: a condition over its columns (and the row key), as it would follow WHERE,
// with a ? for each value, which is bound, never spliced in. An empty condition takes every row.
// Examples: "\"Ocenka\" = ?" with {2}; "rowid in (?, ?, ?)" with three ids.
struct RunSelection
{
    QString condition;
    QVariantList values;

    // "where (condition)", or nothing for every row.
    QString whereClause() const;
    // Both conditions must hold.
    RunSelection operator&&(const RunSelection& other) const;
    bool operator==(const RunSelection& other) const
    {
        return condition == other.condition && values == other.values;
    }
};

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
    // The condition the filter stands for, in SQL that SQLite and PostgreSQL both read (on SQLite
    // through a ResultsFile, whose lower() folds every letter and which adds translate()).
    RunSelection selection() const;

    bool operator==(const StatisticsFilter& other) const;
    bool operator!=(const StatisticsFilter& other) const { return !(*this == other); }
};

// Rows up to and including this row key.
RunSelection rowsUpTo(qint64 lastKey);

// The order rows are shown in: a column of Statistics (its position in the table) ascending or
// descending, ties by the row key in the same direction; rows without a value come first going
// up and last going down, so one order is the exact reverse of the other. No column: the stored
// order, by the row key.
struct StatisticsOrder
{
    int column = -1;
    bool descending = false;

    bool isStored() const { return column < 0; }
    // "order by ..." over the columns and the row key as they are named in the table.
    QString orderByClause() const;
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
    // The mean of the grades 2 to 5 counted; NaN when there are none.
    double average() const;
};

// Counts the grades of the rows selected, grouped by the database. False with *error set when the
// database refuses the query.
bool countGrades(const db::Connection& connection, const RunSelection& selection, GradeCounts* out,
                 QString* error = nullptr);

} // namespace cb
