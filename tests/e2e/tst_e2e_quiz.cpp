// The road of one test result through the installed programs, driven through a private X server:
// the student registers in the textbook, starts Test from the main menu, answers the fifty
// questions, stores the result, and finds it in the textbook's statistics window. In a lab, Test
// runs with no test.txt on the PC: the server gives the titles and grades the answers.
#include "e2efixture.h"
#include "labserver.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTest>

#include "files.h"

using namespace e2e;

class TestQuizRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void resultIsStoredAndShown();
    void labRunWithoutQuestionFile();

private:
    InstallationFiles m_files;
};

namespace {
const Student kStudent{QStringLiteral("Айгерім"), QStringLiteral("Нурланова")};

// The answer keys ("1" to "5") of the question file at the root, one per seven-line block.
QStringList answerKeys()
{
    QStringDecoder cp1251("windows-1251");
    QString text = cp1251(cbtest::readAll(rootPath(QStringLiteral("test.txt"))));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList keys;
    for (int i = 6; i < lines.size(); i += 7)
        keys << lines.at(i);
    return keys;
}

struct StoredRow
{
    QString fio;
    int prav = -1, nePrav = -1, ocenka = -1;
    QString data;
};

// Rows of Statistics in root/Data/Base.mdb, read after the programs have ended.
QList<StoredRow> storedRows()
{
    QList<StoredRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-results"));
        db.setDatabaseName(rootPath(QStringLiteral("Data/Base.mdb")));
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
} // namespace

void TestQuizRoad::initTestCase()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the programs are not installed under the build's root (run cmake --install first)");
    QString error;
    QVERIFY2(m_files.snapshot(&error), qPrintable(error));
}

void TestQuizRoad::init()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

void TestQuizRoad::cleanupTestCase()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

void TestQuizRoad::resultIsStoredAndShown()
{
    const QStringList keys = answerKeys();
    QCOMPARE(keys.size(), 50);
    const int rowsBefore = static_cast<int>(storedRows().size());

    Session s;
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    Driver& x = s.x();
    const qint64 pid = startAndRegister(s, QStringLiteral("coursebook"), kStudent);
    QVERIFY(pid);
    const WindowInfo menu = openMainMenu(s, pid);
    QVERIFY(menu.id);

    // "Тестілеу" starts Test as a program of its own.
    x.clickAt(menu, centreOf(24, 72, 249, 33));
    const WindowInfo start =
        s.waitFor(notOfProcess(pid, matching(designs::quizStart)), QStringLiteral("Test's start window"));
    QVERIFY(start.id);
    const qint64 testPid = start.pid;
    s.adopt(testPid);

    x.clickAt(start, centreOf(51, 56, 122, 25)); // "Тестке кошу"
    const WindowInfo test =
        s.waitFor(matching(designs::quizTest, testPid), QStringLiteral("the test window"));
    QVERIFY(test.id);
    // The title and the picture of the question on display.
    const QRect question(test.toRoot(QPoint(20, 38)), QSize(540, 320));
    const QPoint next = centreOf(488, 392, 145, 33);
    const int choiceLeft[5] = {157, 213, 270, 325, 374};

    QImage shown = x.waitForStill(question, kWindowTimeoutMs);
    x.clickAt(test, next); // "Тетті бастау": the first question
    QVERIFY2(x.waitForChange(question, shown, kWindowTimeoutMs), "the first question does not come up");

    // Every fourth answer wrong, the others right.
    int expectedRight = 0;
    for (int k = 1; k <= 50; ++k) {
        const int key = keys.at(k - 1).toInt();
        QVERIFY2(key >= 1 && key <= 5,
                 qPrintable(QStringLiteral("key of question %1: %2").arg(k).arg(keys.at(k - 1))));
        const bool right = k % 4 != 0;
        const int choice = right ? key : key % 5 + 1;
        expectedRight += right;
        x.clickAt(test, QPoint(choiceLeft[choice - 1] + 7, (choice == 2 ? 55 : 54) + 8));
        shown = x.waitForStill(question, kWindowTimeoutMs);
        x.clickAt(test, next); // ">>>"
        if (k < 50)
            QVERIFY2(x.waitForChange(question, shown, kWindowTimeoutMs),
                     qPrintable(QStringLiteral("question %1 does not come up").arg(k + 1)));
    }

    const WindowInfo results =
        s.waitFor(matching(designs::quizResults, testPid), QStringLiteral("the results window"));
    QVERIFY(results.id);
    x.clickAt(results, centreOf(96, 368, 145, 25)); // "Жауаптарын сактау"
    s.waitGone(ofProcess(testPid), QStringLiteral("Test's windows after storing"));
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(!Session::isRunning(testPid), kWindowTimeoutMs);

    // One new row, with the candidate identity, the counts, the grade and today's date.
    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), rowsBefore + 1);
    const StoredRow& row = rows.last();
    QCOMPARE(row.fio, kStudent.firstName + QLatin1Char(' ') + kStudent.surname);
    QCOMPARE(row.prav, expectedRight);
    QCOMPARE(row.nePrav, 50 - expectedRight);
    QCOMPARE(row.ocenka, 4); // 38 right answers
    QCOMPARE(row.data.left(10), QDate::currentDate().toString(Qt::ISODate));

    // Back in the textbook: the main menu closed, the hub's "Статистика" shows the row.
    x.requestClose(menu);
    const WindowInfo hub = s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window"));
    QVERIFY(hub.id);
    x.clickAt(hub, centreOf(82, 60, 211, 33));
    const WindowInfo stats =
        s.waitFor(matching(designs::statistics, pid), QStringLiteral("the statistics window"));
    QVERIFY(stats.id);
    const QRect grid(stats.toRoot(QPoint(0, 0)), QSize(stats.geometry.width(), stats.geometry.height() - 61));
    x.waitForStill(grid, kWindowTimeoutMs);
    // Into the grid (below the filter bar, just above the panel), then the first column of the
    // last row, copied to the clipboard.
    x.clickAt(stats, QPoint(120, stats.geometry.height() - 61 - 12));
    x.pressKeys(QStringLiteral("ctrl+End"));
    x.pressKeys(QStringLiteral("Home"));
    x.pressKeys(QStringLiteral("ctrl+c"));
    const QString expected = row.fio;
    QString copied;
    QTRY_COMPARE_WITH_TIMEOUT((copied = x.clipboardText()), expected, kWindowTimeoutMs);
}

