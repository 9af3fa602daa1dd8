/*
 * Exercises the password-file layer through Qt Test: savePassword writes a salted Argon2id string,
 * StoredPassword::load sorts a file into Loaded, Missing or Unreadable, and matches and
 * signInAccepted judge a sign-in from what was loaded. Each slot builds its files in a fresh
 * QTemporaryDir, mostly as pas.log. It writes raw bytes with writeAll and checks what reached the
 * disk with readAll. Each slot named X_data adds columns and rows, and its body X fetches them and
 * runs once per row. linkToNoFileYet runs only on Unix; it and saveFailureKeepsOldFile act as
 * another user through cbtest::Unprivileged and give locked folders owner write access back
 * afterwards.
 */
#include "codec.h"
#include "passwordfile.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

using namespace cb;

namespace {
// Truncates any old content. QVERIFY and QCOMPARE here return only from this helper, so a failed
// write marks the running test failed while the caller carries on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Yields the sentinel "<missing>" when the file cannot be opened, so a comparison can tell an
// absent file from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}


// Encodes text with codec::encode; the plainFile rows use the bytes as a plain file in code page
// 1251, as the row name says.
QByteArray cp1251(const QString& text)
{
    QByteArray bytes;
    codec::encode(text, &bytes);
    return bytes;
}
} // namespace

// QTEST_GUILESS_MAIN runs each private slot in declaration order, once per row of its _data slot
// when it has one.
class TestPasswordFile : public QObject
{
    Q_OBJECT
private slots:
    void hashRoundTrip();
    void plainFile_data();
    void plainFile();
    void plainFileReplacedByHash();
    void hashWithTrailingBlanks_data();
    void hashWithTrailingBlanks();
    void refusedFile_data();
    void refusedFile();
    void missingFile();
    void unreadableFile();
    void linkToNoFileYet_data();
    void linkToNoFileYet();
    void saveFailureKeepsOldFile();
    void emptyPasswordNotSaved_data();
    void emptyPasswordNotSaved();
    void setUpOnlyInTheRoot_data();
    void setUpOnlyInTheRoot();
    void onlyAdministratorName_data();
    void onlyAdministratorName();
};

// Uses a non-ASCII password so that the hash, the case-sensitive match and the absence of its
// UTF-8 bytes in the file are all checked.
void TestPasswordFile::hashRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    QString error;
    QVERIFY2(savePassword(path, QStringLiteral("Құпия сөз 1"), &error), qPrintable(error));

    const QByteArray content = readAll(path);
    QVERIFY(content.startsWith("$argon2id$"));
    QVERIFY(!content.contains(QStringLiteral("Құпия сөз 1").toUtf8()));
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    // The save must leave no temporary or backup file beside pas.log.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pas.log")});

    StoredPassword stored;
    QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
    QVERIFY(!stored.isPlain());
    QVERIFY(stored.matches(QStringLiteral("Құпия сөз 1")));
    QVERIFY(!stored.matches(QStringLiteral("құпия сөз 1")));
    QVERIFY(!stored.matches(QString()));

    // A second save salts afresh: the same password, another file content.
    QVERIFY(savePassword(path, QStringLiteral("Құпия сөз 1"), &error));
    QVERIFY(readAll(path) != content);
    QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
    QVERIFY(stored.matches(QStringLiteral("Құпия сөз 1")));
}

// A file without a hash prefix is compared with the typed text byte for byte after decoding: case
// and length must agree, a trailing CR LF is not stripped, and a leading $ alone does not make the
// content a hash.
void TestPasswordFile::plainFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same text") << QByteArray("Parol12") << QStringLiteral("Parol12") << true;
    QTest::newRow("other case") << QByteArray("Parol12") << QStringLiteral("parol12") << false;
    QTest::newRow("prefix only") << QByteArray("Parol12") << QStringLiteral("Parol1") << false;
    QTest::newRow("Cyrillic, code page 1251")
        << cp1251(QStringLiteral("Пароль")) << QStringLiteral("Пароль") << true;
    QTest::newRow("ending in CR LF") << QByteArray("Parol12\r\n") << QStringLiteral("Parol12") << false;
    QTest::newRow("a dollar sign") << QByteArray("$x") << QStringLiteral("$x") << true;
}

