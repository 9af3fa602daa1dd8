/*
 * Qt Test suite that builds the textbook's viewer windows over a temporary folder tree and drives
 * them with mouse clicks, keys and direct calls. initTestCase writes a content database with the
 * Lekci and Lab tables, and writes HTML pages into the prog and cur subfolders of m_dir. Each test
 * then constructs its own viewer and checks the page it requests or loads, waiting through the
 * cbtest helpers. The temporary folder and its pages are shared by all tests. Some tests add files
 * there, such as edited caption pages and marker pages, and tests that use ReaderPlaces first
 * delete the places file so they start empty. main sets shared OpenGL contexts before the
 * QApplication is created.
 */
#include "anchors.h"
#include "contentfixture.h"
#include "datamodule.h"
#include "edition.h"
#include "independentworkviewer.h"
#include "messageboxwatcher.h"
#include "pageloadwait.h"
#include "pagenames.h"
#include "pageview.h"
#include "readerplaces.h"
#include "sectiontreemodel.h"
#include "sectiontreeview.h"
#include "supplementaryviewer.h"
#include "theorycontroller.h"
#include "theoryviewer.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

using namespace cb;

// QTest::qExec runs these private slots in the order they are declared. A slot with a _data
// partner runs once for each row that partner adds, and reads the row's columns with QFETCH.
class ViewersTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot, and all later tests rely on the tables and pages it
    // writes. If it fails, Qt Test skips the rest of the suite.
    void initTestCase();

    void theoryViewerDesign_data();
    void theoryViewerDesign();
    void resizingChangesOnlyPageView_data();
    void resizingChangesOnlyPageView();
    // Theory viewer behaviour: the section tree, search, print preview and the early edition's
    // history buttons.
    void theoryShowsSectionsPages();
    void theorySearchMovesFocusToFindBar();
    void theoryPrintPreviewOpensOverPage();
    void earlyTheoryButtonsWalkHistory();

    // List viewer tests: design per edition, opening pages from the list, edited captions, the
    // start page, native window state and the search shortcut.
    void fixedListDesign_data();
    void fixedListDesign();
    void listClickOpensPageUnderCurrentFolder_data();
    void listClickOpensPageUnderCurrentFolder();
    void clickWithoutSelectionOpensNothing();
    void editedCaptionOpensPageOfNewName_data();
    void editedCaptionOpensPageOfNewName();
    void editedCaptionLeavingPageFolderOpensNothingOutside_data();
    void editedCaptionLeavingPageFolderOpensNothingOutside();
    void supplementaryStartsWithItsStartPage();
    void firstShowingKeepsNativeWindowAndModality_data();
    void firstShowingKeepsNativeWindowAndModality();
    void searchShortcutWorksFromTheList();

    // Theory viewer parts, places kept across openings, zoom, bookmarks and reloading content.
    // Several of these share one ReaderPlaces over placesFile().
    void partsMenuOpensEachPart_data();
    void partsMenuOpensEachPart();
    void placeIsKeptForTheNextOpening();
    void treeFollowsBackAndForward();
    void zoomIsKeptAndShared();
    void bookmarkOpensItsPage();
    void openingReadsTheContentAgain();

private:
    // Returns a new Anchors on each call over the root, prog and cur subfolders of m_dir, so every
    // viewer in the suite resolves its pages and its database inside the temporary folder.
    Anchors anchors() const
    {
        return Anchors(m_dir.filePath(QStringLiteral("root")), m_dir.filePath(QStringLiteral("prog")),
                       m_dir.filePath(QStringLiteral("cur")));
    }
    // Paths that the viewers are expected to request. The list tests show that a current-folder
    // page has the form <cur>/html/<name>.htm.
    QString progPage(const QString& name) const { return anchors().programPage(name); }
    QString curPage(const QString& name) const { return anchors().currentPage(name); }
    // File that ReaderPlaces uses to keep last pages, zoom and bookmarks. Tests that need a clean
    // start remove it before constructing ReaderPlaces.
    QString placesFile() const { return m_dir.filePath(QStringLiteral("reader.conf")); }
    static void clickRow(QTreeView* tree, const QModelIndex& index);
    // A shown list viewer whose captions can be edited: the supplementary viewer, or the early
    // edition's independent-work viewer.
    std::unique_ptr<PageListViewer> editableListViewer(const QString& window) const;

    // QTemporaryDir removes the folder and everything written into it when the test object is
    // destroyed at the end of main.
    QTemporaryDir m_dir;
};

// Only the exact string "early" selects the early edition. Every other value, such as "standard"
// or the QString() that resizingChangesOnlyPageView passes, gives the standard edition.
static const Edition& editionOf(const QString& name)
{
    return name == QLatin1String("early") ? editions::early() : editions::standard();
}

void ViewersTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Only the root folder is created here. The database write and the page writes below are left
    // to the cbtest helpers.
    QDir().mkpath(m_dir.filePath(QStringLiteral("root")));
    const QString db = anchors().contentDatabase();
    // Columns follow the insert used later: Key, Parent, Name, HasChildren and put, where put is
    // the page name. Key 2 has Parent 1, so the tree shows three top rows (keys 1, 3 and 4) with
    // key 2 nested under key 1. Key 4 has a null page, which gives the section-without-page case.
    QVERIFY(cbtest::writeContentTable(
        db, QStringLiteral("Lekci"),
        {{1, 0, QStringLiteral("1 Алгашкы функция"), true, QStringLiteral("Лекция №1. Алгашкы")},
         {2, 1, QStringLiteral("1.1 Касиеттері"), false, QStringLiteral("Лекция 1.1")},
         {3, 0, QStringLiteral("2 Интеграл"), false, QStringLiteral("Лекция 2")},
         {4, 0, QStringLiteral("3 Бетсіз"), false, QVariant()}}));
    // A single Lab row, so the tree rebuilt for laboratory works has exactly one row.
    QVERIFY(cbtest::writeContentTable(db, QStringLiteral("Lab"),
                                      {{1, 0, QStringLiteral("Зертхана"), false, QStringLiteral("Lab")}}));
    // Program-folder pages for every lecture, the supplementary start page and the lab page. Each
    // name is passed as the second argument, which is the text waitLoaded later looks for. The
    // third argument is the body text.
    for (const QString& name :
         {QStringLiteral("Лекция №1. Алгашкы"), QStringLiteral("Лекция 1.1"), QStringLiteral("Лекция 2"),
          QStringLiteral("Косымша 1"), QStringLiteral("Lab")})
        QVERIFY(cbtest::writePage(progPage(name), name, QStringLiteral("интеграл")));
    // Every caption of the standard edition's independent-work and supplementary lists gets a page
    // in the current folder, so clicking any row has something to load.
    for (const QString& name :
         editions::standard().independentWork.items + editions::standard().supplementary.items)
        QVERIFY(cbtest::writePage(curPage(name), name));
    // The theory parts' own pages, such as the glossary. simplified() collapses runs of whitespace
    // in the text passed as the second argument.
    for (const QString& name : pagenames::theoryPages())
        QVERIFY(cbtest::writePage(progPage(name), name.simplified()));
}

// Any window value other than "supplementary" gives the early independent-work viewer, which is
// why the data rows say "independent early". The viewer is already shown, but callers still wait
// for it to be exposed.
std::unique_ptr<PageListViewer> ViewersTest::editableListViewer(const QString& window) const
{
    std::unique_ptr<PageListViewer> viewer;
    if (window == QLatin1String("supplementary"))
        viewer = std::make_unique<SupplementaryViewer>(anchors(), editions::standard());
    else
        viewer = std::make_unique<IndependentWorkViewer>(anchors(), editions::early());
    viewer->show();
    return viewer;
}

void ViewersTest::clickRow(QTreeView* tree, const QModelIndex& index)
{
    // Scrolls first so that visualRect lies inside the viewport. For a row scrolled out of view
    // the rect would fall outside and the click would miss.
    tree->scrollTo(index);
    // Plain left click with no modifiers at the centre of the row's cell in viewport coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

void ViewersTest::theoryViewerDesign_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("coursebook") << "standard";
    QTest::newRow("coursebook-early") << "early";
}

// Checks the object names, title and menu texts, and that only the early edition has the splitter
// and the two history buttons.
void ViewersTest::theoryViewerDesign()
{
    QFETCH(QString, edition);
    const bool early = edition == QLatin1String("early");
    TheoryViewer viewer(anchors(), editionOf(edition), nullptr);
    QCOMPARE(viewer.objectName(), QStringLiteral("TForm1"));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Теориялык болім"));
    QStringList texts;
    // N1 and N5 are looked up as menus, the other names as actions. The compared list keeps that
    // order: two menu titles, then seven action texts.
    for (const char* name : {"N1", "N5"})
        texts << viewer.findChild<QMenu*>(QString::fromLatin1(name))->title();
    for (const char* name : {"N2", "N3", "N4", "N6", "N7", "N8", "N9"})
        texts << viewer.findChild<QAction*>(QString::fromLatin1(name))->text();
    QCOMPARE(texts, (QStringList{"Файл", "Правка", "Предварительный просмотр", "Печать", "Выход", "Назад",
                                 "Вперед", "Обновить", "Поиск"}));
    QVERIFY(viewer.findChild<SectionTreeView*>(QStringLiteral("DTADOTree2")));
    QVERIFY(viewer.findChild<PageView*>(QStringLiteral("WebBrowser1")));
    // Comparing presence with early makes the check go both ways: the early edition must have the
    // splitter and the standard edition must not.
    QCOMPARE(viewer.findChild<QSplitter*>(QStringLiteral("sSplitter1")) != nullptr, early);
    auto* back = viewer.findChild<QPushButton*>(QStringLiteral("sButton1"));
    auto* forward = viewer.findChild<QPushButton*>(QStringLiteral("sButton2"));
    QCOMPARE(back != nullptr, early);
    if (early) {
        QCOMPARE(back->text(), QStringLiteral("<<"));
        QCOMPARE(forward->text(), QStringLiteral(">>"));
        // The early buttons keep fixed pixel rectangles inside their parent.
        QCOMPARE(back->geometry(), QRect(29, 8, 75, 25));
        QCOMPARE(forward->geometry(), QRect(143, 7, 75, 25));
    }
}

void ViewersTest::resizingChangesOnlyPageView_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("theory") << "theory";
    QTest::newRow("theory early") << "theory early";
    QTest::newRow("independent work") << "independent";
    QTest::newRow("supplementary") << "supplementary";
}

