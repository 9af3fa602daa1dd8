// Lab mode against the embedded results database:
//  - 30 PCs starting and submitting a run at once on the lab's server (each with a Base.mdb of its
//    own; the server grades) and 30 stores on one shared Base.mdb: wall time and rows kept;
//  - the time start_run and submit_run take at the server (goal: each under 20 ms), and as a PC
//    sees it;
//  - the results grid opening 100,000 rows (first page, and every page) on both;
//  - the export of the same 100,000 rows from both (medians of the runs).
//  - with --burst [PCs seconds]...: a whole lab at once, each PC from its own loopback address
//    (by default 300 within a second and 1,000 within a minute; goal: every test started within
//    15 s, every run submitted and graded);
//  - with --million: start_run at the server with 1,000,000 runs in lab.runs (goal: under 5 ms),
//    and the refusals table after a flood of refused starts (one row per address and hour).
// Needs a server: the COURSEBOOK_LAB_* variables that lab/throwaway-server.sh writes, e.g.
//   d=$(mktemp -d); bash lab/throwaway-server.sh start $d; . $d/env; build/bench/lab/bench_lab [runs]
//   bash lab/throwaway-server.sh stop $d
#include "burst.h"
#include "labclient.h"
#include "labserver.h"
#include "schema.h"
#include "statisticsexport.h"
#include "statisticsmodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace cb;

namespace {
constexpr int kStores = 30;
constexpr int kRows = 100000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

bool makeRoot(const QString& root, const QByteArray& conf)
{
    QDir().mkpath(root + QStringLiteral("/Data"));
    if (!schema::ensureResultsDatabase(root + QStringLiteral("/Data/Base.mdb")))
        return false;
    if (conf.isNull())
        return true;
    QFile f(root + QStringLiteral("/Data/lab.conf"));
    return f.open(QIODevice::WriteOnly) && f.write(conf) == conf.size();
}

// Answers for 50 questions keyed 1, 2, 3, 4, 5, 1, ...: the first `right` right, the rest wrong.
QString choices(int right)
{
    QStringList c;
    for (int q = 0; q < 50; ++q)
        c << QString::number(q < right ? q % 5 + 1 : (q + 1) % 5 + 1);
    return c.join(QLatin1Char(','));
}

// Starts one process per root at once: in a lab, each starts and submits a run as Test does
// (lab_store_helper); on the shared Base.mdb each stores a row (quiz_store_helper). The wall time
// until the last has ended.
double storeAtOnce(const QStringList& roots, bool lab, int* failed)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer t;
    t.start();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < roots.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        if (lab)
            p->start(QStringLiteral(LAB_STORE_HELPER),
                     {roots[i], QStringLiteral("bench-%1").arg(i), choices(i % 51)});
        else
            p->start(QStringLiteral(QUIZ_STORE_HELPER),
                     {roots[i] + QStringLiteral("/Data/Base.mdb"), QStringLiteral("bench-%1").arg(i),
                      QString::number(i % 51), QString::number(now), QStringLiteral("1")});
        processes.push_back(std::move(p));
    }
    *failed = 0;
    for (int i = 0; i < int(processes.size()); ++i) {
        auto& p = processes[i];
        p->waitForFinished(120000);
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        // In a lab: graded by the server as expected, not kept on the PC.
        if (p->exitCode() != 0 || (lab && out.split(QLatin1Char(' ')).value(0) != QString::number(i % 51)))
            ++*failed;
    }
    return t.elapsed() / 1000.0;
}

