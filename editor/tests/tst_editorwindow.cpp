/*
 * Starts the editor window through cb::editor::startEditor on a fixture database, drives its grids
 * and navigator bars with simulated clicks and keys, and checks the layout, the table states, the
 * message boxes and the rows read back from the file. Each test builds its own ContentFixture,
 * opens the window through open(), and for the lectures table uses openLectures() to find the
 * DBGrid1 grid, the sDBNavigator2 bar and the lectures editor. A MessageBoxWatcher created before
 * a step collects the texts of the boxes that step shows and answers them, so tests can count
 * questions and errors. typeInto is the shared way to put text into a cell editor and leave it
 * open, so the click or key that follows decides whether the text is posted.
 */
#include "contentfixture.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "editormodel.h"
#include "editorwindow.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "tableeditor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using cb::editor::DbGrid;
using cb::editor::DbNavigator;
using cb::editor::EditorBuild;
using cb::editor::EditorWindow;
using cb::editor::TableEditor;
using State = TableEditor::State;

class TestEditorWindow : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot supplies the rows that the test of the same name is run once for.
    void layout_data();
    void layout();
    void resizingKeepsControls();
    void reconnectingReopensTables();
    void startFailsWithoutWindow_data();
    void startFailsWithoutWindow();
    void navigatorFollowsState();
    void deleteAsks_data();
    void deleteAsks();
    void newRowLeftUnchangedIsDropped();
    void cancelledInsertReturnsToRow_data();
    void cancelledInsertReturnsToRow();
    void damagedTableIsReadOnly();
    void textTypedIntoKey();
    void duplicateKeyInGrid();
    void editInsertDeleteReachFile();
    void closingPostsPendingRow();

private:
    // Builds the anchors passed to startEditor: the fixture's root folder as the first and third
    // argument, and a subfolder of it as the second.
    cb::Anchors anchors(const ContentFixture& f) const
    {
        return cb::Anchors(f.root, f.root + QStringLiteral("/Тест"), f.root);
    }
    // Returns null either when startEditor refuses to start or when the shown window is not
    // exposed in time; in the second case the started window is destroyed with the local pointer,
    // and the caller's QVERIFY(window) fails.
    std::unique_ptr<EditorWindow> open(const ContentFixture& f, EditorBuild build = EditorBuild::Content)
    {
        auto window = cb::editor::startEditor(anchors(f), build);
        if (window) {
            window->show();
            // Making the window active lets the later setFocus calls give its grids real keyboard
            // focus, which the key clicks in the tests depend on.
            QApplication::setActiveWindow(window.get());
            if (!QTest::qWaitForWindowExposed(window.get()))
                return nullptr;
        }
        return window;
    }
    // Pravkor on the fixture's database, with the lectures grid and its navigator bar.
    struct LecturesEditor
    {
        std::unique_ptr<EditorWindow> window;
        // The grid and bar are children of the window found by object name, so they are destroyed
        // with it. All three stay null when the window did not open.
        DbGrid* grid = nullptr;
        DbNavigator* bar = nullptr;
        TableEditor* table = nullptr;
    };
    // Callers must check window before touching the other members, which are only filled in when
    // the window opened.
    LecturesEditor openLectures(const ContentFixture& f)
    {
        LecturesEditor e;
        e.window = open(f);
        if (e.window) {
            // These are the object names the layout test expects for the lectures table in the
            // Content build.
            e.grid = e.window->findChild<DbGrid*>("DBGrid1");
            e.bar = e.window->findChild<DbNavigator*>("sDBNavigator2");
            e.table = e.window->lectures();
        }
        return e;
    }
    // Opens the cell's editor, types the text over the cell's value and leaves the editor open.
    QLineEdit* typeInto(DbGrid* grid, int row, const QString& field, const QString& text)
    {
        auto* model = grid->table()->model();
        const QModelIndex index = model->index(row, model->fieldIndex(field));
        grid->setFocus();
        // The table's current row can follow the grid's index only after events are processed, so
        // this waits for it. A row the table refuses to reach makes typeInto return null.
        grid->setCurrentIndex(index);
        if (!QTest::qWaitFor([&] { return grid->table()->currentRow() == row; }))
            return nullptr;
        // A read-only grid opens no editor, and indexWidget then gives null, which the caller sees
        // as a null return.
        grid->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
        if (!editor)
            return nullptr;
        // Selecting everything first makes the typed text replace the cell's whole value instead
        // of being added to it.
        editor->selectAll();
        // If every character is below 128, real key clicks go through the editor. Any other text,
        // such as the Cyrillic names, is inserted directly.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
            editor->insert(text); // the test's key events carry Latin-1 only
        // The editor is left open with its text not yet in the row, so the caller's next step
        // decides whether the text is committed.
        return editor;
    }
};

