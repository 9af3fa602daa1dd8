#include "questionanalysis.h"
#include "resultsstore.h"
#include "schema.h"

#include <QDate>
#include <QFileInfo>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>

using cb::QuestionAnalysis;
using cb::QuestionFigures;
using cb::RunSelection;

namespace {

// One run of the fixture: its name, Prav, grade, day in May 2026 and its answers to questions 1
// to 4 as letters, '-' for no choice and '.' for no answer row at all.
struct FixtureRun
{
    const char* name;
    int prav;
    int grade;
    int day;
    const char* answers;
};

// Keys: 1 A, 2 B, 3 C; question 4's key line named no choice (NULL).
// Best group (27 % of 6 runs is 2): Ann 40, Bob 35. Worst group: Fay 10 and the two runs tied at 20,
// Dan and Eve, both taken in.
// Grade 5 for Prav from 30, 3 for the tied runs, 2 below; Ann and Fay stored a day later.
const FixtureRun kRuns[] = {
    {"Old", 50, 5, 4, ""}, // stored before answers were kept
    {"Ann", 40, 5, 5, "ABCA"}, {"Bob", 35, 5, 4, "ACC."}, {"Cid", 30, 5, 4, "A-D."},
    {"Dan", 20, 3, 4, "BB-."}, {"Eve", 20, 3, 4, "CCD."}, {"Fay", 10, 2, 5, "A-E."},
    {"O'Hara %", 5, 2, 4, ""}, // no answers either
};
const int kKeys[] = {1, 2, 3, 0};

} // namespace

