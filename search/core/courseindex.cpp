/*
 * Keeps one SearchIndex over the course's pages and replaces it with a fresh object on each
 * update, so that a failed update of the main file can be retried in the fallback file. update
 * stores the listed pages and sets m_updated; search depends on both to rebuild from the same list
 * when a search fails. file reports a path only after the first update.
 */
#include "courseindex.h"

#include "reachablepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cb::search {

CourseIndex::CourseIndex(QString file, QString fallbackFile, PageFolders folders)
    : m_file(std::move(file))
    , m_fallbackFile(std::move(fallbackFile))
    , m_folders(std::move(folders))
    , m_index(std::make_unique<SearchIndex>(m_file))
{}

CourseIndex::~CourseIndex() = default;

QString CourseIndex::file() const
{
    return m_updated ? m_index->file() : QString();
}

IndexUpdate CourseIndex::update(const QList<PageSource>& listed, const Canceled& stop)
{
    m_listed = listed;
    m_updated = true;
    // The index is fed the pages reachable from listed, not the listed pages alone.
    const QList<PageSource> pages = reachablePages(m_folders, listed, nullptr, stop);
    // Each update starts again from the main file, even when the previous one ended on the
    // fallback.
    m_index = std::make_unique<SearchIndex>(m_file);
    // Cancellation is checked after the page walk, so a cancel there returns before anything is
    // written.
    if (stop && stop()) {
        IndexUpdate canceled;
        canceled.status = IndexUpdate::Canceled;
        return canceled;
    }
    IndexUpdate result = m_index->update(pages, stop);
    if (result.status == IndexUpdate::Failed && !m_fallbackFile.isEmpty()) {
        QDir().mkpath(QFileInfo(m_fallbackFile).absolutePath());
        // A quicker start from the installed index, when it is one (never from whatever a planted
        // link leads to); a bad copy is rebuilt.
        const QString installed = m_index->file();
        // An existing fallback is kept as it is; only a missing one is seeded from the installed
        // index.
        if (!QFileInfo::exists(m_fallbackFile) && SearchIndex::isOwnIndexFile(installed)) {
            QFile::copy(installed, m_fallbackFile);
            // Owner read and write, so the copy can be updated even when the installed file was
            // read-only.
            QFile(m_fallbackFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        m_index = std::make_unique<SearchIndex>(m_fallbackFile);
        result = m_index->update(pages, stop);
    }
    return result;
}

bool CourseIndex::search(const QString& typed, QList<SearchHit>* hits, QString* error, const Canceled& stop)
{
    if (m_index->search(typed, hits, kResultLimit, error, stop))
        return true;
    // Before the first update there is no list to rebuild from.
    if (!m_updated || (stop && stop()))
        return false;
    const IndexUpdate again = update(m_listed, stop);
    if (again.status == IndexUpdate::Failed || again.status == IndexUpdate::Canceled) {
        *error = again.error;
        return false;
    }
    // Clears the message left by the first failed search.
    error->clear();
    return m_index->search(typed, hits, kResultLimit, error, stop);
}

} // namespace cb::search
