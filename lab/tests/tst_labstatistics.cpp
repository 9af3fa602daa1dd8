#include "labserver.h"
#include "messages.h"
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
    void fullServerIsToldAsFull();

private:
    LabServer m_server;
    QTemporaryDir m_root;
    static constexpr int kBulk = 700; // more than two pages of the grid
};

void LabStatisticsTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.modeltest.debug=false"));
    LAB_SERVER_OR_SKIP();
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    // Three results as the server stores them, then many more.
    QDir(m_root.path()).mkpath(QStringLiteral("Data"));
    const QString base = m_root.filePath(QStringLiteral("Data/Base.mdb"));
    QVERIFY2(schema::ensureResultsDatabase(base, &error), qPrintable(error));
    const QStringList names = {QStringLiteral("Әлия Серікова"), QStringLiteral("Иван Петров"),
                               QStringLiteral("ЖАНАР ОМАРОВА")};
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(m_server.insertResult(names[i], 20 + i * 10, 3 + i, QDate(2026, 12, 11 + i), {}, &error),
                 qPrintable(error));
    }
    // The second was submitted late.
    QVERIFY2(m_server.psql(
                 QStringLiteral("update \"Statistics\" set \"Late\" = true where \"FIO\" = 'Иван Петров'"),
                 &error),
             qPrintable(error));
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
    {
        // The server ends a statement that runs too long by itself.
        QSqlQuery timeout(connection.database());
        QVERIFY(timeout.exec(QStringLiteral("show statement_timeout")) && timeout.next());
        QCOMPARE(timeout.value(0).toString(), QStringLiteral("%1s").arg(db::kServerStatementTimeout));
    }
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
    // A late run carries the mark beside its date.
    QCOMPARE(model.index(1, StatisticsModel::Data).data().toString(),
             StatisticsModel::dateText(QDate(2026, 12, 12)) + QStringLiteral(" (сдан поздно)"));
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
    // Names meet however they are spelled, as on Base.mdb: a Kazakh letter stored meets its stand-in
    // typed, a stand-in stored meets an old font's letter typed.
    const std::pair<QString, QString> spellings[] = {
        {QStringLiteral("алия сер"), QStringLiteral("Әлия Серікова")},
        {QStringLiteral("ӘЛИЯ"), QStringLiteral("Әлия Серікова")},
        {QStringLiteral("ґмарова"), QStringLiteral("ЖАНАР ОМАРОВА")},
    };
    for (const auto& [spelling, name] : spellings) {
        filter.name = spelling;
        model.setFilter(filter);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, StatisticsModel::FIO).data().toString(), name);
    }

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
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("lab.xlsx"));
    QString error;
    StatisticsExport::Summary summary;
    qint64 lastTotal = -1;
    QVERIFY2(StatisticsExport::writeRows(m_server.readLogin(), {}, std::nullopt, path, &error, &summary,
                                         [&](qint64, qint64 total) {
                                             lastTotal = total;
                                             return true;
                                         }),
             qPrintable(error));
    QCOMPARE(summary.rows, 3 + kBulk);
    QCOMPARE(lastTotal, 3 + kBulk);
    const Workbook book = Workbook::read(path);
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows.size(), 3 + kBulk);
    QCOMPARE(book.cells.value(QStringLiteral("A1")).value, QStringLiteral("Әлия Серікова"));
    QCOMPARE(book.cells.value(QStringLiteral("D1")).value, QStringLiteral("20"));
    QCOMPARE(book.cells.value(QStringLiteral("E1")).value, QStringLiteral("30"));
    QCOMPARE(book.cells.value(QStringLiteral("F1")).value, QStringLiteral("3"));
    QVERIFY(!book.cells.value(QStringLiteral("B1")).hasValue);
    QVERIFY(!book.cells.value(QStringLiteral("C1")).hasValue);
    // Dates are date cells: a day alone in the short date format, with a time in date and time.
    QCOMPARE(book.styleOf(QStringLiteral("G1")).numberFormat, 14);
    QCOMPARE(book.styleOf(QStringLiteral("G4")).numberFormat, 22);
    QCOMPARE(book.styleOf(QStringLiteral("A1")).fontName, QStringLiteral("Arial cur"));
    QCOMPARE(book.selection, QStringLiteral("A2"));

    // The rows a filtered, sorted grid shows, in its order.
    StatisticsFilter filter;
    filter.name = QStringLiteral("ова");
    StatisticsOrder order;
    order.column = schema::StatisticsPrav;
    order.descending = true;
    const QString shown = out.filePath(QStringLiteral("shown.xlsx"));
    QVERIFY2(
        StatisticsExport::writeRows(m_server.readLogin(), filter.selection(), order, shown, &error, &summary),
        qPrintable(error));
    const Workbook part = Workbook::read(shown);
    QCOMPARE(part.rows.size(), 2);
    QCOMPARE(part.cells.value(QStringLiteral("A1")).value, QStringLiteral("ЖАНАР ОМАРОВА"));
    QCOMPARE(part.cells.value(QStringLiteral("A2")).value, QStringLiteral("Әлия Серікова"));

    // Cancelled while the rows stream: no file, and the server is told to stop.
    const QString cancelled = out.filePath(QStringLiteral("cancelled.xlsx"));
    QVERIFY(!StatisticsExport::writeRows(m_server.readLogin(), {}, std::nullopt, cancelled, &error, &summary,
                                         [](qint64, qint64) { return false; }));
    QVERIFY(summary.cancelled);
    QVERIFY(!QFile::exists(cancelled));

    // The storing role cannot read: the export says so and leaves no file.
    const QString refused = out.filePath(QStringLiteral("refused.xlsx"));
    QVERIFY(!StatisticsExport::writeRows(m_server.storeLogin(), {}, std::nullopt, refused, &error));
    QVERIFY2(error.contains(m_server.settings().serverName()), qPrintable(error));
    QVERIFY(!QFile::exists(refused));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void LabStatisticsTest::readingNeedsTheRightPassword()
{
    db::ServerLogin login = m_server.readLogin();
    login.password = QStringLiteral("wrong");
    db::Connection connection;
    QString error;
    QVERIFY(!connection.connectServer(login, &error));
    // Told by the server's SQLSTATE, not by its words.
    QVERIFY2(error.startsWith(msg::text(msg::Id::ServerPasswordRefused).arg(login.serverName(), login.role)),
             qPrintable(error));
    QVERIFY(!error.contains(login.password));
}

void LabStatisticsTest::fullServerIsToldAsFull()
{
    // The teacher's role finds no free slot (as on a server whose every slot is taken).
    QString error;
    QVERIFY2(
        m_server.psql(QStringLiteral("alter role \"%1\" connection limit 0").arg(m_server.readRole), &error),
        qPrintable(error));
    db::Connection connection;
    const bool connected = connection.connectServer(m_server.readLogin(), &error);
    QString reset;
    QVERIFY2(
        m_server.psql(QStringLiteral("alter role \"%1\" connection limit -1").arg(m_server.readRole), &reset),
        qPrintable(reset));
    QVERIFY(!connected);
    QVERIFY2(error.startsWith(msg::text(msg::Id::ServerFull).arg(m_server.readLogin().serverName())),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(LabStatisticsTest)
#include "tst_labstatistics.moc"
