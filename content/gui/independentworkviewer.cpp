/*
 * Opens the independent-work viewer: a PageListViewer whose window design, list captions and
 * editability come from the edition's independentWork settings.
 */
#include "independentworkviewer.h"

#include "edition.h"

namespace cb {

namespace {
ViewerWindow::Design independentWorkDesign(const Edition& edition)
{
    ViewerWindow::Design d;
    d.objectName = QStringLiteral("TForm9");
    d.caption = QStringLiteral("Озындык жумыс");
    d.geometry = QRect(192, 114, 919, 493);
    d.listPanelWidth = 250;
    d.bottomRightWidth = 254;
    d.menu = edition.independentWork.menu;
    // The splitter and the buttons come and go together, both set by the same edition flag.
    d.splitter = edition.independentWork.hasSplitterAndButtons;
    d.buttons = edition.independentWork.hasSplitterAndButtons;
    d.backButton = QPoint(37, 7);
    d.forwardButton = QPoint(151, 7);
    return d;
}
} // namespace

// Built without a page.
IndependentWorkViewer::IndependentWorkViewer(const Anchors& anchors, const Edition& edition, QWidget* parent)
    : PageListViewer(independentWorkDesign(edition), anchors, edition.independentWork.items,
                     edition.independentWork.itemsEditable, parent)
{
    // No page until the first click.
}

} // namespace cb
