// The results server as lab-setup.sql makes it, tried as a student holding Data/lab.conf would:
// the storing role can start and submit runs and nothing else, the server grades by the test
// program's rule, and nothing the role may change about itself stops the other PCs.
#include "labclient.h"
#include "labqueue.h"
#include "labserver.h"
#include "schema.h"
#include "testengine.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>

using namespace cb;

class LabServerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storingRoleIsRefused_data();
    void storingRoleIsRefused();
    void readingRoleReadsKeysResultsAndRefusals();
    void gradesByTheTestProgramsRule_data();
    void gradesByTheTestProgramsRule();
    void lateRunIsStoredAndMarked();
    void noKeyOracle_data();
    void noKeyOracle();
    void queuedRowSendsOnlyAsAnswered();
    void runCapRefusesAndRecords();
    void lockOutAttemptsDoNotStopOtherPCs_data();
    void lockOutAttemptsDoNotStopOtherPCs();
    void sessionSettingsDoNotChangeResults_data();
    void sessionSettingsDoNotChangeResults();
    void otherSessionsSeeNoValues_data();
    void otherSessionsSeeNoValues();
    void fullRoleLeavesTeacherIn();
    void slowServerIsWaitedFor();
    void setupAgainKeepsRows();
    void upgradeKeepsRowsAndTakesInsertAway();
    void upgradeFromGradingSubmitKeepsRows();

private:
    qint64 adminCount(const QString& sql);
    lab::RunStart start(const QString& fio);
    static QList<int> choicesFor(int correct, int count = 50);
    // The tag of a run for a choices text of any form (lab::runTag() makes it for a list).
    static QString tagFor(const QString& runId, const QString& secret, const QString& choices);
    // Submits as Test does (choices with their tag), then asks the grade.
    bool submit(lab::Client& client, const lab::RunStart& run, const QList<int>& choices,
                lab::RunGrade* grade, lab::CallError* error = nullptr);

    LabServer m_server;
    std::unique_ptr<lab::Client> m_admin;
};

void LabServerTest::initTestCase()
{
    LAB_SERVER_OR_SKIP();
    QString error;
    // The run cap is tried on its own below; here every test starts runs from 127.0.0.1.
    QVERIFY2(m_server.create(&error, {QStringLiteral("-v"), QStringLiteral("runs_per_hour=100000")}),
             qPrintable(error));
    m_admin = std::make_unique<lab::Client>(m_server.adminLogin());
    lab::CallError callError;
    QVERIFY2(m_admin->connect(&callError), qPrintable(callError.message));
    QVERIFY2(m_server.loadKeys(QList<int>(50, 1), &error), qPrintable(error));
}

qint64 LabServerTest::adminCount(const QString& sql)
{
    return countRows(*m_admin, sql);
}

lab::RunStart LabServerTest::start(const QString& fio)
{
    lab::Client client(m_server.storeLogin());
    lab::RunStart run;
    lab::CallError error;
    if (!client.startRun(fio, &run, &error))
        qFatal("start_run: %s", qPrintable(error.message));
    return run;
}

QList<int> LabServerTest::choicesFor(int correct, int count)
{
    // Keys are all A; the first `correct` questions answer A, the rest B or none in turn.
    QList<int> choices;
    for (int i = 0; i < count; ++i)
        choices << (i < correct ? 1 : (i % 2 ? 2 : 0));
    return choices;
}

QString LabServerTest::tagFor(const QString& runId, const QString& secret, const QString& choices)
{
    const QByteArray key = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(QMessageAuthenticationCode::hash((runId + QLatin1Char(':') + choices).toUtf8(),
                                                                key, QCryptographicHash::Sha256)
                                   .toHex());
}

bool LabServerTest::submit(lab::Client& client, const lab::RunStart& run, const QList<int>& choices,
                           lab::RunGrade* grade, lab::CallError* error)
{
    const QString tag = lab::runTag(run.runId, run.secret, choices);
    return client.submitRun(run.runId, choices, tag, error) && client.runGrade(run.runId, tag, grade, error);
}

