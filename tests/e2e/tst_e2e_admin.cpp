// The administrator's road through the installed textbook, driven through a private X server:
// the hub's "Кері", the sign-in window, the first-run password set-up, the administrator window,
// a password change, signing in again, and the content editor started from there; started from
// a student's folder holding a pas.log of their own, only the installation's password counts.
#include "adminroad.h"
#include "roadtest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "files.h"

using namespace e2e;

class TestAdminRoad : public RoadTest
{
    Q_OBJECT
private slots:
    void setUpChangeAndSignInAgain();
    void setUpRefusesEmptyPassword();
    void studentsOwnPasswordFileIgnored_data();
    void studentsOwnPasswordFileIgnored();

private:
    void prepareTest() override;
};

namespace {
const Student kStudent{QStringLiteral("Марат"), QStringLiteral("Ахметов")};
const QString kFirstPassword = QStringLiteral("Бастау-2024");
const QString kSecondPassword = QStringLiteral("Kelvara#7");

QString passwordFile()
{
    return rootPath(QStringLiteral("pas.log"));
}

// A password file from an older installation holds the password itself.
const QByteArray kRootPassword = QByteArrayLiteral("Kokjiek-31");
// A student's word and its hash as the programs write it.
const QString kStudentsWord = QStringLiteral("mine");
const QByteArray kStudentsHash = QByteArrayLiteral(
    "$argon2id$v=19$m=65536,t=2,p=1$VBF+864qGlGbLW0alt40ZA$h9bkuKG2vv2ssxM1wuWmrQodNEdWiJHoRDnPjMg0kJs");

} // namespace

void TestAdminRoad::prepareTest()
{
    // The first run of the administrator area: no password yet.
    QFile::remove(passwordFile());
}

void TestAdminRoad::setUpChangeAndSignInAgain()
{
    Session s;
    const qint64 pid = startRegistered(s, kStudent, Until::Hub).pid;
    QVERIFY(pid);
    Driver& x = s.x();
    const WindowInfo signIn = openSignIn(s, pid);
    QVERIFY(signIn.id);

    // First run: the password is set up twice, and "Kepla" is let in.
    setUpPassword(s, pid, signIn, kFirstPassword);
    QVERIFY(!QTest::currentTestFailed());
    WindowInfo admin = s.waitFor(matching(designs::admin, pid), QStringLiteral("the administrator window"));
    QVERIFY(admin.id);
    const QByteArray firstStored = cbtest::readAll(passwordFile());
    QVERIFY2(QFileInfo::exists(passwordFile()), "pas.log was not written");
    QVERIFY2(!firstStored.contains(kFirstPassword.toUtf8()), "pas.log holds the password in the clear");

    // The password change in the administrator window.
    retype(s, admin, centreOf(19, 90, 121, 21), kSecondPassword);
    retype(s, admin, centreOf(19, 122, 121, 21), kSecondPassword);
    x.clickAt(admin, centreOf(163, 90, 75, 25)); // "Ок"
    QTRY_VERIFY2_WITH_TIMEOUT(cbtest::readAll(passwordFile()) != firstStored, "pas.log did not change",
                              kWindowTimeoutMs);
    QVERIFY(!x.windowAppearsWithin(messageBoxOf(pid), 500));
    x.requestClose(admin);
    s.waitGone(matching(designs::admin, pid), QStringLiteral("the administrator window"));
    QVERIFY(!QTest::currentTestFailed());

    // The old password is refused now.
    retype(s, signIn, kPasswordBox, kFirstPassword);
    x.clickAt(signIn, kSignInOk);
    const WindowInfo refusal =
        s.waitFor(messageBoxOf(pid), QStringLiteral("the message \"Пароль не верный\""));
    QVERIFY(refusal.id);
    QVERIFY(!x.windowAppearsWithin(matching(designs::admin, pid), 300));
    x.pressKeys(QStringLiteral("Return"));
    s.waitGone(messageBoxOf(pid), QStringLiteral("the refusal"));

    // The new one signs in.
    admin = signInWith(s, pid, signIn, kSecondPassword, QStringLiteral("the new password"));
    QVERIFY(admin.id);

    // "Дарістерді редактiрлеу" starts the content editor as a program of its own.
    x.clickAt(admin, centreOf(8, 10, 145, 25));
    const WindowInfo editor =
        s.waitFor(notOfProcess(pid, matching(designs::editor)), QStringLiteral("Pravkor's window"));
    QVERIFY(editor.id);
    s.adopt(editor.pid);
    QVERIFY2(QFileInfo(QStringLiteral("/proc/%1/exe").arg(editor.pid)).canonicalFilePath() ==
                 QFileInfo(rootPath(QStringLiteral("Тест/Pravkor"))).canonicalFilePath(),
             "the editor window is not Pravkor's from the installation");
}

