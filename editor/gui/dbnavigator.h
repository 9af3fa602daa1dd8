#pragma once

#include "tableeditor.h"

#include <QVector>
#include <QWidget>

class QToolButton;

namespace cb::editor {

// A navigator bar over one table: first, prior, next, last, insert, delete, edit, post, cancel,
// refresh, in this order, sharing the bar's width. A button is enabled only where its action
// applies to the table's state; delete asks "Удалить запись?" first. Failures are shown in the
// error box.
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit DbNavigator(QWidget* parent = nullptr);

    void setTable(TableEditor* table);
    TableEditor* table() const { return m_table; }

    // The button of an action; buttons are named nbFirst ... nbRefresh.
    QToolButton* button(TableEditor::Action action) const;
    static const QVector<TableEditor::Action>& actions();

    // Does what a click on the action's button does.
    void click(TableEditor::Action action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateButtons();
    void layoutButtons();

    TableEditor* m_table = nullptr;
    QVector<QToolButton*> m_buttons;
};

} // namespace cb::editor
