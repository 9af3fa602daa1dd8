#pragma once

#include "database.h"
#include "statisticsexport.h"
#include "statisticsquery.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>
#include <optional>

namespace cb {

// One export of the results table into a new workbook, run in the background with its own
// connection. It reports its progress, can be cancelled at any time and then leaves no file.
class StatisticsExportJob : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        ResultsPlace place; // the results file, or the lab's server read instead of it
        QString workbookPath;
        RunSelection rows; // the rows to write; an empty selection takes them all
        std::optional<StatisticsOrder> order;
    };
    struct Outcome
    {
        bool ok = false;
        bool cancelled = false; // nothing was written and there is nothing to say
        QString error;
        StatisticsExport::Summary summary;
    };

    explicit StatisticsExportJob(QObject* parent = nullptr);
    // A running export is stopped and waited for; nothing is reported.
    ~StatisticsExportJob() override;

    // Starts the export; false when one runs already.
    bool start(const Request& request);
    bool isRunning() const { return m_running; }
    QString workbookPath() const { return m_request.workbookPath; }
    // Asks the export to stop; finished follows once it has.
    void cancel();
    // Stops the export and waits for it: finished is emitted before this returns.
    void cancelAndWait();

    // A progress bar's steps for rows: in thousands when the table is larger than an int counts.
    static int progressSteps(qint64 rows, qint64 rowsTotal);

signals:
    // Rows written so far out of the rows the export reads.
    void progress(qint64 rowsWritten, qint64 rowsTotal);
    void finished(const cb::StatisticsExportJob::Outcome& outcome);

private:
    struct Shared;
    static void run(QPromise<Outcome>& promise, const Request& request,
                    const std::shared_ptr<Shared>& shared);
    void reportProgress();
    void finish();
    // Takes the ended export's outcome; a cancelled one leaves no workbook.
    Outcome collect();

    QFutureWatcher<Outcome> m_watcher;
    std::shared_ptr<Shared> m_shared;
    Request m_request;
    bool m_running = false;
};

} // namespace cb
