#include "userfiles.h"

#include "codec.h"

namespace cb {

namespace {
constexpr int kNameLength = 50;

// A short string field of `capacity` characters: length byte, text, zero fill.
bool putShortString(QByteArray* record, int offset, int capacity, const QString& text, const char* field,
                    QString* error)
{
    QByteArray bytes;
    if (!codec::encode(text.left(capacity), &bytes)) {
        *error = QStringLiteral("Field '%1': the text \"%2\" holds a character that code page "
                                "1251 cannot store.")
                     .arg(QLatin1String(field), text);
        return false;
    }
    (*record)[offset] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        (*record)[offset + 1 + i] = bytes.at(i);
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
    QByteArray record(kSize, '\0');
    if (!putShortString(&record, 0, 20, login, "Login", error) ||
        !putShortString(&record, 21, 20, password, "Password", error) ||
        !putShortString(&record, 42, kNameLength, fullName, "FullName", error) ||
        !putShortString(&record, 93, 20, specialty, "Specialty", error))
        return false;
    record[114] = char(course);
    if (!putShortString(&record, 115, 3, privileged, "Privileged", error))
        return false;
    *out = record;
    return true;
}

bool parseCourse(const QString& text, quint8* course, QString* error)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return false;
    }
    *course = quint8(value & 0xFF);
    return true;
}

QString candidateIdentity(const QString& firstName, const QString& surname)
{
    return (firstName + QLatin1Char(' ') + surname).left(kNameLength);
}

bool writeCandidateFile(const QString& path, const QString& identity, QString* error)
{
    return codec::writeTextFile(path, identity, error);
}

bool UsersFile::open(const QString& path)
{
    m_file.close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

bool UsersFile::append(const QByteArray& record, QString* error)
{
    Q_ASSERT(record.size() == UserRecord::kSize);
    const qint64 oldSize = m_file.size();
    const qint64 position = oldSize / UserRecord::kSize * UserRecord::kSize;
    if (!m_file.seek(position) || m_file.write(record) != record.size() || !m_file.flush()) {
        *error = QStringLiteral("Cannot write file \"%1\". %2").arg(m_file.fileName(), m_file.errorString());
        m_file.resize(oldSize);
        return false;
    }
    return true;
}

} // namespace cb
