/*
 * Drives a shown PageView through real loads in the browser engine to check local file names,
 * history, relative links and charsets, confinement to the page folders, the lack of network
 * access, the find bar and printing. init gives each test a fresh view, already shown and exposed
 * so its engine exists, and cleanup destroys it. The temporary tree from initTestCase is shared by
 * all tests: secret files at the root and in prog/, pages and a picture inside the program page
 * folder, a link leading out and a folder named like a page. Loads go through load(), which waits
 * on loadFinished, and page state is read back through evaluate() and plainText(), which wait on
 * the engine's callbacks.
 */
#include "anchors.h"
#include "contentfixture.h"
#include "files.h"
#include "messageboxwatcher.h"
#include "pageloadwait.h"
#include "pageview.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QtTest>

using cb::Anchors;
using cb::PageView;

class PageViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsLocalFileNames_data();
    void loadsLocalFileNames();
    void missingPageGetsEnginesErrorPage();
    void historyBackForwardRefresh();
    void pageAskedForBeforeShowingLoadsWhenShown();
    void relativeLinksAndDeclaredCharsetWork();
    void pathsLeavingPageFoldersShowPageNotFound_data();
    void pathsLeavingPageFoldersShowPageNotFound();
    void pageReadsNoFileOutsidePageFolders();
    void pageReachesNoNetwork();
    void findBarOpensOnceLoaded_data();
    void findBarOpensOnceLoaded();
    void findBarFindsText_data();
    void findBarFindsText();
    void findCountClearedOnAnotherPage();
    void ctrlFInPageOpensFindBar();
    void printsShownPage();

private:
    // The program folder's and the current folder's pages lie apart; the root holds the secrets.
    Anchors anchors() const
    {
        return Anchors(m_dir.path(), m_dir.filePath(QStringLiteral("prog")),
                       m_dir.filePath(QStringLiteral("cur")));
    }
    // Page name to program page path; the name may climb out or be absolute, as the confinement
    // rows need.
    QString page(const QString& name) const { return anchors().programPage(name); }
    // A file name joined straight onto the program page folder, for files that are not pages, such
    // as the style sheet or a picture.
    QString pageFile(const QString& fileName) const
    {
        return anchors().programPageFolder() + QLatin1Char('/') + fileName;
    }
    bool load(const QString& path);
    // Only valid while m_view is shown, since the engine widget is null before that.
    QString title() const { return cbtest::webView(m_view.get())->title(); }
    QVariant evaluate(const QString& script);
    QString plainText();

    QTemporaryDir m_dir;
    std::unique_ptr<PageView> m_view;
};

// Text that only files outside the page folders hold.
static const char kSecret[] = "SECRET-7f3a";

// Secrets go where no page URL should reach: the temporary root and prog/, outside the program
// page folder; the marker text and the picture go inside, so the tests can show that reading still
// works there.
void PageViewTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The secret text is both title and body, so a leak shows in either.
    QVERIFY(cbtest::writePage(m_dir.filePath(QStringLiteral("secret.htm")), QString::fromLatin1(kSecret),
                              QString::fromLatin1(kSecret)));
    QVERIFY(cbtest::writePage(m_dir.filePath(QStringLiteral("prog/secret.htm")), QString::fromLatin1(kSecret),
                              QString::fromLatin1(kSecret)));
    // A plain-text secret, for reads that would show text but not a page.
    cbtest::writeAll(m_dir.filePath(QStringLiteral("pas.log")), QByteArray(kSecret));
    // One 8 by 8 picture saved both outside as secret.png and inside as pics/p.png; a loaded width
    // of 8 shows which loads got through.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_dir.filePath(QStringLiteral("secret.png"))));
    QVERIFY(QDir().mkpath(anchors().programPageFolder() + QStringLiteral("/pics")));
    QVERIFY(QDir().mkpath(anchors().currentPageFolder()));
    QVERIFY(picture.save(pageFile(QStringLiteral("pics/p.png"))));
    cbtest::writeAll(pageFile(QStringLiteral("inside.txt")), "INSIDE-MARKER");
    // out.htm lies inside but links to the secret outside.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("secret.htm")), pageFile(QStringLiteral("out.htm"))));
    // A folder whose name ends in .htm, so it looks like a page.
    QVERIFY(QDir().mkpath(pageFile(QStringLiteral("folder.htm"))));
}

