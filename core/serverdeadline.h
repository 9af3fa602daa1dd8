#pragma once

#include "database.h"

#include <QSqlError>
#include <QString>

#include <memory>

namespace cb::db {

// Seconds the calls made under one ServerDeadline may take together: the server's own statement
// time-out and a margin for its answer to arrive.
constexpr int kServerCallDeadline = kServerStatementTimeout + 2;

// Bounds the calls made on a server connection while it lives. A server that stops answering
// altogether (its process stopped, its machine gone) cannot end a statement by its own time-out,
// and TCP keeps a connection to a stopped process alive for hours; so when the deadline passes,
// the connection's socket is shut and the call under way fails at once. The connection is of no
// further use then: connectServer() makes a new one. On a file's connection it does nothing, nor
// where the connection's socket could not be told apart (serversocket.h): the server's own
// statement time-out alone bounds the calls there.
// The connection must stay connected while this lives.
class ServerDeadline
{
public:
    explicit ServerDeadline(const Connection& connection, int seconds = kServerCallDeadline);
    ~ServerDeadline();
    ServerDeadline(const ServerDeadline&) = delete;
    ServerDeadline& operator=(const ServerDeadline&) = delete;

    // True once the deadline has cut the connection.
    bool expired() const;
    // The text for a failure of a call made under this deadline: that the server did not answer in
    // time when the deadline cut it, a server's failure in a teacher's words (naming the server)
    // otherwise, and a file database's own text on a file's connection.
    QString errorText(const QSqlError& error) const;
    // The text for a failure already put in words: kept, unless the deadline cut the connection.
    QString errorText(const QString& text) const;

private:
    struct Watch;
    const Connection& m_connection;
    int m_seconds;
    std::unique_ptr<Watch> m_watch;
};

} // namespace cb::db
