#pragma once

#include "pagefolders.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QPrinter;
class QShortcut;
class QToolButton;

namespace cb {

class Anchors;
class PageSurface;

// The HTML page view of the viewers (WebBrowser1): shows the course's page files on the browser
// engine, with its own history, print preview, print and a find bar.
//
// The engine is started only when the window holding the view is about to be shown for the first
// time (see ensureEngine), so that creating the windows at program start stays quick; a page asked
// for before then is loaded at that moment. The engine itself lies in a module of its own
// (pageengine.h), loaded then: when it cannot be, the view says so once and stays empty.
//
// Pages are served only from the two page folders (the html folders of the program folder and of
// the current folder) through the page scheme, never as file URLs: a page can read no file outside
// those folders and reach no network; every request of another scheme is refused.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // The folders pages are served from, those of anchors; until set, those of the running process.
    // Set before the view is first shown: the engine keeps the folders it started with.
    void setAnchors(const Anchors& anchors);
    const PageFolders& pageFolders() const { return m_folders; }

    // Shows the page file at path, a file path inside one of the two page folders. A missing file,
    // or a path that leads out of the page folders, gets the engine's error page for a page that
    // is not found. Returns at once; the load goes on by itself.
    void navigate(const QString& path);
    void goBack();
    void goForward();
    void refresh();
    // The print preview dialog over the shown page; the print dialog, then printing.
    void printPreview();
    void print();
    // Opens the find bar with the keyboard focus in it, over the shown page once its load has
    // completed (at once when no page was ever asked for). Never waits. The find bar meets the
    // page's words however they are spelled (textfolding.h): it marks the spelling the page itself
    // uses for what was typed. Its count is cleared when another page is shown.
    void find();
    void closeFindBar();
    // Marks the matches of text in the page asked for last, once it has loaded (at once when it
    // has): the find bar opens holding text, without taking the keyboard focus, so the user can
    // step through the matches. Another page asked for before then drops the request.
    void findWhenLoaded(const QString& text);

    // Whether a page was ever asked for, and whether the last one asked for has finished loading.
    bool pageRequested() const { return m_requested; }
    bool pageComplete() const { return m_complete; }
    // The page file asked for last ("" before any).
    QString requestedPath() const { return m_requestedPath; }
    QUrl url() const;
    bool findBarVisible() const;
    bool findPending() const { return m_findPending; }
    QLineEdit* findEdit() const { return m_findEdit; }
    // The engine's view (a QWebEngineView); nullptr until ensureEngine was called, and when the
    // engine could not be loaded.
    QWidget* engineWidget() const;
    // Starts the engine. The window holding the view calls it before its native window is first
    // created: adding the engine's surface to a window that is already on screen makes the window
    // system window be made anew, which loses its modal state and can leave a modal loop that
    // never ends.
    void ensureEngine();

    // Loads the engine module now rather than when the first view starts its engine; quiet when
    // it cannot be loaded (the view says so when it starts).
    static void preloadEngine();

    // The page's zoom, kept from page to page: setZoomFactor clamps it to the reader's range;
    // zoomIn and zoomOut step through the usual sizes; Ctrl and the mouse wheel step as well.
    void setZoomFactor(double factor);
    double zoomFactor() const { return m_zoom; }
    void zoomIn();
    void zoomOut();
    void resetZoom() { setZoomFactor(1.0); }
    // The file path of the page shown now (after back and forward too); "" when none is, or it is
    // not a course page.
    QString shownPagePath() const;

    // Paints the shown page into printer; reports through the finished signal (at once, failed,
    // when the engine could not be loaded).
    void printTo(QPrinter* printer);

signals:
    void loadFinished(bool ok);
    void printFinished(bool ok);
    // The zoom was changed by the reader (menu, keys or wheel).
    void zoomChanged(double factor);
    // The print preview has painted its pages (at its opening, and after each change of layout).
    void printPreviewPainted();

public:
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openFindBarNow();
    void findNext(bool backward);
    void onLoadStarted();
    void onLoadFinished(bool ok, const QUrl& url);
    void onFindFinished(int active, int count);
    void showFindBarWith(const QString& text);
    // The shown page's text is read anew for the find bar (after each load).
    void forgetPageText();
    void askPageText();
    static QUrl blankUrl();
    static QUrl notFoundUrl(const QString& path);
    // False when a print is under way already or the engine cannot be had (said in a box).
    bool beginPrinting();
    // Opens the print preview wide enough for its whole toolbar.
    void fitPreviewToolbar(QDialog* preview);

    // Dots per inch of the preview's pages: enough for a sharp page on screen, and far quicker to
    // paint than the printer's own resolution. Printing from the preview prints at this resolution.
    static constexpr int kPreviewResolution = 150;

    // Waits for the engine to finish printing; false when it failed.
    bool printAndWait(QPrinter* printer);

    PageSurface* m_view = nullptr;
    double m_zoom = 1.0;
    QString m_engineError; // why the engine could not be loaded
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_findStatus = nullptr;
    QShortcut* m_findShortcut = nullptr;
    PageFolders m_folders;
    QUrl m_pendingUrl;
    QUrl m_requestedUrl;
    QString m_findWhenLoaded;
    QString m_requestedPath;
    bool m_requested = false;
    bool m_complete = false;
    bool m_findPending = false;
    bool m_printing = false;
    bool m_blankInHistory = false;
    // The shown page's plain text, read once a find needs it; m_pageSerial tells loads apart.
    QString m_pageText;
    quint64 m_pageSerial = 0;
    bool m_pageTextReady = false;
    bool m_pageTextAsked = false;
    enum class FindWaiting { None, Forward, Backward };
    FindWaiting m_findWaiting = FindWaiting::None; // a find that waits for the page or its text
};

} // namespace cb
