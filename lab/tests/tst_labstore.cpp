// Test's side of lab mode: runs started on the server, answered, kept in the local queue and
// sent until the server has graded and stored them, exactly once; a server that is away, frozen
// or refuses never loses a run and never holds a caller past its deadline.
#include "labclient.h"
#include "labqueue.h"
#include "labserver.h"
#include "messages.h"
#include "resultstore.h"
#include "schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace cb;

// Each slot works against the one LabServer made in initTestCase, with each PC played by a fresh
// temporary root, and checks the server's side through the admin client.
class LabStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Skips the whole class when no lab server is at hand; otherwise every later slot can rely on
    // a running server and a connected admin client.
    void initTestCase();
    void runIsGradedAndStoredOnServer();
    void thirtyRunsAtOnceLoseNothing();
    void serverAwayKeepsAnswersAndSubmitsOnce();
    void answerLostAfterCommitIsNotStoredTwice();
    void refusedRunIsSetAsideAfterTries();
    void anotherAccountSendsQueuedRunAsAnswered();
    void earlierVersionQueueRowIsSent();
    void frozenServerEndsAtDeadline_data();
    void frozenServerEndsAtDeadline();
    void errorsNameTheServer_data();
    void errorsNameTheServer();
    void unusableLabSettingDoesNotStart();
    void storeIsRefusedInLabMode();
    void noLabSettingKeepsResultsInBaseMdb();

private:
    // A fresh installation root with Data/Base.mdb and, unless conf is null, Data/lab.conf.
    std::unique_ptr<QTemporaryDir> makeRoot(const QByteArray& conf);
    // Path of the PC's results database, which both the lab queue and local results live in.
    static QString base(const QTemporaryDir& root) { return root.filePath(QStringLiteral("Data/Base.mdb")); }
    // Counts rows on the server. Callers pass a table and its condition as one fragment, e.g.
    // public."Statistics" where "FIO" = 'midway'.
    qint64 serverCount(const QString& where);
    // Returns -2 when the database cannot be opened or queried, and -1 when the table does not
    // exist. This tells a queue that was never made apart from one that was emptied.
    static qint64 localCount(const QTemporaryDir& root, const QString& table);
    using HelperRun = ProgramRun;
    // Runs the store helper program. Callers pass either the root, a name and comma-separated
    // choices, or the root and --forward; they compare its exit code and printed output.
    static HelperRun helper(const QStringList& args);
    // Starts a run on the server with the store login, giving the run id and secret that
    // answered() tags.
    lab::RunStart start(const QString& fio);
    // Queues a run on the PC under root as Test does when the test finishes.
    static void queue(const QTemporaryDir& root, const lab::Settings& settings, const quiz::LabRun& run);
    // Builds ten comma-separated choices, the first `correct` of them 1 (the key) and the rest 2.
    // For example, choices(3) is "1,1,1,2,2,2,2,2,2,2".
    static QString choices(int correct);
    // A run answered with choices, as Test keeps it: id, choices and their tag.
    static quiz::LabRun answered(const lab::RunStart& run, const QList<int>& choices);

    // One server for all slots. Slots tell their rows apart by FIO, since rows from earlier slots
    // stay on the server.
    LabServer m_server;
    // Kept connected between slots so that serverCount and exec can read any table.
    // serverAwayKeepsAnswersAndSubmitsOnce drops and restores it around a stop.
    std::unique_ptr<lab::Client> m_admin;
};

void LabStoreTest::initTestCase()
{
    LAB_SERVER_OR_SKIP();
    QString error;
    // Creates the server with a verbose flag and a runs_per_hour value passed straight through as
    // server options.
    QVERIFY2(m_server.create(&error, {QStringLiteral("-v"), QStringLiteral("runs_per_hour=100000")}),
             qPrintable(error));
    // Connected once here; every server-side count in the slots goes through it.
    m_admin = std::make_unique<lab::Client>(m_server.adminLogin());
    lab::CallError callError;
    QVERIFY2(m_admin->connect(&callError), qPrintable(callError.message));
    // Ten questions, all keyed A.
    QVERIFY2(m_server.loadKeys(QList<int>(10, 1), &error), qPrintable(error));
}

