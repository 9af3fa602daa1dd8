#include "labsettings.h"

#include "database.h"

#include <QFileInfo>
#include <QSettings>

namespace cb::lab {

namespace {
QString keyError(const QString& file, const QString& key, const QString& what)
{
    return QStringLiteral("Файл настроек лаборатории «%1», ключ «%2»: %3.").arg(file, key, what);
}
} // namespace

QString Settings::serverName() const
{
    return db::ServerLogin{host, port, {}, {}, {}}.serverName();
}

bool Settings::usableFor(Role role, QString* error) const
{
    QString reason = this->error;
    if (reason.isEmpty() && role == Role::Store && storeRole.isEmpty())
        reason = keyError(file, QStringLiteral("server/store_role"), QStringLiteral("не задан"));
    if (reason.isEmpty() && role == Role::Read && readRole.isEmpty())
        reason = keyError(file, QStringLiteral("server/read_role"), QStringLiteral("не задан"));
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}

Settings readSettings(const QString& file)
{
    Settings s;
    s.file = file;
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return s;
    s.present = true;
    if (!info.isFile() || !info.isReadable()) {
        s.error = QStringLiteral("Файл настроек лаборатории «%1» не читается.").arg(file);
        return s;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        s.error = QStringLiteral("Файл настроек лаборатории «%1» повреждён: это не файл INI.").arg(file);
        return s;
    }
    const auto text = [&](const char* key) { return ini.value(QLatin1String(key)).toString().trimmed(); };
    s.host = text("server/host");
    s.database = text("server/database");
    s.storeRole = text("server/store_role");
    s.storePassword = ini.value(QStringLiteral("server/store_password")).toString();
    s.readRole = text("server/read_role");
    const QString port = text("server/port");
    if (s.host.isEmpty()) {
        s.error = keyError(file, QStringLiteral("server/host"), QStringLiteral("не задан"));
    } else if (s.database.isEmpty()) {
        s.error = keyError(file, QStringLiteral("server/database"), QStringLiteral("не задан"));
    } else if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok || s.port < 1 || s.port > 65535)
            s.error = keyError(file, QStringLiteral("server/port"),
                               QStringLiteral("«%1» — не номер порта (1–65535)").arg(port));
    }
    if (ini.contains(QStringLiteral("server/read_password")))
        s.error = keyError(file, QStringLiteral("server/read_password"),
                           QStringLiteral("пароль читающей роли не хранится на компьютерах лаборатории; "
                                          "удалите этот ключ"));
    return s;
}

} // namespace cb::lab
