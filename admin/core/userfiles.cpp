/*
 * Turns student records to and from their fixed 119-byte layout, converts the course box text,
 * writes the candidate identity file, and appends records to the shared users file. The Field
 * table gives each length-prefixed string's place; putShortString and getShortString handle one
 * field at a time. A UsersFile must be opened before append(). append() holds the file lock while
 * it reads the size, writes, syncs to disk and, on failure, cuts the file back.
 */
#include "userfiles.h"

#include "codec.h"
#include "messages.h"
#include "plantedlink.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#endif

namespace cb {

namespace {
// The same value serves as the FullName capacity and the cut applied in candidateIdentity.
constexpr int kNameLength = 50;

// offset is where the length byte sits; the text follows at offset+1, so a field takes capacity+1
// bytes. kLogin, for example, spans bytes 0 to 20 and kPassword starts at 21.
struct Field
{
    int offset;
    int capacity;
};
constexpr Field kLogin{0, 20};
constexpr Field kPassword{21, 20};
constexpr Field kFullName{42, kNameLength};
constexpr Field kSpecialty{93, 20};
// The one byte between Specialty, which ends at 93+21=114, and Privileged at 115.
constexpr int kCourseOffset = 114;
constexpr Field kPrivileged{115, 3};

bool getShortString(const QByteArray& record, Field f, QString* text)
{
    // The length byte is read unsigned (0 to 255); a value over the capacity marks the record as
    // damaged.
    const int length = quint8(record.at(f.offset));
    if (length > f.capacity)
        return false;
    *text = codec::decode(record.mid(f.offset + 1, length));
    return true;
}

// A short string field: length byte, text cut to the field's capacity, zero fill.
bool putShortString(QByteArray* record, Field f, const QString& text, const char* field, QString* error)
{
    QByteArray bytes;
    // The text is cut to the field's capacity before encoding; the error names the field and
    // repeats the full text.
    if (!codec::encode(text.left(f.capacity), &bytes)) {
        *error = msg::text(msg::Id::UsersFieldNotInCodePage).arg(QLatin1String(field), text);
        return false;
    }
    (*record)[f.offset] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        (*record)[f.offset + 1 + i] = bytes.at(i);
    return true;
}
} // namespace

UserRecord UserRecord::student(const QString& firstName, const QString& surname, const QString& specialty,
                               quint8 course)
{
    UserRecord r;
    r.fullName = surname + QLatin1Char(' ') + firstName;
    r.specialty = specialty;
    r.course = course;
    return r;
}

bool UserRecord::encode(QByteArray* out, QString* error) const
{
    // Every byte, including the fill after each text, begins as zero.
    QByteArray record(kSize, '\0');
    if (!putShortString(&record, kLogin, login, "Login", error) ||
        !putShortString(&record, kPassword, password, "Password", error) ||
        !putShortString(&record, kFullName, fullName, "FullName", error) ||
        !putShortString(&record, kSpecialty, specialty, "Specialty", error))
        return false;
    record[kCourseOffset] = char(course);
    if (!putShortString(&record, kPrivileged, privileged, "Privileged", error))
        return false;
    *out = record;
    return true;
}

bool UserRecord::decode(const QByteArray& bytes, UserRecord* out)
{
    UserRecord r;
    // The size check comes first so that every at() and mid() in getShortString stays inside the
    // record.
    if (bytes.size() != kSize || !getShortString(bytes, kLogin, &r.login) ||
        !getShortString(bytes, kPassword, &r.password) || !getShortString(bytes, kFullName, &r.fullName) ||
        !getShortString(bytes, kSpecialty, &r.specialty) ||
        !getShortString(bytes, kPrivileged, &r.privileged))
        return false;
    r.course = quint8(bytes.at(kCourseOffset));
    *out = r;
    return true;
}

bool UserRecord::operator==(const UserRecord& other) const
{
    return login == other.login && password == other.password && fullName == other.fullName &&
           specialty == other.specialty && course == other.course && privileged == other.privileged;
}

bool parseCourse(const QString& text, quint8* course, QString* error)
{
    bool ok = false;
    // Surrounding blanks are ignored and only base 10 is read: " 7 " gives 7, while "0x7" or "7a"
    // fails.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        *error = msg::text(msg::Id::NotAnInteger).arg(text);
        return false;
    }
    *course = quint8(value & 0xFF);
    return true;
}

QString candidateIdentity(const QString& firstName, const QString& surname)
{
    // The name is cut after joining, and it is in first-name-first order, whereas
    // UserRecord::student stores the surname first.
    return (firstName + QLatin1Char(' ') + surname).left(kNameLength);
}

bool writeCandidateFile(const QString& path, const QString& identity, QString* error)
{
    // An account's own data folder may not be there yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Because && short-circuits, a refused link means writeTextFile never runs.
    return files::mayWriteDataFile(path, error) && codec::writeTextFile(path, identity, error);
}

bool UsersFile::open(const QString& path, QString* error)
{
    // Any file opened earlier is closed; m_path is kept so that append() can name the file in its
    // messages.
    m_file.close();
    m_path = path;
    if (error)
        error->clear();
    if (!files::mayWriteDataFile(path, error))
        return false;
    // Unbuffered: every write reaches the system at once and its failure is seen there.
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
#ifndef Q_OS_WIN
    // Where a link may be planted, one put there after the check above is not followed either.
    if (files::userMayWriteFolder(QFileInfo(path).absolutePath())) {
        // O_NOFOLLOW makes the open fail with ELOOP when the last path component is a symbolic
        // link. Without O_CREAT the file must already exist, and O_CLOEXEC keeps the descriptor
        // out of child processes.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Only ELOOP sets the refusal text; any other open failure returns with error left
            // empty.
            if (errno == ELOOP && error)
                *error = files::plantedLinkRefusal(path);
            return false;
        }
        // AutoCloseHandle hands the descriptor to QFile, which closes it when the file is closed.
        return m_file.open(fd, mode, QFileDevice::AutoCloseHandle);
    }
#endif
    m_file.setFileName(path);
    // ExistingOnly stops ReadWrite from creating the file.
    return m_file.open(mode | QIODevice::ExistingOnly);
}

bool UsersFile::append(const QByteArray& record, QString* error)
{
    Q_ASSERT(record.size() == UserRecord::kSize);
    const auto failed = [&](const QString& reason) {
        *error = msg::withDetails(msg::text(msg::Id::FileCannotWrite).arg(m_path), reason);
        return false;
    };
    // The size is read, and the file cut back after a failure, only while the lock is held, so
    // another program's record is never written over or cut off.
    const files::FileLock lock(m_file.handle(), kLockTimeoutMs);
    if (!lock.isHeld())
        return failed(lock.failure());
    const qint64 oldSize = m_file.size();
    // The position is rounded down to a whole record: an oldSize of 250 gives 2×119 = 238, so the
    // new record overwrites the 12 leftover bytes and the file ends at 357.
    const qint64 position = oldSize / UserRecord::kSize * UserRecord::kSize;
    QString reason;
    if (!m_file.seek(position) || m_file.write(record) != record.size())
        reason = m_file.errorString();
    else if (!files::syncToDisk(m_file.handle()))
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else
        return true;
    // The file is cut back to oldSize while the lock is still held.
    m_file.resize(oldSize);
    return failed(reason);
}

} // namespace cb