// Growing the window by 120×60 must go entirely to the page view, while the side panel keeps its
// width and the bottom panel keeps its height of 41.
void ViewersTest::resizingChangesOnlyPageView()
{
    QFETCH(QString, window);
    std::unique_ptr<ViewerWindow> viewer;
    int panelWidth = 0;
    // "theory early" ends with "early" and gets the early edition. Plain "theory" passes an empty
    // string, which editionOf maps to the standard edition.
    if (window.startsWith(QLatin1String("theory"))) {
        viewer = std::make_unique<TheoryViewer>(
            anchors(),
            editionOf(window.endsWith(QLatin1String("early")) ? QStringLiteral("early") : QString()),
            nullptr);
        // Expected fixed widths of sPanel2, which differ per window.
        panelWidth = 239;
    } else if (window == QLatin1String("independent")) {
        viewer = std::make_unique<IndependentWorkViewer>(anchors(), editions::standard());
        panelWidth = 250;
    } else {
        viewer = std::make_unique<SupplementaryViewer>(anchors(), editions::standard());
        panelWidth = 238;
    }
    viewer->show();
    // Sizes are only meaningful once the window has been laid out and exposed, so measuring waits
    // for that.
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    auto* panel = viewer->findChild<QWidget*>(QStringLiteral("sPanel2"));
    auto* bottom = viewer->findChild<QWidget*>(QStringLiteral("sPanel1"));
    QCOMPARE(panel->width(), panelWidth);
    QCOMPARE(bottom->height(), 41);
    const int pageWidth = viewer->pageView()->width();
    const int pageHeight = viewer->pageView()->height();
    viewer->resize(viewer->width() + 120, viewer->height() + 60);
    // Resizing settles through events, so the width is polled. The height is compared once, after
    // the width has already changed.
    QTRY_COMPARE(viewer->pageView()->width(), pageWidth + 120);
    QCOMPARE(viewer->pageView()->height(), pageHeight + 60);
    QCOMPARE(panel->width(), panelWidth);
    QCOMPARE(bottom->height(), 41);
}

void ViewersTest::theoryShowsSectionsPages()
{
    // The DataModule owns the content tables that the theory viewer builds its tree from, and it
    // is passed as the viewer's data source.
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    // Collects the texts of any message boxes shown while it exists. An empty list at the end
    // means nothing was reported to the user.
    cbtest::MessageBoxWatcher watcher;
    // What the main menu does: prepare with the lectures, then show.
    viewer.prepare(PageKind::Lectures);
    // prepare sets the requested path before the window is shown, so the path can be checked
    // before anything loads.
    QCOMPARE(viewer.pageView()->requestedPath(), progPage(QStringLiteral("Лекция №1. Алгашкы")));
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));

    SectionTreeView* tree = viewer.tree();
    // Three top rows, because key 2 is nested under key 1.
    QCOMPARE(tree->model()->rowCount(), 3);
    clickRow(tree, tree->model()->index(1, 0));
    // currentRow follows table order, not tree order. Tree row 1 is key 3, which is the third
    // table row, so the current row is 2.
    QCOMPARE(data.lectures()->currentRow(), 2);
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));

    // A section without a page keeps the page in view.
    clickRow(tree, tree->model()->index(2, 0));
    QCOMPARE(data.lectures()->currentRow(), 3);
    QCOMPARE(viewer.pageView()->requestedPath(), progPage(QStringLiteral("Лекция 2")));

    // A subsection, reached by expanding.
    const QModelIndex first = tree->model()->index(0, 0);
    tree->expand(first);
    // The child of the first top row is key 2, whose page is the 1.1 lecture.
    clickRow(tree, tree->model()->index(0, 0, first));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 1.1")));

    // The tooltip names the selected section.
    QTest::mouseMove(tree->viewport(), tree->visualRect(tree->model()->index(1, 0)).center());
    QTRY_COMPARE(tree->toolTip(), QStringLiteral("1.1 Касиеттері"));

    // History holds lecture 1, lecture 2 and lecture 1.1 in that order. Going back reaches lecture
    // 2, so the click on the section without a page added no history entry.
    viewer.goBack();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    viewer.goForward();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 1.1")));

    // Closing hides; the next opening shows the first lecture again.
    viewer.closeViewer();
    QVERIFY(viewer.isHidden());
    viewer.prepare(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    QCOMPARE(data.lectures()->currentRow(), 0);

    // The laboratory works: the tree is rebuilt from Lab and the panel caption changes.
    viewer.prepare(PageKind::LaboratoryWorks);
    QCOMPARE(tree->model()->rowCount(), 1);
    QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("Зертхана"));
    QCOMPARE(viewer.listPanel()->caption(), QStringLiteral("Лабораторные"));
    QCOMPARE(viewer.pageView()->requestedPath(), progPage(QStringLiteral("Lab")));
    QVERIFY(watcher.texts().isEmpty());
}

void ViewersTest::theorySearchMovesFocusToFindBar()
{
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    // Never asked for a page: the find bar opens at once.
    viewer.show();
    viewer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    viewer.search();
    QVERIFY(viewer.pageView()->findBarVisible());
    viewer.pageView()->closeFindBar();

    // browse starts a load. Focus is moved to the tree so the later check proves focus really
    // moved into the find edit.
    viewer.browse(PageKind::Lectures);
    viewer.tree()->setFocus();
    viewer.search(); // the page is still loading: the bar waits for it
    QVERIFY(!viewer.pageView()->findBarVisible());
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    // Once the load finishes, the deferred find bar appears and takes focus. Both steps are polled
    // because they follow the load asynchronously.
    QTRY_VERIFY(viewer.pageView()->findBarVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(viewer.pageView()->findEdit()));
}

