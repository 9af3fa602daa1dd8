#pragma once

#include <QtPlugin>

#include <functional>

class QPrinter;
class QString;
class QUrl;
class QWidget;

namespace cb {

class PageFolders;

// What a page surface tells the page view it serves. Each may be left empty.
struct PageSurfaceEvents
{
    // A load has started or ended, with the URL it is for (the engine's empty page included).
    std::function<void(const QUrl& url)> loadStarted;
    std::function<void(bool ok, const QUrl& url)> loadFinished;
    // A find over the shown page has ended: the marked match and the number of matches.
    std::function<void(int active, int count)> findFinished;
    std::function<void(bool ok)> printFinished;
};

// One page of the browser engine, shown by a widget that belongs to the parent it was made with.
class PageSurface
{
public:
    virtual ~PageSurface() = default;

    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    // Forgets the history but for the page now shown.
    virtual void clearHistory() = 0;
    // Marks the matches of text ("" clears the marks); reports through findFinished.
    virtual void findText(const QString& text, bool backward) = 0;
    // Reads the shown page's plain text; done is called later, on this thread.
    virtual void readPlainText(std::function<void(const QString&)> done) = 0;
    // Paints the shown page into printer; reports through printFinished.
    virtual void print(QPrinter* printer) = 0;
    // The size of the page's text and pictures, 1.0 being their own.
    virtual void setZoom(double factor) = 0;
    virtual double zoom() const = 0;
};

// The browser engine, kept in a module of its own that the programs load the first time a page is
// shown: the engine's libraries are large, and loading them would slow down every program start.
class PageEngine
{
public:
    virtual ~PageEngine() = default;

    // A page of the engine over folders: no file, no network, pages only from the page folders.
    virtual PageSurface* createSurface(const PageFolders& folders, PageSurfaceEvents events,
                                       QWidget* parent) = 0;
};

} // namespace cb

#define CB_PAGE_ENGINE_IID "org.coursebook.PageEngine/2"
Q_DECLARE_INTERFACE(cb::PageEngine, CB_PAGE_ENGINE_IID)
