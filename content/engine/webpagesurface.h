#pragma once

#include "pageengine.h"
#include "pagefolders.h"

#include <QWebEngineView>

class QWebEngineProfile;

namespace cb {

// A page of Qt's web engine: the view, with a page of the profile of its page folders.
class WebPageSurface : public QWebEngineView, public PageSurface
{
    Q_OBJECT
public:
    WebPageSurface(const PageFolders& folders, PageSurfaceEvents events, QWidget* parent);

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }
    void back() override { QWebEngineView::back(); }
    void forward() override { QWebEngineView::forward(); }
    void reload() override { QWebEngineView::reload(); }
    QUrl url() const override { return QWebEngineView::url(); }
    void clearHistory() override;
    void findText(const QString& text, bool backward) override;
    void readPlainText(std::function<void(const QString&)> done) override;
    void print(QPrinter* printer) override { QWebEngineView::print(printer); }
    void setZoom(double factor) override { setZoomFactor(factor); }
    double zoom() const override { return zoomFactor(); }

    // The profile shared by the pages that serve one pair of page folders: nothing kept on disk,
    // pages only through the page scheme, no file or network access, no WebRTC.
    static QWebEngineProfile* pageProfile(const PageFolders& folders);

private:
    PageSurfaceEvents m_events;
};

// The engine that makes WebPageSurfaces.
class WebPageEngine : public PageEngine
{
public:
    PageSurface* createSurface(const PageFolders& folders, PageSurfaceEvents events,
                               QWidget* parent) override;
};

} // namespace cb
