#include "database.h"

#include "errortext.h"
#include "messages.h"
#include "serverdeadline.h"
#include "storeddate.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <cmath>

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

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return msg::text(msg::Id::KindText);
    case FieldKind::Integer:
        return msg::text(msg::Id::KindInteger);
    case FieldKind::DateTime:
        return msg::text(msg::Id::KindDateTime);
    case FieldKind::Boolean:
        return msg::text(msg::Id::KindBoolean);
    }
    return {};
}

bool compatible(FieldKind declared, FieldKind stored)
{
    if (declared == stored)
        return true;
    // A yes/no field may be stored as a whole number and the other way round.
    return (declared == FieldKind::Boolean && stored == FieldKind::Integer) ||
           (declared == FieldKind::Integer && stored == FieldKind::Boolean);
}

// Turns what SQLite gives back into the value of the column's declared kind.
QVariant typed(const QVariant& raw, FieldKind kind)
{
    if (raw.isNull())
        return raw;
    switch (kind) {
    case FieldKind::DateTime: {
        const QVariant date = parseStoredDate(raw.toString());
        return date.isValid() ? date : raw;
    }
    case FieldKind::Boolean: {
        bool ok = false;
        const qlonglong n = raw.toLongLong(&ok);
        if (ok)
            return n != 0;
        const QString text = raw.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("no"))
            return false;
        return raw;
    }
    case FieldKind::Integer:
    case FieldKind::Text:
        return raw;
    }
    return raw;
}
} // namespace

bool kindOfDeclaredType(const QString& declaredType, FieldKind* kind)
{
    const QString t = declaredType.trimmed().toUpper();
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t == QLatin1String("YESNO")) {
        *kind = FieldKind::Boolean;
        return true;
    }
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) {
        *kind = FieldKind::DateTime;
        return true;
    }
    if (t.contains(QLatin1String("INT"))) {
        *kind = FieldKind::Integer;
        return true;
    }
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) ||
        t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("MEMO"))) {
        *kind = FieldKind::Text;
        return true;
    }
    return false;
}

bool wholeNumber(const QVariant& value, qint64* out)
{
    if (value.isNull())
        return false;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (ok) {
        *out = n;
        return true;
    }
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18)
        return false;
    *out = static_cast<qint64>(d);
    return true;
}

QString quoted(const QString& identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace {
bool onServer(const QSqlDatabase& database)
{
    return database.driverName() == QLatin1String("QPSQL");
}

// A failed statement's error for a window, in the words of the database's kind.
QString failure(const QSqlDatabase& database, const QSqlError& error)
{
    if (!onServer(database))
        return sqlErrorMessage(error);
    return serverErrorText(
        error, {database.hostName(), database.port(), database.databaseName(), database.userName(), {}});
}
} // namespace

bool declaredColumns(const QSqlDatabase& database, const QString& table, QList<DeclaredColumn>* columns,
                     QString* error)
{
    QSqlQuery info(database);
    bool ok;
    if (onServer(database)) {
        // The columns of the table the role sees on its search path, names matched in any case.
        ok = info.prepare(
            QStringLiteral("select column_name, data_type from information_schema.columns "
                           "where table_schema = current_schema() and lower(table_name) = lower(?) "
                           "order by ordinal_position"));
        info.addBindValue(table);
        ok = ok && info.exec();
    } else {
        ok = info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    }
    if (!ok) {
        setError(error, failure(database, info.lastError()));
        return false;
    }
    const int nameColumn = onServer(database) ? 0 : 1;
    QList<DeclaredColumn> result;
    while (info.next())
        result.append({info.value(nameColumn).toString(), info.value(nameColumn + 1).toString()});
    *columns = std::move(result);
    return true;
}

QString ServerLogin::serverName() const
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

QString serverErrorText(const QSqlError& error, const ServerLogin& login)
{
    const QString details = sqlErrorText(error);
    const QString server = login.serverName();
    const QString code = error.nativeErrorCode();
    QString message;
    if (code.isEmpty()) {
        // The driver gives no SQLSTATE when the connection could not be made (the server was not
        // reached, or it turned the login away) or was lost under a statement.
        message = error.type() == QSqlError::ConnectionError
                      ? msg::text(msg::Id::ServerCannotConnect).arg(server, login.database, login.role)
                      : msg::text(msg::Id::ServerUnreachable).arg(server);
    } else if (code == QLatin1String("28P01") || code == QLatin1String("28000")) {
        message = msg::text(msg::Id::ServerPasswordRefused).arg(server, login.role);
    } else if (code == QLatin1String("3D000")) {
        message = msg::text(msg::Id::ServerNoDatabase).arg(server, login.database);
    } else if (code == QLatin1String("42P01")) {
        message = msg::text(msg::Id::ServerMissingTable).arg(server, login.database);
    } else if (code == QLatin1String("42501")) {
        message = msg::text(msg::Id::ServerPermission).arg(server, login.role);
    } else if (code == QLatin1String("57014")) {
        message = msg::text(msg::Id::ServerTimeout).arg(server).arg(kServerStatementTimeout);
    } else if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
               code == QLatin1String("57P02") || code == QLatin1String("57P03")) {
        message = msg::text(msg::Id::ServerUnreachable).arg(server);
    } else if (code.startsWith(QLatin1String("23"))) {
        message = msg::text(msg::Id::ServerConstraint).arg(server);
    } else {
        message = msg::text(msg::Id::ServerFailed).arg(server);
    }
    return msg::withDetails(message, details);
}

