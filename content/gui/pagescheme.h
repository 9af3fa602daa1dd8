#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace cb {

class Anchors;

// The URL scheme the page views load course pages through. A page URL keeps a path, so that
// relative links inside a page (pictures, style sheets, other pages) resolve as they do for files;
// its host names the folder the page lies in:
//   coursebook-page://program/<name>.htm  a page of the program folder's html folder
//   coursebook-page://current/<name>.htm  a page of the current folder's html folder
QString pageScheme();

// Registers the page scheme with the browser engine, and keeps the engine's WebRTC off every
// network path that is not proxied (the pages have no proxy, so WebRTC reaches nobody). Must run
// before the QApplication is created; later calls do nothing. Every program that shows pages calls
// it first thing in main(); the content library also calls it while the application object is
// being created, for a program that did not.
void registerPageScheme();

// The two folders that course pages are served from: the program folder's html folder and the
// current folder's html folder.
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

    // Doubled separators read as single ones, except a leading pair on Windows, which names a
    // network share: a path formed under the root folder ("/" + "/html/...") names a local file.
    static QString singleSeparators(const QString& path);

private:
    QString m_program;
    QString m_current;
};

// Serves the pages of one pair of page folders: GET requests for regular files inside them, with a
// content type from the file's extension. Anything else fails as not found.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit PageSchemeHandler(PageFolders folders, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The content type a file is served with. HTML goes without a charset, so that the page's own
    // meta charset decides how its bytes are read.
    static QByteArray contentType(const QString& fileName);

private:
    PageFolders m_folders;
};

} // namespace cb
