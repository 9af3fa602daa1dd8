// Test in lab mode through its windows, against the throwaway server: no question file on the PC,
// the titles from the server, the server's grade in the results window; a server away at the
// start, gone before the submit, or frozen never loses answers nor freezes a window.
#include "labqueue.h"
#include "labserver.h"
#include "messageboxwatcher.h"
#include "quizfixture.h"
#include "quizprogram.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <csignal>
#include <memory>

using namespace cb;
using cb::quiz::QuizProgram;

// Each test builds a fresh installation against one shared server, whose admin connection is
// reused by serverCount to check what the server stored.
class LabTestProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runIsGradedByTheServer();
    void serverAwayAtStartDoesNotStart();
    void frozenServerDoesNotFreezeTheWindow();
    void serverGoneBeforeSubmitKeepsAnswers();
    void closingDuringServerCallEndsAtOnce_data();
    void closingDuringServerCallEndsAtOnce();

private:
    // An installation with the identity, Base.mdb and lab.conf, and no question file.
    static void prepare(quiztest::Installation& inst, const QByteArray& conf);
    // Starts the test and answers the ten questions: the first `right` A (the key), the rest B.
    // The last step is left to the caller.
    static void answer(QuizProgram& program, int right);
    qint64 serverCount(const QString& where);
    static QString text(QWidget* window, const QString& name);

    // Created once in initTestCase and shared by every test; serverGoneBeforeSubmitKeepsAnswers
    // stops and resumes it, so later tests depend on that resume succeeding.
    LabServer m_server;
    // Stays connected between tests; it must be dropped before the server is stopped and connected
    // again after the resume.
    std::unique_ptr<lab::Client> m_admin;
};

void LabTestProgramTest::initTestCase()
{
    LAB_SERVER_OR_SKIP();
    QString error;
    QVERIFY2(m_server.create(&error, {QStringLiteral("-v"), QStringLiteral("runs_per_hour=100000")}),
             qPrintable(error));
    // Ten keys all equal to choice 1, which is why answer() treats RadioButton1 as the right
    // answer and RadioButton2 as a wrong one.
    QVERIFY2(m_server.loadKeys(QList<int>(10, 1), &error), qPrintable(error));
    m_admin = std::make_unique<lab::Client>(m_server.adminLogin());
    lab::CallError callError;
    QVERIFY2(m_admin->connect(&callError), qPrintable(callError.message));
}

void LabTestProgramTest::prepare(quiztest::Installation& inst, const QByteArray& conf)
{
    QVERIFY(inst.makeDatabase());
    QVERIFY(inst.writeIdentity(QStringLiteral("Светлана Ахметова")));
    QVERIFY(quiztest::writeBytes(inst.anchors().labSettingsFile(), conf));
    QVERIFY(!QFile::exists(inst.anchors().questionFile()));
}

void LabTestProgramTest::answer(QuizProgram& program, int right)
{
    // The start window must be active before the click, or the click may not reach it.
    QWidget* start = program.startWindow();
    start->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(start));
    QTest::mouseClick(start->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QWidget* test = program.testWindow();
    // Starting waits on the server, so the test window can appear only after a delay of up to 10
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(test->isVisible(), 10000);
    QPushButton* next = test->findChild<QPushButton*>(QStringLiteral("Button1"));
    // One click before the loop moves from the opening page to question 1.
    QTest::mouseClick(next, Qt::LeftButton);
    for (int q = 1; q <= 10; ++q) {
        // The titles must match the ones the server supplies, since no question file exists on the
        // PC.
        QCOMPARE(text(test, QStringLiteral("Label1")), quiz::questionTitle(q));
        // With right = 7, questions 1 to 7 get RadioButton1 (the key) and questions 8 to 10 get
        // RadioButton2, giving seven right answers.
        test->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(q <= right ? 1 : 2))
            ->setChecked(true);
        // No click after question 10, so the caller decides when the run is submitted.
        if (q < 10)
            QTest::mouseClick(next, Qt::LeftButton);
    }
}

qint64 LabTestProgramTest::serverCount(const QString& where)
{
    // The where text begins with the table name, so callers pass both the table and the condition.
    return countRows(*m_admin, where);
}

QString LabTestProgramTest::text(QWidget* window, const QString& name)
{
    const QLabel* label = window->findChild<QLabel*>(name);
    // A missing label yields an empty string, which makes the comparison fail instead of crashing
    // the test.
    return label ? label->text() : QString();
}