// Each row describes one build: its caption, its geometry, the grids it shows with their
// navigators and tables, its headings, and the object names it must not contain.
void TestEditorWindow::layout_data()
{
    // The build is stored as an int and cast back to EditorBuild in layout().
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("caption");
    // Both the size and the top-left position are compared exactly.
    QTest::addColumn<QRect>("geometry");
    // grid:navigator:table for each table the build shows, top to bottom
    QTest::addColumn<QStringList>("grids");
    // heading label:text for each heading, in the order of the grids it heads
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("absent");

    // The Content build has three grids but only two headings. Headings are matched to grids by
    // index, so they head the first two grids only.
    QTest::newRow("Pravkor") << int(EditorBuild::Content) << "Редактор содержания"
                             << QRect(275, 113, 665, 610)
                             << QStringList{"DBGrid1:sDBNavigator2:Lekci", "DBGrid2:sDBNavigator1:Lab",
                                            "DBGrid3:sDBNavigator3:Primer"}
                             << QStringList{"sLabel1:Лекции", "sLabel2:Лабораторные"} << QStringList{};
    QTest::newRow("PravkorExamples") << int(EditorBuild::Examples) << "Редактор примеров"
                                     << QRect(275, 113, 720, 325)
                                     << QStringList{"DBGrid3:sDBNavigator3:Primer"}
                                     << QStringList{"sLabel1:Примеры"}
                                     << QStringList{"DBGrid1", "DBGrid2", "sDBNavigator1", "sDBNavigator2",
                                                    "sLabel2"};
    QTest::newRow("PravkorLabs") << int(EditorBuild::Labs) << "Редактор лабораторных"
                                 << QRect(294, 200, 846, 245) << QStringList{"DBGrid2:sDBNavigator1:Lab"}
                                 << QStringList{"sLabel2:Лабораторные"}
                                 << QStringList{"DBGrid1", "DBGrid3", "sDBNavigator2", "sDBNavigator3",
                                                "sLabel1"};
}

