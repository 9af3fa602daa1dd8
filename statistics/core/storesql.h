#pragma once

// The statistics' SQL, which SQLite and PostgreSQL both read, for the two results stores only:
// nothing above the stores sees a statement.

#include "resultsstore.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace cb::store {

// A piece of SQL with a ? for each value, which is bound, never spliced in.
struct Sql
{
    QString text;
    QVariantList values;
};

// The column that identifies a row of Statistics and breaks ties between equal sort values so
// that paging is stable; it grows with every row stored, in a file (SQLite's rowid) and on a
// server (a column of that name).
QString rowKey();

// The condition of a filter: on SQLite through a ResultsFile, whose lower() folds every letter
// and which adds translate(). Empty for every row.
Sql filterCondition(const StatisticsFilter& filter);
// " where (...) and (...)" for the selection and, when given, one more condition; nothing when
// every row is taken.
Sql where(const RunSelection& rows, const Sql& more = {});
// " order by ..." over the columns and the row key: rows without a value first going up and last
// going down, so one order is the exact reverse of the other; ties by the row key.
QString orderBy(const StatisticsOrder& order);
// The condition that starts a page after the position's last row, in the order given.
Sql after(const StatisticsOrder& order, const PagePosition& position);

// The statement with $1, $2, ... for its ?s, as PostgreSQL takes them.
QString numbered(const QString& sql);
// The values as PostgreSQL's text parameters: dates as "yyyy-MM-dd", dates with a time as
// "yyyy-MM-dd HH:mm:ss", NULL as a null string.
QStringList textValues(const QVariantList& values);

} // namespace cb::store
