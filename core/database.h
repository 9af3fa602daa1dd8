#pragma once

// Users of a connection get with it the column kinds, the Dataset that reads its tables and the
// server's login and errors.
#include "dbcolumns.h"
#include "dbcursor.h"
#include "servererror.h"
#include "serversocket.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace cb::db {

// One connection to a database file, or to a results server. The file must exist and be a
// database; it is never created here. WAL journal and a busy timeout let several programs hold
// one file.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connecting to the path already connected, or connecting when connected to it, changes nothing.
    // Connecting to another path first disconnects.
    bool connect(const QString& path, QString* error = nullptr);
    // Connects to a PostgreSQL server (driver QPSQL) with connect and statement time-outs; the
    // errors are serverErrorText()'s. Connecting again with the same login changes nothing while
    // the server still answers on the connection.
    // On failure *sqlState gets the server's SQLSTATE when it told one (28P01: the password).
    bool connectServer(const ServerLogin& login, QString* error = nullptr, QString* sqlState = nullptr);
    void disconnect();
    bool isConnected() const;
    // The file connected to; empty for a server.
    QString path() const { return m_path; }
    bool isServer() const { return m_server; }
    // Whether the file connected to can only be read by this user: the file or its folder may not
    // be written (an administrator's file opened by a student).
    bool isReadOnly() const { return m_readOnly; }
    // The server's login, without its password, while connected to a server.
    const ServerLogin& serverLogin() const { return m_login; }
    // The socket of a server connection, when it could be told apart from the process's others;
    // an invalid id on a file's connection.
    const SocketId& serverSocket() const { return m_socket; }
    QSqlDatabase database() const;

    bool hasTable(const QString& table) const;
    // Fails when the table is missing or a declared field is missing or of another kind;
    // the error names the table and the field.
    bool checkTable(const QString& table, const QList<FieldDecl>& fields, QString* error = nullptr) const;

    // Posts exactly one new row; on failure nothing is stored and *error holds the database's text.
    // *rowId, when asked for, gets the new row's id as the database gives it (a file's rowid).
    bool insertRow(const QString& table, const QStringList& fields, const QVariantList& values,
                   QString* error = nullptr, QVariant* rowId = nullptr);

private:
    QString m_name;
    QString m_path;
    bool m_server = false;
    bool m_readOnly = false;
    ServerLogin m_login;
    SocketId m_socket;
};

} // namespace cb::db