// Every check is made on the real widgets of a shown window, so it covers positions after the
// window has laid itself out.
void TestEditorWindow::layout()
{
    QFETCH(int, build);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(QStringList, grids);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, absent);

    ContentFixture fixture;
    auto window = open(fixture, EditorBuild(build));
    QVERIFY(window);
    // Every build's window has the same object name, whatever its caption.
    QCOMPARE(window->objectName(), QStringLiteral("TForm1"));
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->size(), geometry.size());
    QCOMPARE(window->pos(), geometry.topLeft());
    // Every build opens all three tables.
    QVERIFY(window->lectures()->isOpen() && window->labs()->isOpen() && window->examples()->isOpen());

    // placed collects every grid, bar and heading for the final bounds and overlap check.
    // shownGrids keeps the grids in entry order so that heading i can be compared with grid i.
    QList<QWidget*> placed;
    QList<DbGrid*> shownGrids;
    for (const QString& entry : grids) {
        // For example, "DBGrid2:sDBNavigator1:Lab" gives the grid name, the navigator name and the
        // table name as parts 0, 1 and 2.
        const QStringList parts = entry.split(QLatin1Char(':'));
        auto* grid = window->findChild<DbGrid*>(parts[0]);
        auto* bar = window->findChild<DbNavigator*>(parts[1]);
        QVERIFY2(grid && bar, qPrintable(entry));
        QVERIFY(grid->isVisible() && bar->isVisible());
        // Both work on the named table.
        QCOMPARE(grid->table()->table(), parts[2]);
        // The bar must drive the very TableEditor object that the grid shows.
        QCOMPARE(bar->table(), grid->table());
        // Every column of the table under its field name, in the table's order.
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        // The Primer table has its own four columns. Lekci and Lab share the five-column content
        // layout.
        QStringList expected = parts[2] == QLatin1String("Primer")
                                   ? QStringList{"Key", "Tema", "Primer", "Otvet"}
                                   : QStringList{"Key", "Parent", "Name", "HasChildren", "put"};
        QCOMPARE(titles, expected);
        QVERIFY(grid->showGrid());
        // The navigator lies just below its grid, from the grid's left edge, no wider than it and
        // wide enough for its ten buttons.
        QCOMPARE(bar->x(), grid->x());
        // QRect::bottom() is y + height - 1. A grid at y 40 with height 200 has bottom 239, so the
        // bar's y must lie in 240..248.
        QVERIFY2(bar->y() >= grid->geometry().bottom() + 1 && bar->y() <= grid->geometry().bottom() + 9,
                 qPrintable(entry));
        // At least 20 pixels for each of the ten buttons gives the 200-pixel lower bound.
        QVERIFY(bar->width() <= grid->width() && bar->width() >= 10 * 20);
        QVERIFY(grid->height() >= 100 && bar->height() >= 20);
        // The ten buttons side by side, in the navigator's order, filling the bar.
        QCOMPARE(bar->findChildren<QToolButton*>().size(), 10);
        // Buttons are laid end to end from x 0 in actions() order. Because the sum must equal the
        // bar's width, there can be no gap between buttons and no unused space at the right.
        int x = 0;
        for (TableEditor::Action action : DbNavigator::actions()) {
            QToolButton* button = bar->button(action);
            QCOMPARE(button->x(), x);
            x += button->width();
        }
        QCOMPARE(x, bar->width());
        placed << grid << bar;
        shownGrids << grid;
    }
    // Each heading names the grid below it, with its text above that grid.
    QCOMPARE(window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), headings.size());
    for (int i = 0; i < headings.size(); ++i) {
        const QStringList parts = headings[i].split(QLatin1Char(':'));
        auto* heading = window->findChild<QLabel*>(parts[0]);
        QVERIFY2(heading, qPrintable(parts[0]));
        QCOMPARE(heading->text(), parts[1]);
        QVERIFY(heading->geometry().bottom() < shownGrids.at(i)->y() + 2);
        // Each later heading starts below the previous grid, so heading i lies between grid i-1
        // and grid i.
        QVERIFY(i == 0 || heading->y() > shownGrids.at(i - 1)->geometry().bottom());
        placed << heading;
    }
    // Everything lies inside the window, and no two controls overlap.
    for (int i = 0; i < placed.size(); ++i) {
        QVERIFY2(window->rect().contains(placed[i]->geometry()), qPrintable(placed[i]->objectName()));
        for (int j = i + 1; j < placed.size(); ++j)
            QVERIFY2(!placed[i]->geometry().intersects(placed[j]->geometry()),
                     qPrintable(placed[i]->objectName() + QLatin1Char('/') + placed[j]->objectName()));
    }
    // Controls of other builds must not exist at all. Being hidden is not enough.
    for (const QString& name : absent)
        QVERIFY2(!window->findChild<QWidget*>(name), qPrintable(name));
}

// Growing the window must leave the lectures grid and its bar at their exact geometry, so nothing
// stretches with the window.
void TestEditorWindow::resizingKeepsControls()
{
    ContentFixture fixture;
    auto window = open(fixture);
    QVERIFY(window);
    auto* grid = window->findChild<DbGrid*>("DBGrid1");
    auto* bar = window->findChild<DbNavigator*>("sDBNavigator2");
    const QRect gridBefore = grid->geometry();
    const QRect barBefore = bar->geometry();
    window->resize(1000, 800);
    // The window system may apply the resize later, so the size is polled before the controls are
    // checked.
    QTRY_COMPARE(window->size(), QSize(1000, 800));
    QCOMPARE(grid->geometry(), gridBefore);
    QCOMPARE(bar->geometry(), barBefore);
}

// openTables is called a second time on a window that already opened its tables, and must succeed.
void TestEditorWindow::reconnectingReopensTables()
{
    ContentFixture fixture;
    auto window = open(fixture, EditorBuild::Labs);
    QVERIFY(window);
    auto* grid = window->findChild<DbGrid*>("DBGrid2");
    QString error;
    QVERIFY2(window->openTables(&error), qPrintable(error));
    QVERIFY(window->labs()->isOpen());
    // After reopening, the grid must show the labs editor's current model, not some other model.
    QCOMPARE(grid->model(), window->labs()->model());
    QCOMPARE(grid->model()->rowCount(), 3);
    // Row 0 carries the mark that the vertical header shows on the current row.
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
}