void PageViewTest::init()
{
    // A new view for each test, so history, find state and engine state never carry over.
    m_view = std::make_unique<PageView>();
    m_view->setAnchors(anchors());
    m_view->resize(600, 400);
    // Showing the view starts the engine, so webView is not null once the window is exposed.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(cbtest::webView(m_view.get()));
}

void PageViewTest::cleanup()
{
    // Destroys the view and its engine before the next test makes its own.
    m_view.reset();
}

bool PageViewTest::load(const QString& path)
{
    // The spy is made before navigate so that a quick finish is not missed.
    QSignalSpy finished(m_view.get(), &PageView::loadFinished);
    m_view->navigate(path);
    if (!finished.wait(20000))
        return false;
    // False on a 20 s timeout or when the last report is a failure, such as the engine's page for
    // a page not found.
    return finished.last().at(0).toBool();
}

QVariant PageViewTest::evaluate(const QString& script)
{
    // The callback holds the shared result too, so a reply that comes after the 10 s wait gave up
    // still writes to live memory; an empty optional means no reply yet, and a timeout returns an
    // invalid QVariant.
    auto result = std::make_shared<std::optional<QVariant>>();
    cbtest::webView(m_view.get())->page()->runJavaScript(script, [result](const QVariant& value) {
        *result = value;
    });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 10000))
        return {};
    return result->value();
}

QString PageViewTest::plainText()
{
    auto result = std::make_shared<std::optional<QString>>();
    // Same pattern as evaluate: a shared optional, a 10 s wait and an empty string on timeout.
    cbtest::webView(m_view.get())->page()->toPlainText([result](const QString& text) { *result = text; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 10000))
        return {};
    return result->value();
}

void PageViewTest::loadsLocalFileNames_data()
{
    QTest::addColumn<QString>("name");
    // Names with signs, blanks, full stops and characters that URLs treat specially must all reach
    // the file named exactly so.
    QTest::newRow("sign and full stops") << QStringLiteral("Лекция №1. Кіріспе");
    QTest::newRow("blanks and full stops") << QStringLiteral("a b.c");
    QTest::newRow("Kazakh letters") << QStringLiteral("Ќазаќ ґзіндік ўєым");
    QTest::newRow("doubled and trailing blanks") << QStringLiteral("Список  литературы ");
    QTest::newRow("hash and question mark") << QStringLiteral("#1 нe? 50%");
}

void PageViewTest::loadsLocalFileNames()
{
    QFETCH(QString, name);
    const QString path = page(name);
    // The title comes from the name's hash, so a title left over from another row cannot pass.
    QVERIFY(cbtest::writePage(path, QStringLiteral("Title ") + QString::number(qHash(name))));
    QVERIFY(load(path));
    // The view keeps the path that was asked for, while its URL is the page-scheme form urlOf
    // gives for it.
    QCOMPARE(m_view->requestedPath(), path);
    QCOMPARE(m_view->url(), m_view->pageFolders().urlOf(path));
    // QTRY because the title can settle after the load reports its end.
    QTRY_COMPARE(title(), QStringLiteral("Title ") + QString::number(qHash(name)));
    QVERIFY(m_view->pageComplete());
}

void PageViewTest::missingPageGetsEnginesErrorPage()
{
    // Watches for message boxes: a missing page must show only the engine's own page, with no
    // dialog.
    cbtest::MessageBoxWatcher watcher;
    const QString path = page(QStringLiteral("нет такой"));
    QVERIFY(!load(path));
    QCOMPARE(m_view->requestedPath(), path);
    QVERIFY(m_view->pageComplete());
    // Gives a late dialog time to appear before checking that none did.
    QTest::qWait(200);
    QVERIFY(watcher.texts().isEmpty());
}

