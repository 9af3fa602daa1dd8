/*
 * Keeps one table open as an EditorModel and runs it as a data-aware dataset with a current row
 * and the states Inactive, Browse, Edit and Insert. Every move, insert, append and refresh first
 * calls leaveRow, which posts a changed row or drops an untouched new one, so the target is chosen
 * only after the table may have been read again. post checks each changed column against its
 * ColumnRule, writes with submitAll, reads the whole table back through readRest and finds the row
 * again by its primary key. readRest sets m_readError, which with m_writeRefusal makes the table
 * read-only. Views follow through stateChanged, currentRowChanged and the header marks from
 * indicator.
 */
#include "tableeditor.h"

#include "database.h"
#include "editormodel.h"
#include "errortext.h"
#include "messages.h"

#include <QDir>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>

#include <utility>

namespace cb::editor {

namespace {
// Null maps to an empty string so keys and cell values compare as text; a NULL and an empty string
// therefore count as equal.
QString keyText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

TableEditor::TableEditor(QString table, QObject* parent)
    : QObject(parent)
    , m_table(std::move(table))
{}

TableEditor::~TableEditor() = default;

bool TableEditor::open(const db::Connection& connection, QString* error)
{
    // Opening again keeps the rows, the current row, the state and any unposted edits as they are.
    if (isOpen())
        return true;
    if (!connection.isConnected()) {
        setError(error, msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    if (!connection.checkTable(m_table, {}, error))
        return false;
    QList<ColumnRule> rules;
    if (!readRules(connection.database(), m_table, &rules, error))
        return false;

    // The model is a child of this editor, so a failed select deletes it here rather than leaving
    // it until the editor goes.
    auto* model = new EditorModel(this, connection.database());
    model->setTable(m_table);
    if (!model->select()) {
        setError(error, msg::withDetails(msg::text(msg::Id::EditorTableCannotOpen).arg(m_table),
                                         sqlErrorText(model->lastError())));
        delete model;
        return false;
    }
    m_model = model;
    m_writeRefusal =
        connection.isReadOnly()
            ? msg::text(msg::Id::ContentReadOnly).arg(QDir::toNativeSeparators(connection.path()))
            : QString();
    // A table that breaks off part way is kept, read-only, with the error for the window to show.
    readRest(nullptr);
    m_rules = rules;
    m_keyFields.clear();
    // A table with no primary key leaves m_keyFields empty; keyOf then gives an empty key, findRow
    // finds nothing, and every re-read falls back to a row index.
    const QSqlIndex key = m_model->primaryKey();
    for (int i = 0; i < key.count(); ++i)
        m_keyFields << key.fieldName(i);
    clearChanges();
    // The first row is current when there is one; an empty table has no current row (-1).
    m_current = m_model->rowCount() > 0 ? 0 : -1;
    m_state = State::Browse;
    emit opened();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    return true;
}

void TableEditor::close()
{
    if (!isOpen())
        return;
    // The state goes Inactive and closed is emitted while the model still exists, so bound views
    // can let go of it before it is deleted.
    m_state = State::Inactive;
    m_current = -1;
    m_beforeInsert = -1;
    m_readError.clear();
    m_writeRefusal.clear();
    clearChanges();
    emit closed();
    delete m_model;
    m_model = nullptr;
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

int TableEditor::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

TableEditor::Actions TableEditor::enabledActions() const
{
    Actions actions;
    if (!isOpen())
        return actions;
    // Example: 5 rows, current 0, browsing, writable gives Next|Last|Insert|Delete|Edit|Refresh;
    // current 4 gives First|Prior in place of Next|Last.
    const int rows = rowCount();
    if (m_current > 0)
        actions |= First | Prior;
    if (m_current >= 0 && m_current < rows - 1)
        actions |= Next | Last;
    // A read-only table offers only moves and Refresh: no Insert, Delete, Edit or Post.
    if (isReadOnly())
        return actions | Refresh;
    actions |= Insert;
    // While editing, Refresh and Edit are left out; Delete stays on even for a new row, where
    // remove just drops it.
    if (isEditing()) {
        actions |= Delete | Post | Cancel;
    } else {
        if (rows > 0)
            actions |= Delete | Edit;
        actions |= Refresh;
    }
    return actions;
}

bool TableEditor::perform(Action action, QString* error)
{
    // Cancel cannot fail, so it does not go through the table of member functions below.
    if (action == Cancel) {
        cancel();
        return true;
    }
    struct Step
    {
        Action action;
        bool (TableEditor::*run)(QString*);
    };
    static constexpr Step kSteps[] = {
        {First, &TableEditor::first}, {Prior, &TableEditor::prior},   {Next, &TableEditor::next},
        {Last, &TableEditor::last},   {Insert, &TableEditor::insert}, {Delete, &TableEditor::remove},
        {Edit, &TableEditor::edit},   {Post, &TableEditor::post},     {Refresh, &TableEditor::refresh}};
    for (const Step& step : kSteps) {
        if (step.action == action)
            return (this->*step.run)(error);
    }
    // An action not in the table, such as several flags combined, does nothing and returns false
    // without setting *error.
    return false;
}

// Each move takes its target after leaving the row: a dropped new row moves the rows after it.
bool TableEditor::first(QString* error)
{
    // A move fails without moving when leaveRow's post fails; goTo clamps the target, so prior on
    // row 0 stays on row 0 and any move on an empty table gives -1.
    return !refuseClosed(error) && leaveRow(error) && goTo(0);
}

bool TableEditor::prior(QString* error)
{
    return !refuseClosed(error) && leaveRow(error) && goTo(m_current - 1);
}

bool TableEditor::next(QString* error)
{
    return !refuseClosed(error) && leaveRow(error) && goTo(m_current + 1);
}

bool TableEditor::last(QString* error)
{
    return !refuseClosed(error) && leaveRow(error) && goTo(rowCount() - 1);
}

bool TableEditor::moveTo(int row, QString* error)
{
    if (refuseClosed(error))
        return false;
    if (row < 0 || row >= rowCount()) {
        // Reported one-based: row index 4 is shown as 5.
        setError(error, msg::text(msg::Id::EditorRowOutOfRange).arg(row + 1));
        return false;
    }
    if (row == m_current)
        return true;
    if (!isEditing()) {
        setCurrent(row);
        return true;
    }
    // Leaving the row may drop it or read the table again: find the target by its key.
    const QVariantList key = keyOf(row);
    int fallback = row;
    if (m_state == State::Insert && row > m_current)
        --fallback;
    if (!leaveRow(error))
        return false;
    const int found = findRow(key);
    return goTo(found >= 0 ? found : fallback);
}

bool TableEditor::insert(QString* error)
{
    // The new row takes the current row's index and pushes that row down; an empty table inserts
    // at 0.
    return !refuseChange(error) && leaveRow(error) && insertAt(m_current < 0 ? 0 : m_current, error);
}

bool TableEditor::append(QString* error)
{
    return !refuseChange(error) && leaveRow(error) && insertAt(rowCount(), error);
}

bool TableEditor::insertAt(int row, QString* error)
{
    // m_beforeInsert is set only once the model accepts the row, so a failed insertRow leaves it
    // as it was.
    const int before = m_current;
    if (!m_model->insertRow(row))
        return modelFailed(error);
    m_beforeInsert = before;
    clearChanges();
    m_state = State::Insert;
    emit stateChanged(m_state);
    // Forced: the index may equal the old current row, yet a different row now sits there.
    setCurrent(row, true);
    return true;
}

bool TableEditor::remove(QString* error)
{
    if (refuseChange(error))
        return false;
    // While inserting, delete just drops the unsaved row, as cancel does; nothing is written.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (refuseNoRow(error))
        return false;
    // Reverting a row in Edit first means submitAll below writes only the deletion, not the
    // half-typed values.
    if (m_state == State::Edit)
        cancel();
    const int row = m_current;
    if (!m_model->removeRow(row)) {
        modelFailed(error);
        // revertAll puts the row back into the buffer so the grid still shows it after the
        // failure.
        m_model->revertAll();
        return false;
    }
    if (!m_model->submitAll()) {
        modelFailed(error);
        m_model->revertAll();
        notifyIndicator();
        return false;
    }
    // The current row keeps its index, clamped: deleting the last of 5 rows (index 4) lands on
    // index 3. A partial re-read still leaves a current row but returns false.
    const bool whole = readRest(error);
    setCurrent(nearestRow(row), true);
    return whole;
}

bool TableEditor::edit(QString* error)
{
    if (refuseClosed(error))
        return false;
    if (isEditing())
        return true;
    if (refuseReadOnly(error) || refuseNoRow(error))
        return false;
    clearChanges();
    setState(State::Edit);
    return true;
}

bool TableEditor::post(QString* error)
{
    if (refuseClosed(error))
        return false;
    // Bound controls push pending input first; it arrives through cellEdited and can move a
    // browsing row into Edit, which is why isEditing is tested only after this.
    emit updateRecord();
    if (!isEditing())
        return true;
    if (!m_modified) {
        // Nothing typed: an empty new row is not stored, an unchanged row needs no write.
        if (m_state == State::Insert)
            cancel();
        else
            setState(State::Browse);
        return true;
    }

    const int row = m_current;
    // Every value the user typed must be one its column admits; it is stored in the column's form.
    for (int column : std::as_const(m_changedColumns)) {
        // Columns outside the rule list are left unchecked.
        if (column < 0 || column >= m_rules.size())
            continue;
        const QModelIndex index = m_model->index(row, column);
        QVariant stored;
        // A refused value returns with the row still in Edit or Insert and all typed values in the
        // buffer, so the user can correct them.
        if (!checkValue(m_rules.at(column), m_model->data(index, Qt::EditRole), &stored, error))
            return false;
        // The typed value is replaced by the column's stored form, e.g. "да" in a yes/no column
        // becomes 1.
        m_model->storeValue(index, stored);
    }

    // The key is read as typed, before submitAll; for a one-field key left empty in a new row,
    // SQLite's last_insert_rowid stands in for it below.
    QVariantList key = keyOf(row);
    const bool inserting = m_state == State::Insert;
    if (!m_model->submitAll())
        return modelFailed(error);
    if (inserting && m_keyFields.size() == 1 && (key.isEmpty() || key.constFirst().isNull())) {
        QSqlQuery last(m_model->database());
        if (last.exec(QStringLiteral("select last_insert_rowid()")) && last.next())
            key = {last.value(0)};
    }
    // The row is stored; reading the table back can still break off on a damaged page.
    const bool whole = readRest(error);
    clearChanges();
    m_state = State::Browse;
    emit stateChanged(m_state);
    const int found = findRow(key);
    // With no key found, as in a table without a primary key, the current row keeps the posted
    // row's index, clamped to the rows read.
    setCurrent(found >= 0 ? found : nearestRow(row), true);
    return whole;
}

void TableEditor::cancel()
{
    if (!isEditing())
        return;
    // Emitted before revertAll so bound controls close their editors without writing their text
    // back.
    emit editingCancelled();
    const bool inserting = m_state == State::Insert;
    m_model->revertAll();
    clearChanges();
    m_state = State::Browse;
    emit stateChanged(m_state);
    if (inserting) {
        // Back to the row the insert started from; the other rows are where they were before it.
        setCurrent(nearestRow(m_beforeInsert), true);
    } else {
        // An edited row keeps its index, so only the indicator needs repainting.
        notifyIndicator();
    }
}

bool TableEditor::refresh(QString* error)
{
    if (refuseClosed(error) || !leaveRow(error))
        return false;
    // Key and index are taken after leaveRow, because a post may already have re-read the table
    // and moved the current row.
    const QVariantList key = keyOf(m_current);
    const int row = m_current;
    if (!m_model->select())
        return modelFailed(error);
    const bool whole = readRest(error);
    const int found = findRow(key);
    setCurrent(found >= 0 ? found : nearestRow(row), true);
    return whole;
}

QString TableEditor::indicator(int row) const
{
    // Only the current row of an open table gets a mark; every other row's header stays blank.
    if (!isOpen() || row != m_current)
        return QString();
    switch (m_state) {
    case State::Browse:
        return QStringLiteral("\u25B6");
    case State::Edit:
        return QStringLiteral("I");
    case State::Insert:
        return QStringLiteral("*");
    case State::Inactive:
        break;
    }
    return QString();
}

bool TableEditor::cellEdited(const QModelIndex& index, const QVariant& value)
{
    // Only the current row of an open, writable table takes typed values; anything else is refused
    // with false.
    if (!isOpen() || isReadOnly() || index.row() != m_current)
        return false;
    const QVariant old = m_model->data(index, Qt::EditRole);
    // Values compare as text, so typing 5 over "5", or clearing a NULL cell, neither starts
    // editing nor marks the row modified.
    if (keyText(old) == keyText(value))
        return true;
    // Typing into a browsed row starts editing with no separate edit call.
    if (m_state == State::Browse) {
        clearChanges();
        setState(State::Edit);
    }
    if (!m_model->storeValue(index, value))
        return false;
    m_modified = true;
    m_changedColumns.insert(index.column());
    return true;
}

bool TableEditor::leaveRow(QString* error)
{
    emit updateRecord();
    if (!isEditing())
        return true;
    // An untouched new row is dropped rather than posted, so no empty row is written.
    if (m_state == State::Insert && !m_modified) {
        cancel();
        return true;
    }
    return post(error);
}

bool TableEditor::readRest(QString* error)
{
    // Reading every row is what lets a damaged page show up: fetching stops where the scan fails.
    m_model->fetchAll();
    // SQLite finds a damaged page only when the scan reaches it: the model then simply stops
    // fetching, and the error is left on its query.
    const QSqlError failure = m_model->query().lastError();
    if (!failure.isValid()) {
        m_readError.clear();
        return true;
    }
    // The message names the table and how many rows were read before the break.
    m_readError =
        msg::withDetails(msg::text(msg::Id::EditorTableReadPartly).arg(m_table).arg(m_model->rowCount()),
                         sqlErrorText(failure));
    setError(error, m_readError);
    return false;
}

bool TableEditor::refuseClosed(QString* error) const
{
    if (isOpen())
        return false;
    setError(error, msg::text(msg::Id::DatasetClosed));
    return true;
}

bool TableEditor::refuseReadOnly(QString* error) const
{
    if (!isReadOnly())
        return false;
    setError(error, readError());
    return true;
}

bool TableEditor::refuseChange(QString* error) const
{
    return refuseClosed(error) || refuseReadOnly(error);
}

bool TableEditor::refuseNoRow(QString* error) const
{
    if (m_current >= 0)
        return false;
    setError(error, msg::text(msg::Id::DatasetEmpty));
    return true;
}

bool TableEditor::modelFailed(QString* error) const
{
    setError(error, sqlErrorMessage(m_model->lastError()));
    return false;
}

void TableEditor::clearChanges()
{
    m_modified = false;
    m_changedColumns.clear();
}

int TableEditor::nearestRow(int row) const
{
    const int rows = rowCount();
    // Example with 5 rows: -1 gives 0 and 7 gives 4; with no rows every value gives -1.
    return rows == 0 ? -1 : qBound(0, row, rows - 1);
}

bool TableEditor::goTo(int row)
{
    setCurrent(nearestRow(row));
    return true;
}

void TableEditor::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(m_state);
    notifyIndicator();
}

void TableEditor::setCurrent(int row, bool force)
{
    // force is for cases where the index is unchanged but a different row now sits at it, such as
    // after an insert or a re-read.
    if (row == m_current && !force)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
    notifyIndicator();
}

void TableEditor::notifyIndicator()
{
    if (!m_model)
        return;
    // All row headers are repainted, since the old and the new current row can both have moved.
    const int rows = m_model->rowCount();
    if (rows > 0)
        emit m_model->headerDataChanged(Qt::Vertical, 0, rows - 1);
}

QVariantList TableEditor::keyOf(int row) const
{
    QVariantList key;
    // Empty when the model is gone, the row is out of range or the table has no primary key;
    // findRow then finds nothing.
    if (!m_model || row < 0 || row >= m_model->rowCount() || m_keyFields.isEmpty())
        return key;
    for (const QString& field : m_keyFields)
        key << m_model->data(m_model->index(row, m_model->fieldIndex(field)), Qt::EditRole);
    return key;
}

int TableEditor::findRow(const QVariantList& key) const
{
    if (!m_model || key.isEmpty() || key.size() != m_keyFields.size())
        return -1;
    // A null part, such as a blank key in a new row that was not stored, matches no row.
    for (const QVariant& part : key) {
        if (part.isNull())
            return -1;
    }
    QList<int> columns;
    for (const QString& field : m_keyFields)
        columns << m_model->fieldIndex(field);
    // Linear scan over the rows read; parts compare as text, so integer 7 and text "7" match.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        bool same = true;
        for (int i = 0; i < columns.size() && same; ++i)
            same = keyText(m_model->data(m_model->index(row, columns.at(i)), Qt::EditRole)) ==
                   keyText(key.at(i));
        if (same)
            return row;
    }
    return -1;
}

} // namespace cb::editor
