#pragma once

#include <QByteArray>
#include <QString>

namespace cb {

// The administrator's name; the only name that may sign in.
inline const QString kAdministratorName = QStringLiteral("Kepla");

// The password stored in the administrator password file.
//
// The file holds a salted argon2id hash (libsodium's crypto_pwhash_str format, "$argon2id$..."),
// written owner-only. A file from an older installation holds the password itself as
// Windows-1251 text; it is still accepted, compared with the whole content of the file after
// its line breaks are normalised to CR LF (so a file with a line break matches no typed
// password, and an empty file is the empty password), until the next password change replaces
// it with a hash.
class StoredPassword
{
public:
    enum class Load { Loaded, Missing, Unreadable };

    // Reads the file. When it is missing or unreadable the held password is cleared, so that
    // nothing matches.
    Load load(const QString& path, QString* error = nullptr);

    // True after a successful load.
    bool isLoaded() const { return m_loaded; }
    // True when the loaded file holds the password in the old plain form.
    bool isPlain() const { return m_loaded && !m_hashed; }
    // Whether the typed password is the stored one. Before a successful load nothing matches.
    bool matches(const QString& typed) const;

    void clear();

private:
    bool m_loaded = false;
    bool m_hashed = false;
    QByteArray m_hash;
    QString m_plain;
};

// Whether name and password sign in as the administrator.
bool signInAccepted(const StoredPassword& stored, const QString& name, const QString& password);

// Replaces the password file with a fresh hash of the password: owner-only permissions, written
// to a temporary file that is renamed over the old one, so a failure keeps the old file.
bool savePassword(const QString& path, const QString& password, QString* error);

} // namespace cb
