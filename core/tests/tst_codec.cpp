/*
 * Tests the text encoding and the whole-file writer beside it. encode and decode are checked
 * against fixed byte strings and against letters the code page lacks, and withStandIns and standIn
 * against the letter replacements. writeTextFile and writeWholeFile are checked for leftover
 * temporary files, kept permissions, set-group-ID folders and writes through symbolic links.
 * mayWriteDataFile and isPlantedLink are given a folder test instead of real rights, so that links
 * in writable folders and in administrators' folders can be arranged without another account.
 */
#include "codec.h"
#include "plantedlink.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void refusesCharactersTheCodePageLacks();
    void writesWholeFileAndKeepsOldOnFailure();
    void standIns_data();
    void standIns();
    void leftoversOfKilledWrites_data();
    void leftoversOfKilledWrites();
    void leftoverOfARunningWriteKept();
    void permissions();
    void sharedFolderGivesTheGroupTheOwnersBits_data();
    void sharedFolderGivesTheGroupTheOwnersBits();
    void writesThroughALink();
    void plantedLinks_data();
    void plantedLinks();
    void linkThroughAPlantedLinkIsPlanted();
};

void TestCodec::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The expected bytes are given as they stand; the empty row checks that empty text encodes to
    // an empty array and still succeeds.
    QTest::newRow("number sign") << QStringLiteral("Сурак №1") << QByteArray("\xD1\xF3\xF0\xE0\xEA \xB9\x31");
    QTest::newRow("Ukrainian i") << QStringLiteral("і") << QByteArray("\xB3");
    QTest::newRow("latin") << QStringLiteral("Kepla") << QByteArray("Kepla");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCodec::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QByteArray out;
    // The same table checks both directions: encoding must succeed and give the bytes, and
    // decoding those bytes must give the text back.
    QVERIFY(cb::codec::encode(text, &out));
    QCOMPARE(out, bytes);
    QCOMPARE(cb::codec::decode(bytes), text);
}

void TestCodec::refusesCharactersTheCodePageLacks()
{
    QByteArray out("kept");
    // A refused encode leaves the output untouched, as the prefilled "kept" shows; one letter the
    // code page lacks is enough to refuse the whole text.
    QVERIFY(!cb::codec::encode(QStringLiteral("Әлия"), &out));
    QCOMPARE(out, QByteArray("kept"));
    QVERIFY(!cb::codec::canEncode(QChar(0x04D9))); // ә
    QVERIFY(cb::codec::canEncode(QChar(0x0430)));  // а
}

void TestCodec::writesWholeFileAndKeepsOldOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.log"));
    QVERIFY(cb::codec::writeTextFile(path, QStringLiteral("Айгуль Серикова")));
    QString text;
    QVERIFY(cb::codec::readTextFile(path, &text));
    QCOMPARE(text, QStringLiteral("Айгуль Серикова"));

    QString error;
    // The refused write reports a non-empty error and leaves the earlier content in place, as the
    // read after it shows.
    QVERIFY(!cb::codec::writeTextFile(path, QStringLiteral("Әлия"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(cb::codec::readTextFile(path, &text));
    QCOMPARE(text, QStringLiteral("Айгуль Серикова"));

    QVERIFY(!cb::codec::readTextFile(dir.filePath(QStringLiteral("missing")), &text, &error));
    // The error of a failed read names the file it tried.
    QVERIFY(error.contains(QStringLiteral("missing")));
}

void TestCodec::standIns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("capitals") << QStringLiteral("ӘҒҚҢӨҰҮҺ") << QStringLiteral("АГКНОУУХ");
    QTest::newRow("small letters") << QStringLiteral("әғқңөұүһ") << QStringLiteral("агкноуух");
    QTest::newRow("in names") << QStringLiteral("Әлия Қасымұлы") << QStringLiteral("Алия Касымулы");
    QTest::newRow("Kazakh і is in the code page")
        << QStringLiteral("Ілияс білім") << QStringLiteral("Ілияс білім");
    QTest::newRow("Russian, Latin, №")
        << QStringLiteral("Ерлан Kepla №1") << QStringLiteral("Ерлан Kepla №1");
    // The smiley has no replacement and is passed through for the caller's encode to refuse; only
    // the ә beside it is replaced.
    QTest::newRow("no stand-in: kept for the caller to refuse")
        << QStringLiteral("☺ ә") << QStringLiteral("☺ а");
}

void TestCodec::standIns()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(cb::codec::withStandIns(text), expected);
    for (int i = 0; i < text.size(); ++i) {
        const QChar standIn = cb::codec::standIn(text.at(i));
        // A character has a replacement exactly when the expected text differs at that position.
        // This relies on each row's expected text having the same length as its input, which every
        // row does.
        QCOMPARE(standIn.isNull(), text.at(i) == expected.at(i));
        if (!standIn.isNull()) {
            // Each replaced letter is one the code page lacks, and its replacement is one the code
            // page has.
            QVERIFY(!cb::codec::canEncode(text.at(i)));
            QVERIFY(cb::codec::canEncode(standIn));
        }
    }
}

