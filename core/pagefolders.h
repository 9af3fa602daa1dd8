#pragma once

#include <QString>
#include <QUrl>

namespace cb {

class Anchors;

// The URL scheme course pages are shown through. A page URL keeps a path, so that relative links
// inside a page (pictures, style sheets, other pages) resolve as they do for files; its host names
// the folder the page lies in:
//   coursebook-page://program/<name>.htm  a page of the program folder's html folder
//   coursebook-page://current/<name>.htm  a page of the current folder's html folder
QString pageScheme();

// The two folders that course pages come from: the program folder's html folder and the current
// folder's html folder. Whatever shows or reads a course page (the page views, the search index)
// takes it only through these rules: a regular file inside one of the two folders, with every
// link and ".." followed, and nothing outside them.
class PageFolders
{
public:
    PageFolders() = default; // serves nothing
    explicit PageFolders(const Anchors& anchors);
    PageFolders(const QString& programFolder, const QString& currentFolder);

    const QString& programFolder() const { return m_program; }
    const QString& currentFolder() const { return m_current; }
    bool operator==(const PageFolders& other) const
    {
        return m_program == other.m_program && m_current == other.m_current;
    }

    // The page URL of a file path that lies in one of the two folders (after "." and ".." are
    // read); an empty URL for any other path. Only the path's text is looked at.
    QUrl urlOf(const QString& path) const;

    // The file a page URL names: its canonical path when, with every link followed, it is a
    // regular file inside the folder named by the URL's host; "" otherwise.
    QString fileOf(const QUrl& url) const;

    // The file path a page URL names, formed under its folder as given (links not followed), so
    // that urlOf gives the URL back; "" for a URL of another scheme or host, or one that leaves
    // the folder. Says nothing of whether the file may be read: see fileOf.
    QString pathOf(const QUrl& url) const;

    // The file a page path names when it may be shown: fileOf(urlOf(path)).
    QString pageFile(const QString& path) const { return fileOf(urlOf(path)); }

    // Doubled separators read as single ones, except a leading pair on Windows, which names a
    // network share: a path formed under the root folder ("/" + "/html/...") names a local file.
    static QString singleSeparators(const QString& path);

private:
    // The folder a URL's host names ("" for none).
    QString folderOf(const QUrl& url) const;

    QString m_program;
    QString m_current;
};

} // namespace cb
