/*
 * Builds the editor's window: three TableEditors owned by the window, then a label and a grid with
 * its navigator for each table that the build shows. All three tables are created for every build,
 * and openTables() opens all three on the window's one connection, whether or not they have a
 * grid. closeEvent posts rows still in editing before letting the window close, and the destructor
 * closes the tables while the connection still exists.
 */
#include "editorwindow.h"

#include "dbgrid.h"
#include "dbnavigator.h"
#include "errorbox.h"
#include "skin.h"
#include "tableeditor.h"
#include "windowgeometry.h"

#include <QCloseEvent>
#include <QLabel>

namespace cb::editor {

namespace {
// Height of each navigator bar, the same as DbNavigator's designed height.
constexpr int kNavigatorHeight = 25;
}

EditorWindow::EditorWindow(const Anchors& anchors, EditorBuild build, QWidget* parent)
    : QWidget(parent)
    , m_anchors(anchors)
    , m_build(build)
    , m_lectures(new TableEditor(QStringLiteral("Lekci"), this))
    , m_labs(new TableEditor(QStringLiteral("Lab"), this))
    , m_examples(new TableEditor(QStringLiteral("Primer"), this))
{
    setObjectName(QStringLiteral("TForm1"));
    m_lectures->setObjectName(QStringLiteral("ADOTable3"));
    m_labs->setObjectName(QStringLiteral("ADOTable4"));
    m_examples->setObjectName(QStringLiteral("ADOTable1"));
    setWindowTitle(buildCaption(build));

    // Only the build's own tables get a grid and navigator; the other tables are still opened by
    // openTables().
    switch (build) {
    case EditorBuild::Content:
        addLabel("sLabel1", QStringLiteral("Лекции"), 8, 8);
        addGrid("DBGrid1", "sDBNavigator2", m_lectures, QRect(0, 40, 650, 120), QPoint(0, 160), 649);
        addLabel("sLabel2", QStringLiteral("Лабораторные"), 8, 200);
        addGrid("DBGrid2", "sDBNavigator1", m_labs, QRect(0, 216, 452, 120), QPoint(0, 336), 449);
        addGrid("DBGrid3", "sDBNavigator3", m_examples, QRect(8, 392, 633, 120), QPoint(8, 520), 449);
        break;
    case EditorBuild::Examples:
        addLabel("sLabel1", QStringLiteral("Примеры"), 8, 8);
        addGrid("DBGrid3", "sDBNavigator3", m_examples, QRect(0, 24, 709, 233), QPoint(0, 262), 705);
        break;
    case EditorBuild::Labs:
        addLabel("sLabel2", QStringLiteral("Лабораторные"), 8, 8);
        addGrid("DBGrid2", "sDBNavigator1", m_labs, QRect(0, 24, 835, 158), QPoint(0, 184), 833);
        break;
    }

    const QRect designed = buildGeometry(build);
    // The designed geometry from buildGeometry() is handed to setDesignedWindow(), which receives
    // left, top, width and height separately.
    cb::setDesignedWindow(this, designed.left(), designed.top(), designed.width(), designed.height());
}

// The TableEditors are child objects deleted by ~QWidget, which runs after m_connection has been
// destroyed, so they are closed here in the body while the connection still exists.
EditorWindow::~EditorWindow()
{
    // The tables' models hold the connection: they go before it does.
    closeTables();
}

QLabel* EditorWindow::addLabel(const char* name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(cb::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // The label takes the size of its own text before it is moved, so that left and top place its
    // top-left corner.
    label->adjustSize();
    label->move(left, top);
    return label;
}

// The grid and the navigator are bound to the same table and keep in step through the table's
// signals.
void EditorWindow::addGrid(const char* grid, const char* navigator, TableEditor* table, const QRect& gridRect,
                           const QPoint& navigatorPos, int navigatorWidth)
{
    auto* view = new DbGrid(this);
    view->setObjectName(QLatin1String(grid));
    view->setGeometry(gridRect);
    view->setTable(table);

    auto* bar = new DbNavigator(this);
    bar->setObjectName(QLatin1String(navigator));
    bar->setGeometry(navigatorPos.x(), navigatorPos.y(), navigatorWidth, kNavigatorHeight);
    bar->setTable(table);
}

bool EditorWindow::openTables(QString* error)
{
    // The skin is applied on every call, before any connecting.
    cb::applySkin(m_anchors.skinFile());
    // Connecting again closes the tables first.
    closeTables();
    m_connection.disconnect();
    if (!m_connection.connect(m_anchors.contentDatabase(), error))
        return false;
    // The tables open in order; the first failure returns false with that table's error, and the
    // tables opened before it stay open.
    for (TableEditor* table : {m_lectures, m_labs, m_examples}) {
        if (!table->open(m_connection, error))
            return false;
    }
    // A damaged table opens read-only with the rows that could be read; the others stay editable.
    // A database this user may not write opens read-only whole: said once, not for each table.
    QStringList said;
    // Identical read errors are shown only once: when all three tables are read-only for the same
    // reason, one box appears; tables with different errors each get their own box.
    for (TableEditor* table : {m_lectures, m_labs, m_examples}) {
        if (table->isReadOnly() && !said.contains(table->readError())) {
            said << table->readError();
            cb::showError(this, table->readError());
        }
    }
    return true;
}

void EditorWindow::closeTables()
{
    for (TableEditor* table : {m_lectures, m_labs, m_examples})
        table->close();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // Only open tables are posted; at the first failure the error is shown, the close is ignored,
    // and the tables after it are not posted.
    for (TableEditor* table : {m_lectures, m_labs, m_examples}) {
        if (!table->isOpen())
            continue;
        QString error;
        if (!table->post(&error)) {
            cb::showError(this, error);
            event->ignore();
            return;
        }
    }
    event->accept();
}

std::unique_ptr<EditorWindow> startEditor(const Anchors& anchors, EditorBuild build)
{
    auto window = std::make_unique<EditorWindow>(anchors, build);
    QString error;
    if (!window->openTables(&error)) {
        // The window is destroyed, closing any tables already open, before the error is shown
        // without a parent window.
        window.reset();
        cb::showError(nullptr, error);
        return nullptr;
    }
    return window;
}

} // namespace cb::editor
