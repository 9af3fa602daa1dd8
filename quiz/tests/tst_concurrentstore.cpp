/*
 * Starts many copies of the store helper against one results database, then opens the file itself
 * to check what they left. manyAtOnce gives every helper the same start moment so their stores
 * collide. It then counts Statistics rows per FIO, checks that each row has fifty answers agreeing
 * with its Prav, and runs SQLite's integrity check. killedBetweenRowAndAnswers runs one helper
 * that aborts in the middle of its store, then a normal one, and checks that only the second run's
 * row and answers remain. Each check opens its own connection inside a block, so the QSqlDatabase
 * handle is gone before removeDatabase is called.
 */
#include "quizfixture.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <vector>

class TestConcurrentStore : public QObject
{
    Q_OBJECT

private slots:
    // count is the number of helper processes started; rowsEach is how many rows each one stores
    // on its single connection.
    void manyAtOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rowsEach");
        QTest::newRow("20 programs") << 20 << 1;
        QTest::newRow("200 programs") << 200 << 1;
        // Two writers that each keep their connection for many rows, one after another.
        QTest::newRow("2 programs, 150 rows each") << 2 << 150;
    }
    // Many programs store results into one file at the same moment: every row arrives and the
    // file stays sound.
    void manyAtOnce()
    {
        QFETCH(int, count);
        QFETCH(int, rowsEach);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString path = inst.anchors().resultsDatabase();
        // The start moment grows with the process count: for 200 processes it lies 2000 + 25 * 200
        // = 7000 ms ahead, and each helper sleeps until then before opening the database.
        const int kProcesses = count;
        // Time enough for every process to be started and waiting before the moment comes.
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2000 + 25 * kProcesses;
        std::vector<std::unique_ptr<QProcess>> processes;
        // Each helper gets the FIO "Студент i", so rows can be counted per process afterwards. Its
        // correct count is i % 51, which keeps every count inside 0..50, for example 0 for process
        // 51.
        for (int i = 0; i < kProcesses; ++i) {
            auto p = std::make_unique<QProcess>();
            // The helper prints a failed store's error on stderr; forwarding that channel puts the
            // message in the test's own output.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(QUIZ_STORE_HELPER),
                     {path, QStringLiteral("Студент %1").arg(i), QString::number(i % 51),
                      QString::number(startAt), QString::number(rowsEach)});
            processes.push_back(std::move(p));
        }
        // A normal exit with code 0 means every store call in that helper returned true; each
        // process gets up to 60 s.
        for (auto& p : processes) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }

        // Maps each FIO to the number of Statistics rows stored under it, checked against rowsEach
        // below.
        QHash<QString, int> rowsOf;
        QString integrity;
        {
            // A separately named connection is used, and the block ends the handle before
            // removeDatabase runs, so the connection is not still in use when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select FIO, Prav, NePrav from Statistics")));
            while (q.next()) {
                ++rowsOf[q.value(0).toString()];
                // Prav plus NePrav is 50 for every stored row, whatever count the helper was
                // given.
                QCOMPARE(q.value(1).toInt() + q.value(2).toInt(), 50);
            }
            // Every row has its fifty answers, as many of them right as the row says.
            QVERIFY(q.exec(QStringLiteral("select count(*) from Statistics s where (select count(*) from "
                                          "Answers a where a.RunId = s.rowid) "
                                          "<> 50 or (select count(*) from Answers a where a.RunId = s.rowid "
                                          "and a.Choice = a.Key) <> s.Prav")));
            // The count of rows breaking either rule must be zero.
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec(QStringLiteral("select count(*) from Answers")));
            QVERIFY(q.next());
            // Total answers are fifty per stored row: with 2 programs of 150 rows each that is 50
            // * 2 * 150 = 15000.
            QCOMPARE(q.value(0).toInt(), 50 * kProcesses * rowsEach);
            // integrity_check returns a single row reading "ok" when the file is sound; the value
            // is kept and compared after the connection is removed.
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(q.next());
            integrity = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QCOMPARE(integrity, QStringLiteral("ok"));
        // The map has exactly one key per process, so no FIO is missing or extra, and each key has
        // exactly rowsEach rows.
        QCOMPARE(rowsOf.size(), kProcesses);
        for (int i = 0; i < kProcesses; ++i)
            QCOMPARE(rowsOf.value(QStringLiteral("Студент %1").arg(i)), rowsEach);
    }

    // A program that dies between writing its Statistics row and its answers keeps neither; the
    // file stays sound and the next program stores as usual.
    void killedBetweenRowAndAnswers()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString path = inst.anchors().resultsDatabase();
        // A start time of 0 is already past, so the helper stores at once: one row with 30
        // correct.
        const QStringList args = {path, QStringLiteral("Killed"), QStringLiteral("30"), QStringLiteral("0"),
                                  QStringLiteral("1")};
        QProcess killed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With this variable set, the helper aborts after the Statistics row is written and before
        // its answers are.
        env.insert(QStringLiteral("QUIZ_STORE_ABORT"), QStringLiteral("1"));
        killed.setProcessEnvironment(env);
        killed.start(QStringLiteral(QUIZ_STORE_HELPER), args);
        QVERIFY(killed.waitForFinished(60000));
        // std::abort ends the process abnormally, which QProcess reports as CrashExit.
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);

        // The second helper runs without the variable and stores one row with 20 correct as usual.
        QProcess next;
        next.start(QStringLiteral(QUIZ_STORE_HELPER), {path, QStringLiteral("Next"), QStringLiteral("20"),
                                                       QStringLiteral("0"), QStringLiteral("1")});
        QVERIFY(next.waitForFinished(60000));
        QCOMPARE(next.exitCode(), 0);

        QStringList rows;
        QString integrity;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The left join keeps a Statistics row that has no answers, which would then show with
            // a count of 0, for example "Killed 0".
            QVERIFY(q.exec(QStringLiteral("select s.FIO, count(a.Question) from Statistics s "
                                          "left join Answers a on a.RunId = s.rowid group by s.rowid")));
            while (q.next())
                rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
            // Counts answers whose RunId names no Statistics row, which a half-finished store
            // could leave behind.
            QVERIFY(q.exec(QStringLiteral("select count(*) from Answers where RunId not in "
                                          "(select rowid from Statistics)")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(q.next());
            integrity = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QCOMPARE(integrity, QStringLiteral("ok"));
        // Only one line is expected: the killed run left no row, and Next's row carries all fifty
        // answers.
        QCOMPARE(rows, QStringList({QStringLiteral("Next 50")}));
    }
};

// QTEST_GUILESS_MAIN runs every private slot in turn under a QCoreApplication.
QTEST_GUILESS_MAIN(TestConcurrentStore)
#include "tst_concurrentstore.moc"
