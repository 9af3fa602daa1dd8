/*
 * Checks the file layer of registration without widgets: encoding and decoding the 119-byte user
 * record, parsing the course, building and writing the candidate identity, and appending records
 * to the users database. The tests pin a layout of length-prefixed short strings and one byte.
 * Login and Password, capacity 20, sit at 0 and 21; FullName, capacity 50, at 42; specialty,
 * capacity 20, at 93; the course byte at 114; the privilege string, capacity 3, at 115. Text is
 * stored in code page 1251, and input outside it is refused with the output left alone. The last
 * test appends from 50 processes at once.
 */
#include "codec.h"
#include "messages.h"
#include "userfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace cb;

namespace {
// qFatal stops the run if a test string is not representable, so a bad literal cannot silently
// yield partial bytes.
QByteArray cp1251(const QString& text)
{
    QByteArray bytes;
    if (!codec::encode(text, &bytes))
        qFatal("test text not in code page 1251");
    return bytes;
}

// The short string field at offset: length byte, text bytes, zero fill.
QByteArray field(const QByteArray& record, int offset, int capacity)
{
    // capacity + 1 bytes, counting the leading length byte.
    return record.mid(offset, capacity + 1);
}

// Builds the expected field. For example, "Ef" with capacity 20 gives 0x02, 'E', 'f' and 18 zero
// bytes, 21 in all.
QByteArray shortString(const QString& text, int capacity)
{
    QByteArray bytes = cp1251(text);
    QByteArray f(capacity + 1, '\0');
    f[0] = char(bytes.size());
    f.replace(1, bytes.size(), bytes);
    return f;
}

// A missing file reads as "<missing>", so comparisons fail with a visible value instead of
// matching empty bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// QVERIFY and QCOMPARE return only from this helper; the failure is recorded, but the caller goes
// on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Two 30-letter strings joined by a space make 61 characters, more than the 50 the full name and
// identity hold, so they exercise truncation.
const QString k30a = QStringLiteral("Абвгдежзийклмнопрстуфхцчшщъыэю"); // 30 letters
const QString k30b = QStringLiteral("Жаксылыкова-Нурмагамбетовааааа"); // 30 letters
} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT
private slots:
    void record_data();
    void record();
    void recordFixedBytes();
    void recordRefusesCharactersOutsideCodePage();
    void recordReadBack_data();
    void recordReadBack();
    void course_data();
    void course();
    void identity_data();
    void identity();
    void candidateFileReplacedWhole();
    void candidateFileKeptWhenTextCannotBeStored();
    void append_data();
    void append();
    void usersFileNeverCreated();
    void concurrentRegistrationsKeepEveryRecord();
};

void TestUserFiles::record_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("specialty");
    QTest::addColumn<int>("course");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("storedSpecialty");

    QVERIFY(k30a.size() == 30 && k30b.size() == 30);
    // FullName is surname, space, first name, cut to its first 50 characters.
    QTest::newRow("30 + 30 characters")
        << k30a << k30b << QStringLiteral("Математика") << 1 << (k30b + QLatin1Char(' ') + k30a).left(50)
        << QStringLiteral("Математика");
    // A 25-character specialty is cut to 20: "Прикладная математик".
    QTest::newRow("25-character specialty")
        << QStringLiteral("Айгуль") << QStringLiteral("Серикова")
        << QStringLiteral("Прикладная математика 123") << 2 << QStringLiteral("Серикова Айгуль")
        << QStringLiteral("Прикладная математик");
    QTest::newRow("course 7") << QStringLiteral("Ерлан") << QStringLiteral("Омаров")
                              << QStringLiteral("Физика") << 7 << QStringLiteral("Омаров Ерлан")
                              << QStringLiteral("Физика");
    // An empty surname leaves FullName with a leading space; course 0 is a valid value.
    QTest::newRow("empty surname") << QStringLiteral("Ерлан") << QString() << QString() << 0
                                   << QStringLiteral(" Ерлан") << QString();
    QTest::newRow("empty first name")
        << QString() << QStringLiteral("Омаров") << QString() << 3 << QStringLiteral("Омаров ") << QString();
}

