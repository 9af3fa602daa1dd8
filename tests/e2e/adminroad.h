// The administrator's area driven through the X server: the hub's "Кері", the sign-in window, the
// first-run password set-up.
#pragma once

#include "e2efixture.h"

namespace e2e {

// A message box of the program: a dialog that is none of the two administrator windows.
WindowMatch messageBoxOf(qint64 pid);
// Replaces the text of a box with a click, Ctrl+A and the typed text.
void retype(Session& s, const WindowInfo& window, QPoint box, const QString& text);

const QPoint kNameBox = centreOf(56, 16, 121, 21);
const QPoint kPasswordBox = centreOf(56, 48, 121, 21);
const QPoint kSignInOk = centreOf(72, 88, 75, 25);

// From the hub: "Кері", then the name "Kepla" typed into the sign-in window.
WindowInfo openSignIn(Session& s, qint64 pid);
// The password typed and "Ok" until the administrator window comes (the button takes a moment to
// come back after a refusal). Fails the running test, naming the password as `what`, when it is
// refused or nothing comes in time.
WindowInfo signInWith(Session& s, qint64 pid, const WindowInfo& signIn, const QString& password,
                      const QString& what);
// "Ok" with no pas.log: the set-up dialog, both boxes typed (empty text types nothing), Enter.
void setUpPassword(Session& s, qint64 pid, const WindowInfo& signIn, const QString& password);

} // namespace e2e
