#pragma once

#include "database.h"
#include "labsettings.h"

#include <QString>
#include <QStringList>

// The throwaway PostgreSQL server the test command starts (lab/throwaway-server.sh), found
// through the COURSEBOOK_LAB_* environment variables, and a lab of its own on it for each test
// program: a database set up with lab-setup.sql and two roles with passwords made for the run.
class LabServer
{
public:
    // False when the environment names no server (a local run without one).
    static bool available();

    // Makes a database and two roles with names unique to this process and runs the set-up script
    // on it. False with *error when any step fails.
    bool create(QString* error);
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
    bool runScript(const QString& command, QString* error) const;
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
