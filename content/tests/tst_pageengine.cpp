// The engine module, loaded the first time a page is shown, in a program that does not link the
// browser engine itself.
#include "anchors.h"
#include "contentfixture.h"
#include "files.h"
#include "messages.h"
#include "pageengine.h"
#include "pageengineloader.h"
#include "pageview.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The engine's warnings about being started too late (the page scheme, the shared GL context).
QStringList lateWarnings;
// Qt's handler from before keepLateWarnings went in; keepLateWarnings forwards every message to
// it, so it must be set before that handler is installed.
QtMessageHandler previousHandler = nullptr;

// Keeps any message mentioning "Too late" (in any case) or "initialized from a plugin", and still
// passes every message on so the usual output is not lost.
void keepLateWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("Too late"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("initialized from a plugin")))
        lateWarnings << text;
    previousHandler(type, context, text);
}
} // namespace

class PageEngineTest : public QObject
{
    Q_OBJECT
private slots:
    void missingOrForeignModuleGivesMessage_data();
    void missingOrForeignModuleGivesMessage();
    void moduleShowsPagesWhenLoadedLate();
};

// Two rows: a file that is never written, and a file holding plain text that no loader can take as
// a library.
void PageEngineTest::missingOrForeignModuleGivesMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QStringLiteral("none.so") << QByteArray();
    QTest::newRow("not a library") << QStringLiteral("coursebook-pages.so") << QByteArray("not a module");
}

// An empty content leaves the file uncreated, which gives the missing row.
void PageEngineTest::missingOrForeignModuleGivesMessage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    if (!content.isEmpty())
        cbtest::writeAll(file, content);
    QString error;
    QVERIFY(!cb::pageengine::loadEngine({file}, &error));
    // Both rows must give the same PageEngineMissing text, with the path in native separators
    // filled in.
    QCOMPARE(error, cb::msg::text(cb::msg::Id::PageEngineMissing).arg(QDir::toNativeSeparators(file)));
}

void PageEngineTest::moduleShowsPagesWhenLoadedLate()
{
    QTemporaryDir dir;
    const cb::Anchors anchors(dir.path(), dir.filePath(QStringLiteral("prog")),
                              dir.filePath(QStringLiteral("cur")));
    QVERIFY(QDir().mkpath(anchors.programPageFolder()));
    cbtest::writeAll(anchors.programPage(QStringLiteral("a")),
                     "<html><head><title>A</title></head><body>page a</body></html>");
    // The handler goes in before the view exists, so warnings raised while the engine starts on
    // show are caught; it is put back only after the load has ended.
    previousHandler = qInstallMessageHandler(keepLateWarnings);
    cb::PageView view;
    view.setAnchors(anchors);
    view.navigate(anchors.programPage(QStringLiteral("a")));
    // The spy is made before show(), the call that starts the engine and the waiting load.
    QSignalSpy finished(&view, &cb::PageView::loadFinished);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Exposure is enough for the engine widget to exist.
    QVERIFY(view.engineWidget());
    QVERIFY(finished.wait(20000));
    qInstallMessageHandler(previousHandler);
    // The first report's flag must be true: the page loaded, not the engine's error page.
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(view.url().scheme(), QStringLiteral("coursebook-page"));
    // On failure the kept warnings are printed one per line.
    QVERIFY2(lateWarnings.isEmpty(), qPrintable(lateWarnings.join(QLatin1Char('\n'))));
}

int main(int argc, char** argv)
{
    // Set before the application object is made; the test above expects no warning about the
    // shared GL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PageEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageengine.moc"
