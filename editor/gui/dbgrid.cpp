/*
 * Shows a TableEditor's rows in a QTableView and keeps the view's current cell and the editor's
 * current row in step both ways. RowIndicator draws the editor's mark for each row; CellDelegate
 * edits cells with a line edit and turns Ctrl+Delete into a row delete; DbGrid maps keys and cell
 * moves onto the editor's navigation. The editor's updateRecord and editingCancelled signals
 * commit or discard the open cell editor, so typed text reaches the model before a post and is
 * dropped on cancel. A move away from a row in editing is deferred by a queued call, because
 * posting reads the table again and resets the model.
 */
#include "dbgrid.h"

#include "deleteconfirm.h"
#include "editormodel.h"
#include "errorbox.h"
#include "tableeditor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QScopedValueRollback>

namespace cb::editor {

namespace {
bool isDeleteRowKey(const QKeyEvent* event)
{
    // Keypad Delete counts as well; Ctrl+Shift+Delete and plain Delete do not.
    return event->key() == Qt::Key_Delete &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
} // namespace

// ---------------------------------------------------------------------------------------------

RowIndicator::RowIndicator(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    // The marks drawn below span about 6 by 8 pixels around the centre, which fits this width.
    setFixedWidth(12);
}

void RowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // The text is cleared so the style draws only the section frame; the mark from headerData is
    // drawn as shapes below.
    option.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const QString mark = model() ? model()->headerData(logicalIndex, Qt::Vertical).toString() : QString();
    if (mark.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::black);
    const QPoint c = rect.center();
    if (mark == QStringLiteral("\u25B6")) {
        painter->drawPolygon(
            QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)}));
    } else if (mark == QStringLiteral("I")) {
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
        painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
    } else {
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 3, c.y() - 2, c.x() + 3, c.y() + 2);
        painter->drawLine(c.x() - 3, c.y() + 2, c.x() + 3, c.y() - 2);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------

QString CellDelegate::displayText(const QVariant& value, const QLocale&) const
{
    // NULL and empty text both show as a blank cell.
    return value.isNull() ? QString() : value.toString();
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    connect(edit, &QLineEdit::textEdited, this, &CellDelegate::cellTextEdited);
    // Kept so the grid can commit or close the open line edit when the editor asks; only the most
    // recently created one is held.
    m_editor = edit;
    return edit;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const QVariant value = index.data(Qt::EditRole);
        // A NULL cell edits as empty text; committing it unchanged then compares equal in
        // cellEdited and does not start editing.
        edit->setText(value.isNull() ? QString() : value.toString());
    }
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The line edit would take Ctrl+Delete as "delete the next word".
    if (event->type() == QEvent::KeyPress && isDeleteRowKey(static_cast<QKeyEvent*>(event))) {
        emit deleteRowRequested();
        // Consumed, so the line edit never acts on the key itself.
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------------------------------------

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
    , m_delegate(new CellDelegate(this))
{
    setVerticalHeader(new RowIndicator(this));
    // Rows are the font's height plus 6 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(m_delegate);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With AnyKeyPressed, typing on a selected cell opens its editor with that keystroke.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    // Typing into a cell puts its row into editing at once, as the row indicator then shows.
    connect(m_delegate, &CellDelegate::cellTextEdited, this, [this] {
        // The first keystroke that changes text puts a browsing row into Edit before any value is
        // committed; on a read-only table edit fails and the result is not used.
        if (m_table && m_table->isOpen() && !m_table->isEditing())
            m_table->edit();
    });
    connect(m_delegate, &CellDelegate::deleteRowRequested, this, &DbGrid::deleteCurrent);
}

void DbGrid::setTable(TableEditor* table)
{
    // All connections from the previous editor are dropped so its signals no longer reach this
    // grid.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (!m_table) {
        unbindModel();
        return;
    }
    connect(m_table, &TableEditor::opened, this, &DbGrid::bindModel);
    connect(m_table, &TableEditor::closed, this, &DbGrid::unbindModel);
    connect(m_table, &TableEditor::currentRowChanged, this, &DbGrid::syncCurrent);
    connect(m_table, &TableEditor::stateChanged, this, [this] { verticalHeader()->viewport()->update(); });
    connect(m_table, &TableEditor::updateRecord, this, &DbGrid::commitCellEditor);
    connect(m_table, &TableEditor::editingCancelled, this, &DbGrid::discardCellEditor);
    // opened will not fire for an editor that is already open, so binding happens here.
    if (m_table->isOpen())
        bindModel();
}