// Each row names one build and one thing taken away: a table left out of the fixture, or the
// database file itself.
void TestEditorWindow::startFailsWithoutWindow_data()
{
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("missing");
    // Even the Examples build fails without Lekci, because every build opens all three tables.
    QTest::newRow("examples without Lekci") << int(EditorBuild::Examples) << "Lekci";
    QTest::newRow("labs without Primer") << int(EditorBuild::Labs) << "Primer";
    QTest::newRow("Pravkor without Lab") << int(EditorBuild::Content) << "Lab";
    // "MDB.mdb" is not a table name, so removeAll keeps all three tables and the file is deleted
    // instead.
    QTest::newRow("no database file") << int(EditorBuild::Content) << "MDB.mdb";
}

void TestEditorWindow::startFailsWithoutWindow()
{
    QFETCH(int, build);
    QFETCH(QString, missing);
    QStringList tables{"Lekci", "Lab", "Primer"};
    tables.removeAll(missing);
    // The fixture creates only the tables in the list.
    ContentFixture fixture(tables);
    if (missing == QLatin1String("MDB.mdb"))
        QVERIFY(QFile::remove(fixture.path));

    // The watcher is created before startEditor, so the error box shown during start is captured
    // and answered.
    cbtest::MessageBoxWatcher watcher;
    auto window = cb::editor::startEditor(anchors(fixture), EditorBuild(build));
    QVERIFY(!window);
    // There must be exactly one message, and it must name what is missing.
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().constFirst().contains(missing), qPrintable(watcher.texts().constFirst()));
    // Apart from message boxes, no top-level widget may be visible, so no editor window appeared.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible() || qobject_cast<QMessageBox*>(w));
    // The editor never makes a database where there was none.
    if (missing == QLatin1String("MDB.mdb"))
        QVERIFY(!QFile::exists(fixture.path));
}

// The Examples build opens with the Primer table on its first row, in browse state.
void TestEditorWindow::navigatorFollowsState()
{
    ContentFixture fixture;
    auto window = open(fixture, EditorBuild::Examples);
    QVERIFY(window);
    auto* bar = window->findChild<DbNavigator*>("sDBNavigator3");
    // The lambda lists the object names of the enabled buttons, in the navigator's button order.
    auto enabled = [bar] {
        QStringList names;
        for (TableEditor::Action action : DbNavigator::actions()) {
            if (bar->button(action)->isEnabled())
                names << bar->button(action)->objectName();
        }
        return names;
    };
    // On the first row, First and Prior are off. In browse state, Post and Cancel are off.
    QCOMPARE(enabled(), QStringList({"nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbRefresh"}));
    bar->button(TableEditor::Last)->click();
    QCOMPARE(enabled(), QStringList({"nbFirst", "nbPrior", "nbInsert", "nbDelete", "nbEdit", "nbRefresh"}));
    // Editing swaps Edit and Refresh for Post and Cancel. Because the cursor is on the last row,
    // Next and Last stay off.
    bar->button(TableEditor::Edit)->click();
    QCOMPARE(window->examples()->state(), State::Edit);
    QCOMPARE(enabled(), QStringList({"nbFirst", "nbPrior", "nbInsert", "nbDelete", "nbPost", "nbCancel"}));
    // Cancel returns to browse on the same last row, with the same buttons as before the edit.
    bar->button(TableEditor::Cancel)->click();
    QCOMPARE(window->examples()->state(), State::Browse);
    QCOMPARE(enabled(), QStringList({"nbFirst", "nbPrior", "nbInsert", "nbDelete", "nbEdit", "nbRefresh"}));
}

// from is where the delete is triggered, answer is the button the watcher presses, and rowsAfter
// is the "Key:Name" rows expected in the file. Answering Ok removes the row with key 2.
void TestEditorWindow::deleteAsks_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("rowsAfter");
    const QStringList all{"1:Введение", "2:Первообразная", "3:Таблица"};
    const QStringList without2{"1:Введение", "3:Таблица"};
    QTest::newRow("navigator OK") << "navigator" << int(QMessageBox::Ok) << without2;
    QTest::newRow("navigator Cancel") << "navigator" << int(QMessageBox::Cancel) << all;
    QTest::newRow("Ctrl+Delete OK") << "grid" << int(QMessageBox::Ok) << without2;
    QTest::newRow("Ctrl+Delete Cancel") << "grid" << int(QMessageBox::Cancel) << all;
    QTest::newRow("Ctrl+Delete in cell editor OK") << "cell editor" << int(QMessageBox::Ok) << without2;
    QTest::newRow("Ctrl+Delete in cell editor Cancel") << "cell editor" << int(QMessageBox::Cancel) << all;
}

