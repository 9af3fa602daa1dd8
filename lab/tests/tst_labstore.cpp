#include "labserver.h"
#include "messages.h"
#include "resultstore.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace cb;

class LabStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storesOnServer();
    void rolesMayOnlyWhatTheyAreFor_data();
    void rolesMayOnlyWhatTheyAreFor();
    void thirtyStoresAtOnceLoseNothing();
    void serverStoppedMidwayQueuesAndForwardsOnce();
    void resultSentTwiceIsStoredOnce();
    void refusedResultDoesNotHoldUpTheOthers();
    void errorsNameTheServer_data();
    void errorsNameTheServer();
    void noLabSettingKeepsResultsInBaseMdb();
    void brokenLabSettingKeepsResultInQueue();

private:
    // A fresh installation root with Data/Base.mdb and, unless conf is null, Data/lab.conf.
    std::unique_ptr<QTemporaryDir> makeRoot(const QByteArray& conf);
    static QString base(const QTemporaryDir& root) { return root.filePath(QStringLiteral("Data/Base.mdb")); }
    qint64 serverCount(const QString& where, const QVariantList& values = {});
    static qint64 localCount(const QTemporaryDir& root, const QString& table);
    struct HelperRun
    {
        int exitCode = -1;
        QString out, err;
    };
    static HelperRun helper(const QStringList& args);
    static quiz::ResultRow row(const QString& fio, int correct);

    LabServer m_server;
    db::Connection m_admin;
};

void LabStoreTest::initTestCase()
{
    if (!LabServer::available())
        QSKIP("No lab server given (COURSEBOOK_LAB_* unset); scripts/test.sh starts one.");
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    QVERIFY2(m_admin.connectServer(m_server.adminLogin(), &error), qPrintable(error));
}

std::unique_ptr<QTemporaryDir> LabStoreTest::makeRoot(const QByteArray& conf)
{
    auto root = std::make_unique<QTemporaryDir>();
    QDir(root->path()).mkpath(QStringLiteral("Data"));
    QString error;
    if (!schema::ensureResultsDatabase(base(*root), &error))
        qFatal("%s", qPrintable(error));
    if (!conf.isNull()) {
        QFile f(root->filePath(QStringLiteral("Data/lab.conf")));
        if (!f.open(QIODevice::WriteOnly) || f.write(conf) != conf.size())
            qFatal("cannot write lab.conf");
    }
    return root;
}

qint64 LabStoreTest::serverCount(const QString& where, const QVariantList& values)
{
    QSqlQuery q(m_admin.database());
    q.prepare(QStringLiteral("select count(*) from ") + where);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

qint64 LabStoreTest::localCount(const QTemporaryDir& root, const QString& table)
{
    db::Connection c;
    if (!c.connect(base(root)))
        return -2;
    if (!c.hasTable(table))
        return -1;
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("select count(*) from ") + db::quoted(table)) || !q.next())
        return -2;
    return q.value(0).toLongLong();
}

LabStoreTest::HelperRun LabStoreTest::helper(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LAB_STORE_HELPER), args);
    HelperRun run;
    if (!p.waitForFinished(60000))
        return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return run;
}

quiz::ResultRow LabStoreTest::row(const QString& fio, int correct)
{
    quiz::ResultRow r;
    r.fio = fio;
    r.correctCount = correct;
    r.grade = 3;
    r.date = QDate(2026, 12, 13);
    r.answers = {{1, 2, 2}, {2, 0, 3}, {3, 5, 1}};
    return r;
}

