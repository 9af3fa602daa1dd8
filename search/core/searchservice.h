#pragma once

#include "pagefolders.h"
#include "searchindex.h"

#include <QObject>

#include <atomic>
#include <functional>

class QThread;

namespace cb::search {

// The course's search index on a worker thread of its own, for a window that must never wait.
//
// The first search of a run lists the pages (on the caller's thread, through pages()); on the
// worker, the pages a reader can reach from those inside folders (reachablepages.h) are indexed:
// the index is brought up to date with them there. Every search runs there too, the newest first: a search
// asked for while another waits replaces it. Results come back as signals on the caller's thread.
//
// The index lives in file; when that file cannot be written (an installation the user may not
// change), a copy in fallbackFile is used instead, started from the installed file when there is
// one. A missing or damaged index is built anew without a word.
class SearchService : public QObject
{
    Q_OBJECT
public:
    using PageLister = std::function<QList<PageSource>()>;

    SearchService(QString file, QString fallbackFile, PageFolders folders, PageLister pages,
                  QObject* parent = nullptr);
    // Lets the step in progress end, then stops the worker.
    ~SearchService() override;

    // Asks for the pages holding every word of typed; answered by resultsReady (unless a newer
    // search comes first).
    void search(const QString& typed);

    // Whether the index is being brought up to date now.
    bool indexing() const { return m_indexing; }
    // The index file in use once the update is done ("" before).
    QString indexFile() const { return m_usedFile; }
    // What the update did (meaningful once indexingFinished was sent).
    const IndexUpdate& lastUpdate() const { return m_update; }

signals:
    void indexingStarted();
    void indexingFinished();
    // hits best first; error is set (and hits empty) when the index could not be searched.
    void resultsReady(const QString& typed, const QList<cb::search::SearchHit>& hits, const QString& error);

private:
    class Worker;

    QThread* m_thread;
    Worker* m_worker; // lives on m_thread
    PageLister m_pages;
    bool m_started = false;
    bool m_indexing = false;
    IndexUpdate m_update;
    QString m_usedFile;
    std::atomic<quint64> m_latest{0}; // the newest search asked for; read on the worker too
};

} // namespace cb::search
