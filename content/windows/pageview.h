#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPrinter;
class QShortcut;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;

namespace cb {

// The HTML page view of the viewers (WebBrowser1): shows local page files on the browser engine,
// with its own history, print preview, print and a find bar.
//
// The engine is started only when the window holding the view is about to be shown for the first
// time (see ensureEngine), so that creating the windows at program start stays quick; a page asked
// for before then is loaded at that moment. Pages may not reach the network: every request that is
// not for a local file is refused.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Shows the page file at path (a plain file path, not checked: a missing file gets the
    // engine's own error page). Returns at once; the load goes on by itself.
    void navigate(const QString& path);
    void goBack();
    void goForward();
    void refresh();
    // The print preview dialog over the shown page; the print dialog, then printing.
    void printPreview();
    void print();
    // Opens the find bar with the keyboard focus in it, over the shown page once its load has
    // completed (at once when no page was ever asked for). Never waits.
    void find();
    void closeFindBar();

    // Whether a page was ever asked for, and whether the last one asked for has finished loading.
    bool pageRequested() const { return m_requested; }
    bool pageComplete() const { return m_complete; }
    // The page file asked for last ("" before any).
    QString requestedPath() const { return m_requestedPath; }
    QUrl url() const;
    bool findBarVisible() const;
    bool findPending() const { return m_findPending; }
    QLineEdit* findEdit() const { return m_findEdit; }
    // The engine's view; nullptr until ensureEngine was called.
    QWebEngineView* webView() const { return m_view; }
    // Starts the engine. The window holding the view calls it before its native window is first
    // created: adding the engine's surface to a window that is already on screen makes the window
    // system window be made anew, which loses its modal state and can leave a modal loop that
    // never ends.
    void ensureEngine();

    // Paints the shown page into printer; reports through the finished signal.
    void printTo(QPrinter* printer);

    // The file URL of a page path. Doubled separators (a path formed under the root folder) are
    // read as single ones, except a leading pair on Windows, which names a network share.
    static QUrl localFileUrl(const QString& path);

    // The profile all page views share: no disk cache, no network.
    static QWebEngineProfile* localProfile();

signals:
    void loadFinished(bool ok);
    void printFinished(bool ok);
    // The print preview has painted its pages (at its opening, and after each change of layout).
    void printPreviewPainted();

public:
    void setVisible(bool visible) override;

private:
    void openFindBarNow();
    void findNext(bool backward);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    static QUrl blankUrl();

    // Dots per inch of the preview's pages: enough for a sharp page on screen, and far quicker to
    // paint than the printer's own resolution. Printing from the preview prints at this resolution.
    static constexpr int kPreviewResolution = 150;

    QWebEngineView* m_view = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_findStatus = nullptr;
    QShortcut* m_findShortcut = nullptr;
    QUrl m_pendingUrl;
    QString m_requestedPath;
    bool m_requested = false;
    bool m_complete = false;
    bool m_findPending = false;
    bool m_printing = false;
    bool m_blankInHistory = false;
};

} // namespace cb
