#pragma once

#include <QSqlTableModel>

namespace cb::editor {

class TableEditor;

// The table model behind one grid. Typed cell values go through the owning TableEditor, which
// keeps the row's state; the vertical header carries the row indicator. Rows are written only
// when the TableEditor posts them, never behind its back by the view's submit/revert calls.
class EditorModel : public QSqlTableModel
{
    Q_OBJECT
public:
    EditorModel(TableEditor* editor, const QSqlDatabase& db);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Cells of a table that could not be read whole are not editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool submit() override { return true; }
    void revert() override {}

    // Writes into the row buffer without going through the editor's state (used while posting).
    bool storeValue(const QModelIndex& index, const QVariant& value);

    // Reads every row: the grid and the navigator work on the whole table.
    void fetchAll();

private:
    TableEditor* m_editor;
};

} // namespace cb::editor
