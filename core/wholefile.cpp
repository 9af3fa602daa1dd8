#include "wholefile.h"

#include "messages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <system_error>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cb::files {

namespace {
constexpr int kRandomLength = 6;
constexpr int kNameAttempts = 100;
const QLatin1String kPart(".part");

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The temporary file of one write: "<path>.XXXXXX.part".
QString temporaryName(const QString& path)
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < kRandomLength; ++i)
        name += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(int(sizeof kCharacters) - 1)]);
    return name + kPart;
}

bool failed(QString* error, msg::Id what, const QString& path, const QString& reason)
{
    if (error)
        *error = msg::withDetails(msg::text(what).arg(path), reason);
    return false;
}

bool failed(QString* error, msg::Id what, const QString& path, int code)
{
    return failed(error, what, path, QString::fromLocal8Bit(std::strerror(code)));
}

QStringList leftovers(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    QStringList found;
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isLeftoverOf(info.fileName(), entry))
            found << folder.filePath(entry);
    return found;
}
} // namespace

QString linkTarget(const QString& path)
{
    // As the system does: give up after 40 links.
    QString current = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return current;
}

bool isLeftoverOf(const QString& name, const QString& entry)
{
    if (entry.size() <= name.size() + 1 || !entry.startsWith(name) ||
        entry.at(name.size()) != QLatin1Char('.'))
        return false;
    const QStringView rest = QStringView(entry).mid(name.size() + 1);
    if (rest == QLatin1String("part"))
        return true;
    // Ours: six letters or digits, then ".part".
    if (rest.size() == kRandomLength + kPart.size() && rest.endsWith(kPart))
        return std::all_of(rest.begin(), rest.begin() + kRandomLength, isAsciiLetterOrDigit);
    // QSaveFile's: six letters of both cases. "pas.log.backup" is somebody's copy, not a leftover.
    if (rest.size() != kRandomLength || !std::all_of(rest.begin(), rest.end(), isAsciiLetter))
        return false;
    const bool upper = std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isUpper(); });
    const bool lower = std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLower(); });
    return upper && lower;
}

#ifndef Q_OS_WIN

namespace {
// A writer holds its temporary file locked from just after creating it until it has renamed it,
// and a killed writer's lock is gone, so a leftover that can be locked belongs to nobody. A file
// caught between its creation and its lock may be removed: its writer sees that and takes
// another name.
void removeLeftovers(const QString& path)
{
    for (const QString& leftover : leftovers(path))
        removeUnheldLeftover(leftover);
}

// The mode a new file gets in the folder: in a group's shared folder (set-group-ID), the group may
// do what the owner may.
mode_t sharedMode(const QString& path, mode_t mode)
{
    struct stat folder = {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0 ||
        !(folder.st_mode & S_ISGID))
        return mode;
    return mode | ((mode & (S_IRUSR | S_IWUSR)) >> 3);
}

// Makes the rename itself durable. The new file is complete and in place by now, so a folder
// that cannot be synced is no reason to report the write as failed.
void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

bool shareWithFolderGroup(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0)
        return failed(error, msg::Id::FileCannotChangePermissions, path, errno);
    const mode_t mode = sharedMode(path, st.st_mode & 07777);
    if (mode != (st.st_mode & 07777) && ::chmod(native.constData(), mode) != 0)
        return failed(error, msg::Id::FileCannotChangePermissions, path, errno);
    return true;
}

bool writeWholeFile(const QString& named, const QByteArray& bytes, QString* error, Access access)
{
    const QString path = linkTarget(named);
    removeLeftovers(path);
    const QByteArray target = QFile::encodeName(path);
    struct stat old = {};
    const bool keepMode =
        access == Access::Keep && ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 1; fd < 0; ++attempt) {
        temp = QFile::encodeName(temporaryName(path));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    access == Access::OwnerOnly ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST && attempt < kNameAttempts)
                continue;
            return failed(error, msg::Id::FileCannotCreate, path, errno);
        }
        // Locked until it is renamed. A writer cleaning up leftovers that got to it between the
        // open and the lock has removed it: take another name.
        ::flock(fd, LOCK_EX);
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
            if (attempt >= kNameAttempts)
                return failed(error, msg::Id::FileCannotCreate, path, EEXIST);
        }
    }

    // The lock is held on a second descriptor of the same open file until the rename is done:
    // closing the written one (checked, as it may report a failed write) does not drop it, so no
    // other writer's clean-up takes the finished file for a leftover before it has its name.
    int lockHolder = -1;
    // Discards the temporary file; code is the errno of the failed call.
    const auto discard = [&](msg::Id what, int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        if (lockHolder >= 0)
            ::close(lockHolder);
        return failed(error, what, path, code);
    };
    lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockHolder < 0)
        return discard(msg::Id::FileCannotCreate, errno);
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return discard(msg::Id::FileCannotCreate, errno);
    const mode_t mode = sharedMode(path, keepMode ? old.st_mode & 07777 : made.st_mode & 07777);
    if (mode != (made.st_mode & 07777) && ::fchmod(fd, mode) != 0)
        return discard(msg::Id::FileCannotCreate, errno);
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return discard(msg::Id::FileCannotWrite, errno);
        if (written == 0)
            return discard(msg::Id::FileCannotWrite, EIO);
        data += written;
        left -= written;
    }
    if (!syncToDisk(fd))
        return discard(msg::Id::FileCannotWrite, errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(msg::Id::FileCannotWrite, errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        return discard(msg::Id::FileCannotWrite, errno);
    ::close(lockHolder);
    syncFolder(path);
    return true;
}

#else // Q_OS_WIN

namespace {
// A temporary file that a running writer holds open cannot be deleted.
void removeLeftovers(const QString& path)
{
    for (const QString& leftover : leftovers(path))
        ::DeleteFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(leftover).utf16()));
}

