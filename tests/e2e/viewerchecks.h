#pragma once

// Checks on a page viewer opened from the main menu, driven through the X server: modal over the
// main menu, the main menu blocked, the list answering, the menu bar opening, and the two ways to
// close it.

#include "e2efixture.h"

namespace e2e {

enum class CloseBy { CloseBox, FileMenuExit };

// Another viewer than `design`, whose main-menu button must stay dead while `design` is up.
const ViewerDesign& otherThan(const ViewerDesign& design);

// With the viewer up: it carries _NET_WM_STATE_MODAL, a click on the main menu's button for
// `other` opens nothing, a click on another entry of its list changes the page, and its menu bar
// opens on a click (closed again with Escape). Returns the viewer as it is after the checks
// (it is moved so that the main menu lies free beside it).
WindowInfo checkViewerAnswers(Session& s, qint64 pid, const WindowInfo& mainMenu, const WindowInfo& viewer,
                              const ViewerDesign& design, const ViewerDesign& other);

// The pieces of checkViewerAnswers. Each fails the running test when its check does not hold and
// returns the viewer as it is afterwards.
WindowInfo waitModal(Session& s, const WindowInfo& viewer, const ViewerDesign& design);
WindowInfo checkMainMenuBlocked(Session& s, qint64 pid, const WindowInfo& mainMenu, const WindowInfo& viewer,
                                const ViewerDesign& design, const ViewerDesign& other);
void checkMenuBarOpens(Session& s, qint64 pid, const WindowInfo& viewer);

// Closes the viewer by its close box or by the exit item of its File menu, and checks that the
// main menu is then alone on screen.
void closeViewer(Session& s, qint64 pid, const WindowInfo& viewer, const ViewerDesign& design, CloseBy way);

// Opens the viewer's File menu with a click on the menu bar and returns the popup.
WindowInfo openFileMenu(Session& s, qint64 pid, const WindowInfo& viewer);

} // namespace e2e