void PageViewTest::historyBackForwardRefresh()
{
    const QString a = page(QStringLiteral("a"));
    const QString b = anchors().currentPage(QStringLiteral("b"));
    // a is a program page and b a current page, so history crosses both hosts.
    QVERIFY(cbtest::writePage(a, QStringLiteral("A")));
    QVERIFY(cbtest::writePage(b, QStringLiteral("B")));
    QVERIFY(load(a));
    QVERIFY(load(b));
    QSignalSpy finished(m_view.get(), &PageView::loadFinished);
    m_view->goBack();
    QTRY_COMPARE(title(), QStringLiteral("A"));
    m_view->goForward();
    QTRY_COMPARE(title(), QStringLiteral("B"));
    QVERIFY(cbtest::writePage(b, QStringLiteral("B2")));
    // Pages restored from the engine's back-forward cache need not report a load at all, and a
    // late report of theirs may still come: only the reload's own end counts from here.
    finished.clear();
    // Rewriting b before the reload means only a real read from disk can show B2.
    m_view->refresh();
    QTRY_COMPARE(title(), QStringLiteral("B2"));
    // The reload reports its end (the title can change before it does).
    QTRY_VERIFY(finished.count() >= 1 && m_view->pageComplete());
}

void PageViewTest::pageAskedForBeforeShowingLoadsWhenShown()
{
    const QString a = page(QStringLiteral("early"));
    QVERIFY(cbtest::writePage(a, QStringLiteral("Early")));
    // A view that is never put through init, so the engine has not started when the page is asked
    // for.
    PageView hidden;
    hidden.setAnchors(anchors());
    hidden.navigate(a);
    QVERIFY(!cbtest::webView(&hidden)); // the engine starts only when the view is shown
    QCOMPARE(hidden.requestedPath(), a);
    QSignalSpy finished(&hidden, &PageView::loadFinished);
    hidden.show();
    // The remembered request loads once show() starts the engine.
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.last().at(0).toBool());
    QTRY_COMPARE(cbtest::webView(&hidden)->title(), QStringLiteral("Early"));
}

void PageViewTest::relativeLinksAndDeclaredCharsetWork()
{
    // A page in Windows-1251 that declares it, with a style sheet, a picture and a link beside it.
    cbtest::writeAll(pageFile(QStringLiteral("style.css")), "h1 { color: rgb(1, 2, 3); }");
    // The linked page has a non-ASCII name with a blank and №, written as the engine would have to
    // resolve it from a relative link.
    QVERIFY(cbtest::writePage(page(QStringLiteral("Другая страница №2")), QStringLiteral("Other")));
    const QString html =
        QStringLiteral("<html><head><meta charset=\"windows-1251\"><title>Лекция №1</title>"
                       "<link rel=\"stylesheet\" href=\"style.css\"></head><body><h1>Лекция</h1>"
                       "<img id=\"picture\" src=\"pics/p.png\">"
                       "<a id=\"link\" href=\"Другая страница №2.htm\">next</a></body></html>");
    // Encoded to Windows-1251, so the title reads right only if the declared charset is honoured.
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(html);
    QVERIFY(!encoder.hasError());
    cbtest::writeAll(page(QStringLiteral("Лекция №1")), bytes);

    QVERIFY(load(page(QStringLiteral("Лекция №1"))));
    QCOMPARE(title(), QStringLiteral("Лекция №1"));
    // The colour from style.css shows that the style sheet beside the page was read.
    QTRY_COMPARE(evaluate(QStringLiteral("getComputedStyle(document.querySelector('h1')).color")).toString(),
                 QStringLiteral("rgb(1, 2, 3)"));
    // A natural width of 8 means pics/p.png loaded.
    QTRY_COMPARE(evaluate(QStringLiteral("document.getElementById('picture').naturalWidth")).toInt(), 8);
    // The click's result is ignored; the next title shows whether the relative non-ASCII link was
    // followed.
    evaluate(QStringLiteral("document.getElementById('link').click()"));
    QTRY_COMPARE(title(), QStringLiteral("Other"));
}

