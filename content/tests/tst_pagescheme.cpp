/*
 * Checks how PageFolders maps page paths to coursebook-page URLs and back, and that the scheme
 * handler names only regular files inside the program and current page folders. initTestCase
 * builds one temporary tree that every test reads: pages inside and outside the folders, a
 * lookalike folder htmlx, a folder named like a page, links pointing in and out, and on Unix a
 * fifo. Path-to-URL tests build paths through Anchors and expect an empty URL for refusal.
 * URL-to-file tests hand raw encoded URLs to fileOf and expect an empty string for refusal. The
 * scheme registration and the engine flags are checked as the application object left them.
 */
#include "anchors.h"
#include "contentfixture.h"
#include "pagescheme.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineUrlScheme>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using cb::Anchors;
using cb::PageFolders;

// Which file a page path and a page URL name: only regular files inside the two page folders.
class PageSchemeTest : public QObject
{
    Q_OBJECT

private slots:
    // Writes the shared tree once; later tests only read it, except the round-trip test, which
    // adds its own pages.
    void initTestCase();

    void registeredWhileApplicationIsMade();

    void pathInsideFolderRoundTrips_data();
    void pathInsideFolderRoundTrips();
    void pathOutsideFoldersHasNoUrl_data();
    void pathOutsideFoldersHasNoUrl();
    void pathUnderRootFolderHasSingleSeparators();
    void hostileUrlNamesNoFile_data();
    void hostileUrlNamesNoFile();
    void contentTypeFromExtension_data();
    void contentTypeFromExtension();

private:
    Anchors anchors() const
    {
        return Anchors(m_dir.path(), m_dir.filePath(QStringLiteral("prog")),
                       m_dir.filePath(QStringLiteral("cur")));
    }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }

    // The temporary root: secret.htm here and prog/secret.htm lie outside both page folders.
    QTemporaryDir m_dir;
};

void PageSchemeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char* page : {"prog/html/a.htm", "prog/html/sub/b.htm", "prog/secret.htm", "secret.htm",
                             "cur/html/c.htm", "prog/htmlx/d.htm"})
        QVERIFY(cbtest::writePage(at(QString::fromUtf8(page)), QStringLiteral("page")));
    // A folder whose name ends in .htm, so a name shaped like a page must still be refused for not
    // being a regular file.
    QVERIFY(QDir().mkpath(at(QStringLiteral("prog/html/folder.htm"))));
    // Absolute link from inside the program folder to the secret outside it.
    QVERIFY(QFile::link(at(QStringLiteral("secret.htm")), at(QStringLiteral("prog/html/out.htm"))));
    // Relative link that resolves to sub/b.htm, so it stays inside.
    QVERIFY(QFile::link(QStringLiteral("sub/b.htm"), at(QStringLiteral("prog/html/in.htm"))));
    // Link to prog itself, so up/secret.htm reaches prog/secret.htm, outside prog/html.
    QVERIFY(QFile::link(at(QStringLiteral("prog")), at(QStringLiteral("prog/html/up"))));
#ifdef Q_OS_UNIX
    // A named pipe inside the folder; it is not a regular file, so fileOf must refuse it.
    QCOMPARE(::mkfifo(QFile::encodeName(at(QStringLiteral("prog/html/fifo.htm"))).constData(), 0600), 0);
#endif
}

// This program's main() does not register the scheme: making the application object did.
void PageSchemeTest::registeredWhileApplicationIsMade()
{
    // Looked up by name only, with no registration in this test; the next checks read what was
    // registered.
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName("coursebook-page");
    QCOMPARE(scheme.name(), QByteArray("coursebook-page"));
    QCOMPARE(scheme.syntax(), QWebEngineUrlScheme::Syntax::Host);
    // None of the secure or local flags may be set, so the scheme gains no local-file rights.
    QVERIFY(!(scheme.flags() & (QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                                QWebEngineUrlScheme::LocalAccessAllowed)));
    // Both flags sit in the process environment: WebRTC gets no non-proxied UDP and every host
    // name maps to not found.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QVERIFY2(flags.contains("--force-webrtc-ip-handling-policy=disable_non_proxied_udp") &&
                 flags.contains("--host-resolver-rules=\"MAP * ~NOTFOUND\""),
             flags.constData());
    // Comparing the environment before and after shows the second call appends no flags.
    cb::registerPageScheme(); // a second call adds nothing
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
}

