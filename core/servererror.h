#pragma once

#include <QString>

namespace cb::db {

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

// The SQLSTATE in libpq's message of a refused login when its errors are verbose ("SEVERITY:
// CODE: text"); empty when there is none (the server was not reached).
QString loginMessageState(const QString& message);

} // namespace cb::db
