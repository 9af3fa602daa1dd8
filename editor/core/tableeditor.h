#pragma once

#include "columnrules.h"

#include <QFlags>
#include <QObject>
#include <QSet>
#include <QVariantList>

namespace cb::db {
class Connection;
}

namespace cb::editor {

class EditorModel;

// One table of the content database as the editor works on it: the whole table read at opening,
// a current row, and the states of a data-aware table (browsing, editing a row, inserting a row).
// Changes reach the file only when the row is posted: by post, or by leaving the row. A value the
// column's declared type does not admit, or a row the database refuses, fails the post and leaves
// the row in editing with the user's input.
class TableEditor : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum Action {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200
    };
    Q_DECLARE_FLAGS(Actions, Action)
    Q_FLAG(Actions)

    explicit TableEditor(QString table, QObject* parent = nullptr);
    ~TableEditor() override;

    QString table() const { return m_table; }

    // Reads the whole table; an error when the connection is closed or the table is missing.
    // Opening an open table changes nothing. A table whose reading breaks off part way (a damaged
    // file) still opens, with the rows that could be read, but read-only: readError() says why.
    bool open(const db::Connection& connection, QString* error = nullptr);
    // Unposted changes are dropped; call post first to keep them.
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // True when the last reading of the table did not get every row, or when this user may not
    // write the database: then only moving and reading again are allowed, and every change fails
    // with readError().
    bool isReadOnly() const { return !readError().isEmpty(); }
    QString readError() const { return m_readError.isEmpty() ? m_writeRefusal : m_readError; }

    EditorModel* model() const { return m_model; }
    const QList<ColumnRule>& columns() const { return m_rules; }

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // True once a value of the row in editing was changed.
    bool isModified() const { return m_modified; }
    int currentRow() const { return m_current; }
    int rowCount() const;

    // The navigator's buttons that apply in the present state.
    Actions enabledActions() const;
    bool perform(Action action, QString* error = nullptr);

    // Moving leaves the row in editing first: a changed row is posted (and the move fails with
    // the post), an inserted row that was not changed is dropped.
    bool first(QString* error = nullptr);
    bool prior(QString* error = nullptr);
    bool next(QString* error = nullptr);
    bool last(QString* error = nullptr);
    bool moveTo(int row, QString* error = nullptr);

    // A new empty row before the current one (insert) or after the last one (append). Cancelling
    // it, or leaving it unchanged, goes back to the row that was current before.
    bool insert(QString* error = nullptr);
    bool append(QString* error = nullptr);
    // Deletes the current row from the file; while inserting it drops the new row instead.
    bool remove(QString* error = nullptr);
    bool edit(QString* error = nullptr);
    bool post(QString* error = nullptr);
    void cancel();
    // Reads the table again, keeping the current row where it can. A table read whole again is
    // no longer read-only.
    bool refresh(QString* error = nullptr);

    // The row indicator's mark: "▶" browsing, "I" editing, "*" inserting; empty for other rows.
    QString indicator(int row) const;

    // Called by the model for a value typed into a cell of the current row.
    bool cellEdited(const QModelIndex& index, const QVariant& value);

signals:
    void stateChanged(cb::editor::TableEditor::State state);
    void currentRowChanged(int row);
    // Bound controls write any pending input into the row now (before a post or a move).
    void updateRecord();
    // Bound controls drop any pending input: the edit is being cancelled.
    void editingCancelled();
    // The model was made (open) or is about to go (close): bound controls rebind.
    void opened();
    void closed();

private:
    bool leaveRow(QString* error);
    bool readRest(QString* error);
    // Each refuses (true, with *error saying why) an action the table's state does not allow.
    bool refuseClosed(QString* error) const;
    bool refuseReadOnly(QString* error) const;
    bool refuseChange(QString* error) const; // closed or read-only
    bool refuseNoRow(QString* error) const;
    // Hands the model's last error on; always false.
    bool modelFailed(QString* error) const;
    void clearChanges();
    // The row nearest to row that the table has; -1 when it has none.
    int nearestRow(int row) const;
    bool insertAt(int row, QString* error);
    bool goTo(int row);
    void setState(State state);
    void setCurrent(int row, bool force = false);
    void notifyIndicator();
    QVariantList keyOf(int row) const;
    int findRow(const QVariantList& key) const;

    QString m_table;
    EditorModel* m_model = nullptr;
    QList<ColumnRule> m_rules;
    QStringList m_keyFields;
    State m_state = State::Inactive;
    int m_current = -1;
    int m_beforeInsert = -1; // the current row before the row being inserted was added
    QString m_readError;
    QString m_writeRefusal; // why this user may not change the database, while it is open
    bool m_modified = false;
    QSet<int> m_changedColumns;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TableEditor::Actions)

} // namespace cb::editor