void LabStoreTest::storesOnServer()
{
    const auto root = makeRoot(m_server.labConf());
    quiz::ResultsDatabase db;
    db.useLab(lab::readSettings(root->filePath(QStringLiteral("Data/lab.conf"))));
    QString error;
    QVERIFY2(db.open(base(*root), &error), qPrintable(error));
    QVERIFY2(db.store(row(QStringLiteral("Әлия Серікова"), 27), &error), qPrintable(error));
    QVERIFY2(db.notice().isEmpty(), qPrintable(db.notice()));

    QSqlQuery q(m_admin.database());
    QVERIFY(q.exec(
        QStringLiteral("select \"FIO\", \"Spec\", \"Kurs\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\", "
                       "\"RunId\" from \"Statistics\" where \"FIO\" = 'Әлия Серікова'")));
    QVERIFY(q.next());
    QVERIFY(q.value(1).isNull());
    QVERIFY(q.value(2).isNull());
    QCOMPARE(q.value(3).toInt(), 27);
    QCOMPARE(q.value(4).toInt(), 23);
    QCOMPARE(q.value(5).toInt(), 3);
    QCOMPARE(q.value(6).toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    const QString runId = q.value(7).toString();
    QVERIFY(!q.next());
    QCOMPARE(serverCount(QStringLiteral("\"Answers\" where \"RunId\" = ?::uuid"), {runId}), 3);
    QCOMPARE(serverCount(QStringLiteral("\"Answers\" where \"RunId\" = ?::uuid and \"Question\" = 2 and "
                                        "\"Choice\" is null"),
                         {runId}),
             1);
    // Nothing stays on the PC.
    QCOMPARE(localCount(*root, QStringLiteral("Statistics")), 0);
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueTable()), 0);
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueAnswersTable()), 0);
}

void LabStoreTest::rolesMayOnlyWhatTheyAreFor_data()
{
    QTest::addColumn<bool>("storing");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    const QString insert =
        QStringLiteral("insert into \"Statistics\" (\"FIO\", \"RunId\") values ('r', '%1')");
    QTest::newRow("store: insert") << true << insert.arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                                   << true;
    QTest::newRow("store: select") << true << QStringLiteral("select * from \"Statistics\"") << false;
    QTest::newRow("store: select answers") << true << QStringLiteral("select * from \"Answers\"") << false;
    QTest::newRow("store: update") << true << QStringLiteral("update \"Statistics\" set \"Prav\" = 50")
                                   << false;
    QTest::newRow("store: delete") << true << QStringLiteral("delete from \"Statistics\"") << false;
    QTest::newRow("store: delete answers") << true << QStringLiteral("delete from \"Answers\"") << false;
    QTest::newRow("store: truncate") << true << QStringLiteral("truncate \"Statistics\" cascade") << false;
    QTest::newRow("store: drop") << true << QStringLiteral("drop table \"Answers\"") << false;
    QTest::newRow("read: select") << false << QStringLiteral("select * from \"Statistics\"") << true;
    QTest::newRow("read: insert") << false << insert.arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                                  << false;
    QTest::newRow("read: update") << false << QStringLiteral("update \"Statistics\" set \"Prav\" = 50")
                                  << false;
    QTest::newRow("read: delete") << false << QStringLiteral("delete from \"Statistics\"") << false;
}

void LabStoreTest::rolesMayOnlyWhatTheyAreFor()
{
    QFETCH(bool, storing);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    db::Connection c;
    QString error;
    QVERIFY2(c.connectServer(storing ? m_server.storeLogin() : m_server.readLogin(), &error),
             qPrintable(error));
    QSqlQuery q(c.database());
    const bool ok = q.exec(sql);
    QVERIFY2(ok == allowed, qPrintable(q.lastError().text()));
    if (!ok)
        QVERIFY2(q.lastError().text().contains(QStringLiteral("must be owner")) ||
                     q.lastError().text().contains(QStringLiteral("permission denied")),
                 qPrintable(q.lastError().text()));
}