void TestUserFiles::record()
{
    QFETCH(QString, firstName);
    QFETCH(QString, surname);
    QFETCH(QString, specialty);
    QFETCH(int, course);
    QFETCH(QString, fullName);
    QFETCH(QString, storedSpecialty);

    QByteArray bytes;
    QString error;
    // The course is narrowed to one byte before it reaches the record.
    QVERIFY2(UserRecord::student(firstName, surname, specialty, quint8(course)).encode(&bytes, &error),
             qPrintable(error));
    QCOMPARE(bytes.size(), 119);
    QCOMPARE(field(bytes, 0, 20), QByteArray(21, '\0'));  // Login
    QCOMPARE(field(bytes, 21, 20), QByteArray(21, '\0')); // Password
    QCOMPARE(field(bytes, 42, 50), shortString(fullName, 50));
    QCOMPARE(field(bytes, 93, 20), shortString(storedSpecialty, 20));
    // Reading the byte through quint8 keeps values above 127 positive, whatever the signedness of
    // char.
    QCOMPARE(int(quint8(bytes.at(114))), course);
    // The privilege field: length 2, "No" and one zero fill byte.
    QCOMPARE(bytes.mid(115), QByteArray("\x02No\x00", 4));
}

// Every byte not set below must be zero, which pins the empty Login and Password and all fill
// bytes.
void TestUserFiles::recordFixedBytes()
{
    // One whole record spelled out byte by byte.
    QByteArray bytes;
    QString error;
    QVERIFY(UserRecord::student(QStringLiteral("Ab"), QStringLiteral("Cd"), QStringLiteral("Ef"), 9)
                .encode(&bytes, &error));
    QByteArray expected(119, '\0');
    expected.replace(42, 6,
                     QByteArray("\x05"
                                "Cd Ab",
                                6));
    expected.replace(93, 3,
                     QByteArray("\x02"
                                "Ef",
                                3));
    expected[114] = 9;
    expected.replace(115, 3, QByteArray("\x02No", 3));
    QCOMPARE(bytes, expected);
}

void TestUserFiles::recordRefusesCharactersOutsideCodePage()
{
    // The buffer is pre-filled to show that a failed encode leaves the output as it was.
    QByteArray bytes("untouched");
    QString error;
    QVERIFY(!UserRecord::student(QStringLiteral("Әлия"), QStringLiteral("Омарова"), QString(), 1)
                 .encode(&bytes, &error));
    QCOMPARE(bytes, QByteArray("untouched"));
    // The error names the text that could not be stored.
    QVERIFY(error.contains(QStringLiteral("Әлия")));
}

// Rows of raw bytes, each with whether decode should accept them.
void TestUserFiles::recordReadBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QByteArray record;
    QString error;
    QVERIFY(UserRecord::student(k30a, k30b, QStringLiteral("Прикладная математика 123"), 9)
                .encode(&record, &error));
    QTest::newRow("a written record") << record << true;
    // Only exactly 119 bytes decode; one byte fewer or more is refused.
    QTest::newRow("one byte short") << record.left(118) << false;
    QTest::newRow("one byte long") << record + '\0' << false;
    // 0x33 is 51, more than FullName's capacity of 50.
    QTest::newRow("FullName length 51") << QByteArray(record).replace(42, 1, "\x33") << false;
    // A length of 4 exceeds the privilege field's capacity of 3.
    QTest::newRow("Privileged length 4") << QByteArray(record).replace(115, 1, "\x04") << false;
    // All zeros decode as empty strings and course 0.
    QTest::newRow("all zero") << QByteArray(119, '\0') << true;
}