// Temporary files of writes that were killed are removed at the next write of the same file;
// files that only look alike are somebody's and stay.
void TestCodec::leftoversOfKilledWrites_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    // Only the rows marked true count as leftovers of Users.log: a six-character suffix, the same
    // followed by .part, and .part alone. A five-letter suffix, a suffix with a dash, a word like
    // backup, or another file's name do not.
    QTest::newRow("QSaveFile's") << QStringLiteral("Users.log.kQzPwe") << true;
    QTest::newRow("ours") << QStringLiteral("Users.log.a1B2c3.part") << true;
    QTest::newRow(".part") << QStringLiteral("Users.log.part") << true;
    QTest::newRow("a backup") << QStringLiteral("Users.log.backup") << false;
    QTest::newRow("a dated copy") << QStringLiteral("Users.log.2024-1") << false;
    QTest::newRow("another file's") << QStringLiteral("Users.db.kQzPwe") << false;
    QTest::newRow("five letters") << QStringLiteral("Users.log.kQzPw") << false;
}

void TestCodec::leftoversOfKilledWrites()
{
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QFile leftover(dir.filePath(entry));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half");
    leftover.close();
    // Writing Users.log is what removes its leftovers; the file system and isLeftoverOf's verdict
    // are then checked for the same name.
    QVERIFY(cb::codec::writeTextFile(dir.filePath(QStringLiteral("Users.log")), QStringLiteral("Ерлан")));
    QCOMPARE(QFile::exists(dir.filePath(entry)), !removed);
    QCOMPARE(cb::files::isLeftoverOf(QStringLiteral("Users.log"), entry), removed);
}

void TestCodec::leftoverOfARunningWriteKept()
{
#ifdef Q_OS_UNIX
    // A writer in another process holds its temporary file locked until it renames it.
    QTemporaryDir dir;
    const QString running = dir.filePath(QStringLiteral("pas.log.Zx9Yw8.part"));
    const int fd = ::open(QFile::encodeName(running).constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    // While the lock is held, the write of pas.log succeeds yet leaves the locked file alone.
    // After the descriptor is closed and the lock released, the next write removes it.
    QVERIFY(cb::files::writeWholeFile(dir.filePath(QStringLiteral("pas.log")), "hash"));
    QVERIFY(QFile::exists(running));
    ::close(fd);
    QVERIFY(cb::files::writeWholeFile(dir.filePath(QStringLiteral("pas.log")), "hash"));
    QVERIFY(!QFile::exists(running));
#else
    QSKIP("POSIX locks only");
#endif
}

void TestCodec::permissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.log"));
    const QFile::Permissions custom = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    const QFile::Permissions kOwnerGroupOther(0xf0ff); // without the bits Qt adds for the current user
    QVERIFY(cb::files::writeWholeFile(path, "one"));
    QVERIFY(QFile::setPermissions(path, custom));
    QVERIFY(cb::files::writeWholeFile(path, "two"));
    // A rewrite keeps the permissions set on the existing file rather than resetting them to the
    // defaults.
    QCOMPARE(QFile::permissions(path) & kOwnerGroupOther, custom);
    // Access::OwnerOnly drops the group's read bit, leaving only the owner's read and write.
    QVERIFY(cb::files::writeWholeFile(path, "three", nullptr, cb::files::Access::OwnerOnly));
    QCOMPARE(QFile::permissions(path) & kOwnerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    // No temporary file is left beside the target after the three writes.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Users.log")});
}

void TestCodec::sharedFolderGivesTheGroupTheOwnersBits_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("expected"); // the file's mode after a write under umask 022
    // Under umask 022 a plain folder gives 0644 and 0600. A set-group-ID folder raises the group's
    // bits to the owner's, giving 0664 and 0660.
    QTest::newRow("shared folder, new file") << true << int(cb::files::Access::Keep) << 0664;
    QTest::newRow("shared folder, owner only") << true << int(cb::files::Access::OwnerOnly) << 0660;
    QTest::newRow("plain folder, new file") << false << int(cb::files::Access::Keep) << 0644;
    QTest::newRow("plain folder, owner only") << false << int(cb::files::Access::OwnerOnly) << 0600;
}