void LabServerTest::storingRoleIsRefused_data()
{
    QTest::addColumn<QString>("sql");
    // :run and :secret stand for a fresh run of this role, :done for one submitted already.
    QTest::newRow("read results") << QStringLiteral("select * from public.\"Statistics\"");
    QTest::newRow("read answers") << QStringLiteral("select * from public.\"Answers\"");
    QTest::newRow("read keys") << QStringLiteral("select key from lab.questions");
    QTest::newRow("read runs") << QStringLiteral("select secret_hash from lab.runs");
    QTest::newRow("read refusals") << QStringLiteral("select * from lab.refusals");
    QTest::newRow("forge a grade") << QStringLiteral(
        "insert into public.\"Statistics\" (\"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", \"RunId\") "
        "values ('x', 50, 0, 5, gen_random_uuid())");
    QTest::newRow("forge answers") << QStringLiteral(
        "insert into public.\"Answers\" (\"RunId\", \"Question\", \"Choice\", \"Key\") values (':run', 1, 1, "
        "1)");
    QTest::newRow("change a grade") << QStringLiteral("update public.\"Statistics\" set \"Ocenka\" = 5");
    QTest::newRow("delete results") << QStringLiteral("delete from public.\"Statistics\"");
    QTest::newRow("truncate") << QStringLiteral("truncate public.\"Answers\"");
    QTest::newRow("forge a run") << QStringLiteral(
        "insert into lab.runs (run_id, started_at, secret_hash, keys) "
        "values (gen_random_uuid(), now(), sha256('x'), '{1}')");
    QTest::newRow("reopen a run") << QStringLiteral("update lab.runs set submitted_at = null");
    QTest::newRow("load keys") << QStringLiteral(
        "insert into lab.questions (number, title, key) values (51, 'x', 1)");
    QTest::newRow("change the cap") << QStringLiteral("update lab.settings set runs_per_hour = 1000");
    QTest::newRow("sequence") << QStringLiteral("select nextval('public.\"Statistics_rowid_seq\"')");
    QTest::newRow("temporary table") << QStringLiteral("create temporary table t (a int)");
    QTest::newRow("table in public") << QStringLiteral("create table public.t (a int)");
    QTest::newRow("schema") << QStringLiteral("create schema s");
    QTest::newRow("large object: lo_creat") << QStringLiteral("select lo_creat(-1)");
    QTest::newRow("large object: lo_create") << QStringLiteral("select lo_create(0)");
    QTest::newRow("large object: lo_from_bytea") << QStringLiteral("select lo_from_bytea(0, 'x')");
    QTest::newRow("large object: lo_import") << QStringLiteral("select lo_import('/etc/hostname')");
    QTest::newRow("cancel other sessions") << QStringLiteral("select pg_cancel_backend(pg_backend_pid())");
    QTest::newRow("end other sessions") << QStringLiteral("select pg_terminate_backend(pg_backend_pid())");
    // :tag(TEXT) stands for the run's tag over the choices TEXT, :c50 for 50 choices A.
    QTest::newRow("unknown run") << QStringLiteral(
        "select lab.submit_run(gen_random_uuid(), ':c50', ':tag(:c50)')");
    QTest::newRow("tag of other choices")
        << QStringLiteral("select lab.submit_run(':run', ':c50', ':tag(:c49,2)')");
    QTest::newRow("tag changed") << QStringLiteral(
        "select lab.submit_run(':run', ':c50', ':tag(:c50)' || '0')");
    QTest::newRow("secret for a tag") << QStringLiteral("select lab.submit_run(':run', ':c50', ':secret')");
    QTest::newRow("no tag") << QStringLiteral("select lab.submit_run(':run', ':c50', null)");
    QTest::newRow("submit twice") << QStringLiteral(
        "select lab.submit_run(':done', ':donechoices', ':donetag')");
    QTest::newRow("too few choices") << QStringLiteral("select lab.submit_run(':run', ':c49', ':tag(:c49)')");
    QTest::newRow("too many choices")
        << QStringLiteral("select lab.submit_run(':run', ':c50,1', ':tag(:c50,1)')");
    QTest::newRow("no choices") << QStringLiteral("select lab.submit_run(':run', '', ':tag()')");
    QTest::newRow("null choices") << QStringLiteral("select lab.submit_run(':run', null, ':tag()')");
    QTest::newRow("choice 6") << QStringLiteral("select lab.submit_run(':run', '6,:c49', ':tag(6,:c49)')");
    QTest::newRow("choice -1") << QStringLiteral("select lab.submit_run(':run', '-1,:c49', ':tag(-1,:c49)')");
    QTest::newRow("choice NULL") << QStringLiteral(
        "select lab.submit_run(':run', 'NULL,:c49', ':tag(NULL,:c49)')");
    QTest::newRow("blank in choices")
        << QStringLiteral("select lab.submit_run(':run', ' 1,:c49', ':tag( 1,:c49)')");
    QTest::newRow("grade of a run not submitted")
        << QStringLiteral("select * from lab.run_grade(':run', ':tag(:c50)')");
    QTest::newRow("grade with another tag")
        << QStringLiteral("select * from lab.run_grade(':done', ':tag(:c50)')");
    QTest::newRow("tag maker") << QStringLiteral("select lab.run_tag(':run', sha256('x'), '1')");
    QTest::newRow("hmac") << QStringLiteral("select lab.hmac_sha256('x', 'y')");
}

void LabServerTest::storingRoleIsRefused()
{
    QFETCH(QString, sql);
    const lab::RunStart run = start(QStringLiteral("Студент"));
    const lab::RunStart done = start(QStringLiteral("Студент"));
    lab::Client client(m_server.storeLogin());
    lab::RunGrade grade;
    lab::CallError error;
    QVERIFY2(submit(client, done, choicesFor(10), &grade, &error), qPrintable(error.message));
    const QString c49 = lab::choicesText(QList<int>(49, 1));
    sql.replace(QLatin1String(":c50"), c49 + QStringLiteral(",1")).replace(QLatin1String(":c49"), c49);
    static const QRegularExpression tagged(QStringLiteral(":tag\\(([^)]*)\\)"));
    for (QRegularExpressionMatch m = tagged.match(sql); m.hasMatch(); m = tagged.match(sql))
        sql.replace(m.capturedStart(), m.capturedLength(), tagFor(run.runId, run.secret, m.captured(1)));
    sql.replace(QLatin1String(":donechoices"), lab::choicesText(choicesFor(10)))
        .replace(QLatin1String(":donetag"), lab::runTag(done.runId, done.secret, choicesFor(10)))
        .replace(QLatin1String(":done"), done.runId)
        .replace(QLatin1String(":secret"), run.secret)
        .replace(QLatin1String(":run"), run.runId);
    const qint64 results = adminCount(QStringLiteral("public.\"Statistics\""));
    const qint64 answers = adminCount(QStringLiteral("public.\"Answers\""));
    const qint64 runs = adminCount(QStringLiteral("lab.runs"));
    QVERIFY2(!client.exec(sql, {}, nullptr, &error), qPrintable(sql));
    QCOMPARE(error.outcome, lab::Outcome::Refused);
    if (sql.startsWith(QStringLiteral("select lab.submit_run('%1'").arg(done.runId)))
        QCOMPARE(error.sqlState, QStringLiteral("LB003"));
    // A clear reason, in Russian first, the server's words after.
    QVERIFY2(error.message.contains(m_server.settings().serverName()), qPrintable(error.message));
    QVERIFY2(error.message.contains(QStringLiteral("Подробности")), qPrintable(error.message));
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\"")), results);
    QCOMPARE(adminCount(QStringLiteral("public.\"Answers\"")), answers);
    QCOMPARE(adminCount(QStringLiteral("lab.runs")), runs);
    QCOMPARE(adminCount(
                 QStringLiteral("lab.runs where submitted_at is not null and run_id = '%1'").arg(run.runId)),
             0);
    QCOMPARE(adminCount(QStringLiteral("pg_largeobject_metadata")), 0);
    // The run refused stays open for its own answers.
    QVERIFY2(submit(client, run, choicesFor(20), &grade, &error), qPrintable(error.message));
    QCOMPARE(grade.prav, 20);
}