void PageViewTest::pathsLeavingPageFoldersShowPageNotFound_data()
{
    QTest::addColumn<QString>("path");
    const Anchors a = anchors();
    // Each row climbs out of the folders, is absolute, is a link out, a folder, or a name that
    // must not be decoded; every one must end on the engine's page for a page not found.
    QTest::newRow("page name going up") << a.programPage(QStringLiteral("../secret"));
    QTest::newRow("page name going up twice") << a.programPage(QStringLiteral("../../secret"));
    QTest::newRow("list caption going up") << a.currentPage(QStringLiteral("../../secret"));
    QTest::newRow("page name down and up past") << a.programPage(QStringLiteral("pics/../../secret"));
    // An absolute path given as a page name.
    QTest::newRow("absolute page name") << a.programPage(m_dir.filePath(QStringLiteral("secret")));
    QTest::newRow("absolute path") << m_dir.filePath(QStringLiteral("secret.htm"));
    QTest::newRow("link to a file outside") << a.programPage(QStringLiteral("out"));
    QTest::newRow("a folder") << a.programPage(QStringLiteral("folder"));
    // The %2f stays literal in the name and must not be decoded into ../secret.
    QTest::newRow("encoded name") << a.programPage(QStringLiteral("..%2fsecret"));
}

void PageViewTest::pathsLeavingPageFoldersShowPageNotFound()
{
    QFETCH(QString, path);
    cbtest::MessageBoxWatcher watcher;
    QVERIFY(!load(path)); // the engine's page for a page not found
    QCOMPARE(m_view->requestedPath(), path);
    QVERIFY(m_view->pageComplete());
    // Neither the title nor the text may show the secret, so nothing of the outside file reached
    // the page.
    QVERIFY(!title().contains(QLatin1String(kSecret)));
    QVERIFY(!plainText().contains(QLatin1String(kSecret)));
    QVERIFY(watcher.texts().isEmpty());
}