// Every row starts on row 1, the row with key 2, in column 2, which is Name.
void TestEditorWindow::deleteAsks()
{
    QFETCH(QString, from);
    QFETCH(int, answer);
    QFETCH(QStringList, rowsAfter);
    ContentFixture fixture;
    auto [window, grid, bar, table] = openLectures(fixture);
    QVERIFY(window);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 2));
    QCOMPARE(table->currentRow(), 1);
    QLineEdit* editor = nullptr;
    if (from == QLatin1String("cell editor")) {
        // The cursor stands before the typed word's end, where Ctrl+Delete would delete text.
        editor = typeInto(grid, 1, QStringLiteral("Name"), QStringLiteral("Dva slova"));
        QVERIFY(editor);
        // Position 4 lies just before "slova". If the line edit handled Ctrl+Delete itself, it
        // would leave only "Dva ", which the Cancel check below would catch.
        editor->setCursorPosition(4);
    }

    // The watcher is created after the typing, so the delete question is the only text it can
    // collect.
    cbtest::MessageBoxWatcher watcher;
    watcher.setAnswer(QMessageBox::StandardButton(answer));
    if (editor)
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    else if (from == QLatin1String("grid"))
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    else
        bar->button(TableEditor::Delete)->click();
    QCOMPARE(watcher.texts(), QStringList{cb::msg::text(cb::msg::Id::EditorDeleteRecord)});
    // With Ok, the row is gone from both the file and the table. With Cancel, all three rows
    // remain.
    QCOMPARE(fixture.fileRows(), rowsAfter);
    QCOMPARE(table->rowCount(), rowsAfter.size());
    if (editor) {
        // The cell editor was closed before the question; on Cancel its text stays in the row, whole.
        QVERIFY(!grid->indexWidget(grid->model()->index(1, 2)));
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(table->state(), State::Edit);
            QCOMPARE(grid->model()->index(1, 2).data().toString(), QStringLiteral("Dva slova"));
        }
    }
}

// The insert starts on row 0, so the new row is placed at index 0 and the model shows four rows.
void TestEditorWindow::newRowLeftUnchangedIsDropped()
{
    ContentFixture fixture;
    auto [window, grid, bar, table] = openLectures(fixture);
    QVERIFY(window);

    bar->button(TableEditor::Insert)->click();
    QCOMPARE(table->state(), State::Insert);
    QCOMPARE(grid->model()->rowCount(), 4);
    // The vertical header marks the row being inserted with "*".
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("*"));
    QCOMPARE(grid->currentIndex().row(), 0);

    // A click on another row leaves the new row: nothing was typed, so it goes.
    const QModelIndex target = grid->model()->index(2, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(target).center());
    QTRY_COMPARE(table->state(), State::Browse);
    QCOMPARE(grid->model()->rowCount(), 3);
    // The file still has three rows, so the empty row was never written.
    QCOMPARE(fixture.fileRows().size(), 3);

    // Down on the last row appends a row; Up leaves it again.
    grid->setFocus();
    // Down appends a row only from the last row, here index 2, which puts the new row at index 3.
    bar->button(TableEditor::Last)->click();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(table->state(), State::Insert);
    QCOMPARE(table->currentRow(), 3);
    QTest::keyClick(grid, Qt::Key_Up);
    QTRY_COMPARE(table->state(), State::Browse);
    QCOMPARE(table->rowCount(), 3);
    // Once the new row is dropped, Up lands on the former last row, index 2.
    QCOMPARE(table->currentRow(), 2);
}

// Where a cancelled insert lands is the table editor's (its own test has the cases); here each way
// of starting and cancelling one in the window, and the grid and the next delete following it.
void TestEditorWindow::cancelledInsertReturnsToRow_data()
{
    QTest::addColumn<int>("from"); // current row before the insert; -1: empty table
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("cancel");
    // The Down-key row starts from row 2 because Down appends only from the last of the three
    // rows.
    QTest::newRow("navigator, navigator") << 1 << "navigator"
                                          << "navigator";
    QTest::newRow("Insert key, Escape") << 0 << "Insert key"
                                        << "Escape";
    QTest::newRow("Down key at the end, Escape") << 2 << "Down key"
                                                 << "Escape";
    QTest::newRow("empty table, Insert key, Escape") << -1 << "Insert key"
                                                     << "Escape";
}