void LabServerTest::readingRoleReadsKeysResultsAndRefusals()
{
    lab::Client c(m_server.readLogin());
    lab::CallError error;
    QList<QStringList> rows;
    for (const QString& table :
         {QStringLiteral("public.\"Statistics\""), QStringLiteral("public.\"Answers\""),
          QStringLiteral("lab.questions"), QStringLiteral("lab.refusals")})
        QVERIFY2(c.exec(QStringLiteral("select * from ") + table, {}, &rows, &error),
                 qPrintable(error.message));
    QVERIFY2(c.exec(QStringLiteral("select key from lab.questions where number = 1"), {}, &rows, &error),
             qPrintable(error.message));
    QCOMPARE(rows, QList<QStringList>{{QStringLiteral("1")}});
    for (const QString& sql :
         {QStringLiteral("insert into lab.questions (number, title, key) values (52, 'x', 1)"),
          QStringLiteral("update public.\"Statistics\" set \"Ocenka\" = 5"),
          QStringLiteral("select * from lab.runs")}) {
        QVERIFY2(!c.exec(sql, {}, nullptr, &error), qPrintable(sql));
        QCOMPARE(error.outcome, lab::Outcome::Refused);
        QCOMPARE(error.sqlState, QStringLiteral("42501"));
    }
}

void LabServerTest::gradesByTheTestProgramsRule_data()
{
    QTest::addColumn<int>("correct");
    for (int correct : {0, 14, 15, 16, 29, 30, 31, 44, 45, 46, 49, 50})
        QTest::newRow(qPrintable(QString::number(correct))) << correct;
}

void LabServerTest::gradesByTheTestProgramsRule()
{
    QFETCH(int, correct);
    const lab::RunStart run = start(QStringLiteral("Граница %1").arg(correct));
    QCOMPARE(run.titles.size(), 50);
    QCOMPARE(run.titles.first(), quiz::questionTitle(1));
    QCOMPARE(run.titles.last(), quiz::questionTitle(50));
    QCOMPARE(run.secret.size(), 64);

    lab::Client client(m_server.storeLogin());
    lab::RunGrade grade;
    lab::CallError error;
    QVERIFY2(submit(client, run, choicesFor(correct), &grade, &error), qPrintable(error.message));
    QCOMPARE(grade.prav, correct);
    QCOMPARE(grade.neprav, quiz::kQuestionCount - correct);
    QCOMPARE(grade.ocenka, quiz::gradeFor(correct, 0));

    // Stored on today's date, as the lab's own zone tells it.
    QList<QStringList> rows;
    QVERIFY2(m_admin->exec(QStringLiteral("select \"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", "
                                          "\"Data\"::date = (select (now() at time zone time_zone)::date "
                                          "from lab.settings), \"Late\" from public.\"Statistics\" "
                                          "where \"RunId\" = $1::uuid"),
                           {run.runId}, &rows, &error),
             qPrintable(error.message));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0),
             (QStringList{QStringLiteral("Граница %1").arg(correct), QString::number(correct),
                          QString::number(50 - correct), QString::number(quiz::gradeFor(correct, 0)),
                          QStringLiteral("t"), QStringLiteral("f")}));
    QCOMPARE(adminCount(
                 QStringLiteral("public.\"Answers\" where \"RunId\" = '%1' and \"Key\" = 1").arg(run.runId)),
             50);
    QCOMPARE(
        adminCount(
            QStringLiteral("public.\"Answers\" where \"RunId\" = '%1' and \"Choice\" = 1").arg(run.runId)),
        correct);
    QCOMPARE(adminCount(QStringLiteral("public.\"Answers\" where \"RunId\" = '%1' and \"Choice\" is null")
                            .arg(run.runId)),
             (50 - correct + (correct % 2 == 0 ? 1 : 0)) / 2);
}

void LabServerTest::lateRunIsStoredAndMarked()
{
    const lab::RunStart run = start(QStringLiteral("Поздний"));
    QString error;
    QVERIFY2(
        m_server.psql(QStringLiteral("update lab.runs set started_at = now() - interval '3 hours 1 minute' "
                                     "where run_id = '%1'")
                          .arg(run.runId),
                      &error),
        qPrintable(error));
    lab::Client client(m_server.storeLogin());
    lab::RunGrade grade;
    lab::CallError callError;
    QVERIFY2(submit(client, run, choicesFor(40), &grade, &callError), qPrintable(callError.message));
    QCOMPARE(grade.ocenka, 4);
    QCOMPARE(adminCount(
                 QStringLiteral("public.\"Statistics\" where \"RunId\" = '%1' and \"Late\"").arg(run.runId)),
             1);
}

namespace {
// What a connection's results were: "E:<SQLSTATE>" for an error, "R:<values>" for rows, "" for a
// command; a pipeline's sync point ends the list.
QStringList drain(PGconn* pg)
{
    QStringList out;
    for (int nulls = 0; nulls < 2;) {
        PGresult* r = PQgetResult(pg);
        if (!r) {
            if (PQpipelineStatus(pg) == PQ_PIPELINE_OFF)
                break;
            ++nulls;
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR) {
            out << QStringLiteral("E:") + QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        } else if (status == PGRES_TUPLES_OK) {
            QStringList values;
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < PQnfields(r); ++c)
                    values << QString::fromUtf8(PQgetvalue(r, row, c));
            out << QStringLiteral("R:") + values.join(QLatin1Char(','));
        } else if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        } else if (status == PGRES_PIPELINE_ABORTED) {
            out << QStringLiteral("aborted");
        }
        PQclear(r);
    }
    return out;
}

