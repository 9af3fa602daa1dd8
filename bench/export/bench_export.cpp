// Export of the results table to a workbook: wall time and peak memory for generated tables of
// 10,000, 100,000 and 1,000,000 rows.
//
//   bench_export [runs]            every size, each export in a fresh process, median of runs (3)
//   bench_export --rows N [runs]   one size
//   bench_export --export DB XLSX  one export in this process (used by the above)
//
// Goals: 100,000 rows as fast as libxlsxwriter alone writes them (about one second); 1,000,000 rows
// with peak memory under 20 MB.
// Also shown: how long the grid's model takes to open each table, and how many rows it fetched.

#include "database.h"
#include "schema.h"
#include "statisticsexport.h"
#include "statisticsmodel.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Processor time of this process so far, user and system, in milliseconds: unlike wall time it
// does not grow when other programs share the processor.
qint64 cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Rows like the ones the test program stores (FIO, Prav, NePrav, Ocenka, Data), and every tenth
// one with Spec and Kurs too.
bool generate(const QString& path, qint64 rows)
{
    QString error;
    if (!cb::schema::ensureResultsDatabase(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        q.prepare(QStringLiteral("insert into Statistics (FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data) "
                                 "values (?, ?, ?, ?, ?, ?, ?)"));
        static const char* const first[] = {"Айгерим", "Нурлан", "Алия", "Ерлан", "Дана", "Серик"};
        static const char* const last[] = {"Садыкова", "Жумабеков", "Ахметова", "Касымов", "Омарова"};
        QRandomGenerator random(7);
        const QDate start(2005, 9, 1);
        for (qint64 i = 0; ok && i < rows; ++i) {
            const int prav = random.bounded(51);
            const int grade = prav > 45 ? 5 : prav > 30 ? 4 : prav >= 15 ? 3 : 2;
            q.bindValue(0, QStringLiteral("%1 %2").arg(QString::fromUtf8(first[i % 6]),
                                                       QString::fromUtf8(last[(i / 6) % 5])));
            q.bindValue(1, i % 10 == 0 ? QVariant(QStringLiteral("Математика"))
                                       : QVariant(QMetaType(QMetaType::QString)));
            q.bindValue(2, i % 10 == 0 ? QVariant(1 + int(i % 4)) : QVariant(QMetaType(QMetaType::Int)));
            q.bindValue(3, prav);
            q.bindValue(4, 50 - prav);
            q.bindValue(5, grade);
            q.bindValue(6, start.addDays(i % 7000).toString(Qt::ISODate));
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return ok;
}

int exportOnce(const QString& database, const QString& workbook)
{
    const long before = peakKilobytes();
    const qint64 cpuBefore = cpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    QString error;
    cb::StatisticsExport::Summary summary;
    // With a progress callback, as the statistics window's worker runs it.
    qint64 lastProgress = 0;
    const auto progress = [&lastProgress](qint64 written, qint64) {
        lastProgress = written;
        return true;
    };
    if (!cb::StatisticsExport::write(database, workbook, &error, &summary, progress) ||
        lastProgress != summary.rows) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 ms = timer.elapsed();
    const qint64 cpu = cpuMilliseconds() - cpuBefore;
    const qint64 rows = summary.rows;
    std::printf("%lld %lld %ld %ld %lld %lld\n", static_cast<long long>(rows), static_cast<long long>(ms),
                before, peakKilobytes(), static_cast<long long>(QFileInfo(workbook).size()),
                static_cast<long long>(cpu));
    return 0;
}

struct Run
{
    qint64 ms;
    qint64 cpuMs;
    long baseKb;
    long peakKb;
    qint64 bytes;
};

bool measure(qint64 rows, int runs)
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Base.mdb"));
    QElapsedTimer timer;
    timer.start();
    if (!generate(database, rows))
        return false;
    std::fprintf(stderr, "generated %lld rows in %lld ms\n", static_cast<long long>(rows),
                 static_cast<long long>(timer.elapsed()));
    // The grid's model: reading the table for the grid fetches only the first rows, from the
    // request to the first page's arrival.
    {
        QString error;
        bool failed = false;
        cb::StatisticsModel model;
        QEventLoop loop;
        QObject::connect(&model, &cb::StatisticsModel::readingBegun, &loop, &QEventLoop::quit);
        QObject::connect(&model, &cb::StatisticsModel::readingFailed, &loop,
                         [&](const QString& message, bool) {
                             failed = true;
                             error = message;
                             loop.quit();
                         });
        QElapsedTimer gridTimer;
        gridTimer.start();
        model.reload(cb::ResultsPlace{database, {}});
        loop.exec();
        if (failed) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        std::printf("%9lld rows: grid model opened in %lld ms with %d rows fetched\n",
                    static_cast<long long>(rows), static_cast<long long>(gridTimer.elapsed()),
                    model.rowCount());
        model.clear();
    }
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i) {
        const QString workbook = dir.filePath(QStringLiteral("out%1.xlsx").arg(i));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--export"), database, workbook});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "export failed: %s\n", child.readAllStandardError().constData());
            return false;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 6 || f.at(0).toLongLong() != rows) {
            std::fprintf(stderr, "unexpected output\n");
            return false;
        }
        results.push_back({f.at(1).toLongLong(), f.at(5).toLongLong(), f.at(2).toLong(), f.at(3).toLong(),
                           f.at(4).toLongLong()});
        QFile::remove(workbook);
    }
    std::sort(results.begin(), results.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    const Run& median = results.at(results.size() / 2);
    std::vector<qint64> cpu;
    long peak = 0;
    for (const Run& r : results) {
        peak = std::max(peak, r.peakKb);
        cpu.push_back(r.cpuMs);
    }
    std::sort(cpu.begin(), cpu.end());
    std::printf("%9lld rows: wall %6lld ms (median of %d; min %lld, max %lld), processor %6lld ms (median), "
                "peak memory %5.1f MB (process before export %4.1f MB), workbook %5.1f MB\n",
                static_cast<long long>(rows), static_cast<long long>(median.ms), runs,
                static_cast<long long>(results.front().ms), static_cast<long long>(results.back().ms),
                static_cast<long long>(cpu.at(cpu.size() / 2)), peak / 1024.0, median.baseKb / 1024.0,
                median.bytes / 1048576.0);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.at(0) == QLatin1String("--export"))
        return exportOnce(args.at(1), args.at(2));

    std::vector<qint64> sizes{10000, 100000, 1000000};
    int runs = 3;
    if (args.size() >= 2 && args.at(0) == QLatin1String("--rows")) {
        sizes = {args.at(1).toLongLong()};
        if (args.size() >= 3)
            runs = std::max(1, args.at(2).toInt());
    } else if (!args.isEmpty()) {
        runs = std::max(1, args.at(0).toInt());
    }
    for (qint64 rows : sizes) {
        if (rows <= 0 || !measure(rows, runs))
            return 1;
    }
    return 0;
}
