#pragma once

// Drives programs through an X server only, as a person does: finds their windows, clicks, types
// and presses keys, asks a window to close, reads window state and takes screenshots. Nothing
// here reaches into the programs' own objects.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

typedef struct _XDisplay Display;

namespace e2e {

// A private X server (Xvfb on a free display number), optionally with the openbox window manager.
// Stopped by stop() or the destructor, whatever state the programs on it are in.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool start(bool withWindowManager, QString* error);
    void stop();

    QString displayName() const { return m_display; }
    bool hasWindowManager() const { return m_wm.state() != QProcess::NotRunning; }
    // The test's own environment with DISPLAY set to this server.
    QProcessEnvironment environment() const;

private:
    QProcess m_xvfb;
    QProcess m_wm;
    QString m_display;
};

// One top-level window as the X server sees it.
struct WindowInfo
{
    unsigned long id = 0; // the client window
    qint64 pid = 0;       // _NET_WM_PID
    QString title;        // _NET_WM_NAME, else WM_NAME
    QString wmClass;      // the class part of WM_CLASS
    QRect geometry;       // the client area on the root window
    bool viewable = false;
    bool overrideRedirect = false; // popups: menus, tooltips
    QStringList states;            // atom names in _NET_WM_STATE
    QStringList types;             // atom names in _NET_WM_WINDOW_TYPE

    bool isModal() const { return states.contains(QStringLiteral("_NET_WM_STATE_MODAL")); }
    QPoint toRoot(QPoint local) const { return geometry.topLeft() + local; }
    QString describe() const;
};

using WindowMatch = std::function<bool(const WindowInfo&)>;

class Driver
{
public:
    explicit Driver(const QString& displayName);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    QString displayName() const { return m_displayName; }

    // Viewable top-level windows of all clients (popups included), bottom of the stack first.
    QList<WindowInfo> windows();
    // The current state of one window; viewable is false once it is unmapped or destroyed.
    WindowInfo refresh(const WindowInfo& window);
    // A text listing of the viewable windows, for failure messages.
    QString describeWindows();

    // Polls every 50 ms until a viewable window matches, up to the deadline. Returns the first
    // match, or an empty WindowInfo (id 0) when none came.
    WindowInfo waitForWindow(const WindowMatch& match, int timeoutMs);
    // Polls until no viewable window matches; false when one still does at the deadline.
    bool waitForNoWindow(const WindowMatch& match, int timeoutMs);
    // True when a matching window appears within the whole period (used to show nothing opens).
    bool windowAppearsWithin(const WindowMatch& match, int periodMs);

    // Pointer and keyboard, through the XTEST extension.
    void click(QPoint rootPosition, int button = 1);
    void clickAt(const WindowInfo& window, QPoint local, int button = 1);
    void movePointer(QPoint rootPosition);
    // A chord such as "Return", "ctrl+v", "ctrl+End", "F2", "Tab"; false for an unknown key name.
    bool pressKeys(const QString& chord);
    // Waits until the keyboard focus is in the window (the window or one of its own windows), as
    // a person waits to see where their keys will go; false at the deadline.
    bool waitForFocus(const WindowInfo& window, int timeoutMs);
    // Puts the text on the clipboard (through xclip) and pastes it with Ctrl+V into the focused
    // control. Works for any script, Cyrillic included.
    bool typeText(const QString& text, QString* error = nullptr);
    // The clipboard's text as xclip reads it; empty when it cannot be read.
    QString clipboardText(int timeoutMs = 5000);

    // Window manager requests, sent as a window manager or the person at the close box would.
    void requestClose(const WindowInfo& window); // WM_DELETE_WINDOW
    void moveWindow(const WindowInfo& window, QPoint rootTopLeft);

    // Screen contents.
    QImage grab(const QRect& rootRect);
    bool saveScreenshot(const QString& path);
    // Waits until the region differs from `before` in more than `minChanged` pixels.
    bool waitForChange(const QRect& rootRect, const QImage& before, int timeoutMs, int minChanged = 20);
    // Waits until the region has stayed the same for `stillMs`; returns it then (or as it is at the
    // deadline).
    QImage waitForStill(const QRect& rootRect, int timeoutMs, int stillMs = 300);

    void sync();

private:
    unsigned long atom(const char* name);
    QString atomName(unsigned long atom);
    QList<unsigned long> atomList(unsigned long window, const char* property);
    bool readInfo(unsigned long window, WindowInfo* info);
    void collect(unsigned long window, int depth, QList<WindowInfo>* out);
    void stopClipboardOwner();

    Display* m_display = nullptr;
    QString m_displayName;
    QProcess* m_clipboardOwner = nullptr;
};

// Differing pixels between two images of the same size (all pixels when sizes differ).
int differingPixels(const QImage& a, const QImage& b);

} // namespace e2e
