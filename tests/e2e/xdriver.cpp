/*
 * Drives a private X server for the tests. XServer starts Xvfb on a free display, and openbox if
 * asked, and gives the environment that points programs at that display. Driver opens its own
 * connection to the display. It lists client windows by their _NET_WM_PID, fakes pointer and key
 * input through XTest, and types text by pasting from a clipboard held by xclip. It also grabs
 * screen areas as QImage so the tests can compare pixels. Every wait polls every 50 ms until a
 * condition holds or a deadline passes. The Driver constructor installs an X error handler for the
 * whole process, so a failing request returns a failure status and does not end the program.
 */
#include "xdriver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace e2e {

namespace {

// Windows come and go while they are looked at; a vanished window is not a failure.
int ignoreXErrors(Display*, XErrorEvent*)
{
    // Returning 0 lets Xlib go on. The failed request simply reports failure to its caller, for
    // example readInfo on a window that has just been destroyed.
    return 0;
}

constexpr int kPollMs = 50;

void pause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

// The condition is tested before the deadline is checked, so a condition that is already true
// succeeds even with a timeout of 0. The condition is also tested once more after the deadline has
// passed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        pause(kPollMs);
    }
}

// The root window's property naming the running window manager.
bool windowManagerRunning(Display* display)
{
    // openbox puts this property on the root window once it manages the screen; a single window
    // value there counts as running.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool running = status == Success && data && count == 1;
    if (data)
        XFree(data);
    return running;
}

} // namespace

// ----- XServer -----

XServer::~XServer()
{
    stop();
}

bool XServer::start(bool withWindowManager, QString* error)
{
    // -displayfd 1: Xvfb picks a free display number and writes it to its standard output.
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // -noreset keeps the server's state when its last client disconnects; -nolisten tcp leaves
    // only local connections. The screen is 1280x1024 with 24-bit colour.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xvfb.waitForStarted(10000)) {
        *error = QStringLiteral("Xvfb does not start: ") + m_xvfb.errorString();
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // Reads until the newline that ends the number arrives, Xvfb exits, or 20 s pass.
    while (!out.contains('\n') && !deadline.hasExpired() && m_xvfb.state() == QProcess::Running) {
        m_xvfb.waitForReadyRead(200);
        out += m_xvfb.readAllStandardOutput();
    }
    bool ok = false;
    // For example, output "99\n" trims to "99", which gives the display name ":99".
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("Xvfb gave no display number: ") +
                 QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);

    Display* display = nullptr;
    // The server may need a moment before it accepts clients, so the connection is retried for up
    // to 10 s. This connection is only used to watch for the window manager and is closed before
    // returning.
    if (!waitUntil([&] { return (display = XOpenDisplay(m_display.toLocal8Bit().constData())) != nullptr; },
                   10000)) {
        *error = QStringLiteral("cannot connect to ") + m_display;
        stop();
        return false;
    }
    if (withWindowManager) {
        m_wm.setProcessEnvironment(environment());
        m_wm.setProcessChannelMode(QProcess::MergedChannels);
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // A started process is not enough: the wait goes on until openbox has set its check
        // property on the root window.
        if (!m_wm.waitForStarted(10000) || !waitUntil([&] { return windowManagerRunning(display); }, 20000)) {
            *error = QStringLiteral("openbox does not start: ") + m_wm.errorString() + QLatin1Char(' ') +
                     QString::fromLocal8Bit(m_wm.readAll());
            XCloseDisplay(display);
            stop();
            return false;
        }
    }
    XCloseDisplay(display);
    return true;
}

