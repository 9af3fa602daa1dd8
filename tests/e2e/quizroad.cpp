/*
 * Drives the quiz as a student takes it, then reads back what it stored. startQuiz clicks from the
 * textbook's main menu into Test, adopts Test's process so the session ends it, and returns the
 * test window. answerQuestions answers fifty questions using the keys that answerKeys reads from
 * test.txt, and storeAndEnd stores the result and waits for Test to exit. takeTestAndStore runs
 * these in that order, and storedRows then reads Statistics read-only; failure shows as qFail plus
 * a -1, a 0 pid or false.
 */
#include "quizroad.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTest>

namespace e2e {

QStringList answerKeys()
{
    QFile file(rootPath(QStringLiteral("test.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder cp1251("windows-1251");
    QString text = cp1251(file.readAll());
    // Turning CRLF into LF keeps a stray '\r' out of each key, so toInt() later reads "3" and not
    // "3\r".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList keys;
    // The key is the seventh line of each seven-line block, at indexes 6, 13, 20 and so on; a last
    // block without a seventh line adds no key.
    for (int i = 6; i < lines.size(); i += 7)
        keys << lines.at(i);
    return keys;
}

QList<StoredRow> storedRows(const QString& path)
{
    QList<StoredRow> rows;
    {
        // The braces destroy db and q before removeDatabase, which Qt needs so the named
        // connection is no longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-results"));
        db.setDatabaseName(path.isEmpty() ? rootPath(QStringLiteral("Data/Base.mdb")) : path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // Ordering by rowid keeps insertion order, so callers can treat rows past an earlier
            // count as the ones just added.
            if (q.exec(QStringLiteral(
                    "select FIO, Prav, NePrav, Ocenka, Data from Statistics order by rowid"))) {
                while (q.next()) {
                    StoredRow r;
                    r.fio = q.value(0).toString();
                    r.prav = q.value(1).toInt();
                    r.nePrav = q.value(2).toInt();
                    r.ocenka = q.value(3).toInt();
                    r.data = q.value(4).toString();
                    rows << r;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e-results"));
    return rows;
}

namespace {
int failed(const QString& what)
{
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    // Returning -1 lets the int-returning steps fail and report it in a single return statement.
    return -1;
}
} // namespace

QuizRun startQuiz(Session& s, qint64 textbookPid, const WindowInfo& mainMenu)
{
    Driver& x = s.x();
    // "Тестілеу" starts Test as a program of its own.
    x.clickAt(mainMenu, centreOf(24, 72, 249, 33));
    // notOfProcess leaves out the textbook's own windows, since the start window must belong to
    // the separate Test process.
    const WindowInfo start = s.waitFor(notOfProcess(textbookPid, matching(designs::quizStart)),
                                       QStringLiteral("Test's start window"));
    if (!start.id)
        return {};
    s.adopt(start.pid);

    x.clickAt(start, centreOf(51, 56, 122, 25)); // "Тестке кошу"
    const WindowInfo test =
        s.waitFor(matching(designs::quizTest, start.pid), QStringLiteral("the test window"));
    if (!test.id)
        return {};
    QuizRun run{start.pid, test};
    // The question area must be still first, so the change check after the click compares against
    // a settled image.
    const QImage shown = x.waitForStill(run.question(), kWindowTimeoutMs);
    x.clickAt(test, run.next()); // "Тетті бастау": the first question
    if (!x.waitForChange(run.question(), shown, kWindowTimeoutMs)) {
        failed(QStringLiteral("the first question does not come up"));
        return {};
    }
    return run;
}

int answerQuestions(Session& s, const QuizRun& run, const QStringList& keys, int wrongEvery,
                    WindowInfo* results)
{
    if (keys.size() != 50)
        return failed(QStringLiteral("test.txt holds %1 questions, not 50").arg(keys.size()));
    Driver& x = s.x();
    const int choiceLeft[5] = {157, 213, 270, 325, 374};
    int right = 0;
    for (int k = 1; k <= 50; ++k) {
        const int key = keys.at(k - 1).toInt();
        if (key < 1 || key > 5)
            return failed(QStringLiteral("key of question %1: %2").arg(k).arg(keys.at(k - 1)));
        // With wrongEvery 4, questions 4, 8, …, 48 are wrong: 12 wrong and 38 right; key%5+1 never
        // equals key (key 5 gives 1, key 2 gives 3).
        const bool isRight = k % wrongEvery != 0;
        const int choice = isRight ? key : key % 5 + 1;
        right += isRight;
        x.clickAt(run.test, QPoint(choiceLeft[choice - 1] + 7, (choice == 2 ? 55 : 54) + 8));
        const QImage shown = x.waitForStill(run.question(), kWindowTimeoutMs);
        x.clickAt(run.test, run.next()); // ">>>"
        // After the fiftieth click the results window comes instead of a question, so no change is
        // awaited.
        if (k < 50 && !x.waitForChange(run.question(), shown, kWindowTimeoutMs))
            return failed(QStringLiteral("question %1 does not come up").arg(k + 1));
    }
    *results = s.waitFor(matching(designs::quizResults, run.pid), QStringLiteral("the results window"));
    return results->id ? right : -1;
}

bool storeAndEnd(Session& s, const QuizRun& run, const WindowInfo& results)
{
    s.x().clickAt(results, centreOf(96, 368, 145, 25)); // "Жауаптарын сактау"
    s.waitGone(ofProcess(run.pid), QStringLiteral("Test's windows after storing"));
    if (QTest::currentTestFailed())
        return false;
    QElapsedTimer waited;
    waited.start();
    // Windows vanishing does not mean the process has exited, so this polls every 50 ms until it
    // does or the deadline passes.
    while (Session::isRunning(run.pid)) {
        if (waited.elapsed() > kWindowTimeoutMs) {
            failed(QStringLiteral("Test still runs after storing"));
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

int takeTestAndStore(Session& s, qint64 pid, const WindowInfo& mainMenu)
{
    const QuizRun run = startQuiz(s, pid, mainMenu);
    if (!run.pid)
        return -1;
    // Every fourth answer wrong, the others right.
    WindowInfo results;
    const int right = answerQuestions(s, run, answerKeys(), 4, &results);
    // Short-circuit evaluation runs storeAndEnd only when answering succeeded.
    return right >= 0 && storeAndEnd(s, run, results) ? right : -1;
}

} // namespace e2e
