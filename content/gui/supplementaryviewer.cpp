/*
 * Builds the supplementary page-list window from a fixed design, taking its menu and its list
 * entries from the edition. It asks for its start page from the program page folder as soon as it
 * is constructed.
 */
#include "supplementaryviewer.h"

#include "edition.h"
#include "pagenames.h"
#include "pageview.h"

namespace cb {

namespace {
// Geometry, panel widths and button positions are fixed pixel values; only the menu comes from the
// edition.
ViewerWindow::Design supplementaryDesign(const Edition& edition)
{
    ViewerWindow::Design d;
    d.objectName = QStringLiteral("TForm10");
    d.caption = QStringLiteral("Косымша");
    d.geometry = QRect(238, 115, 870, 500);
    d.listPanelWidth = 238;
    d.bottomRightWidth = 241;
    d.menu = edition.supplementary.menu;
    d.splitter = true;
    d.buttons = true;
    d.backButton = QPoint(38, 7);
    d.forwardButton = QPoint(138, 6);
    return d;
}
} // namespace

SupplementaryViewer::SupplementaryViewer(const Anchors& anchors, const Edition& edition, QWidget* parent)
    : PageListViewer(supplementaryDesign(edition), anchors, edition.supplementary.items, true, parent)
{
    showStartPage();
}

void SupplementaryViewer::showStartPage()
{
    // Loaded when the window is first shown; the page view starts its engine then.
    pageView()->navigate(anchors().programPage(pagenames::supplementaryStart()));
}

} // namespace cb
