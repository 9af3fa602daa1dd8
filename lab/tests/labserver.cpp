/*
 * Sets up a throwaway PostgreSQL lab for each test program and runs the tools the tests need
 * against it. LabServer reads the server's whereabouts and the superuser's name and password from
 * COURSEBOOK_LAB_* variables. create() fills in the shared fields (host, port, database, roles,
 * passwords), and every later call builds psql or bash command lines from them, so create() must
 * come first. StoppedServer freezes the server's processes with signals and lets them go again.
 * runProgram and countRows are helpers the test programs share.
 */
#include "labserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>

namespace {
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Each character is drawn from the 36 letters and digits. sizeof letters counts the closing NUL
// (37), so bounding by 36 keeps the NUL out of the result.
QString randomWord(int length)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString word;
    for (int i = 0; i < length; ++i)
        word += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return word;
}

bool run(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
         QString* error)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    // Merging the channels puts psql's or the script's messages from both streams into the single
    // readAll() that becomes *error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits up to two minutes. A timeout, a crash or any nonzero exit code counts as failure, and
    // the output is reported with the program's name and arguments.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 %2: %3")
                         .arg(program, args.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(p.readAll()) + p.errorString());
        return false;
    }
    return true;
}
} // namespace

bool LabServer::available()
{
    // The host is not checked here: an empty COURSEBOOK_LAB_HOST still counts as available, as
    // long as the port and the admin password are set.
    return !env("COURSEBOOK_LAB_PORT").isEmpty() && !env("COURSEBOOK_LAB_ADMIN_PASSWORD").isEmpty();
}

bool LabServer::required()
{
    return env("COURSEBOOK_LAB_REQUIRED") == QLatin1String("1");
}

QString LabServer::setupScript()
{
    return QStringLiteral(LAB_SETUP_SQL);
}

cb::db::ServerLogin LabServer::adminLogin(const QString& name) const
{
    // An empty name falls back to this lab's own database; createEmptyDatabase's callers pass
    // another name to reach a second database.
    return {host, port, name.isEmpty() ? database : name, env("COURSEBOOK_LAB_ADMIN"),
            env("COURSEBOOK_LAB_ADMIN_PASSWORD")};
}

cb::db::ServerLogin LabServer::storeLogin() const
{
    return {host, port, database, storeRole, storePassword};
}

cb::db::ServerLogin LabServer::readLogin() const
{
    return {host, port, database, readRole, readPassword};
}

cb::lab::Settings LabServer::settings() const
{
    cb::lab::Settings s;
    s.present = true;
    s.file = QStringLiteral("lab.conf");
    s.host = host;
    s.port = port;
    s.database = database;
    s.storeRole = storeRole;
    s.storePassword = storePassword;
    s.readRole = readRole;
    return s;
}

QByteArray LabServer::labConf() const
{
    // Every value quoted, with backslashes and quotes escaped, as the README tells lab.conf's
    // writers to do.
    const auto quoted = [](QString value) {
        value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + value + QLatin1Char('"');
    };
    const QString text =
        QStringLiteral("[server]\nhost=%1\nport=%2\ndatabase=%3\nstore_role=%4\n"
                       "store_password=%5\nread_role=%6\n")
            .arg(quoted(host))
            .arg(port)
            .arg(quoted(database), quoted(storeRole), quoted(storePassword), quoted(readRole));
    return text.toUtf8();
}

bool LabServer::psql(const QString& sql, QString* error, const QString& name) const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The password travels in PGPASSWORD, so psql is never left waiting for a prompt and the
    // password stays off the command line.
    e.insert(QStringLiteral("PGPASSWORD"), env("COURSEBOOK_LAB_ADMIN_PASSWORD"));
    // -X skips any psqlrc, and ON_ERROR_STOP=1 makes psql exit nonzero at the first failing
    // statement, which run() then reports as false.
    return run(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host, QStringLiteral("-p"),
                QString::number(port), QStringLiteral("-U"), env("COURSEBOOK_LAB_ADMIN"),
                QStringLiteral("-d"), name.isEmpty() ? database : name, QStringLiteral("-c"), sql},
               e, error);
}

