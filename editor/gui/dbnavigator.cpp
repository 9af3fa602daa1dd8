/*
 * The navigator bar builds one tool button per table action, in the order actions() gives, and
 * keeps m_buttons index-aligned with that order, so button() and updateButtons() find a button by
 * its position. A click goes through click(), which checks that the table is open and the action
 * enabled, asks before a delete, performs the action and shows any error. The buttons are
 * re-enabled from the table's enabledActions() whenever the table reports a change of state, of
 * current row, or an open or close. resizeEvent places the buttons side by side across the whole
 * width.
 */
#include "dbnavigator.h"

#include "deleteconfirm.h"
#include "errorbox.h"
#include "messages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace cb::editor {

namespace {
// The object name and tooltip message of one action's button.
struct ButtonInfo
{
    const char* name;
    msg::Id hint;
};

// Maps each action to its button name and hint; a value the switch does not list gets an empty
// name and the refresh hint.
ButtonInfo infoOf(TableEditor::Action action)
{
    switch (action) {
    case TableEditor::First:
        return {"nbFirst", msg::Id::EditorHintFirst};
    case TableEditor::Prior:
        return {"nbPrior", msg::Id::EditorHintPrior};
    case TableEditor::Next:
        return {"nbNext", msg::Id::EditorHintNext};
    case TableEditor::Last:
        return {"nbLast", msg::Id::EditorHintLast};
    case TableEditor::Insert:
        return {"nbInsert", msg::Id::EditorHintInsert};
    case TableEditor::Delete:
        return {"nbDelete", msg::Id::EditorHintDelete};
    case TableEditor::Edit:
        return {"nbEdit", msg::Id::EditorHintEdit};
    case TableEditor::Post:
        return {"nbPost", msg::Id::EditorHintPost};
    case TableEditor::Cancel:
        return {"nbCancel", msg::Id::EditorHintCancel};
    case TableEditor::Refresh:
        return {"nbRefresh", msg::Id::EditorHintRefresh};
    }
    return {"", msg::Id::EditorHintRefresh};
}

// The button glyphs, drawn so that they look the same whatever fonts the machine has.
QIcon glyph(TableEditor::Action action)
{
    // Every glyph is drawn on a transparent 16×16 pixmap in one dark ink; filled shapes use the
    // brush with no pen, while the line glyphs switch to a pen.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(0x20, 0x20, 0x20);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // left(x) fills a triangle whose tip is at x and whose base is at x+6, spanning y 3 to 13;
    // right(x) mirrors it. For First, the bar at x 3 to 5 sits just left of the triangle from 6 to
    // 12.
    auto left = [&](int x) { p.drawPolygon(QPolygon({QPoint(x + 6, 3), QPoint(x, 8), QPoint(x + 6, 13)})); };
    auto right = [&](int x) { p.drawPolygon(QPolygon({QPoint(x, 3), QPoint(x + 6, 8), QPoint(x, 13)})); };
    switch (action) {
    case TableEditor::First:
        p.drawRect(3, 3, 2, 11);
        left(6);
        break;
    case TableEditor::Prior:
        left(5);
        break;
    case TableEditor::Next:
        right(5);
        break;
    case TableEditor::Last:
        right(5);
        p.drawRect(11, 3, 2, 11);
        break;
    case TableEditor::Insert:
        p.drawRect(7, 3, 2, 10);
        p.drawRect(3, 7, 10, 2);
        break;
    case TableEditor::Delete:
        p.drawRect(3, 7, 10, 2);
        break;
    case TableEditor::Edit:
        p.drawPolygon(QPolygon({QPoint(3, 12), QPoint(8, 4), QPoint(13, 12)}));
        break;
    case TableEditor::Post:
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(6, 12), QPoint(13, 4)}));
        break;
    case TableEditor::Cancel:
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case TableEditor::Refresh: {
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60° and runs 280°,
        // leaving a gap at the top right where the arrowhead polygon is drawn.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygon({QPoint(9, 1), QPoint(13, 4), QPoint(9, 6)}));
        break;
    }
    }
    // The painter must be ended before the pixmap is turned into an icon.
    p.end();
    return QIcon(pixmap);
}
} // namespace