void TestUserFiles::recordReadBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    UserRecord r;
    // A marker value that a refused decode must leave in place.
    r.login = QStringLiteral("untouched");
    QCOMPARE(UserRecord::decode(bytes, &r), read);
    if (!read) {
        QCOMPARE(r.login, QStringLiteral("untouched"));
        return;
    }
    // What is read back encodes to the same bytes.
    QByteArray again;
    QString error;
    QVERIFY2(r.encode(&again, &error), qPrintable(error));
    // Decoding then encoding reproduces the input exactly, the all-zero record included.
    QCOMPARE(again, bytes);
}

void TestUserFiles::course_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("digit") << QStringLiteral("7") << true << 7 << QString();
    QTest::newRow("zero") << QStringLiteral("0") << true << 0 << QString();
    // Only the low byte is kept: 300 − 256 = 44.
    QTest::newRow("low byte kept") << QStringLiteral("300") << true << 44 << QString();
    QTest::newRow("empty") << QString() << false << 0
                           << cb::msg::text(cb::msg::Id::NotAnInteger).arg(QString());
    QTest::newRow("not a number") << QStringLiteral("x") << false << 0
                                  << cb::msg::text(cb::msg::Id::NotAnInteger).arg(QStringLiteral("x"));
}

void TestUserFiles::course()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(QString, error);
    // The message is compared only on failure; the course value is not compared then.
    quint8 course = 99;
    QString message;
    QCOMPARE(parseCourse(text, &course, &message), ok);
    if (ok)
        QCOMPARE(int(course), value);
    else
        QCOMPARE(message, error);
}

void TestUserFiles::identity_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("identity");
    // The identity is first name, space, surname, cut to 50 characters.
    QTest::newRow("30 + 30 characters") << k30a << k30b << (k30a + QLatin1Char(' ') + k30b).left(50);
    QTest::newRow("plain") << QStringLiteral("Ерлан") << QStringLiteral("Омаров")
                           << QStringLiteral("Ерлан Омаров");
    QTest::newRow("empty surname keeps the space")
        << QStringLiteral("Ерлан") << QString() << QStringLiteral("Ерлан ");
}

void TestUserFiles::identity()
{
    QFETCH(QString, firstName);
    QFETCH(QString, surname);
    QFETCH(QString, identity);
    QCOMPARE(candidateIdentity(firstName, surname), identity);
    // No row may produce more than 50 characters.
    QVERIFY(candidateIdentity(firstName, surname).size() <= 50);
}

void TestUserFiles::candidateFileReplacedWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.log"));
    // The old content is longer and spans two lines, so any tail left behind would show in the
    // comparison.
    writeAll(path, QByteArray("a much longer previous identity\r\nand a second line"));
    QString error;
    QVERIFY2(writeCandidateFile(path, QStringLiteral("Ерлан Омаров"), &error), qPrintable(error));
    QCOMPARE(readAll(path), cp1251(QStringLiteral("Ерлан Омаров")));
    // Only Users.log remains in the directory; no temporary or backup file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Users.log")});
}

void TestUserFiles::candidateFileKeptWhenTextCannotBeStored()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.log"));
    writeAll(path, cp1251(QStringLiteral("Ерлан Омаров")));
    QString error;
    // Ә is not in code page 1251, so the write is refused with an error and the old identity
    // survives byte for byte.
    QVERIFY(!writeCandidateFile(path, QStringLiteral("Әлия Омарова"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), cp1251(QStringLiteral("Ерлан Омаров")));
}

void TestUserFiles::append_data()
{
    QTest::addColumn<int>("initialSize");
    QTest::addColumn<int>("appends");
    QTest::addColumn<int>("firstPosition");
    // firstPosition is the initial size rounded down to a multiple of 119. For example, 2 × 119 +
    // 50 = 288 gives 238.
    QTest::newRow("empty file") << 0 << 1 << 0;
    QTest::newRow("one record") << 119 << 1 << 119;
    QTest::newRow("damaged tail overwritten") << 2 * 119 + 50 << 1 << 2 * 119;
    QTest::newRow("two identical registrations") << 119 << 2 << 119;
}

