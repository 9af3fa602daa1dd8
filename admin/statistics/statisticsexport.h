#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace cb {

// Writes the results table Statistics into a new .xlsx workbook.
//
// Layout of the sheet: no header row; table row i (in the table's own order) on sheet row i;
// columns A to G are FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data. Text stays text, whole numbers
// become numbers, Data becomes a date cell shown in the spreadsheet's short date format, and a
// NULL leaves its cell empty. Every cell of A1 to G n (n rows) carries the font "Arial cur", 10 pt;
// each column is as wide as its longest value; A2 is the selected cell.
//
// Rows are streamed from the database into the workbook, so memory stays flat whatever the size of
// the table.
class StatisticsExport
{
public:
    // Called now and then while rows are written, with the number written so far.
    using Progress = std::function<void(qint64 rowsWritten)>;

    static constexpr int columnCount = 7;
    // Rows one sheet can hold.
    static constexpr qint64 maxRows = 1048576;

    // A path in folder for a new workbook named after the export and its time; when a file of
    // that name exists already, a number is added so that the path is always a new one.
    static QString newWorkbookPath(const QString& folder, const QDateTime& when);

    // Reads every row of Statistics from the results database at databasePath and writes the
    // workbook to workbookPath, which must not exist yet. The workbook is written beside it under a
    // temporary name and only renamed into place when it is complete: on failure there is no file
    // at workbookPath, nothing is left behind, and *error says why. *rowsWritten gets the number of
    // table rows written.
    static bool write(const QString& databasePath, const QString& workbookPath, QString* error = nullptr,
                      qint64* rowsWritten = nullptr, const Progress& progress = {});
};

} // namespace cb
