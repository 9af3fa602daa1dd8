#include "labsettings.h"

#include "database.h"
#include "messages.h"

#include <QFileInfo>
#include <QSettings>

namespace cb::lab {

namespace {
QString keyError(const QString& file, const QString& key, const QString& what)
{
    return msg::text(msg::Id::LabSettingsKey).arg(file, key, what);
}
} // namespace

QString Settings::serverName() const
{
    return db::ServerLogin{host, port, {}, {}, {}}.serverName();
}

bool Settings::usableFor(Role role, QString* why) const
{
    QString reason = error;
    if (reason.isEmpty() && role == Role::Store && storeRole.isEmpty())
        reason =
            keyError(file, QStringLiteral("server/store_role"), msg::text(msg::Id::LabSettingsKeyMissing));
    if (reason.isEmpty() && role == Role::Read && readRole.isEmpty())
        reason =
            keyError(file, QStringLiteral("server/read_role"), msg::text(msg::Id::LabSettingsKeyMissing));
    if (reason.isEmpty())
        return true;
    if (why)
        *why = reason;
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
        s.error = msg::text(msg::Id::LabSettingsUnreadable).arg(file);
        return s;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        s.error = msg::text(msg::Id::LabSettingsDamaged).arg(file);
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
        s.error = keyError(file, QStringLiteral("server/host"), msg::text(msg::Id::LabSettingsKeyMissing));
    } else if (s.database.isEmpty()) {
        s.error =
            keyError(file, QStringLiteral("server/database"), msg::text(msg::Id::LabSettingsKeyMissing));
    } else if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok || s.port < 1 || s.port > 65535)
            s.error = keyError(file, QStringLiteral("server/port"),
                               msg::text(msg::Id::LabSettingsBadPort).arg(port));
    }
    if (ini.contains(QStringLiteral("server/read_password")))
        s.error = keyError(file, QStringLiteral("server/read_password"),
                           msg::text(msg::Id::LabSettingsReadPassword));
    return s;
}

} // namespace cb::lab