void TestUserFiles::append()
{
    QFETCH(int, initialSize);
    QFETCH(int, appends);
    QFETCH(int, firstPosition);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.db"));
    // The filler makes the preserved prefix checkable byte for byte.
    const QByteArray initial(initialSize, '\x7f');
    writeAll(path, initial);

    QByteArray record;
    QString error;
    QVERIFY(
        UserRecord::student(QStringLiteral("Ерлан"), QStringLiteral("Омаров"), QStringLiteral("Физика"), 2)
            .encode(&record, &error));
    UsersFile users;
    QVERIFY(users.open(path));
    for (int i = 0; i < appends; ++i)
        QVERIFY2(users.append(record, &error), qPrintable(error));
    // Closed before reading, so the checks see everything the appends wrote.
    users.close();

    const QByteArray bytes = readAll(path);
    // A partial tail is dropped and every append adds exactly 119 bytes.
    QCOMPARE(bytes.size(), firstPosition + appends * 119);
    QCOMPARE(bytes.left(firstPosition), initial.left(firstPosition));
    for (int i = 0; i < appends; ++i)
        QCOMPARE(bytes.mid(firstPosition + i * 119, 119), record);
}

void TestUserFiles::usersFileNeverCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data/Users.db"));
    UsersFile users;
    // The Data directory does not exist, so open fails.
    QVERIFY(!users.open(path));
    // The directory exists but the file does not; open fails and does not create it.
    QVERIFY(!users.open(dir.filePath(QStringLiteral("Users.db"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Users.db"))));
}

void TestUserFiles::concurrentRegistrationsKeepEveryRecord()
{
    // 50 registrations at the same moment, each in a process of its own, each doing a
    // registration's file work: the candidate file written whole, one record appended.
    constexpr int kRegistrations = 50;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.db"));
    const QString candidate = dir.filePath(QStringLiteral("Users.log"));
    writeAll(path, QByteArray());
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kRegistrations; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        // Each process runs the helper program at CB_WRITEFILE with "register", the two file paths
        // and a unique first name and surname.
        processes.back()->start(QStringLiteral(CB_WRITEFILE),
                                {QStringLiteral("register"), path, candidate, QStringLiteral("Студент%1").arg(i),
                                 QStringLiteral("Фамилия%1").arg(i)});
    }
    QStringList failures;
    for (auto& p : processes) {
        // Each process gets up to 60 seconds; a crash or a non-zero exit adds its standard error
        // to the failures.
        QVERIFY(p->waitForFinished(60000));
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            failures << QString::fromUtf8(p->readAllStandardError()).trimmed();
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 failed: %3")
                                                .arg(failures.size())
                                                .arg(kRegistrations)
                                                .arg(failures.join(QStringLiteral("; ")))));

    const QByteArray bytes = readAll(path);
    // Exactly 50 records means no append was lost or torn.
    QCOMPARE(bytes.size(), kRegistrations * UserRecord::kSize);
    QSet<QString> names;
    for (int i = 0; i < kRegistrations; ++i) {
        UserRecord r;
        QVERIFY(UserRecord::decode(bytes.mid(i * UserRecord::kSize, UserRecord::kSize), &r));
        QCOMPARE(r.specialty, QStringLiteral("Физика"));
        QCOMPARE(r.privileged, QStringLiteral("No"));
        names.insert(r.fullName);
    }
    QSet<QByteArray> identities;
    for (int i = 0; i < kRegistrations; ++i) {
        // Every student's FullName is present, so no record overwrote another.
        QVERIFY(names.contains(QStringLiteral("Фамилия%1 Студент%1").arg(i)));
        identities.insert(cp1251(QStringLiteral("Студент%1 Фамилия%1").arg(i)));
    }
    // The last writer's identity, whole; no temporary file is left beside the two files.
    QVERIFY2(identities.contains(readAll(candidate)), readAll(candidate).constData());
    // Hidden and System are included so that a leftover temporary file of any kind would be
    // counted.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Users.db"), QStringLiteral("Users.log")}));
}

// QTEST_GUILESS_MAIN builds main without a GUI application, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
