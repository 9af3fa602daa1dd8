#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace cb::db {

// Kinds of field a program declares; opening a table checks the stored columns against them.
enum class FieldKind { Text, Integer, DateTime, Boolean };

struct FieldDecl
{
    QString name;
    FieldKind kind;
};

// The kind a column's declared SQL type stands for, or false when it stands for none of ours.
bool kindOfDeclaredType(const QString& declaredType, FieldKind* kind);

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

class Connection;
// A failed statement's error for a window, in the words of the connection's kind of database:
// serverErrorText() for a server, sqlErrorMessage() for a file.
QString statementError(const Connection& connection, const QSqlError& error);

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
    bool connectServer(const ServerLogin& login, QString* error = nullptr);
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
    QSqlDatabase database() const;

    bool hasTable(const QString& table) const;
    // Fails when the table is missing or a declared field is missing or of another kind;
    // the error names the table and the field.
    bool checkTable(const QString& table, const QList<FieldDecl>& fields, QString* error = nullptr) const;

    // Posts exactly one new row; on failure nothing is stored and *error holds the database's text.
    bool insertRow(const QString& table, const QStringList& fields, const QVariantList& values,
                   QString* error = nullptr);

private:
    QString m_name;
    QString m_path;
    bool m_server = false;
    bool m_readOnly = false;
    ServerLogin m_login;
};

// A cell as a whole number, as keys and parents are compared: integers and whole-valued reals;
// empty, NULL and non-numeric cells have none.
bool wholeNumber(const QVariant& value, qint64* out);

// Quotes an identifier for SQL.
QString quoted(const QString& identifier);

// A column of a table as the database declares it.
struct DeclaredColumn
{
    QString name;
    QString type; // the declared SQL type, as written
};

// The columns of a table in their order, read with PRAGMA table_info (from information_schema on a
// server). A missing table gives an empty list; false with *error set only when the database refuses the
// query.
bool declaredColumns(const QSqlDatabase& database, const QString& table, QList<DeclaredColumn>* columns,
                     QString* error = nullptr);

// A table or a query with a static cursor: the whole result is read when it is opened and is not
// read again; reopening an open one changes nothing.
class Dataset : public QObject
{
    Q_OBJECT
public:
    // "select * from <table>" with an optional ordering field.
    Dataset(Connection* connection, QString table, QList<FieldDecl> declared = {}, QString orderBy = {},
            QObject* parent = nullptr);

    QString table() const { return m_table; }
    QString statement() const;

    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    int rowCount() const { return m_rows.size(); }
    int fieldCount() const { return m_fields.size(); }
    QString fieldName(int index) const { return m_fields.value(index); }
    // Position of a field, found without regard to letter case; -1 when there is none.
    int fieldIndex(const QString& name) const;
    QVariant value(int row, int field) const;

    // Cursor. first/next fail on a closed dataset; eof is true after the last row, and at once
    // on an empty one.
    bool first(QString* error = nullptr);
    bool next(QString* error = nullptr);
    bool eof() const { return !m_open || m_current >= m_rows.size(); }
    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);

    // The current row's field by name in any letter case. An empty or NULL value reads as
    // empty text. A missing field is an error naming it.
    QVariant field(const QString& name, QString* error = nullptr) const;
    QString fieldText(const QString& name, QString* error = nullptr) const;

    // Moves to the first row whose field equals value compared as numbers; when none does the
    // position stays and false is returned, without an error. The first locate on a field indexes
    // it, so later ones do not scan the rows.
    bool locate(const QString& fieldName, qint64 value);

    // While disabled, bound controls are not told of changes.
    void disableControls() { ++m_disabled; }
    void enableControls();

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);

private:
    void moveTo(int row);

    Connection* m_connection;
    QString m_table;
    QList<FieldDecl> m_declared;
    QString m_orderBy;
    bool m_open = false;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    QHash<int, QHash<qint64, int>> m_locateIndex; // field -> value -> first row with it
    int m_current = 0;
    int m_disabled = 0;
    bool m_pendingChange = false;
};

} // namespace cb::db