void LabStoreTest::thirtyStoresAtOnceLoseNothing()
{
    constexpr int kStores = 30;
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kStores; ++i)
        roots.push_back(makeRoot(m_server.labConf()));
    for (int i = 0; i < kStores; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(LAB_STORE_HELPER),
                 {roots[i]->path(), QStringLiteral("thirty-%1").arg(i), QString::number(i)});
        processes.push_back(std::move(p));
    }
    for (int i = 0; i < kStores; ++i) {
        QVERIFY(processes[i]->waitForFinished(120000));
        QVERIFY2(processes[i]->exitCode() == 0, processes[i]->readAllStandardError().constData());
        // Stored on the server, not kept on the PC.
        QCOMPARE(QString::fromUtf8(processes[i]->readAllStandardOutput()).trimmed(), QString());
        QCOMPARE(localCount(*roots[i], quiz::ResultsDatabase::queueTable()), 0);
    }
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" like 'thirty-%'")), kStores);
    QCOMPARE(
        serverCount(QStringLiteral("(select distinct \"FIO\", \"Prav\" from \"Statistics\" "
                                   "where \"FIO\" like 'thirty-%' and \"FIO\" = 'thirty-' || \"Prav\") t")),
        kStores);
    QCOMPARE(serverCount(QStringLiteral("\"Answers\" a join \"Statistics\" s using (\"RunId\") "
                                        "where s.\"FIO\" like 'thirty-%'")),
             kStores * 3);
}

void LabStoreTest::serverStoppedMidwayQueuesAndForwardsOnce()
{
    const auto root = makeRoot(m_server.labConf());
    quiz::ResultsDatabase db;
    db.useLab(lab::readSettings(root->filePath(QStringLiteral("Data/lab.conf"))));
    QString error;
    QVERIFY2(db.open(base(*root), &error), qPrintable(error));
    QVERIFY2(db.store(row(QStringLiteral("midway-1"), 10), &error), qPrintable(error));
    QVERIFY(db.notice().isEmpty());

    m_admin.disconnect();
    QVERIFY2(m_server.stop(&error), qPrintable(error));
    const bool stored = db.store(row(QStringLiteral("midway-2"), 20), &error);
    const QString notice = db.takeNotice();
    // The second store of a different program (the next start of Test) finds the server away too.
    const HelperRun away = helper({root->path(), QStringLiteral("--forward")});
    QString resumeError;
    const bool resumed = m_server.resume(&resumeError);
    QVERIFY2(resumed, qPrintable(resumeError));
    QVERIFY2(m_admin.connectServer(m_server.adminLogin(), &error), qPrintable(error));

    QVERIFY2(stored, qPrintable(error));
    QVERIFY2(notice.contains(QStringLiteral("сохранён на этом компьютере")), qPrintable(notice));
    QVERIFY2(notice.contains(m_server.settings().serverName()), qPrintable(notice));
    QCOMPARE(away.exitCode, 1);
    QVERIFY2(away.err.contains(QStringLiteral("недоступен")), qPrintable(away.err));
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueTable()), 1);
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueAnswersTable()), 3);
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'midway-2'")), 0);

    // The next start of Test sends what waits, exactly once.
    HelperRun start = helper({root->path(), QStringLiteral("--forward")});
    QCOMPARE(start.exitCode, 0);
    QCOMPARE(start.out, QStringLiteral("1"));
    start = helper({root->path(), QStringLiteral("--forward")});
    QCOMPARE(start.out, QStringLiteral("0"));
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'midway-2'")), 1);
    QCOMPARE(serverCount(QStringLiteral("\"Answers\" a join \"Statistics\" s using (\"RunId\") "
                                        "where s.\"FIO\" = 'midway-2'")),
             3);
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueTable()), 0);
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueAnswersTable()), 0);

    // The program that kept its connection over the restart stores on the fresh server.
    QVERIFY2(db.store(row(QStringLiteral("midway-3"), 30), &error), qPrintable(error));
    QVERIFY2(db.notice().isEmpty(), qPrintable(db.notice()));
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" like 'midway-%'")), 3);
}