QStringList run(PGconn* pg, const QString& sql)
{
    PQsendQuery(pg, sql.toUtf8().constData());
    return drain(pg);
}
} // namespace

void LabServerTest::noKeyOracle_data()
{
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("refusal"); // how the server refuses the grade asked for
    QTest::newRow("rollback") << "rollback"
                              << "LB007";
    QTest::newRow("savepoint") << "savepoint"
                               << "LB007";
    QTest::newRow("savepoint released") << "released"
                                        << "LB007";
    QTest::newRow("multi-statement query") << "multi"
                                           << "LB007";
    QTest::newRow("pipeline") << "pipeline"
                              << "LB007";
    QTest::newRow("do block") << "do"
                              << "LB007";
    QTest::newRow("two connections") << "two"
                                     << "LB008";
}

void LabServerTest::noKeyOracle()
{
    QFETCH(QString, probe);
    QFETCH(QString, refusal);
    // A student who holds a run tries one choice changed against the keys and takes it back.
    const lab::RunStart target = start(QStringLiteral("Оракул"));
    QList<int> guess = choicesFor(50);
    guess[0] = 2;
    const QString tag = lab::runTag(target.runId, target.secret, guess);
    const QString submitSql = QStringLiteral("select lab.submit_run('%1', '%2', '%3')")
                                  .arg(target.runId, lab::choicesText(guess), tag);
    const QString gradeSql = QStringLiteral("select * from lab.run_grade('%1', '%2')").arg(target.runId, tag);

    const db::ServerLogin login = m_server.storeLogin();
    const QByteArray port = QByteArray::number(login.port);
    const QByteArray host = login.host.toUtf8(), name = login.database.toUtf8(), role = login.role.toUtf8(),
                     password = login.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {host.constData(), port.constData(),     name.constData(),
                            role.constData(), password.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> pg(PQconnectdbParams(keys, values, 0), &PQfinish);
    std::unique_ptr<PGconn, decltype(&PQfinish)> second(PQconnectdbParams(keys, values, 0), &PQfinish);
    QCOMPARE(PQstatus(pg.get()), CONNECTION_OK);
    QCOMPARE(PQstatus(second.get()), CONNECTION_OK);

    QStringList seen;
    if (probe == QLatin1String("rollback")) {
        for (const QString& sql : {QStringLiteral("begin"), submitSql, gradeSql, QStringLiteral("rollback")})
            seen += run(pg.get(), sql);
    } else if (probe == QLatin1String("savepoint")) {
        for (const QString& sql : {QStringLiteral("begin"), QStringLiteral("savepoint p"), submitSql,
                                   gradeSql, QStringLiteral("rollback to p"), QStringLiteral("commit")})
            seen += run(pg.get(), sql);
    } else if (probe == QLatin1String("released")) {
        for (const QString& sql : {QStringLiteral("begin"), QStringLiteral("savepoint p"), submitSql,
                                   QStringLiteral("release p"), gradeSql, QStringLiteral("rollback")})
            seen += run(pg.get(), sql);
    } else if (probe == QLatin1String("multi")) {
        seen += run(pg.get(), submitSql + QStringLiteral("; ") + gradeSql + QStringLiteral("; select 1/0"));
    } else if (probe == QLatin1String("pipeline")) {
        QVERIFY(PQenterPipelineMode(pg.get()));
        for (const QString& sql : {submitSql, gradeSql, QStringLiteral("select 1/0")})
            QVERIFY(PQsendQueryParams(pg.get(), sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr,
                                      nullptr, 0));
        QVERIFY(PQpipelineSync(pg.get()));
        seen += drain(pg.get());
        QVERIFY(PQexitPipelineMode(pg.get()));
    } else if (probe == QLatin1String("do")) {
        seen += run(pg.get(), QStringLiteral("do $$ begin perform %1; raise exception 'prav %', (%2); end $$")
                                  .arg(submitSql.mid(7),
                                       QString(gradeSql).replace(QLatin1String("*"), QLatin1String("prav"))));
    } else {
        seen += run(pg.get(), QStringLiteral("begin"));
        seen += run(pg.get(), submitSql);
        seen += run(second.get(), gradeSql);
        seen += run(pg.get(), QStringLiteral("rollback"));
    }
    // Nothing came back but the refusal of the grade; the run is as it was.
    QVERIFY2(seen.contains(QStringLiteral("E:") + refusal), qPrintable(seen.join(QLatin1Char(' '))));
    for (const QString& result : std::as_const(seen))
        QVERIFY2(!result.startsWith(QLatin1String("R:")) || result == QLatin1String("R:"),
                 qPrintable(seen.join(QLatin1Char(' '))));
    QCOMPARE(
        adminCount(QStringLiteral("lab.runs where run_id = '%1' and submitted_at is null").arg(target.runId)),
        1);
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\" where \"RunId\" = '%1'").arg(target.runId)), 0);

    // The one submission that stays is the one graded, once.
    lab::Client client(m_server.storeLogin());
    lab::RunGrade grade;
    lab::CallError error;
    QVERIFY2(submit(client, target, choicesFor(35), &grade, &error), qPrintable(error.message));
    QCOMPARE(grade.prav, 35);
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\" where \"RunId\" = '%1'").arg(target.runId)), 1);
}