void LabTestProgramTest::runIsGradedByTheServer()
{
    quiztest::Installation inst;
    prepare(inst, m_server.labConf());
    cbtest::MessageBoxWatcher boxes;
    QuizProgram program(inst.anchors());
    answer(program, 7);
    QTest::mouseClick(program.testWindow()->findChild<QPushButton*>(QStringLiteral("Button1")),
                      Qt::LeftButton);
    QWidget* results = program.resultsWindow();
    QVERIFY(results->isVisible());
    // The server's count and grade, once it has answered.
    QTRY_COMPARE_WITH_TIMEOUT(text(results, QStringLiteral("Label1")), QStringLiteral("7"), 10000);
    // The grade 2 comes from the server for 7 right out of 10; the test program computes nothing
    // itself.
    QCOMPARE(text(results, QStringLiteral("Label2")), QStringLiteral("2"));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    // Exactly one stored row for this candidate with 7 right: the run reached the server once.
    QCOMPARE(serverCount(QStringLiteral(
                 "public.\"Statistics\" where \"FIO\" = 'Светлана Ахметова' and \"Prav\" = 7")),
             1);
    // Nothing graded or kept on the PC; no question file appeared.
    quiz::LabForwarder local(m_server.settings(), inst.anchors().resultsDatabase());
    // The queue reads the same local results database, and zero rows means nothing was kept for
    // later sending.
    QCOMPARE(local.queuedCount(), 0);
    QVERIFY(!QFile::exists(inst.anchors().questionFile()));
}

void LabTestProgramTest::serverAwayAtStartDoesNotStart()
{
    quiztest::Installation inst;
    QByteArray conf = m_server.labConf();
    // Pointing the settings at port 1 makes the connection fail at once, so the start attempt is
    // refused rather than left waiting.
    conf.replace("port=" + QByteArray::number(m_server.port), "port=1");
    prepare(inst, conf);
    cbtest::MessageBoxWatcher boxes;
    QuizProgram program(inst.anchors());
    QWidget* start = program.startWindow();
    start->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(start));
    QTest::mouseClick(start->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts().isEmpty(), 10000);
    QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("Тест не начат")), qPrintable(boxes.texts().at(0)));
    QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("недоступен")), qPrintable(boxes.texts().at(0)));
    // After the refusal the start window stays and the test never opens.
    QVERIFY(!program.testWindow()->isVisible());
}

void LabTestProgramTest::frozenServerDoesNotFreezeTheWindow()
{
    quiztest::Installation inst;
    prepare(inst, m_server.labConf());
    QFile pidFile(qEnvironmentVariable("COURSEBOOK_LAB_SERVER_DIR") + QStringLiteral("/data/postmaster.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    // The first line of the database server's pid file holds the process id that is frozen below.
    const pid_t server = pid_t(pidFile.readLine().trimmed().toLongLong());
    cbtest::MessageBoxWatcher boxes;
    QuizProgram program(inst.anchors());
    QWidget* start = program.startWindow();
    start->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(start));
    // SIGSTOP freezes the server without closing it, so calls hang instead of failing quickly.
    QVERIFY(::kill(server, SIGSTOP) == 0);
    QTest::mouseClick(start->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    // The window keeps answering while the call waits: a second click is ignored, not queued.
    QElapsedTimer responsive;
    responsive.start();
    QTest::qWait(200);
    QTest::mouseClick(start->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    // The result is only stored here and checked after SIGCONT, so a failure cannot end the test
    // while the server is still frozen.
    const bool timely = responsive.elapsed() < 2000;
    // It tries again, saying that it waits, until its patience ends.
    QLabel* waiting = start->findChild<QLabel*>(QStringLiteral("LabWaitingLabel"));
    QVERIFY(waiting);
    // Either the waiting label appears or the attempt has already ended with a message; recording
    // which one happened keeps the later check meaningful.
    QTRY_VERIFY_WITH_TIMEOUT(waiting->isVisible() || !boxes.texts().isEmpty(), 15000);
    const bool saidItWaits = waiting->isVisible();
    // Waits up to 25 s for the client to give up and show its message.
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts().isEmpty(), 25000);
    ::kill(server, SIGCONT);
    QVERIFY(timely);
    QVERIFY(saidItWaits);
    QVERIFY(!waiting->isVisible());
    // Exactly one message: the second click added no second attempt.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("Тест не начат")), qPrintable(boxes.texts().at(0)));
    QVERIFY(!program.testWindow()->isVisible());
}

void LabTestProgramTest::serverGoneBeforeSubmitKeepsAnswers()
{
    quiztest::Installation inst;
    prepare(inst, m_server.labConf());
    {
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        answer(program, 9);
        // The admin connection is dropped before the stop and reconnected after the resume,
        // because serverCount needs it later.
        m_admin->disconnect();
        QString error;
        QVERIFY2(m_server.stop(&error), qPrintable(error));
        QTest::mouseClick(program.testWindow()->findChild<QPushButton*>(QStringLiteral("Button1")),
                          Qt::LeftButton);
        // Polls up to 15 s for the message shown when the submit fails.
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts().isEmpty(), 15000);
        QString resumeError;
        QVERIFY2(m_server.resume(&resumeError), qPrintable(resumeError));
        lab::CallError callError;
        QVERIFY2(m_admin->connect(&callError), qPrintable(callError.message));
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("Ответы сохранены на этом компьютере")),
                 qPrintable(boxes.texts().at(0)));
        // No grade on the PC.
        QCOMPARE(text(program.resultsWindow(), QStringLiteral("Label1")), QStringLiteral("…"));
        QCOMPARE(text(program.resultsWindow(), QStringLiteral("Label2")), QStringLiteral("…"));
    }
    quiz::LabForwarder local(m_server.settings(), inst.anchors().resultsDatabase());
    // One queued row and no server row show that the answers were kept only on this PC.
    QCOMPARE(local.queuedCount(), 1);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"Prav\" = 9")), 0);
    {
        // The next start of Test submits it, once.
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        // Merely constructing the program sends the queued run; the wait ends once the row is
        // removed.
        QTRY_COMPARE_WITH_TIMEOUT(local.queuedCount(), 0, 15000);
    }
    // A further start with an empty queue must send nothing, so after the pause the server still
    // holds exactly one row.
    QuizProgram again(inst.anchors());
    QTest::qWait(500);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"Prav\" = 9")), 1);
}

