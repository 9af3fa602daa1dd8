#pragma once

// Users of a connection get with it the column kinds, the Dataset that reads its tables and the
// lab server's login (which only lab::Client connects to).
#include "dbcolumns.h"
#include "dbcursor.h"
#include "servererror.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace cb::db {

// One connection to a database file. The file must exist and be a database; it is never created
// here. WAL journal and a busy timeout let several programs hold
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
    void disconnect();
    bool isConnected() const;
    // The file connected to.
    QString path() const { return m_path; }
    // Whether the file connected to can only be read by this user: the file or its folder may not
    // be written (an administrator's file opened by a student).
    bool isReadOnly() const { return m_readOnly; }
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
    bool m_readOnly = false;
};

} // namespace cb::db
