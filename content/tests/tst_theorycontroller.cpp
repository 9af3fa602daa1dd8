/*
 * Tests a controller that, for each kind of page, binds the section tree to the lectures or labs
 * query, may move the lectures query, and sets a browsing mode and a panel caption. It also emits
 * pageRequested with a path under the program folder's html subfolder. init writes a four-row
 * Lekci table and a one-row Lab table into one file and opens only the lectures query. It then
 * builds the controller from anchors whose program and current folders differ, so every expected
 * path comes from m_prog through page(). Each test calls browse first, then uses the tree's
 * selectNode and reads the emitted paths and the controller's state.
 */
#include "anchors.h"
#include "contentfixture.h"
#include "database.h"
#include "messages.h"
#include "schema.h"
#include "sectiontreemodel.h"
#include "theorycontroller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using cb::BrowsingMode;
using cb::PageKind;
using cb::SectionTreeModel;
using cb::TheoryController;
using cb::db::Connection;
using cb::db::Dataset;

// The theory section's page rules, with the program folder and the current folder apart.
class TheoryControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void browse_data();
    void browse();
    void ownCopyFindsClosedLabsQuery();
    void selectionShowsSectionPage_data();
    void selectionShowsSectionPage();
    void treeChangeFollowsBrowsingMode_data();
    void treeChangeFollowsBrowsingMode();
    void tableWithoutPageColumnFails();
    void sectionNameOfBrowsedQuery();

private:
    // Builds the expected path of a page: name 'Lab 1' gives m_prog + 'html/Lab 1.htm'.
    QString page(const QString& name) const
    {
        return m_prog + QStringLiteral("html/") + name + QStringLiteral(".htm");
    }
    // Looks only at the first top-level node and its direct children, which covers every row of
    // the lectures table written in init.
    QModelIndex nodeOf(const QString& caption) const;

    QTemporaryDir m_dir;
    QString m_prog;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_lectures;
    std::unique_ptr<Dataset> m_labs;
    std::unique_ptr<SectionTreeModel> m_tree;
    std::unique_ptr<TheoryController> m_controller;
};

void TheoryControllerTest::init()
{
    QVERIFY(m_dir.isValid());
    // The trailing slash lets page() append 'html/' directly.
    m_prog = m_dir.filePath(QStringLiteral("prog")) + QLatin1Char('/');
    const QString db = m_dir.filePath(QStringLiteral("root/MDB.mdb"));
    // The root folder is created so the database file can be written inside it.
    QDir().mkpath(m_dir.filePath(QStringLiteral("root")));
    QFile::remove(db);
    // Row 0, the only top-level section, holds the first lecture page. Rows 1 to 3 hang under it
    // with a NULL page, an empty page and a page text with blanks and full stops.
    QVERIFY(cbtest::writeContentTable(
        db, QStringLiteral("Lekci"),
        {{1, 0, QStringLiteral("Кіріспе"), true, QStringLiteral("Лекция №1. Кіріспе")},
         {2, 1, QStringLiteral("Бетсіз"), false, QVariant()},
         {3, 1, QStringLiteral("Бос бет"), false, QStringLiteral("")},
         {4, 1, QStringLiteral("Екінші"), false, QStringLiteral("  a b.c. ")}}));
    // The Lab table goes into the same file as Lekci.
    QVERIFY(cbtest::writeContentTable(db, QStringLiteral("Lab"),
                                      {{1, 0, QStringLiteral("Зертхана"), false, QStringLiteral("Lab 1")}}));
    m_connection = std::make_unique<Connection>();
    QVERIFY(m_connection->connect(db));
    m_lectures = std::make_unique<Dataset>(m_connection.get(), QStringLiteral("Lekci"),
                                           cb::schema::contentTableFields());
    m_labs = std::make_unique<Dataset>(m_connection.get(), QStringLiteral("Lab"),
                                       cb::schema::contentTableFields());
    m_tree = std::make_unique<SectionTreeModel>();
    m_tree->setDataset(m_lectures.get());
    // Only the lectures query is opened; the labs query stays closed until a browse call opens it.
    QVERIFY(m_lectures->open());
    // The program runs from another current folder than its own.
    const cb::Anchors anchors(m_dir.filePath(QStringLiteral("root")), m_prog,
                              m_dir.filePath(QStringLiteral("cur")));
    // cleanup frees the controller before the tree and the queries passed to it here.
    m_controller = std::make_unique<TheoryController>(anchors, m_lectures.get(), m_labs.get(), m_tree.get());
}

