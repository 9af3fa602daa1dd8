#pragma once

#include "plantedlink.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace cb::search {

// Asked often during long work (between pages, while waiting for another program's lock): true
// ends the work at once.
using Canceled = std::function<bool()>;

// Which viewer opens a page.
enum class PageKind { Theory = 0, IndependentWork = 1, Supplementary = 2 };

// One page to index, as the caller knows it.
struct PageSource
{
    QString path; // the page file
    PageKind kind = PageKind::Theory;
    QString section; // the section or list the page belongs to, as shown with a result
};

// One found page.
struct SearchHit
{
    QString path;
    PageKind kind = PageKind::Theory;
    QString section;
    QString title;         // plain text: the page's <title>, or its file name without the extension
    QString snippet;       // HTML: an excerpt of the body with the matched words in <b>...</b>
    QStringList spellings; // each typed word as the page spells it (the title's spelling, else the body's)
    double score = 0;      // the ranking of ranking.h, the title weighted above the body; lower is better
};

// What bringing the index up to date did.
struct IndexUpdate
{
    enum Status {
        UpToDate, // nothing had changed
        Updated,  // pages were added, re-read or dropped
        Rebuilt,  // the index file was missing, damaged or of another format and was built anew
        Failed,   // the index could not be written; error says why (searching may still work)
        Canceled  // stopped on request: a refresh is rolled back, a rebuild leaves no index
    };
    Status status = UpToDate;
    int added = 0;
    int changed = 0;
    int removed = 0;
    QStringList unreadable; // pages of the list that could not be read (left out of the index)
    QString error;
};

// The full-text index of the course's pages, in a file of its own (SQLite with FTS5) that can be
// deleted at any time: the next update() builds it again. A missing or damaged index, or one of
// an older format, is rebuilt, never reported as an error. A file in its place that is not an
// index this program made (by its SQLite application id), and a link there that somebody else
// could have planted (files::isPlantedLink, judged by mayWrite), are never opened for writing,
// replaced or removed: update() and search() then fail and say why. One object per thread; it
// holds the file open between calls.
class SearchIndex
{
public:
    explicit SearchIndex(const QString& file, const files::FolderTest& mayWrite = files::userMayWriteFolder);
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // Brings the index up to date with the given pages by modification time and size: adds new
    // ones, re-reads changed ones and drops those no longer listed or no longer on disk. stop is
    // asked between pages and while another program holds the file.
    IndexUpdate update(const QList<PageSource>& pages, const Canceled& stop = {});

    // Pages holding every word of typed (each word also as the start of a longer word), best
    // first, at most limit. An empty list for text without words. Returns false with *error set
    // when the index is missing or cannot be read (a damaged file is deleted); the next update()
    // builds it anew. stop ends a wait for another program that holds the file.
    bool search(const QString& typed, QList<SearchHit>* hits, int limit = 50, QString* error = nullptr,
                const Canceled& stop = {});

    QString file() const { return m_file; }

    // Whether the file at path (not a link) is an index this program made.
    static bool isOwnIndexFile(const QString& path);

private:
    static int waitForLock(void* self, int count);
    bool canceled() const { return m_canceled && m_canceled(); }
    void stopped(IndexUpdate* result, const QString& error) const;
    bool open(QString* error);
    void close();
    bool build(const QList<PageSource>& pages, IndexUpdate* result);
    bool refresh(const QList<PageSource>& pages, IndexUpdate* result, int* code);
    bool discard();
    QString foreignFileError() const;

    QString m_file;
    QString m_refusal; // why the index's place may not be used at all
    sqlite3* m_db = nullptr;
    Canceled m_canceled; // of the call under way
    QDeadlineTimer m_lockWait;
};

} // namespace cb::search