void ViewersTest::theoryPrintPreviewOpensOverPage()
{
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    viewer.prepare(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    cbtest::MessageBoxWatcher watcher;
    bool seen = false;
    bool shownTools = true;
    // printPreview blocks in the dialog's own event loop, so a repeating timer checks the dialog
    // from inside that loop and closes it. The locals captured by reference outlive the blocking
    // call.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Every shown print preview dialog is inspected and then rejected, which lets
            // printPreview return.
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(w); dialog && dialog->isVisible()) {
                seen = true;
                // The whole toolbar is shown, Print at its end: nothing behind an overflow arrow.
                auto* bar = dialog->findChild<QToolBar*>();
                QVERIFY(bar);
                int shown = 0;
                for (QAction* action : bar->actions()) {
                    QWidget* tool = bar->widgetForAction(action);
                    // Separators and actions without a widget are skipped. Every remaining tool
                    // must be visible, and at least ten must be counted.
                    if (tool && !action->isSeparator()) {
                        shownTools &= tool->isVisible();
                        ++shown;
                    }
                }
                shownTools &= shown >= 10;
                // Qt's toolbar extension button appears when tools overflow. If it exists it must
                // be hidden.
                if (auto* more = dialog->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
                    shownTools &= !more->isVisible();
                dialog->reject();
            }
        }
    });
    closer.start(500);
    viewer.printPreview(); // returns when the preview is closed
    QVERIFY(seen);
    QVERIFY(shownTools);
    QVERIFY(watcher.texts().isEmpty());
}

void ViewersTest::earlyTheoryButtonsWalkHistory()
{
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::early(), &data);
    viewer.prepare(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    clickRow(viewer.tree(), viewer.tree()->model()->index(1, 0));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    // sButton1 walks back to the first lecture and sButton2 forward to lecture 2, the same history
    // as goBack and goForward.
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("sButton1")), Qt::LeftButton);
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("sButton2")), Qt::LeftButton);
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
}

// Of the four rows, only the standard edition's independent-work viewer is neither editable nor
// given the splitter and buttons.
void ViewersTest::fixedListDesign_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("buttons");
    QTest::newRow("independent work") << "independent"
                                      << "standard"
                                      << "TForm9"
                                      << "Озындык жумыс" << false << false;
    QTest::newRow("independent work, early") << "independent"
                                             << "early"
                                             << "TForm9"
                                             << "Озындык жумыс" << true << true;
    QTest::newRow("supplementary") << "supplementary"
                                   << "standard"
                                   << "TForm10"
                                   << "Косымша" << true << true;
    QTest::newRow("supplementary, early") << "supplementary"
                                          << "early"
                                          << "TForm10"
                                          << "Косымша" << true << true;
}

void ViewersTest::fixedListDesign()
{
    QFETCH(QString, window);
    QFETCH(QString, edition);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(bool, editable);
    QFETCH(bool, buttons);
    const Edition& e = editionOf(edition);
    const bool independent = window == QLatin1String("independent");
    std::unique_ptr<PageListViewer> viewer;
    if (independent)
        viewer = std::make_unique<IndependentWorkViewer>(anchors(), e);
    else
        viewer = std::make_unique<SupplementaryViewer>(anchors(), e);
    // The expected menu texts come from the edition entry for the window under test, not from
    // literals.
    const ViewerMenuTexts& menu = independent ? e.independentWork.menu : e.supplementary.menu;

    QCOMPARE(viewer->objectName(), objectName);
    QCOMPARE(viewer->windowTitle(), caption);
    QCOMPARE(viewer->list()->objectName(), QStringLiteral("TreeView1"));
    QCOMPARE(viewer->list()->captions(), independent ? e.independentWork.items : e.supplementary.items);
    QCOMPARE(viewer->list()->indentation(), 19);
    // Editability is checked both in the view's edit triggers and in the model's flags for the
    // first row, so both have to agree with the row.
    QCOMPARE(viewer->list()->editTriggers() != QAbstractItemView::NoEditTriggers, editable);
    QCOMPARE(bool(viewer->list()->model()->flags(viewer->list()->model()->index(0, 0)) & Qt::ItemIsEditable),
             editable);
    QCOMPARE(viewer->findChild<QSplitter*>(QStringLiteral("sSplitter1")) != nullptr, buttons);
    QCOMPARE(viewer->findChild<QPushButton*>(QStringLiteral("sButton1")) != nullptr, buttons);
    QStringList texts;
    for (const char* name : {"N1", "N5"})
        texts << viewer->findChild<QMenu*>(QString::fromLatin1(name))->title();
    for (const char* name : {"N2", "N3", "N4", "N6", "N7", "N8", "N9"})
        texts << viewer->findChild<QAction*>(QString::fromLatin1(name))->text();
    QCOMPARE(texts,
             (QStringList{menu.n1, menu.n5, menu.n2, menu.n3, menu.n4, menu.n6, menu.n7, menu.n8, menu.n9}));
}

