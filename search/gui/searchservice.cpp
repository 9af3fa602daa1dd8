/*
 * Runs the index update and the searches through QtConcurrent on a pool of one thread, so they
 * never touch the shared index at the same time. Two future watchers report back on the service's
 * thread: indexed ends the update and found hands on a search's results. Only the latest text that
 * was asked for waits in m_waiting, and startNext starts it once neither the update nor a search
 * is running.
 */
#include "searchservice.h"

#include <QtConcurrent/QtConcurrentRun>

namespace cb::search {

SearchService::SearchService(QString file, QString fallbackFile, PageFolders folders, PageLister pages,
                             QObject* parent)
    : QObject(parent)
    , m_index(std::make_unique<CourseIndex>(std::move(file), std::move(fallbackFile), std::move(folders)))
    , m_pages(std::move(pages))
{
    qRegisterMetaType<QList<SearchHit>>();
    // One thread, so a search cannot start while the update or another search holds the index.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
    connect(&m_updating, &QFutureWatcher<Indexed>::finished, this, &SearchService::indexed);
    connect(&m_searching, &QFutureWatcher<Found>::finished, this, &SearchService::found);
}

SearchService::~SearchService()
{
    // Nothing new is started while the watchers finish below.
    m_waiting.reset();
    for (QFutureWatcherBase* work :
         {static_cast<QFutureWatcherBase*>(&m_updating), static_cast<QFutureWatcherBase*>(&m_searching)}) {
        // Disconnected first, so indexed and found are not called on a service that is being
        // destroyed.
        work->disconnect(this);
        // The running work sees the cancel through promise.isCanceled and can stop early;
        // waitForFinished then waits for it.
        work->cancel();
        work->waitForFinished();
    }
}

void SearchService::search(const QString& typed)
{
    if (!m_started) {
        m_started = true;
        m_indexing = true;
        emit indexingStarted();
        m_updating.setFuture(QtConcurrent::run(
            &m_pool, [index = m_index.get(), pages = m_pages()](QPromise<Indexed>& promise) {
                Indexed done;
                done.update = index->update(pages, [&promise] { return promise.isCanceled(); });
                done.file = index->file();
                promise.addResult(done);
            }));
    }
    // An older text still waiting is replaced by this one, so it is never searched.
    m_waiting = typed;
    startNext();
}

void SearchService::startNext()
{
    if (!m_waiting || m_updating.isRunning() || m_searching.isRunning())
        return;
    m_searching.setFuture(
        QtConcurrent::run(&m_pool, [index = m_index.get(), typed = *m_waiting](QPromise<Found>& promise) {
            Found done{typed, {}, {}};
            index->search(typed, &done.hits, &done.error, [&promise] { return promise.isCanceled(); });
            promise.addResult(done);
        }));
    m_waiting.reset();
}

void SearchService::indexed()
{
    // A cancelled update leaves indexing set and sends no indexingFinished.
    if (m_updating.isCanceled() || m_updating.future().resultCount() == 0)
        return;
    const Indexed done = m_updating.result();
    m_update = done.update;
    m_usedFile = done.file;
    m_indexing = false;
    emit indexingFinished();
    startNext();
}

void SearchService::found()
{
    const bool answered = !m_searching.isCanceled() && m_searching.future().resultCount() > 0;
    // Given only when no newer search was asked for meanwhile.
    if (answered && !m_waiting) {
        const Found done = m_searching.result();
        emit resultsReady(done.typed, done.hits, done.error);
    }
    // Starts the text that was asked for during this search, if there is one.
    startNext();
}

} // namespace cb::search