void PageSchemeTest::pathInsideFolderRoundTrips_data()
{
    QTest::addColumn<QString>("name"); // a page name as a content row or a list caption gives it
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("file"); // what the URL serves, under m_dir
    QTest::newRow("program page") << "a" << false << "prog/html/a.htm";
    QTest::newRow("current page") << "c" << true << "cur/html/c.htm";
    QTest::newRow("in a subfolder") << "sub/b" << false << "prog/html/sub/b.htm";
    // Down into sub and back up again stays inside the folder and serves a.htm.
    QTest::newRow("down and up again") << "sub/../a" << false << "prog/html/a.htm";
    // in.htm is a link, and the URL must serve its target's canonical path.
    QTest::newRow("link to a page inside") << "in" << false << "prog/html/sub/b.htm";
    // Names with doubled and trailing blanks, hash, question mark, percent, backslash and
    // percent-encoded dots; each is a file named literally so under prog/html, so
    // "%2e%2e%2fsecret" must serve prog/html/%2e%2e%2fsecret.htm and not prog/secret.htm.
    for (const char* name :
         {"Список  литературы ", "#1 нe? 50%", "a\\b", "Лекция №1. Кіріспе", "%2e%2e%2fsecret"})
        QTest::newRow(name) << QString::fromUtf8(name) << false
                            << QStringLiteral("prog/html/") + QString::fromUtf8(name) +
                                   QStringLiteral(".htm");
}

void PageSchemeTest::pathInsideFolderRoundTrips()
{
    QFETCH(QString, name);
    QFETCH(bool, current);
    QFETCH(QString, file);
    // Only the loop rows need a file made here; those from initTestCase are kept as they are.
    if (!QFileInfo::exists(at(file)))
        QVERIFY(cbtest::writePage(at(file), name));
    const PageFolders folders(anchors());
    const QString path = current ? anchors().currentPage(name) : anchors().programPage(name);
    const QUrl url = folders.urlOf(path);
    QVERIFY2(url.isValid() && !url.isEmpty(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), QStringLiteral("coursebook-page"));
    // The host tells which folder the path lies in: "current" for the current pages, "program"
    // otherwise.
    QCOMPARE(url.host(), current ? QStringLiteral("current") : QStringLiteral("program"));
    // What the engine gets is the encoded form; the handler reads it back to the same file.
    const QUrl sent = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    // fileOf gives the canonical path, so the link row must equal sub/b.htm's real path, not
    // in.htm.
    QCOMPARE(folders.fileOf(sent), QFileInfo(at(file)).canonicalFilePath());
}

void PageSchemeTest::pathOutsideFoldersHasNoUrl_data()
{
    QTest::addColumn<QString>("path");
    const Anchors a = anchors();
    // Each row's path leaves the folders, is only the folder, is relative or is empty; urlOf must
    // give an empty URL for all.
    QTest::newRow("up from the program pages") << a.programPage(QStringLiteral("../secret"));
    QTest::newRow("up twice") << a.programPage(QStringLiteral("../../secret"));
    QTest::newRow("down, then up past the folder") << a.programPage(QStringLiteral("sub/../../secret"));
    QTest::newRow("up from the current pages") << a.currentPage(QStringLiteral("../../secret"));
    QTest::newRow("an absolute path") << at(QStringLiteral("secret.htm"));
    QTest::newRow("a system file") << QStringLiteral("/etc/passwd");
    // prog/htmlx begins with the same characters as prog/html, so it must be refused even though a
    // plain prefix test would pass it.
    QTest::newRow("a folder beginning alike") << at(QStringLiteral("prog/htmlx/d.htm"));
    // The folder itself, with or without a trailing separator, is not a page.
    QTest::newRow("the folder itself") << at(QStringLiteral("prog/html"));
    QTest::newRow("the folder with a separator") << at(QStringLiteral("prog/html/"));
    // A relative path is not anchored to either folder.
    QTest::newRow("relative path") << QStringLiteral("html/a.htm");
    QTest::newRow("empty") << QString();
}

void PageSchemeTest::pathOutsideFoldersHasNoUrl()
{
    QFETCH(QString, path);
    // An empty URL is what refusal looks like.
    QVERIFY(PageFolders(anchors()).urlOf(path).isEmpty());
}