void TheoryControllerTest::cleanup()
{
    m_controller.reset();
    m_tree.reset();
    m_labs.reset();
    m_lectures.reset();
    m_connection.reset();
}

QModelIndex TheoryControllerTest::nodeOf(const QString& caption) const
{
    const QModelIndex top = m_tree->index(0, 0);
    if (top.data().toString() == caption)
        return top;
    for (int row = 0; row < m_tree->rowCount(top); ++row) {
        const QModelIndex child = m_tree->index(row, 0, top);
        if (child.data().toString() == caption)
            return child;
    }
    return {};
}

namespace {
// Turns page kinds into ints so a data row can carry both defined kinds and values that no
// enumerator has.
QList<int> kinds(std::initializer_list<PageKind> list)
{
    QList<int> values;
    for (PageKind kind : list)
        values << int(kind);
    return values;
}
} // namespace

void TheoryControllerTest::browse_data()
{
    QTest::addColumn<QList<int>>("kinds");  // PageKind values, also undefined ones
    QTest::addColumn<QString>("table");     // what the tree shows afterwards
    QTest::addColumn<QStringList>("pages"); // page names asked for, in order
    QTest::addColumn<int>("lectureRow");    // lectures query's row afterwards
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rebuilds"); // a closed query is bound empty, then built on opening
    QTest::addColumn<QString>("panel");

    const QString first = QStringLiteral("Лекция №1. Кіріспе");
    // An undefined kind requests nothing and changes nothing, yet browse still returns true: the
    // row stays 3, the mode stays Lectures, and there is no build.
    QTest::newRow("undefined 0") << QList<int>{0} << "Lekci" << QStringList{} << 3
                                 << int(BrowsingMode::Lectures) << 0 << "";
    // Lectures moves the query from row 3 to row 0 and asks for that row's page.
    QTest::newRow("lectures") << kinds({PageKind::Lectures}) << "Lekci" << QStringList{first} << 0
                              << int(BrowsingMode::Lectures) << 0 << "Лекции";
    // Asking twice emits the page twice without any rebuild.
    QTest::newRow("lectures twice") << kinds({PageKind::Lectures, PageKind::Lectures}) << "Lekci"
                                    << QStringList{first, first} << 0 << int(BrowsingMode::Lectures) << 0
                                    << "Лекции";
    // Labs rebinds the tree to the closed Lab query, an empty build; browse then opens it, a
    // second build. The lectures row is left at 3.
    QTest::newRow("labs") << kinds({PageKind::LaboratoryWorks}) << "Lab"
                          << QStringList{QStringLiteral("Lab 1")} << 3 << int(BrowsingMode::Labs) << 2
                          << "Лабораторные";
    // Returning to lectures rebinds Lekci, which is the third build.
    QTest::newRow("labs then lectures")
        << kinds({PageKind::LaboratoryWorks, PageKind::Lectures}) << "Lekci"
        << QStringList{QStringLiteral("Lab 1"), first} << 0 << int(BrowsingMode::Lectures) << 3 << "Лекции";
    // The glossary leaves the tree on Lekci, sets mode None and shows an empty panel caption.
    QTest::newRow("glossary") << kinds({PageKind::Glossary}) << "Lekci"
                              << QStringList{QStringLiteral("Глоссарий")} << 3 << int(BrowsingMode::None) << 0
                              << "";
    // Exam questions keep the Lectures mode but show no panel caption.
    QTest::newRow("exam questions") << kinds({PageKind::ExamQuestions}) << "Lekci"
                                    << QStringList{QStringLiteral("Перечень вопросов к экзамену")} << 3
                                    << int(BrowsingMode::Lectures) << 0 << "";
    // Bibliography after labs keeps the Lab tree, the Labs mode and its caption; the page name is
    // matched exactly, its blanks included.
    QTest::newRow("labs then bibliography")
        << kinds({PageKind::LaboratoryWorks, PageKind::Bibliography}) << "Lab"
        << QStringList{QStringLiteral("Lab 1"), QStringLiteral("Список  литературы ")} << 3
        << int(BrowsingMode::Labs) << 2 << "Лабораторные";
    QTest::newRow("glossary then exam questions")
        << kinds({PageKind::Glossary, PageKind::ExamQuestions}) << "Lekci"
        << QStringList{QStringLiteral("Глоссарий"), QStringLiteral("Перечень вопросов к экзамену")} << 3
        << int(BrowsingMode::None) << 0 << "";
    QTest::newRow("undefined 6") << QList<int>{6} << "Lekci" << QStringList{} << 3
                                 << int(BrowsingMode::Lectures) << 0 << "";
    QTest::newRow("undefined 255") << QList<int>{255} << "Lekci" << QStringList{} << 3
                                   << int(BrowsingMode::Lectures) << 0 << "";
}