void XServer::stop()
{
    // The window manager is stopped before the server it runs on. Each process gets a terminate
    // and then a kill after 5 s; a process that is not running is skipped, so calling this a
    // second time does nothing.
    for (QProcess* p : {&m_wm, &m_xvfb}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Our server has no access cookie; a cookie file for another display is of no use here.
    env.remove(QStringLiteral("XAUTHORITY"));
    // With these two removed, a Qt program started with this environment does not follow the
    // caller's platform choice or Wayland session, and it connects through DISPLAY.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// ----- WindowInfo -----

QString WindowInfo::describe() const
{
    // For example: 0x400005 pid 1234 "Title" Class 485x586+192+108 popup [_NET_WM_STATE_MODAL]. "
    // popup" is present only for override-redirect windows.
    return QStringLiteral("0x%1 pid %2 \"%3\" %4 %5x%6+%7+%8%9 [%10]")
        .arg(QString::number(id, 16))
        .arg(pid)
        .arg(title, wmClass)
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(overrideRedirect ? QStringLiteral(" popup") : QString())
        .arg(states.join(QLatin1Char(' ')));
}

// ----- Driver -----

Driver::Driver(const QString& displayName)
    : m_displayName(displayName)
{
    // The handler is set before connecting and applies to every Xlib connection in the process.
    // m_display is null when the server cannot be reached; the destructor checks for that.
    XSetErrorHandler(ignoreXErrors);
    m_display = XOpenDisplay(displayName.toLocal8Bit().constData());
}

Driver::~Driver()
{
    // The xclip process serving the clipboard is ended before the connection to its display is
    // closed.
    stopClipboardOwner();
    if (m_display)
        XCloseDisplay(m_display);
}

void Driver::sync()
{
    // Waits until the server has handled every request sent so far, so fake input has arrived
    // before the next step or the next screen grab.
    XSync(m_display, False);
}

unsigned long Driver::atom(const char* name)
{
    return XInternAtom(m_display, name, False);
}

QString Driver::atomName(unsigned long a)
{
    char* name = XGetAtomName(m_display, a);
    const QString result = name ? QString::fromLatin1(name) : QString();
    if (name)
        XFree(name);
    return result;
}

QList<unsigned long> Driver::atomList(unsigned long window, const char* property)
{
    QList<unsigned long> result;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms. Xlib hands format-32 data back as an array of longs, which is why the
    // data is read as unsigned long.
    if (XGetWindowProperty(m_display, window, atom(property), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            result << atoms[i];
    }
    if (data)
        XFree(data);
    return result;
}

bool Driver::readInfo(unsigned long window, WindowInfo* info)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A window without _NET_WM_PID is not taken as a client window. Returning false lets collect
    // look inside it instead.
    if (XGetWindowProperty(m_display, window, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        !data || count != 1) {
        if (data)
            XFree(data);
        return false;
    }
    info->id = window;
    info->pid = static_cast<qint64>(*reinterpret_cast<const unsigned long*>(data));
    XFree(data);
    data = nullptr;

    info->title.clear();
    // The UTF-8 _NET_WM_NAME is read first, and count is its length in bytes. The older WM_NAME is
    // used only when the UTF-8 title is empty or missing.
    if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"),
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        info->title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
    }
    if (data)
        XFree(data);
    data = nullptr;
    if (info->title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name) {
            info->title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }

    info->wmClass.clear();
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(m_display, window, &hint)) {
        info->wmClass = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }

    XWindowAttributes attributes;
    // If the window vanishes at this point, info is only partly filled and false is returned.
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return false;
    info->viewable = attributes.map_state == IsViewable;
    info->overrideRedirect = attributes.override_redirect;
    int x = 0, y = 0;
    Window child = 0;
    // The window's origin is translated to root coordinates, so geometry is its place on the
    // screen even when it sits inside a window manager's frame.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    info->geometry = QRect(x, y, attributes.width, attributes.height);

    info->states.clear();
    for (unsigned long a : atomList(window, "_NET_WM_STATE"))
        info->states << atomName(a);
    info->types.clear();
    for (unsigned long a : atomList(window, "_NET_WM_WINDOW_TYPE"))
        info->types << atomName(a);
    return true;
}

// Only viewable windows that carry a pid are listed, and their children are not searched. Windows
// without a pid are searched at most three levels deep. XQueryTree returns children from bottom to
// top, and the list keeps that order.
void Driver::collect(unsigned long window, int depth, QList<WindowInfo>* out)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        WindowInfo info;
        if (readInfo(children[i], &info)) {
            if (info.viewable)
                out->append(info);
        } else if (depth < 3) {
            // A window manager's frame: the client lies inside it.
            collect(children[i], depth + 1, out);
        }
    }
    if (children)
        XFree(children);
}

QList<WindowInfo> Driver::windows()
{
    QList<WindowInfo> result;
    collect(DefaultRootWindow(m_display), 0, &result);
    return result;
}

// The old fields are kept when the window can no longer be read; only viewable is set to false.
WindowInfo Driver::refresh(const WindowInfo& window)
{
    WindowInfo info = window;
    if (!readInfo(window.id, &info))
        info.viewable = false;
    return info;
}

QString Driver::describeWindows()
{
    QStringList lines;
    for (const WindowInfo& w : windows())
        lines << w.describe();
    return lines.join(QStringLiteral("\n"));
}

