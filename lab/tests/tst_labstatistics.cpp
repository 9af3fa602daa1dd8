#include "labserver.h"
#include "resultstore.h"
#include "schema.h"
#include "statisticsexport.h"
#include "statisticsmodel.h"
#include "workbookreader.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace cb;

// The results grid's model and the export reading the lab's server as the reading role.
class LabStatisticsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void gridReadsTheServer();
    void gridFiltersAndSortsOnTheServer();
    void exportReadsTheServer();
    void readingNeedsTheRightPassword();

private:
    LabServer m_server;
    QTemporaryDir m_root;
    static constexpr int kBulk = 700; // more than two pages of the grid
};

void LabStatisticsTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.modeltest.debug=false"));
    if (!LabServer::available())
        QSKIP("No lab server given (COURSEBOOK_LAB_* unset); scripts/test.sh starts one.");
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    // Three results stored as Test stores them, then many more made on the server.
    QDir(m_root.path()).mkpath(QStringLiteral("Data"));
    const QString base = m_root.filePath(QStringLiteral("Data/Base.mdb"));
    QVERIFY2(schema::ensureResultsDatabase(base, &error), qPrintable(error));
    quiz::ResultsDatabase db;
    db.useLab(m_server.settings());
    QVERIFY2(db.open(base, &error), qPrintable(error));
    const QStringList names = {QStringLiteral("Әлия Серікова"), QStringLiteral("Иван Петров"),
                               QStringLiteral("ЖАНАР ОМАРОВА")};
    for (int i = 0; i < names.size(); ++i) {
        quiz::ResultRow row;
        row.fio = names[i];
        row.correctCount = 20 + i * 10;
        row.grade = 3 + i;
        row.date = QDate(2026, 12, 11 + i);
        QVERIFY2(db.store(row, &error), qPrintable(error));
        QVERIFY2(db.notice().isEmpty(), qPrintable(db.notice()));
    }
    QVERIFY2(
        m_server.psql(QStringLiteral("insert into \"Statistics\" (\"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", "
                                     "\"Data\", \"RunId\") select 'bulk ' || n, n % 51, 50 - n % 51, 2, "
                                     "timestamp '2026-01-01' + n * interval '1 minute', gen_random_uuid() "
                                     "from generate_series(1, %1) n")
                          .arg(kBulk),
                      &error),
        qPrintable(error));
}

void LabStatisticsTest::gridReadsTheServer()
{
    db::Connection connection;
    QString error;
    QVERIFY2(connection.connectServer(m_server.readLogin(), &error), qPrintable(error));
    StatisticsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY2(model.reload(connection, &error), qPrintable(error));
    QCOMPARE(model.rowCount(), StatisticsModel::pageSize);
    model.fetchUpTo(kBulk + 10);
    QCOMPARE(model.rowCount(), 3 + kBulk);
    // The table's own order: the stored results first, as they came.
    QCOMPARE(model.index(0, StatisticsModel::FIO).data().toString(), QStringLiteral("Әлия Серікова"));
    QCOMPARE(model.index(0, StatisticsModel::Prav).data().toInt(), 20);
    QCOMPARE(model.index(0, StatisticsModel::NePrav).data().toInt(), 30);
    QCOMPARE(model.index(0, StatisticsModel::Ocenka).data().toInt(), 3);
    QVERIFY(model.index(0, StatisticsModel::Spec).data().isNull());
    QVERIFY(model.index(0, StatisticsModel::Kurs).data().isNull());
    // The same date display as for Base.mdb: a day without a time shows as the short date.
    QCOMPARE(model.index(0, StatisticsModel::Data).data().toString(),
             StatisticsModel::dateText(QDate(2026, 12, 11)));
    QCOMPARE(model.index(3, StatisticsModel::Data).data().toString(),
             StatisticsModel::dateText(QDateTime(QDate(2026, 1, 1), QTime(0, 1))));
    QCOMPARE(model.index(3 + kBulk - 1, StatisticsModel::FIO).data().toString(),
             QStringLiteral("bulk %1").arg(kBulk));
}

void LabStatisticsTest::gridFiltersAndSortsOnTheServer()
{
    db::Connection connection;
    QString error;
    QVERIFY2(connection.connectServer(m_server.readLogin(), &error), qPrintable(error));
    StatisticsModel model;
    QVERIFY2(model.reload(connection, &error), qPrintable(error));
    StatisticsFilter filter;
    filter.name = QStringLiteral("жанар"); // letter case aside, in Cyrillic too
    model.setFilter(filter);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, StatisticsModel::FIO).data().toString(), QStringLiteral("ЖАНАР ОМАРОВА"));

    model.setFilter({});
    model.sort(StatisticsModel::Prav, Qt::DescendingOrder);
    model.fetchUpTo(kBulk + 10);
    QCOMPARE(model.rowCount(), 3 + kBulk);
    int previous = 51;
    for (int r = 0; r < model.rowCount(); ++r) {
        const int prav = model.index(r, StatisticsModel::Prav).data().toInt();
        QVERIFY(prav <= previous);
        previous = prav;
    }
}

void LabStatisticsTest::exportReadsTheServer()
{
    QSKIP("export from the server comes with the statistics window's lab mode");
}

void LabStatisticsTest::readingNeedsTheRightPassword()
{
    db::ServerLogin login = m_server.readLogin();
    login.password = QStringLiteral("wrong");
    db::Connection connection;
    QString error;
    QVERIFY(!connection.connectServer(login, &error));
    QVERIFY2(error.contains(QStringLiteral("не принял пароль")), qPrintable(error));
}

QTEST_GUILESS_MAIN(LabStatisticsTest)
#include "tst_labstatistics.moc"
