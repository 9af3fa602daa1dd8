#pragma once

#include "pagefolders.h"
#include "searchindex.h"

#include <memory>

namespace cb::search {

// The course's index as the search uses it: brought up to date with the pages a reader can reach
// from those listed (reachablepages.h), and searched.
//
// The index lives in file; when that file cannot be written (an installation the user may not
// change), a copy in fallbackFile is used instead, started from the installed file when there is
// one. A missing or damaged index is built anew without a word. Holds no thread of its own: the
// caller runs it where it likes, one call at a time.
class CourseIndex
{
public:
    // The most results a search gives.
    static constexpr int kResultLimit = 50;

    CourseIndex(QString file, QString fallbackFile, PageFolders folders);
    ~CourseIndex();
    CourseIndex(const CourseIndex&) = delete;
    CourseIndex& operator=(const CourseIndex&) = delete;

    // Brings the index up to date with the pages reachable from listed, falling back to the copy
    // when the installed file cannot be written. stop is asked often; true ends the work early
    // (IndexUpdate::Canceled).
    IndexUpdate update(const QList<PageSource>& listed, const Canceled& stop = {});

    // The pages holding every word of typed, best first. An index deleted or damaged since the
    // update is built anew (with the pages of the last update) and searched again. False with *error when it
    // cannot be searched.
    bool search(const QString& typed, QList<SearchHit>* hits, QString* error, const Canceled& stop = {});

    // The index file in use once updated ("" before).
    QString file() const;

private:
    QString m_file;
    QString m_fallbackFile;
    PageFolders m_folders;
    QList<PageSource> m_listed;
    std::unique_ptr<SearchIndex> m_index;
    bool m_updated = false;
};

} // namespace cb::search