// A student's umask 022 must not leave Users.log, pas.log or the search index unusable for the
// next member of a set-group-ID folder's group.
void TestCodec::sharedFolderGivesTheGroupTheOwnersBits()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, shared);
    QFETCH(int, access);
    QFETCH(int, expected);
    QTemporaryDir dir;
    // 02770 sets the set-group-ID bit on the folder; 0700 leaves it plain.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), shared ? 02770 : 0700) == 0);
    const QString path = dir.filePath(QStringLiteral("Users.log"));
    // The umask is changed around the write only and restored before any check can return.
    const mode_t before = ::umask(022);
    const bool written = cb::files::writeWholeFile(path, "one", nullptr, cb::files::Access(access));
    ::umask(before);
    QVERIFY(written);
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), expected);

    // A file made by someone else's program (SQLite's index build) gets the same.
    const QString other = dir.filePath(QStringLiteral("search.idx"));
    QVERIFY(cb::files::writeWholeFile(other, "x"));
    QVERIFY(::chmod(QFile::encodeName(other).constData(), 0644) == 0);
    // shareWithFolderGroup copies the owner's bits to the group on a file that already exists. In
    // the shared folder 0644 becomes 0664; in the plain folder it stays 0644.
    QVERIFY(cb::files::shareWithFolderGroup(other));
    QVERIFY(::stat(QFile::encodeName(other).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), shared ? 0664 : 0644);
#else
    QSKIP("no set-group-ID folders here");
#endif
}

// An installation's link into its changing data (root/Users.log -> the data folder) stays a link;
// the file it names is replaced, beside itself.
void TestCodec::writesThroughALink()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("root")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
    const QString target = dir.filePath(QStringLiteral("data/Users.log"));
    const QString link = dir.filePath(QStringLiteral("root/Users.log"));
    // The link is made before its target exists, so the first write must create the file at the
    // target.
    QVERIFY(QFile::link(target, link)); // names a file that is not there yet
    QVERIFY(cb::files::writeWholeFile(link, "one"));
    QVERIFY(cb::files::writeWholeFile(link, "two"));
    QVERIFY(QFileInfo(link).isSymLink());
    // The link still names the same target after two writes, so the file was replaced in the data
    // folder and not at the link.
    QCOMPARE(cb::files::linkTarget(link), target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("two"));
    // Each folder holds exactly one entry afterwards, the link in root and the file in data, so no
    // temporary file is left in either.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("root"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("Users.log")});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Users.log")});
#else
    QSKIP("no symbolic links here");
#endif
}

void TestCodec::plantedLinks_data()
{
    QTest::addColumn<QString>("entry");   // what stands at Data/Users.db: file, link, dangling link, none
    QTest::addColumn<bool>("writable");   // whether the folder holding it is writable
    QTest::addColumn<bool>("mayWrite");
    QTest::newRow("file in a writable folder") << QStringLiteral("file") << true << true;
    // A link, whether dangling or not, in a folder anyone may write is refused; the same link in a
    // folder only an administrator writes is allowed.
    QTest::newRow("link in a writable folder") << QStringLiteral("link") << true << false;
    QTest::newRow("dangling link in a writable folder") << QStringLiteral("dangling link") << true << false;
    QTest::newRow("link in a folder only an administrator writes") << QStringLiteral("link") << false << true;
    QTest::newRow("no file yet") << QStringLiteral("none") << true << true;
}

