#include "contentfixture.h"
#include "messageboxwatcher.h"
#include "pageview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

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
    void localPagesDoNotReachNetwork();
    void findBarOpensOnceLoaded_data();
    void findBarOpensOnceLoaded();
    void findBarFindsText();
    void ctrlFInPageOpensFindBar();
    void printsShownPage();
    void doubledSeparatorsReadAsOne();

private:
    bool load(const QString& path);
    QString title() const { return m_view->webView()->title(); }

    QTemporaryDir m_dir;
    std::unique_ptr<PageView> m_view;
};

void PageViewTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void PageViewTest::init()
{
    m_view = std::make_unique<PageView>();
    m_view->resize(600, 400);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(m_view->webView());
}

void PageViewTest::cleanup()
{
    m_view.reset();
}

bool PageViewTest::load(const QString& path)
{
    QSignalSpy finished(m_view.get(), &PageView::loadFinished);
    m_view->navigate(path);
    if (!finished.wait(20000))
        return false;
    return finished.last().at(0).toBool();
}

void PageViewTest::loadsLocalFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("sign and full stops") << QStringLiteral("Лекция №1. Кіріспе");
    QTest::newRow("blanks and full stops") << QStringLiteral("a b.c");
    QTest::newRow("Kazakh letters") << QStringLiteral("Ќазаќ ґзіндік ўєым");
    QTest::newRow("doubled and trailing blanks") << QStringLiteral("Список  литературы ");
    QTest::newRow("hash and question mark") << QStringLiteral("#1 нe? 50%");
}

void PageViewTest::loadsLocalFileNames()
{
    QFETCH(QString, name);
    const QString path = m_dir.filePath(QStringLiteral("html/") + name + QStringLiteral(".htm"));
    QVERIFY(cbtest::writePage(path, QStringLiteral("Title ") + QString::number(qHash(name))));
    QVERIFY(load(path));
    QCOMPARE(m_view->url().toLocalFile(), path);
    QTRY_COMPARE(title(), QStringLiteral("Title ") + QString::number(qHash(name)));
    QVERIFY(m_view->pageComplete());
}

void PageViewTest::missingPageGetsEnginesErrorPage()
{
    cbtest::MessageBoxWatcher watcher;
    const QString path = m_dir.filePath(QStringLiteral("html/нет такой.htm"));
    QVERIFY(!load(path));
    QCOMPARE(m_view->requestedPath(), path);
    QVERIFY(m_view->pageComplete());
    QTest::qWait(200);
    QVERIFY(watcher.texts().isEmpty());
}

void PageViewTest::historyBackForwardRefresh()
{
    const QString a = m_dir.filePath(QStringLiteral("a.htm"));
    const QString b = m_dir.filePath(QStringLiteral("b.htm"));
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
    m_view->refresh();
    QTRY_COMPARE(title(), QStringLiteral("B2"));
    QVERIFY(finished.count() >= 2);
}

void PageViewTest::pageAskedForBeforeShowingLoadsWhenShown()
{
    const QString a = m_dir.filePath(QStringLiteral("early.htm"));
    QVERIFY(cbtest::writePage(a, QStringLiteral("Early")));
    PageView hidden;
    hidden.navigate(a);
    QVERIFY(!hidden.webView()); // the engine starts only when the view is shown
    QCOMPARE(hidden.requestedPath(), a);
    QSignalSpy finished(&hidden, &PageView::loadFinished);
    hidden.show();
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.last().at(0).toBool());
    QTRY_COMPARE(hidden.webView()->title(), QStringLiteral("Early"));
}

void PageViewTest::localPagesDoNotReachNetwork()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    const QString path = m_dir.filePath(QStringLiteral("net.htm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QStringLiteral("<html><head><title>Net</title><link rel=stylesheet href=\"%1s.css\">"
                       "<script src=\"%1j.js\"></script></head><body><img src=\"%1i.png\">"
                       "<iframe src=\"%1f.htm\"></iframe>"
                       "<script>fetch('%1x').catch(function(){});"
                       "setTimeout(function() { location.href = '%1away'; }, 50);</script></body></html>")
            .arg(base)
            .toUtf8());
    file.close();
    QSignalSpy connections(&server, &QTcpServer::newConnection);
    load(path);
    QTest::qWait(1500);
    QCOMPARE(connections.count(), 0);
    QVERIFY(!server.hasPendingConnections());
}

void PageViewTest::findBarOpensOnceLoaded_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("no page asked for") << "none";
    QTest::newRow("page still loading") << "loading";
    QTest::newRow("page loaded") << "loaded";
}

void PageViewTest::findBarOpensOnceLoaded()
{
    QFETCH(QString, state);
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    const QString page = m_dir.filePath(QStringLiteral("find.htm"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Find"), QStringLiteral("интеграл және интеграл")));
    if (state == QLatin1String("loaded"))
        QVERIFY(load(page));
    QSignalSpy finished(m_view.get(), &PageView::loadFinished);
    if (state == QLatin1String("loading"))
        m_view->navigate(page);

    m_view->find(); // returns at once in every state
    if (state == QLatin1String("loading")) {
        QVERIFY(!m_view->findBarVisible());
        QVERIFY(m_view->findPending());
        QVERIFY(finished.wait(20000));
    }
    QVERIFY(m_view->findBarVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_view->findEdit()));
    QTest::keyClick(m_view->findEdit(), Qt::Key_Escape);
    QVERIFY(!m_view->findBarVisible());
}

void PageViewTest::findBarFindsText()
{
    const QString page = m_dir.filePath(QStringLiteral("find2.htm"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Find"), QStringLiteral("интеграл және интеграл")));
    QVERIFY(load(page));
    m_view->find();
    m_view->findEdit()->setText(QStringLiteral("интеграл"));
    auto* status = m_view->findChild<QLabel*>(QStringLiteral("FindStatus"));
    QVERIFY(status);
    QTRY_COMPARE(status->text(), QStringLiteral("1/2"));
    QTest::keyClick(m_view->findEdit(), Qt::Key_Return);
    QTRY_COMPARE(status->text(), QStringLiteral("2/2"));
}

void PageViewTest::ctrlFInPageOpensFindBar()
{
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    const QString page = m_dir.filePath(QStringLiteral("keys.htm"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Keys"), QStringLiteral("интеграл")));
    QVERIFY(load(page));
    m_view->webView()->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() && m_view->webView()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_view->findBarVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_view->findEdit()));
}

void PageViewTest::printsShownPage()
{
    const QString page = m_dir.filePath(QStringLiteral("print.htm"));
    QVERIFY(cbtest::writePage(page, QStringLiteral("Print"), QStringLiteral("интеграл")));
    QVERIFY(load(page));
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QSignalSpy printed(m_view.get(), &PageView::printFinished);
    m_view->printTo(&printer);
    QVERIFY(printed.wait(20000));
    QVERIFY(printed.at(0).at(0).toBool());
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void PageViewTest::doubledSeparatorsReadAsOne()
{
#ifndef Q_OS_WIN
    // The current folder "/" gives "//html/...": a local path, not a host named "html".
    const QUrl url = PageView::localFileUrl(QStringLiteral("//html/a b.htm"));
    QCOMPARE(url.host(), QString());
    QCOMPARE(url.toLocalFile(), QStringLiteral("/html/a b.htm"));
#endif
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PageViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageview.moc"