// Uses qFatal rather than QVERIFY, because QVERIFY returns from a function and this one must
// return a value.
std::unique_ptr<QTemporaryDir> LabStoreTest::makeRoot(const QByteArray& conf)
{
    auto root = std::make_unique<QTemporaryDir>();
    QDir(root->path()).mkpath(QStringLiteral("Data"));
    QString error;
    if (!schema::ensureResultsDatabase(base(*root), &error))
        qFatal("%s", qPrintable(error));
    // An empty QByteArray() is null, so noLabSettingKeepsResultsInBaseMdb gets no lab.conf at all,
    // while a non-null conf is written even if it is incomplete.
    if (!conf.isNull()) {
        QFile f(root->filePath(QStringLiteral("Data/lab.conf")));
        // A short write counts as a failure too, so a truncated conf never reaches the helper.
        if (!f.open(QIODevice::WriteOnly) || f.write(conf) != conf.size())
            qFatal("cannot write lab.conf");
    }
    return root;
}

qint64 LabStoreTest::serverCount(const QString& where)
{
    return countRows(*m_admin, where);
}

qint64 LabStoreTest::localCount(const QTemporaryDir& root, const QString& table)
{
    db::Connection c;
    // Connection failure maps to -2, the same as a failed query, so callers can only tell "no
    // table" (-1) apart from errors.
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
    // LAB_STORE_HELPER is a path fixed at build time; runProgram gathers the exit code, stdout and
    // stderr that the slots compare.
    return runProgram(QStringLiteral(LAB_STORE_HELPER), args);
}

lab::RunStart LabStoreTest::start(const QString& fio)
{
    lab::RunStart run;
    lab::CallError error;
    // A new Client per call, so starting runs never shares or disturbs m_admin's connection.
    if (!lab::Client(m_server.storeLogin()).startRun(fio, &run, &error))
        qFatal("start_run: %s", qPrintable(error.message));
    return run;
}

void LabStoreTest::queue(const QTemporaryDir& root, const lab::Settings& settings, const quiz::LabRun& run)
{
    quiz::ResultsDatabase db;
    // Lab mode must be set before open(), so that queueLabRun writes the lab queue table of this
    // root.
    db.useLab(settings);
    QString error;
    if (!db.open(base(root), &error) || !db.queueLabRun(run, &error))
        qFatal("%s", qPrintable(error));
}

quiz::LabRun LabStoreTest::answered(const lab::RunStart& run, const QList<int>& choices)
{
    // The tag is computed from the run's id, its secret and exactly these choices; the fourth
    // member is left default.
    return {run.runId, choices, lab::runTag(run.runId, run.secret, choices), {}};
}

QString LabStoreTest::choices(int correct)
{
    QStringList c;
    for (int i = 0; i < 10; ++i)
        c << (i < correct ? QStringLiteral("1") : QStringLiteral("2"));
    return c.join(QLatin1Char(','));
}

void LabStoreTest::runIsGradedAndStoredOnServer()
{
    const auto root = makeRoot(m_server.labConf());
    // Only six choices for ten questions: the remaining four are sent as unanswered.
    const HelperRun run =
        helper({root->path(), QStringLiteral("Әлия Серікова"), QStringLiteral("1,1,1,2,0,1")});
    QCOMPARE(run.exitCode, 0);
    // Choices 1,1,1,2,0,1 against ten questions all keyed 1 give 4 right (positions 1, 2, 3 and
    // 6). The last number, 2, matches the Ocenka read at 534.
    QCOMPARE(run.out, QStringLiteral("4 46 2"));
    QList<QStringList> rows;
    lab::CallError error;
    QVERIFY2(m_admin->exec(QStringLiteral("select \"Prav\", \"NePrav\", \"Ocenka\", \"RunId\" from "
                                          "public.\"Statistics\" where \"FIO\" = $1"),
                           {QStringLiteral("Әлия Серікова")}, &rows, &error),
             qPrintable(error.message));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.at(0).at(0), QStringLiteral("4"));
    QCOMPARE(rows.at(0).at(2), QStringLiteral("2"));
    const QString runId = rows.at(0).at(3);
    // All ten questions get an Answers row, answered or not.
    QCOMPARE(serverCount(QStringLiteral("public.\"Answers\" where \"RunId\" = '%1'").arg(runId)), 10);
    // Five null choices: the explicit 0 at position 5 plus the four choices never sent (positions
    // 7 to 10).
    QCOMPARE(
        serverCount(
            QStringLiteral("public.\"Answers\" where \"RunId\" = '%1' and \"Choice\" is null").arg(runId)),
        5);
    // Nothing stays on the PC, and nothing was graded there.
    QCOMPARE(localCount(*root, QStringLiteral("Statistics")), 0);
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), 0);
}