// start_run and submit_run timed inside the server (a DO block as the superuser), n runs: medians
// and the slowest tenth, in ms.
void timeAtServer(const LabServer& server, int n)
{
    QString error;
    const QString sql = QStringLiteral(
        "create temporary table t (what text, ms float8); "
        "do $$ declare r record; g record; t0 timestamptz; c text; "
        "begin for i in 1..%1 loop "
        "t0 := clock_timestamp(); select * into r from lab.start_run('bench ' || i); "
        "insert into t values ('start_run', extract(epoch from clock_timestamp() - t0) * 1000); "
        "t0 := clock_timestamp(); "
        "c := (select string_agg((1 + (q + i) % 5)::text, ',') from generate_series(0, 49) q); "
        "perform lab.submit_run(r.run_id, c, "
        "lab.run_tag(r.run_id, sha256(convert_to(r.secret, 'UTF8')), c)); "
        "insert into t values ('submit_run', extract(epoch from clock_timestamp() - t0) * 1000); "
        "end loop; end $$; "
        "copy (select what, round(percentile_cont(0.5) within group (order by ms)::numeric, 2), "
        "round(percentile_cont(0.9) within group (order by ms)::numeric, 2) from t group by what "
        "order by what desc) to stdout");
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGPASSWORD"), server.adminLogin().password);
    p.setProcessEnvironment(e);
    const db::ServerLogin admin = server.adminLogin();
    p.start(QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), admin.host,
             QStringLiteral("-p"), QString::number(admin.port), QStringLiteral("-U"), admin.role,
             QStringLiteral("-d"), admin.database, QStringLiteral("-c"), sql.arg(n)});
    p.waitForFinished(300000);
    for (const QByteArray& line : p.readAllStandardOutput().trimmed().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 3)
            std::printf(
                "%-10s at the server over %d runs: median %s ms, 90%% under %s ms (goal: under 20 ms)\n",
                f[0].constData(), n, f[1].constData(), f[2].constData());
    }
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());

    // As a PC sees them: one connection, round trips included.
    lab::Client client(server.storeLogin());
    std::vector<double> starts, submits;
    for (int i = 0; i < n; ++i) {
        lab::RunStart run;
        lab::RunGrade grade;
        QElapsedTimer t;
        t.start();
        if (!client.startRun(QStringLiteral("pc %1").arg(i), &run))
            break;
        starts.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        QList<int> given;
        for (int q = 0; q < run.titles.size(); ++q)
            given << q % 5 + 1;
        const QString tag = lab::runTag(run.runId, run.secret, given);
        client.submitRun(run.runId, given, tag);
        client.runGrade(run.runId, tag, &grade);
        submits.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf(
        "as a PC sees them (one connection, %d runs): start_run median %.2f ms, submit_run and run_grade "
        "median %.2f ms\n",
        n, median(starts), median(submits));
}

qint64 count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

qint64 count(lab::Client& server, const QString& sql)
{
    QList<QStringList> rows;
    lab::CallError error;
    if (!server.exec(sql, {}, &rows, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message));
        return -1;
    }
    return rows.value(0).value(0).toLongLong();
}

struct GridTimes
{
    double firstPage = 0;
    double allPages = 0;
};

// Waits, turning the event loop, until the model waits for nothing.
void waitForModel(StatisticsModel& model)
{
    while (model.isWaiting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The grid read again (over the connection it holds already), to its first page and to its end.
GridTimes openGrid(StatisticsModel& model, const ResultsPlace& place)
{
    QObject::connect(&model, &StatisticsModel::readingFailed, &model,
                     [](const QString& error) { std::fprintf(stderr, "grid: %s\n", qPrintable(error)); });
    QElapsedTimer t;
    t.start();
    model.reload(place);
    waitForModel(model);
    GridTimes times;
    times.firstPage = t.nsecsElapsed() / 1e6;
    model.fetchUpTo(kRows);
    waitForModel(model);
    times.allPages = t.nsecsElapsed() / 1e6;
    if (model.rowCount() != kRows)
        std::fprintf(stderr, "grid: %d rows\n", model.rowCount());
    return times;
}
} // namespace

// Runs sql through psql as the superuser and gives what it printed.
QByteArray psqlOutput(const LabServer& server, const QString& sql)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGPASSWORD"), server.adminLogin().password);
    p.setProcessEnvironment(e);
    const db::ServerLogin admin = server.adminLogin();
    p.start(QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-h"),
             admin.host, QStringLiteral("-p"), QString::number(admin.port), QStringLiteral("-U"), admin.role,
             QStringLiteral("-d"), admin.database, QStringLiteral("-c"), sql});
    p.waitForFinished(1800000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    return p.readAllStandardOutput().trimmed();
}

