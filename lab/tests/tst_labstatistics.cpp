#include "labclient.h"
#include "labserver.h"
#include "messages.h"
#include "modelreading.h"
#include "resultstore.h"
#include "schema.h"
#include "serverresultsstore.h"
#include "statisticsexport.h"
#include "statisticsmodel.h"
#include "workbookreader.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace cb;

Q_DECLARE_METATYPE(cb::msg::Id)

namespace {
ResultsPlace serverPlace(const db::ServerLogin& login)
{
    return ResultsPlace{QString(), login};
}
} // namespace

// The results grid's model, the export and the results store reading the lab's server as the
// reading role, through the lab's one client.
class LabStatisticsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void gridReadsTheServer();
    void gridFiltersAndSortsOnTheServer();
    void exportReadsTheServer();
    void serverErrorsInTheTeachersWords_data();
    void serverErrorsInTheTeachersWords();
    void readsOfAStoppedServerEndInTime();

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
    QString error;
    {
        // The server ends a statement that runs too long by itself.
        lab::Client client(m_server.readLogin());
        QList<QStringList> rows;
        lab::CallError failure;
        QVERIFY2(client.exec(QStringLiteral("show statement_timeout"), {}, &rows, &failure),
                 qPrintable(failure.message));
        QCOMPARE(rows.value(0).value(0), QStringLiteral("%1s").arg(db::kServerStatementTimeout));
    }
    StatisticsModel model;
    QVERIFY2(cbtest::loadModel(model, serverPlace(m_server.readLogin()), &error), qPrintable(error));
    QCOMPARE(model.rowCount(), StatisticsModel::pageSize);
    // (The tester fetches as a view would: made after the first page, so that it is one page.)
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(cbtest::fetchUpTo(model, kBulk + 10));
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
    QString error;
    StatisticsModel model;
    QVERIFY2(cbtest::loadModel(model, serverPlace(m_server.readLogin()), &error), qPrintable(error));
    StatisticsFilter filter;
    filter.name = QStringLiteral("жанар"); // letter case aside, in Cyrillic too
    model.setFilter(filter);
    QVERIFY(cbtest::waitForModel(model));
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
        QVERIFY(cbtest::waitForModel(model));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, StatisticsModel::FIO).data().toString(), name);
    }

    model.setFilter({});
    model.sort(StatisticsModel::Prav, Qt::DescendingOrder);
    QVERIFY(cbtest::waitForModel(model));
    QVERIFY(cbtest::fetchUpTo(model, kBulk + 10));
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
    QVERIFY2(StatisticsExport::writeRows(serverPlace(m_server.readLogin()), {}, std::nullopt, path, &error,
                                         &summary,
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
    QVERIFY2(StatisticsExport::writeRows(serverPlace(m_server.readLogin()), RunSelection{filter, {}}, order,
                                         shown, &error, &summary),
             qPrintable(error));
    const Workbook part = Workbook::read(shown);
    QCOMPARE(part.rows.size(), 2);
    QCOMPARE(part.cells.value(QStringLiteral("A1")).value, QStringLiteral("ЖАНАР ОМАРОВА"));
    QCOMPARE(part.cells.value(QStringLiteral("A2")).value, QStringLiteral("Әлия Серікова"));

    // Cancelled while the rows stream: no file, and the server is told to stop.
    const QString cancelled = out.filePath(QStringLiteral("cancelled.xlsx"));
    QVERIFY(!StatisticsExport::writeRows(serverPlace(m_server.readLogin()), {}, std::nullopt, cancelled,
                                         &error, &summary, [](qint64, qint64) { return false; }));
    QVERIFY(summary.cancelled);
    QVERIFY(!QFile::exists(cancelled));

    // The storing role cannot read: the export says so and leaves no file.
    const QString refused = out.filePath(QStringLiteral("refused.xlsx"));
    QVERIFY(
        !StatisticsExport::writeRows(serverPlace(m_server.storeLogin()), {}, std::nullopt, refused, &error));
    QVERIFY2(error.contains(m_server.settings().serverName()), qPrintable(error));
    QVERIFY(!QFile::exists(refused));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Each way a server turns the teacher away is told in its own sentence, chosen by the server's
// SQLSTATE (the server speaks Russian), never by its words; a refused password is told as such so
// that it can be asked for again.
void LabStatisticsTest::serverErrorsInTheTeachersWords_data()
{
    QTest::addColumn<QString>("change"); // SQL run as the superuser before, and undone after
    QTest::addColumn<QString>("undo");
    QTest::addColumn<QString>("password"); // none: the right one
    QTest::addColumn<QString>("database"); // none: the lab's
    QTest::addColumn<msg::Id>("expected");
    QTest::addColumn<bool>("refused");
    const QString role = m_server.readRole;
    QTest::newRow("wrong password") << QString() << QString() << "wrong" << QString()
                                    << msg::Id::ServerPasswordRefused << true;
    QTest::newRow("unknown database")
        << QString() << QString() << QString() << "no_such_results" << msg::Id::ServerNoDatabase << false;
    QTest::newRow("full server") << QStringLiteral("alter role \"%1\" connection limit 0").arg(role)
                                 << QStringLiteral("alter role \"%1\" connection limit -1").arg(role)
                                 << QString() << QString() << msg::Id::ServerFull << false;
    QTest::newRow("no rights")
        << QStringLiteral("revoke select on public.\"Statistics\" from \"%1\"").arg(role)
        << QStringLiteral("grant select on public.\"Statistics\" to \"%1\"").arg(role) << QString()
        << QString() << msg::Id::ServerPermission << false;
    QTest::newRow("missing table")
        << QStringLiteral("alter table public.\"Statistics\" rename to \"Statistics_away\"")
        << QStringLiteral("alter table public.\"Statistics_away\" rename to \"Statistics\"") << QString()
        << QString() << msg::Id::ServerMissingTable << false;
}

void LabStatisticsTest::serverErrorsInTheTeachersWords()
{
    QFETCH(QString, change);
    QFETCH(QString, undo);
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(msg::Id, expected);
    QFETCH(bool, refused);
    db::ServerLogin login = m_server.readLogin();
    if (!password.isEmpty())
        login.password = password;
    if (!database.isEmpty())
        login.database = database;
    QString error;
    if (!change.isEmpty())
        QVERIFY2(m_server.psql(change, &error), qPrintable(error));
    ServerResultsStore store(login);
    QString message;
    const bool opened = store.open(&message);
    const StoreFailure failure = store.lastFailure();
    if (!undo.isEmpty())
        QVERIFY2(m_server.psql(undo, &error), qPrintable(error));
    QVERIFY(!opened);
    QCOMPARE(failure == StoreFailure::PasswordRefused, refused);
    const QString server = login.serverName();
    QString sentence = msg::text(expected);
    switch (expected) {
    case msg::Id::ServerPasswordRefused:
    case msg::Id::ServerPermission:
        sentence = sentence.arg(server, login.role);
        break;
    case msg::Id::ServerNoDatabase:
    case msg::Id::ServerMissingTable:
        sentence = sentence.arg(server, login.database);
        break;
    default:
        sentence = sentence.arg(server);
    }
    QCOMPARE(message.section(QLatin1Char('\n'), 0, 0), sentence);
    QVERIFY(!message.contains(m_server.readPassword));
}

// Two readers connected to a server that then stops answering (SIGSTOP: its connections stay
// open), reading at the same moment, as the window and an export would: each ends at its own
// deadline with a sentence naming the server; none is left waiting.
void LabStatisticsTest::readsOfAStoppedServerEndInTime()
{
    ServerResultsStore grid(m_server.readLogin());
    ServerResultsStore exporting(m_server.readLogin());
    QString error;
    QVERIFY2(grid.open(&error), qPrintable(error));
    QVERIFY2(exporting.open(&error), qPrintable(error));
    StoppedServer stopped;
    QVERIFY2(stopped.stop(&error), qPrintable(error));
    struct Read
    {
        bool ok = true;
        QString error;
        qint64 ms = 0;
    };
    Read gridRead, exportRead;
    const auto timed = [](Read* read, const std::function<bool(QString*)>& call) {
        QElapsedTimer clock;
        clock.start();
        read->ok = call(&read->error);
        read->ms = clock.elapsed();
    };
    std::unique_ptr<QThread> first(QThread::create([&] {
        timed(&gridRead, [&](QString* e) {
            ResultsPage page;
            return grid.readPage(grid.coveredRows({}), {}, {}, StatisticsModel::pageSize, &page, e);
        });
    }));
    std::unique_ptr<QThread> second(QThread::create([&] {
        timed(&exportRead, [&](QString* e) { return exporting.readRows({}, std::nullopt, e) != nullptr; });
    }));
    first->start();
    second->start();
    // The statement's time and the client's margin, and some slack for a loaded machine.
    const int bound = (db::kServerStatementTimeout + 2 + 8) * 1000;
    QVERIFY(first->wait(bound));
    QVERIFY(second->wait(bound));
    stopped.resume();
    for (const Read* read : {&gridRead, &exportRead}) {
        QVERIFY(!read->ok);
        QVERIFY2(read->error.contains(m_server.settings().serverName()), qPrintable(read->error));
        QVERIFY2(read->ms < bound, qPrintable(QString::number(read->ms)));
    }
    // The server goes on: the same stores read again, connecting anew.
    ResultsPage page;
    QTRY_VERIFY_WITH_TIMEOUT(grid.readPage(grid.coveredRows({}), {}, {}, 10, &page, &error), 20000);
    QCOMPARE(page.rows.size(), 10);
}

QTEST_GUILESS_MAIN(LabStatisticsTest)
#include "tst_labstatistics.moc"