void LabStoreTest::thirtyRunsAtOnceLoseNothing()
{
    // PC i answers i % 11 questions right (0 to 10), and its FIO ends in that number. For example,
    // i = 13 gives "thirty-2", choices(2), and the expected output "2 48 2".
    constexpr int kPcs = 30;
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kPcs; ++i)
        roots.push_back(makeRoot(m_server.labConf()));
    // Every helper is started before any is waited for, so the thirty runs reach the server at the
    // same time.
    for (int i = 0; i < kPcs; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(LAB_STORE_HELPER),
                 {roots[i]->path(), QStringLiteral("thirty-%1").arg(i % 11), choices(i % 11)});
        processes.push_back(std::move(p));
    }
    for (int i = 0; i < kPcs; ++i) {
        // Up to two minutes per helper, since all thirty compete for the server at once.
        QVERIFY(processes[i]->waitForFinished(120000));
        QVERIFY2(processes[i]->exitCode() == 0, processes[i]->readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(processes[i]->readAllStandardOutput()).trimmed(),
                 QStringLiteral("%1 %2 2").arg(i % 11).arg(50 - i % 11));
        QCOMPARE(localCount(*roots[i], quiz::LabQueue::table()), 0);
    }
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" like 'thirty-%'")), kPcs);
    // Several PCs share an FIO (i and i + 11 both give "thirty-2"). This checks that each stored
    // Prav still matches its name's number, so no run got another run's grade.
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" like 'thirty-%' "
                                        "and \"FIO\" <> 'thirty-' || \"Prav\"")),
             0);
    // Ten Answers rows for each of the thirty runs, joined through RunId, so no run lost or gained
    // answers.
    QCOMPARE(serverCount(QStringLiteral("public.\"Answers\" a join public.\"Statistics\" s using (\"RunId\") "
                                        "where s.\"FIO\" like 'thirty-%'")),
             kPcs * 10);
}

void LabStoreTest::serverAwayKeepsAnswersAndSubmitsOnce()
{
    const auto root = makeRoot(m_server.labConf());
    const lab::RunStart run = start(QStringLiteral("midway"));
    // The admin connection is dropped before the stop and made again at 591, after the resume.
    m_admin->disconnect();
    QString error;
    QVERIFY2(m_server.stop(&error), qPrintable(error));
    // The test finishes while the server is away: the answers wait on the PC.
    queue(*root, m_server.settings(), answered(run, {1, 1, 1, 1, 1, 1, 1, 2, 2, 0}));
    quiz::LabForwarder away(m_server.settings(), base(*root));
    int forwarded = -1;
    // Called while the server is stopped. Its result and error are kept and checked only after
    // resume(), so a failed check cannot return with the server still stopped.
    const bool sentAway = away.forwardQueued(&forwarded, &error);
    const QString awayError = error;
    QString resumeError;
    QVERIFY2(m_server.resume(&resumeError), qPrintable(resumeError));
    lab::CallError callError;
    QVERIFY2(m_admin->connect(&callError), qPrintable(callError.message));

    QVERIFY(!sentAway);
    QCOMPARE(forwarded, 0);
    // The forwarder's message says the server is unreachable and names which server.
    QVERIFY2(awayError.contains(QStringLiteral("недоступен")), qPrintable(awayError));
    QVERIFY2(awayError.contains(m_server.settings().serverName()), qPrintable(awayError));
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), 1);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'midway'")), 0);

    // The next start of Test sends what waits, exactly once.
    HelperRun next = helper({root->path(), QStringLiteral("--forward")});
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.out, QStringLiteral("1"));
    next = helper({root->path(), QStringLiteral("--forward")});
    QCOMPARE(next.out, QStringLiteral("0"));
    QList<QStringList> rows;
    QVERIFY2(m_admin->exec(QStringLiteral("select \"Prav\", \"Ocenka\" from public.\"Statistics\" "
                                          "where \"FIO\" = 'midway'"),
                           {}, &rows, &callError),
             qPrintable(callError.message));
    // Choices 1 ×7, 2, 2, 0 give 7 right and grade 2, stored as one row.
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("7"), QStringLiteral("2")}}));
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), 0);
}

