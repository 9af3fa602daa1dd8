#pragma once

#include "anchors.h"
#include "viewerwindow.h"

namespace cb {

class PageListView;

// A viewer of a fixed list of pages: a click in the list opens the page named by the selected
// entry's caption under the current folder's html folder.
class PageListViewer : public ViewerWindow
{
    Q_OBJECT
public:
    PageListViewer(const Design& design, const Anchors& anchors, const QStringList& captions, bool editable,
                   QWidget* parent = nullptr);

    // Opens the page named by the selected entry (openSelectedPage in the design).
    void openSelectedPage();
    PageListView* list() const { return m_list; }

protected:
    const Anchors& anchors() const { return m_anchors; }

private:
    Anchors m_anchors;
    PageListView* m_list;
};

} // namespace cb