void TheoryControllerTest::browse()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QString, table);
    QFETCH(QStringList, pages);
    QFETCH(int, lectureRow);
    QFETCH(int, mode);
    QFETCH(int, rebuilds);
    QFETCH(QString, panel);

    // Starting from row 3 shows whether a page kind moves the lectures query.
    QVERIFY(m_lectures->setCurrentRow(3));
    QSignalSpy requested(m_controller.get(), &TheoryController::pageRequested);
    const int builds = m_tree->buildCount();
    for (int kind : kinds) {
        QString error;
        // As the main menu prepares the viewer: the query is opened.
        QVERIFY2(m_controller->browse(PageKind(kind), true, &error), qPrintable(error));
    }
    QStringList asked;
    // The first argument of each pageRequested emission is the page path.
    for (const QList<QVariant>& args : requested)
        asked << args.at(0).toString();
    QStringList expected;
    for (const QString& name : pages)
        expected << page(name);
    QCOMPARE(asked, expected);
    QCOMPARE(m_tree->dataset()->table(), table);
    QCOMPARE(m_lectures->currentRow(), lectureRow);
    QCOMPARE(int(m_controller->mode().value()), mode);
    QCOMPARE(m_tree->buildCount() - builds, rebuilds);
    QCOMPARE(m_controller->panelCaption(), panel);
    // On the labs side the tree shows the Lab table's only row.
    if (table == QLatin1String("Lab"))
        QCOMPARE(m_tree->index(0, 0).data().toString(), QStringLiteral("Зертхана"));
}

void TheoryControllerTest::ownCopyFindsClosedLabsQuery()
{
    // The viewer's own copy does not open the query: a closed one is an error, and the browsing
    // mode and the page stay.
    QSignalSpy requested(m_controller.get(), &TheoryController::pageRequested);
    QString error;
    QVERIFY(!m_controller->browse(PageKind::LaboratoryWorks, false, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!m_labs->isOpen());
    QCOMPARE(requested.count(), 0);
    // The mode stays at Lectures, the controller's mode before any browse call.
    QCOMPARE(m_controller->mode().value(), BrowsingMode::Lectures);
    // With the lectures (open from the start) the own copy works as the main menu's.
    QVERIFY(m_controller->browse(PageKind::Lectures, false, &error));
    QCOMPARE(requested.count(), 1);
}

void TheoryControllerTest::selectionShowsSectionPage_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("page"); // empty: nothing asked for
    QTest::newRow("blanks, sign and full stops") << "Кіріспе"
                                                 << "Лекция №1. Кіріспе";
    // The put text is used as stored, with its leading and trailing blanks and full stops kept.
    QTest::newRow("put used unchanged") << "Екінші"
                                        << "  a b.c. ";
    QTest::newRow("NULL put") << "Бетсіз"
                              << "";
    QTest::newRow("empty put") << "Бос бет"
                               << "";
}

