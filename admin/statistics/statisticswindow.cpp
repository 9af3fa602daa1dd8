/*
 * Gives the statistics dialog its object name and caption, and nothing more.
 */
#include "statisticswindow.h"

namespace cb {

StatisticsWindow::StatisticsWindow(const Anchors&, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(QStringLiteral("Form11"));
}

} // namespace cb