// The rows use entries up to 6, so both standard lists need at least seven captions.
void ViewersTest::listClickOpensPageUnderCurrentFolder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("keys"); // arrow keys and Enter in place of the click
    QTest::newRow("independent work, first") << "independent" << 0 << false;
    QTest::newRow("independent work, last") << "independent" << 6 << false;
    QTest::newRow("supplementary, first") << "supplementary" << 0 << false;
    QTest::newRow("supplementary, fourth") << "supplementary" << 3 << false;
    QTest::newRow("independent work, keys, third") << "independent" << 2 << true;
    QTest::newRow("supplementary, keys, last") << "supplementary" << 6 << true;
}

void ViewersTest::listClickOpensPageUnderCurrentFolder()
{
    QFETCH(QString, window);
    QFETCH(int, entry);
    QFETCH(bool, keys);
    std::unique_ptr<PageListViewer> viewer;
    if (window == QLatin1String("independent"))
        viewer = std::make_unique<IndependentWorkViewer>(anchors(), editions::standard());
    else
        viewer = std::make_unique<SupplementaryViewer>(anchors(), editions::standard());
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    const QString caption = viewer->list()->captions().at(entry);
    if (keys) {
        PageListView* list = viewer->list();
        list->setFocus();
        // The first Down reaches the first entry; moving alone opens nothing.
        for (int i = 0; i <= entry; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), entry);
        // Moving the selection alone must not request that caption's page. Only Return opens it.
        QVERIFY(!viewer->pageView()->requestedPath().endsWith(caption + QStringLiteral(".htm")));
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        clickRow(viewer->list(), viewer->list()->model()->index(entry, 0));
    }
    // The page comes from the current folder's html subfolder: <m_dir>/cur/html/<caption>.htm.
    QCOMPARE(viewer->pageView()->requestedPath(), m_dir.filePath(QStringLiteral("cur")) +
                                                      QStringLiteral("/html/") + caption +
                                                      QStringLiteral(".htm"));
    QVERIFY(cbtest::waitLoaded(viewer->pageView(), caption));
}

void ViewersTest::clickWithoutSelectionOpensNothing()
{
    IndependentWorkViewer viewer(anchors(), editions::standard());
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    PageListView* list = viewer.list();
    // Clicks 5 pixels above the bottom of the viewport, where the test expects no row, so nothing
    // is selected. The independent-work viewer requests no start page, so pageRequested stays
    // false.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
    QVERIFY(!viewer.pageView()->pageRequested());
}

void ViewersTest::editedCaptionOpensPageOfNewName_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("supplementary") << "supplementary";
    QTest::newRow("independent work, early edition") << "independent early";
}

void ViewersTest::editedCaptionOpensPageOfNewName()
{
    QFETCH(QString, window);
    const QString edited = QStringLiteral("Жаңа атау №8");
    // The page for the new caption is written first so that the click has something to load.
    QVERIFY(cbtest::writePage(curPage(edited), edited));
    const std::unique_ptr<PageListViewer> viewer = editableListViewer(window);
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    const QModelIndex second = viewer->list()->model()->index(1, 0);
    // setData on the model takes the place of the user editing the second row's caption in place.
    QVERIFY(viewer->list()->model()->setData(second, edited));
    clickRow(viewer->list(), second);
    QCOMPARE(viewer->pageView()->requestedPath(), curPage(edited));
    QVERIFY(cbtest::waitLoaded(viewer->pageView(), edited));
}

void ViewersTest::editedCaptionLeavingPageFolderOpensNothingOutside_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("supplementary, up twice") << "supplementary"
                                             << "../../secret";
    QTest::newRow("supplementary, into the program folder") << "supplementary"
                                                            << "../../prog/secret";
    QTest::newRow("independent work, early edition, up once") << "independent early"
                                                              << "../secret";
}

// Marker pages titled SECRET are written at the top of m_dir, in cur and in prog. From cur/html,
// "../secret" resolves to cur/secret.htm, "../../secret" to the top of m_dir and
// "../../prog/secret" to prog.
void ViewersTest::editedCaptionLeavingPageFolderOpensNothingOutside()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    for (const char* secret : {"secret.htm", "cur/secret.htm", "prog/secret.htm"})
        QVERIFY(cbtest::writePage(m_dir.filePath(QString::fromLatin1(secret)), QStringLiteral("SECRET")));
    const std::unique_ptr<PageListViewer> viewer = editableListViewer(window);
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    const QModelIndex second = viewer->list()->model()->index(1, 0);
    QVERIFY(viewer->list()->model()->setData(second, caption));
    // The spy is made before the click so that it catches the load that the click starts.
    QSignalSpy finished(viewer->pageView(), &PageView::loadFinished);
    clickRow(viewer->list(), second);
    // The requested path is curPage of the caption as written, with no change to its ".." parts.
    QCOMPARE(viewer->pageView()->requestedPath(), curPage(caption));
    // The engine's page for a page not found, whatever lies at that path.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0) == false, 20000);
    QVERIFY(cbtest::webView(viewer->pageView())->title() != QLatin1String("SECRET"));
}

