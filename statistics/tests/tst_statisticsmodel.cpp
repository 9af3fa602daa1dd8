#include "database.h"
#include "schema.h"
#include "statisticsmodel.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using cb::StatisticsModel;

// The grid's model reads Statistics a page at a time, in the table's own order.
class StatisticsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("qt.modeltest.debug=false")); }
    void init();
    void cleanup();

    void pagesFollowTheTableOrder_data();
    void pagesFollowTheTableOrder();
    void emptyTable();
    void failedFetchEndsTheReading();

private:
    void execute(const QString& sql);
    void addRows(int count);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    std::unique_ptr<cb::db::Connection> m_connection;
};

void StatisticsModelTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_database = m_dir->filePath(QStringLiteral("Base.mdb"));
    QString error;
    QVERIFY2(cb::schema::ensureResultsDatabase(m_database, &error), qPrintable(error));
    m_connection = std::make_unique<cb::db::Connection>();
    QVERIFY2(m_connection->connect(m_database, &error), qPrintable(error));
}

void StatisticsModelTest::cleanup()
{
    m_connection.reset();
}

void StatisticsModelTest::execute(const QString& sql)
{
    QSqlQuery q(m_connection->database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Rows named by their number, in that order.
void StatisticsModelTest::addRows(int count)
{
    QSqlDatabase db = m_connection->database();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                     "values (?, ?, ?, 3, '2026-12-12')")));
    for (int i = 0; i < count; ++i) {
        q.addBindValue(QString::number(i));
        q.addBindValue(i % 51);
        q.addBindValue(50 - i % 51);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

void StatisticsModelTest::pagesFollowTheTableOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("view");
    QTest::newRow("one page and a bit") << StatisticsModel::pageSize + 1 << false;
    QTest::newRow("exactly two pages") << 2 * StatisticsModel::pageSize << false;
    QTest::newRow("1000 rows") << 1000 << false;
    // A view has no row ids: it is paged by position.
    QTest::newRow("1000 rows through a view") << 1000 << true;
}

void StatisticsModelTest::pagesFollowTheTableOrder()
{
    QFETCH(int, rows);
    QFETCH(bool, view);
    addRows(rows);
    // Row ids out of order with the insertion: rows 0 and 1 swap their places in the table.
    execute(QStringLiteral("update Statistics set rowid = -1 where FIO = '1'"));
    if (view) {
        execute(QStringLiteral("alter table Statistics rename to Stored"));
        execute(QStringLiteral("create view Statistics as select * from Stored"));
    }

    StatisticsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QString error;
    QVERIFY2(model.reload(*m_connection, &error), qPrintable(error));
    QVERIFY(model.isLoaded());
    QCOMPARE(model.rowCount(), StatisticsModel::pageSize);
    QVERIFY(model.canFetchMore());
    model.fetchMore();
    QCOMPARE(model.rowCount(), qMin(rows, 2 * StatisticsModel::pageSize));
    model.fetchUpTo(rows + 10);
    QCOMPARE(model.rowCount(), rows);
    QVERIFY(!model.canFetchMore());

    QStringList expected;
    for (int i = 0; i < rows; ++i)
        expected << QString::number(i);
    // The table's own order is that of its row ids, in which row 1 now comes first.
    expected.swapItemsAt(0, 1);
    QStringList names;
    for (int r = 0; r < rows; ++r)
        names << model.index(r, StatisticsModel::FIO).data().toString();
    QCOMPARE(names, expected);
    QCOMPARE(model.index(rows - 1, StatisticsModel::Prav).data().toInt(), (rows - 1) % 51);
    QVERIFY(model.index(0, StatisticsModel::Spec).data().isNull());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void StatisticsModelTest::emptyTable()
{
    StatisticsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.reload(*m_connection));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.canFetchMore());
    QCOMPARE(model.columnCount(), int(StatisticsModel::ColumnCount));
    QCOMPARE(model.headerData(StatisticsModel::Data, Qt::Horizontal).toString(), QStringLiteral("Дата"));
}

// A page that cannot be read ends the reading with the database's error; the rows read stay.
void StatisticsModelTest::failedFetchEndsTheReading()
{
    addRows(1000);
    StatisticsModel model;
    QSignalSpy failed(&model, &StatisticsModel::fetchFailed);
    QVERIFY(model.reload(*m_connection));
    execute(QStringLiteral("drop table Statistics"));
    model.fetchMore();
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("Statistics")),
             qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(model.rowCount(), StatisticsModel::pageSize);
    QVERIFY(!model.canFetchMore());
    model.fetchMore();
    QCOMPARE(failed.count(), 1);
}

QTEST_GUILESS_MAIN(StatisticsModelTest)
#include "tst_statisticsmodel.moc"
