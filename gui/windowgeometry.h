#pragma once

class QFont;
class QString;
class QWidget;

namespace cb {

// A window of fixed size placed at its designed position; it stays movable.
void setFixedWindow(QWidget* window, int left, int top, int width, int height);
// A resizable window at its designed position and size.
void setDesignedWindow(QWidget* window, int left, int top, int width, int height);

// A window without caption text. The window system would otherwise show the program's name in
// its caption bar; the window's own title stays empty.
void setEmptyCaption(QWidget* window);

// A font by family and pixel size, falling back to the nearest available family.
QFont pixelFont(const QString& family, int pixelSize, bool bold = false, bool italic = false);

} // namespace cb
