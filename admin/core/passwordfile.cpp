#include "passwordfile.h"

#include "codec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

namespace cb {

namespace {
const QByteArray kHashPrefix = QByteArrayLiteral("$argon2id$");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString normaliseLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

bool looksLikeHash(const QByteArray& content)
{
    return content.startsWith(kHashPrefix) && content.size() < crypto_pwhash_STRBYTES &&
           !content.contains('\0') && !content.contains('\n') && !content.contains('\r');
}
} // namespace

StoredPassword::Load StoredPassword::load(const QString& path, QString* error)
{
    clear();
    QFile file(path);
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return Load::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
        return Load::Unreadable;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString());
        return Load::Unreadable;
    }
    m_loaded = true;
    if (looksLikeHash(content)) {
        m_hashed = true;
        m_hash = content;
    } else {
        m_plain = normaliseLineBreaks(codec::decode(content));
    }
    return Load::Loaded;
}

bool StoredPassword::matches(const QString& typed) const
{
    if (!m_loaded)
        return false;
    if (!m_hashed)
        return typed == m_plain;
    if (!sodiumReady())
        return false;
    const QByteArray password = typed.toUtf8();
    const QByteArray hash = m_hash; // zero-terminated copy
    return crypto_pwhash_str_verify(hash.constData(), password.constData(), quint64(password.size())) == 0;
}

void StoredPassword::clear()
{
    m_loaded = false;
    m_hashed = false;
    m_hash.clear();
    m_plain.clear();
}

bool signInAccepted(const StoredPassword& stored, const QString& name, const QString& password)
{
    return name == kAdministratorName && stored.matches(password);
}

bool savePassword(const QString& path, const QString& password, QString* error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("The password library could not be initialised.");
        return false;
    }
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), quint64(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        *error = QStringLiteral("Cannot hash the password: out of memory.");
        return false;
    }
    const QByteArray content(hash);

    QSaveFile file(path);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) ||
        file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace cb