void LabStoreTest::resultSentTwiceIsStoredOnce()
{
    // The server committed, then the PC died before the queue was cleared, or two programs send
    // one queued result: sending it again adds nothing.
    const auto root = makeRoot(m_server.labConf());
    const auto other = makeRoot(m_server.labConf());
    lab::Settings unusable = m_server.settings();
    unusable.error = QStringLiteral("held back");
    QString error;
    for (const auto* r : {root.get(), other.get()}) {
        quiz::ResultsDatabase db;
        db.useLab(unusable);
        QVERIFY2(db.open(base(*r), &error), qPrintable(error));
    }
    {
        quiz::ResultsDatabase db;
        db.useLab(unusable);
        QVERIFY2(db.open(base(*root), &error), qPrintable(error));
        QVERIFY2(db.store(row(QStringLiteral("twice"), 5), &error), qPrintable(error));
        QVERIFY(db.notice().contains(QStringLiteral("held back")));
    }
    {
        // The same queued result in the second file.
        db::Connection to;
        QVERIFY2(to.connect(base(*other), &error), qPrintable(error));
        QSqlQuery q(to.database());
        QVERIFY(q.exec(QStringLiteral("attach database '%1' as src").arg(base(*root))));
        for (const QString& table :
             {quiz::ResultsDatabase::queueTable(), quiz::ResultsDatabase::queueAnswersTable()})
            QVERIFY2(
                q.exec(QStringLiteral("insert into main.%1 select * from src.%1").arg(db::quoted(table))),
                qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("detach database src")));
    }

    quiz::LabForwarder first(m_server.settings(), base(*root));
    quiz::LabForwarder second(m_server.settings(), base(*other));
    int forwarded = 0;
    QVERIFY2(first.forwardQueued(&forwarded, &error), qPrintable(error));
    QCOMPARE(forwarded, 1);
    QVERIFY2(second.forwardQueued(&forwarded, &error), qPrintable(error));
    QCOMPARE(forwarded, 1);
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'twice'")), 1);
    QCOMPARE(serverCount(QStringLiteral("\"Answers\" a join \"Statistics\" s using (\"RunId\") "
                                        "where s.\"FIO\" = 'twice'")),
             3);
    QCOMPARE(first.queuedCount(), 0);
    QCOMPARE(second.queuedCount(), 0);
}

void LabStoreTest::refusedResultDoesNotHoldUpTheOthers()
{
    const auto root = makeRoot(m_server.labConf());
    lab::Settings unusable = m_server.settings();
    unusable.error = QStringLiteral("held back");
    QString error;
    {
        quiz::ResultsDatabase db;
        db.useLab(unusable);
        QVERIFY2(db.open(base(*root), &error), qPrintable(error));
        QVERIFY2(db.store(row(QStringLiteral("refused-first"), 5), &error), qPrintable(error));
        QVERIFY2(db.store(row(QStringLiteral("refused-second"), 6), &error), qPrintable(error));
    }
    {
        // A queued result the server cannot take: a count beyond its column.
        db::Connection local;
        QVERIFY2(local.connect(base(*root), &error), qPrintable(error));
        QSqlQuery q(local.database());
        QVERIFY(q.exec(QStringLiteral("update %1 set \"Prav\" = 99999 where \"FIO\" = 'refused-first'")
                           .arg(db::quoted(quiz::ResultsDatabase::queueTable()))));
    }
    quiz::LabForwarder forwarder(m_server.settings(), base(*root));
    int forwarded = 0;
    QVERIFY(!forwarder.forwardQueued(&forwarded, &error));
    QCOMPARE(forwarded, 1);
    QVERIFY2(error.contains(m_server.settings().serverName()), qPrintable(error));
    QCOMPARE(forwarder.queuedCount(), 1);
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'refused-second'")), 1);
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'refused-first'")), 0);
}

