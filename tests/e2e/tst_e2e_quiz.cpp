// The road of one test result through the installed programs, driven through a private X server:
// the student registers in the textbook, starts Test from the main menu, answers the fifty
// questions, stores the result, and finds it in the textbook's statistics window. A second road
// goes from the title window to the stored result with the keyboard alone. In a lab, Test runs
// with no test.txt on the PC: the server gives the titles and grades the answers.
#include "labserver.h"
#include "quizroad.h"
#include "roadtest.h"

#include "files.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace e2e;

class TestQuizRoad : public RoadTest
{
    Q_OBJECT
private slots:
    void resultIsStoredAndShown();
    void keyboardOnlyRoad();
    void labRunWithoutQuestionFile();
    void queuedRunSentByTheNextStudent();
};

namespace {
const Student kStudent{QStringLiteral("Айгерім"), QStringLiteral("Нурланова")};
const Student kKeyboardStudent{QStringLiteral("Данияр"), QStringLiteral("Омаров")};

// A lab on the throwaway server holding the keys of the installed question file, and the PC set
// up for it: Data/lab.conf written, no question file. False with *error when a step fails.
bool makeLab(const QStringList& keys, LabServer* server, QString* error)
{
    if (keys.size() != 50) {
        *error = QStringLiteral("test.txt holds %1 questions, not 50").arg(keys.size());
        return false;
    }
    QList<int> keyNumbers;
    for (const QString& k : keys)
        keyNumbers << k.toInt();
    if (!server->create(error) || !server->loadKeys(keyNumbers, error))
        return false;
    if (!QFile::remove(rootPath(QStringLiteral("test.txt")))) {
        *error = QStringLiteral("test.txt not removed");
        return false;
    }
    cbtest::writeAll(rootPath(QStringLiteral("Data/lab.conf")), server->labConf());
    return true;
}

// One row was added to the results since there were rowsBefore: the student's, with the counts, the
// grade and today's date.
void verifyNewRow(int rowsBefore, const Student& student, int right, int grade)
{
    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), rowsBefore + 1);
    const StoredRow& row = rows.last();
    QCOMPARE(row.fio, student.fullName());
    QCOMPARE(row.prav, right);
    QCOMPARE(row.nePrav, 50 - right);
    QCOMPARE(row.ocenka, grade);
    QCOMPARE(row.data.left(10), QDate::currentDate().toString(Qt::ISODate));
}
} // namespace

void TestQuizRoad::resultIsStoredAndShown()
{
    const int rowsBefore = static_cast<int>(storedRows().size());

    Session s;
    const Registered road = startRegistered(s, kStudent);
    QVERIFY(road.mainMenu.id);
    Driver& x = s.x();
    const qint64 pid = road.pid;
    const WindowInfo& menu = road.mainMenu;
    const int expectedRight = takeTestAndStore(s, pid, menu);
    QVERIFY(expectedRight >= 0);

    verifyNewRow(rowsBefore, kStudent, expectedRight, 4); // 38 right answers
    QVERIFY(!QTest::currentTestFailed());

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
    const QString expected = kStudent.fullName();
    QString copied;
    QTRY_COMPARE_WITH_TIMEOUT((copied = x.clipboardText()), expected, kWindowTimeoutMs);
}

