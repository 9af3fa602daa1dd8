// coursebook-lab load-questions against the throwaway server: a question file the test program
// reads goes to the server whole, in one transaction; one it would refuse or could not grade
// never reaches it.
#include "labserver.h"
#include "quizfixture.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using namespace cb;

// All slots share the one lab made in initTestCase, so each slot that compares against earlier
// contents first loads a known question set itself.
class LabLoaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadsAndReplaces();
    void refusesWhatTheTestWouldRefuse_data();
    void refusesWhatTheTestWouldRefuse();
    void wrongPasswordChangesNothing();

private:
    using Run = ProgramRun;
    Run load(const QString& file, const QString& password = {});
    QStringList serverQuestions();

    LabServer m_server;
    // The superuser's own connection reads lab.questions, independently of the tool being tested.
    std::unique_ptr<lab::Client> m_admin;
    quiztest::QuestionFileFolder m_folder;
};

void LabLoaderTest::initTestCase()
{
    // Skipping here, in initTestCase, skips every slot of the program.
    LAB_SERVER_OR_SKIP();
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    m_admin = std::make_unique<lab::Client>(m_server.adminLogin());
    lab::CallError callError;
    QVERIFY2(m_admin->connect(&callError), qPrintable(callError.message));
}

LabLoaderTest::Run LabLoaderTest::load(const QString& file, const QString& password)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Only a null password (the default) falls back to the real admin password. Any other string,
    // even an empty one, is passed through as given.
    e.insert(QStringLiteral("PGPASSWORD"),
             password.isNull() ? qEnvironmentVariable("COURSEBOOK_LAB_ADMIN_PASSWORD") : password);
    const db::ServerLogin admin = m_server.adminLogin();
    return runProgram(QStringLiteral(LAB_TOOL),
                      {QStringLiteral("load-questions"), QStringLiteral("-h"), admin.host,
                       QStringLiteral("-p"), QString::number(admin.port), QStringLiteral("-d"),
                       admin.database, QStringLiteral("-U"), admin.role, file},
                      e);
}

QStringList LabLoaderTest::serverQuestions()
{
    QList<QStringList> rows;
    lab::CallError error;
    // Each question is flattened into one string of number, title, extra, choices joined by '/'
    // and key, ordered by number, so a whole row is compared at once.
    if (!m_admin->exec(QStringLiteral("select number || ' ' || title || ' ' || extra || ' ' || "
                                      "array_to_string(choices, '/') || ' ' || key from lab.questions "
                                      "order by number"),
                       {}, &rows, &error))
        qFatal("%s", qPrintable(error.message));
    QStringList questions;
    for (const QStringList& row : std::as_const(rows))
        questions << row.value(0);
    return questions;
}

// The second load of three blocks with key 5 must leave exactly those three rows, which shows that
// the 50 loaded before were replaced, not added to.
void LabLoaderTest::loadsAndReplaces()
{
    // 52 blocks: the test asks the first 50.
    Run run = load(m_folder.write(quiztest::questionBlocks(52)));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("загружено вопросов: 50")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("3. Сурак №3 — ключ C")), qPrintable(run.out));
    QStringList rows = serverQuestions();
    QCOMPARE(rows.size(), 50);
    // Index 6 is question 7, since rows are ordered by number.
    QCOMPARE(rows.at(6), QStringLiteral("7 Сурак №7 extra 7 A7/B7/C7/D7 2"));

    run = load(m_folder.write(quiztest::questionBlocks(3, QStringLiteral("5"))));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    rows = serverQuestions();
    QCOMPARE(rows, (QStringList{QStringLiteral("1 Сурак №1 extra 1 A1/B1/C1/D1 5"),
                                QStringLiteral("2 Сурак №2 extra 2 A2/B2/C2/D2 5"),
                                QStringLiteral("3 Сурак №3 extra 3 A3/B3/C3/D3 5")}));
}

void LabLoaderTest::refusesWhatTheTestWouldRefuse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // A null QByteArray writes no file at all and uses a path that does not exist. The empty but
    // non-null "" writes an empty file.
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("не читается");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("нет ни одного вопроса");
    QTest::newRow("key not 1-5") << quiztest::questionBlocks(4, QStringLiteral("1260"))
                                 << QStringLiteral("в блоках 3, 4");
    QTest::newRow("utf-8") << QStringLiteral("Сурак №1\nx\na\nb\nc\nd\n1\n").toUtf8()
                           << QStringLiteral("UTF-8");
}

void LabLoaderTest::refusesWhatTheTestWouldRefuse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // A two-question set is loaded first, so `before` is not empty and a refused file is seen to
    // leave it untouched.
    QVERIFY(load(m_folder.write(quiztest::questionBlocks(2))).exitCode == 0);
    const QStringList before = serverQuestions();
    const QString file =
        bytes.isNull() ? m_folder.missing(QStringLiteral("none.txt")) : m_folder.write(bytes);
    const Run run = load(file);
    // Every refusal must end with exit code 1 and the expected message on stderr.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    QCOMPARE(serverQuestions(), before);
}

void LabLoaderTest::wrongPasswordChangesNothing()
{
    QVERIFY(load(m_folder.write(quiztest::questionBlocks(2))).exitCode == 0);
    // The wrong password goes in through PGPASSWORD. The five-block file must not replace the two
    // questions already loaded.
    const Run run = load(m_folder.write(quiztest::questionBlocks(5)), QStringLiteral("wrong"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("не принял вход")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("остались прежние")), qPrintable(run.err));
    QCOMPARE(serverQuestions().size(), 2);
}

// A test program without a GUI: only a core application object is made before the slots run.
QTEST_GUILESS_MAIN(LabLoaderTest)
#include "tst_labloader.moc"
