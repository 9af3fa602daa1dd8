#pragma once

#include "pagefolders.h"

#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace cb {

// The page scheme itself and the page folders it serves from (which files it serves and under
// which URLs) are in pagefolders.h, shared with everything else that reads course pages.

// Registers the page scheme with the browser engine, and keeps the engine's WebRTC off every
// network path that is not proxied (the pages have no proxy, so WebRTC reaches nobody). Must run
// before the engine starts (before the first page object is made); later calls do nothing. The
// engine module calls it when it is loaded; a program that links the engine itself gets it while
// its application object is being created.
void registerPageScheme();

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