void LabServerTest::queuedRowSendsOnlyAsAnswered()
{
    // What a PC's queue keeps of a run: its id, its choices and their tag; no secret.
    const lab::RunStart owner = start(QStringLiteral("Владелец"));
    const QList<int> answered = choicesFor(12);
    const QString tag = lab::runTag(owner.runId, owner.secret, answered);
    lab::Client thief(m_server.storeLogin());
    lab::CallError error;
    // Sent with better answers: refused, and nothing stored.
    QVERIFY(!thief.submitRun(owner.runId, choicesFor(50), tag, &error));
    QCOMPARE(error.sqlState, QStringLiteral("LB002"));
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\" where \"RunId\" = '%1'").arg(owner.runId)), 0);
    // Sent as answered: graded as answered, once.
    QVERIFY2(thief.submitRun(owner.runId, answered, tag, &error), qPrintable(error.message));
    QVERIFY(!thief.submitRun(owner.runId, answered, tag, &error));
    QCOMPARE(error.outcome, lab::Outcome::AlreadySubmitted);
    lab::RunGrade grade;
    QVERIFY2(thief.runGrade(owner.runId, tag, &grade, &error), qPrintable(error.message));
    QCOMPARE(grade.prav, 12);
    QCOMPARE(grade.ocenka, 2);
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\" where \"RunId\" = '%1' and \"Prav\" = 12")
                            .arg(owner.runId)),
             1);
}

void LabServerTest::runCapRefusesAndRecords()
{
    const qint64 recent = adminCount(QStringLiteral("lab.runs where started_at > now() - interval '1 hour'"));
    QString error;
    QVERIFY2(
        m_server.psql(QStringLiteral("update lab.settings set runs_per_hour = %1").arg(recent + 2), &error),
        qPrintable(error));
    lab::Client client(m_server.storeLogin());
    lab::RunStart run;
    lab::CallError callError;
    QVERIFY2(client.startRun(QStringLiteral("Первый"), &run, &callError), qPrintable(callError.message));
    QVERIFY2(client.startRun(QStringLiteral("Второй"), &run, &callError), qPrintable(callError.message));
    const qint64 runs = adminCount(QStringLiteral("lab.runs"));
    // A flood of refused starts: counted on one row for the address and hour.
    for (int i = 0; i < 5; ++i)
        QVERIFY(!client.startRun(QStringLiteral("Лишний"), &run, &callError));
    QVERIFY(!client.startRun(QStringLiteral("Третий"), &run, &callError));
    QCOMPARE(callError.outcome, lab::Outcome::RunCapReached);
    // (Two rows only when the hour turned meanwhile.)
    QVERIFY(adminCount(QStringLiteral("lab.refusals")) <= 2);
    QCOMPARE(adminCount(QStringLiteral("lab.refusals, generate_series(1, refused)")), 6);
    QVERIFY2(callError.message.contains(QStringLiteral("слишком много")), qPrintable(callError.message));
    QCOMPARE(adminCount(QStringLiteral("lab.runs")), runs);
    QVERIFY2(m_server.psql(QStringLiteral("update lab.settings set runs_per_hour = 100000"), &error),
             qPrintable(error));

    // The teacher sees the refusal.
    lab::Client teacher(m_server.readLogin());
    QList<QStringList> rows;
    QVERIFY2(teacher.exec(QStringLiteral("select fio, host(client_addr) from lab.refusals"), {}, &rows,
                          &callError),
             qPrintable(callError.message));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.at(0), (QStringList{QStringLiteral("Третий"), QStringLiteral("127.0.0.1")}));
}

void LabServerTest::lockOutAttemptsDoNotStopOtherPCs_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::newRow("password") << QStringLiteral("alter role current_user password 'taken-over'");
    QTest::newRow("no password") << QStringLiteral("alter role current_user password null");
    QTest::newRow("read-only") << QStringLiteral(
        "alter role current_user set default_transaction_read_only = on");
    QTest::newRow("statement time-out")
        << QStringLiteral("alter role current_user set statement_timeout = 1");
    QTest::newRow("lock time-out") << QStringLiteral("alter role current_user set lock_timeout = 1");
    QTest::newRow("idle time-out") << QStringLiteral("alter role current_user set idle_session_timeout = 1");
    QTest::newRow("idle in transaction")
        << QStringLiteral("alter role current_user set idle_in_transaction_session_timeout = 1");
    QTest::newRow("search path") << QStringLiteral("alter role current_user set search_path = nowhere");
    QTest::newRow("array nulls") << QStringLiteral("alter role current_user set array_nulls = off");
    QTest::newRow("encoding") << QStringLiteral("alter role current_user set client_encoding = 'LATIN1'");
    QTest::newRow("serializable") << QStringLiteral(
        "alter role current_user set default_transaction_isolation = 'serializable'");
    QTest::newRow("time zone") << QStringLiteral("alter role current_user set timezone = 'XYZ+167'");
    QTest::newRow("exit on error") << QStringLiteral("alter role current_user set exit_on_error = on");
    QTest::newRow("date style") << QStringLiteral("alter role current_user set datestyle = 'SQL, DMY'");
    QTest::newRow("interval style") << QStringLiteral(
        "alter role current_user set intervalstyle = 'iso_8601'");
    QTest::newRow("library at start")
        << QStringLiteral("alter role current_user set local_preload_libraries = 'nothing'");
    QTest::newRow("null equals") << QStringLiteral("alter role current_user set transform_null_equals = on");
    QTest::newRow("string literals") << QStringLiteral(
        "alter role current_user set standard_conforming_strings = off");
    QTest::newRow("bytea output") << QStringLiteral("alter role current_user set bytea_output = 'escape'");
    QTest::newRow("in this database")
        << QStringLiteral("do $$ begin execute format('alter role current_user in database %I set "
                          "default_transaction_read_only = on', current_database()); end $$");
}