// Title window to stored result with the keyboard alone, under a window manager that gives each new
// window the focus: Tab and Enter through the shell windows, the registration typed and confirmed,
// the answers chosen with letters and digits, Enter for the next question and for storing.
void TestQuizRoad::keyboardOnlyRoad()
{
    const QStringList keys = answerKeys();
    QCOMPARE(keys.size(), 50);
    const int rowsBefore = static_cast<int>(storedRows().size());

    Session s(true);
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    Driver& x = s.x();
    const qint64 pid = s.launch(QStringLiteral("coursebook"));
    QVERIFY(pid);
    const WindowInfo title =
        s.waitFor(matching(designs::titleWindow, pid), QStringLiteral("the title window"));
    QVERIFY(title.id);
    // The focus starts on " Бағдарламасы"; Tab reaches "Тіркелу".
    QVERIFY(pressIn(s, title, {QStringLiteral("Tab"), QStringLiteral("Return")}));
    const WindowInfo reg =
        s.waitFor(matching(designs::registration, pid), QStringLiteral("the registration window"));
    QVERIFY(reg.id);
    // First name, one Tab to the surname below it, then three Tabs past specialty and course to "OK".
    QVERIFY(pressIn(s, reg, {}));
    QString error;
    QVERIFY2(x.typeText(kKeyboardStudent.firstName, &error), qPrintable(error));
    QVERIFY(pressIn(s, reg, {QStringLiteral("Tab")}));
    QVERIFY2(x.typeText(kKeyboardStudent.surname, &error), qPrintable(error));
    QVERIFY(pressIn(s, reg, QStringList(3, QStringLiteral("Tab")) << QStringLiteral("space")));
    const WindowInfo question =
        s.waitFor(registrationQuestion(pid), QStringLiteral("the registration question"));
    QVERIFY(question.id);
    QVERIFY(pressIn(s, question, {QStringLiteral("Return")}));

    // The hub: "Жумысты бастау" is the fourth in the Tab order; in the main menu "Тестілеу" the third
    // (after "Теориялык болім" and the list of the theory's parts beside it).
    const WindowInfo hub = s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window"));
    QVERIFY(hub.id);
    QVERIFY(pressIn(s, hub, QStringList(3, QStringLiteral("Tab")) << QStringLiteral("Return")));
    const WindowInfo menu = s.waitFor(matching(designs::mainMenu, pid), QStringLiteral("the main menu"));
    QVERIFY(menu.id);
    QVERIFY(pressIn(s, menu, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")}));

    // Test's start window: Enter on "Тестке кошу".
    const WindowInfo start =
        s.waitFor(notOfProcess(pid, matching(designs::quizStart)), QStringLiteral("Test's start window"));
    QVERIFY(start.id);
    const qint64 testPid = start.pid;
    s.adopt(testPid);
    QVERIFY(pressIn(s, start, {QStringLiteral("Return")}));
    const WindowInfo test =
        s.waitFor(matching(designs::quizTest, testPid), QStringLiteral("the test window"));
    QVERIFY(test.id);
    const QRect shownQuestion(test.toRoot(QPoint(20, 38)), QSize(540, 320));
    QImage shown = x.waitForStill(shownQuestion, kWindowTimeoutMs);
    QVERIFY(pressIn(s, test, {QStringLiteral("Return")})); // the first question
    QVERIFY2(x.waitForChange(shownQuestion, shown, kWindowTimeoutMs), "the first question does not come up");

    // Every fifth answer wrong; letters for odd questions, digits for even ones.
    int expectedRight = 0;
    for (int k = 1; k <= 50; ++k) {
        const int key = keys.at(k - 1).toInt();
        QVERIFY(key >= 1 && key <= 5);
        const bool right = k % 5 != 0;
        const int choice = right ? key : key % 5 + 1;
        expectedRight += right;
        const QString choiceKey = k % 2 ? QString(QChar(u'a' + choice - 1)) : QString::number(choice);
        shown = x.waitForStill(shownQuestion, kWindowTimeoutMs);
        QVERIFY(pressIn(s, test, {choiceKey, QStringLiteral("Return")}));
        if (k < 50)
            QVERIFY2(x.waitForChange(shownQuestion, shown, kWindowTimeoutMs),
                     qPrintable(QStringLiteral("question %1 does not come up").arg(k + 1)));
    }

    // The results window: Enter on "Жауаптарын сактау" stores and ends Test.
    const WindowInfo results =
        s.waitFor(matching(designs::quizResults, testPid), QStringLiteral("the results window"));
    QVERIFY(results.id);
    QVERIFY(pressIn(s, results, {QStringLiteral("Return")}));
    s.waitGone(ofProcess(testPid), QStringLiteral("Test's windows after storing"));
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(!Session::isRunning(testPid), kWindowTimeoutMs);
    verifyNewRow(rowsBefore, kKeyboardStudent, expectedRight, 4); // 40 right answers
}

void TestQuizRoad::labRunWithoutQuestionFile()
{
    LAB_SERVER_OR_SKIP();
    // The server holds the keys of the installed question file; the PC keeps no question file.
    const QStringList keys = answerKeys();
    LabServer server;
    QString error;
    QVERIFY2(makeLab(keys, &server, &error), qPrintable(error));
    const int localRows = static_cast<int>(storedRows().size());

    Session s;
    const Registered road = startRegistered(s, kStudent);
    QVERIFY(road.mainMenu.id);
    const QuizRun run = startQuiz(s, road.pid, road.mainMenu); // the run starts on the server
    QVERIFY(run.pid);
    // Every third answer wrong: 34 right, grade 4.
    WindowInfo results;
    QCOMPARE(answerQuestions(s, run, keys, 3, &results), 34);

    // Graded and stored by the server as soon as the test finished.
    cb::lab::Client serverAdmin(server.adminLogin());
    cb::lab::CallError callError;
    QVERIFY2(serverAdmin.connect(&callError), qPrintable(callError.message));
    QString prav, ocenka, runId;
    QTRY_VERIFY_WITH_TIMEOUT(
        ([&] {
            QList<QStringList> rows;
            if (!serverAdmin.exec(QStringLiteral("select \"Prav\", \"Ocenka\", \"RunId\", "
                                                 "\"FIO\" from public.\"Statistics\""),
                                  {}, &rows, &callError) ||
                rows.isEmpty())
                return false;
            prav = rows.at(0).at(0);
            ocenka = rows.at(0).at(1);
            runId = rows.at(0).at(2);
            return rows.at(0).at(3) == kStudent.fullName();
        }()),
        kWindowTimeoutMs);
    QCOMPARE(prav, QStringLiteral("34"));
    QCOMPARE(ocenka, QStringLiteral("4"));
    QList<QStringList> answers;
    QVERIFY2(
        serverAdmin.exec(QStringLiteral("select count(*) from public.\"Answers\" where \"RunId\" = $1::uuid"),
                         {runId}, &answers, &callError),
        qPrintable(callError.message));
    QCOMPARE(answers, QList<QStringList>{{QStringLiteral("50")}});
    QVERIFY(storeAndEnd(s, run, results));
    // Nothing graded or kept on the PC, and no question file appeared.
    QCOMPARE(static_cast<int>(storedRows().size()), localRows);
    QVERIFY(!QFileInfo::exists(rootPath(QStringLiteral("test.txt"))));
}

// The server stops answering while a student answers: the run waits in the PC's queue, which
// keeps no secret. The next student's start on that PC sends it, and the server grades it as the
// first student answered it.
void TestQuizRoad::queuedRunSentByTheNextStudent()
{
    LAB_SERVER_OR_SKIP();
    const QStringList keys = answerKeys();
    LabServer server;
    QString error;
    QVERIFY2(makeLab(keys, &server, &error), qPrintable(error));
    cb::lab::Client serverAdmin(server.adminLogin());
    cb::lab::CallError callError;
    QVERIFY2(serverAdmin.connect(&callError), qPrintable(callError.message));
    const auto serverRow = [&serverAdmin](const Student& student) {
        QList<QStringList> rows;
        return serverAdmin.exec(QStringLiteral("select \"Prav\", \"Ocenka\" from public.\"Statistics\" "
                                               "where \"FIO\" = $1"),
                                {student.fullName()}, &rows) &&
                       !rows.isEmpty()
                   ? qMakePair(rows.at(0).at(0).toInt(), rows.at(0).at(1).toInt())
                   : qMakePair(-1, -1);
    };

    {
        Session s;
        const Registered road = startRegistered(s, kStudent);
        QVERIFY(road.mainMenu.id);
        const QuizRun run = startQuiz(s, road.pid, road.mainMenu);
        QVERIFY(run.pid);
        StoppedServer frozen;
        QVERIFY2(frozen.stop(&error), qPrintable(error));
        WindowInfo results;
        QCOMPARE(answerQuestions(s, run, keys, 3, &results), 34); // every third wrong: grade 4
        // Test waits for the server as long as it may, then says the answers are kept here.
        const auto box = [&run](const WindowInfo& w) {
            return w.pid == run.pid && !w.overrideRedirect &&
                   w.types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")) &&
                   !matching(designs::quizResults, run.pid)(w) && !matching(designs::quizTest, run.pid)(w) &&
                   !matching(designs::quizStart, run.pid)(w);
        };
        const WindowInfo notice =
            s.waitFor(box, QStringLiteral("the notice that the answers are kept"), 40000);
        QVERIFY(notice.id);
        QVERIFY(pressIn(s, notice, {QStringLiteral("Return")}));
        s.waitGone(box, QStringLiteral("the notice"));
        frozen.resume();
        QVERIFY(storeAndEnd(s, run, results));
    }
    QCOMPARE(serverRow(kStudent), qMakePair(-1, -1));

    // The next student on the PC starts a test: the first one's run goes, graded as answered.
    Session s;
    const Registered road = startRegistered(s, kKeyboardStudent);
    QVERIFY(road.mainMenu.id);
    const QuizRun run = startQuiz(s, road.pid, road.mainMenu);
    QVERIFY(run.pid);
    QTRY_COMPARE_WITH_TIMEOUT(serverRow(kStudent), qMakePair(34, 4), kWindowTimeoutMs);
    QCOMPARE(serverRow(kKeyboardStudent), qMakePair(-1, -1)); // still answering
}

QTEST_GUILESS_MAIN(TestQuizRoad)
#include "tst_e2e_quiz.moc"
