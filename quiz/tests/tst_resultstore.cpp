/*
 * Tests ResultsDatabase against a fresh installation database: how a run's Statistics row is
 * written, which counts and answers are refused, how open fails on a damaged schema, and how
 * answers are tied to their row. Helpers in the anonymous namespace open their own named SQLite
 * connections to alter the file or read it back, apart from the connection ResultsDatabase holds.
 * The last two cases check readCandidateIdentity, which reads the candidate file into its text and
 * its first lines.
 */
#include "candidate.h"
#include "quizfixture.h"
#include "resultstore.h"
#include "testengine.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using cb::quiz::GivenAnswer;
using cb::quiz::ResultRow;
using cb::quiz::ResultsDatabase;

namespace {
// Runs one statement on a short-lived "setup" connection. A failure only logs a warning, so the
// test's later checks must catch its effect.
void execute(const QString& path, const QString& sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("setup failed: %s", qPrintable(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

// One line per row of the query's result, its values joined by spaces, NULL as "-".
QStringList rowsOf(const QString& path, const QString& sql)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // A failed query adds a line naming the SQL, so the comparison that follows fails and
        // shows which query broke.
        if (!q.exec(sql))
            rows << QStringLiteral("query failed: ") + sql;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            rows << values.join(QLatin1Char(' '));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
    return rows;
}

QStringList answerRows(const QString& path)
{
    // Ordered by RunId and then Question, so comparisons do not depend on insert order; each line
    // reads, for example, "1 2 - 3".
    return rowsOf(
        path, QStringLiteral("select RunId, Question, Choice, Key from Answers order by RunId, Question"));
}

ResultRow run(int correct, const QList<GivenAnswer>& answers)
{
    // Every run made here has FIO "A B", the same date and the grade gradeFor gives for its
    // correct count.
    return {QStringLiteral("A B"), correct, cb::quiz::gradeFor(correct, 0), QDate(2026, 5, 4), answers};
}
} // namespace

class TestResultStore : public QObject
{
    Q_OBJECT

private slots:
    void storedRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<QString>("storedFio");
        // The line break at the end of the name is stored as it is.
        const QString name = QStringLiteral("Айгүл Серікова\r\n");
        QTest::newRow("all right") << 50 << 5 << name << name;
        QTest::newRow("none right") << 0 << 2 << name << name;
        QTest::newRow("middle") << 31 << 4 << name << name;
        // The column holds 50 characters: a longer identity keeps its first 50.
        const QString fifty = QString(48, QChar(0x0410)) + QStringLiteral("\r\n");
        QTest::newRow("exactly 50 characters") << 20 << 3 << fifty << fifty;
        // 50 + 39950 = 40000 characters; only the first 50 are kept.
        QTest::newRow("40,000 characters") << 20 << 3 << fifty + QString(39950, QLatin1Char('x')) << fifty;
        // A character outside the basic plane is not split in two.
        const QString pairs = QString(49, QLatin1Char('a')) + QStringLiteral("\U0001F600");
        // 49 letters plus a surrogate pair make 51 UTF-16 units; a cut at 50 would split the pair,
        // so only the 49 letters are stored.
        QTest::newRow("cut before a surrogate pair") << 20 << 3 << pairs << pairs.left(49);
    }
    void storedRow()
    {
        QFETCH(int, count);
        QFETCH(int, grade);
        QFETCH(QString, fio);
        QFETCH(QString, storedFio);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        ResultsDatabase results;
        QString error;
        QVERIFY2(results.open(inst.anchors().resultsDatabase(), &error), qPrintable(error));
        // The row is built with no answers.
        QVERIFY2(results.store({fio, count, grade, QDate(2026, 3, 7)}, &error), qPrintable(error));

        const auto rows = quiztest::statisticsRows(inst.anchors().resultsDatabase());
        QCOMPARE(rows.size(), 1);
        const QVariantList& r = rows.first();
        QCOMPARE(r.at(0).toString(), storedFio);
        QCOMPARE(r.at(1).toInt(), count);
        // NePrav is 50 minus Prav: 31 right gives 19.
        QCOMPARE(r.at(2).toInt(), 50 - count);
        QCOMPARE(r.at(3).toInt(), grade);
        // The date is stored as yyyy-MM-dd text.
        QCOMPARE(r.at(4).toString(), QStringLiteral("2026-03-07"));
        QVERIFY(r.at(5).isNull()); // Spec
        QVERIFY(r.at(6).isNull()); // Kurs
    }

    // A count outside the scale would store Prav and NePrav that do not add up to 50.
    void impossibleCountIsRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("51") << 51;
        QTest::newRow("1000") << 1000;
        QTest::newRow("-1") << -1;
    }
    // A count outside 0..50 is refused with an error that names the count, and no row is written.
    void impossibleCountIsRefused()
    {
        QFETCH(int, count);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        ResultsDatabase results;
        QVERIFY(results.open(inst.anchors().resultsDatabase()));
        QString error;
        QVERIFY(!results.store({QStringLiteral("A B"), count, 5, QDate::currentDate()}, &error));
        QVERIFY2(error.contains(QString::number(count)), qPrintable(error));
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 0);
    }

    // The row is read back as a date by the layer the statistics window uses.
    void dateReadsBackAsADate()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        {
            // ResultsDatabase lives only inside this block, so its connection is gone before the
            // Dataset reads the file.
            ResultsDatabase results;
            QVERIFY(results.open(inst.anchors().resultsDatabase()));
            QVERIFY(results.store({QStringLiteral("A B"), 20, 3, QDate(2026, 12, 31)}));
        }
        cb::db::Connection c;
        QVERIFY(c.connect(inst.anchors().resultsDatabase()));
        cb::db::Dataset stats(&c, QStringLiteral("Statistics"), cb::schema::statisticsFields());
        QVERIFY(stats.open());
        QVERIFY(stats.first());
        // The Dataset built over statisticsFields returns the stored text as a QDate, not as a
        // string.
        QCOMPARE(stats.field(QStringLiteral("data")), QVariant(QDate(2026, 12, 31)));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("opens");
        // A missing table or column makes open fail; the trigger leaves the schema whole, so open
        // succeeds and the insert itself is aborted with the trigger's message.
        QTest::newRow("no Statistics") << "drop table Statistics" << false;
        QTest::newRow("no Menu") << "drop table Menu" << false;
        QTest::newRow("no Labs") << "drop table Labs" << false;
        QTest::newRow("Statistics without Data") << "alter table Statistics drop column Data" << false;
        QTest::newRow("Answers without Choice") << "alter table Answers drop column Choice" << false;
        QTest::newRow("database refuses the row") << "create trigger refuse before insert on Statistics "
                                                     "begin select raise(abort, 'row refused'); end"
                                                  << true;
    }
    // A failed open or a refused row: an error with the reason, nothing stored.
    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(bool, opens);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        execute(inst.anchors().resultsDatabase(), setup);
        ResultsDatabase results;
        QString openError;
        // The open error is empty exactly when the open succeeds.
        QCOMPARE(results.open(inst.anchors().resultsDatabase(), &openError), opens);
        QCOMPARE(openError.isEmpty(), opens);
        QString error;
        // store fails in every case here; after a failed open, its error repeats the open error.
        QVERIFY(!results.store({QStringLiteral("A B"), 10, 2, QDate::currentDate()}, &error));
        QVERIFY(!error.isEmpty());
        if (opens)
            QVERIFY2(error.contains(QStringLiteral("row refused")), qPrintable(error));
        else
            QVERIFY2(error.contains(openError), qPrintable(error));
        execute(inst.anchors().resultsDatabase(), QStringLiteral("drop trigger if exists refuse"));
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 0);
    }

    // The answers go in beside their Statistics row, tied to it by its rowid; no choice and a key
    // that names none are stored as NULL.
    void answersGoWithTheirRow()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString path = inst.anchors().resultsDatabase();
        ResultsDatabase results;
        QString error;
        QVERIFY2(results.open(path, &error), qPrintable(error));
        // The first run has one answer with choice 0 and one with key 0, both stored as NULL
        // ("-"); the second run has no answers; the third has one. Rowid 2 therefore has no
        // Answers rows.
        QVERIFY2(results.store(run(1, {{1, 2, 2}, {2, 0, 3}, {3, 4, 0}}), &error), qPrintable(error));
        QVERIFY2(results.store(run(0, {}), &error), qPrintable(error));
        QVERIFY2(results.store(run(1, {{1, 5, 5}}), &error), qPrintable(error));
        QCOMPARE(rowsOf(path, QStringLiteral("select rowid, Prav from Statistics order by rowid")),
                 QStringList({"1 1", "2 0", "3 1"}));
        QCOMPARE(answerRows(path), QStringList({"1 1 2 2", "1 2 - 3", "1 3 4 -", "3 1 5 5"}));
    }

    // A results file from before the answers were kept: opening adds the table, the old rows stay
    // as they were and have no answers.
    void olderFileGetsTheAnswersTable()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString path = inst.anchors().resultsDatabase();
        // Dropping Answers makes the file look like one from before answers were kept; the Old row
        // takes rowid 1, so the new run gets rowid 2.
        execute(path, QStringLiteral("drop table Answers"));
        execute(path, QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                     "values ('Old', 40, 10, 4, '2020-01-02')"));
        ResultsDatabase results;
        QString error;
        QVERIFY2(results.open(path, &error), qPrintable(error));
        QVERIFY2(results.store(run(1, {{1, 1, 1}}), &error), qPrintable(error));
        QCOMPARE(rowsOf(path, QStringLiteral("select rowid, FIO, Prav, Data from Statistics order by rowid")),
                 QStringList({"1 Old 40 2020-01-02", "2 A B 1 2026-05-04"}));
        QCOMPARE(answerRows(path), QStringList({"2 1 1 1"}));
    }

    void refusedAnswersKeepNothing_data()
    {
        QTest::addColumn<QList<int>>("answer"); // question, choice, key of the one answer at fault
        QTest::addColumn<QString>("setup");
        // Columns are question, choice and key. Questions 0 and 51 lie outside 1..50, "question
        // twice" repeats question 1 of the valid first answer, choice 6 is above 5, and key -1 is
        // negative.
        QTest::newRow("question 0") << QList<int>{0, 1, 1} << QString();
        QTest::newRow("question 51") << QList<int>{51, 1, 1} << QString();
        QTest::newRow("question twice") << QList<int>{1, 2, 2} << QString();
        QTest::newRow("choice 6") << QList<int>{2, 6, 1} << QString();
        QTest::newRow("key -1") << QList<int>{2, 1, -1} << QString();
        // The database takes the Statistics row and then refuses an answer.
        QTest::newRow("database refuses an answer")
            << QList<int>{2, 1, 1}
            << "create trigger refuse before insert on Answers when new.Question = 2 "
               "begin select raise(abort, 'answer refused'); end";
    }
    // Answers that cannot be right, or one the database refuses: an error, and neither the
    // Statistics row nor any answer is kept.
    void refusedAnswersKeepNothing()
    {
        QFETCH(QList<int>, answer);
        QFETCH(QString, setup);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString path = inst.anchors().resultsDatabase();
        if (!setup.isEmpty())
            execute(path, setup);
        ResultsDatabase results;
        QVERIFY(results.open(path));
        QString error;
        // The first answer is valid and the second is at fault, so the Statistics row and the
        // valid answer have to be undone together.
        QVERIFY(!results.store(run(1, {{1, 1, 1}, {answer[0], answer[1], answer[2]}}), &error));
        QVERIFY(!error.isEmpty());
        if (!setup.isEmpty())
            QVERIFY2(error.contains(QStringLiteral("answer refused")), qPrintable(error));
        QCOMPARE(quiztest::statisticsRows(path).size(), 0);
        QCOMPARE(answerRows(path), QStringList());
        // The connection is not left inside a transaction: the next store goes through.
        execute(path, QStringLiteral("drop trigger if exists refuse"));
        // With the trigger gone, the same connection stores again, and its answer carries RunId 1
        // because the refused run left no row behind.
        QVERIFY2(results.store(run(1, {{1, 1, 1}}), &error), qPrintable(error));
        QCOMPARE(answerRows(path), QStringList({"1 1 1 1"}));
    }

    // SQLite gives the rowid of a deleted last row again; the answers the deleted run left are
    // not taken for the new run's.
    void answersOfADeletedRunAreNotTaken()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString path = inst.anchors().resultsDatabase();
        ResultsDatabase results;
        QVERIFY(results.open(path));
        // The first run takes rowid 1 and leaves two answers under RunId 1; deleting Statistics
        // leaves those answers behind.
        QVERIFY(results.store(run(2, {{1, 1, 1}, {2, 2, 2}})));
        execute(path, QStringLiteral("delete from Statistics"));
        // The new run receives rowid 1 again, and afterwards only its own answer carries that
        // RunId.
        QVERIFY(results.store(run(0, {{1, 3, 1}})));
        QCOMPARE(rowsOf(path, QStringLiteral("select rowid from Statistics")), QStringList({"1"}));
        QCOMPARE(answerRows(path), QStringList({"1 1 3 1"}));
    }

    void missingDatabase()
    {
        // makeDatabase is not called, so the results file does not exist. open fails naming
        // Base.mdb, store then fails too, and no file is created.
        quiztest::Installation inst;
        ResultsDatabase results;
        QString error;
        QVERIFY(!results.open(inst.anchors().resultsDatabase(), &error));
        QVERIFY(error.contains(QStringLiteral("Base.mdb")));
        QVERIFY(!results.store({QStringLiteral("A B"), 10, 2, QDate::currentDate()}, &error));
        QVERIFY(!QFile::exists(inst.anchors().resultsDatabase()));
    }

    void identity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // In every case text keeps all the lines with CR LF endings, and firstLines holds exactly
        // three entries, padded with empty strings when the file has fewer lines.
        QTest::newRow("one line, no terminator")
            << QByteArray("\xC0\xE9\xE3\xF3\xEB \xD1\xE5\xF0\xB3\xEA\xEE\xE2\xE0")
            << QStringLiteral("Айгул Серікова") << QStringList{QStringLiteral("Айгул Серікова"), "", ""};
        QTest::newRow("LF becomes CR LF")
            << QByteArray("a\nb\n") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b", ""};
        // A lone CR becomes a CR LF line break in text; the fourth line "d" appears in text but
        // not in firstLines.
        QTest::newRow("CR LF kept, lone CR")
            << QByteArray("a\r\nb\rc\r\nd") << QStringLiteral("a\r\nb\r\nc\r\nd")
            << QStringList{"a", "b", "c"};
        QTest::newRow("empty") << QByteArray() << QString() << QStringList{"", "", ""};
    }
    void identity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        quiztest::Installation inst;
        QVERIFY(quiztest::writeBytes(inst.anchors().candidateFile(), bytes));
        cb::quiz::CandidateIdentity id;
        QVERIFY(cb::quiz::readCandidateIdentity(inst.anchors().candidateFile(), &id));
        QCOMPARE(id.text, text);
        QCOMPARE(id.firstLines, lines);
    }

    void missingIdentityKeepsTheOldText()
    {
        quiztest::Installation inst;
        // id starts out holding "old"; the failed read must not overwrite it, and the error names
        // Users.log.
        cb::quiz::CandidateIdentity id{QStringLiteral("old"), {}};
        QString error;
        QVERIFY(!cb::quiz::readCandidateIdentity(inst.anchors().candidateFile(), &id, &error));
        QVERIFY(error.contains(QStringLiteral("Users.log")));
        QCOMPARE(id.text, QStringLiteral("old"));
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_resultstore.moc"
