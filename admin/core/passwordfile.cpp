/*
 * Reads and writes the administrator password file and checks a typed password against it. load()
 * first decides whether the file is there at all (following a symbolic link to its target), then
 * sorts the content into a bounded argon2id hash string, a legacy plain password, or a leftover of
 * a failed write, and keeps the result for matches(). savePassword() only ever writes hash
 * strings. sodiumReady() initialises libsodium once for both matches() and savePassword().
 * passwordSetUpAllowed() compares canonical folders to decide where a missing file may be created.
 */
#include "passwordfile.h"

#include "codec.h"
#include "linebreaks.h"
#include "messages.h"
#include "plantedlink.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sodium.h>

namespace cb {

namespace {
// Used twice in load(): content starting with it is parsed as a hash, and content that is a
// leading piece of it is treated as a cut-off write.
const QByteArray kHashPrefix = QByteArrayLiteral("$argon2id$");

// The costliest hash this program verifies: crypto_pwhash's "moderate" level, above the
// "interactive" one it writes. Each try at a costlier hash would take that much memory and
// time, so such a file is refused before anything is verified.
constexpr quint64 kMaxMemoryKiB = crypto_pwhash_MEMLIMIT_MODERATE / 1024;
constexpr quint64 kMaxPasses = crypto_pwhash_OPSLIMIT_MODERATE;

// The m=, t= and p= numbers read from a hash string; load() checks them against the limits above
// before the hash is kept.
struct HashCost
{
    quint64 memoryKiB = 0;
    quint64 passes = 0;
    quint64 lanes = 0;
};

bool sodiumReady()
{
    // The static local runs sodium_init once, on the first call, and caches the outcome, so a
    // failed start is reported again on every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArray withoutTrailingBlanks(QByteArray bytes)
{
    // Only the end is trimmed: "$argon2id$...\r\n " loses its "\r\n ", while any blank inside is
    // left for parseHash to refuse.
    while (!bytes.isEmpty() && isBlank(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// "key=digits"
bool parameter(const QByteArray& field, const char* key, quint64* value)
{
    if (!field.startsWith(key))
        return false;
    const QByteArray digits = field.mid(int(qstrlen(key)));
    // The explicit digit check shuts out signs, blanks and anything else a number conversion might
    // tolerate, so "m=+5" or "m= 5" is refused.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool ok = false;
    *value = digits.toULongLong(&ok);
    // ok is false when the digits overflow quint64, which makes the whole hash count as damaged.
    return ok;
}

// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>"
bool parseHash(const QByteArray& hash, HashCost* cost)
{
    // crypto_pwhash_STRBYTES counts the terminating zero, so a usable string has to be strictly
    // shorter than it.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    // A zero byte would cut the string short at verification, and blanks or bytes of 0x80 and
    // above have no place in the format.
    for (const char c : hash)
        if (isBlank(c) || c == '\0' || quint8(c) >= 0x80)
            return false;
    // The leading '$' makes the first part empty, so a well-formed string splits into exactly six
    // parts: "", "argon2id", "v=19", the costs, the salt and the hash.
    const QList<QByteArray> parts = hash.split('$');
    if (parts.size() != 6 || !parts.at(0).isEmpty() || parts.at(1) != "argon2id" || parts.at(2) != "v=19" ||
        parts.at(4).isEmpty() || parts.at(5).isEmpty())
        return false;
    const QList<QByteArray> costs = parts.at(3).split(',');
    return costs.size() == 3 && parameter(costs.at(0), "m=", &cost->memoryKiB) &&
           parameter(costs.at(1), "t=", &cost->passes) && parameter(costs.at(2), "p=", &cost->lanes);
}

QString noSignIn(const QString& path, const QString& what)
{
    return msg::text(msg::Id::AdminPasswordFileNoSignIn).arg(path, what, kAdministratorName);
}
} // namespace

StoredPassword::Load StoredPassword::load(const QString& path, QString* error)
{
    clear();
    // error may be null; each refusal returns its Load value through this lambda.
    const auto refuse = [error](Load result, const QString& why) {
        if (error)
            *error = why;
        return result;
    };
    QFile file(path);
    // An installation's own link to a password file not set yet is no password yet, as is no file;
    // a link to nowhere that somebody else could have planted is not.
    // (QFile::exists() says yes to a link to nowhere: the file the link names is looked at.)
    const bool link = QFileInfo(path).isSymLink();
    // QFile::exists would answer for the link's target anyway; existence is taken from
    // files::linkTarget explicitly so the same test covers both cases.
    const bool noFile = !QFileInfo(link ? files::linkTarget(path) : path).exists();
    // A link to nowhere for which files::isPlantedLink answers true is not reported Missing: load
    // goes on, the open below fails, and Unreadable is returned.
    if (noFile && (!link || !files::isPlantedLink(path)))
        return refuse(Load::Missing, msg::text(msg::Id::FileNotFound).arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(Load::Unreadable,
                      msg::withDetails(msg::text(msg::Id::FileCannotOpen).arg(path), file.errorString()));
    const QByteArray content = file.readAll();
    // readAll returns whatever it got, so only the error state tells a complete read from a
    // partial one.
    if (file.error() != QFileDevice::NoError)
        return refuse(Load::Unreadable,
                      msg::withDetails(msg::text(msg::Id::FileCannotRead).arg(path), file.errorString()));

    if (content.startsWith(kHashPrefix)) {
        const QByteArray hash = withoutTrailingBlanks(content);
        HashCost cost;
        if (!parseHash(hash, &cost))
            return refuse(Load::Unreadable, noSignIn(path, msg::text(msg::Id::AdminPasswordFileDamaged)));
        // Only lanes of exactly 1 are accepted; a hash this program wrote, at the interactive
        // level, passes this check.
        if (cost.memoryKiB > kMaxMemoryKiB || cost.passes > kMaxPasses || cost.lanes != 1)
            return refuse(Load::Unreadable, noSignIn(path, msg::text(msg::Id::AdminPasswordFileTooCostly)
                                                               .arg(cost.memoryKiB)
                                                               .arg(cost.passes)
                                                               .arg(cost.lanes)
                                                               .arg(kMaxMemoryKiB)
                                                               .arg(kMaxPasses)));
        // The state is set only after every check has passed; the clear() at the start leaves any
        // refusal with nothing that matches.
        m_loaded = true;
        m_hashed = true;
        m_hash = hash;
        return Load::Loaded;
    }
    // This program only ever writes hashes. An empty file, or the first bytes of a hash, is what
    // a failed write leaves, never an old plain password.
    if (content.isEmpty())
        return refuse(Load::Unreadable, noSignIn(path, msg::text(msg::Id::AdminPasswordFileEmpty)));
    // Content such as "$argo" is a leading piece of the prefix and is refused, while content that
    // is the full prefix or longer takes the hash branch above.
    if (kHashPrefix.startsWith(content))
        return refuse(Load::Unreadable, noSignIn(path, msg::text(msg::Id::AdminPasswordFileDamaged)));
    m_loaded = true;
    // The whole decoded file, with its line breaks turned into CR LF, is what a typed password
    // must equal.
    m_plain = withCrLf(codec::decode(content));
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
    // Verification recomputes the hash with the costs written in the string, which load() has
    // already bounded; a result of 0 means the password matches.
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
    // Because && short-circuits, a wrong name is refused without spending a hash verification.
    return name == kAdministratorName && stored.matches(password);
}

bool savePassword(const QString& path, const QString& password, QString* error)
{
    // The check for an empty password comes before any file check or hashing, so the file is left
    // exactly as it was.
    if (password.isEmpty()) {
        *error = kEmptyPasswordRefused;
        return false;
    }
    if (!files::mayWriteDataFile(path, error))
        return false;
    if (!sodiumReady()) {
        *error = msg::text(msg::Id::AdminPasswordLibrary);
        return false;
    }
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_str_alg writes a zero-terminated string into this buffer; QByteArray(hash)
    // copies it up to that zero.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), quint64(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        *error = msg::text(msg::Id::AdminPasswordNoMemory);
        return false;
    }
    return files::writeWholeFile(path, QByteArray(hash), error, files::Access::OwnerOnly);
}

bool passwordSetUpAllowed(const QString& currentFolder, const QString& root)
{
    // canonicalFilePath resolves links and "..", and it is empty for a path that does not exist,
    // so a missing folder never matches.
    const QString current = QFileInfo(currentFolder).canonicalFilePath();
    const QString installation = QFileInfo(root).canonicalFilePath();
#ifdef Q_OS_WIN
    // Paths on Windows compare case-insensitively.
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return !current.isEmpty() && !installation.isEmpty() && current.compare(installation, cs) == 0;
}

} // namespace cb