// For the empty-table row, Lekci is emptied through a separate connection before the window opens,
// so the window reads an empty table.
void TestEditorWindow::cancelledInsertReturnsToRow()
{
    QFETCH(int, from);
    QFETCH(QString, start);
    QFETCH(QString, cancel);
    ContentFixture fixture;
    if (from < 0) {
        cb::db::Connection c;
        QVERIFY(c.connect(fixture.path));
        QSqlQuery q(c.database());
        ContentFixture::exec(q, QStringLiteral("delete from Lekci"));
    }
    auto [window, grid, bar, table] = openLectures(fixture);
    QVERIFY(window);
    grid->setFocus();
    if (from >= 0) {
        // The index is set in column 2, Name, of the starting row.
        grid->setCurrentIndex(grid->model()->index(from, 2));
        QCOMPARE(table->currentRow(), from);
    }
    // This snapshot of the file gives the row count to compare against, and the list to remove the
    // expected deleted row from.
    const QStringList before = fixture.fileRows();

    if (start == QLatin1String("navigator"))
        bar->button(TableEditor::Insert)->click();
    else
        QTest::keyClick(grid, start == QLatin1String("Down key") ? Qt::Key_Down : Qt::Key_Insert);
    QCOMPARE(table->state(), State::Insert);
    if (cancel == QLatin1String("navigator"))
        bar->button(TableEditor::Cancel)->click();
    else
        QTest::keyClick(grid, Qt::Key_Escape);
    // Whatever the view queued while the new row went is done before looking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // After the cancel, the row count and the cursor must be as they were before the insert. An
    // empty table keeps current row -1 and has no valid grid index.
    QCOMPARE(table->state(), State::Browse);
    QCOMPARE(table->rowCount(), before.size());
    QCOMPARE(table->currentRow(), from);
    if (from < 0) {
        QVERIFY(!grid->currentIndex().isValid());
        return;
    }
    QCOMPARE(grid->currentIndex().row(), from);
    QCOMPARE(grid->model()->headerData(from, Qt::Vertical).toString(), QStringLiteral("\u25B6"));

    // The next delete hits the row that was current before the insert.
    cbtest::MessageBoxWatcher watcher;
    watcher.setAnswer(QMessageBox::Ok);
    bar->button(TableEditor::Delete)->click();
    QCOMPARE(watcher.texts(), QStringList{cb::msg::text(cb::msg::Id::EditorDeleteRecord)});
    QStringList expected = before;
    expected.removeAt(from);
    QCOMPARE(fixture.fileRows(), expected);
}

// damageTable returns the number of rows stored before the damage. The window still opens, with
// Lekci in read-only mode.
void TestEditorWindow::damagedTableIsReadOnly()
{
    ContentFixture fixture;
    const int stored = fixture.damageTable(QStringLiteral("Lekci"));
    cbtest::MessageBoxWatcher watcher;
    auto [window, grid, bar, table] = openLectures(fixture);
    QVERIFY(window);

    // Opening says so, once, and shows what could be read.
    QCOMPARE(watcher.texts().size(), 1);
    // The message starts with the partial-read text, filled in with the table name and the number
    // of rows actually read.
    QVERIFY2(watcher.texts().constFirst().startsWith(cb::msg::text(cb::msg::Id::EditorTableReadPartly)
                                                         .arg(QStringLiteral("Lekci"))
                                                         .arg(table->rowCount())),
             qPrintable(watcher.texts().constFirst()));
    QVERIFY(table->isReadOnly());
    QVERIFY(grid->model()->rowCount() > 0 && grid->model()->rowCount() < stored);
    const int shown = grid->model()->rowCount();
    // The three change buttons are off, while navigation still works.
    for (TableEditor::Action action : {TableEditor::Insert, TableEditor::Delete, TableEditor::Edit})
        QVERIFY(!bar->button(action)->isEnabled());
    QVERIFY(bar->button(TableEditor::Next)->isEnabled());

    // No cell editor opens; Insert, Down on the last row and Ctrl+Delete change nothing.
    const QModelIndex name = grid->model()->index(0, 2);
    grid->setFocus();
    grid->setCurrentIndex(name);
    // A double-click would normally open a cell editor, but no index widget appears.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(name).center());
    QVERIFY(!grid->indexWidget(name));
    // A typed character neither edits the cell nor starts an edit. The first Name stays as read.
    QTest::keyClicks(grid, "x");
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("Введение"));
    // The texts are cleared so that only the next two key presses are counted.
    watcher.clear();
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    // Insert and Ctrl+Delete each show the table's read error once. No delete question is asked.
    QCOMPARE(watcher.texts(), QStringList({table->readError(), table->readError()}));
    bar->button(TableEditor::Last)->click();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(table->state(), State::Browse);
    // Down on the last row does not append, so the number of rows is unchanged.
    QCOMPARE(grid->model()->rowCount(), shown);

    // The other grids stay usable.
    auto* labs = window->findChild<DbGrid*>("DBGrid2");
    // The Lab grid is undamaged, so typing into its row 0 and posting writes that row to the file.
    QVERIFY(typeInto(labs, 0, QStringLiteral("Name"), QStringLiteral("Введение в курс")));
    window->findChild<DbNavigator*>("sDBNavigator1")->button(TableEditor::Post)->click();
    QCOMPARE(fixture.fileRows(QStringLiteral("Lab")).at(0), QStringLiteral("1:Введение в курс"));
}

