// coursebook-lab: the lab administrator's command for the results server.
//
//   coursebook-lab load-questions [-h HOST] [-p PORT] [-d DATABASE] [-U ROLE] FILE
//
// Connects as psql does (PGHOST, PGPORT, PGDATABASE, PGUSER stand in for options left out; the
// password comes from PGPASSWORD or is asked for on the terminal), reads FILE with the test
// program's own question reader and replaces the server's questions with its blocks in one
// transaction. Exits 0 when loaded, 1 when refused or failed (the server's questions unchanged),
// 2 on wrong arguments.
#include "labclient.h"
#include "messages.h"
#include "programstart.h"
#include "questionload.h"
#include "testengine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace cb;

namespace {
QString env(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Reads one line from the terminal without showing it (from standard input when that is no
// terminal).
QString askPassword(const QString& prompt)
{
    QTextStream err(stderr);
    err << prompt;
    err.flush();
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << "\n";
    }
    return line;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    cb::keepCNumericLocale();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QString user = env("PGUSER", env("USER", QStringLiteral("postgres")));
    db::ServerLogin login{env("PGHOST", QStringLiteral("localhost")),
                          env("PGPORT", QStringLiteral("5432")).toInt(),
                          env("PGDATABASE", user),
                          user,
                          {}};
    QString file;
    bool usage = args.value(0) != QLatin1String("load-questions");
    for (int i = 1; !usage && i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool option = a == QLatin1String("-h") || a == QLatin1String("-p") ||
                            a == QLatin1String("-d") || a == QLatin1String("-U");
        if (option && i + 1 < args.size()) {
            const QString value = args.at(++i);
            if (a == QLatin1String("-h"))
                login.host = value;
            else if (a == QLatin1String("-d"))
                login.database = value;
            else if (a == QLatin1String("-U"))
                login.role = value;
            else {
                bool ok = false;
                login.port = value.toInt(&ok);
                usage = !ok || login.port < 1 || login.port > 65535;
            }
        } else if (!option && !a.startsWith(QLatin1Char('-')) && file.isEmpty()) {
            file = a;
        } else {
            usage = true;
        }
    }
    if (usage || file.isEmpty()) {
        err << msg::text(msg::Id::LabToolUsage) << "\n";
        return 2;
    }

    // The file first: a file the test would refuse never reaches the server.
    QList<quiz::QuestionBlock> questions;
    QString error;
    if (!quiz::readQuestionsForServer(file, &questions, &error)) {
        err << error << "\n";
        return 1;
    }

    const bool passwordGiven = qEnvironmentVariableIsSet("PGPASSWORD");
    login.password = qEnvironmentVariable("PGPASSWORD");
    auto client = std::make_unique<lab::Client>(login);
    lab::CallError failure;
    bool connected = client->connect(&failure);
    if (!connected && failure.outcome == lab::Outcome::PasswordRefused && !passwordGiven) {
        login.password = askPassword(msg::text(msg::Id::LabToolPassword).arg(login.role));
        client = std::make_unique<lab::Client>(login);
        connected = client->connect(&failure);
    }
    if (!connected || !quiz::replaceServerQuestions(*client, questions, &failure)) {
        err << failure.message << "\n" << msg::text(msg::Id::LabLoadFailed) << "\n";
        return 1;
    }
    out << msg::text(msg::Id::LabLoaded).arg(login.serverName(), login.database).arg(questions.size())
        << "\n";
    const QString letters = QStringLiteral("ABCDE");
    for (int i = 0; i < questions.size(); ++i)
        out << msg::text(msg::Id::LabLoadedQuestion)
                   .arg(i + 1)
                   .arg(questions.at(i).title, letters.at(quiz::keyChoice(questions.at(i).key) - 1))
            << "\n";
    return 0;
}
