/*
 * Tests the scoring rules and the TestEngine run that reads question blocks one step at a time.
 * gradeFor, choiceScores and pictureForTitle are checked at their edges. Whole runs are then
 * driven through step(choice): each step scores the choice for the question shown, then reads the
 * next block. So the first step scores nothing, and the step after the last question returns
 * Finished. Other cases cover the fifty-question cap, faults found on open, steps after the end, a
 * missing file, and server-graded mode, where titles come from setTitles and nothing is scored.
 */
#include "quizfixture.h"
#include "testengine.h"

#include <QTest>

using cb::quiz::TestEngine;

class TestTestEngine : public QObject
{
    Q_OBJECT

private:
    // Fixture folder for the question files; file() writes the bytes and returns the path.
    quiztest::QuestionFileFolder m_files;
    QString file(const QByteArray& bytes) { return m_files.write(bytes); }

private slots:
    void grade_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("grade");
        // The scale is 0–14 → 2, 15–30 → 3, 31–45 → 4 and 46–50 → 5; a count above 50 returns the
        // previous grade unchanged.
        QTest::newRow("0") << 0 << 0 << 2;
        QTest::newRow("14") << 14 << 0 << 2;
        QTest::newRow("15") << 15 << 0 << 3;
        QTest::newRow("30") << 30 << 0 << 3;
        QTest::newRow("31") << 31 << 0 << 4;
        QTest::newRow("45") << 45 << 0 << 4;
        QTest::newRow("46") << 46 << 0 << 5;
        QTest::newRow("50") << 50 << 0 << 5;
        QTest::newRow("above the scale keeps") << 51 << 4 << 4;
    }
    void grade()
    {
        QFETCH(int, count);
        QFETCH(int, previous);
        QFETCH(int, grade);
        QCOMPARE(cb::quiz::gradeFor(count, previous), grade);
    }

    void scoring_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("scores");
        // Only a key that is exactly the digit of the choice scores; a blank, a letter or choice 0
        // never scores.
        QTest::newRow("key 3, C") << "3" << 3 << true;
        QTest::newRow("key 3, D") << "3" << 4 << false;
        QTest::newRow("key 3, none") << "3" << 0 << false;
        QTest::newRow("key 5, E") << "5" << 5 << true;
        QTest::newRow("key with a blank") << "3 " << 3 << false;
        QTest::newRow("key with a leading blank") << " 3" << 3 << false;
        QTest::newRow("letter key") << "C" << 3 << false;
        QTest::newRow("empty key") << "" << 0 << false;
    }
    void scoring()
    {
        QFETCH(QString, key);
        QFETCH(int, choice);
        QFETCH(bool, scores);
        QCOMPARE(cb::quiz::choiceScores(key, choice), scores);
    }

    void pictureTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("picture");
        // A picture number is given only for the title prefix followed by 1..50 with no leading
        // zero or blanks; anything else gives 0.
        QTest::newRow("1") << QStringLiteral("Сурак №1") << 1;
        QTest::newRow("50") << QStringLiteral("Сурак №50") << 50;
        QTest::newRow("51") << QStringLiteral("Сурак №51") << 0;
        QTest::newRow("0") << QStringLiteral("Сурак №0") << 0;
        QTest::newRow("leading zero") << QStringLiteral("Сурак №07") << 0;
        QTest::newRow("blank after sign") << QStringLiteral("Сурак № 7") << 0;
        QTest::newRow("trailing blank") << QStringLiteral("Сурак №7 ") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void pictureTitle()
    {
        QFETCH(QString, title);
        QFETCH(int, picture);
        QCOMPARE(cb::quiz::pictureForTitle(title), picture);
    }

    // The whole run over fifty blocks: the first step reads question 1 and scores nothing, the
    // 51st scores question 50 and finishes.
    void fiftyQuestions()
    {
        TestEngine engine;
        QVERIFY(engine.openQuestionFile(file(quiztest::questionBlocks(50, QStringLiteral("12345")))));
        // Grade is 0 before any step and 2 after the first one, since 0 correct falls in 0–14.
        QCOMPARE(engine.grade(), 0);
        QCOMPARE(engine.step(3), TestEngine::Step::NextQuestion);
        QCOMPARE(engine.correctCount(), 0);
        QCOMPARE(engine.question().title, QStringLiteral("Сурак №1"));
        QCOMPARE(engine.grade(), 2);
        // Right answers for questions 1..47, wrong ones for 48..50.
        for (int q = 1; q <= 50; ++q) {
            // Keys cycle 1..5. key % 5 + 1 picks the next choice round the cycle, so key 5 gives 1
            // and the wrong choice never equals the key.
            const int key = (q - 1) % 5 + 1;
            const int choice = q <= 47 ? key : key % 5 + 1;
            QCOMPARE(engine.step(choice),
                     q < 50 ? TestEngine::Step::NextQuestion : TestEngine::Step::Finished);
        }
        QCOMPARE(engine.state(), TestEngine::State::Finished);
        // 47 correct falls in 46–50, so the grade is 5; the last question read stays current after
        // the finish.
        QCOMPARE(engine.correctCount(), 47);
        QCOMPARE(engine.grade(), 5);
        QCOMPARE(engine.question().title, QStringLiteral("Сурак №50"));
    }

    // Each scored question leaves its number, the choice it was scored with (none as 0) and the
    // choice its key names (0 for a key line that names none); the step that finishes adds nothing.
    void answersOfTheRun()
    {
        TestEngine engine;
        // The keys of the four blocks are 2, x, 5 and 3; the key x names no choice and is recorded
        // as 0.
        QVERIFY(engine.openQuestionFile(file(quiztest::questionBlocks(4, QStringLiteral("2x53")))));
        engine.step(4); // reads question 1, scores nothing
        QVERIFY(engine.answers().isEmpty());
        engine.step(2);                                       // right
        engine.step(0);                                       // none made (key names none)
        engine.step(1);                                       // wrong
        QCOMPARE(engine.step(3), TestEngine::Step::Finished); // right
        // A step after the finish adds no answer, so four answers remain.
        QCOMPARE(engine.step(3), TestEngine::Step::Finished);
        const QList<cb::quiz::GivenAnswer> answers = engine.answers();
        QCOMPARE(answers.size(), 4);
        // Each entry is question, choice and key; questions 1 and 4 score, giving 2 correct.
        const int expected[4][3] = {{1, 2, 2}, {2, 0, 0}, {3, 1, 5}, {4, 3, 3}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(answers.at(i).question, expected[i][0]);
            QCOMPARE(answers.at(i).choice, expected[i][1]);
            QCOMPARE(answers.at(i).key, expected[i][2]);
        }
        QCOMPARE(engine.correctCount(), 2);
    }

    // The test asks fifty questions whatever the file holds: the step after the fiftieth finishes,
    // so the count never passes fifty.
    void fiftyQuestionsAtMost_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::newRow("49") << 49;
        QTest::newRow("50") << 50;
        QTest::newRow("51") << 51;
        QTest::newRow("1000") << 1000;
    }
    void fiftyQuestionsAtMost()
    {
        QFETCH(int, blocks);
        TestEngine engine;
        QVERIFY(engine.openQuestionFile(file(quiztest::questionBlocks(blocks, QStringLiteral("4")))));
        int steps = 0;
        // Counts the steps that return NextQuestion; the limit of 2000 keeps a run that never
        // finishes from hanging the test.
        while (engine.step(4) == TestEngine::Step::NextQuestion && steps < 2000)
            ++steps;
        // Every key is 4 and every choice 4, so each asked question scores: 49 blocks give 49,
        // while 51 or 1000 blocks give 50. Even 49 correct grades 5.
        const int asked = qMin(blocks, 50);
        QCOMPARE(steps, asked);
        QCOMPARE(engine.questionsAsked(), asked);
        QCOMPARE(engine.correctCount(), asked);
        QCOMPARE(engine.grade(), 5);
        QCOMPARE(engine.question().title, QStringLiteral("Сурак №%1").arg(asked));
        // The step after the finish still returns Finished and the count stays the same.
        QCOMPARE(engine.step(4), TestEngine::Step::Finished);
        QCOMPARE(engine.correctCount(), asked);
    }

    // Opening the file looks over the blocks the test asks: key lines that can never score, text
    // saved as UTF-8 and a file without any block are found; blocks after the fiftieth are not
    // looked at.
    void faults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("badKeys");
        QTest::addColumn<bool>("utf8");
        const QByteArray good = quiztest::questionBlocks(50);
        QTest::newRow("fifty good blocks") << good << QList<int>() << false;
        QTest::newRow("empty file") << QByteArray() << QList<int>() << false;
        QTest::newRow("Ctrl-Z before the first block") << QByteArray("\x1a") + good << QList<int>() << false;
        // Five blocks with keys 1, 6, C, 4 and 5 followed by one block with key X: blocks 2, 3 and
        // 6 can never score.
        QTest::newRow("keys 6, C and X") << quiztest::questionBlocks(5, QStringLiteral("16C45")) +
                                                quiztest::questionBlocks(1, QStringLiteral("X"))
                                         << QList<int>{2, 3, 6} << false;
        // A hand-built block whose key line " 3" has a leading blank, so block 1 is reported.
        QTest::newRow("key with a blank")
            << QByteArray("t\r\n\r\n\r\n\r\n\r\n\r\n 3\r\n") << QList<int>{1} << false;
        // The third block has only a title and one more line, so its missing key line makes block
        // 3 bad.
        QTest::newRow("last block cut short") << quiztest::questionBlocks(2) + "t3\r\nx\r\n"
                                              << QList<int>{3} << false;
        QTest::newRow("extra empty line after block 50") << good + "\r\n" << QList<int>() << false;
        // Block 51's bad key is not reported because only the first fifty blocks are examined.
        QTest::newRow("bad key in block 51")
            << good + quiztest::questionBlocks(1, QStringLiteral("9")) << QList<int>() << false;
        const QString block = QStringLiteral("Сурак №1\r\nа\r\nб\r\nв\r\nг\r\nд\r\n");
        // UTF-8 text is flagged with or without a byte order mark, and a key line of "№" also
        // counts as bad.
        QTest::newRow("UTF-8") << (block + QStringLiteral("1\r\n")).toUtf8() << QList<int>() << true;
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF") + (block + QStringLiteral("2\r\n")).toUtf8() << QList<int>()
            << true;
        QTest::newRow("UTF-8, bad key")
            << (block + QStringLiteral("№\r\n")).toUtf8() << QList<int>{1} << true;
    }
    void faults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, badKeys);
        QFETCH(bool, utf8);
        TestEngine engine;
        QVERIFY(engine.openQuestionFile(file(bytes)));
        QCOMPARE(engine.faults().badKeys, badKeys);
        QCOMPARE(engine.faults().utf8, utf8);
        // A file counts as empty when it has no bytes or its first byte is Ctrl-Z.
        const bool empty = bytes.isEmpty() || bytes.startsWith('\x1a');
        QCOMPARE(engine.faults().empty, empty);
        QCOMPARE(engine.faults().any(), utf8 || empty || !badKeys.isEmpty());
        // The look does not move the engine's own reading.
        if (!empty) {
            QCOMPARE(engine.step(0), TestEngine::Step::NextQuestion);
            QCOMPARE(engine.questionsAsked(), 1);
        }
    }

    // After the end of the file further steps change nothing, even with the right choice.
    void stepsAfterTheEndChangeNothing()
    {
        TestEngine engine;
        QVERIFY(engine.openQuestionFile(file(quiztest::questionBlocks(1, QStringLiteral("2")))));
        // The first step reads the single block with key 2; the second scores choice 2 and
        // finishes. One correct still grades 2.
        engine.step(0);
        QCOMPARE(engine.step(2), TestEngine::Step::Finished);
        QCOMPARE(engine.correctCount(), 1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(engine.step(2), TestEngine::Step::Finished);
        QCOMPARE(engine.correctCount(), 1);
        QCOMPARE(engine.grade(), 2);
    }

    void emptyFileFinishesAtOnce()
    {
        TestEngine engine;
        QVERIFY(engine.openQuestionFile(file(QByteArray())));
        // With nothing to read, the first step finishes; 0 correct grades 2, unlike the 0 shown
        // before any step.
        QCOMPARE(engine.step(1), TestEngine::Step::Finished);
        QCOMPARE(engine.correctCount(), 0);
        QCOMPARE(engine.grade(), 2);
    }

    // An extra empty line after the last block is read as an empty block that scores nothing.
    void extraEmptyLine()
    {
        TestEngine engine;
        // The first step reads block 1; the second scores it and reads the empty block, so it
        // returns NextQuestion. The third step scores the empty block, whose empty key never
        // scores, and finishes.
        QVERIFY(engine.openQuestionFile(file(quiztest::questionBlocks(1, QStringLiteral("1")) + "\r\n")));
        engine.step(0);
        QCOMPARE(engine.step(1), TestEngine::Step::NextQuestion);
        QCOMPARE(engine.correctCount(), 1);
        QVERIFY(engine.question().title.isEmpty());
        QCOMPARE(engine.step(1), TestEngine::Step::Finished);
        QCOMPARE(engine.correctCount(), 1);
    }

    void fileNotOpen()
    {
        TestEngine engine;
        QString error;
        // After a failed open, step reports FileError with the file name, the state stays
        // NotStarted, and the grade stays 0.
        QVERIFY(!engine.openQuestionFile(m_files.missing(QStringLiteral("missing.txt")), &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QCOMPARE(engine.step(1, &error), TestEngine::Step::FileError);
        QVERIFY(error.contains(QStringLiteral("missing.txt")));
        QCOMPARE(engine.state(), TestEngine::State::NotStarted);
        QCOMPARE(engine.correctCount(), 0);
        QCOMPARE(engine.grade(), 0);
    }

    // In a lab the engine reads no file: the server's titles, the choices recorded, nothing scored.
    void serverGraded()
    {
        TestEngine engine;
        engine.setServerGraded();
        QString error;
        // Before setTitles there is no run, so a step fails with an error.
        QCOMPARE(engine.step(0, &error), TestEngine::Step::FileError); // no run started yet
        QVERIFY(!error.isEmpty());
        engine.setTitles(
            {QStringLiteral("Сурак №1"), QStringLiteral("Сурак №2"), QStringLiteral("Сурак №3")});
        QCOMPARE(engine.step(0), TestEngine::Step::NextQuestion);
        QCOMPARE(engine.question().title, QStringLiteral("Сурак №1"));
        QCOMPARE(engine.step(4), TestEngine::Step::NextQuestion);
        // A choice outside the range is recorded as 0.
        QCOMPARE(engine.step(9), TestEngine::Step::NextQuestion); // not a choice: none
        QCOMPARE(engine.question().title, QStringLiteral("Сурак №3"));
        // The choice given while the third title is shown finishes the run; the first step(0) only
        // showed title 1 and recorded nothing, and the step after the finish adds nothing, so the
        // recorded choices are 4, 0 and 1.
        QCOMPARE(engine.step(1), TestEngine::Step::Finished);
        QCOMPARE(engine.step(2), TestEngine::Step::Finished);
        QCOMPARE(engine.choices(), (QList<int>{4, 0, 1}));
        // In this mode nothing is scored: the count and grade stay 0, yet three questions were
        // asked.
        QCOMPARE(engine.correctCount(), 0);
        QCOMPARE(engine.grade(), 0);
        QCOMPARE(engine.questionsAsked(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTestEngine)
#include "tst_testengine.moc"
