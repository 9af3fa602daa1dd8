#include "burst.h"

#include "labclient.h"
#include "labserver.h"
#include "sourceaddress.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace cb;

namespace {

// One record per PC, filled in by its own thread and read only after every thread has been joined.
struct Pc
{
    // Address in host order, laid out as 127.net.high.low, and set as the thread's source address
    // before connecting.
    std::uint32_t address = 0;
    qint64 arrivalMs = 0;
    bool started = false;
    bool graded = false; // submitted and graded as it was answered
    bool waited = false; // told the student it waits
    double startMs = 0;  // from arrival to the run's start
    double submitMs = 0; // the submit and the grade
    // Done means the PC did not fail; only other outcomes are counted as failures.
    lab::Outcome failure = lab::Outcome::Done;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is p times the size, clamped to the last element: with 10 values, p = 0.9 gives
    // index 9, and p = 1.0 gives 10, clamped to 9, the slowest.
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

const char* outcomeName(lab::Outcome o)
{
    switch (o) {
    case lab::Outcome::Unreachable:
        return "unreachable or timed out";
    case lab::Outcome::ServerFull:
        return "server full";
    case lab::Outcome::PasswordRefused:
        return "login refused";
    case lab::Outcome::RunCapReached:
        return "run cap";
    default:
        return "other";
    }
}

// One PC: arrives, starts a run as Test does, answers at once (right the first `right` of them)
// and submits as its sending does, both patient with a busy server.
void runPc(const db::ServerLogin& login, const QElapsedTimer& clock, int right, Pc* pc)
{
    setThreadSourceAddress(pc->address);
    // Arrival is measured on the clock all threads share; a thread that starts after its arrival
    // time begins at once.
    const qint64 wait = pc->arrivalMs - clock.elapsed();
    if (wait > 0)
        QThread::msleep(ulong(wait));
    QElapsedTimer t;
    t.start();
    lab::RunStart run;
    lab::CallError error;
    {
        lab::Client client(login);
        client.setPatience(lab::kBusyPatienceMs, [pc] { pc->waited = true; });
        pc->started = client.startRun(QStringLiteral("burst PC"), &run, &error);
    }
    pc->startMs = t.nsecsElapsed() / 1e6;
    if (!pc->started) {
        pc->failure = error.outcome;
        return;
    }
    QList<int> given;
    for (int q = 0; q < run.titles.size(); ++q)
        given << (q < right ? q % 5 + 1 : (q + 1) % 5 + 1);
    const QString tag = lab::runTag(run.runId, run.secret, given);
    t.restart();
    lab::Client client(login);
    client.setPatience(lab::kBusyPatienceMs, [pc] { pc->waited = true; });
    lab::RunGrade grade;
    // Grading counts only if the server's right-answer count equals right, capped at the number of
    // questions.
    pc->graded = client.submitRun(run.runId, given, tag, &error) &&
                 client.runGrade(run.runId, tag, &grade, &error) &&
                 grade.prav == std::min(right, int(given.size()));
    pc->submitMs = t.nsecsElapsed() / 1e6;
    if (!pc->graded)
        pc->failure = error.outcome;
}

// n PCs arriving at random within windowMs, from 127.<net>.x.y.
void burst(const LabServer& server, int n, int windowMs, int net)
{
    // The seed depends only on n, so repeating a case repeats its arrival times.
    std::mt19937 random(20261213u + unsigned(n));
    std::vector<Pc> pcs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // i + 1 fills the low 16 bits; the 65000-PC cap in benchBurst keeps it below 65536, so it
        // never spills into the net byte.
        pcs[size_t(i)].address = (127u << 24) | (std::uint32_t(net) << 16) | std::uint32_t(i + 1);
        // A window of 0 makes every PC arrive at time 0.
        pcs[size_t(i)].arrivalMs = windowMs > 0 ? qint64(random() % unsigned(windowMs)) : 0;
    }
    const db::ServerLogin login = server.storeLogin();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    threads.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        threads.emplace_back(runPc, login, std::cref(clock), i % 51, &pcs[size_t(i)]);
    for (std::thread& thread : threads)
        thread.join();
    const double wall = clock.elapsed() / 1000.0;

