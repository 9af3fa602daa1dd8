// The early edition's own road, driven through a private X server: in coursebook-early the
// independent-work viewer has "<<" and ">>" that go back and forward, and its list entries can be
// renamed in place; an entry then opens the page of its new name.
#include "roadtest.h"
#include "viewerchecks.h"

#include <QTest>

using namespace e2e;

class TestEarlyEdition : public RoadTest
{
    Q_OBJECT
public:
    TestEarlyEdition()
        : RoadTest(QStringLiteral("coursebook-early"))
    {}

private slots:
    void independentWorkGoesBackAndRenames();
};

namespace {
const Student kStudent{QStringLiteral("Ерлан"), QStringLiteral("Жуматов")};
// The second entry of the early edition's independent-work list.
const QString kSecondEntry = QStringLiteral("2 Ґзіндік шыєаруєа арналєан есептер");

// "<<" (sButton1) and ">>" (sButton2) lie in sPanel3, 254 wide, at the right end of the 41 pixel
// high bottom panel.
QPoint bottomButton(const WindowInfo& viewer, int left, int top)
{
    const QSize size = viewer.geometry.size();
    return QPoint(size.width() - 254 + left + 37, size.height() - 41 + top + 12);
}
} // namespace

void TestEarlyEdition::independentWorkGoesBackAndRenames()
{
    Session s;
    const Registered road = startRegistered(s, kStudent, Until::MainMenu, QStringLiteral("coursebook-early"));
    QVERIFY(road.mainMenu.id);
    Driver& x = s.x();
    const qint64 pid = road.pid;
    const WindowInfo& menu = road.mainMenu;
    const ViewerDesign& design = independentWorkViewer();
    WindowInfo v = openViewer(s, pid, menu, design);
    QVERIFY(v.id);
    v = waitModal(s, v, design);
    QVERIFY(!QTest::currentTestFailed());

    // Entry 1, entry 2, entry 1: the history holds page 1, page 2, page 1.
    const QList<QImage> pages = clickTwoEntries(s, v, design);
    QVERIFY(!QTest::currentTestFailed());
    const QImage& secondPage = pages.at(0);
    const QImage& firstPage = pages.at(1);
    const QRect page = pageArea(v, design);

    x.clickAt(v, bottomButton(v, 37, 7)); // "<<"
    QVERIFY2(x.waitForChange(page, firstPage, kWindowTimeoutMs, 500), "\"<<\" does not go back");
    QVERIFY2(nearlySame(x.waitForStill(page, kWindowTimeoutMs), secondPage),
             "\"<<\" does not show the page before");
    x.clickAt(v, bottomButton(v, 151, 7)); // ">>"
    QVERIFY2(x.waitForChange(page, secondPage, kWindowTimeoutMs, 500), "\">>\" does not go forward");
    QVERIFY2(nearlySame(x.waitForStill(page, kWindowTimeoutMs), firstPage),
             "\">>\" does not show the page after");

    // The first entry (selected) renamed in place to the second one's caption opens that page.
    // A click on it gives the list the focus (and, being a slow second click, may open the editor
    // itself); F2 opens the editor.
    const QRect list = listArea(v, design);
    const QPoint firstEntry(list.left() + 60, list.top() + 6);
    const QImage listBefore = x.waitForStill(list, kWindowTimeoutMs);
    x.click(firstEntry);
    QVERIFY(x.pressKeys(QStringLiteral("F2")));
    QVERIFY2(x.waitForChange(list, listBefore, kWindowTimeoutMs, 10), "the entry's editor does not open");
    x.waitForStill(list, kWindowTimeoutMs, 800);
    QString error;
    QVERIFY2(x.typeText(kSecondEntry, &error), qPrintable(error));
    x.pressKeys(QStringLiteral("Return"));
    x.waitForStill(list, kWindowTimeoutMs);
    x.click(firstEntry);
    QVERIFY2(x.waitForChange(page, firstPage, kWindowTimeoutMs, 500), "the renamed entry opens nothing");
    const QImage renamedPage = x.waitForStill(page, kWindowTimeoutMs);
    QVERIFY2(nearlySame(renamedPage, secondPage), "the renamed entry does not open the page of its new name");
    x.pressKeys(QStringLiteral("Escape")); // a slow second click may have opened the editor again

    closeViewer(s, pid, v, design, CloseBy::CloseBox);
}

QTEST_GUILESS_MAIN(TestEarlyEdition)
#include "tst_e2e_early.moc"