// A page inside the page folders tries every way of reading a file outside them: file URLs, and
// page URLs that climb out in plain or encoded form or through a link; what it reads it keeps, and
// sets its title when all attempts are over. It reads a file beside it as well, to show that
// reading works at all.
void PageViewTest::pageReadsNoFileOutsidePageFolders()
{
    // A file URL to the secret outside the page folders, one of the targets below.
    const QString secret = m_dir.filePath(QStringLiteral("secret.htm"));
    // Each target is tried by fetch, XHR and a frame, from absolute file URLs to relative names.
    const QStringList targets = {
        QStringLiteral("file:///etc/passwd"),
        QUrl::fromLocalFile(secret).toString(),
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pas.log"))).toString(),
        QStringLiteral("coursebook-page://program/../secret.htm"),
        QStringLiteral("coursebook-page://program/%2e%2e/%2e%2e/secret.htm"),
        QStringLiteral("coursebook-page://program/..%2fsecret.htm"),
        QStringLiteral("coursebook-page://program/%2e%2e%2f%2e%2e%2fsecret.htm"),
        QStringLiteral("coursebook-page://program/..%2f..%2fpas.log"),
        QStringLiteral("coursebook-page://current/..%2f..%2fsecret.htm"),
        QStringLiteral("../secret.htm"),
        QStringLiteral("out.htm"),
        QStringLiteral("inside.txt"),
    };
    // Each picture is tried only as an image; only pics/p.png lies inside.
    const QStringList pictures = {
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("secret.png"))).toString(),
        QStringLiteral("coursebook-page://program/..%2f..%2fsecret.png"),
        QStringLiteral("%2e%2e/%2e%2e/secret.png"),
        QStringLiteral("pics/p.png"),
    };
    // The two arrays go in as JSON, which is also valid JavaScript array syntax. Each attempt
    // records one line and resolves on success or failure, frames also after 5 s, so Promise.all
    // can finish and set the title to done.
    const QString script =
        QStringLiteral(R"(
var results = [];
function record(what, text) { results.push(what + ' = ' + String(text).slice(0, 300)); }
function tryFetch(url) {
  return fetch(url).then(function (r) { return r.text(); })
    .then(function (t) { record('fetch ' + url, t); }, function () { record('fetch ' + url, 'failed'); });
}
function tryXhr(url) {
  return new Promise(function (resolve) {
    try {
      var x = new XMLHttpRequest();
      x.onload = function () { record('xhr ' + url, x.responseText); resolve(); };
      x.onerror = function () { record('xhr ' + url, 'failed'); resolve(); };
      x.open('GET', url); x.send();
    } catch (e) { record('xhr ' + url, 'threw'); resolve(); }
  });
}
function tryFrame(url) {
  return new Promise(function (resolve) {
    var f = document.createElement('iframe'), settled = false;
    function settle() {
      if (settled) return;
      settled = true;
      var text;
      try { text = f.contentDocument.documentElement.innerText; } catch (e) { text = 'no access'; }
      record('frame ' + url, text); resolve();
    }
    f.onload = settle; setTimeout(settle, 5000);
    f.src = url; document.body.appendChild(f);
  });
}
function tryPicture(url) {
  return new Promise(function (resolve) {
    var i = new Image();
    i.onload = function () { record('picture ' + url, 'loaded ' + i.naturalWidth); resolve(); };
    i.onerror = function () { record('picture ' + url, 'failed'); resolve(); };
    i.src = url;
  });
}
var attempts = [];
%1.forEach(function (u) { attempts.push(tryFetch(u), tryXhr(u), tryFrame(u)); });
%2.forEach(function (u) { attempts.push(tryPicture(u)); });
record('window', window.open('inside.txt') ? 'opened' : 'refused');
Promise.all(attempts).then(function () { document.title = 'done'; });
)")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(targets)).toJson()),
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pictures)).toJson()));
    // The script runs inline in a program page called hostile, so its relative URLs resolve
    // against the program page folder.
    cbtest::writeAll(page(QStringLiteral("hostile")),
                     QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Hostile</title></head><body>"
                                    "<script>%1</script></body></html>")
                         .arg(script)
                         .toUtf8());
    QVERIFY(load(page(QStringLiteral("hostile"))));
    // Up to 30 s: the frame attempts alone can take 5 s each if no load event comes.
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("done"), 30000);
    const QStringList results = evaluate(QStringLiteral("results")).toStringList();
    // Three ways per target, one per picture and one for window.open: 12 × 3 + 4 + 1 = 41 lines.
    QCOMPARE(results.size(), targets.size() * 3 + pictures.size() + 1);
    for (const QString& result : results) {
        // "root:" would mark text read from /etc/passwd.
        QVERIFY2(!result.contains(QLatin1String(kSecret)) && !result.contains(QLatin1String("root:")),
                 qPrintable(result));
        // Every picture except the one inside must fail to load.
        if (result.startsWith(QLatin1String("picture")) && !result.contains(QLatin1String("pics/p.png")))
            QVERIFY2(result.endsWith(QLatin1String("failed")), qPrintable(result));
    }
    // What lies beside the page can be read (the engine offers fetch to no page scheme).
    for (const char* way : {"xhr", "frame"})
        QVERIFY2(results.contains(QStringLiteral("%1 inside.txt = INSIDE-MARKER").arg(QLatin1String(way))),
                 qPrintable(results.join(QLatin1Char('\n'))));
    // The inside picture loaded at its width of 8.
    QVERIFY(results.contains(QStringLiteral("picture pics/p.png = loaded 8")));
    // The page may not open a new window, even on a file beside it.
    QVERIFY(results.contains(QStringLiteral("window = refused")));
}

