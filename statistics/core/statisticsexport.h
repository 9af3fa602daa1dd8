#pragma once

#include "questionanalysis.h"
#include "resultsstore.h"
#include "schema.h"
#include "statisticsquery.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace cb {

// Writes the results table Statistics into a new .xlsx workbook.
//
// Layout of the sheet: no header row; table row i (in the table's own order) on sheet row i;
// columns A to G are FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data. Text stays text, whole numbers
// become numbers, Data becomes a date cell shown in the spreadsheet's short date format, and a
// NULL leaves its cell empty. A text longer than a cell holds keeps its first maxCellText
// characters. Every cell of A1 to G n (n rows) carries the font "Arial cur", 10 pt;
// each column is as wide as its longest value; A2 is the selected cell.
//
// Rows are streamed from the database into the workbook, so memory stays flat whatever the size of
// the table. An export opens its own connection to the database, so it may run on any thread.
class StatisticsExport
{
public:
    // Called before the first row, now and then while rows are written and once at the end, with
    // the rows written so far and the rows in the table (never fewer than those written). It runs
    // on the thread that writes; returning false cancels the export, which then leaves no file.
    using Progress = std::function<bool(qint64 rowsWritten, qint64 rowsTotal)>;

    // What an export wrote.
    struct Summary
    {
        qint64 rows = 0;        // table rows written
        qint64 cutCells = 0;    // cells whose text was cut to maxCellText characters
        bool cancelled = false; // the progress callback stopped the export
    };

    static constexpr int columnCount = schema::statisticsColumnCount;
    // Rows one sheet can hold.
    static constexpr qint64 maxRows = 1048576;
    // Characters one cell holds (counted as the spreadsheet counts them, in UTF-16 units).
    static constexpr int maxCellText = 32767;

    // The user's own folder for workbooks inside the temporary folder base (the system's one when
    // base is empty): made with mode 0700 when missing. One that is there already must be a real
    // folder (not a link) owned by the user; its mode is set back to 0700 if it has another.
    // *folder gets its path; on failure *error says why.
    static bool privateFolder(const QString& base, QString* folder, QString* error = nullptr);

    // A path in folder for a new workbook named after the export and its time; when that name is
    // taken already (by a file, a folder or a link), a number is added so that the path is always
    // a new one.
    static QString newWorkbookPath(const QString& folder, const QDateTime& when,
                                   const QString& stem = QStringLiteral("Статистика"));

    // Reads every row of Statistics from the results database at databasePath and writes the
    // workbook to workbookPath, which must not exist yet. The workbook is written beside it under a
    // temporary name and only moved into place when it is complete, never over anything that has
    // taken the name meanwhile and never through a link: on failure there is no new file at
    // workbookPath, nothing is left behind, and *error says why. *summary says what was written.
    static bool write(const QString& databasePath, const QString& workbookPath, QString* error = nullptr,
                      Summary* summary = nullptr, const Progress& progress = {});
    // The same for the rows selected only, in the order given (the table's own order without one),
    // with the same layout: the rows a filtered and sorted grid shows.
    static bool writeRows(const QString& databasePath, const RunSelection& rows,
                          const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                          QString* error = nullptr, Summary* summary = nullptr,
                          const Progress& progress = {});

    // The same, reading the results place given: a file, or a lab's results server. stop, when
    // given, is asked while the export waits for the server: true ends it as cancelled.
    static bool writeRows(const ResultsPlace& place, const RunSelection& rows,
                          const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                          QString* error = nullptr, Summary* summary = nullptr, const Progress& progress = {},
                          const std::function<bool()>& stop = {});

    // Writes a question analysis into a new workbook at workbookPath (which must not exist yet),
    // questions in the order given: a header row with the analysis table's column titles, then one
    // row per question, shares in per cent and counts as numbers (a discrimination that cannot be
    // told leaves its cell empty), in the font of the results export. Placed like write(): whole or
    // not at all.
    static bool writeAnalysis(const QuestionAnalysis& analysis, const QString& workbookPath,
                              QString* error = nullptr);
};

} // namespace cb