bool LabServer::createEmptyDatabase(const QString& name, QString* error)
{
    // The connection goes to the postgres database, because the database being created cannot be
    // connected to yet. The name is double-quoted, so its case is kept as given.
    return psql(QStringLiteral("create database \"%1\"").arg(name), error, QStringLiteral("postgres"));
}

bool LabServer::create(QString* error, const QStringList& setupArguments, const QString& script)
{
    host = env("COURSEBOOK_LAB_HOST");
    port = env("COURSEBOOK_LAB_PORT").toInt();
    // The tag joins the process id and four random characters. For process 4242 and the word k3x9,
    // this gives lab_4242_k3x9, store_4242_k3x9 and read_4242_k3x9.
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(randomWord(4));
    database = QStringLiteral("lab_") + tag;
    storeRole = QStringLiteral("store_") + tag;
    readRole = QStringLiteral("read_") + tag;
    // Quotes and a backslash in a password must reach the server as they are.
    storePassword = randomWord(12) + QStringLiteral("'\\\"");
    // The read password ends in a blank, a semicolon and a quote, so quoting in psql and in the
    // client is exercised too.
    readPassword = randomWord(12) + QStringLiteral(" ;'");
    // The steps short-circuit in order: database, set-up script, then the script's trust step for
    // the storing role. The first failure stops the chain, and nothing done before it is undone.
    return createEmptyDatabase(database, error) && runSetup(script, error, setupArguments) &&
           runScript({QStringLiteral("trust"), env("COURSEBOOK_LAB_SERVER_DIR"), storeRole}, error);
}

bool LabServer::runSetup(const QString& script, QString* error, const QStringList& setupArguments) const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGPASSWORD"), env("COURSEBOOK_LAB_ADMIN_PASSWORD"));
    // The roles and passwords go in as psql -v variables, each its own argument with no shell in
    // between, so their quote characters arrive unchanged. Extra arguments come before -f, so they
    // can add or override variables.
    return run(QStringLiteral("psql"),
               QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), host,
                           QStringLiteral("-p"), QString::number(port), QStringLiteral("-U"),
                           env("COURSEBOOK_LAB_ADMIN"), QStringLiteral("-d"), database, QStringLiteral("-v"),
                           QStringLiteral("store_role=") + storeRole, QStringLiteral("-v"),
                           QStringLiteral("read_role=") + readRole, QStringLiteral("-v"),
                           QStringLiteral("store_password=") + storePassword, QStringLiteral("-v"),
                           QStringLiteral("read_password=") + readPassword} +
                   setupArguments + QStringList{QStringLiteral("-f"), script},
               e, error);
}

bool LabServer::insertResult(const QString& fio, int correct, int grade, const QDate& date,
                             const QList<QVector<int>>& answers, QString* error) const
{
    // literal() doubles single quotes, so O'Neil becomes 'O''Neil'. choice() turns 0 into SQL
    // null.
    const auto literal = [](const QString& text) {
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    };
    const auto choice = [](int value) {
        return value == 0 ? QStringLiteral("null") : QString::number(value);
    };
    // The one-row temporary table holds a single fresh UUID. The Statistics row and every Answers
    // row select it, so they all share one RunId. NePrav is 50 minus correct: 38 right gives 12.
    QString sql =
        QStringLiteral("begin; create temporary table run as select gen_random_uuid() as id; "
                       "insert into \"Statistics\" (\"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\", "
                       "\"RunId\") select %1, %2, %3, %4, %5, id from run;")
            .arg(literal(fio))
            .arg(correct)
            .arg(50 - correct)
            .arg(grade)
            .arg(literal(date.toString(Qt::ISODate)));
    // value() yields 0 for a missing index, so a short vector stores question 0 and null choice
    // and key. The Answers insert names no columns, so the order is RunId, question, choice, key.
    for (const QVector<int>& a : answers)
        sql += QStringLiteral(" insert into \"Answers\" select id, %1, %2, %3 from run;")
                   .arg(a.value(0))
                   .arg(choice(a.value(1)), choice(a.value(2)));
    return psql(sql + QStringLiteral(" commit;"), error);
}

