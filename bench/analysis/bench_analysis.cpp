// The question analysis over generated results: 100,000 runs with 50 answers each, analysed whole,
// for a grade (about a third of the runs) and for one name (a few thousand runs).
//
//   bench_analysis [runs]   median wall time of that many analyses (5) of each selection
//
// Goal: each under 300 ms.

#include "database.h"
#include "questionanalysis.h"
#include "resultsstore.h"
#include "schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 100000;

// Processor time of this process so far in milliseconds: unlike wall time it does not grow when
// other programs share the processor.
qint64 cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Runs with a random Prav, their grade, and answers whose right ones follow Prav; a choice is
// left out now and then. Made by SQLite itself, which is quicker than binding five million rows.
bool generate(const cb::db::Connection& connection)
{
    QSqlQuery q(connection.database());
    const QStringList steps = {
        QStringLiteral("PRAGMA synchronous=OFF"),
        QStringLiteral("BEGIN"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
                       "p(i, prav) AS (SELECT i, abs(random()) % 51 FROM n) "
                       "INSERT INTO Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                       "SELECT 'Student ' || (i % 30), prav, 50 - prav, "
                       "CASE WHEN prav > 45 THEN 5 WHEN prav > 30 THEN 4 WHEN prav >= 15 THEN 3 ELSE 2 END, "
                       "date('2020-01-01', '+' || (i % 2000) || ' days') FROM p")
            .arg(kRuns),
        QStringLiteral(
            "WITH RECURSIVE n(q) AS (SELECT 1 UNION ALL SELECT q + 1 FROM n WHERE q < 50) "
            "INSERT INTO Answers (RunId, Question, Choice, Key) "
            "SELECT s.rowid, n.q, "
            "CASE WHEN abs(random()) % 50 < s.Prav THEN 1 + n.q % 5 "
            "WHEN abs(random()) % 20 = 0 THEN NULL ELSE 1 + (n.q + 1 + abs(random()) % 4) % 5 END, "
            "1 + n.q % 5 FROM Statistics s, n ORDER BY s.rowid, n.q"),
        QStringLiteral("COMMIT"),
        // As the test program's small writes leave it: the rows in the file, not in the journal.
        QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
    };
    for (const QString& sql : steps) {
        if (!q.exec(sql)) {
            std::fprintf(stderr, "%s\n", qPrintable(sql));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Base.mdb"));
    QString error;
    cb::db::Connection connection;
    QElapsedTimer timer;
    timer.start();
    if (!cb::schema::ensureResultsDatabase(path, &error) || !connection.connect(path, &error) ||
        !generate(connection)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("generated %d runs x 50 answers in %lld ms\n", kRuns, timer.elapsed());

    struct Case
    {
        const char* name;
        cb::RunSelection selection;
    };
    cb::StatisticsFilter grade;
    grade.grade = 3;
    // Names run from "Student 0" to "Student 29": no other contains this one.
    cb::StatisticsFilter name;
    name.name = QStringLiteral("Student 7");
    const Case cases[] = {
        {"all runs", {}},
        {"grade 3", cb::RunSelection{grade, {}}},
        {"one name", cb::RunSelection{name, {}}},
    };
    const cb::ResultsPlace place{path, {}};
    for (const Case& c : cases) {
        std::vector<qint64> times;
        std::vector<qint64> cpu;
        cb::QuestionAnalysis analysis;
        for (int i = 0; i < repeats; ++i) {
            timer.restart();
            const qint64 cpuStart = cpuMilliseconds();
            if (!cb::analyseQuestions(place, c.selection, &analysis, &error)) {
                std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
                return 1;
            }
            times.push_back(timer.elapsed());
            cpu.push_back(cpuMilliseconds() - cpuStart);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf(
            "%-10s %6d runs, %2lld questions: median %lld ms (min %lld, max %lld), processor %lld ms%s\n",
            c.name, analysis.runs, qint64(analysis.questions.size()), times[times.size() / 2], times.front(),
            times.back(), cpu[cpu.size() / 2], times[times.size() / 2] < 300 ? "" : "  OVER THE 300 ms GOAL");
    }
    return 0;
}