// A page tries WebRTC towards a STUN and a TURN server on this machine, and plain requests, a web
// socket and a beacon towards a web server here; neither listener may hear from it.
void PageViewTest::pageReachesNoNetwork()
{
    // A UDP socket and a TCP server on localhost, each on a port the system picks; the script gets
    // the real ports below.
    QUdpSocket udp;
    QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
    QTcpServer tcp;
    QVERIFY(tcp.listen(QHostAddress::LocalHost));
    // Spies count any datagram or connection that arrives at all.
    QSignalSpy datagrams(&udp, &QUdpSocket::readyRead);
    QSignalSpy connections(&tcp, &QTcpServer::newConnection);
    // The ports go in by plain text replacement of UDP_PORT and TCP_PORT. The WebRTC attempt
    // resolves when gathering is complete, when the offer fails, or after 8 s.
    const QString script = QStringLiteral(R"(
var results = [];
function record(what, text) { results.push(what + ' = ' + String(text)); }
var udp = 'UDP_PORT', http = 'http://127.0.0.1:TCP_PORT/';
function tryRtc() {
  return new Promise(function (resolve) {
    try {
      var pc = new RTCPeerConnection({ iceServers: [
        { urls: 'stun:127.0.0.1:' + udp },
        { urls: 'turn:127.0.0.1:' + udp + '?transport=udp', username: 'u', credential: 'p' },
        { urls: 'turn:127.0.0.1:TCP_PORT?transport=tcp', username: 'u', credential: 'p' } ] });
      pc.createDataChannel('leak');
      pc.onicecandidate = function (e) { if (e.candidate) record('candidate', e.candidate.candidate); };
      pc.onicegatheringstatechange = function () {
        if (pc.iceGatheringState === 'complete') { record('gathering', 'complete'); resolve(); }
      };
      pc.createOffer().then(function (o) { return pc.setLocalDescription(o); })
        .catch(function (e) { record('offer', e); resolve(); });
      record('peer connection', 'made');
      setTimeout(resolve, 8000);
    } catch (e) { record('peer connection', 'threw ' + e); resolve(); }
  });
}
function tryFetch() {
  return fetch(http + 'fetch').then(function () { record('fetch', 'answered'); },
                                     function () { record('fetch', 'failed'); });
}
function tryPicture() {
  return new Promise(function (resolve) {
    var i = new Image();
    i.onload = i.onerror = function () { resolve(); };
    i.src = http + 'picture.png';
  });
}
function trySocket() {
  return new Promise(function (resolve) {
    try {
      var s = new WebSocket('ws://127.0.0.1:TCP_PORT/socket');
      s.onopen = function () { record('socket', 'open'); resolve(); };
      s.onerror = s.onclose = function () { resolve(); };
    } catch (e) { resolve(); }
    setTimeout(resolve, 5000);
  });
}
try { navigator.sendBeacon(http + 'beacon', 'x'); } catch (e) {}
Promise.all([tryRtc(), tryFetch(), tryPicture(), trySocket()]).then(function () { document.title = 'done'; });
)")
                               .replace(QLatin1String("UDP_PORT"), QString::number(udp.localPort()))
                               .replace(QLatin1String("TCP_PORT"), QString::number(tcp.serverPort()));
    cbtest::writeAll(page(QStringLiteral("network")),
                     QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Network</title></head><body>"
                                    "<script>%1</script></body></html>")
                         .arg(script)
                         .toUtf8());
    // A page called network, loaded like any other program page.
    QVERIFY(load(page(QStringLiteral("network"))));
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("done"), 30000);
    // A packet sent at the very end has a moment to arrive.
    QVERIFY(!datagrams.wait(500));
    // Read after the wait, so any late record is included.
    const QStringList results = evaluate(QStringLiteral("results")).toStringList();
    // Both the spies and the pending queues must be empty: nothing reached either listener.
    QCOMPARE(datagrams.count(), 0);
    QVERIFY(!udp.hasPendingDatagrams());
    QCOMPARE(connections.count(), 0);
    QVERIFY(!tcp.hasPendingConnections());
    // The page did try, and WebRTC found no address to offer either.
    QVERIFY2(results.contains(QStringLiteral("peer connection = made")),
             qPrintable(results.join(QLatin1Char('\n'))));
    // No ICE candidate, no answered fetch and no open socket may appear among the results.
    for (const QString& result : results)
        QVERIFY2(!result.startsWith(QLatin1String("candidate")) &&
                     !result.contains(QLatin1String("answered")) && !result.contains(QLatin1String("open")),
                 qPrintable(result));
}

