#include "servererror.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"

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
