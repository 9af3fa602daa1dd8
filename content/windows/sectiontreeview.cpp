/*
 * Provides two tree views used as lists. SectionTreeView is a read-only, single-selection tree
 * that reports each mouse move through mouseMoved, and it shows its own widget tooltip instead of
 * per-item tips. PageListView builds its own model with one top-level row per caption, which can
 * be editable in place. It reads the captions back in row order and emits listClicked after it has
 * handled a left-button release.
 */
#include "sectiontreeview.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolTip>

namespace cb {

SectionTreeView::SectionTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("DTADOTree2"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);  // keeps large levels quick to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    // The column widens to the captions in view (not all rows), so long captions scroll sideways.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With precision 0 the header measures only the rows in view when it resizes to contents, so
    // the cost of a resize does not grow with the number of rows.
    header()->setResizeContentsPrecision(0);
}

void SectionTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // The signal is emitted before the base class handles the move, so listeners see every move,
    // including moves during a drag.
    emit mouseMoved(event);
    QTreeView::mouseMoveEvent(event);
}

bool SectionTreeView::viewportEvent(QEvent* event)
{
    // The widget's own tooltip is shown at the pointer, and an open tip is hidden when that
    // tooltip is empty. Returning true keeps the base class from showing item tooltips.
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
    setSelectionMode(QAbstractItemView::SingleSelection);
    // An editable list opens an editor on a click on the row that is already selected, or on the
    // platform's edit key, but never on a double-click.
    setEditTriggers(editable ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
}

QStringList PageListView::captions() const
{
    QStringList result;
    for (int row = 0; row < model()->rowCount(); ++row)
        result << model()->index(row, 0).data().toString();
    return result;
}

bool PageListView::selectedCaption(QString* caption) const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With nothing selected, *caption is left untouched and false is returned. Otherwise the
    // single selected row's text is written to *caption.
    if (selected.isEmpty())
        return false;
    *caption = selected.first().data().toString();
    return true;
}

void PageListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release first, so the selection has already moved to the clicked
    // row when listClicked fires.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

} // namespace cb
