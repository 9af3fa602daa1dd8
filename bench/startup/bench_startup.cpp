// Start-up benchmark: time from starting a program to the first paint of its first window,
// for coursebook (over a small temporary installation) and for a bare Qt window program.
// Medians of several runs; the programs lie beside this one.
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds to the first paint, or -1 when the program failed.
double measure(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long start = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const long long painted = process.readAllStandardOutput().trimmed().toLongLong();
    return painted > start ? (painted - start) / 1e6 : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/Data"));
    QDir().mkpath(root + QStringLiteral("/html"));
    if (!cb::schema::ensureContentDatabase(root + QStringLiteral("/MDB.mdb")) ||
        !cb::schema::ensureResultsDatabase(root + QStringLiteral("/Data/Base.mdb"))) {
        std::printf("could not create the installation\n");
        return 1;
    }
    QFile questions(root + QStringLiteral("/test.txt"));
    if (!questions.open(QIODevice::WriteOnly) || questions.write("1\r\n") < 0)
        return 1;
    questions.close();

    const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const int runs = 7;
    std::vector<double> bare, coursebook;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(measure(here + QStringLiteral("bench_startup_bare"), {}, root));
        coursebook.push_back(measure(here + QStringLiteral("bench_startup_coursebook"), {root}, root));
    }
    if (std::count(bare.begin(), bare.end(), -1.0) ||
        std::count(coursebook.begin(), coursebook.end(), -1.0)) {
        std::printf("a measured program failed\n");
        return 1;
    }
    std::printf(
        "first paint after start (median of %d): bare Qt window %.1f ms, coursebook title window %.1f ms\n",
        runs, median(bare), median(coursebook));
    return 0;
}
