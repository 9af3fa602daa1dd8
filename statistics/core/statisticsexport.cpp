/*
 * Writes the results export by streaming rows from a results store into one sheet of a
 * PartialWorkbook. The steps run in a set order: check that the target name is free, open the
 * store, start a RowReader, report the count, start the workbook and sheet, write each row, then
 * finish the sheet and the partial workbook. Every early return leaves the workbook unfinished,
 * and partialworkbook.h moves a workbook into place only when it is complete. A stop reported by
 * the store, or a false from the progress callback, ends the export through cancelled().
 */
#include "statisticsexport.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "partialworkbook.h"
#include "resultsheet.h"
#include "schema.h"

#include <memory>
#include <optional>

// The results export: the rows a results store reads (resultsstore.h) go to the sheet (resultsheet.h) of a
// workbook that is moved into place only when complete (partialworkbook.h).

namespace cb {

namespace {

// Rows written between two calls of the progress callback.
constexpr int kProgressEvery = 8192;

// Always returns false, so callers can return its result directly.
bool cancelled(QString* error, StatisticsExport::Summary* summary)
{
    setError(error, msg::text(msg::Id::StatsExportCancelled));
    if (summary)
        summary->cancelled = true;
    return false;
}

} // namespace

bool StatisticsExport::write(const QString& databasePath, const QString& workbookPath, QString* error,
                             Summary* summary, const Progress& progress)
{
    // An empty selection and no order: every row, in the table's own order.
    return writeRows(databasePath, {}, {}, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRows(const QString& databasePath, const RunSelection& rows,
                                 const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                                 QString* error, Summary* summary, const Progress& progress)
{
    return writeRows(ResultsPlace{databasePath, {}}, rows, order, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRows(const ResultsPlace& place, const RunSelection& rows,
                                 const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                                 QString* error, Summary* summary, const Progress& progress,
                                 const std::function<bool()>& stop)
{
    // Reset first, so any failure leaves an all-zero summary.
    if (summary)
        *summary = {};
    if (nameTaken(workbookPath)) {
        setError(error, msg::text(msg::Id::StatsFileExists).arg(workbookPath));
        return false;
    }

    const std::unique_ptr<ResultsStore> store = makeResultsStore(place);
    store->setStop(stop);
    if (!store->open(error))
        return store->lastFailure() == StoreFailure::Stopped ? cancelled(error, summary) : false;
    std::unique_ptr<RowReader> reader = store->readRows(rows, order, error);
    if (!reader)
        return store->lastFailure() == StoreFailure::Stopped ? cancelled(error, summary) : false;
    const qint64 total = reader->count();
    // A cancel that came before the first row writes nothing at all.
    if (progress && !progress(0, total))
        return cancelled(error, summary);

    PartialWorkbook partial;
    ResultSheet sheet;
    if (!partial.start(workbookPath, error) || !sheet.start(partial.workbook(), error))
        return false;
    qint64 row = 0;
    RowReader::Step step;
    while ((step = reader->step(error)) == RowReader::Step::Row) {
        if (!sheet.writeRow(*reader, row, error))
            return false;
        ++row;
        // Called every 8192 rows. The total passed is never below the rows written: at row 8192
        // with a count of 8000, the callback gets (8192, 8192).
        if (row % kProgressEvery == 0 && progress && !progress(row, std::max(row, total)))
            return cancelled(error, summary);
    }
    if (step == RowReader::Step::Failed)
        return stop && stop() ? cancelled(error, summary) : false;
    // The reader is destroyed before the workbook is finished, which for a server reader ends its
    // transaction.
    reader.reset();
    sheet.finish();

    if (!partial.finish(error))
        return false;
    // This last call's return value is ignored: by now the workbook is in place, and a cancel has
    // no effect.
    if (progress)
        progress(row, row);
    if (summary)
        *summary = {row, sheet.cutCells()};
    return true;
}

} // namespace cb
