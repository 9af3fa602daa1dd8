/*
 * Builds the theory window with a fixed object name, title, size and position. The constructor
 * ignores the anchors, edition and data module, and neither caption method does anything with its
 * selector.
 */
#include "theoryviewer.h"

#include "anchors.h"
#include "datamodule.h"
#include "edition.h"

namespace cb {

TheoryViewer::TheoryViewer(const Anchors&, const Edition&, DataModule*, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Теориялык болім"));
    resize(895, 500);
    move(192, 114);
}

TheoryViewer::~TheoryViewer() = default;

void TheoryViewer::mainMenuFileCaption(quint8) {}
void TheoryViewer::FileCaption(quint8) {}

} // namespace cb