// The lowest matching window in the stacking order wins. When nothing matches before the timeout,
// the result is a default WindowInfo with id 0.
WindowInfo Driver::waitForWindow(const WindowMatch& match, int timeoutMs)
{
    WindowInfo found;
    waitUntil(
        [&] {
            for (const WindowInfo& w : windows()) {
                if (match(w)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool Driver::waitForNoWindow(const WindowMatch& match, int timeoutMs)
{
    return waitUntil(
        [&] {
            for (const WindowInfo& w : windows()) {
                if (match(w))
                    return false;
            }
            return true;
        },
        timeoutMs);
}

// Returns as soon as a match is seen; the full period passes only when nothing appears.
bool Driver::windowAppearsWithin(const WindowMatch& match, int periodMs)
{
    return waitForWindow(match, periodMs).id != 0;
}

void Driver::movePointer(QPoint p)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), p.x(), p.y(), CurrentTime);
    sync();
}

// The 30 ms pauses let the program see the pointer over the target before the press, and the press
// before the release.
void Driver::click(QPoint p, int button)
{
    movePointer(p);
    pause(30);
    XTestFakeButtonEvent(m_display, static_cast<unsigned int>(button), True, CurrentTime);
    sync();
    pause(30);
    XTestFakeButtonEvent(m_display, static_cast<unsigned int>(button), False, CurrentTime);
    sync();
}

void Driver::clickAt(const WindowInfo& window, QPoint local, int button)
{
    click(window.toRoot(local), button);
}

// Takes a chord such as "ctrl+shift+f", which becomes Control_L, Shift_L and f. Other names go
// unchanged to XStringToKeysym, so "Return" and "Escape" work and letter case matters. Every key
// is resolved before any is pressed, so a name with no keysym or no keycode sends nothing and
// returns false. Keys are pressed in order and released in reverse.
bool Driver::pressKeys(const QString& chord)
{
    QList<KeyCode> codes;
    for (QString name : chord.split(QLatin1Char('+'))) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("ctrl"))
            name = QStringLiteral("Control_L");
        else if (lower == QLatin1String("shift"))
            name = QStringLiteral("Shift_L");
        else if (lower == QLatin1String("alt"))
            name = QStringLiteral("Alt_L");
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        if (sym == NoSymbol)
            return false;
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (code == 0)
            return false;
        codes << code;
    }
    for (KeyCode code : codes) {
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        sync();
        pause(15);
    }
    for (auto it = codes.crbegin(); it != codes.crend(); ++it) {
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
        sync();
        pause(15);
    }
    return true;
}

bool Driver::waitForFocus(const WindowInfo& window, int timeoutMs)
{
    const auto focusedWithin = [this, &window] {
        Window focus = 0;
        int revert = 0;
        // The focus may be None (0) or PointerRoot, and neither can contain the window.
        XGetInputFocus(m_display, &focus, &revert);
        // The focus may lie on a window inside the client window: walk up to the root.
        for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 32; ++depth) {
            if (focus == window.id)
                return true;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(m_display, focus, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            // Reaching a top-level window without meeting `window` means the focus lies elsewhere.
            if (parent == root)
                return false;
            focus = parent;
        }
        return false;
    };
    return waitUntil(focusedWithin, timeoutMs);
}

void Driver::stopClipboardOwner()
{
    if (!m_clipboardOwner)
        return;
    if (m_clipboardOwner->state() != QProcess::NotRunning) {
        m_clipboardOwner->kill();
        m_clipboardOwner->waitForFinished(3000);
    }
    delete m_clipboardOwner;
    m_clipboardOwner = nullptr;
}

// Text reaches the program by a Ctrl+V paste from the clipboard, not by key events, so letters
// missing from the keymap can still be typed. The owner recorded beforehand lets the wait below
// tell that xclip has taken the clipboard. The xclip process keeps running after this returns so
// it can serve the paste; it is stopped by the next typeText or by the destructor.
bool Driver::typeText(const QString& text, QString* error)
{
    stopClipboardOwner();
    const Atom clipboard = atom("CLIPBOARD");
    const Window before = XGetSelectionOwner(m_display, clipboard);

    // xclip stays in the foreground (-quiet) and serves the text until another client takes the
    // clipboard or it is stopped here.
    m_clipboardOwner = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.remove(QStringLiteral("XAUTHORITY"));
    m_clipboardOwner->setProcessEnvironment(env);
    m_clipboardOwner->setProcessChannelMode(QProcess::MergedChannels);
    // The text goes through a file: xclip reads it whole before it takes the clipboard.
    QTemporaryFile file;
    if (!file.open() || file.write(text.toUtf8()) != text.toUtf8().size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("cannot write the text for the clipboard");
        return false;
    }
    m_clipboardOwner->start(QStringLiteral("xclip"),
                            {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                             QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("UTF8_STRING"),
                             QStringLiteral("-i"), file.fileName()});
    if (!m_clipboardOwner->waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("xclip does not start: ") + m_clipboardOwner->errorString();
        return false;
    }
    const bool owned = waitUntil(
        [&] {
            const Window owner = XGetSelectionOwner(m_display, clipboard);
            return owner != 0 && owner != before;
        },
        5000);
    if (!owned) {
        if (error)
            *error = QStringLiteral("xclip did not take the clipboard: ") +
                     QString::fromLocal8Bit(m_clipboardOwner->readAll());
        return false;
    }
    return pressKeys(QStringLiteral("ctrl+v"));
}

