/*
 * Builds the independent-work window with a fixed object name, title, size and screen position,
 * and ignores the anchors and edition it is given.
 */
#include "independentworkviewer.h"

namespace cb {

IndependentWorkViewer::IndependentWorkViewer(const Anchors&, const Edition&, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm9"));
    setWindowTitle(QStringLiteral("Озындык жумыс"));
    resize(919, 493);
    move(192, 114);
}

} // namespace cb
