#include "statisticsexport.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "partialworkbook.h"
#include "resultsheet.h"
#include "rowreader.h"
#include "schema.h"
#include "serverdeadline.h"

#include <memory>
#include <optional>

// The results export: the rows read (rowreader.h) go to the sheet (resultsheet.h) of a workbook
// that is moved into place only when complete (partialworkbook.h).

namespace cb {

namespace {

// Rows written between two calls of the progress callback.
constexpr int kProgressEvery = 8192;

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
    return writeRows(databasePath, {}, {}, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRows(const QString& databasePath, const RunSelection& rows,
                                 const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                                 QString* error, Summary* summary, const Progress& progress)
{
    return writeRowsFrom([&](db::Connection& c, QString* e) { return c.connect(databasePath, e); }, rows,
                         order, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRows(const db::ServerLogin& server, const RunSelection& rows,
                                 const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                                 QString* error, Summary* summary, const Progress& progress)
{
    return writeRowsFrom([&](db::Connection& c, QString* e) { return c.connectServer(server, e); }, rows,
                         order, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRowsFrom(const std::function<bool(db::Connection&, QString*)>& connect,
                                     const RunSelection& rows, const std::optional<StatisticsOrder>& order,
                                     const QString& workbookPath, QString* error, Summary* summary,
                                     const Progress& progress)
{
    if (summary)
        *summary = {};
    if (nameTaken(workbookPath)) {
        setError(error, msg::text(msg::Id::StatsFileExists).arg(workbookPath));
        return false;
    }

    db::Connection connection;
    if (!connect(connection, error))
        return false;
    // A server that stops answering ends the export at a deadline, made anew for each stretch of
    // rows, instead of holding it (and the window that waits for it) for good.
    std::optional<db::ServerDeadline> deadline(std::in_place, connection);
    const auto failed = [&] {
        setError(error, deadline->errorText(error ? *error : QString()));
        return false;
    };
    if (!connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), error))
        return failed();
    auto reader = std::make_unique<RowReader>();
    if (!reader->start(connection, rows, order ? order->orderByClause() : QString(), error))
        return failed();
    const qint64 total = reader->count();
    deadline.emplace(connection);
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
        if (row % kProgressEvery == 0) {
            deadline.emplace(connection);
            if (progress && !progress(row, std::max(row, total)))
                return cancelled(error, summary);
        }
    }
    if (step == RowReader::Step::Failed)
        return failed();
    reader.reset();
    sheet.finish();

    if (!partial.finish(error))
        return false;
    if (progress)
        progress(row, row);
    if (summary)
        *summary = {row, sheet.cutCells()};
    return true;
}

} // namespace cb
