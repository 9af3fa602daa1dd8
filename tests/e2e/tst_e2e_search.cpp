// The whole-course search of the installed textbook, driven through a private X server under
// openbox as a person does: the theory viewer's search box (Ctrl+Shift+F), a word typed with the
// Russian stand-in letters, the first result chosen with Enter, and its page shown with the word's
// matches marked by the page's find; Escape brings the tree back as it was.
#include "roadtest.h"

#include <QElapsedTimer>
#include <QTest>

using namespace e2e;

class TestSearchRoad : public RoadTest
{
    Q_OBJECT
private slots:
    void foundPageShowsWordMarked();
};

namespace {
// Pixels of the page's find marks: the engine paints the current match orange and the others
// yellow; the course's style uses neither.
int findMarkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            const bool orange = r >= 235 && g >= 130 && g <= 170 && b <= 80;
            const bool yellow = r >= 235 && g >= 235 && b <= 60;
            count += orange || yellow;
        }
    }
    return count;
}

// Polls the page area until the find marks show; false at the deadline.
bool waitForFindMarks(Driver& x, const QRect& area, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (findMarkPixels(x.grab(area)) >= 40)
            return true;
        QTest::qWait(100);
    }
    return false;
}
} // namespace

void TestSearchRoad::foundPageShowsWordMarked()
{
    Session s(true);
    const Registered road = startRegistered(s, {QStringLiteral("Дана"), QStringLiteral("Серикова")});
    QVERIFY(road.mainMenu.id);
    const ViewerDesign& design = theoryViewer();
    const WindowInfo viewer = openViewer(s, road.pid, road.mainMenu, design);
    QVERIFY(viewer.id);
    Driver& x = s.x();
    const QRect page = pageArea(viewer, design);
    const QRect list = listArea(viewer, design);

    // The first lecture's page, unmarked; the tree beside it.
    const QImage firstPage = x.waitForStill(page, kWindowTimeoutMs, 1000);
    QCOMPARE(findMarkPixels(firstPage), 0);
    const QImage tree = x.waitForStill(list, kWindowTimeoutMs, 500);

    // "көбейтінді" typed with the stand-in о for ө: only the page on integration by parts has it,
    // in its body.
    QVERIFY(x.pressKeys(QStringLiteral("ctrl+shift+f")));
    QString error;
    QVERIFY2(x.typeText(QStringLiteral("кобейтінді"), &error), qPrintable(error));
    if (!x.waitForChange(list, tree, kWindowTimeoutMs, 200))
        QFAIL(qPrintable(QStringLiteral("no result list in the tree's place; screenshot %1")
                             .arg(s.screenshot(QStringLiteral("search-no-results")))));
    x.waitForStill(list, kWindowTimeoutMs, 500);

    QVERIFY(x.pressKeys(QStringLiteral("Return")));
    if (!x.waitForChange(page, firstPage, kWindowTimeoutMs, 500))
        QFAIL(qPrintable(QStringLiteral("choosing the result shows no page; screenshot %1")
                             .arg(s.screenshot(QStringLiteral("search-no-page")))));
    if (!waitForFindMarks(x, page, kWindowTimeoutMs))
        QFAIL(qPrintable(QStringLiteral("the found page shows no marked word; screenshot %1")
                             .arg(s.screenshot(QStringLiteral("search-no-marks")))));

    // Escape in the box: the tree is back as it was.
    const QImage results = x.grab(list);
    QVERIFY(x.pressKeys(QStringLiteral("Escape")));
    if (!x.waitForChange(list, results, kWindowTimeoutMs, 200))
        QFAIL(qPrintable(QStringLiteral("Escape leaves the results; screenshot %1")
                             .arg(s.screenshot(QStringLiteral("search-escape")))));
    const QImage treeAgain = x.waitForStill(list, kWindowTimeoutMs, 500);
    if (!nearlySame(treeAgain, tree)) {
        tree.save(QStringLiteral("e2e-screenshots/search-tree-before.png"));
        treeAgain.save(QStringLiteral("e2e-screenshots/search-tree-after.png"));
        QFAIL(qPrintable(QStringLiteral("the tree is not as it was: %1 pixels differ; screenshot %2")
                             .arg(differingPixels(tree, treeAgain))
                             .arg(s.screenshot(QStringLiteral("search-tree-changed")))));
    }
}

QTEST_GUILESS_MAIN(TestSearchRoad)
#include "tst_e2e_search.moc"
