/*
 * Builds the administrator sign-in dialog with its design object name, a fixed 226 by 160 size and
 * a fixed screen position.
 */
#include "adminsigninwindow.h"

namespace cb {

AdminSignInWindow::AdminSignInWindow(const Anchors&, const Edition&, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm7"));
    setFixedSize(226, 160);
    move(283, 161);
}

} // namespace cb
