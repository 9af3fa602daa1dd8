// Times building and querying the search index, and the peak memory while building.
//
//   bench_search [pages] [kilobytes] [sample html folder]   (default 2000 pages of 20 KB)
//
// First the installed sample course (COURSEBOOK_ROOT/html, when installed), then a generated course
// of the given size: half the pages in UTF-8, half in Windows-1251 with the Russian stand-ins.
// Goals: build under 5 s for 2,000 pages of 20 KB, any query under 30 ms, under 50 MB while
// building.

#include "codec.h"
#include "searchindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace cb::search;

namespace {

// User and system time of this process, in milliseconds: the machine may be shared.
double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Each field of rusage holds seconds plus microseconds, so seconds scale by 1e3 and
    // microseconds divide by 1e3; for example, 1 s user and 0 s system with 200000 and 100000 µs
    // give 1000 + 300 = 1300 ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// ru_maxrss is a high-water mark for the whole process and never falls, divided here by 1024 into
// megabytes; a later measure() reports the same figure unless its build reaches a higher peak.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void print(const QString& line)
{
    // The flush after every line makes progress appear at once even when output goes to a pipe or
    // file.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

const QStringList kStems = {
    "интеграл",   "функция",   "туынды",    "аудан",       "көлем",         "шек",      "қатар",
    "айнымалы",   "бөлшек",    "формула",   "теорема",     "дәлел",         "есеп",     "мысал",
    "шешім",      "әдіс",      "ауыстыру",  "бөліктеп",    "рационал",      "тригоно",  "иррационал",
    "анықталған", "жуық",      "қисық",     "доға",        "ұзындық",       "бет",      "дене",
    "айналу",     "координат", "полярлық",  "параметр",    "замена",        "переменн", "неопредел",
    "определ",    "интегрир",  "частям",    "площадь",     "объём",         "предел",   "сумма",
    "ряд",        "функци",    "производн", "первообразн", "дифференциал",  "множител", "Ньютон",
    "Лейбниц",    "Риман",     "Коши",      "Эйлер",       "Остроградский", "Симпсон",  "трапеция"};
// The empty ending lets a bare stem appear, and "ые" is listed twice, so it is drawn twice as
// often as the other endings.
const QStringList kEndings = {"",     "дың", "ды",  "ға", "да",  "дан", "мен", "лар", "лардың", "дау",
                              "ы",    "і",   "ің",  "ін", "а",   "ов",  "ах",  "ами", "ой",     "ые",
                              "ение", "ный", "ная", "ые", "ого", "сы",  "сын", "ына", "тік",    "ық"};

// Whole stem-plus-ending words are added until the text reaches at least chars characters, so it
// can overshoot by one word, separator and number; the extra 32 reserved covers the usual
// overshoot.
QString words(QRandomGenerator& random, qsizetype chars)
{
    QString text;
    text.reserve(chars + 32);
    while (text.size() < chars) {
        text += kStems.at(random.bounded(int(kStems.size())));
        text += kEndings.at(random.bounded(int(kEndings.size())));
        const int r = random.bounded(20);
        // One draw in 20 ends the word with ". ", one with ", ", and the other 18 with a space;
        // separately, one word in 40 is followed by a number from 0 to 999.
        text += r == 0 ? QStringLiteral(". ") : r == 1 ? QStringLiteral(", ") : QStringLiteral(" ");
        if (random.bounded(40) == 0)
            text += QString::number(random.bounded(1000)) + QLatin1Char(' ');
    }
    return text;
}

// Writes the generated course; returns its page list.
QList<PageSource> generate(const QString& folder, int pages, int kilobytes)
{
    // The fixed seed makes every run write the same course, so timings from different runs compare
    // like for like.
    QRandomGenerator random(16);
    QList<PageSource> list;
    for (int i = 0; i < pages; ++i) {
        // Even-numbered pages are written in UTF-8 and odd-numbered ones in Windows-1251, each
        // declared in its own meta tag.
        const bool utf8 = i % 2 == 0;
        const QString title = QStringLiteral("%1 %2").arg(i).arg(words(random, 30).trimmed());
        QByteArray html = utf8 ? "<html><head><meta charset=\"utf-8\"><title>"
                               : "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                 "charset=windows-1251\"><title>";
        // Text is encoded in the page's own charset; Windows-1251 text passes through withStandIns
        // before encoding.
        auto add = [&](const QString& text) {
            QByteArray bytes;
            if (utf8)
                bytes = text.toUtf8();
            else
                cb::codec::encode(cb::codec::withStandIns(text), &bytes);
            html += bytes;
        };
        add(title);
        html += "</title><style>p { margin: 0 }</style></head><body>";
        // Paragraphs of about 300 characters are added until the bytes reach kilobytes × 1024
        // (20480 for 20 KB), so the last paragraph can run past it.
        while (html.size() < kilobytes * 1024) {
            html += "<p>";
            add(words(random, 300));
            html += "</p>\n";
        }
        html += "</body></html>";
        const QString path = QStringLiteral("%1/page%2.htm").arg(folder).arg(i);
        QFile file(path);
        // A failed open or a short write ends the whole benchmark through qFatal.
        if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size())
            qFatal("cannot write %s", qPrintable(path));
        // The kind cycles through PageKind(0), (1) and (2), and the section name cycles through
        // twelve sections.
        list.append({path, PageKind(i % 3), QStringLiteral("Бөлім %1").arg(i % 12)});
    }
    return list;
}

// Each query runs five times; after sorting, element 2 is the median of the five and the last
// element is the slowest, and the hits printed come from the fifth run.
void runQueries(SearchIndex& index, const QStringList& queries)
{
    double worst = 0;
    for (const QString& typed : queries) {
        QList<qint64> times;
        QList<double> processor;
        QList<SearchHit> hits;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu = cpuMilliseconds();
            QString error;
            if (!index.search(typed, &hits, 50, &error))
                print("  query failed: " + error);
            times << timer.nsecsElapsed();
            processor << cpuMilliseconds() - cpu;
        }
        std::sort(times.begin(), times.end());
        std::sort(processor.begin(), processor.end());
        // The worst figure takes the slowest run of each query, not its median.
        worst = std::max(worst, times.last() / 1e6);
        print(QStringLiteral("  query %1: %2 hits, median %3 ms, slowest %4 ms; processor median %5 ms")
                  .arg("\"" + typed + "\"", -28)
                  .arg(hits.size(), 3)
                  .arg(times.at(2) / 1e6, 0, 'f', 2)
                  .arg(times.last() / 1e6, 0, 'f', 2)
                  .arg(processor.at(2), 0, 'f', 1));
    }
    print(QStringLiteral("  slowest query: %1 ms").arg(worst, 0, 'f', 2));
}

