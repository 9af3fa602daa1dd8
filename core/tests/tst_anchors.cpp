/*
 * Tests Anchors, which forms the program's file paths from three folders: a root, a program folder
 * and a current folder. A table-driven test checks that each path stays under its own folder.
 * Another checks how trailing slashes are trimmed or added. One checks that Anchors::system()
 * takes the process's current folder at the moment it is called, and one checks where an
 * installation shared by several accounts keeps the candidate file.
 */
#include "anchors.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using cb::Anchors;

class TestAnchors : public QObject
{
    Q_OBJECT
private slots:
    void pathsKeepTheirAnchor_data();
    void pathsKeepTheirAnchor();
    void separatorsOfTheAnchors();
    void systemAnchorsFollowTheCurrentFolder();
    void sharedInstallationKeepsIdentityPerAccount();
};

void TestAnchors::pathsKeepTheirAnchor_data()
{
    QTest::addColumn<QString>("formed");
    QTest::addColumn<QString>("expected");

    // The arguments are root, program folder and current folder, as the rows show. The databases,
    // users, candidate and password files fall under the root. The skin and theory pages fall
    // under the program folder. The question file and list pages fall under the current folder.
    const Anchors a(QStringLiteral("/opt/Учебник"), QStringLiteral("/opt/Учебник/Тест"),
                    QStringLiteral("/home/u"));
    QTest::newRow("content database") << a.contentDatabase() << "/opt/Учебник/MDB.mdb";
    QTest::newRow("results database") << a.resultsDatabase() << "/opt/Учебник/Data/Base.mdb";
    QTest::newRow("users file") << a.usersFile() << "/opt/Учебник/Data/Users.db";
    QTest::newRow("candidate") << a.candidateFile() << "/opt/Учебник/Users.log";
    QTest::newRow("password file") << a.passwordFile() << "/opt/Учебник/pas.log";
    QTest::newRow("skin") << a.skinFile() << "/opt/Учебник/Тест/Acryl";
    // The doubled space and the trailing space in the page name are kept unchanged in the formed
    // path.
    QTest::newRow("theory page") << a.programPage(QStringLiteral("Список  литературы "))
                                 << "/opt/Учебник/Тест/html/Список  литературы .htm";
    QTest::newRow("question file") << a.questionFile() << "/home/u/test.txt";
    QTest::newRow("list page") << a.currentPage(QStringLiteral("Косымша 1")) << "/home/u/html/Косымша 1.htm";
}

void TestAnchors::pathsKeepTheirAnchor()
{
    QFETCH(QString, formed);
    QFETCH(QString, expected);
    QCOMPARE(formed, expected);
}

void TestAnchors::separatorsOfTheAnchors()
{
    // The root and the current folder lose a trailing slash while the program folder gains one:
    // "/r/" gives "/r", "/p" gives "/p/", "/c/" gives "/c".
    const Anchors a(QStringLiteral("/r/"), QStringLiteral("/p"), QStringLiteral("/c/"));
    QCOMPARE(a.root(), QStringLiteral("/r"));
    QCOMPARE(a.programFolder(), QStringLiteral("/p/"));
    QCOMPARE(a.currentFolder(), QStringLiteral("/c"));
}

// A root of another account's (a package's, root's own) is shared by the PC's accounts: each
// keeps its candidate identity in its own data folder; the other files stay under the root.
void TestAnchors::sharedInstallationKeepsIdentityPerAccount()
{
#ifdef Q_OS_UNIX
    QTemporaryDir own;
    QString shared = QStringLiteral("/");
    QTemporaryDir others;
    // When run as the superuser, "/" is the account's own. So a temporary folder given to another
    // owner plays the shared root instead; otherwise "/" already belongs to another account.
    if (::geteuid() == 0) {
        shared = others.path();
        QVERIFY(::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);
    }
    const Anchors mine(own.path(), own.path(), own.path());
    QVERIFY(!mine.isSharedInstallation());
    QCOMPARE(mine.candidateFile(), own.path() + "/Users.log");
    const Anchors package(shared, shared, shared);
    QVERIFY(package.isSharedInstallation());
    // The shared installation's candidate file moves to coursebook under the user's generic data
    // location, while usersFile stays under the shared root.
    QCOMPARE(package.candidateFile(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/coursebook/Users.log");
    QCOMPARE(package.usersFile(), package.root() + "/Data/Users.db");
#else
    QSKIP("accounts own folders as POSIX has them");
#endif
}

void TestAnchors::systemAnchorsFollowTheCurrentFolder()
{
    QTemporaryDir other;
    const QString before = QDir::currentPath();
    // The current folder is restored before any check, so a failing comparison cannot leave the
    // process in the temporary folder.
    QVERIFY(QDir::setCurrent(other.path()));
    const Anchors a = Anchors::system();
    QDir::setCurrent(before);

    // The expected path is the temporary folder's canonical path, so a folder reached through a
    // symbolic link still compares equal.
    QCOMPARE(a.questionFile(), QDir(other.path()).canonicalPath() + QStringLiteral("/test.txt"));
    QCOMPARE(a.root(), Anchors::builtInRoot());
    QVERIFY(a.programFolder().endsWith(QLatin1Char('/')));
    // The skin file comes from the executable's folder, not from the current folder.
    QCOMPARE(a.skinFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/Acryl"));
}

QTEST_GUILESS_MAIN(TestAnchors)
#include "tst_anchors.moc"
