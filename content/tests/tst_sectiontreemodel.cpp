/*
 * Tests a tree model built from a table's rows, where each row's parent column names another row's
 * key and parent 0 puts a row on the top level. Before every test, init writes a fresh nine-row
 * lecture table, connects, binds the model to a dataset that is still closed and then opens it, so
 * the first build happens on open. cleanup frees the model, the dataset and the connection in that
 * order. The helpers read the tree only through the model's index interface: captions lists one
 * level, find picks a child by caption, and countNodes walks every level under a depth cap. Tests
 * that build their own table bind it to the shared model and unbind it before that local dataset
 * is destroyed.
 */
#include "contentfixture.h"
#include "database.h"
#include "schema.h"
#include "sectiontreemodel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using cb::SectionTreeModel;
using cb::db::Connection;
using cb::db::Dataset;
using cbtest::SectionRow;

class SectionTreeModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void levelsFollowParentKeys();
    void expandMarksFollowFlagAndRows();
    void buildingAndExpandingKeepCurrentRow();
    void selectingMovesQueryToNodeRow();
    void selectingNodeWithoutKeyKeepsRow();
    void rebindingRebuildsOnlyOnChange_data();
    void rebindingRebuildsOnlyOnChange();
    void closedQueryGivesEmptyTreeBuiltOnOpen();
    void passesModelTester();
    void cyclicParentsStayFinite();
    void indexOfRowReachesItsNode_data();
    void indexOfRowReachesItsNode();

private:
    QStringList captions(const QModelIndex& parent = {}) const;
    QModelIndex find(const QString& caption, const QModelIndex& parent = {}) const;
    // Returns the number of nodes below parent, walking every level. Once depth passes maxDepth it
    // returns a large negative number, so a tree that repeats without end makes the total fall far
    // below any expected count instead of recursing for ever.
    int countNodes(const QModelIndex& parent, int depth, int maxDepth) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_lectures;
    std::unique_ptr<SectionTreeModel> m_model;
};

// Rows in key order; 6 names a parent that does not exist, 7 claims children it does not have,
// 8 has a child but no flag.
static QVector<SectionRow> lectureRows()
{
    // Table row n holds key n+1, so row 3 is key 4 and row 8 is key 9, as the indexOfRow cases
    // rely on. Keys 1, 5, 7 and 8 have parent 0 and form the top level in that order; dropping row
    // 6 leaves 8 of the 9 rows as nodes.
    return {
        {1, 0, QStringLiteral("Кіріспе"), true, QStringLiteral("intro")},
        {2, 1, QStringLiteral("1.1 Алгашкы функция"), false, QStringLiteral("a")},
        {3, 1, QStringLiteral("1.2 Интеграл"), true, QStringLiteral("b")},
        {4, 3, QStringLiteral("1.2.1 Касиеттері"), false, QStringLiteral("c")},
        {5, 0, QStringLiteral("Екінші"), false, QStringLiteral("d")},
        {6, 99, QStringLiteral("Жетім"), false, QStringLiteral("e")},
        {7, 0, QStringLiteral("Бос"), true, QVariant()},
        {8, 0, QStringLiteral("Белгісіз"), false, QVariant()},
        {9, 8, QStringLiteral("Ішкі"), false, QVariant()},
    };
}

void SectionTreeModelTest::init()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("MDB.mdb"));
    // m_dir lives as long as the test object, so the previous test's file is removed and the table
    // is written into a new file.
    QFile::remove(path);
    QVERIFY(cbtest::writeContentTable(path, QStringLiteral("Lekci"), lectureRows()));
    m_connection = std::make_unique<Connection>();
    QVERIFY(m_connection->connect(path));
    m_lectures = std::make_unique<Dataset>(m_connection.get(), QStringLiteral("Lekci"),
                                           cb::schema::contentTableFields());
    // The model is bound while the query is still closed; the tree is built when open succeeds, as
    // closedQueryGivesEmptyTreeBuiltOnOpen checks.
    m_model = std::make_unique<SectionTreeModel>();
    m_model->setDataset(m_lectures.get());
    QString error;
    QVERIFY2(m_lectures->open(&error), qPrintable(error));
}

void SectionTreeModelTest::cleanup()
{
    // The model points to the dataset and the dataset to the connection, so each goes before what
    // it points to.
    m_model.reset();
    m_lectures.reset();
    m_connection.reset();
}

