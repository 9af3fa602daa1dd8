// The results grid over 100,000 generated rows: the time from a new filter or order to the first
// page read, the grade counts of the chart for the rows shown, and (once) the page in the middle of
// the rows shown, after scrolling there.
//
//   bench_statistics [repeats] [rows]   medians of that many readings (7) of each case
//
// Goal: the first page under 300 ms.

#include "database.h"
#include "fileresultsstore.h"
#include "schema.h"
#include "statisticsmodel.h"
#include "statisticsquery.h"
#include "storesql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool generate(const cb::db::Connection& connection, int rows)
{
    QSqlQuery q(connection.database());
    // Names from a few hundred Kazakh and Russian surnames and first names, grades by Prav, a
    // date over five years, every tenth with a time of day.
    const QStringList steps = {
        QStringLiteral("PRAGMA synchronous=OFF"),
        QStringLiteral("BEGIN"),
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
            "p(i, prav) AS (SELECT i, abs(random()) % 51 FROM n) "
            "INSERT INTO Statistics (FIO, Prav, NePrav, Ocenka, Data) "
            "SELECT (CASE i % 7 WHEN 0 THEN 'Асан' WHEN 1 THEN 'Дина' WHEN 2 THEN 'Ерлан' WHEN 3 THEN 'Сая' "
            "WHEN 4 THEN 'Иван' WHEN 5 THEN 'Мария' ELSE 'Айгуль' END) || ' ' || "
            "(CASE (i / 7) % 5 WHEN 0 THEN 'Омаров' WHEN 1 THEN 'Касымова' WHEN 2 THEN 'Иванов' "
            "WHEN 3 THEN 'Сергеева' ELSE 'Нурланов' END) || ' ' || (i % 97), "
            "prav, 50 - prav, "
            "CASE WHEN prav > 45 THEN 5 WHEN prav > 30 THEN 4 WHEN prav >= 15 THEN 3 ELSE 2 END, "
            "CASE WHEN i % 10 = 0 THEN datetime('2021-01-01', '+' || (i % 1800) || ' days', '+9 hours') "
            "ELSE date('2021-01-01', '+' || (i % 1800) || ' days') END FROM p")
            .arg(rows),
        QStringLiteral("COMMIT"),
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

// Asks the model (request) and turns the event loop until it answers with the signal; false with
// *error when a reading or a page failed instead.
template <typename Signal>
bool await(cb::StatisticsModel& model, const std::function<void()>& request, Signal answered, QString* error)
{
    QEventLoop loop;
    bool ok = true;
    const auto fail = [&](const QString& message) {
        ok = false;
        *error = message;
        loop.quit();
    };
    QObject::connect(&model, answered, &loop, &QEventLoop::quit);
    QObject::connect(&model, &cb::StatisticsModel::readingFailed, &loop,
                     [&](const QString& message, bool) { fail(message); });
    QObject::connect(&model, &cb::StatisticsModel::fetchFailed, &loop, fail);
    request();
    loop.exec();
    return ok;
}

// Turns the event loop until the model waits for nothing.
void settle(cb::StatisticsModel& model)
{
    QEventLoop loop;
    QObject::connect(&model, &cb::StatisticsModel::waitingChanged, &loop, [&loop](bool waiting) {
        if (!waiting)
            loop.quit();
    });
    if (model.isWaiting())
        loop.exec();
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const int rows = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Base.mdb"));
    QString error;
    cb::db::Connection connection;
    if (!cb::schema::ensureResultsDatabase(path, &error) || !connection.connect(path, &error) ||
        !generate(connection, rows)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
        return 1;
    }

    struct Case
    {
        const char* name;
        cb::StatisticsFilter filter;
        cb::StatisticsOrder order;
    };
    cb::StatisticsFilter name;
    name.name = QStringLiteral("иванов");
    cb::StatisticsFilter grade;
    grade.grade = 4;
    cb::StatisticsFilter dates;
    dates.from = QDate(2022, 1, 1);
    dates.to = QDate(2022, 12, 31);
    cb::StatisticsFilter all = name;
    all.grade = 3;
    all.from = dates.from;
    all.to = dates.to;
    const Case cases[] = {
        {"stored order", {}, {}},
        {"sort FIO up", {}, {cb::StatisticsModel::FIO, false}},
        {"sort Data down", {}, {cb::StatisticsModel::Data, true}},
        {"sort Prav up", {}, {cb::StatisticsModel::Prav, false}},
        {"name contains", name, {}},
        {"name, sort FIO down", name, {cb::StatisticsModel::FIO, true}},
        {"grade 4, sort Data", grade, {cb::StatisticsModel::Data, false}},
        {"one year, sort FIO", dates, {cb::StatisticsModel::FIO, false}},
        {"all filters, sort Prav", all, {cb::StatisticsModel::Prav, true}},
    };
    const cb::ResultsPlace place{path, {}};
    // The chart's counts as the model's reader takes them, from a store opened once.
    cb::FileResultsStore store(path);
    if (!store.open(&error)) {
        std::fprintf(stderr, "cannot open the results: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d rows\n", rows);
    std::printf("%-24s %8s %12s %12s %12s\n", "case", "shown", "first page", "grades", "middle page");
    for (const Case& c : cases) {
        std::vector<qint64> first, grades;
        qint64 shown = 0;
        for (int i = 0; i < repeats; ++i) {
            cb::StatisticsModel model;
            QElapsedTimer timer;
            timer.start();
            const bool read = await(
                model,
                [&] {
                    model.setFilter(c.filter);
                    model.setOrder(c.order);
                    model.reload(place);
                },
                &cb::StatisticsModel::readingBegun, &error);
            if (!read) {
                std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
                return 1;
            }
            first.push_back(timer.elapsed());
            timer.restart();
            cb::GradeCounts counts;
            if (!store.countGrades(model.shownSelection(), &counts, &error)) {
                std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
                return 1;
            }
            grades.push_back(timer.elapsed());
            shown = counts.graded() + counts.other;
        }
        cb::StatisticsModel model;
        model.setFilter(c.filter);
        model.setOrder(c.order);
        if (!await(
                model, [&] { model.reload(place); }, &cb::StatisticsModel::readingBegun, &error)) {
            std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
            return 1;
        }
        model.fetchUpTo(int(shown / 2) - 1);
        settle(model);
        QElapsedTimer timer;
        timer.start();
        if (model.canFetchMore() &&
            !await(
                model, [&] { model.fetchMore(); }, &cb::StatisticsModel::rowsArrived, &error)) {
            std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
            return 1;
        }
        const qint64 middle = timer.elapsed();
        const qint64 m = median(first);
        std::printf("%-24s %8lld %9lld ms %9lld ms %9lld ms%s\n", c.name, shown, m, median(grades), middle,
                    m < 300 ? "" : "  OVER THE 300 ms GOAL");
    }
    // What the grid's paging by the last row's value and key spares: the same middle page read
    // with OFFSET, which sorts and skips every row before it.
    QSqlQuery q(connection.database());
    QElapsedTimer timer;
    timer.start();
    q.exec(QStringLiteral("select %1 from \"Statistics\"%2 limit %3 offset %4")
               .arg(cb::schema::statisticsSelectList(),
                    cb::store::orderBy(cb::StatisticsOrder{cb::StatisticsModel::FIO, false}))
               .arg(cb::StatisticsModel::pageSize)
               .arg(rows / 2));
    while (q.next()) {
    }
    std::printf("middle page of 'sort FIO up' by OFFSET instead: %lld ms\n", timer.elapsed());
    return 0;
}
