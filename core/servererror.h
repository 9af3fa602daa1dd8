#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace cb::db {

class Connection;

// Where and as whom a connection to a results server logs in.
struct ServerLogin
{
    QString host;
    int port = 5432;
    QString database;
    QString role;
    QString password; // kept only as long as the caller keeps it; never written anywhere
    // The server's name as messages show it: host and port.
    QString serverName() const;
};

// Seconds a server connection waits to be made, and a statement to finish, before it fails.
constexpr int kServerConnectTimeout = 5;
constexpr int kServerStatementTimeout = 15;

// A server's failure in words a teacher can act on (unreachable, wrong password, no such database,
// time-out), naming the server; anything else keeps the server's own text after the name.
QString serverErrorText(const QSqlError& error, const ServerLogin& login);

// The SQLSTATE in libpq's message of a refused login when its errors are verbose ("SEVERITY:
// CODE: text"); empty when there is none (the server was not reached).
QString loginMessageState(const QString& message);
// Why the server turns this login away: the SQLSTATE of one more attempt, made by libpq with
// verbose errors (the Qt driver keeps it to itself), or empty when none comes back (the server
// cannot be reached, or lets the login in now).
QString loginRefusalState(const ServerLogin& login);

// Whether the database is a results server (driver QPSQL) rather than a file.
bool isServerDatabase(const QSqlDatabase& database);

// A failed statement's error for a window, in the words of the database's kind:
// serverErrorText() for a server, sqlErrorMessage() for a file.
QString statementError(const QSqlDatabase& database, const QSqlError& error);
QString statementError(const Connection& connection, const QSqlError& error);

} // namespace cb::db