class TestQuestionAnalysis : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    cb::db::Connection m_connection;

    static bool run(QSqlQuery& q, const QString& sql, const QVariantList& values = {})
    {
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning("%s", qPrintable(sql));
            return false;
        }
        return true;
    }

    static cb::ResultsPlace place(const QTemporaryDir& dir)
    {
        return cb::ResultsPlace{dir.filePath(QStringLiteral("Base.mdb")), {}};
    }

    QuestionAnalysis analyse(const RunSelection& selection)
    {
        QuestionAnalysis analysis;
        QString error;
        const bool ok = cb::analyseQuestions(place(m_dir), selection, &analysis, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return analysis;
    }

    static QuestionFigures figuresOf(const QuestionAnalysis& a, int question)
    {
        for (const QuestionFigures& f : a.questions) {
            if (f.question == question)
                return f;
        }
        return {};
    }

    // 30,001 runs of three answers each, enough to be read in two halves at once.
    static void fillLargeTable(const QTemporaryDir& dir, cb::db::Connection* c)
    {
        const QString path = dir.filePath(QStringLiteral("Base.mdb"));
        QString error;
        QVERIFY2(cb::schema::ensureResultsDatabase(path, &error), qPrintable(error));
        QVERIFY(c->connect(path));
        QSqlQuery q(c->database());
        QVERIFY(q.exec(QStringLiteral("begin")));
        QVERIFY(q.exec(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 30001) "
                           "insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) select 'R', i % 51, 0, "
                           "2, '2026-01-01' from n")));
        QVERIFY(q.exec(QStringLiteral(
            "with recursive n(q) as (select 1 union all select q + 1 from n where q < 3) "
            "insert into Answers select s.rowid, n.q, case when (s.rowid + n.q) % 7 = 0 then null "
            "else 1 + (s.rowid * n.q) % 5 end, n.q from Statistics s, n order by s.rowid, n.q")));
        QVERIFY(q.exec(QStringLiteral("commit")));
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("Base.mdb"));
        QString error;
        QVERIFY2(cb::schema::ensureResultsDatabase(path, &error), qPrintable(error));
        QVERIFY2(m_connection.connect(path, &error), qPrintable(error));
        QSqlQuery q(m_connection.database());
        for (const FixtureRun& r : kRuns) {
            QVERIFY(run(q,
                        QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                       "values (?, ?, ?, ?, ?)"),
                        {QString::fromUtf8(r.name), r.prav, 50 - r.prav, r.grade,
                         QDate(2026, 5, r.day).toString(Qt::ISODate)}));
            const qint64 id = q.lastInsertId().toLongLong();
            for (int i = 0; r.answers[i]; ++i) {
                const char c = r.answers[i];
                if (c == '.')
                    continue;
                const QVariant choice =
                    c == '-' ? QVariant(QMetaType::fromType<int>()) : QVariant(c - 'A' + 1);
                const QVariant key = kKeys[i] ? QVariant(kKeys[i]) : QVariant(QMetaType::fromType<int>());
                QVERIFY(run(q, QStringLiteral("insert into Answers values (?, ?, ?, ?)"),
                            {id, i + 1, choice, key}));
            }
        }
        // Older rows enough that a few selected runs have their answers looked up one by one rather
        // than the whole table read.
        for (int i = 0; i < 30; ++i)
            QVERIFY(run(q, QStringLiteral("insert into Statistics (FIO, Prav) values ('Older', 0)")));
    }

    // Every run: the figures worked out by hand from the fixture above.
    void allRuns()
    {
        const QuestionAnalysis a = analyse({});
        QCOMPARE(a.runs, 6);
        QCOMPARE(a.bestGroup, 2);
        QCOMPARE(a.worstGroup, 3);
        // Hardest first; questions 2 and 3 are equally hard and keep their order.
        QList<int> order;
        for (const QuestionFigures& f : a.questions)
            order << f.question;
        QCOMPARE(order, QList<int>({4, 2, 3, 1}));

        const QuestionFigures q1 = figuresOf(a, 1);
        QCOMPARE(q1.runs, 6);
        QCOMPARE(q1.right, 4);
        QCOMPARE(q1.rightShare, 4.0 / 6);
        QCOMPARE(q1.unansweredShare, 0.0);
        QCOMPARE(q1.wrongChoices, (std::array<int, 6>{0, 0, 1, 1, 0, 0}));
        // Best: Ann and Bob right (2/2); worst: Fay right, Dan and Eve wrong (1/3).
        QCOMPARE(q1.discrimination, 1.0 - 1.0 / 3);

        const QuestionFigures q2 = figuresOf(a, 2);
        QCOMPARE(q2.right, 2);
        QCOMPARE(q2.unanswered, 2);
        QCOMPARE(q2.unansweredShare, 2.0 / 6);
        QCOMPARE(q2.wrongChoices, (std::array<int, 6>{0, 0, 0, 2, 0, 0}));
        QCOMPARE(q2.discrimination, 0.5 - 1.0 / 3);

        const QuestionFigures q3 = figuresOf(a, 3);
        QCOMPARE(q3.right, 2);
        QCOMPARE(q3.unanswered, 1);
        QCOMPARE(q3.wrongChoices, (std::array<int, 6>{0, 0, 0, 0, 2, 1}));
        QCOMPARE(q3.discrimination, 1.0);

        // Answered by Ann alone, whose key names no choice: her A counts as wrong; the worst group
        // has no run that answered it.
        const QuestionFigures q4 = figuresOf(a, 4);
        QCOMPARE(q4.runs, 1);
        QCOMPARE(q4.right, 0);
        QCOMPARE(q4.wrongChoices, (std::array<int, 6>{0, 1, 0, 0, 0, 0}));
        QVERIFY(std::isnan(q4.discrimination));
    }

    void selections_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("grade");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("q2right");
        QTest::addColumn<double>("q2discrimination");
        // Prav from 30: Ann, Bob, Cid (Old has no answers): groups of one, Ann and Cid.
        QTest::newRow("grade 5") << QString() << 5 << 3 << 1 << 1.0;
        // Two runs tied at 20: both are in both groups.
        QTest::newRow("tied runs") << QString() << 3 << 2 << 1 << 0.0;
        // A single run makes no groups.
        QTest::newRow("one run") << QStringLiteral("Cid") << 0 << 1 << 0 << qQNaN();
        QTest::newRow("a name with a quote and %, no answers")
            << QStringLiteral("O'Hara %") << 0 << 0 << 0 << 0.0;
        QTest::newRow("nothing") << QString() << 4 << 0 << 0 << 0.0;
    }
    // The analysis covers only the runs the filter selects.
    void selections()
    {
        QFETCH(QString, name);
        QFETCH(int, grade);
        QFETCH(int, runs);
        QFETCH(int, q2right);
        QFETCH(double, q2discrimination);
        cb::StatisticsFilter filter;
        filter.name = name;
        filter.grade = grade;
        const QuestionAnalysis a = analyse(RunSelection{filter, {}});
        QCOMPARE(a.runs, runs);
        if (runs == 0) {
            QVERIFY(a.questions.isEmpty());
            return;
        }
        const QuestionFigures q2 = figuresOf(a, 2);
        QCOMPARE(q2.right, q2right);
        if (std::isnan(q2discrimination))
            QVERIFY(std::isnan(q2.discrimination));
        else
            QCOMPARE(q2.discrimination, q2discrimination);
    }

    void runIdsSelectTheRuns()
    {
        // Ann and Fay by their day, up to Fay's run id (rowid 7): one each in the best and worst
        // group.
        cb::StatisticsFilter day;
        day.from = day.to = QDate(2026, 5, 5);
        QuestionAnalysis a = analyse(RunSelection{day, 7});
        QCOMPARE(a.runs, 2);
        QCOMPARE(a.bestGroup, 1);
        QCOMPARE(a.worstGroup, 1);
        QCOMPARE(figuresOf(a, 3).discrimination, 1.0);
        QCOMPARE(figuresOf(a, 1).discrimination, 0.0);
        // Up to the run before Fay's: Ann alone.
        a = analyse(RunSelection{day, 6});
        QCOMPARE(a.runs, 1);
        QCOMPARE(a.bestGroup, 0);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("setup"); // none: no results file at all
        QTest::newRow("no Answers") << "drop table Answers";
        QTest::newRow("no Statistics") << "drop table Statistics";
        QTest::newRow("no file") << QString();
    }
    void errors()
    {
        QFETCH(QString, setup);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Base.mdb"));
        cb::db::Connection c;
        if (!setup.isEmpty()) {
            QVERIFY(cb::schema::ensureResultsDatabase(path));
            QVERIFY(c.connect(path));
            QSqlQuery q(c.database());
            QVERIFY(q.exec(setup));
        }
        QuestionAnalysis a;
        a.runs = 99;
        QString error;
        cb::StatisticsFilter filter;
        filter.grade = 3;
        QVERIFY(!cb::analyseQuestions(place(dir), RunSelection{filter, {}}, &a, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(a.runs, 99); // left as it was
        if (setup.isEmpty()) {
            QVERIFY(!QFileInfo::exists(path)); // none is made
            return;
        }
        // The file is left free for the others: no read or lock is held.
        QSqlQuery q(c.database());
        QVERIFY(q.exec(QStringLiteral("begin immediate")));
        QVERIFY(q.exec(QStringLiteral("rollback")));
    }

    // A large table is read in two halves at once: every answer is counted exactly once, the
    // runs at the seam included, as the database's own counts say.
    void largeTableCountsEveryAnswerOnce()
    {
        QTemporaryDir dir;
        cb::db::Connection c;
        fillLargeTable(dir, &c);
        if (QTest::currentTestFailed())
            return;
        QSqlQuery q(c.database());
        QString error;
        QuestionAnalysis a;
        QVERIFY2(cb::analyseQuestions(place(dir), {}, &a, &error), qPrintable(error));
        QCOMPARE(a.runs, 30001);
        QVERIFY(q.exec(QStringLiteral("select Question, count(*), sum(Choice = Key), sum(Choice is null) "
                                      "from Answers group by Question order by Question")));
        int questions = 0;
        while (q.next()) {
            const QuestionFigures f = figuresOf(a, q.value(0).toInt());
            QCOMPARE(f.runs, q.value(1).toInt());
            QCOMPARE(f.right, q.value(2).toInt());
            QCOMPARE(f.unanswered, q.value(3).toInt());
            ++questions;
        }
        QCOMPARE(questions, 3);
        QCOMPARE(a.questions.size(), 3);
    }
    // A stop asked for while the answers are counted ends the analysis there: no figures and no
    // error, whoever stopped it no longer waits. The test is asked during the reading itself, not
    // only before it.
    void stopEndsTheReading()
    {
        QTemporaryDir dir;
        cb::db::Connection c;
        fillLargeTable(dir, &c);
        if (QTest::currentTestFailed())
            return;
        std::atomic<int> asked{0};
        const auto stop = [&asked] { return ++asked > 3; };
        QuestionAnalysis a;
        QString error = QStringLiteral("untouched");
        QVERIFY(!cb::analyseQuestions(place(dir), {}, &a, &error, stop));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(asked > 3);
        QCOMPARE(a.runs, 0);

        // Never stopped: the same reading gives its figures.
        QVERIFY2(cb::analyseQuestions(place(dir), {}, &a, &error, [] { return false; }), qPrintable(error));
        QCOMPARE(a.runs, 30001);
    }
};

QTEST_GUILESS_MAIN(TestQuestionAnalysis)
#include "tst_questionanalysis.moc"