QStringList SectionTreeModelTest::captions(const QModelIndex& parent) const
{
    QStringList result;
    for (int row = 0; row < m_model->rowCount(parent); ++row)
        result << m_model->index(row, 0, parent).data().toString();
    return result;
}

QModelIndex SectionTreeModelTest::find(const QString& caption, const QModelIndex& parent) const
{
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (index.data().toString() == caption)
            return index;
    }
    return {};
}

int SectionTreeModelTest::countNodes(const QModelIndex& parent, int depth, int maxDepth) const
{
    // Example: with maxDepth 10 for nine rows, a cycle reaches depth 11 and adds -1000000, so no
    // expected count can match.
    if (depth > maxDepth)
        return -1000000; // deeper than the table has rows: the tree repeats itself
    int count = 0;
    for (int row = 0; row < m_model->rowCount(parent); ++row)
        count += 1 + countNodes(m_model->index(row, 0, parent), depth + 1, maxDepth);
    return count;
}

void SectionTreeModelTest::levelsFollowParentKeys()
{
    QCOMPARE(captions(), (QStringList{QStringLiteral("Кіріспе"), QStringLiteral("Екінші"),
                                      QStringLiteral("Бос"), QStringLiteral("Белгісіз")}));
    const QModelIndex intro = find(QStringLiteral("Кіріспе"));
    QCOMPARE(captions(intro),
             (QStringList{QStringLiteral("1.1 Алгашкы функция"), QStringLiteral("1.2 Интеграл")}));
    const QModelIndex integral = find(QStringLiteral("1.2 Интеграл"), intro);
    QCOMPARE(captions(integral), QStringList{QStringLiteral("1.2.1 Касиеттері")});
    QCOMPARE(m_model->parent(find(QStringLiteral("1.2.1 Касиеттері"), integral)), integral);
    QCOMPARE(m_model->parent(integral), intro);
    // KeyRole gives the node's key as a number, 3 for this row.
    QCOMPARE(integral.data(SectionTreeModel::KeyRole).toLongLong(), 3);
    // The row whose parent names no row is nowhere in the tree.
    QCOMPARE(countNodes({}, 0, 10), 8);
}

void SectionTreeModelTest::expandMarksFollowFlagAndRows()
{
    QVERIFY(m_model->hasChildren(find(QStringLiteral("Кіріспе"))));
    QVERIFY(!m_model->hasChildren(find(QStringLiteral("Екінші"))));
    // Flag without rows: the mark shows, expanding finds nothing.
    QVERIFY(m_model->hasChildren(find(QStringLiteral("Бос"))));
    QCOMPARE(m_model->rowCount(find(QStringLiteral("Бос"))), 0);
    // Rows without the flag stay reachable.
    QVERIFY(m_model->hasChildren(find(QStringLiteral("Белгісіз"))));
    QCOMPARE(captions(find(QStringLiteral("Белгісіз"))), QStringList{QStringLiteral("Ішкі")});
}

void SectionTreeModelTest::buildingAndExpandingKeepCurrentRow()
{
    // Row 4 holds key 5, 'Екінші'. Switching the caption field away and back builds the tree
    // twice; neither build may move the query or emit currentRowChanged.
    QVERIFY(m_lectures->setCurrentRow(4));
    QSignalSpy moved(m_lectures.get(), &Dataset::currentRowChanged);
    m_model->setListFieldName(QStringLiteral("put")); // forces a rebuild
    m_model->setListFieldName(QStringLiteral("Name"));
    QCOMPARE(countNodes({}, 0, 10), 8);
    QCOMPARE(m_lectures->currentRow(), 4);
    QCOMPARE(moved.count(), 0);
}

void SectionTreeModelTest::selectingMovesQueryToNodeRow()
{
    const QModelIndex intro = find(QStringLiteral("Кіріспе"));
    const QModelIndex integral = find(QStringLiteral("1.2 Интеграл"), intro);
    QSignalSpy moved(m_lectures.get(), &Dataset::currentRowChanged);
    // selectNode moves the query to the node's row: Key and put then read key 3's values, and
    // currentRowChanged fires once.
    QVERIFY(m_model->selectNode(integral));
    QCOMPARE(m_lectures->fieldText(QStringLiteral("Key")), QStringLiteral("3"));
    QCOMPARE(m_lectures->fieldText(QStringLiteral("put")), QStringLiteral("b"));
    QCOMPARE(moved.count(), 1);
}

