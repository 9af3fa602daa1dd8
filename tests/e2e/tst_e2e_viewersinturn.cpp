// The three page viewers of the installed textbook opened in turn in one run, driven through a
// private X server, on a bare server and under the openbox window manager, since that is how
// people meet these windows.
#include "e2efixture.h"
#include "viewerchecks.h"

#include <QFileInfo>
#include <QTest>

using namespace e2e;

class TestViewersInTurn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void allViewersInTurn_data();
    void allViewersInTurn();

private:
    InstallationFiles m_files;
};

void TestViewersInTurn::initTestCase()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the programs are not installed under the build's root (run cmake --install first)");
    QString error;
    QVERIFY2(m_files.snapshot(&error), qPrintable(error));
}

void TestViewersInTurn::init()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

void TestViewersInTurn::cleanupTestCase()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

void TestViewersInTurn::allViewersInTurn_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("bare X server") << false;
    QTest::newRow("openbox") << true;
}

void TestViewersInTurn::allViewersInTurn()
{
    QFETCH(bool, windowManager);
    Session s(windowManager);
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    const qint64 pid = startAndRegister(s, QStringLiteral("coursebook"),
                                        {QStringLiteral("Дана"), QStringLiteral("Серикова")});
    QVERIFY(pid);
    const WindowInfo menu = openMainMenu(s, pid);
    QVERIFY(menu.id);

    // Each viewer answers and closes, by its close box and by File, Exit in turn.
    CloseBy way = CloseBy::CloseBox;
    for (const ViewerDesign* d : {&theoryViewer(), &independentWorkViewer(), &supplementaryViewer()}) {
        WindowInfo v = openViewer(s, pid, menu, *d);
        QVERIFY(v.id);
        v = checkViewerAnswers(s, pid, menu, v, *d, otherThan(*d));
        QVERIFY(!QTest::currentTestFailed());
        closeViewer(s, pid, v, *d, way);
        QVERIFY(!QTest::currentTestFailed());
        way = way == CloseBy::CloseBox ? CloseBy::FileMenuExit : CloseBy::CloseBox;
    }
}

QTEST_GUILESS_MAIN(TestViewersInTurn)
#include "tst_e2e_viewersinturn.moc"
