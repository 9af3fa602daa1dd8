/*
 * Runs the search index on a low-priority thread of its own. SearchService posts lambdas to a
 * Worker that lives on that thread, and the worker posts its answers back to the service's thread.
 * On the first search the update is queued before the search itself, and both go through the
 * worker's event queue, so every search runs after the update. Each search takes a number from
 * m_latest: the worker skips a search that is no longer the newest, and an answer is dropped when
 * a newer search was asked for meanwhile.
 */
#include "searchservice.h"

#include "reachablepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace cb::search {

// Owns the index on the worker thread; its functions run only there.
class SearchService::Worker : public QObject
{
public:
    Worker(QString file, QString fallbackFile, PageFolders folders)
        : m_file(std::move(file))
        , m_fallbackFile(std::move(fallbackFile))
        , m_folders(std::move(folders))
    {}

    // Brings the index up to date with the pages reachable from listed; falls back to the copy when
    // the installed file cannot be written.
    IndexUpdate update(const QList<PageSource>& listed, QString* usedFile)
    {
        // Kept so that search can run the update again with the same pages once the index has gone
        // missing or been damaged.
        m_listed = listed;
        const QList<PageSource> pages = reachablePages(m_folders, listed);
        // A new SearchIndex on each call, so a retry from search opens the file as it is now, not
        // as it was.
        m_index = std::make_unique<SearchIndex>(m_file);
        IndexUpdate result = m_index->update(pages);
        if (result.status == IndexUpdate::Failed && !m_fallbackFile.isEmpty()) {
            QDir().mkpath(QFileInfo(m_fallbackFile).absolutePath());
            // The installed index is copied only once: a copy left by an earlier run is reused,
            // and with no installed file the copy is built from nothing.
            if (!QFileInfo::exists(m_fallbackFile) && QFileInfo(m_file).isFile()) {
                QFile::copy(m_file, m_fallbackFile); // a quicker start; a bad copy is rebuilt
                // The copy is made readable and writable by its owner, so the update that follows
                // can write to it.
                QFile(m_fallbackFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            }
            m_index = std::make_unique<SearchIndex>(m_fallbackFile);
            result = m_index->update(pages);
        }
        *usedFile = m_index->file();
        return result;
    }

    // An index deleted or damaged since the update is built anew and searched again.
    bool search(const QString& typed, QList<SearchHit>* hits, QString* error)
    {
        if (m_index->search(typed, hits, 50, error))
            return true;
        QString used;
        // Runs the whole update again, the fallback step included.
        const IndexUpdate again = update(m_listed, &used);
        if (again.status == IndexUpdate::Failed) {
            *error = again.error;
            return false;
        }
        // A message from the failed first attempt must not be reported along with the results of
        // the second.
        error->clear();
        return m_index->search(typed, hits, 50, error);
    }

private:
    QString m_file;
    QString m_fallbackFile;
    PageFolders m_folders;
    QList<PageSource> m_listed;
    std::unique_ptr<SearchIndex> m_index;
};

SearchService::SearchService(QString file, QString fallbackFile, PageFolders folders, PageLister pages,
                             QObject* parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_worker(new Worker(std::move(file), std::move(fallbackFile), std::move(folders)))
    , m_pages(std::move(pages))
{
    // Lets QList<SearchHit> travel through queued connections, as resultsReady may.
    qRegisterMetaType<QList<SearchHit>>();
    m_thread->setObjectName(QStringLiteral("search index"));
    m_worker->moveToThread(m_thread);
    // The worker has no parent, so it is deleted through deleteLater once its thread has finished.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

SearchService::~SearchService()
{
    m_thread->quit();
    m_thread->wait();
}

void SearchService::search(const QString& typed)
{
    Worker* worker = m_worker;
    if (!m_started) {
        m_started = true;
        m_indexing = true;
        emit indexingStarted();
        // m_pages() is called here, when the lambda is made, so the lister runs on the caller's
        // thread; only the update runs on the worker.
        QMetaObject::invokeMethod(worker, [this, worker, pages = m_pages()] {
            QString used;
            const IndexUpdate update = worker->update(pages, &used);
            // The results are handed back on the service's thread, where m_update, m_usedFile and
            // m_indexing are read.
            QMetaObject::invokeMethod(
                this,
                [this, update, used] {
                    m_update = update;
                    m_usedFile = used;
                    m_indexing = false;
                    emit indexingFinished();
                },
                Qt::QueuedConnection);
        });
    }
    // Example: three searches posted quickly get ids 1, 2 and 3; by the time the worker reaches 1
    // and 2, m_latest is 3, so only 3 is searched.
    const quint64 id = ++m_latest;
    QMetaObject::invokeMethod(worker, [this, worker, typed, id] {
        if (id != m_latest.load())
            return; // a newer search is waiting
        QList<SearchHit> hits;
        QString error;
        worker->search(typed, &hits, &error);
        QMetaObject::invokeMethod(
            this,
            [this, typed, hits, error, id] {
                // Checked again because a newer search may have been asked for while this one ran.
                if (id == m_latest.load())
                    emit resultsReady(typed, hits, error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace cb::search
