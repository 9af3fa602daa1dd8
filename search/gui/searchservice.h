#pragma once

#include "courseindex.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace cb::search {

// The course's index (courseindex.h) worked in the background, for a window that must never wait.
//
// The first search of a run lists the pages (on the caller's thread, through pages()); in the
// background the index is then brought up to date with them. Every search runs there too, one at
// a time and the newest first: a search asked for while another waits replaces it. Results come
// back as signals on the caller's thread.
class SearchService : public QObject
{
    Q_OBJECT
public:
    using PageLister = std::function<QList<PageSource>()>;

    SearchService(QString file, QString fallbackFile, PageFolders folders, PageLister pages,
                  QObject* parent = nullptr);
    // Cancels the work under way and waits for it, which ends at once.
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
    struct Indexed
    {
        IndexUpdate update;
        QString file;
    };
    struct Found
    {
        QString typed;
        QList<SearchHit> hits;
        QString error;
    };

    // Starts the search waiting, unless work is under way.
    void startNext();
    void indexed();
    void found();

    std::unique_ptr<CourseIndex> m_index; // used by one piece of work at a time
    PageLister m_pages;
    QThreadPool m_pool; // one thread, below the windows' priority
    QFutureWatcher<Indexed> m_updating;
    QFutureWatcher<Found> m_searching;
    std::optional<QString> m_waiting; // the newest search asked for and not yet started
    bool m_started = false;
    bool m_indexing = false;
    IndexUpdate m_update;
    QString m_usedFile;
};

} // namespace cb::search