void TestEditorWindow::textTypedIntoKey()
{
    ContentFixture fixture;
    auto [window, grid, bar, table] = openLectures(fixture);
    QVERIFY(window);

    // "abc" goes into the integer Key column of row 1, and the cell editor is left open.
    QLineEdit* editor = typeInto(grid, 1, QStringLiteral("Key"), QStringLiteral("abc"));
    QVERIFY(editor);
    cbtest::MessageBoxWatcher watcher;
    // Post takes the text still in the cell editor.
    bar->button(TableEditor::Post)->click();
    // There is one message, containing the not-an-integer text filled in with the value and the
    // field name.
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(
        watcher.texts().constFirst().contains(
            cb::msg::text(cb::msg::Id::EditorNotInteger).arg(QStringLiteral("abc"), QStringLiteral("Key"))),
        qPrintable(watcher.texts().constFirst()));
    // The row stays in editing with the "I" header mark, and the wrong text is kept in the cell
    // for correcting.
    QCOMPARE(table->state(), State::Edit);
    QCOMPARE(grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("abc"));

    // Moving away fails the same way and the grid stays on the row.
    watcher.clear();
    const QModelIndex other = grid->model()->index(0, 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(other).center());
    // The click and the failed post that follows it happen through the event loop, so both the
    // message and the grid row are polled.
    QTRY_COMPARE(watcher.texts().size(), 1);
    QTRY_COMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->state(), State::Edit);

    // Corrected, the row posts.
    QVERIFY(typeInto(grid, 1, QStringLiteral("Key"), QStringLiteral("20")));
    bar->button(TableEditor::Post)->click();
    QCOMPARE(table->state(), State::Browse);
    QCOMPARE(fixture.fileRows(), QStringList({"1:Введение", "3:Таблица", "20:Первообразная"}));
}

// The Examples build is used because the Primer table holds two rows in the file.
void TestEditorWindow::duplicateKeyInGrid()
{
    ContentFixture fixture;
    auto window = open(fixture, EditorBuild::Examples);
    QVERIFY(window);
    auto* grid = window->findChild<DbGrid*>("DBGrid3");
    auto* bar = window->findChild<DbNavigator*>("sDBNavigator3");
    TableEditor* table = window->examples();

    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(table->state(), State::Insert);
    // Key 2 is already used by an existing row, so the post runs into the file's UNIQUE
    // constraint.
    QVERIFY(typeInto(grid, 0, QStringLiteral("Key"), QStringLiteral("2")));
    cbtest::MessageBoxWatcher watcher;
    bar->button(TableEditor::Post)->click();
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().constFirst().contains(QLatin1String("UNIQUE")),
             qPrintable(watcher.texts().constFirst()));
    // After the failure the new row stays in insert: the table shows three rows, while the file
    // still has two.
    QCOMPARE(table->state(), State::Insert);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(fixture.fileRows(QStringLiteral("Primer"), QStringLiteral("Tema")).size(), 2);

    // Escape gives the row up.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(table->state(), State::Browse);
    QCOMPARE(table->rowCount(), 2);
}