void SectionTreeModelTest::selectingNodeWithoutKeyKeepsRow()
{
    // A table whose keys may be empty: such a node matches no row.
    const QString path = m_dir.filePath(QStringLiteral("nokey.mdb"));
    QVERIFY(cbtest::writeContentTable(path, QStringLiteral("T"),
                                      {{1, 0, QStringLiteral("A"), false, QStringLiteral("a")},
                                       {QVariant(), 0, QStringLiteral("B"), false, QStringLiteral("b")}}));
    Connection connection;
    QVERIFY(connection.connect(path));
    Dataset table(&connection, QStringLiteral("T"));
    QVERIFY(table.open());
    // Binding the already opened local table builds the tree from it at once.
    m_model->setDataset(&table);
    QCOMPARE(captions(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QVERIFY(table.setCurrentRow(0));
    // selectNode returns false for the keyless node, and the query stays on row 0.
    QVERIFY(!m_model->selectNode(find(QStringLiteral("B"))));
    QCOMPARE(table.currentRow(), 0);
    // table is destroyed on return while m_model lives until cleanup, so the model is unbound
    // first.
    m_model->setDataset(nullptr);
}

void SectionTreeModelTest::rebindingRebuildsOnlyOnChange_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("rebuilds");
    // what picks the setter to call; for 'dataset' an empty value rebinds the same m_lectures, and
    // any other value binds the unopened Lab query.
    QTest::newRow("same query") << "dataset"
                                << "" << false;
    QTest::newRow("same key field") << "key"
                                    << "Key" << false;
    QTest::newRow("same parent field") << "parent"
                                       << "Parent" << false;
    QTest::newRow("same caption field") << "list"
                                        << "Name" << false;
    // 'KEY' differs from the bound 'Key' only in case and still counts as a change: one build and
    // one reset.
    QTest::newRow("other key field") << "key"
                                     << "KEY" << true;
    QTest::newRow("other parent field") << "parent"
                                        << "Key" << true;
    QTest::newRow("other caption field") << "list"
                                         << "put" << true;
    // Naming a different children-flag field neither rebuilds nor resets the model.
    QTest::newRow("children flag field") << "flag"
                                         << "put" << false;
    QTest::newRow("other query") << "dataset"
                                 << "labs" << true;
}

void SectionTreeModelTest::rebindingRebuildsOnlyOnChange()
{
    QFETCH(QString, what);
    QFETCH(QString, value);
    QFETCH(bool, rebuilds);
    // labs is never opened; binding it still counts as one build.
    Dataset labs(m_connection.get(), QStringLiteral("Lab"));
    QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
    const int before = m_model->buildCount();
    if (what == QLatin1String("dataset"))
        m_model->setDataset(value.isEmpty() ? m_lectures.get() : &labs);
    else if (what == QLatin1String("key"))
        m_model->setKeyFieldName(value);
    else if (what == QLatin1String("parent"))
        m_model->setParentFieldName(value);
    else if (what == QLatin1String("list"))
        m_model->setListFieldName(value);
    else
        m_model->setHasChildrenFieldName(value);
    // The build counter and the modelReset signal must agree: one each on a change, none when the
    // value is the same.
    QCOMPARE(m_model->buildCount() - before, rebuilds ? 1 : 0);
    QCOMPARE(resets.count(), rebuilds ? 1 : 0);
    // labs is destroyed on return, so the model goes back to m_lectures; any changed field names
    // go away with m_model in cleanup.
    m_model->setDataset(m_lectures.get());
}

void SectionTreeModelTest::closedQueryGivesEmptyTreeBuiltOnOpen()
{
    // Closing the query empties the tree at once; opening it builds the four top-level rows again
    // without a rebind.
    m_lectures->close();
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(!m_model->hasChildren());
    QVERIFY(m_lectures->open());
    QCOMPARE(m_model->rowCount(), 4);
}

void SectionTreeModelTest::passesModelTester()
{
    // The tester checks the model's consistency on every signal it emits while a node is selected,
    // the query is closed and reopened, and the key field changes to 'KEY', which forces a
    // rebuild.
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(m_model->selectNode(find(QStringLiteral("Екінші"))));
    m_lectures->close();
    QVERIFY(m_lectures->open());
    m_model->setKeyFieldName(QStringLiteral("KEY"));
}

void SectionTreeModelTest::cyclicParentsStayFinite()
{
    // 10 and 11 name each other, 12 names itself: no way from the top level leads to them.
    // Keys 1 repeat: 1 -> 2 -> 1 would go round for ever; 0 as a key would hold the top level.
    const QString path = m_dir.filePath(QStringLiteral("cycle.mdb"));
    // Top level: A and Zero, the two rows with parent 0. Under A come B and C; B shows no child
    // although 'A again' names key 2. Under Zero comes a copy of A with its own B and C. That
    // gives 2 + 2 + 1 + 2 = 7 nodes, none more than three levels deep.
    QVERIFY(cbtest::writeContentTable(path, QStringLiteral("T"),
                                      {{1, 0, QStringLiteral("A"), true, {}},
                                       {2, 1, QStringLiteral("B"), true, {}},
                                       {1, 2, QStringLiteral("A again"), true, {}},
                                       {3, 1, QStringLiteral("C"), false, {}},
                                       {10, 11, QStringLiteral("X"), true, {}},
                                       {11, 10, QStringLiteral("Y"), true, {}},
                                       {12, 12, QStringLiteral("Z"), true, {}},
                                       {0, 0, QStringLiteral("Zero"), true, {}}}));
    Connection connection;
    QVERIFY(connection.connect(path));
    Dataset table(&connection, QStringLiteral("T"));
    QVERIFY(table.open());
    m_model->setDataset(&table);
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(captions(), (QStringList{QStringLiteral("A"), QStringLiteral("Zero")}));
    const QModelIndex a = find(QStringLiteral("A"));
    QCOMPARE(captions(a), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(captions(find(QStringLiteral("B"), a)), QStringList{});
    // Below "Zero" stands the rest of the top level, once.
    QCOMPARE(captions(find(QStringLiteral("Zero"))), QStringList{QStringLiteral("A")});
    // Walking the whole tree ends, and no path is longer than the table has rows.
    QElapsedTimer timer;
    timer.start();
    // maxDepth 8 matches the eight table rows, and the whole walk must end within five seconds.
    QCOMPARE(countNodes({}, 0, 8), 7);
    QVERIFY(timer.elapsed() < 5000);
    // Rows that name each other or themselves have no node to find; the walk up ends.
    for (int row : {4, 5, 6})
        QVERIFY(!m_model->indexOfRow(row).isValid());
    // C stands under A and again under Zero's copy of A; either node carries the caption checked
    // here.
    QCOMPARE(m_model->indexOfRow(3).data().toString(), QStringLiteral("C"));
    m_model->setDataset(nullptr);
}

void SectionTreeModelTest::indexOfRowReachesItsNode_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("path"); // captions from the top level down; empty: not in the tree

    QTest::newRow("top level") << 4 << QStringList{QStringLiteral("Екінші")};
    QTest::newRow("two levels down") << 3
                                     << QStringList{QStringLiteral("Кіріспе"), QStringLiteral("1.2 Интеграл"),
                                                    QStringLiteral("1.2.1 Касиеттері")};
    QTest::newRow("below a row without flag")
        << 8 << QStringList{QStringLiteral("Белгісіз"), QStringLiteral("Ішкі")};
    // Row 5 is key 6, whose parent 99 names no row.
    QTest::newRow("parent names no row") << 5 << QStringList{};
    // Rows outside 0 to 8 give an invalid index.
    QTest::newRow("no such row") << 42 << QStringList{};
    QTest::newRow("negative") << -1 << QStringList{};
}

void SectionTreeModelTest::indexOfRowReachesItsNode()
{
    QFETCH(int, row);
    QFETCH(QStringList, path);
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex index = m_model->indexOfRow(row);
    QCOMPARE(index.isValid(), !path.isEmpty());
    if (path.isEmpty())
        return;
    // tableRow maps the node back to the table row it came from.
    QCOMPARE(m_model->tableRow(index), row);
    QStringList shown;
    // Walking parent up to the invalid root and prepending each caption gives the path from the
    // top level down.
    for (QModelIndex i = index; i.isValid(); i = m_model->parent(i))
        shown.prepend(i.data().toString());
    QCOMPARE(shown, path);
    // The same node by its key.
    QCOMPARE(m_model->indexOfKey(index.data(SectionTreeModel::KeyRole).toLongLong()), index);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SectionTreeModelTest)
#include "tst_sectiontreemodel.moc"