// Runs each row through both matches and signInAccepted with the administrator name, so the two
// must agree on a plain file.
void TestPasswordFile::plainFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    writeAll(path, content);
    StoredPassword stored;
    QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
    QVERIFY(stored.isPlain());
    QCOMPARE(stored.matches(typed), matches);
    QCOMPARE(signInAccepted(stored, QStringLiteral("Kepla"), typed), matches);
}

// An old plain file is overwritten by the hash, after which the old text no longer matches.
void TestPasswordFile::plainFileReplacedByHash()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    writeAll(path, QByteArray("old"));
    QString error;
    QVERIFY(savePassword(path, QStringLiteral("new"), &error));
    StoredPassword stored;
    QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
    QVERIFY(!stored.isPlain());
    QVERIFY(!stored.matches(QStringLiteral("old")));
    QVERIFY(stored.matches(QStringLiteral("new")));
}

void TestPasswordFile::hashWithTrailingBlanks_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("blanks and line breaks") << QByteArray(" \t\r\n\n");
}

// Spaces, tabs and line breaks after a saved hash are ignored on load, yet they are not part of
// the password: typing them too fails.
void TestPasswordFile::hashWithTrailingBlanks()
{
    QFETCH(QByteArray, tail);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    QString error;
    QVERIFY(savePassword(path, QStringLiteral("pw"), &error));
    writeAll(path, readAll(path) + tail); // as an editor saves it
    StoredPassword stored;
    QCOMPARE(stored.load(path, &error), StoredPassword::Load::Loaded);
    QVERIFY(!stored.isPlain());
    QVERIFY(stored.matches(QStringLiteral("pw")));
    QVERIFY(!stored.matches(QStringLiteral("pw") + QString::fromLatin1(tail)));
}

// Files that sign nobody in: what a failed write leaves behind, a damaged hash, and a hash that
// would cost gigabytes and seconds for each try. The error says why.
void TestPasswordFile::refusedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");

    // The rows are cut from a real saved hash, so each one differs from a valid file only in the
    // part it alters.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    QString error;
    QVERIFY(savePassword(path, QStringLiteral("pw"), &error));
    const QByteArray hash = readAll(path);
    // "$argon2id$v=19$" takes 15 bytes and "m=65536,t=2,p=1" another 15, so the first $ found from
    // index 20 is at index 30 and salted keeps "$<salt>$<hash>" with its leading $.
    const QByteArray salted = hash.mid(hash.indexOf("$", 20)); // "$<salt>$<hash>"
    // withCost rebuilds the same salt and hash under other cost parameters.
    const auto withCost = [&](const char* cost) { return "$argon2id$v=19$" + QByteArray(cost) + salted; };
    // Confirms the layout the slicing above depends on: the saved hash carries exactly these
    // costs.
    QVERIFY(hash.startsWith(withCost("m=65536,t=2,p=1")));

    QTest::newRow("empty") << QByteArray() << QStringLiteral("пуст");
    QTest::newRow("first bytes of a hash") << QByteArray("$argon2") << QStringLiteral("повреждён");
    QTest::newRow("hash cut in half") << hash.left(hash.size() / 2) << QStringLiteral("повреждён");
    QTest::newRow("hash prefix and junk") << QByteArray("$argon2id$junk\n") << QStringLiteral("повреждён");
    // Index 30 is the $ before the salt, so the break lands between the cost and salt fields.
    QTest::newRow("line break inside") << QByteArray(hash).insert(30, '\n') << QStringLiteral("повреждён");
    QTest::newRow("other version") << QByteArray(hash).replace("v=19", "v=16") << QStringLiteral("повреждён");
    // A well-formed but costly parameter must be quoted in the error, while a value that overflows
    // 64 bits is reported as damaged.
    QTest::newRow("m = 4 GiB") << withCost("m=4194304,t=2,p=1") << QStringLiteral("m=4194304");
    QTest::newRow("t = 1000") << withCost("m=65536,t=1000,p=1") << QStringLiteral("t=1000");
    QTest::newRow("p = 4") << withCost("m=65536,t=2,p=4") << QStringLiteral("p=4");
    QTest::newRow("m beyond 64 bits")
        << withCost("m=99999999999999999999,t=2,p=1") << QStringLiteral("повреждён");
}