void DbGrid::bindModel()
{
    EditorModel* model = m_table->model();
    setModel(model);
    // Reading the table again keeps the widths the user gave the columns.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_widths.clear();
        for (int c = 0; c < horizontalHeader()->count(); ++c)
            m_widths << columnWidth(c);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < m_widths.size() && c < horizontalHeader()->count(); ++c)
            setColumnWidth(c, m_widths.at(c));
    });
    fitColumns();
    syncCurrent();
}

void DbGrid::unbindModel()
{
    setModel(nullptr);
}

void DbGrid::fitColumns()
{
    for (int c = 0; c < horizontalHeader()->count(); ++c) {
        resizeColumnToContents(c);
        // Widths get 8 pixels of padding and are clamped to 48–220: content 300 wide gives 220,
        // content 10 wide gives 48.
        setColumnWidth(c, qBound(48, columnWidth(c) + 8, 220));
    }
}

void DbGrid::commitCellEditor()
{
    QWidget* editor = m_delegate->openEditor();
    // Only an editor that is actually open is committed; commitData sends its text through
    // setModelData to the TableEditor.
    if (editor && state() == QAbstractItemView::EditingState) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DbGrid::discardCellEditor()
{
    QWidget* editor = m_delegate->openEditor();
    // Closed without commitData, so what was typed is lost.
    if (editor && state() == QAbstractItemView::EditingState)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    // m_syncing marks changes that follow the editor, from syncCurrent or row removal; those must
    // not move the editor again.
    if (m_syncing || !m_table || !m_table->isOpen() || !current.isValid())
        return;
    if (current.row() == m_table->currentRow())
        return;
    // Browsing: move at once; if the editor refuses, the view snaps back to the editor's row and
    // the error is not shown.
    if (!m_table->isEditing()) {
        QString error;
        if (!m_table->moveTo(current.row(), &error))
            syncCurrent();
        return;
    }
    // The row in editing is left once the view has finished its own work for this move: posting
    // reads the table again.
    const bool queued = m_pendingRow >= 0;
    m_pendingRow = current.row();
    if (!queued)
        QMetaObject::invokeMethod(this, &DbGrid::leaveForPendingRow, Qt::QueuedConnection);
}

void DbGrid::leaveForPendingRow()
{
    const int row = m_pendingRow;
    m_pendingRow = -1;
    if (row < 0 || !m_table || !m_table->isOpen())
        return;
    QString error;
    const bool ok = m_table->moveTo(row, &error);
    // The view follows the editor's row in every case: after a failed post it returns to the row
    // still in editing, and the error is shown.
    syncCurrent();
    report(ok, error);
}

void DbGrid::syncCurrent()
{
    if (!m_table || !model())
        return;
    const int row = m_table->currentRow();
    m_syncing = true;
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clear();
    } else {
        // The column is kept across rows and clamped to the columns there are: m_column 7 with 5
        // columns gives 4.
        const int column = qBound(0, m_column, qMax(0, model()->columnCount() - 1));
        const QModelIndex index = model()->index(row, column);
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_syncing = false;
    verticalHeader()->viewport()->update();
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    if (!m_table || !m_table->isOpen()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    QString error;
    if (isDeleteRowKey(event)) {
        deleteCurrent();
        return;
    }
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        report(m_table->insert(&error), error);
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && m_table->isEditing()) {
        m_table->cancel();
        return;
    }
    // Down on the last row appends a row, except when that last row is a new row with nothing
    // typed, where it would only add another empty one.
    if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && !m_table->isReadOnly() &&
        m_table->currentRow() == m_table->rowCount() - 1 &&
        !(m_table->state() == TableEditor::State::Insert && !m_table->isModified())) {
        report(m_table->append(&error), error);
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Removing rows makes the view move its current index itself; m_syncing stops currentChanged
    // from passing that on to the editor, and the rollback restores the flag afterwards.
    const QScopedValueRollback<bool> following(m_syncing, true);
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DbGrid::deleteCurrent()
{
    if (!m_table || !m_table->isOpen())
        return;
    // The question comes with the cell editor closed; what was typed stays in the row until the
    // answer is known.
    commitCellEditor();
    if (m_table->isReadOnly()) {
        report(false, m_table->readError());
        return;
    }
    // With no rows or no current row there is nothing to delete.
    if (m_table->rowCount() == 0 || m_table->currentRow() < 0)
        return;
    // The row is deleted only when confirmDelete returns true; a no leaves the row and any typed
    // values in place.
    if (!confirmDelete(this))
        return;
    QString error;
    report(m_table->remove(&error), error);
}

void DbGrid::report(bool ok, const QString& error)
{
    // Only a failure produces a message; success shows nothing.
    if (!ok)
        cb::showError(this, error);
}

} // namespace cb::editor
