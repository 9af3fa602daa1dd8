#include "database.h"

#include "errortext.h"
#include "messages.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace cb::db {

namespace {
QAtomicInteger<quint64> g_connectionSerial;

// Whether the SQLite file at path is in WAL mode (its header's read and write versions are 2).
bool walFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && header.at(18) == 2 &&
           header.at(19) == 2;
}

// A WAL file is read through its "-shm" file, which the first reader makes beside it. A user who
// may not write that folder (a student reading the content an administrator keeps) cannot make
// it; while no program has the file open there is none, no "-wal" either, and the file is whole
// as it stands: it is then read as an unchanging file.
bool readAsUnchanging(const QString& path)
{
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    if (file.filePath().isEmpty() || QFileInfo(file.absolutePath()).isWritable())
        return false;
    const QString real = file.filePath();
    return !QFileInfo::exists(real + QStringLiteral("-shm")) &&
           !QFileInfo::exists(real + QStringLiteral("-wal")) && walFile(real);
}

// Qt's registration of a connection being opened: removed again when it goes out of scope, unless
// the connection was opened and kept. Made before the connection's QSqlDatabase and queries, so
// they are gone (and the connection closed) by the time the registration goes.
class PendingConnection
{
public:
    explicit PendingConnection(QString name)
        : m_name(std::move(name))
    {}
    ~PendingConnection()
    {
        if (!m_kept)
            QSqlDatabase::removeDatabase(m_name);
    }
    PendingConnection(const PendingConnection&) = delete;
    PendingConnection& operator=(const PendingConnection&) = delete;

    void keep() { m_kept = true; }

private:
    QString m_name;
    bool m_kept = false;
};
} // namespace

Connection::Connection()
    : m_name(QStringLiteral("cb-connection-%1").arg(++g_connectionSerial))
{}

Connection::~Connection()
{
    disconnect();
}

bool Connection::connect(const QString& path, QString* error)
{
    if (isConnected() && path == m_path)
        return true;
    disconnect();

    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, msg::text(msg::Id::FileNotFound).arg(path));
        return false;
    }
    if (!info.isFile()) {
        setError(error, msg::text(msg::Id::DatabaseIsFolder).arg(path));
        return false;
    }
    if (info.size() == 0) {
        setError(error, msg::text(msg::Id::DatabaseIsEmpty).arg(path));
        return false;
    }

    const bool unchanging = readAsUnchanging(path);
    {
        PendingConnection pending(m_name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        if (unchanging) {
            db.setDatabaseName(
                QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString(QUrl::FullyEncoded) +
                QStringLiteral("?immutable=1"));
            db.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        } else {
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        }
        if (!db.open()) {
            setError(error, msg::withDetails(msg::text(msg::Id::DatabaseCannotOpen).arg(path),
                                             sqlErrorText(db.lastError())));
            return false;
        }
        // Reading the catalogue makes SQLite look at the file's header.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            setError(error, msg::withDetails(msg::text(msg::Id::DatabaseNotADatabase).arg(path),
                                             sqlErrorText(probe.lastError())));
            return false;
        }
        probe.finish();
        // WAL lets readers and one writer work at once; a read-only file keeps its journal mode.
        QSqlQuery wal(db);
        if (!unchanging)
            wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pending.keep();
    }
    m_path = path;
    m_readOnly = unchanging || !info.isWritable() || !QFileInfo(info.canonicalPath()).isWritable();
    return true;
}

void Connection::disconnect()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_path.clear();
    m_readOnly = false;
}

bool Connection::isConnected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::hasTable(const QString& table) const
{
    if (!isConnected())
        return false;
    QSqlQuery q(database());
    q.prepare(QStringLiteral(
        "select 1 from sqlite_master where type in ('table','view') and lower(name) = lower(?)"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

bool Connection::checkTable(const QString& table, const QList<FieldDecl>& fields, QString* error) const
{
    if (!isConnected()) {
        setError(error, msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    if (!hasTable(table)) {
        setError(error, msg::text(msg::Id::TableNotFound).arg(table, m_path));
        return false;
    }
    QList<DeclaredColumn> columns;
    if (!declaredColumns(database(), table, &columns, error))
        return false;
    QHash<QString, QString> types;
    for (const DeclaredColumn& column : columns)
        types.insert(column.name.toLower(), column.type);
    for (const FieldDecl& decl : fields) {
        const auto it = types.constFind(decl.name.toLower());
        if (it == types.constEnd()) {
            setError(error, msg::text(msg::Id::TableFieldNotFound).arg(table, decl.name));
            return false;
        }
        FieldKind stored;
        if (!kindOfDeclaredType(it.value(), &stored) || !compatibleKinds(decl.kind, stored)) {
            setError(error, msg::text(msg::Id::TableFieldWrongType)
                                .arg(table, decl.name, it.value(), kindName(decl.kind)));
            return false;
        }
    }
    return true;
}

bool Connection::insertRow(const QString& table, const QStringList& fields, const QVariantList& values,
                           QString* error, QVariant* rowId)
{
    if (!isConnected()) {
        setError(error, msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    QStringList names;
    QStringList marks;
    for (const QString& f : fields) {
        names << quoted(f);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))) {
        setError(error, sqlErrorMessage(q.lastError()));
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        setError(error, sqlErrorMessage(q.lastError()));
        return false;
    }
    if (q.numRowsAffected() != 1) {
        setError(error, msg::text(msg::Id::RowNotStored).arg(table));
        return false;
    }
    if (rowId)
        *rowId = q.lastInsertId();
    return true;
}

} // namespace cb::db