void ViewersTest::supplementaryStartsWithItsStartPage()
{
    // The start page comes from the program folder, and is not the first entry's page.
    SupplementaryViewer viewer(anchors(), editions::standard());
    QCOMPARE(viewer.pageView()->requestedPath(), progPage(QStringLiteral("Косымша 1")));
    QVERIFY(viewer.pageView()->requestedPath() != curPage(viewer.list()->captions().first()));
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Косымша 1")));
    // Opened again later, it keeps what it shows.
    viewer.closeViewer();
    viewer.show();
    QCOMPARE(viewer.pageView()->requestedPath(), progPage(QStringLiteral("Косымша 1")));
}

void ViewersTest::firstShowingKeepsNativeWindowAndModality_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::newRow("theory") << "theory";
    QTest::newRow("independent work, no page yet") << "independent";
    QTest::newRow("supplementary") << "supplementary";
}

// The engine's drawing surface must be in place before the window is first made: added later, it
// makes the window system window be made anew, which drops its modal state.
void ViewersTest::firstShowingKeepsNativeWindowAndModality()
{
    QFETCH(QString, viewer);
    DataModule dataModule;
    QVERIFY(dataModule.create(anchors(), false));
    std::unique_ptr<ViewerWindow> window;
    if (viewer == QLatin1String("theory")) {
        // The theory viewer needs prepare before it is first shown. The raw pointer is handed to
        // the unique_ptr at once.
        auto* theory = new TheoryViewer(anchors(), editions::standard(), &dataModule);
        theory->prepare(PageKind::Lectures);
        window.reset(theory);
    } else if (viewer == QLatin1String("independent")) {
        window.reset(new IndependentWorkViewer(anchors(), editions::standard()));
    } else {
        window.reset(new SupplementaryViewer(anchors(), editions::standard()));
    }
    // Modality is set before the first show, so that the native window is made modal from the
    // start.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // The native handle and surface type are captured right after show, before the engine has
    // drawn anything.
    const WId first = window->windowHandle()->winId();
    const QSurface::SurfaceType surface = window->windowHandle()->surfaceType();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Once the engine has drawn, its surface is inside the view, and the window is still the one
    // first made, still modal.
    QTRY_VERIFY_WITH_TIMEOUT(cbtest::webView(window->pageView()) &&
                                 cbtest::webView(window->pageView())->findChild<QQuickWidget*>(),
                             20000);
    QTest::qWait(300);
    QCOMPARE(window->windowHandle()->winId(), first);
    QCOMPARE(window->windowHandle()->surfaceType(), surface);
    QCOMPARE(window->windowHandle()->modality(), Qt::ApplicationModal);
    // A page was asked for, except in the independent-work viewer; the engine may take a moment
    // to report the address it loads.
    if (viewer == QLatin1String("independent"))
        QVERIFY(window->pageView()->url().isEmpty());
    else
        QTRY_VERIFY_WITH_TIMEOUT(!window->pageView()->url().isEmpty(), 20000);
}

// The shortcut is sent with focus inside the list, not the page, and must still open the find bar
// and move focus into its edit.
void ViewersTest::searchShortcutWorksFromTheList()
{
    SupplementaryViewer viewer(anchors(), editions::standard());
    viewer.show();
    viewer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Косымша 1")));
    auto* list = viewer.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(viewer.pageView()->findBarVisible());
    QVERIFY(viewer.pageView()->findEdit()->hasFocus());
}

// Five parts per edition, with shortcuts Ctrl+1 to Ctrl+5. An empty firstNode means the tree is
// not checked for that part.
void ViewersTest::partsMenuOpensEachPart_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");     // of the page shown
    QTest::addColumn<QString>("firstNode"); // of the tree after it; "" when it stays as it was

    for (const char* edition : {"standard", "early"}) {
        const QString e = QString::fromLatin1(edition);
        QTest::addRow("%s lectures", edition)
            << e << "partLectures"
            << "Ctrl+1" << QStringLiteral("Лекция №1. Алгашкы") << QStringLiteral("1 Алгашкы функция");
        QTest::addRow("%s labs", edition) << e << "partLabs"
                                          << "Ctrl+2" << QStringLiteral("Lab") << QStringLiteral("Зертхана");
        QTest::addRow("%s glossary", edition) << e << "partGlossary"
                                              << "Ctrl+3" << QStringLiteral("Глоссарий") << QString();
        QTest::addRow("%s exam questions", edition)
            << e << "partExamQuestions"
            << "Ctrl+4" << QStringLiteral("Перечень вопросов к экзамену") << QString();
        QTest::addRow("%s bibliography", edition)
            << e << "partBibliography"
            << "Ctrl+5" << QStringLiteral("Список литературы") << QString();
    }
}

