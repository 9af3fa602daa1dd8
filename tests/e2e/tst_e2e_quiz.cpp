// The road of one test result through the installed programs, driven through a private X server:
// the student registers in the textbook, starts Test from the main menu, answers the fifty
// questions, stores the result, and finds it in the textbook's statistics window.
#include "e2efixture.h"

#include "quizroad.h"

#include <QDate>
#include <QFileInfo>
#include <QTest>

using namespace e2e;

class TestQuizRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void resultIsStoredAndShown();

private:
    InstallationFiles m_files;
};

namespace {
const Student kStudent{QStringLiteral("Айгерім"), QStringLiteral("Нурланова")};
} // namespace

void TestQuizRoad::initTestCase()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the programs are not installed under the build's root (run cmake --install first)");
    QString error;
    QVERIFY2(m_files.snapshot(&error), qPrintable(error));
}

void TestQuizRoad::init()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

void TestQuizRoad::cleanupTestCase()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

void TestQuizRoad::resultIsStoredAndShown()
{
    const int rowsBefore = static_cast<int>(storedRows().size());

    Session s;
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    Driver& x = s.x();
    const qint64 pid = startAndRegister(s, QStringLiteral("coursebook"), kStudent);
    QVERIFY(pid);
    const WindowInfo menu = openMainMenu(s, pid);
    QVERIFY(menu.id);
    const int expectedRight = takeTestAndStore(s, pid, menu);
    QVERIFY(expectedRight >= 0);

    // One new row, with the candidate identity, the counts, the grade and today's date.
    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), rowsBefore + 1);
    const StoredRow& row = rows.last();
    QCOMPARE(row.fio, kStudent.firstName + QLatin1Char(' ') + kStudent.surname);
    QCOMPARE(row.prav, expectedRight);
    QCOMPARE(row.nePrav, 50 - expectedRight);
    QCOMPARE(row.ocenka, 4); // 38 right answers
    QCOMPARE(row.data.left(10), QDate::currentDate().toString(Qt::ISODate));

    // Back in the textbook: the main menu closed, the hub's "Статистика" shows the row.
    x.requestClose(menu);
    const WindowInfo hub = s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window"));
    QVERIFY(hub.id);
    x.clickAt(hub, centreOf(82, 60, 211, 33));
    const WindowInfo stats =
        s.waitFor(matching(designs::statistics, pid), QStringLiteral("the statistics window"));
    QVERIFY(stats.id);
    const QRect grid(stats.toRoot(QPoint(0, 0)), QSize(stats.geometry.width(), stats.geometry.height() - 61));
    x.waitForStill(grid, kWindowTimeoutMs);
    // Into the grid (below the filter bar, just above the panel), then the first column of the
    // last row, copied to the clipboard.
    x.clickAt(stats, QPoint(120, stats.geometry.height() - 61 - 12));
    x.pressKeys(QStringLiteral("ctrl+End"));
    x.pressKeys(QStringLiteral("Home"));
    x.pressKeys(QStringLiteral("ctrl+c"));
    const QString expected = row.fio;
    QString copied;
    QTRY_COMPARE_WITH_TIMEOUT((copied = x.clipboardText()), expected, kWindowTimeoutMs);
}

QTEST_GUILESS_MAIN(TestQuizRoad)
#include "tst_e2e_quiz.moc"
