/*
 * Ties a list of page captions to the viewer's page view: a click on an entry opens the page that
 * the anchors map that caption to.
 */
#include "pagelistviewer.h"

#include "pageview.h"
#include "sectiontreeview.h"

namespace cb {

PageListViewer::PageListViewer(const Design& design, const Anchors& anchors, const QStringList& captions,
                               bool editable, QWidget* parent)
    : ViewerWindow(design, parent)
    , m_anchors(anchors)
    , m_list(new PageListView(captions, editable, listPanel()))
{
    // Gives the page view the same anchors that currentPage builds paths from, so those paths lie
    // inside its folders.
    pageView()->setAnchors(anchors);
    setListWidget(m_list);
    connect(m_list, &PageListView::listClicked, this, &PageListViewer::openSelectedPage);
}

void PageListViewer::openSelectedPage()
{
    QString caption;
    if (!m_list->selectedCaption(&caption))
        return; // no entry selected: nothing to open
    pageView()->navigate(m_anchors.currentPage(caption));
}

} // namespace cb
