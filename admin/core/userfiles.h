#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace cb {

// One student record of the users file: 119 bytes, no padding, short strings (a length byte,
// the characters in Windows-1251, zero fill).
//   offset   0, 21 bytes: Login      (up to 20 characters)
//   offset  21, 21 bytes: Password   (up to 20 characters)
//   offset  42, 51 bytes: FullName   (up to 50 characters)
//   offset  93, 21 bytes: Specialty  (up to 20 characters)
//   offset 114,  1 byte : Course     (unsigned byte)
//   offset 115,  4 bytes: Privileged (up to 3 characters, "Yes" or "No")
struct UserRecord
{
    static constexpr int kSize = 119;

    QString login;
    QString password;
    QString fullName;
    QString specialty;
    quint8 course = 0;
    QString privileged = QStringLiteral("No");

    // A student as the registration window records one: empty login and password, FullName =
    // surname + " " + first name, not privileged.
    static UserRecord student(const QString& firstName, const QString& surname, const QString& specialty,
                              quint8 course);

    // The record's 119 bytes. Texts longer than their field are cut. Returns false with *error
    // set when a text holds a character that Windows-1251 lacks.
    bool encode(QByteArray* out, QString* error) const;
    // Reads 119 bytes back. Returns false when there are not 119 bytes or a length byte runs past
    // its field; the bytes after each text are not looked at.
    static bool decode(const QByteArray& bytes, UserRecord* out);

    bool operator==(const UserRecord& other) const;
};

// The course box's text as the course byte: a decimal integer, low 8 bits kept. Returns false
// with the conversion message ("'x' is not a valid integer value") when it is not a number.
bool parseCourse(const QString& text, quint8* course, QString* error);

// The candidate identity: first name, one space, surname, cut to 50 characters.
QString candidateIdentity(const QString& firstName, const QString& surname);

// Writes the candidate identity as the whole content of the file (Windows-1251, no line end),
// whole or not at all (codec::writeTextFile). A symbolic link in its place that the running user
// could have planted (files::mayWriteDataFile) is refused and nothing is written.
bool writeCandidateFile(const QString& path, const QString& identity, QString* error);

// The users file, held open for one registration step. It is never created here: it must exist
// already (it may be empty).
class UsersFile
{
public:
    // How long an append waits for another program's append to the same file to finish.
    static constexpr int kLockTimeoutMs = 10000;

    // Opens an existing file for reading and writing. A symbolic link in its place that the
    // running user could have planted (files::mayWriteDataFile) is refused, with *error saying
    // so; on other failures *error is left empty.
    bool open(const QString& path, QString* error = nullptr);
    bool isOpen() const { return m_file.isOpen(); }
    // Writes one record after the last whole record (over any leftover bytes of a damaged
    // tail) and syncs it to disk. The file is locked for the append, so registrations in
    // several programs at once each add their record. When the write fails the file is cut back
    // to its old length.
    bool append(const QByteArray& record, QString* error);
    void close() { m_file.close(); }

private:
    QFile m_file;
    QString m_path;
};

} // namespace cb