void TestCodec::plantedLinks()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, entry);
    QFETCH(bool, writable);
    QFETCH(bool, mayWrite);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Data")));
    const QString folder = dir.filePath(QStringLiteral("Data"));
    const QString path = folder + QStringLiteral("/Users.db");
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    if (entry == QLatin1String("file"))
        QVERIFY(cb::files::writeWholeFile(path, "records"));
    if (entry != QLatin1String("dangling link"))
        QVERIFY(cb::files::writeWholeFile(target, "records"));
    // Both "link" and "dangling link" end with "link"; for the dangling one the target file was
    // never written.
    if (entry.endsWith(QLatin1String("link")))
        QVERIFY(QFile::link(target, path));

    // The folder test is asked about the folder holding the file, and only that.
    QStringList asked;
    // Records each folder it is asked about and answers with the row's writable flag.
    const auto folderTest = [&](const QString& f) {
        asked << f;
        return writable;
    };
    QString error;
    QCOMPARE(cb::files::mayWriteDataFile(path, &error, folderTest), mayWrite);
    // In every row isPlantedLink is exactly the opposite of mayWriteDataFile.
    QCOMPARE(cb::files::isPlantedLink(path, folderTest), !mayWrite);
    if (!mayWrite) {
        QVERIFY2(error.contains(path) && error.contains(QStringLiteral("символической ссылкой")),
                 qPrintable(error));
        // The first folder asked about is Data, the folder holding the file.
        QCOMPARE(asked.first(), folder);
    }
    // As the running user: a temporary folder of one's own is writable.
    QCOMPARE(cb::files::userMayWriteFolder(folder), true);
    // Without a folder test the real rights apply. The temporary Data folder is the user's own and
    // writable, so any link there counts as planted, including the row that played an
    // administrator's folder.
    QCOMPARE(cb::files::isPlantedLink(path), entry.endsWith(QLatin1String("link")));
#else
    QSKIP("symbolic links are made here with POSIX rights in mind");
#endif
}

// An administrator's link (root/Users.log, in a folder only an administrator writes) that leads to
// a link somebody put in a shared folder in place of the file is refused like that link itself.
void TestCodec::linkThroughAPlantedLinkIsPlanted()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("root")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shared")));
    const QString link = dir.filePath(QStringLiteral("root/Users.log"));
    const QString inShared = dir.filePath(QStringLiteral("shared/Users.log"));
    QVERIFY(QFile::link(inShared, link));
    const QString sharedFolder = QFileInfo(inShared).absolutePath();
    // Only the shared folder counts as writable, so root plays the folder only an administrator
    // writes.
    const auto onlySharedIsWritable = [&](const QString& folder) { return folder == sharedFolder; };
    // The file itself in the shared folder: the administrator's link is fine.
    QVERIFY(cb::files::writeWholeFile(inShared, "one"));
    // A link in the administrator's folder that leads to a real file in the shared folder is
    // accepted.
    QVERIFY(!cb::files::isPlantedLink(link, onlySharedIsWritable));
    // A link put in its place, pointing elsewhere: refused, and nothing is written there.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QFile::remove(inShared));
    QVERIFY(QFile::link(elsewhere, inShared));
    // Replacing that file with a link makes the administrator's link planted too, because it now
    // leads through the shared folder's link.
    QVERIFY(cb::files::isPlantedLink(link, onlySharedIsWritable));
    QString error;
    QVERIFY(!cb::files::mayWriteDataFile(link, &error, onlySharedIsWritable));
    QVERIFY2(error.contains(QStringLiteral("символической ссылкой")), qPrintable(error));
    // The refused check creates nothing at the link's final target.
    QVERIFY(!QFile::exists(elsewhere));
#else
    QSKIP("symbolic links are made here with POSIX rights in mind");
#endif
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