bool LabServer::loadKeys(const QList<int>& keys, QString* error) const
{
    // Every existing question is deleted first, and numbering restarts at 1. Keys {3, 1} become
    // question 1 with key 3 and question 2 with key 1.
    QString sql = QStringLiteral("begin; delete from lab.questions;");
    for (int i = 0; i < keys.size(); ++i)
        sql += QStringLiteral(" insert into lab.questions (number, title, key) values (%1, 'Сурак №%1', %2);")
                   .arg(i + 1)
                   .arg(keys.at(i));
    return psql(sql + QStringLiteral(" commit;"), error);
}

bool LabServer::runScript(const QStringList& arguments, QString* error) const
{
    // COURSEBOOK_LAB_SERVER_SCRIPT is run with bash, and the action and its arguments follow it.
    return run(QStringLiteral("bash"), QStringList{env("COURSEBOOK_LAB_SERVER_SCRIPT")} + arguments,
               QProcessEnvironment::systemEnvironment(), error);
}

bool LabServer::stop(QString* error) const
{
    return runScript({QStringLiteral("stop"), env("COURSEBOOK_LAB_SERVER_DIR")}, error);
}

bool LabServer::resume(QString* error) const
{
    return runScript({QStringLiteral("resume"), env("COURSEBOOK_LAB_SERVER_DIR")}, error);
}

namespace {
// The processes whose parent is parent, from /proc.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A process that ends between the directory listing and this open is skipped.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // The name in parentheses may contain ") ", so the search goes from the last ')'. Two
        // characters past it is the state field, which makes field 1 the parent pid. For "9 (a) b)
        // S 45 …", fields are S and 45.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}
} // namespace

bool StoppedServer::stop(QString* error)
{
    const QString dir = qEnvironmentVariable("COURSEBOOK_LAB_SERVER_DIR");
    QFile pidFile(dir + QStringLiteral("/data/postmaster.pid"));
    if (dir.isEmpty() || !pidFile.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No postmaster.pid under COURSEBOOK_LAB_SERVER_DIR '%1'").arg(dir);
        return false;
    }
    // The first line of postmaster.pid holds the postmaster's pid. An unparsable line reads as 0,
    // and 0 and 1 are both refused.
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 1) {
        if (error)
            *error = QStringLiteral("No process number in '%1'").arg(pidFile.fileName());
        return false;
    }
    // The postmaster first, so that it starts no process after the others are found.
    QList<qint64> processes{postmaster};
    // Only the postmaster's direct children are added, once, after it is stopped. Each pid goes
    // into m_stopped as soon as its signal succeeds, so if a later kill fails, resume() still
    // continues the ones already frozen.
    for (int i = 0; i < processes.size(); ++i) {
        if (::kill(pid_t(processes.at(i)), SIGSTOP) != 0) {
            if (error)
                *error = QStringLiteral("Cannot stop process %1 of the server").arg(processes.at(i));
            return false;
        }
        m_stopped << processes.at(i);
        if (i == 0)
            processes += childrenOf(postmaster);
    }
    return true;
}

void StoppedServer::resume()
{
    // Failures are ignored. Clearing the list means a second call, such as the destructor's after
    // an explicit resume(), sends nothing.
    for (const qint64 pid : std::as_const(m_stopped))
        ::kill(pid_t(pid), SIGCONT);
    m_stopped.clear();
}

qint64 countRows(cb::lab::Client& client, const QString& from)
{
    QList<QStringList> rows;
    cb::lab::CallError error;
    if (!client.exec(QStringLiteral("select count(*) from ") + from, {}, &rows, &error))
        qFatal("count(*) from %s: %s", qPrintable(from), qPrintable(error.message));
    // The first cell of the first row is taken. If no row comes back, value() gives an empty
    // string, which reads as 0.
    return rows.value(0).value(0).toLongLong();
}

ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment)
{
    QProcess p;
    // An empty environment means the child inherits this process's environment.
    if (!environment.isEmpty())
        p.setProcessEnvironment(environment);
    p.start(program, arguments);
    ProgramRun run;
    // After 60 seconds without an end, the default ProgramRun is returned: exit code -1 and empty
    // output. A crash also gives -1, but its output is kept.
    if (!p.waitForFinished(60000))
        return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return run;
}
