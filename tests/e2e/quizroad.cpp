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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList keys;
    for (int i = 6; i < lines.size(); i += 7)
        keys << lines.at(i);
    return keys;
}

QList<StoredRow> storedRows(const QString& path)
{
    QList<StoredRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-results"));
        db.setDatabaseName(path.isEmpty() ? rootPath(QStringLiteral("Data/Base.mdb")) : path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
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

int takeTestAndStore(Session& s, qint64 pid, const WindowInfo& mainMenu)
{
    const auto fail = [](const QString& what) {
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
        return -1;
    };
    const QStringList keys = answerKeys();
    if (keys.size() != 50)
        return fail(QStringLiteral("test.txt holds %1 questions, not 50").arg(keys.size()));
    Driver& x = s.x();

    // "Тестілеу" starts Test as a program of its own.
    x.clickAt(mainMenu, centreOf(24, 72, 249, 33));
    const WindowInfo start =
        s.waitFor(notOfProcess(pid, matching(designs::quizStart)), QStringLiteral("Test's start window"));
    if (!start.id)
        return -1;
    const qint64 testPid = start.pid;
    s.adopt(testPid);

    x.clickAt(start, centreOf(51, 56, 122, 25)); // "Тестке кошу"
    const WindowInfo test =
        s.waitFor(matching(designs::quizTest, testPid), QStringLiteral("the test window"));
    if (!test.id)
        return -1;
    // The title and the picture of the question on display.
    const QRect question(test.toRoot(QPoint(20, 38)), QSize(540, 320));
    const QPoint next = centreOf(488, 392, 145, 33);
    const int choiceLeft[5] = {157, 213, 270, 325, 374};

    QImage shown = x.waitForStill(question, kWindowTimeoutMs);
    x.clickAt(test, next); // "Тетті бастау": the first question
    if (!x.waitForChange(question, shown, kWindowTimeoutMs))
        return fail(QStringLiteral("the first question does not come up"));

    // Every fourth answer wrong, the others right.
    int right = 0;
    for (int k = 1; k <= 50; ++k) {
        const int key = keys.at(k - 1).toInt();
        if (key < 1 || key > 5)
            return fail(QStringLiteral("key of question %1: %2").arg(k).arg(keys.at(k - 1)));
        const bool isRight = k % 4 != 0;
        const int choice = isRight ? key : key % 5 + 1;
        right += isRight;
        x.clickAt(test, QPoint(choiceLeft[choice - 1] + 7, (choice == 2 ? 55 : 54) + 8));
        shown = x.waitForStill(question, kWindowTimeoutMs);
        x.clickAt(test, next); // ">>>"
        if (k < 50 && !x.waitForChange(question, shown, kWindowTimeoutMs))
            return fail(QStringLiteral("question %1 does not come up").arg(k + 1));
    }

    const WindowInfo results =
        s.waitFor(matching(designs::quizResults, testPid), QStringLiteral("the results window"));
    if (!results.id)
        return -1;
    x.clickAt(results, centreOf(96, 368, 145, 25)); // "Жауаптарын сактау"
    s.waitGone(ofProcess(testPid), QStringLiteral("Test's windows after storing"));
    if (QTest::currentTestFailed())
        return -1;
    QElapsedTimer waited;
    waited.start();
    while (Session::isRunning(testPid)) {
        if (waited.elapsed() > kWindowTimeoutMs)
            return fail(QStringLiteral("Test still runs after storing"));
        QTest::qWait(50);
    }
    return right;
}

} // namespace e2e