void LabStoreTest::answerLostAfterCommitIsNotStoredTwice()
{
    // The server stored the run but its answer never reached the PC: the run is still queued.
    const auto root = makeRoot(m_server.labConf());
    // Plays a commit whose answer was lost: the run is queued and also already submitted directly
    // with the same tag.
    const lab::RunStart run = start(QStringLiteral("lost-answer"));
    const QList<int> given(10, 1);
    const quiz::LabRun kept = answered(run, given);
    queue(*root, m_server.settings(), kept);
    lab::CallError failure;
    QVERIFY2(lab::Client(m_server.storeLogin()).submitRun(run.runId, given, kept.tag, &failure),
             qPrintable(failure.message));
    quiz::LabForwarder forwarder(m_server.settings(), base(*root));
    QString error;
    int forwarded = -1;
    // forwardQueued still succeeds. It reports 0 forwarded, as it stored nothing new, yet it drops
    // the run from the queue and still learns its grade.
    QVERIFY2(forwarder.forwardQueued(&forwarded, &error), qPrintable(error));
    QCOMPARE(forwarded, 0);
    QCOMPARE(forwarder.queuedCount(), 0);
    QCOMPARE(forwarder.setAsideCount(), 0);
    // Ten choices of 1 against ten keys of 1 give 10 right, taken from the server's stored run.
    QCOMPARE(forwarder.grades().value(run.runId).prav, 10);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'lost-answer'")), 1);
}

void LabStoreTest::refusedRunIsSetAsideAfterTries()
{
    const auto root = makeRoot(m_server.labConf());
    const lab::RunStart bad = start(QStringLiteral("refused"));
    const lab::RunStart good = start(QStringLiteral("after-refused"));
    // A tag that does not match: the server refuses it whatever is tried.
    quiz::LabRun badRun = answered(bad, QList<int>(10, 1));
    // The tag is made for all-2 choices but sent with all-1 choices, so no try can pass the
    // server's check.
    badRun.tag = answered(bad, QList<int>(10, 2)).tag;
    queue(*root, m_server.settings(), badRun);
    queue(*root, m_server.settings(), answered(good, QList<int>(10, 1)));
    quiz::LabForwarder forwarder(m_server.settings(), base(*root));
    QString error;
    int forwarded = 0;
    // The call fails because of the refused run, yet it still reports the good run as forwarded.
    // One refusal does not hold back the runs queued after it.
    QVERIFY(!forwarder.forwardQueued(&forwarded, &error));
    QCOMPARE(forwarded, 1);
    QVERIFY2(error.contains(m_server.settings().serverName()), qPrintable(error));
    QVERIFY(forwarder.refused().contains(bad.runId));
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'after-refused'")), 1);
    // The first call was try 1, so this loop makes tries 2 through kLabRunTries. The bad run stays
    // queued until the last of them.
    for (int i = 2; i <= quiz::kLabRunTries; ++i) {
        QCOMPARE(forwarder.queuedCount(), 1);
        QVERIFY(!forwarder.forwardQueued(&forwarded, &error));
    }
    // Set aside: kept on the PC, no longer sent.
    QCOMPARE(forwarder.queuedCount(), 0);
    QCOMPARE(forwarder.setAsideCount(), 1);
    // With nothing left to send, forwardQueued succeeds, and the set-aside run is never sent.
    QVERIFY2(forwarder.forwardQueued(&forwarded, &error), qPrintable(error));
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'refused'")), 0);
}

