#include "servererror.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <memory>

#include <poll.h>

namespace cb::db {

QString ServerLogin::serverName() const
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

namespace {
// The sentence for a server's SQLSTATE. The driver gives no state when the connection could not
// be made (the server was not reached, or it turned the login away) or was lost under a statement.
QString serverSentence(const QSqlError& error, const ServerLogin& login)
{
    const QString server = login.serverName();
    const QString code = error.nativeErrorCode();
    if (code.isEmpty())
        return error.type() == QSqlError::ConnectionError
                   ? msg::text(msg::Id::ServerCannotConnect).arg(server, login.database, login.role)
                   : msg::text(msg::Id::ServerUnreachable).arg(server);
    if (code == QLatin1String("28P01") || code == QLatin1String("28000"))
        return msg::text(msg::Id::ServerPasswordRefused).arg(server, login.role);
    if (code == QLatin1String("3D000"))
        return msg::text(msg::Id::ServerNoDatabase).arg(server, login.database);
    // Too many connections: to the server, to the database or for the role.
    if (code == QLatin1String("53300"))
        return msg::text(msg::Id::ServerFull).arg(server);
    if (code == QLatin1String("42P01"))
        return msg::text(msg::Id::ServerMissingTable).arg(server, login.database);
    if (code == QLatin1String("42501"))
        return msg::text(msg::Id::ServerPermission).arg(server, login.role);
    if (code == QLatin1String("57014"))
        return msg::text(msg::Id::ServerTimeout).arg(server).arg(kServerStatementTimeout);
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
        code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return msg::text(msg::Id::ServerUnreachable).arg(server);
    if (code.startsWith(QLatin1String("23")))
        return msg::text(msg::Id::ServerConstraint).arg(server);
    return msg::text(msg::Id::ServerFailed).arg(server);
}
} // namespace

QString serverErrorText(const QSqlError& error, const ServerLogin& login)
{
    return msg::withDetails(serverSentence(error, login), sqlErrorText(error));
}

QString loginMessageState(const QString& message)
{
    // A code holds a digit, a severity word (in any language) none.
    static const QRegularExpression state(QStringLiteral(":\\s+((?=[A-Z]*[0-9])[0-9A-Z]{5}):\\s"));
    const QRegularExpressionMatch m = state.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString loginRefusalState(const ServerLogin& login)
{
    const QByteArray host = login.host.toUtf8(), port = QByteArray::number(login.port),
                     name = login.database.toUtf8(), role = login.role.toUtf8(),
                     password = login.password.toUtf8(), timeout = QByteArray::number(kServerConnectTimeout);
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", nullptr};
    const char* values[] = {host.constData(),     port.constData(),    name.constData(), role.constData(),
                            password.constData(), timeout.constData(), nullptr};
    const std::unique_ptr<PGconn, decltype(&PQfinish)> pg(PQconnectStartParams(keys, values, 0), &PQfinish);
    if (!pg || PQstatus(pg.get()) == CONNECTION_BAD)
        return {};
    PQsetErrorVerbosity(pg.get(), PQERRORS_VERBOSE);
    // Each wait ends after the connect time-out.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const int fd = PQsocket(pg.get());
        if (fd < 0)
            return {};
        pollfd p{fd, short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&p, 1, kServerConnectTimeout * 1000) <= 0)
            return {};
        state = PQconnectPoll(pg.get());
    }
    if (state == PGRES_POLLING_OK)
        return {};
    if (PQconnectionNeedsPassword(pg.get()))
        return QStringLiteral("28P01");
    return loginMessageState(QString::fromUtf8(PQerrorMessage(pg.get())));
}

bool isServerDatabase(const QSqlDatabase& database)
{
    return database.driverName() == QLatin1String("QPSQL");
}

QString statementError(const QSqlDatabase& database, const QSqlError& error)
{
    if (!isServerDatabase(database))
        return sqlErrorMessage(error);
    return serverErrorText(
        error, {database.hostName(), database.port(), database.databaseName(), database.userName(), {}});
}

QString statementError(const Connection& connection, const QSqlError& error)
{
    return connection.isServer() ? serverErrorText(error, connection.serverLogin()) : sqlErrorMessage(error);
}

} // namespace cb::db
