// The three page viewers of the installed textbook opened in turn in one run, driven through a
// private X server, on a bare server and under the openbox window manager, since that is how
// people meet these windows.
#include "roadtest.h"
#include "viewerchecks.h"

#include <QTest>

using namespace e2e;

class TestViewersInTurn : public RoadTest
{
    Q_OBJECT
private slots:
    void allViewersInTurn_data();
    void allViewersInTurn();
};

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
    const Registered road = startRegistered(s, {QStringLiteral("Дана"), QStringLiteral("Серикова")});
    QVERIFY(road.mainMenu.id);
    const qint64 pid = road.pid;
    const WindowInfo& menu = road.mainMenu;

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