void LabServerTest::lockOutAttemptsDoNotStopOtherPCs()
{
    QFETCH(QString, attempt);
    {
        // The student's PC: the role's own statement goes through, as the server allows it.
        lab::Client student(m_server.storeLogin());
        lab::CallError error;
        QVERIFY2(student.exec(attempt, {}, nullptr, &error), qPrintable(error.message));
    }
    // Another PC, with the lab.conf every PC holds, starts and submits a run.
    lab::Client other(m_server.storeLogin());
    lab::RunStart run;
    lab::RunGrade grade;
    lab::CallError error;
    const bool started = other.startRun(QStringLiteral("Другой компьютер"), &run, &error);
    const bool submitted = started && submit(other, run, choicesFor(33), &grade, &error);
    // A refusal ends only the call: the session goes on, and a PC's queue with it.
    lab::CallError again;
    const bool refusedOnce =
        submitted && !other.submitRun(run.runId, choicesFor(33),
                                      lab::runTag(run.runId, run.secret, choicesFor(33)), &again);
    const bool stillConnected = other.isConnected();
    QString cleanup;
    QVERIFY2(m_server.psql(
                 QStringLiteral("alter role \"%1\" reset all; alter role \"%1\" in database \"%2\" reset all")
                     .arg(m_server.storeRole, m_server.database),
                 &cleanup),
             qPrintable(cleanup));
    QVERIFY2(started && submitted, qPrintable(error.message));
    QCOMPARE(grade.ocenka, 4);
    QVERIFY(refusedOnce);
    QCOMPARE(again.outcome, lab::Outcome::AlreadySubmitted);
    QVERIFY(stillConnected);
    // Stored on the lab's own date, whatever zone the role's sessions are given.
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\" where \"RunId\" = '%1' and \"Data\" = "
                                       "(select (now() at time zone time_zone)::date from lab.settings)")
                            .arg(run.runId)),
             1);
}

void LabServerTest::sessionSettingsDoNotChangeResults_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("time zone") << QStringLiteral("set timezone = 'XYZ+167'");
    QTest::newRow("time zone, other way") << QStringLiteral("set timezone = 'XYZ-167'");
    QTest::newRow("exit on error") << QStringLiteral("set exit_on_error = on");
    QTest::newRow("search path") << QStringLiteral("set search_path = pg_temp, public");
    QTest::newRow("date style") << QStringLiteral("set datestyle = 'German, DMY'");
    QTest::newRow("interval style") << QStringLiteral("set intervalstyle = 'sql_standard'");
    QTest::newRow("null equals") << QStringLiteral("set transform_null_equals = on");
    QTest::newRow("plpgsql errors") << QStringLiteral("set plpgsql.extra_errors = 'all'");
    QTest::newRow("array nulls") << QStringLiteral("set array_nulls = off");
    QTest::newRow("string literals") << QStringLiteral("set standard_conforming_strings = off");
}

void LabServerTest::sessionSettingsDoNotChangeResults()
{
    // The student's own session, set as it likes before its own run.
    QFETCH(QString, setting);
    lab::Client client(m_server.storeLogin());
    lab::CallError error;
    QVERIFY2(client.exec(setting, {}, nullptr, &error), qPrintable(error.message));
    lab::RunStart run;
    QVERIFY2(client.startRun(QStringLiteral("Сессия"), &run, &error), qPrintable(error.message));
    QCOMPARE(run.titles.size(), 50);
    lab::RunGrade grade;
    QVERIFY2(submit(client, run, choicesFor(31), &grade, &error), qPrintable(error.message));
    QCOMPARE(grade.prav, 31);
    QCOMPARE(grade.ocenka, 4);
    QVERIFY(!client.submitRun(run.runId, choicesFor(31), lab::runTag(run.runId, run.secret, choicesFor(31)),
                              &error));
    QCOMPARE(error.outcome, lab::Outcome::AlreadySubmitted);
    QVERIFY(client.isConnected());
    QCOMPARE(adminCount(QStringLiteral(
                            "public.\"Statistics\" where \"RunId\" = '%1' and \"Prav\" = 31 and \"Data\" = "
                            "(select (now() at time zone time_zone)::date from lab.settings) "
                            "and not \"Late\"")
                            .arg(run.runId)),
             1);
}

void LabServerTest::otherSessionsSeeNoValues_data()
{
    QTest::addColumn<bool>("submitting");
    QTest::newRow("start_run") << false;
    QTest::newRow("submit_run") << true;
}

void LabServerTest::otherSessionsSeeNoValues()
{
    QFETCH(bool, submitting);
    const QString fio = QStringLiteral("Тайное Имя");
    const lab::RunStart run = start(fio);
    // Hold the runs table so that the call stays in flight while another session looks.
    lab::Client holder(m_server.adminLogin());
    lab::CallError holdError;
    QVERIFY2(holder.exec(QStringLiteral("begin"), {}, nullptr, &holdError), qPrintable(holdError.message));
    QVERIFY2(holder.exec(QStringLiteral("lock table lab.runs in exclusive mode"), {}, nullptr, &holdError),
             qPrintable(holdError.message));

    bool ok = false;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        lab::Client client(m_server.storeLogin());
        lab::RunStart started;
        lab::RunGrade grade;
        ok = submitting ? client.submitRun(run.runId, choicesFor(50),
                                           lab::runTag(run.runId, run.secret, choicesFor(50)))
                        : client.startRun(fio, &started);
    }));
    caller->start();

    // A student's session of the same role looks at what the others send.
    lab::Client student(m_server.storeLogin());
    QList<QStringList> rows;
    lab::CallError callError;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QVERIFY2(
            student.exec(QStringLiteral("select query from pg_stat_activity where usename = current_user "
                                        "and pid <> pg_backend_pid() and query like '%lab.%_run%'"),
                         {}, &rows, &callError),
            qPrintable(callError.message));
        if (!rows.isEmpty())
            break;
        QThread::msleep(20);
    }
    const bool released = holder.exec(QStringLiteral("commit"), {}, nullptr, &holdError);
    caller->wait();
    QVERIFY2(released, qPrintable(holdError.message));
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    const QString seen = rows.at(0).at(0);
    QVERIFY2(seen.contains(QLatin1String("$1")), qPrintable(seen));
    for (const QString& value :
         {fio, run.runId, run.secret, lab::runTag(run.runId, run.secret, choicesFor(50))})
        QVERIFY2(!seen.contains(value), qPrintable(seen));
}