void TestQuizRoad::labRunWithoutQuestionFile()
{
    LAB_SERVER_OR_SKIP();
    // The server holds the keys of the installed question file; the PC keeps no question file.
    const QStringList keys = answerKeys();
    QCOMPARE(keys.size(), 50);
    LabServer server;
    QString error;
    QVERIFY2(server.create(&error), qPrintable(error));
    QList<int> keyNumbers;
    for (const QString& k : keys)
        keyNumbers << k.toInt();
    QVERIFY2(server.loadKeys(keyNumbers, &error), qPrintable(error));
    QVERIFY(QFile::remove(rootPath(QStringLiteral("test.txt"))));
    cbtest::writeAll(rootPath(QStringLiteral("Data/lab.conf")), server.labConf());
    const int localRows = static_cast<int>(storedRows().size());

    Session s;
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    Driver& x = s.x();
    const qint64 pid = startAndRegister(s, QStringLiteral("coursebook"), kStudent);
    QVERIFY(pid);
    const WindowInfo menu = openMainMenu(s, pid);
    QVERIFY(menu.id);
    x.clickAt(menu, centreOf(24, 72, 249, 33)); // "Тестілеу"
    const WindowInfo start =
        s.waitFor(notOfProcess(pid, matching(designs::quizStart)), QStringLiteral("Test's start window"));
    QVERIFY(start.id);
    const qint64 testPid = start.pid;
    s.adopt(testPid);
    x.clickAt(start, centreOf(51, 56, 122, 25)); // "Тестке кошу": the run starts on the server
    const WindowInfo test =
        s.waitFor(matching(designs::quizTest, testPid), QStringLiteral("the test window"));
    QVERIFY(test.id);
    const QRect question(test.toRoot(QPoint(20, 38)), QSize(540, 320));
    const QPoint next = centreOf(488, 392, 145, 33);
    const int choiceLeft[5] = {157, 213, 270, 325, 374};
    QImage shown = x.waitForStill(question, kWindowTimeoutMs);
    x.clickAt(test, next);
    QVERIFY2(x.waitForChange(question, shown, kWindowTimeoutMs), "the first question does not come up");
    // Every third answer wrong: 34 right, grade 4.
    for (int k = 1; k <= 50; ++k) {
        const int key = keyNumbers.at(k - 1);
        const int choice = k % 3 != 0 ? key : key % 5 + 1;
        x.clickAt(test, QPoint(choiceLeft[choice - 1] + 7, (choice == 2 ? 55 : 54) + 8));
        shown = x.waitForStill(question, kWindowTimeoutMs);
        x.clickAt(test, next);
        if (k < 50)
            QVERIFY2(x.waitForChange(question, shown, kWindowTimeoutMs),
                     qPrintable(QStringLiteral("question %1 does not come up").arg(k + 1)));
    }
    const WindowInfo results =
        s.waitFor(matching(designs::quizResults, testPid), QStringLiteral("the results window"));
    QVERIFY(results.id);

    // Graded and stored by the server as soon as the test finished.
    cb::db::Connection serverAdmin;
    QVERIFY2(serverAdmin.connectServer(server.adminLogin(), &error), qPrintable(error));
    int prav = -1, ocenka = -1;
    QString runId;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 QSqlQuery q(serverAdmin.database());
                                 if (!q.exec(QStringLiteral("select \"Prav\", \"Ocenka\", \"RunId\", \"FIO\" "
                                                            "from \"Statistics\"")) ||
                                     !q.next())
                                     return false;
                                 prav = q.value(0).toInt();
                                 ocenka = q.value(1).toInt();
                                 runId = q.value(2).toString();
                                 return q.value(3).toString() ==
                                        kStudent.firstName + QLatin1Char(' ') + kStudent.surname;
                             }()),
                             kWindowTimeoutMs);
    QCOMPARE(prav, 34);
    QCOMPARE(ocenka, 4);
    {
        QSqlQuery q(serverAdmin.database());
        QVERIFY(
            q.exec(QStringLiteral("select count(*) from \"Answers\" where \"RunId\" = '%1'").arg(runId)) &&
            q.next());
        QCOMPARE(q.value(0).toInt(), 50);
    }
    x.clickAt(results, centreOf(96, 368, 145, 25)); // "Жауаптарын сактау": the program ends
    s.waitGone(ofProcess(testPid), QStringLiteral("Test's windows after storing"));
    QTRY_VERIFY_WITH_TIMEOUT(!Session::isRunning(testPid), kWindowTimeoutMs);
    // Nothing graded or kept on the PC, and no question file appeared.
    QCOMPARE(static_cast<int>(storedRows().size()), localRows);
    QVERIFY(!QFileInfo::exists(rootPath(QStringLiteral("test.txt"))));
}

QTEST_GUILESS_MAIN(TestQuizRoad)
#include "tst_e2e_quiz.moc"
