#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

namespace cb::editor {

class TableEditor;

// The row indicator column: marks the current row and its state (browsing, editing, inserting).
class RowIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit RowIndicator(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Edits every cell as plain text, so that whatever the user types reaches the row and is checked
// against the column when the row is posted; shows values as they are stored.
class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    QWidget* openEditor() const { return m_editor; }

    // Ctrl+Delete in an open cell editor asks for the row to be deleted, as it does in the grid.
    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    // The user changed the text of an open cell editor.
    void cellTextEdited() const;
    // Ctrl+Delete was pressed in an open cell editor.
    void deleteRowRequested();

private:
    mutable QPointer<QWidget> m_editor;
};

// A data grid over one table: every column in the table's order under its field name, the row
// indicator, cells edited in place, Tab from cell to cell. Moving to another row posts the row
// in editing; when that fails the error is shown and the grid stays on the row. Insert adds a row,
// Down on the last row appends one, Escape cancels the row's edit, Ctrl+Delete deletes the row
// after "Удалить запись?" (also from an open cell editor, which is closed first). A table that
// could not be read whole is shown without cell editors; changing it shows why it cannot be.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    void setTable(TableEditor* table);
    TableEditor* table() const { return m_table; }

    // Writes the text of an open cell editor into the row.
    void commitCellEditor();
    // Closes an open cell editor without writing its text.
    void discardCellEditor();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Rows go only when the table drops them (a cancelled insert); the table then sets the
    // current row itself, so the view's own move off the removed row is not a move of the user.
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void bindModel();
    void unbindModel();
    void syncCurrent();
    void leaveForPendingRow();
    void deleteCurrent();
    void report(bool ok, const QString& error);
    void fitColumns();

    TableEditor* m_table = nullptr;
    CellDelegate* m_delegate;
    bool m_syncing = false;
    int m_pendingRow = -1;
    int m_column = 0;
    QVector<int> m_widths;
};

} // namespace cb::editor