void LabStoreTest::anotherAccountSendsQueuedRunAsAnswered()
{
    // The owner's test finished while the server was away: the run waits in the PC's Base.mdb.
    const auto root = makeRoot(m_server.labConf());
    const lab::RunStart run = start(QStringLiteral("owner"));
    // Three choices match the key of 1, so the run is stored with Prav 3 and grade 2 whoever sends
    // it.
    const QList<int> given{1, 1, 1, 2, 2, 2, 2, 2, 0, 0};
    queue(*root, m_server.settings(), answered(run, given));

    // Another account reads the queue's row, as Base.mdb is shared by the PC's accounts.
    QString runId, choicesKept, tag, secret;
    {
        db::Connection c;
        QVERIFY(c.connect(base(*root)));
        QSqlQuery q(c.database());
        QVERIFY(
            q.exec(QStringLiteral("select \"RunId\", \"Choices\", \"Tag\", \"Secret\" from \"LabRuns\"")));
        QVERIFY(q.next());
        runId = q.value(0).toString();
        choicesKept = q.value(1).toString();
        tag = q.value(2).toString();
        secret = q.value(3).toString();
    }
    QCOMPARE(runId, run.runId);
    // The queue row keeps no secret, and the secret does not appear inside the tag, so another
    // account reading Base.mdb cannot rebuild a tag for other choices.
    QVERIFY(secret.isEmpty());
    QVERIFY(!tag.contains(run.secret));
    QList<int> kept;
    for (const QString& c : choicesKept.split(QLatin1Char(',')))
        kept << c.toInt();
    QCOMPARE(kept, given);
    // It cannot send better answers, nor submit with the tag as a secret...
    lab::Client thief(m_server.storeLogin());
    lab::CallError failure;
    // All-1 choices with the kept tag are refused with SQL state LB002, so the tag binds the
    // choices that were really given.
    QVERIFY(!thief.submitRun(runId, QList<int>(10, 1), tag, &failure));
    QCOMPARE(failure.sqlState, QStringLiteral("LB002"));
    QVERIFY(!thief.submitRun(runId, QList<int>(10, 2), tag, &failure));
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'owner'")), 0);
    // ...only send the run as it was answered.
    QVERIFY2(thief.submitRun(runId, kept, tag, &failure), qPrintable(failure.message));

    // The owner's next start finds it stored, graded as answered, and the queue empties.
    quiz::LabForwarder forwarder(m_server.settings(), base(*root));
    QString error;
    // A null count pointer is accepted. The run is already on the server, so the owner's queue
    // just empties, with the grade read back.
    QVERIFY2(forwarder.forwardQueued(nullptr, &error), qPrintable(error));
    QCOMPARE(forwarder.queuedCount(), 0);
    QCOMPARE(forwarder.setAsideCount(), 0);
    QCOMPARE(forwarder.grades().value(run.runId).prav, 3);
    QList<QStringList> rows;
    QVERIFY2(m_admin->exec(QStringLiteral("select \"Prav\", \"Ocenka\" from public.\"Statistics\" "
                                          "where \"FIO\" = 'owner'"),
                           {}, &rows, &failure),
             qPrintable(failure.message));
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("3"), QStringLiteral("2")}}));
}