// Each part from the viewer's own menu, by its key: the page and tree its selector gives.
void ViewersTest::partsMenuOpensEachPart()
{
    QFETCH(QString, edition);
    QFETCH(QString, item);
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, firstNode);
    // Removing the places file makes sure no kept place sends the lectures elsewhere.
    QFile::remove(placesFile());
    ReaderPlaces places(placesFile());
    DataModule data;
    QVERIFY(data.create(anchors(), edition == QLatin1String("early")));
    TheoryViewer viewer(anchors(), editionOf(edition), &data);
    viewer.setPlaces(&places);
    cbtest::MessageBoxWatcher watcher;
    viewer.openPart(PageKind::Lectures);
    viewer.show();
    viewer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    if (item == QLatin1String("partLectures")) {
        // Lectures are already shown. Without switching away first, waitLoaded for the lectures
        // row could pass on the page already shown, even if Ctrl+1 did nothing.
        viewer.openPart(PageKind::LaboratoryWorks); // so that the lectures come back by the key
        QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Lab")));
    }

    auto* action = viewer.findChild<QAction*>(item);
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(key));
    // The key sequence goes to the window, so the action's shortcut has to be reachable from
    // there.
    QTest::keySequence(&viewer, QKeySequence(key));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), title));
    if (!firstNode.isEmpty()) {
        QCOMPARE(viewer.tree()->model()->index(0, 0).data().toString(), firstNode);
        QCOMPARE(viewer.tree()->currentIndex(), viewer.tree()->model()->index(0, 0));
    }
    // Only labs change the panel caption. The glossary, exam questions and bibliography keep the
    // lectures caption.
    QCOMPARE(viewer.listPanel()->caption(),
             item == QLatin1String("partLabs") ? QStringLiteral("Лабораторные") : QStringLiteral("Лекции"));
    // On failure the texts of any message boxes shown are printed.
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
}

// The page last shown in a part, and its section in the tree, come back at the next opening,
// also in another run (another viewer over the same places file).
void ViewersTest::placeIsKeptForTheNextOpening()
{
    QFile::remove(placesFile());
    {
        ReaderPlaces places(placesFile());
        DataModule data;
        QVERIFY(data.create(anchors(), false));
        TheoryViewer viewer(anchors(), editions::standard(), &data);
        viewer.setPlaces(&places);
        viewer.openPart(PageKind::Lectures);
        viewer.show();
        QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
        SectionTreeView* tree = viewer.tree();
        tree->expand(tree->model()->index(0, 0));
        clickRow(tree, tree->model()->index(0, 0, tree->model()->index(0, 0)));
        QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 1.1")));
        // The glossary keeps its own place; the lectures keep theirs.
        viewer.openPart(PageKind::Glossary);
        QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Глоссарий")));
        // Reopening in the same run: the same page, the tree on its section.
        viewer.closeViewer();
        viewer.openPart(PageKind::Lectures);
        viewer.show();
        QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 1.1")));
        QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("1.1 Касиеттері"));
        // Table row 1 is key 2, the 1.1 section.
        QCOMPARE(data.lectures()->currentRow(), 1);
    }
    ReaderPlaces places(placesFile());
    // Places are kept per part key and store the page's file name only, not its folder.
    QCOMPARE(places.lastPage(QStringLiteral("lectures")), QStringLiteral("Лекция 1.1.htm"));
    QCOMPARE(places.lastPage(QStringLiteral("glossary")), QStringLiteral("Глоссарий.htm"));
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    viewer.setPlaces(&places);
    viewer.openPart(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 1.1")));
    QCOMPARE(viewer.tree()->currentIndex().data().toString(), QStringLiteral("1.1 Касиеттері"));
    // A part never opened before starts at its first page.
    viewer.openPart(PageKind::LaboratoryWorks);
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Lab")));
}

