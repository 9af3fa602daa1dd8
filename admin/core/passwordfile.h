#pragma once

#include "messages.h"

#include <QByteArray>
#include <QString>

namespace cb {

// The administrator's name; the only name that may sign in.
inline const QString kAdministratorName = QStringLiteral("Kepla");

// Refusal of an empty new password, in the first-run set-up and in the password change.
inline const QString kEmptyPasswordRefused = msg::text(msg::Id::AdminPasswordEmpty);

// The password stored in the administrator password file.
//
// The file holds a salted argon2id hash (libsodium's crypto_pwhash_str format, "$argon2id$..."),
// written owner-only; line breaks and blanks after the hash are ignored. A hash whose cost is
// beyond what this program accepts is refused before anything is verified. A file from an older
// installation holds the password itself as Windows-1251 text; it is still accepted, compared
// with the whole content of the file after its line breaks are normalised to CR LF (so a file with
// a line break matches no typed password), until the next password change replaces it with a
// hash. An empty file, or one holding only the start of a hash, is what a failed write leaves
// behind rather than an old password, and signs nobody in.
class StoredPassword
{
public:
    enum class Load {
        Loaded,
        Missing,   // no such file, or an installation's own link (files::isPlantedLink) to no file yet
        Unreadable // cannot be read, or holds nothing that may sign in; the error says why
    };

    // Reads the file. Unless it loads, the held password is cleared, so that nothing matches, and
    // *error says why.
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

// Replaces the password file with a fresh hash of the password, owner-only, whole or not at all
// (files::writeWholeFile): a failure keeps the old file. An empty password is refused
// (kEmptyPasswordRefused) and the file stays as it was, as does a symbolic link in its place that
// the running user could have planted (files::mayWriteDataFile).
bool savePassword(const QString& path, const QString& password, QString* error);

// Whether a missing password file may be set up afresh from this current folder: only in the
// installation root itself (compared as canonical paths), so that starting the program from
// another folder is no way to choose a new administrator password.
bool passwordSetUpAllowed(const QString& currentFolder, const QString& root);

} // namespace cb