void LabServerTest::fullRoleLeavesTeacherIn()
{
    LabServer lab;
    QString error;
    QVERIFY2(lab.create(&error, {QStringLiteral("-v"), QStringLiteral("store_connections=3")}),
             qPrintable(error));
    QVERIFY2(lab.loadKeys(QList<int>(50, 1), &error), qPrintable(error));
    // One PC holds every connection the storing role may have.
    std::vector<std::unique_ptr<lab::Client>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<lab::Client>(lab.storeLogin()));
        lab::CallError callError;
        QVERIFY2(held.back()->connect(&callError), qPrintable(callError.message));
    }
    // The teacher and the administrator still connect.
    lab::Client teacher(lab.readLogin());
    lab::CallError callError;
    QVERIFY2(
        teacher.exec(QStringLiteral("select count(*) from public.\"Statistics\""), {}, nullptr, &callError),
        qPrintable(callError.message));
    lab::Client admin(lab.adminLogin());
    QVERIFY2(admin.connect(&callError), qPrintable(callError.message));
    // Another PC is told that the server is busy, not that it is unreachable.
    lab::Client other(lab.storeLogin());
    lab::RunStart run;
    QVERIFY(!other.startRun(QStringLiteral("Полный"), &run, &callError));
    QCOMPARE(callError.outcome, lab::Outcome::ServerFull);
    QCOMPARE(callError.sqlState, QStringLiteral("53300"));
    QVERIFY2(callError.message.contains(QStringLiteral("занят")), qPrintable(callError.message));
    QVERIFY2(callError.message.contains(lab.settings().serverName()), qPrintable(callError.message));
    QVERIFY2(!callError.message.contains(QStringLiteral("недоступен")), qPrintable(callError.message));
    // A run answered meanwhile waits in the PC's queue, and goes once a slot is free.
    QVERIFY2(held.front()->startRun(QStringLiteral("Очередь"), &run, &callError),
             qPrintable(callError.message));
    QTemporaryDir pc;
    const QString base = pc.filePath(QStringLiteral("Base.mdb"));
    {
        QVERIFY2(schema::ensureResultsDatabase(base, &error), qPrintable(error));
        db::Connection local;
        QVERIFY2(local.connect(base, &error), qPrintable(error));
        const quiz::LabRun kept{
            run.runId, choicesFor(40), lab::runTag(run.runId, run.secret, choicesFor(40)), {}};
        QVERIFY2(quiz::LabQueue::add(local.database(), kept, &error), qPrintable(error));
    }
    quiz::LabForwarder forwarder(lab.settings(), base);
    QVERIFY(!forwarder.forwardQueued(nullptr, &error));
    QVERIFY2(error.contains(QStringLiteral("занят")), qPrintable(error));
    QCOMPARE(forwarder.queuedCount(), 1);
    held.pop_back();
    QVERIFY2(forwarder.forwardQueued(nullptr, &error), qPrintable(error));
    QCOMPARE(forwarder.grades().value(run.runId).ocenka, 4);

    // Full again: a PC that waits, with back-off, starts once a slot is freed, and says it waited.
    held.push_back(std::make_unique<lab::Client>(lab.storeLogin()));
    QVERIFY2(held.back()->connect(&callError), qPrintable(callError.message));
    lab::Client patient(lab.storeLogin());
    int waits = 0;
    patient.setPatience(20000, [&waits] { ++waits; });
    std::unique_ptr<QThread> freeing(QThread::create([&held] {
        QThread::msleep(1500);
        held.back().reset();
    }));
    freeing->start();
    QElapsedTimer took;
    took.start();
    const bool started = patient.startRun(QStringLiteral("Терпеливый"), &run, &callError);
    freeing->wait();
    QVERIFY2(started, qPrintable(callError.message));
    QVERIFY(waits >= 1);
    QVERIFY2(took.elapsed() < 15000, qPrintable(QString::number(took.elapsed())));
    // Not let in before the deadline: told as busy when it ends.
    lab::Client busy(lab.storeLogin());
    busy.setPatience(1500); // the patient PC holds the slot it found
    QVERIFY(!busy.startRun(QStringLiteral("Опоздавший"), &run, &callError));
    QCOMPARE(callError.outcome, lab::Outcome::ServerFull);
}

// A server slow to take connections (a whole lab connecting at once) keeps a patient PC in its
// queue until it is taken, the PC saying once that it waits; without patience the connection's
// own time ends the try.
void LabServerTest::slowServerIsWaitedFor()
{
    QString error;
    lab::Client hasty(m_server.storeLogin(), 1000);
    lab::Client patient(m_server.storeLogin(), 1000);
    int waits = 0;
    patient.setPatience(15000, [&waits] { ++waits; });
    lab::CallError callError;
    lab::RunStart run;
    {
        StoppedServer frozen;
        QVERIFY2(frozen.stop(&error), qPrintable(error));
        QElapsedTimer took;
        took.start();
        QVERIFY(!hasty.startRun(QStringLiteral("Торопливый"), &run, &callError));
        QCOMPARE(callError.outcome, lab::Outcome::Unreachable);
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        std::unique_ptr<QThread> thawing(QThread::create([&frozen] {
            QThread::msleep(2500);
            frozen.resume();
        }));
        thawing->start();
        took.restart();
        const bool started = patient.startRun(QStringLiteral("Терпеливый"), &run, &callError);
        thawing->wait();
        QVERIFY2(started, qPrintable(callError.message));
        QVERIFY2(took.elapsed() >= 2000, qPrintable(QString::number(took.elapsed())));
    }
    QCOMPARE(waits, 1);
}