QString lastSystemError()
{
    return QString::fromLocal8Bit(std::system_category().message(int(::GetLastError())).c_str());
}
} // namespace

bool shareWithFolderGroup(const QString&, QString*)
{
    return true;
}

bool writeWholeFile(const QString& named, const QByteArray& bytes, QString* error, Access)
{
    const QString path = linkTarget(named);
    removeLeftovers(path);
    const QString target = QDir::toNativeSeparators(path);
    QString temp;
    int fd = -1;
    for (int attempt = 1; fd < 0; ++attempt) {
        temp = temporaryName(target);
        fd = ::_wopen(reinterpret_cast<const wchar_t*>(temp.utf16()),
                      _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd < 0 && !(errno == EEXIST && attempt < kNameAttempts))
            return failed(error, msg::Id::FileCannotCreate, path, errno);
    }
    const auto discard = [&](const QString& reason) {
        if (fd >= 0)
            ::_close(fd);
        ::DeleteFileW(reinterpret_cast<const wchar_t*>(temp.utf16()));
        return failed(error, msg::Id::FileCannotWrite, path, reason);
    };
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const int chunk = int(qMin<qint64>(left, 1 << 30));
        const int written = ::_write(fd, data, unsigned(chunk));
        if (written <= 0)
            return discard(QString::fromLocal8Bit(std::strerror(written < 0 ? errno : EIO)));
        data += written;
        left -= written;
    }
    if (!syncToDisk(fd))
        return discard(QString::fromLocal8Bit(std::strerror(errno)));
    const int closed = ::_close(fd);
    fd = -1;
    if (closed != 0)
        return discard(QString::fromLocal8Bit(std::strerror(errno)));
    if (!::MoveFileExW(reinterpret_cast<const wchar_t*>(temp.utf16()),
                       reinterpret_cast<const wchar_t*>(target.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return discard(lastSystemError());
    return true;
}

#endif

#ifndef Q_OS_WIN
bool removeUnheldLeftover(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat held = {};
    struct stat named = {};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                         S_ISREG(held.st_mode) && ::lstat(native.constData(), &named) == 0 &&
                         held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
                         ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}
#else
bool removeUnheldLeftover(const QString& file)
{
    // A file that a running writer holds open cannot be deleted.
    return ::DeleteFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(file).utf16()));
}
#endif

namespace {
// One attempt at the lock: true when it is held. *refusal gets the system's reason when it refuses
// the lock for another reason than another holder.
bool tryLockWhole(int fd, QString* refusal)
{
#ifdef Q_OS_WIN
    OVERLAPPED whole = {};
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole))
        return true;
    const DWORD code = ::GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING)
        *refusal = msg::text(msg::Id::UsersFileCannotLock).arg(code);
#else
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        *refusal = QString::fromLocal8Bit(std::strerror(errno));
#endif
    return false;
}
} // namespace

FileLock::FileLock(int fd, int timeoutMs)
    : m_fd(fd)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!(m_held = tryLockWhole(fd, &m_refusal)) && m_refusal.isEmpty() && !deadline.hasExpired())
        QThread::msleep(2);
}

FileLock::~FileLock()
{
    if (!m_held)
        return;
#ifdef Q_OS_WIN
    OVERLAPPED whole = {};
    ::UnlockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd)), 0, MAXDWORD, MAXDWORD, &whole);
#else
    ::flock(m_fd, LOCK_UN);
#endif
}

QString FileLock::failure() const
{
    return m_refusal.isEmpty() ? msg::text(msg::Id::UsersFileLocked) : m_refusal;
}

bool syncToDisk(int fd)
{
#ifdef Q_OS_WIN
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

} // namespace cb::files
