/*
 * Tests that lab::teacherText picks its sentence from the SQLSTATE in a lab::CallError, never from
 * the server's words. It fills the sentence with the server name and, by kind, the login's role,
 * database or the statement timeout. The client's details are kept below the sentence, and the
 * password never appears in the result.
 */
#include "labclient.h"
#include "messages.h"

#include <QTest>

using namespace cb;

Q_DECLARE_METATYPE(cb::msg::Id)
Q_DECLARE_METATYPE(cb::lab::Outcome)

// A teacher's sentence for each kind of failure comes from the server's SQLSTATE, never from the
// words of its message, which a lab's server writes in Russian.
class TestLabClient : public QObject
{
    Q_OBJECT
private slots:
    void teacherTextByState_data();
    void teacherTextByState();
};

// Each row gives the SQLSTATE, the outcome the client reported, the server's words and the message
// id expected. The last row's English words resemble other failures, but its state maps to the
// general ServerFailed text.
void TestLabClient::teacherTextByState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<lab::Outcome>("outcome");
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<msg::Id>("expected");
    const auto refused = lab::Outcome::Refused;
    QTest::newRow("wrong password, Russian server")
        << "28P01" << lab::Outcome::PasswordRefused
        << "пользователь \"lab\" не прошёл проверку подлинности (по паролю)"
        << msg::Id::ServerPasswordRefused;
    QTest::newRow("no such role") << "28000" << lab::Outcome::PasswordRefused << "роль \"x\" не существует"
                                  << msg::Id::ServerPasswordRefused;
    QTest::newRow("no database") << "3D000" << lab::Outcome::NoDatabase << "база данных \"lab\" не существует"
                                 << msg::Id::ServerNoDatabase;
    QTest::newRow("too many connections")
        << "53300" << lab::Outcome::ServerFull << "слишком много подключений для роли \"lab\""
        << msg::Id::ServerFull;
    // A missing table and a missing column both give ServerMissingTable.
    QTest::newRow("missing table") << "42P01" << refused << "отношение \"Statistics\" не существует"
                                   << msg::Id::ServerMissingTable;
    QTest::newRow("missing column") << "42703" << refused << "столбец \"Late\" не существует"
                                    << msg::Id::ServerMissingTable;
    QTest::newRow("no rights") << "42501" << refused << "нет доступа к таблице Statistics"
                               << msg::Id::ServerPermission;
    QTest::newRow("statement timeout")
        << "57014" << lab::Outcome::Unreachable << "выполнение оператора отменено по тайм-ауту"
        << msg::Id::ServerTimeout;
    // A connection failure and a shutdown by the administrator both count as an unreachable
    // server.
    QTest::newRow("connection failure")
        << "08006" << lab::Outcome::Unreachable << "connection failure" << msg::Id::LabServerUnreachable;
    QTest::newRow("server shut down")
        << "57P01" << lab::Outcome::Unreachable << "закрытие подключения по команде администратора"
        << msg::Id::LabServerUnreachable;
    // A duplicate key gives the constraint text whatever the server's words say.
    QTest::newRow("duplicate key") << "23505" << refused << "повторяющееся значение ключа"
                                   << msg::Id::ServerConstraint;
    QTest::newRow("English words of another state count for nothing")
        << "22P02" << refused << "password authentication failed; too many connections"
        << msg::Id::ServerFailed;
}

void TestLabClient::teacherTextByState()
{
    QFETCH(QString, state);
    QFETCH(lab::Outcome, outcome);
    QFETCH(QString, serverText);
    QFETCH(msg::Id, expected);
    // The login supplies the host, port, database, role and password that the sentences may use.
    const db::ServerLogin login{QStringLiteral("lab.example"), 5433, QStringLiteral("results"),
                                QStringLiteral("lab_read"), QStringLiteral("secret")};
    const QString server = login.serverName();
    // As the client words a call's failure: its own sentence, the server's words as details.
    const lab::CallError error{
        outcome, msg::withDetails(msg::text(msg::Id::LabServerRefusedCall).arg(server), serverText), state};
    const QString text = lab::teacherText(error, login);
    QString sentence = msg::text(expected);
    // Fills the expected sentence with the same arguments its id takes. Password and permission
    // texts take the role, missing database and table texts take the database name. The timeout
    // text takes the server and then the statement timeout value; every other text takes only the
    // server.
    switch (expected) {
    case msg::Id::ServerPasswordRefused:
    case msg::Id::ServerPermission:
        sentence = sentence.arg(server, login.role);
        break;
    case msg::Id::ServerNoDatabase:
    case msg::Id::ServerMissingTable:
        sentence = sentence.arg(server, login.database);
        break;
    case msg::Id::ServerTimeout:
        sentence = sentence.arg(server).arg(db::kServerStatementTimeout);
        break;
    default:
        sentence = sentence.arg(server);
    }
    QCOMPARE(text, msg::withDetails(sentence, serverText));
    // The password must not leak into the text shown to the teacher.
    QVERIFY(!text.contains(login.password));
}

QTEST_GUILESS_MAIN(TestLabClient)
#include "tst_labclient.moc"