void PageSchemeTest::pathUnderRootFolderHasSingleSeparators()
{
#ifndef Q_OS_WIN
    // The current folder "/" gives "//html/...": the local folder /html, not a share named "html".
    const PageFolders folders(Anchors(QStringLiteral("/"), QStringLiteral("/opt/x"), QStringLiteral("/")));
    // The root current folder gives /html, with its doubled separator collapsed.
    QCOMPARE(folders.currentFolder(), QStringLiteral("/html"));
    const QUrl url = folders.urlOf(QStringLiteral("//html/a b.htm"));
    QCOMPARE(url.host(), QStringLiteral("current"));
    // The page's path keeps its blank; only the host tells which folder it is in.
    QCOMPARE(url.path(), QStringLiteral("/a b.htm"));
#endif
    // Runs of separators anywhere collapse to one; this check runs on every platform.
    QCOMPARE(PageFolders::singleSeparators(QStringLiteral("/a//b///c.htm")), QStringLiteral("/a/b/c.htm"));
}

void PageSchemeTest::hostileUrlNamesNoFile_data()
{
    QTest::addColumn<QByteArray>("url");
    // Each row names a file outside the folders, a thing that is no regular file, or a URL of the
    // wrong shape, with dots plain or percent-encoded and separators as encoded slashes or
    // backslashes; fileOf must give an empty string for all of them.
    QTest::newRow("dot segments") << QByteArray("coursebook-page://program/../secret.htm");
    QTest::newRow("dot segments twice") << QByteArray("coursebook-page://program/../../secret.htm");
    QTest::newRow("encoded dots") << QByteArray("coursebook-page://program/%2e%2e/%2e%2e/secret.htm");
    QTest::newRow("encoded separators") << QByteArray("coursebook-page://program/..%2f..%2fsecret.htm");
    QTest::newRow("encoded dots and separators")
        << QByteArray("coursebook-page://program/%2e%2e%2f%2e%2e%2fsecret.htm");
    QTest::newRow("encoded backslashes") << QByteArray("coursebook-page://program/..%5c..%5csecret.htm");
    // A doubled slash after the host must not turn the rest into an absolute path.
    QTest::newRow("absolute path after the host") << QByteArray("coursebook-page://program//etc/passwd");
    QTest::newRow("encoded absolute path") << QByteArray("coursebook-page://program/%2fetc%2fpasswd");
    // out.htm exists inside the folder but links outside, so the canonical target is what counts.
    QTest::newRow("link to a file outside") << QByteArray("coursebook-page://program/out.htm");
    // up is a linked folder; through it the path lands outside the page folder.
    QTest::newRow("linked folder, then up") << QByteArray("coursebook-page://program/up/secret.htm");
    QTest::newRow("a folder") << QByteArray("coursebook-page://program/folder.htm");
    QTest::newRow("the folder itself") << QByteArray("coursebook-page://program/");
    QTest::newRow("a missing page") << QByteArray("coursebook-page://program/none.htm");
    // a.htm exists, so an encoded nul must not cut the name short at it.
    QTest::newRow("a nul byte") << QByteArray("coursebook-page://program/a.htm%00.png");
    // Only the program and current hosts name folders.
    QTest::newRow("another host") << QByteArray("coursebook-page://root/secret.htm");
    QTest::newRow("no host") << QByteArray("coursebook-page:/a.htm");
    QTest::newRow("another scheme") << QByteArray("file:///etc/passwd");
#ifdef Q_OS_UNIX
    QTest::newRow("a fifo") << QByteArray("coursebook-page://program/fifo.htm");
#endif
}

void PageSchemeTest::hostileUrlNamesNoFile()
{
    QFETCH(QByteArray, url);
    // fromEncoded is called in its default tolerant mode, as a URL from the engine may be.
    QCOMPARE(PageFolders(anchors()).fileOf(QUrl::fromEncoded(url)), QString());
}

void PageSchemeTest::contentTypeFromExtension_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("type");
    // A non-ASCII name with a blank still gets its type from the extension.
    QTest::newRow("page") << "Лекция 1.htm" << QByteArray("text/html");
    // The extension is matched regardless of case.
    QTest::newRow("page, capital extension") << "a.HTML" << QByteArray("text/html");
    // An unknown extension falls back to application/octet-stream.
    QTest::newRow("unknown") << "p.zzzq" << QByteArray("application/octet-stream");
}

void PageSchemeTest::contentTypeFromExtension()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, type);
    QCOMPARE(cb::PageSchemeHandler::contentType(file), type);
}

// A main without GUI; the registration test relies only on the application object this makes.
QTEST_GUILESS_MAIN(PageSchemeTest)

#include "tst_pagescheme.moc"