// Every refused file loads as Unreadable with an error naming both the path and the reason, and
// nothing matches: not empty input, the saved password, nor the file's own bytes typed as text.
void TestPasswordFile::refusedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    writeAll(path, content);
    StoredPassword stored;
    QString error;
    QCOMPARE(stored.load(path, &error), StoredPassword::Load::Unreadable);
    QVERIFY2(error.contains(path) && error.contains(why), qPrintable(error));
    QVERIFY(!stored.isLoaded());
    QVERIFY(!stored.matches(QString()));
    QVERIFY(!stored.matches(QStringLiteral("pw")));
    QVERIFY(!stored.matches(QString::fromLatin1(content)));
    // kAdministratorName with an empty password is still refused.
    QVERIFY(!signInAccepted(stored, kAdministratorName, QString()));
}

// An absent file is Missing, not Unreadable, matches nothing, and load does not create it.
void TestPasswordFile::missingFile()
{
    QTemporaryDir dir;
    StoredPassword stored;
    QCOMPARE(stored.load(dir.filePath(QStringLiteral("pas.log"))), StoredPassword::Load::Missing);
    QVERIFY(!stored.matches(QString()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pas.log"))));
}

// A link to a password file not there yet: the installation's own (in a folder the user may not
// write) means no password yet, and the first one is written where it points; one the user could
// have planted is no such thing.
void TestPasswordFile::linkToNoFileYet_data()
{
    QTest::addColumn<bool>("linkFolderWritable");
    QTest::newRow("the installation's link") << false;
    QTest::newRow("a planted link") << true;
}

void TestPasswordFile::linkToNoFileYet()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, linkFolderWritable);
    QTemporaryDir dir;
    QDir top(dir.path());
    QVERIFY(top.mkpath(QStringLiteral("root")) && top.mkpath(QStringLiteral("state")));
    const QString link = top.filePath(QStringLiteral("root/pas.log"));
    const QString target = top.filePath(QStringLiteral("state/pas.log"));
    QVERIFY(QFile::link(target, link));
    // The temporary folder becomes 0755 so the other user can reach the folders below it.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    // state is open to everyone, so the other user can create the target there.
    QVERIFY(::chmod(QFile::encodeName(top.filePath(QStringLiteral("state"))).constData(), 0777) == 0);
    // The row is decided by whether the other user may write the folder holding the link: 0555 for
    // the installation's link, 0777 for a planted one.
    QVERIFY(::chmod(QFile::encodeName(top.filePath(QStringLiteral("root"))).constData(),
                    linkFolderWritable ? 0777 : 0555) == 0);
    {
        // The loads and saves in this block run as the other user; user.ok() must hold before
        // anything is checked.
        const cbtest::Unprivileged user;
        QVERIFY(user.ok());
        StoredPassword stored;
        QString error;
        // A dangling link in a read-only folder counts as Missing; in a writable folder it is
        // refused as Unreadable and save writes nothing.
        QCOMPARE(stored.load(link, &error),
                 linkFolderWritable ? StoredPassword::Load::Unreadable : StoredPassword::Load::Missing);
        QVERIFY(!stored.matches(QString()));
        QCOMPARE(savePassword(link, QStringLiteral("первый"), &error), !linkFolderWritable);
        QCOMPARE(QFileInfo::exists(target), !linkFolderWritable);
        // Saving writes through the link to state/pas.log and never replaces the link itself.
        QVERIFY(QFileInfo(link).isSymLink());
        if (!linkFolderWritable) {
            QCOMPARE(stored.load(link, &error), StoredPassword::Load::Loaded);
            QVERIFY(stored.matches(QStringLiteral("первый")));
        }
    }
    // root gets owner write back so QTemporaryDir can remove the tree.
    QVERIFY(::chmod(QFile::encodeName(top.filePath(QStringLiteral("root"))).constData(), 0755) == 0);
#else
    QSKIP("symbolic links as POSIX makes them");
#endif
}

void TestPasswordFile::unreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    writeAll(path, QByteArray("pw"));
    StoredPassword stored;
    // A first load succeeds so the test can show that a later failing load drops what it held.
    QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
    QVERIFY(stored.matches(QStringLiteral("pw")));

    // A folder in the file's place cannot be read: the password held before is dropped too.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pas.log")));
    QString error;
    QCOMPARE(stored.load(path, &error), StoredPassword::Load::Unreadable);
    // The error must name the file.
    QVERIFY(error.contains(QStringLiteral("pas.log")));
    QVERIFY(!stored.matches(QStringLiteral("pw")));
}

