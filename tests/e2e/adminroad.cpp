#include "adminroad.h"

#include <QDeadlineTimer>
#include <QTest>

namespace e2e {

// A message box of the program: a dialog that is none of the two administrator windows.
WindowMatch messageBoxOf(qint64 pid)
{
    return [pid](const WindowInfo& w) {
        return w.pid == pid && !w.overrideRedirect &&
               w.types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")) &&
               !matching(designs::adminSignIn, pid)(w) && !matching(designs::admin, pid)(w);
    };
}

// Replaces the text of a box with a click, Ctrl+A and the typed text.
void retype(Session& s, const WindowInfo& window, QPoint box, const QString& text)
{
    s.x().clickAt(window, box);
    s.x().pressKeys(QStringLiteral("ctrl+a"));
    if (text.isEmpty()) {
        s.x().pressKeys(QStringLiteral("Delete"));
        return;
    }
    QString error;
    if (!s.x().typeText(text, &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
}

// From the hub: "Кері", then the name "Kepla" typed into the sign-in window.
WindowInfo openSignIn(Session& s, qint64 pid)
{
    const WindowInfo hub = s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window"));
    if (!hub.id)
        return {};
    s.x().clickAt(hub, centreOf(82, 100, 210, 33)); // "Кері"
    const WindowInfo signIn =
        s.waitFor(matching(designs::adminSignIn, pid), QStringLiteral("the sign-in window"));
    if (!signIn.id)
        return {};
    retype(s, signIn, kNameBox, QStringLiteral("Kepla"));
    return signIn;
}

// The password typed and "Ok" until the administrator window comes (the button takes a moment to
// come back after a refusal). Fails the running test, naming the password as `what`, when it is
// refused or nothing comes in time.
WindowInfo signInWith(Session& s, qint64 pid, const WindowInfo& signIn, const QString& password,
                      const QString& what)
{
    retype(s, signIn, kPasswordBox, password);
    Driver& x = s.x();
    WindowInfo admin;
    QDeadlineTimer deadline(kWindowTimeoutMs);
    do {
        x.clickAt(signIn, kSignInOk);
        admin = x.waitForWindow(matching(designs::admin, pid), 1500);
        if (x.windowAppearsWithin(messageBoxOf(pid), 0)) {
            QTest::qFail(qPrintable(what + QStringLiteral(" was refused")), __FILE__, __LINE__);
            return {};
        }
    } while (!admin.id && !deadline.hasExpired());
    if (!admin.id)
        QTest::qFail(qPrintable(what + QStringLiteral(" does not sign in")), __FILE__, __LINE__);
    return admin;
}

// "Ok" with no pas.log: the set-up dialog, both boxes typed (empty text types nothing), Enter.
void setUpPassword(Session& s, qint64 pid, const WindowInfo& signIn, const QString& password)
{
    s.x().clickAt(signIn, kSignInOk);
    const WindowInfo setUp = s.waitFor(messageBoxOf(pid), QStringLiteral("the password set-up"));
    if (!setUp.id)
        return;
    QString error;
    // The first box has the focus; Tab leads to the second.
    if (!password.isEmpty() && !s.x().typeText(password, &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    s.x().pressKeys(QStringLiteral("Tab"));
    if (!password.isEmpty() && !s.x().typeText(password, &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    s.x().pressKeys(QStringLiteral("Return"));
    s.waitGone([id = setUp.id](const WindowInfo& w) { return w.id == id; },
               QStringLiteral("the password set-up"));
}

} // namespace e2e
