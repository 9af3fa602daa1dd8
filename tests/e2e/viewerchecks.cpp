/*
 * Runs the checks on a page viewer opened from the main menu. checkViewerAnswers calls waitModal,
 * checkMainMenuBlocked, clickTwoEntries and checkMenuBarOpens in that order, and stops after the
 * first one that fails the running test. Each step gets the viewer as the step before left it,
 * because moving and refreshing change its geometry and state. closeViewer closes the viewer one
 * of two ways, waits until it is gone, then calls verifyMainMenuAlone. Failures are recorded with
 * QTest::qFail instead of being returned, so callers test QTest::currentTestFailed() after each
 * call.
 */
#include "viewerchecks.h"

#include <QDeadlineTimer>
#include <QTest>

namespace e2e {

namespace {
// Marks the running test failed but lets the caller go on. The location reported is this line of
// this file, so the message itself has to name the viewer and what went wrong.
void fail(const QString& message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

// A menu popup shows as an override-redirect window of the program, so the first such window of
// the pid is taken as the popup.
WindowMatch popupOf(qint64 pid)
{
    return [pid](const WindowInfo& w) { return w.pid == pid && w.overrideRedirect; };
}
} // namespace

// Cycles theory to supplementary, supplementary to independent work, and independent work to
// theory. It compares addresses, so `design` has to be one of the three references these functions
// return.
const ViewerDesign& otherThan(const ViewerDesign& design)
{
    if (&design == &theoryViewer())
        return supplementaryViewer();
    if (&design == &supplementaryViewer())
        return independentWorkViewer();
    return theoryViewer();
}

WindowInfo openFileMenu(Session& s, qint64 pid, const WindowInfo& viewer)
{
    // The point is in the viewer's own coordinates; clickAt turns it into a screen point.
    s.x().clickAt(viewer, QPoint(28, 9)); // "Файл", the first menu of the menu bar
    return s.waitFor(popupOf(pid), QStringLiteral("the File menu"));
}

WindowInfo waitModal(Session& s, const WindowInfo& viewerIn, const ViewerDesign& design)
{
    // The window state says so (set by the program, or by the window manager at its request).
    WindowInfo viewer = viewerIn;
    QDeadlineTimer deadline(kWindowTimeoutMs);
    // The state is read again on each pass, because a window manager may add it only after the
    // window is mapped; after the deadline the last reading decides.
    while (!(viewer = s.x().refresh(viewer)).isModal() && !deadline.hasExpired())
        QTest::qWait(50);
    if (!viewer.isModal())
        fail(QStringLiteral("the %1 viewer lacks _NET_WM_STATE_MODAL: %2")
                 .arg(QLatin1String(design.key), viewer.describe()));
    return viewer;
}

WindowInfo checkMainMenuBlocked(Session& s, qint64 pid, const WindowInfo& mainMenu,
                                const WindowInfo& viewerIn, const ViewerDesign& design,
                                const ViewerDesign& other)
{
    Driver& x = s.x();
    const QString name = QLatin1String(design.key);
    // The viewer covers the main menu; a person moves the viewer aside first.
    WindowInfo viewer = viewerIn;
    // This asks for the top edge 40 pixels below the main menu. Under a window manager the move
    // may take effect later, so the loop below polls until the top lies below the menu's bottom.
    x.moveWindow(viewer, QPoint(viewer.geometry.x(), mainMenu.geometry.bottom() + 40));
    QDeadlineTimer deadline(kWindowTimeoutMs);
    while ((viewer = x.refresh(viewer)).geometry.top() <= mainMenu.geometry.bottom() &&
           !deadline.hasExpired())
        QTest::qWait(50);
    if (viewer.geometry.top() <= mainMenu.geometry.bottom()) {
        fail(QStringLiteral("the %1 viewer cannot be moved aside: %2").arg(name, viewer.describe()));
        return viewer;
    }
    x.clickAt(mainMenu, centreOf(24, other.mainMenuTop, 249, 33));
    // Nothing appearing costs the whole quiet period; a matching window means the click got
    // through to the main menu.
    if (x.windowAppearsWithin(matching(other.window, pid), kQuietPeriodMs)) {
        fail(QStringLiteral("the main menu took a click while the %1 viewer was up: the %2 viewer opened")
                 .arg(name, QLatin1String(other.key)));
        return viewer;
    }
    viewer = x.refresh(viewer);
    // refresh marks a window it can no longer read as not viewable, so this also catches a viewer
    // that was replaced after the click.
    if (!viewer.viewable)
        fail(QStringLiteral(
                 "the %1 viewer's window left the screen (hidden or made anew) after a click on the main "
                 "menu; on screen:\n%2")
                 .arg(name, x.describeWindows()));
    return viewer;
}

void checkMenuBarOpens(Session& s, qint64 pid, const WindowInfo& viewer)
{
    // Escape closes the menu again.
    if (!openFileMenu(s, pid, viewer).id)
        return;
    s.x().pressKeys(QStringLiteral("Escape"));
    s.waitGone(popupOf(pid), QStringLiteral("the File menu"));
}

WindowInfo checkViewerAnswers(Session& s, qint64 pid, const WindowInfo& mainMenu, const WindowInfo& viewerIn,
                              const ViewerDesign& design, const ViewerDesign& other)
{
    WindowInfo viewer = waitModal(s, viewerIn, design);
    if (QTest::currentTestFailed())
        return viewer;
    viewer = checkMainMenuBlocked(s, pid, mainMenu, viewer, design, other);
    if (QTest::currentTestFailed())
        return viewer;
    clickTwoEntries(s, viewer, design);
    if (QTest::currentTestFailed())
        return viewer;
    checkMenuBarOpens(s, pid, viewer);
    return s.x().refresh(viewer);
}

void closeViewer(Session& s, qint64 pid, const WindowInfo& viewer, const ViewerDesign& design, CloseBy way)
{
    if (way == CloseBy::CloseBox) {
        s.x().requestClose(viewer);
    } else {
        const WindowInfo menu = openFileMenu(s, pid, viewer);
        if (!menu.id)
            return;
        // The exit item is the third of the File menu's three items of equal height.
        s.x().clickAt(menu, QPoint(menu.geometry.width() / 2, menu.geometry.height() * 5 / 6));
    }
    s.waitGone(matching(design.window, pid),
               QStringLiteral("the %1 viewer (closed by its %2)")
                   .arg(QLatin1String(design.key), way == CloseBy::CloseBox ? QStringLiteral("close box")
                                                                            : QStringLiteral("File menu")));
    if (QTest::currentTestFailed())
        return;
    // This check runs only once the viewer has gone, so the viewer itself does not count as a
    // second window.
    verifyMainMenuAlone(s, pid);
}

} // namespace e2e