void LabServerTest::setupAgainKeepsRows()
{
    const qint64 results = adminCount(QStringLiteral("public.\"Statistics\""));
    const qint64 questions = adminCount(QStringLiteral("lab.questions"));
    QVERIFY(results > 0);
    QString error;
    QVERIFY2(m_server.runSetup(LabServer::setupScript(), &error), qPrintable(error));
    QCOMPARE(adminCount(QStringLiteral("public.\"Statistics\"")), results);
    QCOMPARE(adminCount(QStringLiteral("lab.questions")), questions);
    // Left out, the cap keeps its value.
    QCOMPARE(adminCount(QStringLiteral("lab.settings where runs_per_hour = 100000")), 1);
}

void LabServerTest::upgradeKeepsRowsAndTakesInsertAway()
{
    LabServer old;
    QString error;
    QVERIFY2(old.create(&error, {}, QStringLiteral(LAB_SETUP_PREVIOUS_SQL)), qPrintable(error));
    lab::CallError callError;
    {
        // As the previous release stored a result.
        lab::Client store(old.storeLogin());
        QVERIFY2(
            store.exec(QStringLiteral("insert into public.\"Statistics\" (\"FIO\", \"Prav\", \"NePrav\", "
                                      "\"Ocenka\", \"RunId\") values ('Прежний', 20, 30, 3, "
                                      "'6f1c2a34-1111-4a4a-9b9b-0123456789ab')"),
                       {}, nullptr, &callError),
            qPrintable(callError.message));
        QVERIFY2(store.exec(QStringLiteral("insert into public.\"Answers\" values "
                                           "('6f1c2a34-1111-4a4a-9b9b-0123456789ab', 1, 2, 2)"),
                            {}, nullptr, &callError),
                 qPrintable(callError.message));
    }
    QVERIFY2(old.runSetup(LabServer::setupScript(), &error), qPrintable(error));
    lab::Client admin(old.adminLogin());
    QList<QStringList> rows;
    QVERIFY2(admin.exec(QStringLiteral("select \"FIO\", \"Prav\", \"Late\" from public.\"Statistics\""), {},
                        &rows, &callError),
             qPrintable(callError.message));
    QCOMPARE(rows,
             (QList<QStringList>{{QStringLiteral("Прежний"), QStringLiteral("20"), QStringLiteral("f")}}));
    QCOMPARE(countRows(admin, QStringLiteral("public.\"Answers\"")), 1);

    lab::Client store(old.storeLogin());
    QVERIFY(!store.exec(
        QStringLiteral(
            "insert into public.\"Statistics\" (\"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", \"RunId\") "
            "values ('x', 50, 0, 5, gen_random_uuid())"),
        {}, nullptr, &callError));
    QCOMPARE(callError.sqlState, QStringLiteral("42501"));
    // And the upgraded server takes runs.
    QVERIFY2(old.loadKeys({2, 3}, &error), qPrintable(error));
    lab::RunStart run;
    lab::RunGrade grade;
    QVERIFY2(store.startRun(QStringLiteral("Новый"), &run, &callError), qPrintable(callError.message));
    QVERIFY2(submit(store, run, {2, 0}, &grade, &callError), qPrintable(callError.message));
    QCOMPARE(grade.prav, 1);
    QCOMPARE(grade.ocenka, 2);
}

void LabServerTest::upgradeFromGradingSubmitKeepsRows()
{
    LabServer old;
    QString error;
    QVERIFY2(old.create(&error, {}, QStringLiteral(LAB_SETUP_SECRET_QUEUE_SQL)), qPrintable(error));
    QVERIFY2(old.loadKeys({1, 2}, &error), qPrintable(error));
    // As that release stored a run, and a refused start; and a run started but not yet sent.
    QVERIFY2(old.psql(QStringLiteral("insert into lab.refusals (fio, client_addr, reason) "
                                     "values ('Прежний', '10.0.0.1', 'cap')"),
                      &error),
             qPrintable(error));
    QList<QStringList> rows;
    lab::CallError callError;
    {
        lab::Client store(old.storeLogin());
        QVERIFY2(store.exec(QStringLiteral("select run_id::text, secret from lab.start_run('Прежний')"), {},
                            &rows, &callError),
                 qPrintable(callError.message));
        QVERIFY2(store.exec(QStringLiteral("select * from lab.submit_run($1::uuid, $2, '{1,1}')"),
                            {rows.at(0).at(0), rows.at(0).at(1)}, nullptr, &callError),
                 qPrintable(callError.message));
    }
    const lab::RunStart waiting = [&] {
        lab::RunStart run;
        lab::Client(old.storeLogin()).startRun(QStringLiteral("В очереди"), &run);
        return run;
    }();
    QVERIFY2(old.runSetup(LabServer::setupScript(), &error), qPrintable(error));
    lab::Client admin(old.adminLogin());
    QVERIFY2(admin.exec(QStringLiteral("select \"FIO\", \"Prav\" from public.\"Statistics\""), {}, &rows,
                        &callError),
             qPrintable(callError.message));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.at(0), (QStringList{QStringLiteral("Прежний"), QStringLiteral("1")}));
    QVERIFY2(admin.exec(QStringLiteral("select fio, refused from lab.refusals"), {}, &rows, &callError),
             qPrintable(callError.message));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.at(0), (QStringList{QStringLiteral("Прежний"), QStringLiteral("1")}));
    // The run a PC queued with its secret goes in with the tag made from it, graded once.
    lab::Client store(old.storeLogin());
    lab::RunGrade grade;
    QVERIFY2(submit(store, waiting, {1, 2}, &grade, &callError), qPrintable(callError.message));
    QCOMPARE(grade.prav, 2);
    // The grading submit is gone.
    QVERIFY(!store.exec(QStringLiteral("select * from lab.submit_run($1::uuid, $2, '{1,1}')"),
                        {waiting.runId, waiting.secret}, nullptr, &callError));
}

QTEST_GUILESS_MAIN(LabServerTest)
#include "tst_labserver.moc"
