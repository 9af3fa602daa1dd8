// The whole-course search as the theory viewer shows it: the result list in the tree's place, the
// chosen page in the page view with its word marked, the index's states on the worker thread.
#include "anchors.h"
#include "contentfixture.h"
#include "coursepages.h"
#include "datamodule.h"
#include "edition.h"
#include "messageboxwatcher.h"
#include "pageloadwait.h"
#include "pageview.h"
#include "reachablepages.h"
#include "searchpanel.h"
#include "searchresultmodel.h"
#include "sectiontreeview.h"
#include "theoryviewer.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include <optional>

using namespace cb;
using namespace cb::search;

namespace {
// The theory viewer with its search, wired as the textbook wires them.
struct SearchingViewer
{
    // The DataModule is created first because the viewer takes its address and the panel takes its
    // lectures list. QVERIFY returns from the constructor on failure, so the later members stay
    // unset and the test is already marked failed.
    explicit SearchingViewer(const Anchors& at)
        : anchors(at)
    {
        QVERIFY(data.create(anchors, false));
        viewer = std::make_unique<TheoryViewer>(anchors, editions::standard(), &data);
        panel = new SearchPanel(anchors, editions::standard(), data.lectures());
        // With QtTest reporting, any inconsistency in the result model's rows or signals fails the
        // running test, whichever test built this object.
        tester = std::make_unique<QAbstractItemModelTester>(
            panel->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The viewer gets the panel together with a key handler that forwards each key to the
        // panel's handleKey. The handler captures the raw panel pointer, so it relies on the panel
        // living as long as the viewer.
        viewer->setSearchResults(panel, [p = panel](int key) { return p->handleKey(key); });
        // The viewer and the panel are joined both ways: a query from the viewer's box goes to the
        // panel, and a page the panel chooses comes back to the viewer to be shown.
        QObject::connect(viewer.get(), &TheoryViewer::searchRequested, panel, &SearchPanel::search);
        QObject::connect(panel, &SearchPanel::pageChosen, viewer.get(), &TheoryViewer::showFoundPage);
        // The viewer is set to the lecture list before it is shown, so the tree and the first page
        // are the lectures'.
        viewer->prepare(cb::PageKind::Lectures);
        viewer->show();
        viewer->activateWindow();
        // Key clicks and focus checks in the tests depend on the window being active, so
        // construction waits for it.
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
    }

    // Types text into the search box and waits for its results.
    bool typeAndWait(const QString& text)
    {
        // The spy is attached before typing so that results arriving quickly are still caught.
        QSignalSpy shown(panel, &SearchPanel::resultsShown);
        viewer->searchBox()->setFocus();
        // Selecting everything first makes the insert replace any earlier query instead of
        // appending to it.
        viewer->searchBox()->selectAll();
        viewer->searchBox()->insert(text); // as typed (QTest types ASCII only)
        // The call succeeds only if results are shown within 20 seconds and they belong to this
        // text. If the first signal carries an older query's results, the comparison fails and
        // false is returned.
        return shown.wait(20000) && panel->shownQuery() == text;
    }

    // Collects the display text of column 0 row by row, so comparing against a list also checks
    // the ranking order.
    QStringList titles() const
    {
        QStringList out;
        for (int row = 0; row < panel->model()->rowCount(); ++row)
            out << panel->model()->index(row, 0).data().toString();
        return out;
    }

    Anchors anchors;
    DataModule data;
    std::unique_ptr<TheoryViewer> viewer;
    SearchPanel* panel = nullptr; // owned by the viewer
    // Declared last, so it is destroyed first, before the viewer and the model it watches go away.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Every test builds its own viewer and search over the course content written once in
// initTestCase. init deletes the index before each test and each data row.
class TheorySearchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void boxAndMenuItem();
    void resultsStandInTreeAndLeaveItAsItWas_data();
    void resultsStandInTreeAndLeaveItAsItWas();
    void nothingFound();
    void choosingResultShowsPageWithWordMarked_data();
    void choosingResultShowsPageWithWordMarked();
    void indexingShownWhileWorkerWaits();
    void missingOrDamagedIndexRebuiltSilently_data();
    void missingOrDamagedIndexRebuiltSilently();
    void unwritableInstallationUsesCacheCopy();
    void closingDuringIndexingEndsAtOnce_data();
    void closingDuringIndexingEndsAtOnce();

private:
    // Builds the three folders (root, prog, cur) inside the shared temporary directory on each
    // call, so every caller sees the same paths.
    Anchors anchors() const
    {
        return Anchors(m_dir.filePath(QStringLiteral("root")), m_dir.filePath(QStringLiteral("prog")),
                       m_dir.filePath(QStringLiteral("cur")));
    }

    // Lives for the whole run, so the content written in initTestCase stays available to every
    // test.
    QTemporaryDir m_dir;
};

void TheorySearchTest::initTestCase()
{
    // Test mode sends QStandardPaths locations, including the cache folder used for the index
    // copy, to test-only directories instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QDir().mkpath(m_dir.filePath(QStringLiteral("root")));
    const Anchors a = anchors();
    // Later tests depend on this table's shape. The first top-level tree item has children, its
    // second child opens the page titled "Ауыстыру", and choosing that child makes the lectures'
    // current row 2.
    QVERIFY(cbtest::writeContentTable(
        a.contentDatabase(), QStringLiteral("Lekci"),
        {{1, 0, QStringLiteral("1 Анықталмаған интеграл"), true, QStringLiteral("Лекция 1")},
         {2, 1, QStringLiteral("1.1 Бөліктеп интегралдау"), false, QStringLiteral("Лекция 1.1")},
         {3, 1, QStringLiteral("1.2 Ауыстыру"), false, QStringLiteral("Лекция 1.2")},
         {4, 0, QStringLiteral("2 Анықталған интеграл"), false, QStringLiteral("Лекция 2")}}));
    // The Lab table is written with no rows, so that list exists but contributes no pages.
    QVERIFY(cbtest::writeContentTable(a.contentDatabase(), QStringLiteral("Lab"), {}));
    QVERIFY(cbtest::writePage(a.programPage(QStringLiteral("Лекция 1")),
                              QStringLiteral("Анықталмаған интеграл"),
                              QStringLiteral("Алғашқы функция туралы.")));
    QVERIFY(cbtest::writePage(a.programPage(QStringLiteral("Лекция 1.1")),
                              QStringLiteral("Бөліктеп интегралдау"),
                              QStringLiteral("Көбейтіндінің дифференциалы. Көбейтінді екі рет.")));
    // A lecture links to a page that no list names.
    QVERIFY(cbtest::writePage(
        a.programPage(QStringLiteral("Лекция 1.2")), QStringLiteral("Ауыстыру"),
        QStringLiteral("Жаңа айнымалы енгіземіз. <a href=\"Сілтеме%20беті.htm\">Қара</a>")));
    // This file name contains a space, which the link in lecture 1.2 writes as %20. No content
    // table row names it, so the only way to reach it is through that link.
    QVERIFY(cbtest::writePage(a.programPage(QStringLiteral("Сілтеме беті")), QStringLiteral("Сілтеме беті"),
                              QStringLiteral("Остроградский әдісі.")));
    QVERIFY(cbtest::writePage(a.programPage(QStringLiteral("Лекция 2")),
                              QStringLiteral("Анықталған интеграл"), QStringLiteral("Ньютон мен Лейбниц.")));
    // The page's title differs from its file name. Search results show the title, while
    // requestedPath is expected to be the file.
    QVERIFY(cbtest::writePage(a.programPage(QStringLiteral("Косымша 1")), QStringLiteral("Қосымша бастауы"),
                              QStringLiteral("Трапеция әдісі.")));
    const Edition& e = editions::standard();
    // Only item 3 gets the word the Simpson row searches for; the rest share filler text, so that
    // query matches exactly one independent-work page.
    for (int i = 0; i < e.independentWork.items.size(); ++i)
        QVERIFY(cbtest::writePage(
            a.currentPage(e.independentWork.items.at(i)), QStringLiteral("Өзіндік %1").arg(i + 1),
            i == 3 ? QStringLiteral("Симпсон формуласы.") : QStringLiteral("Есептер.")));
    // In the same way, only item 5 carries the Euler word. Item 2 is written here and then
    // overwritten below.
    for (int i = 0; i < e.supplementary.items.size(); ++i)
        QVERIFY(cbtest::writePage(
            a.currentPage(e.supplementary.items.at(i)), QStringLiteral("Қосымша %1").arg(i + 1),
            i == 5 ? QStringLiteral("Эйлер алмастыруы.") : QStringLiteral("Мысалдар.")));
    // A page whose title spells a word with the stand-ins and whose text with the old font's letters.
    QFile oldFont(a.currentPage(e.supplementary.items.at(2)));
    // Truncate replaces the page item 2 received in the loop. Its title and heading spell the same
    // word with different letters, and the old-font data row relies on that difference.
    QVERIFY(oldFont.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oldFont.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Шыгаруга арналган"
                                 "</title></head><body><h1>Шыєаруєа арналєан есептер</h1></body></html>")
                      .toUtf8());
}

void TheorySearchTest::init()
{
    // Each test starts with no index, as a fresh installation whose index was not built.
    QFile::remove(anchors().searchIndex());
    // The cached copy is removed as well, so no test starts from an index built by an earlier one.
    QFile::remove(cachedIndexFile(anchors()));
}

void TheorySearchTest::boxAndMenuItem()
{
    SearchingViewer s(anchors());
    QLineEdit* box = s.viewer->findChild<QLineEdit*>(QStringLiteral("searchBox"));
    QVERIFY(box);
    QCOMPARE(box->placeholderText(), QStringLiteral("Поиск по учебнику"));
    QVERIFY(box->isClearButtonEnabled());
    // The box must sit above the tree: its bottom edge must be higher than the tree's top-left
    // corner, mapped into the box's parent coordinates.
    QVERIFY(box->geometry().bottom() < s.viewer->tree()->mapTo(box->parentWidget(), QPoint(0, 0)).y());
    // The window opens with the focus in the tree; the menu item puts it in the box.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.viewer->tree()));
    auto* item = s.viewer->findChild<QAction*>(QStringLiteral("searchCourse"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Поиск по учебнику"));
    QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    // The click goes to the window rather than the box, so the focus change can only come from the
    // action's shortcut.
    QTest::keyClick(s.viewer.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
}

// Three ways to leave the results, and each must put the tree back exactly as it was.
void TheorySearchTest::resultsStandInTreeAndLeaveItAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape in the box") << "escape box";
    QTest::newRow("Escape in the results") << "escape results";
    QTest::newRow("box emptied") << "clear";
}

void TheorySearchTest::resultsStandInTreeAndLeaveItAsItWas()
{
    QFETCH(QString, how);
    SearchingViewer s(anchors());
    SectionTreeView* tree = s.viewer->tree();
    // The first top-level item is expanded and its second child selected, which loads the page
    // titled "Ауыстыру". Afterwards the test checks that selection, expansion and page all survive
    // the search.
    const QModelIndex first = tree->model()->index(0, 0);
    tree->expand(first);
    const QModelIndex chosen = tree->model()->index(1, 0, first);
    tree->setCurrentIndex(chosen);
    QVERIFY(cbtest::waitLoaded(s.viewer->pageView(), QStringLiteral("Ауыстыру")));

    QVERIFY(s.typeAndWait(QStringLiteral("интеграл")));
    QVERIFY(s.viewer->searchResultsShown());
    QVERIFY(!tree->isVisible());
    QVERIFY(s.panel->resultsView()->isVisible());
    QCOMPARE(s.panel->resultsView()->objectName(), QStringLiteral("searchResults"));
    // Two lectures and a result never of a list (no list page holds the word); best first.
    QCOMPARE(s.titles().size(), 3);
    QCOMPARE(s.panel->statusText(), QStringLiteral("Найдено страниц: 3"));
    // The top-ranked result belongs to the theory section; the page in this row is the one the
    // results are ranked to show first.
    QCOMPARE(s.panel->model()->index(0, 0).data(SearchResultModel::SectionRole).toString(),
             QStringLiteral("Теориялык болім"));

    if (how == QLatin1String("escape box")) {
        QTest::keyClick(s.viewer->searchBox(), Qt::Key_Escape);
    } else if (how == QLatin1String("escape results")) {
        s.panel->resultsView()->setFocus();
        QTest::keyClick(s.panel->resultsView(), Qt::Key_Escape);
    } else {
        // Emptying the box counts as leaving the search, just as Escape does.
        s.viewer->searchBox()->clear();
    }
    QVERIFY(!s.viewer->searchResultsShown());
    QVERIFY(s.viewer->searchBox()->text().isEmpty());
    QVERIFY(tree->isVisible());
    // Current index, a single selected index and the expanded parent are all compared, so the
    // search must not have touched the tree's selection model.
    QCOMPARE(tree->currentIndex(), chosen);
    QCOMPARE(tree->selectionModel()->selectedIndexes(), QModelIndexList{chosen});
    QVERIFY(tree->isExpanded(first));
    // Row 2 of the lectures list is the third row of the table, the child chosen above.
    QCOMPARE(s.data.lectures()->currentRow(), 2);
    // The page of the section stays; nothing was asked of the page view.
    QCOMPARE(s.viewer->pageView()->requestedPath(), anchors().programPage(QStringLiteral("Лекция 1.2")));
}

void TheorySearchTest::nothingFound()
{
    SearchingViewer s(anchors());
    QVERIFY(s.typeAndWait(QStringLiteral("дифференциалдау")));
    QVERIFY(s.viewer->searchResultsShown());
    // An empty result is still shown in the tree's place, with the status text explaining why it
    // is empty.
    QCOMPARE(s.panel->model()->rowCount(), 0);
    QCOMPARE(s.panel->statusText(), QStringLiteral("Ничего не найдено"));
    // Enter with nothing found opens nothing.
    QTest::keyClick(s.viewer->searchBox(), Qt::Key_Return);
    // The page view still asks for the first lecture, the page that was open when the window
    // appeared, so Return with no rows requested nothing new.
    QCOMPARE(s.viewer->pageView()->requestedPath(), anchors().programPage(QStringLiteral("Лекция 1")));
}

void TheorySearchTest::choosingResultShowsPageWithWordMarked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("way");
    // page is the file path expected from requestedPath, which can differ from the title shown in
    // the results.
    QTest::addColumn<QString>("page");  // path
    QTest::addColumn<QString>("title"); // of the page shown
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("marked"); // in the find bar

    const Anchors a = anchors();
    const Edition& e = editions::standard();
    // Typed with the stand-ins: the page's own spelling is marked.
    QTest::newRow("theory page, Enter")
        << "кобейтінді"
        << "enter" << a.programPage(QStringLiteral("Лекция 1.1")) << "Бөліктеп интегралдау"
        << "1 Анықталмаған интеграл"
        << "Көбейтінді";
    // The query is typed in lower case, while the page and the marked word keep the page's capital
    // letter.
    QTest::newRow("independent work, click")
        << "симпсон"
        << "click" << a.currentPage(e.independentWork.items.at(3)) << "Өзіндік 4"
        << "Озындык жумыс"
        << "Симпсон";
    // An all-capitals query still finds the page, and the find bar marks the word in the page's
    // own case.
    QTest::newRow("supplementary list, double-click")
        << "ЭЙЛЕР"
        << "double-click" << a.currentPage(e.supplementary.items.at(5)) << "Қосымша 6"
        << "Косымша"
        << "Эйлер";
    // Reached only by a link from a lecture: placed where that lecture is, opened by its file.
    QTest::newRow("page a lecture links to, Enter")
        << "остроградский"
        << "enter" << a.programPage(QStringLiteral("Сілтеме беті")) << "Сілтеме беті"
        << "1 Анықталмаған интеграл"
        << "Остроградский";
    // The result's spelling (the title's) is not the text's: the find bar finds the text's own.
    QTest::newRow("old-font letters in the page, kazakh typed, Enter")
        << "шығаруға"
        << "enter" << a.currentPage(e.supplementary.items.at(2)) << "Шыгаруга арналган"
        << "Косымша"
        << "Шыгаруга";
    // The result is chosen from inside the list by keyboard: Down and then Return must still open
    // the single result.
    QTest::newRow("supplementary start page, Down and Enter in the results")
        << "трапеция"
        << "keys" << a.programPage(QStringLiteral("Косымша 1")) << "Қосымша бастауы"
        << "Косымша"
        << "Трапеция";
}

void TheorySearchTest::choosingResultShowsPageWithWordMarked()
{
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QString, section);
    QFETCH(QString, marked);
    SearchingViewer s(anchors());
    // The first page is allowed to finish loading before the spy is attached, so its load is not
    // counted as the result's.
    QVERIFY(cbtest::waitLoaded(s.viewer->pageView(), QStringLiteral("Анықталмаған интеграл")));
    QVERIFY(s.typeAndWait(typed));
    // Each data row is built so that exactly one page matches.
    QCOMPARE(s.titles(), QStringList{title});
    const QModelIndex result = s.panel->model()->index(0, 0);
    QCOMPARE(result.data(SearchResultModel::SectionRole).toString(), section);
    // The snippet must contain bold markup around the matched text.
    QVERIFY(result.data(SearchResultModel::SnippetRole).toString().contains(QStringLiteral("<b>")));

    QListView* list = s.panel->resultsView();
    // Counting loads from this point lets the check further down prove the chosen page loaded
    // exactly once, including in the double-click row.
    QSignalSpy loads(s.viewer->pageView(), &PageView::loadFinished);
    // The clicks aim at the centre of the first result's rectangle inside the list's viewport.
    const QPoint centre = list->visualRect(result).center();
    if (way == QLatin1String("enter")) {
        // Return in the box opens the top result while the focus stays in the box.
        QTest::keyClick(s.viewer->searchBox(), Qt::Key_Return);
    } else if (way == QLatin1String("click")) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    } else if (way == QLatin1String("double-click")) {
        // The first click of the two already chooses; the page is asked for once.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        // The double-click comes after a single click. With the page already chosen, it must not
        // ask for the page a second time.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    } else {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    }
    // requestedPath is already set once the choice is made, before the load finishes.
    QCOMPARE(s.viewer->pageView()->requestedPath(), page);
    QVERIFY(cbtest::waitLoaded(s.viewer->pageView(), title));
    // The page view's find marks the word as the page spells it; its count shows the matches.
    QTRY_VERIFY(s.viewer->pageView()->findBarVisible());
    QCOMPARE(s.viewer->pageView()->findEdit()->text(), marked);
    auto* status = s.viewer->pageView()->findChild<QLabel*>(QStringLiteral("FindStatus"));
    // The status must read N/M with both numbers at least 1, meaning the find bar found at least
    // one match. On failure the actual text is printed.
    QTRY_VERIFY2(QRegularExpression(QStringLiteral("^[1-9]\\d*/[1-9]\\d*$")).match(status->text()).hasMatch(),
                 qPrintable(status->text()));
    QCOMPARE(loads.size(), 1);
    // The results stay on show for the next choice; the focus did not go to the find bar.
    QVERIFY(s.viewer->searchResultsShown());
    QVERIFY(QApplication::focusWidget() != s.viewer->pageView()->findEdit());
}

// The lock is taken only after a full index has been built, so what the worker waits for is access
// to an existing index, not the build itself.
void TheorySearchTest::indexingShownWhileWorkerWaits()
{
    // Another program holds the index file while the search begins: the worker waits for it and
    // the window goes on answering meanwhile.
    {
        // The inner block closes this SearchIndex before another connection takes the lock. Since
        // init deleted the file, the update reports Rebuilt.
        SearchIndex index(anchors().searchIndex());
        QList<PageSource> pages;
        QVERIFY(coursePages(anchors(), editions::standard(), &pages));
        QCOMPARE(index.update(reachablePages(PageFolders(anchors()), pages)).status, IndexUpdate::Rebuilt);
    }
    // A named connection keeps this holder apart from Qt's default connection and from the one the
    // search uses.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    other.setDatabaseName(anchors().searchIndex());
    QVERIFY(other.open());
    QSqlQuery hold(other);
    // An exclusive SQLite transaction blocks every other connection from reading or writing the
    // file until rollback.
    QVERIFY(hold.exec(QStringLiteral("begin exclusive")));
    {
        SearchingViewer s(anchors());
        QSignalSpy requested(s.viewer.get(), &TheoryViewer::searchRequested);
        // typeAndWait cannot be used here, because no results can arrive while the file is locked.
        s.viewer->searchBox()->insert(QStringLiteral("ауыстыру"));
        QVERIFY(requested.wait(5000));
        QVERIFY(s.panel->service()->indexing());
        QCOMPARE(s.panel->statusText(), QStringLiteral("индексирование…"));
        // After 300 ms the worker must still be waiting rather than having given up, and the
        // status must be unchanged.
        QTest::qWait(300);
        QVERIFY(s.panel->service()->indexing());
        QCOMPARE(s.panel->statusText(), QStringLiteral("индексирование…"));
        // The window answers meanwhile.
        s.viewer->tree()->setFocus();
        QTest::keyClick(s.viewer->tree(), Qt::Key_Down);
        // The tree's current row moves to 1, which shows the event loop keeps running while the
        // worker is blocked.
        QCOMPARE(s.viewer->tree()->currentIndex().row(), 1);

        // Rolling back releases the lock. The worker must then finish, show the one page for the
        // query and report the index as UpToDate, since it was built beforehand.
        QVERIFY(hold.exec(QStringLiteral("rollback")));
        QTRY_VERIFY_WITH_TIMEOUT(!s.panel->service()->indexing(), 20000);
        QTRY_COMPARE(s.titles(), QStringList{QStringLiteral("Ауыстыру")});
        QCOMPARE(s.panel->statusText(), QStringLiteral("Найдено страниц: 1"));
        QCOMPARE(s.panel->service()->lastUpdate().status, IndexUpdate::UpToDate);
    }
    // The query is finished, the database closed and the handle dropped before removeDatabase,
    // because Qt warns about removing a connection that is still in use.
    hold.finish();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

void TheorySearchTest::missingOrDamagedIndexRebuiltSilently_data()
{
    // duringRun spoils the index while the first viewer is open; otherwise it is spoiled between
    // the two viewers.
    QTest::addColumn<bool>("duringRun");
    QTest::addColumn<bool>("deleted"); // else overwritten with garbage
    QTest::newRow("deleted between runs") << false << true;
    QTest::newRow("damaged between runs") << false << false;
    QTest::newRow("deleted during a run") << true << true;
    QTest::newRow("damaged during a run") << true << false;
}

void TheorySearchTest::missingOrDamagedIndexRebuiltSilently()
{
    QFETCH(bool, duringRun);
    QFETCH(bool, deleted);
    const QString file = anchors().searchIndex();
    auto spoil = [&] {
        if (deleted) {
            QVERIFY(QFile::remove(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 300 copies of the 21-byte string make 6300 bytes that cannot be read as an index.
            f.write(QByteArray("this is not an index ").repeated(300));
        }
    };
    // The watcher records every message box shown; the last check requires none, so recovery must
    // happen without asking the user.
    cbtest::MessageBoxWatcher watcher;
    {
        // The inner scope destroys this first viewer before the second one is built, imitating two
        // separate runs.
        SearchingViewer first(anchors());
        QVERIFY(first.typeAndWait(QStringLiteral("ньютон")));
        QCOMPARE(first.titles(), QStringList{QStringLiteral("Анықталған интеграл")});
        if (duringRun) {
            // A damaged file is built anew at once; a deleted one is still open and answers.
            spoil();
            // The second query in the same run must still find the right page after the file was
            // spoiled.
            QVERIFY(first.typeAndWait(QStringLiteral("айнымалы")));
            QCOMPARE(first.titles(), QStringList{QStringLiteral("Ауыстыру")});
            QCOMPARE(first.panel->statusText(), QStringLiteral("Найдено страниц: 1"));
        }
    }
    if (!duringRun)
        spoil();
    // The next run finds the index as it is, or builds it when it is gone or damaged.
    SearchingViewer next(anchors());
    QVERIFY(next.typeAndWait(QStringLiteral("айнымалы")));
    QCOMPARE(next.titles(), QStringList{QStringLiteral("Ауыстыру")});
    QCOMPARE(next.panel->statusText(), QStringLiteral("Найдено страниц: 1"));
    // Only a file damaged during a run was already rebuilt by the first viewer, so the next run
    // finds it UpToDate. Every other case, including a file deleted during a run, reaches the next
    // run with no usable file and reports Rebuilt.
    QCOMPARE(next.panel->service()->lastUpdate().status,
             duringRun && !deleted ? IndexUpdate::UpToDate : IndexUpdate::Rebuilt);
    // The rebuilt index must be a non-empty file.
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(watcher.texts().isEmpty());
}

void TheorySearchTest::unwritableInstallationUsesCacheCopy()
{
    // An installation root where no index file can be made (a file stands in the folder's place).
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // An empty file named "blocked" means "blocked/root" can never be created as a folder, so no
    // index can be written under that root.
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Only the root is blocked; the program and current folders are the shared ones, so the pages
    // can still be read.
    const Anchors a(blocked + QStringLiteral("/root"), anchors().programFolder(), anchors().currentFolder());
    // The panel is built directly, without a viewer. It gets the page folders, a function that
    // lists the course pages when called, the index path that cannot be written and a path for the
    // cached copy.
    SearchPanel panel(
        PageFolders(anchors()),
        [this] {
            QList<PageSource> pages;
            coursePages(anchors(), editions::standard(), &pages);
            return pages;
        },
        a.searchIndex(), cachedIndexFile(a));
    QSignalSpy shown(&panel, &SearchPanel::resultsShown);
    panel.search(QStringLiteral("симпсон"));
    QVERIFY(shown.wait(20000));
    QCOMPARE(panel.model()->rowCount(), 1);
    // The service fell back to the cache file after the installation path failed.
    QCOMPARE(panel.service()->indexFile(), cachedIndexFile(a));
    // The cached copy lies under the test-mode cache location enabled in initTestCase.
    QVERIFY(cachedIndexFile(a).startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    QVERIFY(QFileInfo(cachedIndexFile(a)).isFile());
    // init only deletes the cached file for the shared anchors, so this test removes the copy made
    // for its blocked root itself.
    QFile::remove(cachedIndexFile(a));
}

void TheorySearchTest::closingDuringIndexingEndsAtOnce_data()
{
    QTest::addColumn<bool>("locked"); // else a large course is being read and indexed
    QTest::newRow("waiting for another program's lock") << true;
    QTest::newRow("indexing a large course") << false;
}

void TheorySearchTest::closingDuringIndexingEndsAtOnce()
{
    QFETCH(bool, locked);
    // A separate temporary directory keeps the 1500 generated pages out of the shared course.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Anchors a(dir.filePath(QStringLiteral("root")), dir.filePath(QStringLiteral("prog")),
                    dir.filePath(QStringLiteral("cur")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("root"))));
    QList<PageSource> pages;
    // In the large case each body repeats 150 times across 1500 pages, so indexing is still in
    // progress when the panel is deleted. The locked case needs only 3 small pages.
    const QString body = QStringLiteral("Интеграл функциясы, туынды және шек. ").repeated(locked ? 1 : 150);
    for (int i = 0; i < (locked ? 3 : 1500); ++i) {
        const QString page = a.programPage(QStringLiteral("Бет %1").arg(i));
        QVERIFY(cbtest::writePage(page, QStringLiteral("Бет %1").arg(i), body));
        // Every generated page is a theory page in the theory section.
        pages.append({page, cb::search::PageKind::Theory, theorySectionName()});
    }
    const QString file = a.searchIndex();
    QSqlDatabase other;
    std::optional<QSqlQuery> hold;
    if (locked) {
        // Only the locked case builds an index first; in the large case no index file exists
        // before the search starts.
        QCOMPARE(SearchIndex(file).update(pages).status, IndexUpdate::Rebuilt);
        other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closing holder"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        hold.emplace(other);
        QVERIFY(hold->exec(QStringLiteral("begin exclusive")));
    }
    // The list-pages function returns its own copy of pages. The empty last argument gives the
    // panel no cached-copy path.
    auto* panel = new SearchPanel(PageFolders(a), [pages] { return pages; }, file, {});
    panel->search(QStringLiteral("интеграл"));
    // 100 ms gives the worker time to start, and the next check confirms it is indexing.
    QTest::qWait(100);
    QVERIFY(panel->service()->indexing());
    QElapsedTimer closing;
    closing.start();
    // Deleting the panel must finish within 200 ms, so destruction cannot wait for the lock to be
    // released or for the large course to finish indexing.
    delete panel;
    const qint64 took = closing.elapsed();
    QVERIFY2(took < 200, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
    // Nothing half-built is left; an index that was there is kept as it was.
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    if (locked) {
        QVERIFY(hold->exec(QStringLiteral("rollback")));
        hold.reset();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("closing holder"));
        // Once the lock is released, the index built before the search still reports UpToDate, so
        // cancelling left it unchanged.
        QCOMPARE(SearchIndex(file).update(pages).status, IndexUpdate::UpToDate);
    }
}

// Supplies main for the test run, creating the application object that the widget tests need.
QTEST_MAIN(TheorySearchTest)
#include "tst_theorysearch.moc"
