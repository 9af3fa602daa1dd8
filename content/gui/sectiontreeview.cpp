/*
 * Two tree views over Qt's item views. SectionTreeView draws its own dotted branch lines and boxed
 * expand buttons, emits every mouse move, and shows the single tooltip text the view holds.
 * PageListView builds its own QStandardItemModel from the captions it is given, wraps long
 * captions, and reports left clicks and Enter as listClicked. The file-local delegate measures
 * each caption against the list viewport's current width. The list schedules a new layout whenever
 * that width changes, so the row heights follow the width.
 */
#include "sectiontreeview.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <QToolTip>
#include <algorithm>

namespace cb {

namespace {
// Row heights of wrapped captions, from the width the list has now.
class WrappingDelegate : public QStyledItemDelegate
{
public:
    // The delegate is parented to the view, so the view deletes it; m_view is read on every size
    // query.
    explicit WrappingDelegate(QTreeView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    // The height is the larger of the style's own hint and the wrapped text height plus 6 pixels;
    // the width stays the style's. Example: a 208-pixel viewport leaves 200 pixels for text; a
    // caption wrapping into three 16-pixel lines gives 48 + 6 = 54.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int width = m_view->viewport()->width() - 8;
        // With a viewport 8 pixels wide or less there is no width to wrap into, so the style's
        // hint is kept as is.
        if (width <= 0)
            return size;
        // The 100000-pixel height only has to be tall enough that boundingRect reports the whole
        // wrapped height; the width is what sets the wrapping.
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                           index.data().toString());
        size.setHeight(std::max(size.height(), text.height() + 6));
        return size;
    }

private:
    QTreeView* m_view;
};
} // namespace

SectionTreeView::SectionTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("DTADOTree2"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true); // keeps large levels quick to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse tracking delivers moves without a button held, so mouseMoved fires on every hover.
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    // The column widens to the captions in view (not all rows), so long captions scroll sideways.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(0);
}

void SectionTreeView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    QTreeView::mouseMoveEvent(event);
}

// Tooltips come from the view's own toolTip property, not from the items. A tooltip event shows
// that text at the pointer, or hides any tooltip when it is empty. The event is then consumed, so
// the base view never asks the model for a tooltip per item.
bool SectionTreeView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (toolTip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTip(), viewport());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// The base class is never called here, so when the branch area is narrower than one indentation
// nothing is drawn at all. The row's rect spans one indentation cell per ancestor plus the node's
// own cell. Example: indent 20 and rect 0..59 give cellLeft 40 and midX 50, with ancestor columns
// at x 30 and 10.
void SectionTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const int indent = indentation();
    if (indent <= 0 || rect.width() < indent)
        return;
    // save and restore keep these pen changes out of the view's later painting.
    painter->save();
    QPen dots(palette().color(QPalette::Dark), 1, Qt::DotLine);
    dots.setCosmetic(true);
    painter->setPen(dots);

    // The node's own cell is the last one of the branch area; its ancestors' cells lie to the left.
    const int cellLeft = rect.right() - indent + 1;
    const int midX = cellLeft + indent / 2;
    const int midY = rect.top() + rect.height() / 2;
    const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
    const bool firstAtTop = !index.parent().isValid() && index.row() == 0;
    // The vertical line starts at mid-row only for the very first top-level node, and stops at
    // mid-row when no sibling follows, giving an L for a last child and a T otherwise.
    painter->drawLine(midX, firstAtTop ? midY : rect.top(), midX, hasNext ? rect.bottom() : midY);
    painter->drawLine(midX, midY, rect.right(), midY);
    int x = midX - indent;
    for (QModelIndex ancestor = index.parent(); ancestor.isValid();
         ancestor = ancestor.parent(), x -= indent) {
        // A through line is drawn only in the column of an ancestor that has a next sibling,
        // because only that ancestor's branch goes on below this row.
        if (ancestor.sibling(ancestor.row() + 1, 0).isValid())
            painter->drawLine(x, rect.top(), x, rect.bottom());
    }

    // The 8x8 box is centred on the junction and filled with the base colour, covering the lines
    // under it. It always holds a minus; the vertical stroke turns it into a plus while the node
    // is collapsed.
    if (model()->hasChildren(index)) {
        const QRect box(midX - 4, midY - 4, 8, 8);
        painter->setPen(QPen(palette().color(QPalette::Dark), 1));
        painter->fillRect(box, palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(QPen(palette().color(QPalette::Text), 1));
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!isExpanded(index))
            painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
    }
    painter->restore();
}

// The model is parented to the list, with one top-level item per caption in the given order.
// editable decides both whether items can be edited and whether a click on the selected entry or
// the edit key starts renaming.
PageListView::PageListView(const QStringList& captions, bool editable, QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    auto* model = new QStandardItemModel(this);
    for (const QString& caption : captions) {
        auto* item = new QStandardItem(caption);
        item->setEditable(editable);
        model->appendRow(item);
    }
    setModel(model);
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(false);
    setWordWrap(true);
    // Non-uniform heights let every row take its own wrapped height from the delegate; with no
    // eliding and no horizontal scroll bar, long captions wrap instead of running sideways.
    setUniformRowHeights(false);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new WrappingDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(editable ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
}

// Captions are read back from the model in row order, so renamed entries return their new text.
QStringList PageListView::captions() const
{
    QStringList result;
    for (int row = 0; row < model()->rowCount(); ++row)
        result << model()->index(row, 0).data().toString();
    return result;
}

// caption must point somewhere; it is left untouched when false is returned. Single selection
// leaves at most one entry selected.
bool PageListView::selectedCaption(QString* caption) const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return false;
    *caption = selected.first().data().toString();
    return true;
}

void PageListView::resizeEvent(QResizeEvent* event)
{
    // The base runs first so the viewport already has its new width when the delegate measures; a
    // change of height alone does not alter wrapping.
    QTreeView::resizeEvent(event);
    // Long captions wrap: their heights follow the list's width.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

void PageListView::keyPressEvent(QKeyEvent* event)
{
    // Return and keypad Enter both count. A keypad modifier is ignored, but any other modifier, or
    // an open editor, sends the key on to the base view, which lets the editor commit.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in an entry being renamed ends the renaming, nothing more.
    if (enter && state() != QAbstractItemView::EditingState &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit listClicked();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void PageListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handles the release first so the selection is already updated when listClicked goes
    // out; only the left button reports, even over empty space.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

} // namespace cb