void measure(const QString& name, const QList<PageSource>& pages, const QString& indexFile,
             const QStringList& queries)
{
    print(QStringLiteral("%1: %2 pages").arg(name).arg(pages.size()));
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMilliseconds();
    // Both the build and the unchanged second update go to the same index file, so the second
    // update measures the path where nothing needs redoing.
    SearchIndex index(indexFile);
    const IndexUpdate built = index.update(pages);
    const qint64 buildMs = timer.elapsed();
    // arg() fills the lowest-numbered placeholder left, so the seven calls fill %1 to %7 in order:
    // the processor time given last lands at %7, which sits second in the text.
    print(QStringLiteral(
              "  build: %1 ms wall, %7 ms processor (status %2, %3 pages, %4 unreadable%5), index file %6 MB")
              .arg(buildMs)
              .arg(built.status)
              .arg(built.added)
              .arg(built.unreadable.size())
              .arg(built.error.isEmpty() ? QString() : ", " + built.error)
              .arg(QFileInfo(indexFile).size() / 1048576.0, 0, 'f', 1)
              .arg(cpuMilliseconds() - cpu, 0, 'f', 0));
    print(QStringLiteral("  peak memory: %1 MB before building, %2 MB after")
              .arg(before, 0, 'f', 1)
              .arg(peakMegabytes(), 0, 'f', 1));
    timer.restart();
    const IndexUpdate again = index.update(pages);
    print(QStringLiteral("  update with nothing changed: %1 ms (status %2)")
              .arg(timer.elapsed())
              .arg(again.status));
    runQueries(index, queries);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric argument converts to 0, which generates no pages.
    const int pages = args.size() > 1 ? args.at(1).toInt() : 2000;
    const int kilobytes = args.size() > 2 ? args.at(2).toInt() : 20;
    // The temporary folder holds both index files and the generated course and is removed when
    // work goes out of scope at exit.
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");

    const QDir sample(args.size() > 3 ? args.at(3) : QStringLiteral(COURSEBOOK_ROOT "/html"));
    if (sample.exists()) {
        QList<PageSource> list;
        // Every sample page is indexed as Theory under one section.
        for (const QString& name : sample.entryList({"*.htm"}, QDir::Files))
            list.append({sample.filePath(name), PageKind::Theory, QStringLiteral("Лекциялар")});
        measure(QStringLiteral("sample course (%1)").arg(sample.path()), list, work.filePath("sample.idx"),
                {"интеграл", "бөліктеп интегралдау", "Ньютон Лейбниц", "аудан", "и", "жоқсөз"});
    } else {
        print(QStringLiteral("sample course: %1 not installed, skipped").arg(sample.path()));
    }

    // The folder must exist before generate(), which writes the page files into it directly.
    QDir().mkpath(work.filePath("course"));
    QElapsedTimer timer;
    timer.start();
    const QList<PageSource> list = generate(work.filePath("course"), pages, kilobytes);
    print(QStringLiteral("generated %1 pages of %2 KB in %3 ms")
              .arg(pages)
              .arg(kilobytes)
              .arg(timer.elapsed()));
    measure(QStringLiteral("generated course"), list, work.filePath("generated.idx"),
            {"интеграл", "интегралдың", "и", "ин", "а", "бөліктеп интегралдау", "ньютон лейбниц формула",
             "замена переменной", "\"NEAR(интеграл)*\"", "жоқсөз", "1", "к у"});
    return 0;
}
