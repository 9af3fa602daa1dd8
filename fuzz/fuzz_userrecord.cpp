// The users file record (Users.db) over any bytes. 119 bytes: what is read back writes back to a
// record that reads the same. Any other length is refused, and its bytes serve as the texts of a
// registration, whose record must read back as the texts cut to their fields.
#include "codec.h"
#include "fuzzinput.h"
#include "userfiles.h"

using cb::UserRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    UserRecord read;
    const bool decoded = UserRecord::decode(bytes, &read);
    if (decoded && size != UserRecord::kSize)
        fuzz::fail();
    QString error;
    QByteArray record;
    if (decoded) {
        UserRecord again;
        if (read.encode(&record, &error) && (!UserRecord::decode(record, &again) || !(again == read)))
            fuzz::fail();
        return 0;
    }

    const qsizetype third = bytes.size() / 3;
    const QString firstName = cb::codec::decode(bytes.left(third));
    const QString surname = cb::codec::decode(bytes.mid(third, third));
    const QString specialty = cb::codec::decode(bytes.mid(2 * third));
    const UserRecord student = UserRecord::student(firstName, surname, specialty, quint8(size));
    if (!student.encode(&record, &error))
        return 0;
    UserRecord back;
    if (record.size() != UserRecord::kSize || !UserRecord::decode(record, &back) ||
        back.fullName != (surname + QLatin1Char(' ') + firstName).left(50) ||
        back.specialty != specialty.left(20) || back.course != quint8(size) || !back.login.isEmpty() ||
        back.privileged != QLatin1String("No"))
        fuzz::fail();
    return 0;
}