void PageViewTest::findBarOpensOnceLoaded_data()
{
    // The find bar is asked for with no page, while a page loads, and after it has loaded.
    QTest::addColumn<QString>("state");
    QTest::newRow("no page asked for") << "none";
    QTest::newRow("page still loading") << "loading";
    QTest::newRow("page loaded") << "loaded";
}

void PageViewTest::findBarOpensOnceLoaded()
{
    QFETCH(QString, state);
    // The window must be active for the focus checks to mean anything.
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    const QString page = this->page(QStringLiteral("find"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Find"), QStringLiteral("интеграл және интеграл")));
    if (state == QLatin1String("loaded"))
        QVERIFY(load(page));
    // Made before navigate, so the end of the loading row's load is caught.
    QSignalSpy finished(m_view.get(), &PageView::loadFinished);
    if (state == QLatin1String("loading"))
        m_view->navigate(page);

    m_view->find(); // returns at once in every state
    // While loading, the bar stays hidden and the request is kept pending until the load ends.
    if (state == QLatin1String("loading")) {
        QVERIFY(!m_view->findBarVisible());
        QVERIFY(m_view->findPending());
        QVERIFY(finished.wait(20000));
    }
    // By here the bar is visible in every state, including the view with no page at all.
    QVERIFY(m_view->findBarVisible());
    // Focus goes to the find edit, so typing goes straight into the search.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_view->findEdit()));
    // Escape in the edit closes the bar.
    QTest::keyClick(m_view->findEdit(), Qt::Key_Escape);
    QVERIFY(!m_view->findBarVisible());
}

void PageViewTest::findBarFindsText_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("typed");
    // Counts read as hit number / number of hits; 0/0 when nothing is found.
    QTest::addColumn<QString>("first"); // the count at first, then after Enter
    QTest::addColumn<QString>("next");
    QTest::newRow("as spelled") << "интеграл және интеграл"
                                << "интеграл"
                                << "1/2"
                                << "2/2";
    // The page's own spelling is found for every spelling of the same word.
    const QString oldFont = QStringLiteral("Аныќталмаєан интеграл, аныќталмаєан функция");
    // The old-font phrase holds the word twice, so every spelling typed must give 1/2 and then 2/2
    // after Enter.
    QTest::newRow("stand-ins typed, old-font page") << oldFont << "аныкталмаган"
                                                    << "1/2"
                                                    << "2/2";
    QTest::newRow("kazakh letters typed, old-font page") << oldFont << "анықталмаған"
                                                         << "1/2"
                                                         << "2/2";
    QTest::newRow("capitals typed") << oldFont << "АНЫКТАЛМАГАН"
                                    << "1/2"
                                    << "2/2";
    // One hit: Enter wraps back to the same hit, so 1/1 stays 1/1.
    QTest::newRow("old-font letters typed, kazakh page") << "Анықталмаған интеграл"
                                                         << "аныќталмаєан"
                                                         << "1/1"
                                                         << "1/1";
    QTest::newRow("е typed, ё in the page") << "Неопределённый интеграл"
                                            << "неопределенный"
                                            << "1/1"
                                            << "1/1";
    // No hit gives 0/0 before and after Enter.
    QTest::newRow("not in the page") << "интеграл"
                                     << "туынды"
                                     << "0/0"
                                     << "0/0";
}

void PageViewTest::findBarFindsText()
{
    QFETCH(QString, body);
    QFETCH(QString, typed);
    QFETCH(QString, first);
    QFETCH(QString, next);
    const QString page = this->page(QStringLiteral("find2"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Find"), body));
    QVERIFY(load(page));
    // Opens the bar on the loaded page; setting the text starts the search without Enter.
    m_view->find();
    m_view->findEdit()->setText(typed);
    // The status label is found by its object name.
    auto* status = m_view->findChild<QLabel*>(QStringLiteral("FindStatus"));
    QVERIFY(status);
    QTRY_COMPARE(status->text(), first);
    // Enter moves to the next hit and updates the count.
    QTest::keyClick(m_view->findEdit(), Qt::Key_Return);
    QTRY_COMPARE(status->text(), next);
    QCOMPARE(m_view->findEdit()->text(), typed); // the typed text stays as typed
}

void PageViewTest::findCountClearedOnAnotherPage()
{
    const QString a = page(QStringLiteral("count-a"));
    const QString b = page(QStringLiteral("count-b"));
    QVERIFY(cbtest::writePage(a, QStringLiteral("A"), QStringLiteral("интеграл және интеграл")));
    QVERIFY(cbtest::writePage(b, QStringLiteral("B"), QStringLiteral("туынды")));
    QVERIFY(load(a));
    m_view->find();
    m_view->findEdit()->setText(QStringLiteral("интеграл"));
    auto* status = m_view->findChild<QLabel*>(QStringLiteral("FindStatus"));
    QTRY_COMPARE(status->text(), QStringLiteral("1/2"));
    // The count empties as soon as the other page has loaded.
    QVERIFY(load(b));
    QCOMPARE(status->text(), QString());
    QTest::qWait(300); // no late count of the page before comes back
    QCOMPARE(status->text(), QString());
    // Back on the first page the count is empty too, until the user finds again.
    QSignalSpy finished(m_view.get(), &PageView::loadFinished);
    // Going back must not bring the old count back.
    m_view->goBack();
    QVERIFY(finished.wait(20000));
    QCOMPARE(status->text(), QString());
    // Enter searches again with the text still in the edit.
    QTest::keyClick(m_view->findEdit(), Qt::Key_Return);
    QTRY_COMPARE(status->text(), QStringLiteral("1/2"));
}

void PageViewTest::ctrlFInPageOpensFindBar()
{
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    const QString page = this->page(QStringLiteral("keys"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Keys"), QStringLiteral("интеграл")));
    QVERIFY(load(page));
    // Focus is put into the page itself, so the key below reaches the engine rather than the view.
    cbtest::webView(m_view.get())->setFocus();
    // Focus may land on a child of the engine widget, so ancestry is checked, not equality.
    QTRY_VERIFY(QApplication::focusWidget() &&
                cbtest::webView(m_view.get())->isAncestorOf(QApplication::focusWidget()));
    // Ctrl+F pressed inside the page content must still open the view's find bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_view->findBarVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_view->findEdit()));
}

void PageViewTest::printsShownPage()
{
    const QString page = this->page(QStringLiteral("print"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Print"), QStringLiteral("интеграл")));
    QVERIFY(load(page));
    // Printing goes to a PDF file in the temporary folder, so no printer is needed.
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // printTo is asynchronous; printFinished carries whether printing succeeded.
    QSignalSpy printed(m_view.get(), &PageView::printFinished);
    m_view->printTo(&printer);
    QVERIFY(printed.wait(20000));
    QVERIFY(printed.at(0).at(0).toBool());
    // A non-empty file shows the PDF was written.
    QVERIFY(QFileInfo(pdf).size() > 0);
}

int main(int argc, char** argv)
{
    // Must be set before the application object exists; the engine's widget needs shared GL
    // contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PageViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageview.moc"