void LabStoreTest::errorsNameTheServer_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("wrong password") << "password";
    QTest::newRow("unknown role") << "role";
    QTest::newRow("unreachable") << "port";
    QTest::newRow("no such database") << "database";
    QTest::newRow("no table") << "table";
    QTest::newRow("reading as the storing role") << "permission";
}

void LabStoreTest::errorsNameTheServer()
{
    QFETCH(QString, what);
    db::ServerLogin login = m_server.storeLogin();
    QString error;
    if (what == QLatin1String("password"))
        login.password += QStringLiteral("x");
    else if (what == QLatin1String("role"))
        login.role += QStringLiteral("_nobody");
    else if (what == QLatin1String("port"))
        login.port = 1; // nothing listens there
    else if (what == QLatin1String("database"))
        login.database += QStringLiteral("_missing");
    db::Connection c;
    bool ok = c.connectServer(login, &error);
    if (what == QLatin1String("table")) {
        const QString empty = m_server.database + QStringLiteral("_empty");
        QVERIFY2(m_server.createEmptyDatabase(empty, &error), qPrintable(error));
        QVERIFY2(c.connectServer(m_server.adminLogin(empty), &error), qPrintable(error));
        ok = c.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), &error);
    } else if (what == QLatin1String("permission")) {
        // A statement the server refuses comes with its SQLSTATE, whatever the server's language.
        QVERIFY2(ok, qPrintable(error));
        QSqlQuery q(c.database());
        ok = q.exec(QStringLiteral("select \"FIO\" from \"Statistics\""));
        if (!ok)
            error = db::statementError(c, q.lastError());
    }
    QVERIFY(!ok);
    // A login the server turns away gives no SQLSTATE: all of them read as a connection not made.
    const QString expected =
        what == QLatin1String("permission")
            ? msg::text(msg::Id::ServerPermission).arg(login.serverName(), login.role)
        : what == QLatin1String("table")
            ? msg::text(msg::Id::ServerTableNotFound)
                  .arg(login.serverName(), m_server.database + QStringLiteral("_empty"),
                       QStringLiteral("Statistics"), m_server.adminLogin().role)
            : msg::text(msg::Id::ServerCannotConnect).arg(login.serverName(), login.database, login.role);
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    QVERIFY2(error.contains(login.serverName()), qPrintable(error));
    // The password is never part of a message.
    QVERIFY(!error.contains(login.password));
}

void LabStoreTest::noLabSettingKeepsResultsInBaseMdb()
{
    const auto root = makeRoot(QByteArray());
    const HelperRun run = helper({root->path(), QStringLiteral("no-lab"), QStringLiteral("40")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString());
    QCOMPARE(localCount(*root, QStringLiteral("Statistics")), 1);
    QCOMPARE(localCount(*root, QStringLiteral("Answers")), 3);
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueTable()), -1); // never made
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'no-lab'")), 0);
}

void LabStoreTest::brokenLabSettingKeepsResultInQueue()
{
    const auto root = makeRoot(QByteArray("[server]\nport=5432\ndatabase=results\n"));
    HelperRun run = helper({root->path(), QStringLiteral("broken-conf"), QStringLiteral("12")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("сохранён на этом компьютере")), qPrintable(run.out));
    QVERIFY2(run.out.contains(root->filePath(QStringLiteral("Data/lab.conf"))), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("server/host")), qPrintable(run.out));
    QCOMPARE(localCount(*root, quiz::ResultsDatabase::queueTable()), 1);
    QCOMPARE(localCount(*root, QStringLiteral("Statistics")), 0);

    // Mended, the setting lets the next start send the result.
    QFile conf(root->filePath(QStringLiteral("Data/lab.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(m_server.labConf());
    conf.close();
    run = helper({root->path(), QStringLiteral("--forward")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("1"));
    QCOMPARE(serverCount(QStringLiteral("\"Statistics\" where \"FIO\" = 'broken-conf'")), 1);
}

QTEST_GUILESS_MAIN(LabStoreTest)
#include "tst_labstore.moc"
