#include "labclient.h"
#include "labserver.h"
#include "questionanalysis.h"
#include "resultsstore.h"
#include "schema.h"
#include "serverresultsstore.h"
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

// Runs one insert with its ? values bound; *id gets the new row's id where the database makes one.
using Insert =
    std::function<bool(const QString& sql, const QVariantList& values, QVariant* id, QString* error)>;

Insert fileInsert(const db::Connection& connection)
{
    return [&connection](const QString& sql, const QVariantList& values, QVariant* id, QString* error) {
        QSqlQuery q(connection.database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = sql + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
        if (id)
            *id = q.lastInsertId();
        return true;
    };
}

Insert serverInsert(lab::Client& client)
{
    return [&client](const QString& sql, const QVariantList& values, QVariant*, QString* error) {
        QString numbered;
        int n = 0;
        for (const QChar c : sql)
            numbered += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
        QStringList texts;
        for (const QVariant& v : values)
            texts << (v.isNull()                       ? QString()
                      : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                       : v.toString());
        lab::CallError failure;
        if (client.exec(numbered, texts, nullptr, &failure))
            return true;
        *error = sql + QStringLiteral(": ") + failure.message;
        return false;
    };
}

// Stores the fixture; on a server each run is tied to its answers by a RunId made here, in
// Base.mdb by its row id.
bool storeFixture(const Insert& insert, bool server, QString* error)
{
    const QString statistics =
        server ? QStringLiteral("public.\"Statistics\"") : QStringLiteral("\"Statistics\"");
    const QString answersTable =
        server ? QStringLiteral("public.\"Answers\"") : QStringLiteral("\"Answers\"");
    for (const FixtureRun& r : kRuns) {
        const QUuid uuid = QUuid::createUuid();
        QVariantList row = {QString::fromUtf8(r.name),
                            r.prav < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(r.prav),
                            r.prav < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(50 - r.prav),
                            r.grade, QDate(2026, 3, 1).addDays(r.day - 1)};
        QString columns = QStringLiteral("\"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\"");
        if (server) {
            columns += QStringLiteral(", \"RunId\"");
            row << uuid.toString(QUuid::WithoutBraces);
        }
        const QString marks = QStringLiteral("?, ").repeated(row.size() - 1) + QStringLiteral("?");
        QVariant id;
        if (!insert(QStringLiteral("insert into %1 (%2) values (%3)").arg(statistics, columns, marks), row,
                    &id, error))
            return false;
        if (server)
            id = uuid.toString(QUuid::WithoutBraces);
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
            if (!insert(QStringLiteral("insert into %1 (\"RunId\", \"Question\", \"Choice\", \"Key\") "
                                       "values (?, ?, ?, ?)")
                            .arg(answersTable),
                        {id, a[0], a[1], a[2]}, nullptr, error))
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
    void failedReadLeavesTheConnectionUsable();

private:
    LabServer m_server;
    QTemporaryDir m_dir;
    db::Connection m_file;
    QString m_base;
};

void LabQuestionAnalysisTest::initTestCase()
{
    LAB_SERVER_OR_SKIP();
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    m_base = m_dir.filePath(QStringLiteral("Base.mdb"));
    QVERIFY2(schema::ensureResultsDatabase(m_base, &error), qPrintable(error));
    QVERIFY2(m_file.connect(m_base, &error), qPrintable(error));
    QVERIFY2(storeFixture(fileInsert(m_file), false, &error), qPrintable(error));
    lab::Client admin(m_server.adminLogin());
    QVERIFY2(storeFixture(serverInsert(admin), true, &error), qPrintable(error));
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
    StatisticsFilter tenth;
    tenth.from = QDate(2026, 3, 10);
    tenth.to = QDate(2026, 3, 10);
    QTest::newRow("grade 4") << RunSelection{grade4, {}} << 3;
    QTest::newRow("dates from and to") << RunSelection{march, {}} << 5;
    QTest::newRow("a name with a quote") << RunSelection{named(QStringLiteral("o'n")), {}} << 1;
    QTest::newRow("a name with %") << RunSelection{named(QStringLiteral("0%")), {}} << 1;
    QTest::newRow("rows up to the ninth, name with e") << RunSelection{named(QStringLiteral("e")), 9} << 2;
    QTest::newRow("one day, two runs tied by Prav") << RunSelection{tenth, {}} << 2;
    QTest::newRow("nothing") << RunSelection{named(QStringLiteral("zzz")), {}} << 0;
}

void LabQuestionAnalysisTest::sameFiguresAsTheFile()
{
    QFETCH(RunSelection, selection);
    QFETCH(int, runs);
    QuestionAnalysis file;
    QuestionAnalysis server;
    QString error;
    QVERIFY2(analyseQuestions(ResultsPlace{m_base, {}}, selection, &file, &error), qPrintable(error));
    QVERIFY2(analyseQuestions(ResultsPlace{QString(), m_server.readLogin()}, selection, &server, &error),
             qPrintable(error));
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

void LabQuestionAnalysisTest::failedReadLeavesTheConnectionUsable()
{
    ServerResultsStore store(m_server.readLogin());
    QuestionAnalysis a;
    a.runs = 99;
    QString error;
    const QString revoke =
        QStringLiteral("revoke select on public.\"Answers\" from \"%1\"").arg(m_server.readRole);
    const QString grant =
        QStringLiteral("grant select on public.\"Answers\" to \"%1\"").arg(m_server.readRole);
    QVERIFY2(m_server.psql(revoke, &error), qPrintable(error));
    const bool analysed = store.analyse({}, &a, &error);
    QString granted;
    QVERIFY2(m_server.psql(grant, &granted), qPrintable(granted));
    QVERIFY(!analysed);
    QVERIFY2(error.contains(m_server.settings().serverName()), qPrintable(error));
    QCOMPARE(a.runs, 99); // left as it was
    // The failed read's transaction is over: the next analysis on the same connection reads as before.
    QVERIFY2(store.analyse({}, &a, &error), qPrintable(error));
    QCOMPARE(a.runs, 10);
}

QTEST_GUILESS_MAIN(LabQuestionAnalysisTest)
#include "tst_labquestionanalysis.moc"
