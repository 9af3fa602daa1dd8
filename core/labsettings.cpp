/*
 * Reads a lab's settings file into Settings. readSettings checks that the file exists and can be
 * read, then parse decodes it as UTF-8 and reads it line by line into "section/key" values,
 * stopping at the first line it cannot read. The server keys are then taken from those values and
 * checked, and the first problem found becomes the settings' error. usableFor reports that error
 * first, then a role missing for the asked use. A file that does not exist returns before present
 * is set and with no error.
 */
#include "labsettings.h"

#include "database.h"
#include "messages.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace cb::lab {

namespace {
// The message names the file and the key, with what is wrong as its third part.
QString keyError(const QString& file, const QString& key, const QString& what)
{
    return msg::text(msg::Id::LabSettingsKey).arg(file, key, what);
}

// The file's format, line by line (a UTF-8 text, LF or CRLF):
//   blank, or "; ..." or "# ...": nothing
//   [section]
//   key=value       the value bare: any text without " \ , ; # (spaces around it dropped)
//   key="value"     quoted: any text, with \ and " written as \\ and \"; a comment may follow
// Keys are "section/key"; a later line with the same key wins. A line it cannot read is refused
// with its number, so that no value is ever read as something it was not written as.
struct Parsed
{
    QHash<QString, QString> values;
    // Stays 0 when every line was read.
    int badLine = 0; // the first line that could not be read, 1-based
    QString why;     // what is wrong with it
    // Set when the bytes are not valid UTF-8 or hold a control character other than tab; the whole
    // file is then refused as damaged, with no line number.
    bool notText = false;
};

bool isComment(QStringView text)
{
    return text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#'));
}

// The value after "=", or false with *why.
bool parseValue(QStringView raw, QString* value, QString* why)
{
    const QStringView text = raw.trimmed();
    // A bare value is trimmed, so " lab1 " after "=" gives "lab1". A character it refuses is named
    // in the message.
    if (!text.startsWith(QLatin1Char('"'))) {
        for (const QChar c : text) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char(',') ||
                c == QLatin1Char(';') || c == QLatin1Char('#')) {
                *why = msg::text(msg::Id::LabSettingsLineBare).arg(c);
                return false;
            }
        }
        *value = text.toString();
        return true;
    }
    QString out;
    // Starts past the opening quote. An escape takes two characters, so "a\"b" gives a"b.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            // After the closing quote only spaces or a comment may follow.
            const QStringView rest = text.mid(i + 1).trimmed();
            if (!rest.isEmpty() && !isComment(rest)) {
                *why = msg::text(msg::Id::LabSettingsLineAfterQuote);
                return false;
            }
            *value = out;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (next != QLatin1Char('\\') && next != QLatin1Char('"')) {
                *why = msg::text(msg::Id::LabSettingsLineEscape);
                return false;
            }
            out += next;
            ++i;
            continue;
        }
        out += c;
    }
    *why = msg::text(msg::Id::LabSettingsLineOpenQuote);
    return false;
}

Parsed parse(const QByteArray& bytes)
{
    Parsed parsed;
    // A stateless decoder whose error is checked refuses bad bytes instead of replacing them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        parsed.notText = true;
        return parsed;
    }
    // A leading byte-order mark is dropped so the first key or section does not start with it.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // Split on LF only; a trailing CR is chopped from each line below, so CRLF files read the
    // same.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString section;
    for (int n = 0; n < lines.size(); ++n) {
        QStringView line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        for (const QChar c : line) {
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) {
                parsed.notText = true;
                return parsed;
            }
        }
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || isComment(trimmed))
            continue;
        QString why;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // The size test refuses "[]". "[ ]" trims to an empty section, so the keys after it
            // take no prefix.
            if (trimmed.endsWith(QLatin1Char(']')) && trimmed.size() > 2) {
                section = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
                continue;
            }
            why = msg::text(msg::Id::LabSettingsLineNotKey);
        } else {
            const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
            // equals is -1 when there is no "=" and 0 when the line starts with it; in both cases
            // there is no key.
            const QStringView key = equals > 0 ? trimmed.left(equals).trimmed() : QStringView();
            QString value;
            if (key.isEmpty())
                why = msg::text(msg::Id::LabSettingsLineNotKey);
            else if (parseValue(trimmed.mid(equals + 1), &value, &why)) {
                // insert replaces an earlier value, so a later line with the same key wins.
                parsed.values.insert(
                    section.isEmpty() ? key.toString() : section + QLatin1Char('/') + key.toString(), value);
                continue;
            }
        }
        parsed.badLine = n + 1;
        parsed.why = why;
        return parsed;
    }
    return parsed;
}
} // namespace

QString Settings::serverName() const
{
    // Only host and port are given; the other login fields stay empty.
    return db::ServerLogin{host, port, {}, {}, {}}.serverName();
}

bool Settings::usableFor(Role role, QString* why) const
{
    // An error from reading the file wins over the role checks.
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
    // A symlink counts as present even when it points nowhere, and then fails the isFile test
    // below.
    if (!info.exists() && !info.isSymLink())
        return s;
    s.present = true;
    if (!info.isFile() || !info.isReadable()) {
        s.error = msg::text(msg::Id::LabSettingsUnreadable).arg(file);
        return s;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        s.error = msg::text(msg::Id::LabSettingsUnreadable).arg(file);
        return s;
    }
    const Parsed ini = parse(f.readAll());
    if (ini.notText) {
        s.error = msg::text(msg::Id::LabSettingsDamaged).arg(file);
        return s;
    }
    if (ini.badLine > 0) {
        s.error = msg::text(msg::Id::LabSettingsLine).arg(file).arg(ini.badLine).arg(ini.why);
        return s;
    }
    // Values are trimmed, but store_password is taken as written, so spaces inside quotes stay
    // part of it.
    const auto text = [&](const char* key) { return ini.values.value(QLatin1String(key)).trimmed(); };
    s.host = text("server/host");
    s.database = text("server/database");
    s.storeRole = text("server/store_role");
    s.storePassword = ini.values.value(QStringLiteral("server/store_password"));
    s.readRole = text("server/read_role");
    const QString port = text("server/port");
    // Host, then database, then port are checked, and only the first problem is kept. An empty
    // port leaves the port Settings starts with.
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
    // This check runs last, so its error replaces any found above.
    if (ini.values.contains(QStringLiteral("server/read_password")))
        s.error = keyError(file, QStringLiteral("server/read_password"),
                           msg::text(msg::Id::LabSettingsReadPassword));
    return s;
}

} // namespace cb::lab
