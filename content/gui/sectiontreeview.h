#pragma once

#include <QMouseEvent>
#include <QTreeView>

namespace cb {

// The section tree of the theory viewer (DTADOTree2): one caption per node, expand buttons and
// lines at the root. Reports mouse movement; shows its own tooltip text over the whole tree.
class SectionTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit SectionTreeView(QWidget* parent = nullptr);

signals:
    void mouseMoved(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Dotted tree lines joining each node to its parent and siblings, and boxed expand buttons,
    // whatever the style draws by itself.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
};

// The fixed list of a page-list viewer (TreeView1): top-level entries only. A mouse click
// anywhere in the list is reported, with or without an entry under the pointer; so is Enter, after
// the arrow keys have chosen an entry.
class PageListView : public QTreeView
{
    Q_OBJECT
public:
    PageListView(const QStringList& captions, bool editable, QWidget* parent = nullptr);

    QStringList captions() const;
    // The caption of the selected entry; false when no entry is selected.
    bool selectedCaption(QString* caption) const;

signals:
    // A click in the list, or Enter on it: open the selected entry.
    void listClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace cb