    std::vector<double> starts, submits;
    int started = 0, graded = 0, waited = 0;
    QHash<int, int> failures;
    for (const Pc& pc : pcs) {
        started += pc.started;
        graded += pc.graded;
        waited += pc.waited;
        if (pc.started)
            starts.push_back(pc.startMs);
        if (pc.graded)
            submits.push_back(pc.submitMs);
        if (pc.failure != lab::Outcome::Done)
            ++failures[int(pc.failure)];
    }
    std::printf(
        "%d PCs arriving within %.0f s (each from its own address): %d started, time to start median "
        "%.0f ms, 90%% under %.0f ms, slowest %.0f ms (goal: all within 15 s); %d submitted and graded as "
        "answered, submit median %.0f ms, slowest %.0f ms; %d told the student they wait; all done in %.1f "
        "s\n",
        n, windowMs / 1000.0, started, percentile(starts, 0.5), percentile(starts, 0.9),
        percentile(starts, 1.0), graded, percentile(submits, 0.5), percentile(submits, 1.0), waited, wall);
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        std::printf("  failed: %d (%s)\n", it.value(), outcomeName(lab::Outcome(it.key())));

    // The server saw each PC apart.
    lab::Client admin(server.adminLogin());
    QList<QStringList> rows;
    // Only this case's 127.net.0.0/16 subnet is counted, so earlier cases' runs are left out.
    if (admin.exec(QStringLiteral("select count(distinct client_addr) from lab.runs where "
                                  "client_addr << $1::inet"),
                   {QStringLiteral("127.%1.0.0/16").arg(net)}, &rows) &&
        !rows.isEmpty())
        std::printf("  addresses the server saw: %s\n", qPrintable(rows.at(0).value(0)));
}

} // namespace

int benchBurst(int argc, char* argv[])
{
    // Cases as "PCs seconds" pairs after --burst; by default a lab of 300 within a second and
    // 1,000 within a minute.
    std::vector<std::pair<int, int>> cases;
    // Pairs are read from argv[2] onward, and an unpaired last argument is ignored. The PC count
    // is at least 1 and the seconds at least 0.
    for (int i = 2; i + 1 < argc; i += 2)
        cases.emplace_back(std::max(1, atoi(argv[i])), std::max(0, atoi(argv[i + 1])));
    if (cases.empty())
        cases = {{300, 1}, {1000, 60}};
    for (const auto& c : cases) {
        if (c.first > 65000) {
            std::fprintf(stderr, "at most 65000 PCs a case\n");
            return 1;
        }
    }

    LabServer server;
    QString error;
    QList<int> keys;
    for (int q = 0; q < 50; ++q)
        keys << q % 5 + 1;
    if (!server.create(&error) || !server.loadKeys(keys, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // As a lab's pg_hba.conf: the storing role from the lab's network, with its password.
    const ProgramRun network = runProgram(
        QStringLiteral("bash"),
        {qEnvironmentVariable("COURSEBOOK_LAB_SERVER_SCRIPT"), QStringLiteral("network"),
         qEnvironmentVariable("COURSEBOOK_LAB_SERVER_DIR"), server.storeRole, QStringLiteral("127.0.0.0/8")});
    if (network.exitCode != 0) {
        std::fprintf(stderr, "letting the lab's addresses in: %s\n", qPrintable(network.err));
        return 1;
    }
    QThread::msleep(500); // the server reads pg_hba.conf again
    // Each case uses the next net value, starting at 10, so its addresses never overlap an earlier
    // case's.
    int net = 10;
    for (const auto& c : cases)
        burst(server, c.first, c.second * 1000, net++);
    return 0;
}