// Returns an empty string when xclip does not finish within the timeout. A clipboard with no UTF-8
// text gives whatever xclip prints.
QString Driver::clipboardText(int timeoutMs)
{
    QProcess xclip;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.remove(QStringLiteral("XAUTHORITY"));
    xclip.setProcessEnvironment(env);
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
    if (!xclip.waitForFinished(timeoutMs)) {
        xclip.kill();
        xclip.waitForFinished(3000);
        return QString();
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// Sends WM_DELETE_WINDOW straight to the client, as a window manager does for its close box, so
// closing works on a bare server as well.
void Driver::requestClose(const WindowInfo& window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window.id, False, NoEventMask, &event);
    sync();
}

void Driver::moveWindow(const WindowInfo& window, QPoint topLeft)
{
    // Under a window manager the move may reach the frame and take effect later, so callers poll
    // the position afterwards.
    XMoveWindow(m_display, window.id, topLeft.x(), topLeft.y());
    sync();
}

QImage Driver::grab(const QRect& requested)
{
    const int screen = DefaultScreen(m_display);
    // The request is clipped to the screen. An area wholly outside the screen gives a null image.
    const QRect rect =
        requested.intersected(QRect(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)));
    if (rect.isEmpty())
        return QImage();
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), rect.x(), rect.y(),
                              static_cast<unsigned int>(rect.width()),
                              static_cast<unsigned int>(rect.height()), AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage result(rect.size(), QImage::Format_RGB32);
    // In the common 32-bit little-endian layout with the red, green and blue masks of QRgb, pixels
    // are copied as they are and made opaque.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                        image->byte_order == LSBFirst;
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        if (direct) {
            const auto* source = reinterpret_cast<const quint32*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < rect.width(); ++x)
                line[x] = 0xff000000u | source[x];
        } else {
            for (int x = 0; x < rect.width(); ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                // Scales each channel to 0–255. For example, a red mask of 0xf800 gives shift 11
                // and max 31, so a raw value of 31 becomes 255 and 16 becomes 131.
                auto channel = [pixel](unsigned long mask) {
                    if (!mask)
                        return 0;
                    int shift = 0;
                    while (!((mask >> shift) & 1))
                        ++shift;
                    const unsigned long max = mask >> shift;
                    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
                };
                line[x] =
                    qRgb(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
            }
        }
    }
    XDestroyImage(image);
    return result;
}

bool Driver::saveScreenshot(const QString& path)
{
    const int screen = DefaultScreen(m_display);
    const QImage image = grab(QRect(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)));
    return !image.isNull() && image.save(path, "PNG");
}

bool Driver::waitForChange(const QRect& rect, const QImage& before, int timeoutMs, int minChanged)
{
    // Needs strictly more than minChanged differing pixels: with 200, it takes 201 to succeed.
    return waitUntil([&] { return differingPixels(grab(rect), before) > minChanged; }, timeoutMs);
}

// Returns the first frame that stayed unchanged for stillMs. At the deadline it returns the last
// frame seen instead, and the caller cannot tell the two cases apart.
QImage Driver::waitForStill(const QRect& rect, int timeoutMs, int stillMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QImage last = grab(rect);
    QElapsedTimer still;
    still.start();
    while (!deadline.hasExpired()) {
        pause(kPollMs);
        QImage now = grab(rect);
        if (differingPixels(now, last) != 0) {
            last = now;
            still.restart();
        } else if (still.elapsed() >= stillMs) {
            break;
        }
    }
    return last;
}

int differingPixels(const QImage& a, const QImage& b)
{
    // Images of different sizes count as wholly different, using the larger area. For example, a
    // null grab against a 100x100 image gives 10000.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += (la[x] & 0xffffff) != (lb[x] & 0xffffff);
    }
    return count;
}

} // namespace e2e