void LabTestProgramTest::closingDuringServerCallEndsAtOnce_data()
{
    QTest::addColumn<bool>("submitting"); // else starting the run
    QTest::newRow("starting a run") << false;
    QTest::newRow("submitting a run") << true;
}

void LabTestProgramTest::closingDuringServerCallEndsAtOnce()
{
    QFETCH(bool, submitting);
    quiztest::Installation inst;
    prepare(inst, m_server.labConf());
    // Earlier rows with 6 right may already exist, so the check below compares against this
    // baseline rather than against zero.
    const qint64 before = serverCount(QStringLiteral("public.\"Statistics\" where \"Prav\" = 6"));
    {
        cbtest::MessageBoxWatcher boxes;
        // Held in a unique_ptr so that the program's destruction can be timed on its own with
        // reset().
        auto program = std::make_unique<QuizProgram>(inst.anchors());
        if (submitting)
            answer(*program, 6);
        StoppedServer frozen;
        QString error;
        QVERIFY2(frozen.stop(&error), qPrintable(error));
        // When submitting, the click goes to the test window after answering; otherwise it goes to
        // the start window, which must be active first.
        QWidget* window = submitting ? static_cast<QWidget*>(program->testWindow()) : program->startWindow();
        if (!submitting) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        // No message yet confirms the call is still waiting on the frozen server when the program
        // is closed.
        QTest::qWait(300); // the call waits for the frozen server
        QVERIFY(boxes.texts().isEmpty());
        QElapsedTimer closing;
        closing.start();
        // Destroying the program in the middle of a call must return within 200 ms and show no
        // message.
        program.reset();
        const qint64 took = closing.elapsed();
        QVERIFY2(took < 200, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
        QVERIFY(boxes.texts().isEmpty());
    }
    // Answers sent when the program closed wait on the PC; the next start sends them, once.
    quiz::LabForwarder local(m_server.settings(), inst.anchors().resultsDatabase());
    // Only the submitting case leaves a queued run; a start that was interrupted leaves nothing to
    // send.
    QCOMPARE(local.queuedCount(), submitting ? 1 : 0);
    QuizProgram next(inst.anchors());
    // The next start sends the queued run, so the server count grows by one only when submitting.
    QTRY_COMPARE_WITH_TIMEOUT(local.queuedCount(), 0, 15000);
    QCOMPARE(serverCount(QStringLiteral("public.\"Statistics\" where \"Prav\" = 6")),
             before + (submitting ? 1 : 0));
}

QTEST_MAIN(LabTestProgramTest)
#include "tst_labtestprogram.moc"