void TestPasswordFile::saveFailureKeepsOldFile()
{
    QTemporaryDir dir;
    QString error;
    // A save into a missing folder fails with an error naming the file.
    QVERIFY(
        !savePassword(dir.filePath(QStringLiteral("no such folder/pas.log")), QStringLiteral("x"), &error));
    QVERIFY(error.contains(QStringLiteral("pas.log")));

    // A folder the user may not write (root may write every folder: this runs as another user):
    // the old file stays as it was.
    const QString path = dir.filePath(QStringLiteral("ro/pas.log"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    writeAll(path, QByteArray("old"));
    // cbtest::openToOthers must succeed on the old file before its folder loses write access.
    QVERIFY(cbtest::openToOthers(path));
    // Read and search bits only, with no write bit, so no user but root may create, replace or
    // rename entries in ro.
    const QFile::Permissions readOnly =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), readOnly);
    bool saved = true;
    {
        const cbtest::Unprivileged user;
        QVERIFY(user.ok());
        saved = savePassword(path, QStringLiteral("new"), &error);
    }
    // Owner write comes back before the checks, so a failed QVERIFY still leaves a folder
    // QTemporaryDir can remove.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(error.contains(QStringLiteral("pas.log")));
    // The old file keeps its bytes.
    QCOMPARE(readAll(path), QByteArray("old"));
}

void TestPasswordFile::emptyPasswordNotSaved_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::newRow("no file yet") << QByteArray();
    QTest::newRow("an old plain file") << QByteArray("old");
}

// An empty password is refused with exactly kEmptyPasswordRefused, and the disk is untouched: no
// file appears where none was, and an old one keeps its content.
void TestPasswordFile::emptyPasswordNotSaved()
{
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    if (!before.isNull())
        writeAll(path, before);
    QString error;
    QVERIFY(!savePassword(path, QString(), &error));
    QCOMPARE(error, kEmptyPasswordRefused);
    QCOMPARE(readAll(path), before.isNull() ? QByteArray("<missing>") : before);
}

// Setup is allowed only when the current folder resolves to the root itself: a path through .. or
// a link that leads there counts, while a folder inside it, another folder or a missing one does
// not.
void TestPasswordFile::setUpOnlyInTheRoot_data()
{
    QTest::addColumn<QString>("current"); // relative to a temporary folder; the root is "root"
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the root") << QStringLiteral("root") << true;
    QTest::newRow("the root, spelled with ..") << QStringLiteral("root/sub/..") << true;
    QTest::newRow("a link to the root") << QStringLiteral("link") << true;
    QTest::newRow("a folder in the root") << QStringLiteral("root/sub") << false;
    QTest::newRow("another folder") << QStringLiteral("other") << false;
    QTest::newRow("a missing folder") << QStringLiteral("missing") << false;
}

void TestPasswordFile::setUpOnlyInTheRoot()
{
    QFETCH(QString, current);
    QFETCH(bool, allowed);
    QTemporaryDir dir;
    QDir top(dir.path());
    QVERIFY(top.mkpath(QStringLiteral("root/sub")) && top.mkpath(QStringLiteral("other")));
    QVERIFY(QFile::link(top.filePath(QStringLiteral("root")), top.filePath(QStringLiteral("link"))));
    QCOMPARE(passwordSetUpAllowed(top.filePath(current), top.filePath(QStringLiteral("root"))), allowed);
    // A root that does not exist allows no current folder at all.
    QVERIFY(!passwordSetUpAllowed(top.filePath(current), top.filePath(QStringLiteral("missing"))));
}

// Only the exact administrator name is accepted: no case folding, no trimming, no empty name.
void TestPasswordFile::onlyAdministratorName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Kepla") << QStringLiteral("Kepla") << true;
    QTest::newRow("other case") << QStringLiteral("kepla") << false;
    QTest::newRow("empty name") << QString() << false;
    QTest::newRow("trailing space") << QStringLiteral("Kepla ") << false;
    QTest::newRow("another name") << QStringLiteral("Admin") << false;
}

void TestPasswordFile::onlyAdministratorName()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    QString error;
    QVERIFY(savePassword(path, QStringLiteral("pw"), &error));
    StoredPassword stored;
    // The load result goes unchecked here because the hash was just saved; only the name varies
    // between rows.
    stored.load(path);
    QCOMPARE(signInAccepted(stored, name, QStringLiteral("pw")), accepted);
    // A wrong password fails under every name, the right one included.
    QVERIFY(!signInAccepted(stored, name, QStringLiteral("wrong")));
}

// Builds a main without a GUI application that runs every slot of TestPasswordFile.
QTEST_GUILESS_MAIN(TestPasswordFile)
#include "tst_passwordfile.moc"
