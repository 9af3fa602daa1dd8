/*
 * Builds the administrator dialog with its design object name, a fixed size and a fixed screen
 * position.
 */
#include "adminwindow.h"

namespace cb {

AdminWindow::AdminWindow(const Anchors&, const Edition&, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm8"));
    setFixedSize(282, 196);
    move(192, 114);
}

} // namespace cb
