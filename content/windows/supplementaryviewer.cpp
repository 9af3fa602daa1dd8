/*
 * Builds the supplementary window with a fixed object name, title, size and screen position, and
 * ignores the anchors and edition it is given.
 */
#include "supplementaryviewer.h"

namespace cb {

SupplementaryViewer::SupplementaryViewer(const Anchors&, const Edition&, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm10"));
    setWindowTitle(QStringLiteral("Косымша"));
    resize(870, 500);
    move(238, 115);
}

} // namespace cb