const QVector<TableEditor::Action>& DbNavigator::actions()
{
    // The single order of the buttons; a position in this vector is the same position in
    // m_buttons, because the constructor fills m_buttons in this order.
    static const QVector<TableEditor::Action> order = {
        TableEditor::First,  TableEditor::Prior,  TableEditor::Next, TableEditor::Last,
        TableEditor::Insert, TableEditor::Delete, TableEditor::Edit, TableEditor::Post,
        TableEditor::Cancel, TableEditor::Refresh};
    return order;
}

DbNavigator::DbNavigator(QWidget* parent)
    : QWidget(parent)
{
    for (TableEditor::Action action : actions()) {
        auto* button = new QToolButton(this);
        const ButtonInfo info = infoOf(action);
        button->setObjectName(QLatin1String(info.name));
        button->setToolTip(msg::text(info.hint));
        button->setIcon(glyph(action));
        button->setAutoRaise(false);
        // The grid keeps the focus and its open cell editor while a button is used.
        button->setFocusPolicy(Qt::NoFocus);
        // The action is captured by value, so each button's lambda calls click() with its own
        // action.
        connect(button, &QToolButton::clicked, this, [this, action] { click(action); });
        m_buttons << button;
    }
    // The bar's designed size; the buttons themselves are placed by layoutButtons() from
    // resizeEvent.
    resize(241, 25);
    // With no table yet, every button starts disabled.
    updateButtons();
}

void DbNavigator::setTable(TableEditor* table)
{
    // Drops every connection from the old table to this bar, so that the old table no longer
    // drives updateButtons().
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (m_table) {
        connect(m_table, &TableEditor::stateChanged, this, &DbNavigator::updateButtons);
        connect(m_table, &TableEditor::currentRowChanged, this, &DbNavigator::updateButtons);
        connect(m_table, &TableEditor::opened, this, &DbNavigator::updateButtons);
        connect(m_table, &TableEditor::closed, this, &DbNavigator::updateButtons);
    }
    // Refreshes at once; a null table disables all buttons.
    updateButtons();
}

QToolButton* DbNavigator::button(TableEditor::Action action) const
{
    // indexOf gives -1 for an action not in the order, and then null is returned.
    const int index = actions().indexOf(action);
    return index >= 0 ? m_buttons.at(index) : nullptr;
}

void DbNavigator::click(TableEditor::Action action)
{
    // A click on a closed or missing table, or on an action the table does not enable now, does
    // nothing.
    if (!m_table || !m_table->isOpen())
        return;
    if (!(m_table->enabledActions() & action))
        return;
    // Delete is performed only after OK in the confirmation box; Cancel leaves the table as it is.
    if (action == TableEditor::Delete && !confirmDelete(window()))
        return;
    QString error;
    // A failure is shown in the error box over the window; the buttons are refreshed either way,
    // since the action may have changed the table's state.
    if (!m_table->perform(action, &error))
        cb::showError(window(), error);
    updateButtons();
}

void DbNavigator::updateButtons()
{
    // Without a table, the set is empty and every button is disabled.
    const TableEditor::Actions enabled = m_table ? m_table->enabledActions() : TableEditor::Actions();
    const auto& order = actions();
    for (int i = 0; i < order.size(); ++i)
        m_buttons.at(i)->setEnabled(enabled.testFlag(order.at(i)));
}

void DbNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void DbNavigator::layoutButtons()
{
    const int count = m_buttons.size();
    const int total = width();
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // The width is shared out evenly; the leftover pixels go to the first buttons.
        const int w = total / count + (i < total % count ? 1 : 0);
        // With the designed width of 241 and ten buttons, 241 / 10 is 24 with 1 left over, so the
        // first button is 25 pixels wide and the other nine 24, filling exactly 241.
        m_buttons.at(i)->setGeometry(x, 0, w, height());
        x += w;
    }
}

} // namespace cb::editor