void LabStoreTest::earlierVersionQueueRowIsSent()
{
    // A queue as the earlier version kept it: the run's secret and its choices, no tag.
    const auto root = makeRoot(m_server.labConf());
    const lab::RunStart run = start(QStringLiteral("earlier-queue"));
    {
        db::Connection c;
        QVERIFY(c.connect(base(*root)));
        QSqlQuery q(c.database());
        // The earlier layout has a Secret column and no Tag column, which the forwarder must still
        // read.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TABLE \"LabRuns\" (\"RunId\" TEXT NOT NULL PRIMARY KEY, \"Secret\" TEXT NOT NULL, "
            "\"Choices\" TEXT NOT NULL, \"Tries\" INTEGER NOT NULL DEFAULT 0, "
            "\"SetAside\" INTEGER NOT NULL DEFAULT 0, \"LastError\" TEXT, \"Queued\" TEXT)")));
        q.prepare(
            QStringLiteral("insert into \"LabRuns\" (\"RunId\", \"Secret\", \"Choices\") values (?, ?, ?)"));
        q.addBindValue(run.runId);
        q.addBindValue(run.secret);
        q.addBindValue(QStringLiteral("1,1,1,1,1,0,2,2,2,2"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    quiz::LabForwarder forwarder(m_server.settings(), base(*root));
    QString error;
    int forwarded = 0;
    // From the secret and choices 1,1,1,1,1,0,2,2,2,2 the run is stored with 5 right; the 0 counts
    // as unanswered.
    QVERIFY2(forwarder.forwardQueued(&forwarded, &error), qPrintable(error));
    QCOMPARE(forwarded, 1);
    QCOMPARE(forwarder.grades().value(run.runId).prav, 5);
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), 0);
    QCOMPARE(
        serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'earlier-queue' and \"Prav\" = 5")),
        1);
    // And the table now keeps tags: a new run goes in beside.
    const lab::RunStart next = start(QStringLiteral("earlier-queue-next"));
    queue(*root, m_server.settings(), answered(next, QList<int>(10, 1)));
    // A count of 1 means the old row is gone and the newly tagged run fits in the same table.
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), 1);
}

void LabStoreTest::frozenServerEndsAtDeadline_data()
{
    QTest::addColumn<bool>("wholeServer");
    QTest::newRow("session stopped") << false;
    QTest::newRow("server stopped") << true;
}

