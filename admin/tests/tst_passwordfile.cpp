#include "codec.h"
#include "passwordfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cb;

namespace {
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray cp1251(const QString& text)
{
    QByteArray bytes;
    codec::encode(text, &bytes);
    return bytes;
}
} // namespace

class TestPasswordFile : public QObject
{
    Q_OBJECT
private slots:
    void hashRoundTrip();
    void plainFile_data();
    void plainFile();
    void plainFileReplacedByHash();
    void missingFile();
    void unreadableFile();
    void saveFailureKeepsOldFile();
    void onlyAdministratorName_data();
    void onlyAdministratorName();
};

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
    QTest::newRow("empty file, empty password") << QByteArray() << QString() << true;
    QTest::newRow("empty file, a password") << QByteArray() << QStringLiteral("x") << false;
    QTest::newRow("hash prefix but no hash")
        << QByteArray("$argon2id$junk\n") << QStringLiteral("$argon2id$junk") << false;
}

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

void TestPasswordFile::missingFile()
{
    QTemporaryDir dir;
    StoredPassword stored;
    QCOMPARE(stored.load(dir.filePath(QStringLiteral("pas.log"))), StoredPassword::Load::Missing);
    QVERIFY(!stored.matches(QString()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pas.log"))));
}

void TestPasswordFile::unreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    writeAll(path, QByteArray());
    StoredPassword stored;
    QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
    QVERIFY(stored.matches(QString()));

    // A folder in the file's place cannot be read: the password held before is dropped too.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pas.log")));
    QString error;
    QCOMPARE(stored.load(path, &error), StoredPassword::Load::Unreadable);
    QVERIFY(error.contains(QStringLiteral("pas.log")));
    QVERIFY(!stored.matches(QString()));
}

void TestPasswordFile::saveFailureKeepsOldFile()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(
        !savePassword(dir.filePath(QStringLiteral("no such folder/pas.log")), QStringLiteral("x"), &error));
    QVERIFY(error.contains(QStringLiteral("pas.log")));

    // A read-only folder: the old file stays as it was.
    const QString path = dir.filePath(QStringLiteral("ro/pas.log"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    writeAll(path, QByteArray("old"));
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
    const bool saved = savePassword(path, QStringLiteral("new"), &error);
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (saved)
        QSKIP("running with rights that ignore folder permissions");
    QCOMPARE(readAll(path), QByteArray("old"));
}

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
    stored.load(path);
    QCOMPARE(signInAccepted(stored, name, QStringLiteral("pw")), accepted);
    QVERIFY(!signInAccepted(stored, name, QStringLiteral("wrong")));
}

QTEST_GUILESS_MAIN(TestPasswordFile)
#include "tst_passwordfile.moc"