QString statementError(const Connection& connection, const QSqlError& error)
{
    return connection.isServer() ? serverErrorText(error, connection.serverLogin()) : sqlErrorMessage(error);
}

// ---------------------------------------------------------------------------------------------

Connection::Connection()
    : m_name(QStringLiteral("cb-connection-%1").arg(++g_connectionSerial))
{}

Connection::~Connection()
{
    disconnect();
}

bool Connection::connect(const QString& path, QString* error)
{
    if (isConnected() && !m_server && path == m_path)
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        if (unchanging) {
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString(QUrl::FullyEncoded) +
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
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        // Reading the catalogue makes SQLite look at the file's header.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            setError(error, msg::withDetails(msg::text(msg::Id::DatabaseNotADatabase).arg(path),
                                             sqlErrorText(probe.lastError())));
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        probe.finish();
        // WAL lets readers and one writer work at once; a read-only file keeps its journal mode.
        QSqlQuery wal(db);
        if (!unchanging)
            wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    m_path = path;
    m_readOnly = unchanging || !info.isWritable() || !QFileInfo(info.canonicalPath()).isWritable();
    return true;
}

bool Connection::connectServer(const ServerLogin& login, QString* error)
{
    if (isConnected() && m_server && m_login.host == login.host && m_login.port == login.port &&
        m_login.database == login.database && m_login.role == login.role) {
        // A connection the server has dropped meanwhile (it restarted), or that stopped answering,
        // is made again. The probe is answered at once by a server that works, so it waits no
        // longer than a new connection may take.
        bool alive;
        {
            const ServerDeadline deadline(*this, kServerConnectTimeout);
            QSqlQuery probe(database());
            alive = probe.exec(QStringLiteral("select 1"));
        }
        if (alive)
            return true;
    }
    disconnect();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        if (!db.isValid()) {
            setError(error, msg::text(msg::Id::ServerNoDriver).arg(login.serverName()));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        db.setHostName(login.host);
        db.setPort(login.port);
        db.setDatabaseName(login.database);
        db.setUserName(login.role);
        db.setPassword(login.password);
        // The driver passes these through to the server; the password goes quoted by the driver.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                                 .arg(kServerConnectTimeout)
                                 .arg(kServerStatementTimeout * 1000));
        if (!db.open()) {
            setError(error, serverErrorText(db.lastError(), login));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        // The password stays with the open connection only.
        db.setPassword(QString());
    }
    m_server = true;
    m_login = login;
    m_login.password.clear();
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
    m_server = false;
    m_readOnly = false;
    m_login = {};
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
    if (m_server)
        q.prepare(QStringLiteral("select 1 from information_schema.tables "
                                 "where table_schema = current_schema() and lower(table_name) = lower(?)"));
    else
        q.prepare(QStringLiteral(
            "select 1 from sqlite_master where type in ('table','view') and lower(name) = lower(?)"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

bool Connection::checkTable(const QString& table, const QList<FieldDecl>& fields, QString* error) const
{
    if (!isConnected()) {
        // A server connection that the driver closed after a failure.
        setError(error, m_server ? msg::text(msg::Id::ServerConnectionLost).arg(m_login.serverName())
                                 : msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    if (!hasTable(table)) {
        // A server that could not be asked is not one without the table.
        if (m_server && !isConnected()) {
            setError(error, msg::text(msg::Id::ServerConnectionLost).arg(m_login.serverName()));
            return false;
        }
        if (m_server) {
            QSqlQuery probe(database());
            if (!probe.exec(QStringLiteral("select 1"))) {
                setError(error, serverErrorText(probe.lastError(), m_login));
                return false;
            }
        }
        if (m_server)
            setError(error, msg::text(msg::Id::ServerTableNotFound)
                                .arg(m_login.serverName(), m_login.database, table, m_login.role));
        else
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
        if (!kindOfDeclaredType(it.value(), &stored) || !compatible(decl.kind, stored)) {
            setError(error, msg::text(msg::Id::TableFieldWrongType)
                                .arg(table, decl.name, it.value(), kindName(decl.kind)));
            return false;
        }
    }
    return true;
}

bool Connection::insertRow(const QString& table, const QStringList& fields, const QVariantList& values,
                           QString* error)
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
        setError(error, failure(database(), q.lastError()));
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        setError(error, failure(database(), q.lastError()));
        return false;
    }
    if (q.numRowsAffected() != 1) {
        setError(error, msg::text(msg::Id::RowNotStored).arg(table));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

Dataset::Dataset(Connection* connection, QString table, QList<FieldDecl> declared, QString orderBy,
                 QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_table(std::move(table))
    , m_declared(std::move(declared))
    , m_orderBy(std::move(orderBy))
{}

QString Dataset::statement() const
{
    QString sql = QStringLiteral("select * from ") + quoted(m_table);
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + quoted(m_orderBy);
    return sql;
}

bool Dataset::open(QString* error)
{
    if (m_open)
        return true;
    if (!m_connection || !m_connection->isConnected()) {
        setError(error, msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    if (!m_connection->checkTable(m_table, m_declared, error))
        return false;

    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.exec(statement())) {
        setError(error, failure(m_connection->database(), q.lastError()));
        return false;
    }
    const QSqlRecord record = q.record();
    QStringList fields;
    QVector<FieldKind> kinds(record.count(), FieldKind::Text);
    QVector<bool> typedColumn(record.count(), false);
    QList<DeclaredColumn> columns;
    QHash<QString, QString> declaredTypes;
    if (declaredColumns(m_connection->database(), m_table, &columns)) {
        for (const DeclaredColumn& column : columns)
            declaredTypes.insert(column.name.toLower(), column.type);
    }
    for (int i = 0; i < record.count(); ++i) {
        fields << record.fieldName(i);
        FieldKind kind;
        if (kindOfDeclaredType(declaredTypes.value(record.fieldName(i).toLower()), &kind)) {
            kinds[i] = kind;
            typedColumn[i] = true;
        }
    }
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(record.count());
        for (int i = 0; i < record.count(); ++i)
            row[i] = typedColumn[i] ? typed(q.value(i), kinds[i]) : q.value(i);
        rows.push_back(std::move(row));
    }
    if (q.lastError().isValid()) {
        setError(error, failure(m_connection->database(), q.lastError()));
        return false;
    }
    m_fields = fields;
    m_rows = std::move(rows);
    m_locateIndex.clear();
    m_current = 0;
    m_open = true;
    emit opened();
    return true;
}

void Dataset::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_locateIndex.clear();
    m_current = 0;
    emit closed();
}

int Dataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Dataset::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows.at(row).at(field);
}

bool Dataset::first(QString* error)
{
    if (!m_open) {
        setError(error, msg::text(msg::Id::DatasetClosed));
        return false;
    }
    moveTo(0);
    return true;
}

bool Dataset::next(QString* error)
{
    if (!m_open) {
        setError(error, msg::text(msg::Id::DatasetClosed));
        return false;
    }
    if (m_current < m_rows.size())
        moveTo(m_current + 1);
    return true;
}

bool Dataset::setCurrentRow(int row)
{
    if (!m_open || row < 0 || row >= m_rows.size())
        return false;
    moveTo(row);
    return true;
}

QVariant Dataset::field(const QString& name, QString* error) const
{
    if (!m_open) {
        setError(error, msg::text(msg::Id::DatasetClosed));
        return {};
    }
    const int index = fieldIndex(name);
    if (index < 0) {
        setError(error, msg::text(msg::Id::FieldNotFound).arg(name));
        return {};
    }
    return value(m_current, index);
}

QString Dataset::fieldText(const QString& name, QString* error) const
{
    const QVariant v = field(name, error);
    return v.isNull() ? QString() : v.toString();
}

bool Dataset::locate(const QString& fieldName, qint64 wanted)
{
    const int index = fieldIndex(fieldName);
    if (!m_open || index < 0)
        return false;
    auto it = m_locateIndex.find(index);
    if (it == m_locateIndex.end()) {
        QHash<qint64, int> rowOf;
        rowOf.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row) {
            qint64 v;
            if (wholeNumber(m_rows.at(row).at(index), &v) && !rowOf.contains(v))
                rowOf.insert(v, row);
        }
        it = m_locateIndex.insert(index, std::move(rowOf));
    }
    const auto found = it->constFind(wanted);
    if (found == it->constEnd())
        return false;
    moveTo(*found);
    return true;
}

void Dataset::enableControls()
{
    if (m_disabled > 0)
        --m_disabled;
    if (m_disabled == 0 && m_pendingChange) {
        m_pendingChange = false;
        emit currentRowChanged(m_current);
    }
}

void Dataset::moveTo(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    if (m_disabled > 0)
        m_pendingChange = true;
    else
        emit currentRowChanged(m_current);
}

} // namespace cb::db