void LabStoreTest::frozenServerEndsAtDeadline()
{
    QFETCH(bool, wholeServer);
    // Both limits of this client are set to 1000, and the slot expects its call to fail within 6
    // s.
    lab::Client client(m_server.storeLogin(), 1000, 1000);
    qint64 pid = 0;
    if (wholeServer) {
        // The first line of PostgreSQL's postmaster.pid holds the postmaster's process id;
        // stopping it freezes the whole server.
        QFile file(qEnvironmentVariable("COURSEBOOK_LAB_SERVER_DIR") +
                   QStringLiteral("/data/postmaster.pid"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        pid = file.readLine().trimmed().toLongLong();
    } else {
        QList<QStringList> rows;
        lab::CallError error;
        // The id of this client's own session. Only that backend is stopped, while the server
        // keeps running.
        QVERIFY2(client.exec(QStringLiteral("select pg_backend_pid()"), {}, &rows, &error),
                 qPrintable(error.message));
        pid = rows.at(0).at(0).toLongLong();
    }
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
    QElapsedTimer timer;
    timer.start();
    lab::RunStart run;
    lab::CallError error;
    const bool ok = client.startRun(QStringLiteral("frozen"), &run, &error);
    const qint64 took = timer.elapsed();
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY(!ok);
    QCOMPARE(error.outcome, lab::Outcome::Unreachable);
    QVERIFY2(error.message.contains(m_server.settings().serverName()), qPrintable(error.message));
    QVERIFY2(took < 6000, qPrintable(QString::number(took)));
}

void LabStoreTest::errorsNameTheServer_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("outcome");
    QTest::newRow("teacher's wrong password") << "password" << int(lab::Outcome::PasswordRefused);
    QTest::newRow("unknown role") << "role" << int(lab::Outcome::PasswordRefused);
    QTest::newRow("unreachable") << "port" << int(lab::Outcome::Unreachable);
    QTest::newRow("no such database") << "database" << int(lab::Outcome::NoDatabase);
    QTest::newRow("no questions loaded") << "questions" << int(lab::Outcome::NoQuestions);
}

void LabStoreTest::errorsNameTheServer()
{
    QFETCH(QString, what);
    QFETCH(int, outcome);
    db::ServerLogin login = m_server.storeLogin();
    // Declared outside the branch so that the empty server outlives the startRun call that uses
    // its login.
    LabServer empty;
    QString setupError;
    if (what == QLatin1String("password"))
        login = m_server.readLogin(), login.password += QStringLiteral("x");
    else if (what == QLatin1String("role"))
        login.role += QStringLiteral("_nobody");
    else if (what == QLatin1String("port"))
        login.port = 1; // nothing listens there
    else if (what == QLatin1String("database"))
        login.database += QStringLiteral("_missing");
    else if (what == QLatin1String("questions")) {
        QVERIFY2(empty.create(&setupError), qPrintable(setupError));
        login = empty.storeLogin();
    }
    lab::RunStart run;
    lab::CallError error;
    // Each row changes one field of a working login, so the failure's outcome comes from that
    // field alone.
    QVERIFY(!lab::Client(login).startRun(QStringLiteral("x"), &run, &error));
    QCOMPARE(int(error.outcome), outcome);
    QVERIFY2(error.message.contains(login.serverName()), qPrintable(error.message));
    // Skipped for empty passwords, since every message contains the empty string. Otherwise the
    // message must never echo the password.
    QVERIFY(login.password.isEmpty() || !error.message.contains(login.password));
}

void LabStoreTest::unusableLabSettingDoesNotStart()
{
    // The conf has a port and a database but no host, so it cannot be used.
    const auto root = makeRoot(QByteArray("[server]\nport=5432\ndatabase=results\n"));
    const HelperRun run = helper({root->path(), QStringLiteral("broken-conf"), choices(10)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Тест не начат")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("server/host")), qPrintable(run.err));
    // -1 means the queue table was never made, so the test did not start and nothing was queued.
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), -1);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'broken-conf'")), 0);
}

void LabStoreTest::storeIsRefusedInLabMode()
{
    // No grade made on the PC reaches anything in a lab.
    const auto root = makeRoot(m_server.labConf());
    quiz::ResultsDatabase db;
    db.useLab(m_server.settings());
    QString error;
    QVERIFY2(db.open(base(*root), &error), qPrintable(error));
    quiz::ResultRow row;
    row.fio = QStringLiteral("local grade");
    row.correctCount = 50;
    row.grade = 5;
    row.date = QDate::currentDate();
    // In lab mode a locally graded row is refused, with a message about the server, and stored
    // neither locally nor on the server.
    QVERIFY(!db.store(row, &error));
    QVERIFY2(error.contains(QStringLiteral("сервер")), qPrintable(error));
    QCOMPARE(localCount(*root, QStringLiteral("Statistics")), 0);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'local grade'")), 0);
}

void LabStoreTest::noLabSettingKeepsResultsInBaseMdb()
{
    const auto root = makeRoot(QByteArray());
    quiz::ResultsDatabase db;
    QString error;
    QVERIFY2(db.open(base(*root), &error), qPrintable(error));
    quiz::ResultRow row;
    row.fio = QStringLiteral("no-lab");
    row.correctCount = 40;
    row.grade = 4;
    row.date = QDate::currentDate();
    // Two answer rows, which appear as the two Answers rows counted at 877.
    row.answers = {{1, 1, 1}, {2, 2, 3}};
    QVERIFY2(db.store(row, &error), qPrintable(error));
    QCOMPARE(localCount(*root, QStringLiteral("Statistics")), 1);
    QCOMPARE(localCount(*root, QStringLiteral("Answers")), 2);
    // Without lab.conf nothing ever creates the lab queue table.
    QCOMPARE(localCount(*root, quiz::LabQueue::table()), -1); // never made
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"FIO\" = 'no-lab'")), 0);
}

QTEST_GUILESS_MAIN(LabStoreTest)
#include "tst_labstore.moc"