void TestEditorWindow::editInsertDeleteReachFile()
{
    ContentFixture fixture;
    auto [window, grid, bar, table] = openLectures(fixture);
    QVERIFY(window);
    // The watcher lives through the whole test. The delete question must be the only text it
    // collects.
    cbtest::MessageBoxWatcher watcher;

    // Edit: Tab goes on to the next cell; moving to another row posts.
    QLineEdit* editor = typeInto(grid, 2, QStringLiteral("Name"), QStringLiteral("Таблица интегралов"));
    QVERIFY(editor);
    // Moving to column 3 happens after the editor commits, through the event loop, so the column
    // is polled.
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_COMPARE(grid->currentIndex().column(), 3);
    // Leaving row 2 for the first row posts the edit, so the file shows the new name with no
    // explicit Post.
    bar->button(TableEditor::First)->click();
    QCOMPARE(table->state(), State::Browse);
    QCOMPARE(fixture.fileRows().at(2), QStringLiteral("3:Таблица интегралов"));

    // Insert, type, post.
    bar->button(TableEditor::Insert)->click();
    // Each call moves to another cell of row 0, which must commit the previous cell editor's text
    // to the row. Otherwise the fresh reader below would not find Parent and Name.
    QVERIFY(typeInto(grid, 0, QStringLiteral("Key"), QStringLiteral("4")));
    QVERIFY(typeInto(grid, 0, QStringLiteral("Parent"), QStringLiteral("1")));
    QVERIFY(typeInto(grid, 0, QStringLiteral("Name"), QStringLiteral("Определённый интеграл")));
    QVERIFY(typeInto(grid, 0, QStringLiteral("put"), QStringLiteral("opr")));
    bar->button(TableEditor::Post)->click();
    QCOMPARE(table->state(), State::Browse);
    // After the post, the grid and the table agree on the row, and that row has key 4 wherever it
    // ended up.
    QCOMPARE(grid->currentIndex().row(), table->currentRow());
    QCOMPARE(grid->model()->index(table->currentRow(), 0).data().toInt(), 4);

    // Delete the first row.
    bar->button(TableEditor::First)->click();
    bar->button(TableEditor::Delete)->click();
    QVERIFY(watcher.texts().contains(cb::msg::text(cb::msg::Id::EditorDeleteRecord)));
    QCOMPARE(watcher.texts().size(), 1);

    // A fresh reader of the file, as the main program is at its next start, sees all three.
    cb::db::Connection reader;
    QString error;
    QVERIFY(reader.connect(fixture.path, &error));
    cb::db::Dataset lectures(&reader, QStringLiteral("Lekci"), cb::schema::contentTableFields());
    QVERIFY2(lectures.open(&error), qPrintable(error));
    // Three rows remain: one was added and one deleted from the original three. locate moves the
    // reader to the found row, which fieldText then reads.
    QCOMPARE(lectures.rowCount(), 3);
    QVERIFY(!lectures.locate(QStringLiteral("Key"), 1));
    QVERIFY(lectures.locate(QStringLiteral("Key"), 4));
    QCOMPARE(lectures.fieldText(QStringLiteral("Name")), QStringLiteral("Определённый интеграл"));
    QCOMPARE(lectures.fieldText(QStringLiteral("Parent")), QStringLiteral("1"));
    QVERIFY(lectures.locate(QStringLiteral("Key"), 3));
    QCOMPARE(lectures.fieldText(QStringLiteral("Name")), QStringLiteral("Таблица интегралов"));
}

// Closing the window must post the pending row, and a failed post keeps the window open.
void TestEditorWindow::closingPostsPendingRow()
{
    ContentFixture fixture;
    auto window = open(fixture, EditorBuild::Labs);
    QVERIFY(window);
    auto* grid = window->findChild<DbGrid*>("DBGrid2");
    cbtest::MessageBoxWatcher watcher;

    // A wrong value keeps the window open with the row in editing.
    QVERIFY(typeInto(grid, 0, QStringLiteral("Parent"), QStringLiteral("x")));
    // close() returns false: one message appears, the window stays visible, and the row stays in
    // editing.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(watcher.texts().size(), 1);
    QCOMPARE(window->labs()->state(), State::Edit);

    // A good one is posted as the window closes.
    QVERIFY(typeInto(grid, 0, QStringLiteral("Name"), QStringLiteral("Введение в курс")));
    QVERIFY(typeInto(grid, 0, QStringLiteral("Parent"), QStringLiteral("0")));
    // With both cells valid, close succeeds and the Lab file's first row has the new name.
    QVERIFY(window->close());
    QCOMPARE(fixture.fileRows(QStringLiteral("Lab")).at(0), QStringLiteral("1:Введение в курс"));
}

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
