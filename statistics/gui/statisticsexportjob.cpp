#include "statisticsexportjob.h"

#include <QFile>
#include <QPromise>
#include <QtConcurrent>

#include <atomic>
#include <limits>

namespace cb {

// What the worker leaves for the window besides its result: the exact row counts (the progress
// steps of a QPromise are ints), and whether the workbook was put in place, so that one whose
// result came too late for a cancel can still be removed.
struct StatisticsExportJob::Shared
{
    std::atomic<qint64> rowsWritten{0};
    std::atomic<qint64> rowsTotal{0};
    std::atomic_bool workbookWritten{false};
};

StatisticsExportJob::StatisticsExportJob(QObject* parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<Outcome>::progressRangeChanged, this,
            &StatisticsExportJob::reportProgress);
    connect(&m_watcher, &QFutureWatcher<Outcome>::progressValueChanged, this,
            &StatisticsExportJob::reportProgress);
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &StatisticsExportJob::finish);
}

StatisticsExportJob::~StatisticsExportJob()
{
    if (!m_running)
        return;
    m_watcher.future().cancel();
    m_watcher.future().waitForFinished();
    collect();
}

void StatisticsExportJob::run(QPromise<Outcome>& promise, const Request& request,
                              const std::shared_ptr<Shared>& shared)
{
    int steps = -1;
    const auto progress = [&promise, &shared, &steps](qint64 written, qint64 total) {
        shared->rowsWritten = written;
        shared->rowsTotal = total;
        const int totalSteps = qMax(progressSteps(total, total), 1);
        if (totalSteps != steps) {
            steps = totalSteps;
            promise.setProgressRange(0, totalSteps);
        }
        promise.setProgressValue(total == 0 ? 1 : progressSteps(written, total));
        return !promise.isCanceled();
    };
    Outcome outcome;
    outcome.ok = StatisticsExport::writeRows(request.place, request.rows, request.order, request.workbookPath,
                                             &outcome.error, &outcome.summary, progress,
                                             [&promise] { return promise.isCanceled(); });
    outcome.cancelled = outcome.summary.cancelled;
    shared->workbookWritten = outcome.ok;
    promise.addResult(outcome);
}

int StatisticsExportJob::progressSteps(qint64 rows, qint64 rowsTotal)
{
    const qint64 scale = rowsTotal > std::numeric_limits<int>::max() ? 1000 : 1;
    return static_cast<int>(rows / scale);
}

bool StatisticsExportJob::start(const Request& request)
{
    if (m_running)
        return false;
    m_request = request;
    m_shared = std::make_shared<Shared>();
    m_running = true;
    m_watcher.setFuture(QtConcurrent::run(&StatisticsExportJob::run, request, m_shared));
    return true;
}

void StatisticsExportJob::cancel()
{
    if (m_running)
        m_watcher.future().cancel();
}

void StatisticsExportJob::cancelAndWait()
{
    if (!m_running)
        return;
    QFuture<Outcome> future = m_watcher.future();
    future.cancel();
    future.waitForFinished();
    finish();
}

void StatisticsExportJob::reportProgress()
{
    if (m_running)
        emit progress(m_shared->rowsWritten, m_shared->rowsTotal);
}

void StatisticsExportJob::finish()
{
    // Called by the watcher, or at once by cancelAndWait; the later of the two finds nothing to do.
    if (m_running)
        emit finished(collect());
}

StatisticsExportJob::Outcome StatisticsExportJob::collect()
{
    m_running = false;
    const QFuture<Outcome> future = m_watcher.future();
    Outcome outcome;
    if (future.isCanceled() || future.resultCount() == 0) {
        // A workbook finished just as the cancel came is removed: a cancelled export leaves no file.
        if (m_shared->workbookWritten)
            QFile::remove(m_request.workbookPath);
        outcome.cancelled = true;
    } else {
        outcome = future.result();
    }
    return outcome;
}

} // namespace cb
