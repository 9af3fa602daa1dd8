#include "labserver.h"
#include "questionanalysis.h"
#include "schema.h"
#include "statisticsquery.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cmath>

using namespace cb;

namespace {

// One run of the fixture. Prav -1 stores NULL. Answers to questions 1 to 6: a letter, '-' for no
// choice, '7' for a choice out of range, '.' for no answer row. extra: a question above the ones
// the test program asks, answered A (0 for none).
struct FixtureRun
{
    const char* name;
    int prav;
    int grade;
    int day; // of March 2026; above 31 runs into April
    const char* answers;
    int extra;
};

// Keys of questions 1 to 6 (0 stores NULL). Ties at 45, 30, 22 and 15; a run without Prav, one
// with a Prav out of range, one that answered only an unasked question, one with no answers.
const int kKeys[] = {1, 2, 3, 4, 5, 0};
const FixtureRun kRuns[] = {
    {"Ann O'Neil", 45, 5, 1, "ABCDEA", 64},
    {"Bob", 45, 5, 2, "ABCDA-", 0},
    {"Cid 100%", 38, 4, 3, "ACC-EB", 0},
    {"Dan", 30, 4, 10, "BB-DE.", 0},
    {"Eve", 30, 4, 10, "CBDD7.", 0},
    {"Fay", 22, 3, 15, "A-EEA.", 0},
    {"Gul", 22, 3, 20, "DAC...", 0},
    {"Hal", 15, 2, 21, "E-AB-C", 0},
    {"Ivy", 15, 2, 31, "BCBDE.", 0},
    {"Jon", -1, 2, 32, "AB....", 0},
    {"Kim", 70, 5, 33, "ABCDE.", 0},
    {"Lea", 33, 4, 34, "", 64},
    {"Old", 40, 4, 0, "", 0},
};

QVariant nullable(int value)
{
    return value ? QVariant(value) : QVariant(QMetaType::fromType<int>());
}

bool run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

// Stores the fixture through the connection; on a server each run is tied to its answers by a
// RunId made here, in Base.mdb by its row id.
bool storeFixture(const db::Connection& connection, QString* error)
{
    QSqlQuery q(connection.database());
    for (const FixtureRun& r : kRuns) {
        const QUuid uuid = QUuid::createUuid();
        QVariantList row = {QString::fromUtf8(r.name),
                            r.prav < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(r.prav),
                            r.prav < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(50 - r.prav),
                            r.grade, QDate(2026, 3, 1).addDays(r.day - 1)};
        QString columns = QStringLiteral("\"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\"");
        if (connection.isServer()) {
            columns += QStringLiteral(", \"RunId\"");
            row << uuid.toString(QUuid::WithoutBraces);
        }
        const QString marks = QStringLiteral("?, ").repeated(row.size() - 1) + QStringLiteral("?");
        if (!run(q, QStringLiteral("insert into \"Statistics\" (%1) values (%2)").arg(columns, marks), row,
                 error))
            return false;
        const QVariant id =
            connection.isServer() ? QVariant(uuid.toString(QUuid::WithoutBraces)) : q.lastInsertId();
        QList<std::array<QVariant, 3>> answers;
        for (int i = 0; r.answers[i]; ++i) {
            const char c = r.answers[i];
            if (c == '.')
                continue;
            const int choice = c == '-' ? 0 : c == '7' ? 7 : c - 'A' + 1;
            answers.append({i + 1, nullable(choice), nullable(kKeys[i])});
        }
        if (r.extra)
            answers.append({r.extra, 1, 1});
        for (const auto& a : answers) {
            if (!run(q,
                     QStringLiteral("insert into \"Answers\" (\"RunId\", \"Question\", \"Choice\", \"Key\") "
                                    "values (?, ?, ?, ?)"),
                     {id, a[0], a[1], a[2]}, error))
                return false;
        }
    }
    return true;
}

StatisticsFilter named(const QString& part)
{
    StatisticsFilter f;
    f.name = part;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(cb::RunSelection)

// The question analysis read from a lab's server gives the figures it gives from Base.mdb, for
// the same runs and answers.
class LabQuestionAnalysisTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameFiguresAsTheFile_data();
    void sameFiguresAsTheFile();
    void refusedConditionLeavesTheConnectionUsable();

private:
    LabServer m_server;
    QTemporaryDir m_dir;
    db::Connection m_file;
    db::Connection m_reading;
};

void LabQuestionAnalysisTest::initTestCase()
{
    LAB_SERVER_OR_SKIP();
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    const QString base = m_dir.filePath(QStringLiteral("Base.mdb"));
    QVERIFY2(schema::ensureResultsDatabase(base, &error), qPrintable(error));
    QVERIFY2(m_file.connect(base, &error), qPrintable(error));
    QVERIFY2(storeFixture(m_file, &error), qPrintable(error));
    {
        db::Connection admin;
        QVERIFY2(admin.connectServer(m_server.adminLogin(), &error), qPrintable(error));
        QVERIFY2(storeFixture(admin, &error), qPrintable(error));
    }
    QVERIFY2(m_reading.connectServer(m_server.readLogin(), &error), qPrintable(error));
}

void LabQuestionAnalysisTest::sameFiguresAsTheFile_data()
{
    QTest::addColumn<RunSelection>("selection");
    QTest::addColumn<int>("runs"); // worked out from the fixture
    StatisticsFilter grade4;
    grade4.grade = 4;
    StatisticsFilter march;
    march.from = QDate(2026, 3, 10);
    march.to = QDate(2026, 3, 21);
    // Jon's Prav reads as 0; Kim (Prav 70), Lea (an unasked question only) and Old are left out.
    QTest::newRow("every run") << RunSelection{} << 10;
    QTest::newRow("grade 4") << grade4.selection() << 3;
    QTest::newRow("dates from and to") << march.selection() << 5;
    QTest::newRow("a name with a quote") << named(QStringLiteral("o'n")).selection() << 1;
    QTest::newRow("a name with %") << named(QStringLiteral("0%")).selection() << 1;
    QTest::newRow("rows up to the ninth, name with e")
        << (rowsUpTo(9) && named(QStringLiteral("e")).selection()) << 2;
    QTest::newRow("by Prav, two runs tied") << RunSelection{QStringLiteral("\"Prav\" = ?"), {30}} << 2;
    QTest::newRow("nothing") << named(QStringLiteral("zzz")).selection() << 0;
}

void LabQuestionAnalysisTest::sameFiguresAsTheFile()
{
    QFETCH(RunSelection, selection);
    QFETCH(int, runs);
    QuestionAnalysis file;
    QuestionAnalysis server;
    QString error;
    QVERIFY2(analyseQuestions(m_file, selection, &file, &error), qPrintable(error));
    QVERIFY2(analyseQuestions(m_reading, selection, &server, &error), qPrintable(error));
    QCOMPARE(file.runs, runs);
    QCOMPARE(server.runs, file.runs);
    QCOMPARE(server.bestGroup, file.bestGroup);
    QCOMPARE(server.worstGroup, file.worstGroup);
    QCOMPARE(server.questions.size(), file.questions.size());
    for (int i = 0; i < file.questions.size(); ++i) {
        const QuestionFigures& f = file.questions.at(i);
        const QuestionFigures& s = server.questions.at(i);
        QCOMPARE(s.question, f.question); // hardest first, in the same order
        QCOMPARE(s.runs, f.runs);
        QCOMPARE(s.right, f.right);
        QCOMPARE(s.unanswered, f.unanswered);
        QCOMPARE(s.wrongChoices, f.wrongChoices);
        QCOMPARE(s.rightShare, f.rightShare);
        QCOMPARE(s.unansweredShare, f.unansweredShare);
        QCOMPARE(std::isnan(s.discrimination), std::isnan(f.discrimination));
        if (!std::isnan(f.discrimination))
            QCOMPARE(s.discrimination, f.discrimination);
    }
}

void LabQuestionAnalysisTest::refusedConditionLeavesTheConnectionUsable()
{
    QuestionAnalysis a;
    a.runs = 99;
    QString error;
    QVERIFY(!analyseQuestions(m_reading, {QStringLiteral("\"Nothing\" = ?"), {1}}, &a, &error));
    QVERIFY2(error.contains(m_server.settings().serverName()), qPrintable(error));
    QCOMPARE(a.runs, 99); // left as it was
    // The failed read's transaction is over: the next analysis reads as before.
    QVERIFY2(analyseQuestions(m_reading, {}, &a, &error), qPrintable(error));
    QCOMPARE(a.runs, 10);
}

QTEST_GUILESS_MAIN(LabQuestionAnalysisTest)
#include "tst_labquestionanalysis.moc"