void ViewersTest::treeFollowsBackAndForward()
{
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    viewer.openPart(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    SectionTreeView* tree = viewer.tree();
    // openPart selects the first tree row along with the first lecture.
    QCOMPARE(tree->currentIndex(), tree->model()->index(0, 0));
    clickRow(tree, tree->model()->index(1, 0));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    viewer.goBack();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    // The tree follows a history step only after the page loads, so the selection is polled. The
    // current row moves back to table row 0 and later to row 2, which is key 3.
    QTRY_COMPARE(tree->currentIndex(), tree->model()->index(0, 0));
    QCOMPARE(data.lectures()->currentRow(), 0);
    viewer.goForward();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    QTRY_COMPARE(tree->currentIndex(), tree->model()->index(1, 0));
    QCOMPARE(data.lectures()->currentRow(), 2);
    // Following the tree asked for no page of its own: the history is as it was.
    viewer.goBack();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
}

void ViewersTest::zoomIsKeptAndShared()
{
    QFile::remove(placesFile());
    ReaderPlaces places(placesFile());
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    viewer.setPlaces(&places);
    viewer.openPart(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    viewer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    // Both Ctrl+Plus and Ctrl+Equal zoom in. Two presses from the start give 1.25.
    QTest::keySequence(&viewer, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QTest::keySequence(&viewer, QKeySequence(Qt::CTRL | Qt::Key_Equal));
    QCOMPARE(viewer.pageView()->zoomFactor(), 1.25);
    // The view's own factor is set at once, while the engine applies it asynchronously, so only
    // the engine's factor is polled. places.zoom shows the level is saved.
    QTRY_COMPARE(cbtest::webView(viewer.pageView())->zoomFactor(), 1.25);
    QCOMPARE(places.zoom(), 1.25);
    // The next page keeps it.
    clickRow(viewer.tree(), viewer.tree()->model()->index(1, 0));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    QCOMPARE(cbtest::webView(viewer.pageView())->zoomFactor(), 1.25);
    // Ctrl and the wheel step as well.
    QWidget* surface = viewer.pageView()->engineWidget()->focusProxy();
    QVERIFY(surface);
    // angleDelta (0, -120) is one wheel notch back with Ctrl held. There is no pixel delta, no
    // buttons, no scroll phase and no inversion. From 1.25 it steps down to 1.1.
    QWheelEvent wheel(QPointF(10, 10), surface->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &wheel);
    QCOMPARE(viewer.pageView()->zoomFactor(), 1.1);
    QCOMPARE(places.zoom(), 1.1);
    // Another viewer takes the kept zoom when it is shown; Ctrl+0 gives the page's own size back.
    SupplementaryViewer other(anchors(), editions::standard());
    other.setPlaces(&places);
    other.show();
    QCOMPARE(other.pageView()->zoomFactor(), 1.1);
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTest::keySequence(&other, QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(places.zoom(), 1.0);
    for (const char* name : {"zoomIn", "zoomOut", "zoomReset"})
        QVERIFY(other.findChild<QAction*>(QString::fromLatin1(name)));
}

void ViewersTest::bookmarkOpensItsPage()
{
    QFile::remove(placesFile());
    ReaderPlaces places(placesFile());
    DataModule data;
    QVERIFY(data.create(anchors(), false));
    TheoryViewer viewer(anchors(), editions::standard(), &data);
    viewer.setPlaces(&places);
    viewer.openPart(PageKind::Lectures);
    viewer.show();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция №1. Алгашкы")));
    clickRow(viewer.tree(), viewer.tree()->model()->index(1, 0));
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    // A second add on the same page returns false and stores nothing more.
    QVERIFY(viewer.addBookmark());
    QVERIFY(!viewer.addBookmark()); // once per page
    // A bookmark keeps the part key, the page file name and the section caption, which becomes the
    // menu text.
    QCOMPARE(places.bookmarks(), (QList<Bookmark>{{QStringLiteral("lectures"), QStringLiteral("Лекция 2.htm"),
                                                   QStringLiteral("2 Интеграл")}}));

    // From another part the bookmark brings its part back, with the tree on its section.
    viewer.openPart(PageKind::LaboratoryWorks);
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Lab")));
    auto* menu = viewer.findChild<QMenu*>(QStringLiteral("BookmarksMenu"));
    QVERIFY(menu);
    // Emitting aboutToShow makes the menu rebuild its bookmark entries, without opening the menu
    // on screen.
    emit menu->aboutToShow();
    QAction* open = menu->findChild<QAction*>(QStringLiteral("bookmark"));
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("2 Интеграл"));
    open->trigger();
    QVERIFY(cbtest::waitLoaded(viewer.pageView(), QStringLiteral("Лекция 2")));
    // Triggering the bookmark from the labs switches the part back to lectures and selects the
    // bookmarked section in the tree.
    QCOMPARE(viewer.part(), PageKind::Lectures);
    QTRY_COMPARE(viewer.tree()->currentIndex().data().toString(), QStringLiteral("2 Интеграл"));

    // Removes the bookmark of the page now shown, lecture 2. The rebuilt menu then has no bookmark
    // action.
    QVERIFY(viewer.removeBookmark());
    QVERIFY(places.bookmarks().isEmpty());
    emit menu->aboutToShow();
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("bookmark")));
}

// The editor changes a content table while the textbook runs: the next opening shows the change.
void ViewersTest::openingReadsTheContentAgain()
{
    QTemporaryDir dir;
    // The new folder serves as both root and current folder, while the program folder is shared.
    // The edits below therefore touch a separate database, not the one other tests read.
    const Anchors own(dir.path(), m_dir.filePath(QStringLiteral("prog")), dir.path());
    // One lecture row whose page is lecture 2, which already exists in the shared program folder.
    QVERIFY(
        cbtest::writeContentTable(own.contentDatabase(), QStringLiteral("Lekci"),
                                  {{1, 0, QStringLiteral("Бірінші"), false, QStringLiteral("Лекция 2")}}));
    DataModule data;
    QVERIFY(data.create(own, false));
    TheoryViewer viewer(own, editions::standard(), &data);
    viewer.openPart(PageKind::Lectures);
    QCOMPARE(viewer.tree()->model()->rowCount(), 1);
    {
        // A separately named connection, so it does not replace the default or the DataModule's
        // connection.
        QSqlDatabase editor = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("editor"));
        editor.setDatabaseName(own.contentDatabase());
        QVERIFY(editor.open());
        QSqlQuery q(editor);
        // Renames every row (here the only one) and adds a second top-level row.
        QVERIFY(q.exec(QStringLiteral("update Lekci set Name = 'Өзгерген'")));
        QVERIFY(q.exec(QStringLiteral("insert into Lekci (Key, Parent, Name, HasChildren, put) "
                                      "values (2, 0, 'Жаңа', 0, 'Лекция 1.1')")));
    }
    // The scope has already destroyed the query and the connection copy. removeDatabase expects no
    // live copies of the connection to remain.
    QSqlDatabase::removeDatabase(QStringLiteral("editor"));
    // The reload comes before the part is opened again. After that, the tree shows both rows with
    // the new names.
    viewer.reloadContent();
    viewer.openPart(PageKind::Lectures);
    QCOMPARE(viewer.tree()->model()->rowCount(), 2);
    QCOMPARE(viewer.tree()->model()->index(0, 0).data().toString(), QStringLiteral("Өзгерген"));
    QCOMPARE(viewer.tree()->model()->index(1, 0).data().toString(), QStringLiteral("Жаңа"));
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before QApplication
    // is constructed. That is why main is written out instead of using QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ViewersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewers.moc"
