#pragma once

#include "database.h"
#include "labclient.h"
#include "labsettings.h"

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>

// What a lab program run by a test left: its exit code (-1 when it crashed or did not end within
// a minute) and its output, trimmed.
struct ProgramRun
{
    int exitCode = -1;
    QString out, err;
};
// Runs program with arguments, in environment when one is given, and waits for it to end.
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment());

// count(*) over what follows "from" (a table, with its joins and conditions), run through client.
// A call that fails is a fault of the test itself: the test program ends with the server's message.
qint64 countRows(cb::lab::Client& client, const QString& from);

// The throwaway PostgreSQL server the test command starts (lab/throwaway-server.sh), found
// through the COURSEBOOK_LAB_* environment variables, and a lab of its own on it for each test
// program: a database set up with lab-setup.sql and two roles with passwords made for the run.
class LabServer
{
public:
    // False when the environment names no server (a local run without one).
    static bool available();
    // True when the test command runs the tests (COURSEBOOK_LAB_REQUIRED=1): a missing server is
    // then a failure, not a reason to skip.
    static bool required();
    // The set-up script of the source tree.
    static QString setupScript();

    // Makes a database and two roles with names unique to this process, runs the set-up script
    // on it (extra psql arguments, such as -v runs_per_hour=N, go after the others) and lets the
    // storing role in from 127.0.0.1 by address, as a lab's pg_hba.conf does. False with *error
    // when any step fails.
    bool create(QString* error, const QStringList& setupArguments = {},
                const QString& script = setupScript());
    // Runs the set-up script (or another one) again over this lab's database.
    bool runSetup(const QString& script, QString* error, const QStringList& setupArguments = {}) const;
    // A result as submit_run stores it, put in by the superuser: answers are {question, choice,
    // key}, 0 for none.
    bool insertResult(const QString& fio, int correct, int grade, const QDate& date,
                      const QList<QVector<int>>& answers, QString* error) const;
    // Loads questions with these keys (1 to 5), titled "Сурак №n", replacing those there.
    bool loadKeys(const QList<int>& keys, QString* error) const;
    // A second, empty database on the same server (no set-up run on it).
    bool createEmptyDatabase(const QString& name, QString* error);

    cb::db::ServerLogin adminLogin(const QString& database = {}) const;
    cb::db::ServerLogin storeLogin() const;
    cb::db::ServerLogin readLogin() const;
    cb::lab::Settings settings() const;
    // The INI text of a complete lab.conf for this lab.
    QByteArray labConf() const;

    // Runs SQL through psql as the superuser; false with *error (psql's output) when it fails.
    bool psql(const QString& sql, QString* error, const QString& database = {}) const;
    // Stops and starts the server again (same port, same data).
    bool stop(QString* error) const;
    bool resume(QString* error) const;

    QString host;
    int port = 0;
    QString database;
    QString storeRole, storePassword, readRole, readPassword;

private:
    bool runScript(const QStringList& arguments, QString* error) const;
};

// The throwaway server's processes held with SIGSTOP, as a server that stops answering while its
// connections stay open: the postmaster and every process it started. They go on (SIGCONT) when
// this goes, whatever the test did meanwhile.
class StoppedServer
{
public:
    StoppedServer() = default;
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;
    ~StoppedServer() { resume(); }

    // False with *error when the server's processes cannot be found or stopped.
    bool stop(QString* error);
    void resume();

private:
    QList<qint64> m_stopped;
};

// At the start of a lab test: skips without a server, or fails when the test command wanted one.
#define LAB_SERVER_OR_SKIP()                                                                                 \
    do {                                                                                                     \
        if (!LabServer::available()) {                                                                       \
            if (LabServer::required())                                                                       \
                QFAIL("COURSEBOOK_LAB_REQUIRED is set but no lab server is given (COURSEBOOK_LAB_*)");       \
            QSKIP("No lab server given (COURSEBOOK_LAB_* unset); scripts/test.sh starts one.");              \
        }                                                                                                    \
    } while (false)