void TheoryControllerTest::selectionShowsSectionPage()
{
    QFETCH(QString, section);
    QFETCH(QString, page);
    // Browsing lectures sets the Lectures mode, under which a selection shows its section's page.
    QVERIFY(m_controller->browse(PageKind::Lectures, true));
    QSignalSpy requested(m_controller.get(), &TheoryController::pageRequested);
    QVERIFY(m_tree->selectNode(nodeOf(section)));
    // showSelectedSectionPage returns true even when it asks for nothing.
    QVERIFY(m_controller->showSelectedSectionPage());
    if (page.isEmpty()) {
        QCOMPARE(requested.count(), 0);
    } else {
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), this->page(page));
    }
}

void TheoryControllerTest::treeChangeFollowsBrowsingMode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("showsSection");
    // After the glossary the mode is None and a selection asks for no page; exam questions and
    // bibliography keep the Lectures mode.
    QTest::newRow("after glossary") << int(PageKind::Glossary) << false;
    QTest::newRow("after exam questions") << int(PageKind::ExamQuestions) << true;
    QTest::newRow("after bibliography") << int(PageKind::Bibliography) << true;
}

void TheoryControllerTest::treeChangeFollowsBrowsingMode()
{
    QFETCH(int, kind);
    QFETCH(bool, showsSection);
    QVERIFY(m_controller->browse(PageKind::Lectures, true));
    QVERIFY(m_controller->browse(PageKind(kind), true));
    QSignalSpy requested(m_controller.get(), &TheoryController::pageRequested);
    QVERIFY(m_tree->selectNode(nodeOf(QStringLiteral("Екінші"))));
    QVERIFY(m_controller->showSelectedSectionPage());
    QCOMPARE(requested.count(), showsSection ? 1 : 0);
}

void TheoryControllerTest::tableWithoutPageColumnFails()
{
    const QString path = m_dir.filePath(QStringLiteral("noput.mdb"));
    // The last argument leaves out the put column.
    QVERIFY(cbtest::writeContentTable(path, QStringLiteral("T"), {{1, 0, QStringLiteral("A"), false, {}}},
                                      false));
    Connection connection;
    QVERIFY(connection.connect(path));
    Dataset table(&connection, QStringLiteral("T"));
    QVERIFY(table.open());
    // No labs query is given, and the program and current folders are both inside the temporary
    // folder.
    TheoryController controller(cb::Anchors(m_dir.path(), m_prog, m_dir.path()), &table, nullptr,
                                m_tree.get());
    QSignalSpy requested(&controller, &TheoryController::pageRequested);
    QString error;
    QVERIFY(!controller.browse(PageKind::Lectures, true, &error));
    // The error is the FieldNotFound message with the missing column's name filled in.
    QCOMPARE(error, cb::msg::text(cb::msg::Id::FieldNotFound).arg(QStringLiteral("put")));
    QCOMPARE(requested.count(), 0);
    // The tree shows the table all the same; the mode stays.
    QCOMPARE(m_tree->rowCount(), 1);
    QCOMPARE(controller.mode().value(), BrowsingMode::Lectures);
    // The local table is destroyed on return while m_tree lives on, so the tree is unbound first.
    m_tree->setDataset(nullptr);
}

void TheoryControllerTest::sectionNameOfBrowsedQuery()
{
    QVERIFY(m_controller->browse(PageKind::Lectures, true));
    QVERIFY(m_tree->selectNode(nodeOf(QStringLiteral("Екінші"))));
    // While browsing lectures, the name is the selected section's caption.
    QCOMPARE(m_controller->currentSectionName(), QStringLiteral("Екінші"));
    QVERIFY(m_controller->browse(PageKind::Glossary, true));
    // Under mode None, set by the glossary, the name is empty.
    QCOMPARE(m_controller->currentSectionName(), QString());
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TheoryControllerTest)
#include "tst_theorycontroller.moc"
