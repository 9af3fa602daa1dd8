#pragma once

class QWidget;

namespace cb {

// The three ways a window of the textbook is opened. Closing a window only hides it.

// Shows the window modal and returns when it is hidden again.
void showModal(QWidget* window);
// Shows the window (or brings it to the front when it is shown) and returns at once.
void showModeless(QWidget* window);
// The visible flag: true shows the window modeless, false hides it without closing it.
void setVisibleFlag(QWidget* window, bool visible);

} // namespace cb