void TestAdminRoad::setUpRefusesEmptyPassword()
{
    Session s;
    const qint64 pid = startRegistered(s, kStudent, Until::Hub).pid;
    QVERIFY(pid);
    const WindowInfo signIn = openSignIn(s, pid);
    QVERIFY(signIn.id);

    setUpPassword(s, pid, signIn, QString());
    QVERIFY(!QTest::currentTestFailed());
    // The refusal is said in a message box; nobody is let in and nothing is stored.
    QVERIFY(s.waitFor(messageBoxOf(pid), QStringLiteral("the refusal of the empty password")).id);
    QVERIFY(!s.x().windowAppearsWithin(matching(designs::admin, pid), 500));
    QVERIFY2(!QFileInfo::exists(passwordFile()), "an empty password was stored");
}

void TestAdminRoad::studentsOwnPasswordFileIgnored_data()
{
    QTest::addColumn<QByteArray>("own"); // the student's pas.log
    QTest::newRow("plain word") << kStudentsWord.toUtf8();
    QTest::newRow("hash of their own") << kStudentsHash;
}

void TestAdminRoad::studentsOwnPasswordFileIgnored()
{
    QFETCH(QByteArray, own);
    cbtest::writeAll(passwordFile(), kRootPassword);
    QTemporaryDir studentsFolder;
    const QString studentsFile = studentsFolder.filePath(QStringLiteral("pas.log"));
    cbtest::writeAll(studentsFile, own);
    // The textbook reads the question file from its current folder at start.
    QVERIFY(QFile::copy(rootPath(QStringLiteral("test.txt")),
                        studentsFolder.filePath(QStringLiteral("test.txt"))));

    Session s;
    const qint64 pid =
        startRegistered(s, kStudent, Until::Hub, QStringLiteral("coursebook"), studentsFolder.path()).pid;
    QVERIFY(pid);
    Driver& x = s.x();
    const WindowInfo signIn = openSignIn(s, pid);
    QVERIFY(signIn.id);

    // The student's word is refused.
    retype(s, signIn, kPasswordBox, kStudentsWord);
    x.clickAt(signIn, kSignInOk);
    QVERIFY2(!x.windowAppearsWithin(matching(designs::admin, pid), 1000),
             "the student's own pas.log opened the administrator window");
    QVERIFY(s.waitFor(messageBoxOf(pid), QStringLiteral("the message \"Пароль не верный\"")).id);
    x.pressKeys(QStringLiteral("Return"));
    s.waitGone(messageBoxOf(pid), QStringLiteral("the refusal"));

    // The installation's password signs in from the same folder.
    QVERIFY(signInWith(s, pid, signIn, QString::fromLatin1(kRootPassword),
                       QStringLiteral("the installation's password"))
                .id);
    QCOMPARE(cbtest::readAll(passwordFile()), kRootPassword);
    QCOMPARE(cbtest::readAll(studentsFile), own);
}

QTEST_GUILESS_MAIN(TestAdminRoad)
#include "tst_e2e_admin.moc"
