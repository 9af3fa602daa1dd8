/*
 * Routes every cell edit from the view through the owning TableEditor, which tracks the row's
 * state and changed columns. storeValue writes straight into the QSqlTableModel row buffer for the
 * editor's own use. With manual submit, nothing reaches the file until the editor calls submitAll.
 */
#include "editormodel.h"

#include "tableeditor.h"

namespace cb::editor {

EditorModel::EditorModel(TableEditor* editor, const QSqlDatabase& db)
    : QSqlTableModel(editor, db)
    , m_editor(editor)
{
    // Edits stay in the model's buffer until the editor calls submitAll; the view's own submit and
    // revert do nothing.
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

bool EditorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return m_editor->cellEdited(index, value);
}

QVariant EditorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return m_editor->indicator(section);
    return QSqlTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags EditorModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QSqlTableModel::flags(index);
    if (m_editor->isReadOnly())
        result &= ~Qt::ItemIsEditable;
    return result;
}

bool EditorModel::storeValue(const QModelIndex& index, const QVariant& value)
{
    return QSqlTableModel::setData(index, value, Qt::EditRole);
}

void EditorModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

} // namespace cb::editor