// start_run over a million runs: 1,000,000 rows from 20,000 addresses over the last 30 days (and
// some from this one in the last hour), then n starts timed inside the server; then a flood of
// refused starts and the rows it left in lab.refusals.
int benchMillion(int n)
{
    LabServer server;
    QString error;
    if (!server.create(&error, {QStringLiteral("-v"), QStringLiteral("runs_per_hour=1000000")}) ||
        !server.loadKeys(QList<int>(50, 1), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    psqlOutput(server, QStringLiteral(
                           "insert into lab.runs (run_id, fio, client_addr, started_at, secret_hash, keys) "
                           "select gen_random_uuid(), 'run ' || i, ('10.' || (i % 20000) / 256 || '.' || (i "
                           "% 20000) % 256 || "
                           "'.1')::inet, now() - (i % 43200) * interval '1 minute', sha256('x'), '{1}' "
                           "from generate_series(1, 1000000) i; "
                           "insert into lab.runs (run_id, fio, client_addr, started_at, secret_hash, keys) "
                           "select gen_random_uuid(), 'here', '127.0.0.1', now() - i * interval '1 second', "
                           "sha256('x'), '{1}' "
                           "from generate_series(1, 50) i; analyze lab.runs"));
    std::printf("1,000,050 runs made in %.0f s\n", t.elapsed() / 1000.0);
    const QByteArray times = psqlOutput(
        server,
        QStringLiteral(
            "create temporary table t (ms float8); "
            "do $$ declare r record; t0 timestamptz; begin for i in 1..%1 loop "
            "t0 := clock_timestamp(); select * into r from lab.start_run('bench ' || i); "
            "insert into t values (extract(epoch from clock_timestamp() - t0) * 1000); end loop; end $$; "
            "select round(percentile_cont(0.5) within group (order by ms)::numeric, 3) || ' ' || "
            "round(percentile_cont(0.9) within group (order by ms)::numeric, 3) || ' ' || "
            "round(max(ms)::numeric, 3) from t")
            .arg(n));
    const QList<QByteArray> f = times.split(' ');
    if (f.size() == 3)
        std::printf(
            "start_run at the server with 1M runs, %d starts: median %s ms, 90%% under %s ms, slowest %s ms "
            "(goal: under 5 ms)\n",
            n, f[0].constData(), f[1].constData(), f[2].constData());
    // A flood of refused starts from this address.
    psqlOutput(server, QStringLiteral("update lab.settings set runs_per_hour = 1"));
    t.restart();
    const QByteArray refusals = psqlOutput(
        server,
        QStringLiteral(
            "do $$ declare r record; begin for i in 1..%1 loop select * into r from lab.start_run('flood'); "
            "end loop; end $$; select count(*) || ' ' || coalesce(sum(refused), 0) from lab.refusals")
            .arg(n));
    std::printf("%d refused starts in %.2f s left (rows, refusals counted) in lab.refusals: %s\n", n,
                t.elapsed() / 1000.0, refusals.constData());
    return 0;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!LabServer::available()) {
        std::printf("bench_lab: no server given (COURSEBOOK_LAB_* unset); start one with "
                    "lab/throwaway-server.sh and source its env file.\n");
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "--burst")
        return benchBurst(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--million")
        return benchMillion(argc > 2 ? std::max(1, atoi(argv[2])) : 1000);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    LabServer server;
    QString error;
    // Every run starts from 127.0.0.1 here: the cap is lifted; 50 questions keyed 1 to 5 in turn.
    QList<int> keys;
    for (int q = 0; q < 50; ++q)
        keys << q % 5 + 1;
    if (!server.create(&error, {QStringLiteral("-v"), QStringLiteral("runs_per_hour=1000000")}) ||
        !server.loadKeys(keys, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    lab::Client admin(server.adminLogin());
    lab::CallError adminError;
    if (!admin.connect(&adminError)) {
        std::fprintf(stderr, "%s\n", qPrintable(adminError.message));
        return 1;
    }

    // 30 stores at once.
    QStringList labRoots;
    for (int i = 0; i < kStores; ++i) {
        labRoots << dir.filePath(QStringLiteral("pc%1").arg(i));
        makeRoot(labRoots.last(), server.labConf());
    }
    const QString shared = dir.filePath(QStringLiteral("shared"));
    makeRoot(shared, QByteArray());
    int failedServer = 0;
    int failedFile = 0;
    const double serverSeconds = storeAtOnce(labRoots, true, &failedServer);
    const double fileSeconds = storeAtOnce(QStringList(kStores, shared), false, &failedFile);
    const qint64 serverRows = count(admin, QStringLiteral("select count(*) from public.\"Statistics\""));
    db::Connection sharedFile;
    sharedFile.connect(shared + QStringLiteral("/Data/Base.mdb"));
    const qint64 fileRows =
        count(sharedFile.database(), QStringLiteral("select count(*) from \"Statistics\""));
    std::printf(
        "%d PCs at once   server (start, answer, submit, graded there): %.2f s, %lld rows kept (%d failed)   "
        "one Base.mdb: %.2f s, %lld rows kept (%d failed)\n",
        kStores, serverSeconds, serverRows, failedServer, fileSeconds, fileRows, failedFile);
    timeAtServer(server, 200);

    // The same 100,000 rows on both.
    const QString rows = QStringLiteral("select 'Студент ' || n, null, null, n % 51, 50 - n % 51, case when "
                                        "n % 51 > 45 then 5 when n % 51 > 30 "
                                        "then 4 when n % 51 >= 15 then 3 else 2 end, %1 from %2");
    if (!server.psql(
            QStringLiteral("truncate \"Answers\", \"Statistics\"; insert into \"Statistics\" (\"FIO\", "
                           "\"Spec\", \"Kurs\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\", \"RunId\") ") +
                rows.arg(QStringLiteral("date '2026-01-01' + n % 300, gen_random_uuid()"),
                         QStringLiteral("generate_series(1, %1) n").arg(kRows)) +
                // As the server's autovacuum would soon after such a load.
                QStringLiteral("; analyze \"Statistics\""),
            &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString file = dir.filePath(QStringLiteral("rows/Data/Base.mdb"));
    makeRoot(dir.filePath(QStringLiteral("rows")), QByteArray());
    db::Connection local;
    local.connect(file);
    {
        QSqlQuery q(local.database());
        const bool ok = q.exec(
            QStringLiteral(
                "insert into \"Statistics\" with recursive s(n) as (select 1 union all select n + 1 "
                "from s where n < %1) ")
                .arg(kRows) +
            rows.arg(QStringLiteral("date('2026-01-01', '+' || (n % 300) || ' days')"), QStringLiteral("s")));
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }

    const ResultsPlace serverPlace{QString(), server.readLogin()};
    const ResultsPlace filePlace{file, {}};
    // Each model keeps its connection from one reading to the next, as the window does: the first
    // reading (which connects) is not counted.
    StatisticsModel serverGrid;
    StatisticsModel fileGrid;
    openGrid(serverGrid, serverPlace);
    openGrid(fileGrid, filePlace);
    std::vector<double> serverFirst, serverAll, fileFirst, fileAll;
    for (int r = 0; r < runs; ++r) {
        const GridTimes s = openGrid(serverGrid, serverPlace);
        const GridTimes f = openGrid(fileGrid, filePlace);
        serverFirst.push_back(s.firstPage);
        serverAll.push_back(s.allPages);
        fileFirst.push_back(f.firstPage);
        fileAll.push_back(f.allPages);
    }
    std::printf(
        "grid over %d rows   server: first page %.1f ms, all pages %.0f ms   Base.mdb: first page %.1f ms, "
        "all pages %.0f ms\n",
        kRows, median(serverFirst), median(serverAll), median(fileFirst), median(fileAll));

    std::vector<double> serverExport, fileExport;
    const long peakBefore = peakKb();
    long peakAfterServer = 0;
    for (int r = 0; r < runs; ++r) {
        StatisticsExport::Summary summary;
        const QString a = dir.filePath(QStringLiteral("server%1.xlsx").arg(r));
        QElapsedTimer t;
        t.start();
        if (!StatisticsExport::writeRows(serverPlace, {}, std::nullopt, a, &error, &summary) ||
            summary.rows != kRows)
            std::fprintf(stderr, "server export: %s\n", qPrintable(error));
        serverExport.push_back(t.nsecsElapsed() / 1e6);
        if (r == 0)
            peakAfterServer = peakKb();
        const QString b = dir.filePath(QStringLiteral("file%1.xlsx").arg(r));
        t.restart();
        if (!StatisticsExport::write(file, b, &error, &summary) || summary.rows != kRows)
            std::fprintf(stderr, "Base.mdb export: %s\n", qPrintable(error));
        fileExport.push_back(t.nsecsElapsed() / 1e6);
        QFile::remove(a);
        QFile::remove(b);
    }
    const double ratio = median(serverExport) / std::max(1.0, median(fileExport));
    std::printf("export of %d rows   server: %.0f ms   Base.mdb: %.0f ms   ratio %.2f (goal: at most 1.30)   "
                "peak memory %ld kB before, %ld kB after the first server export\n",
                kRows, median(serverExport), median(fileExport), ratio, peakBefore, peakAfterServer);
    return 0;
}
