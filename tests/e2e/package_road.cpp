// One student's road through the installed Debian package, run by tests/package/package-test.sh
// as a student account (not a CTest test of its own):
//   studentStoresResult  registers the student named in $PACKAGE_ROAD_STUDENT ("First Surname"),
//                        takes the test and checks that exactly one row with that name was added;
//   studentReadsTheory   registers that student and clicks two lectures of the theory viewer, so the
//                        content database is read as a student, in a folder they may not write;
//   resultsKept          checks that the results database at $PACKAGE_ROAD_RESULTS holds a row for
//                        each name in $PACKAGE_ROAD_NAMES (separated by ";").
#include "e2efixture.h"
#include "quizroad.h"
#include "viewerchecks.h"

#include <QFileInfo>
#include <QTest>

using namespace e2e;

class TestPackageRoad : public QObject
{
    Q_OBJECT
private slots:
    void studentStoresResult();
    void studentReadsTheory();
    void resultsKept();
};

namespace {
// The student named in $PACKAGE_ROAD_STUDENT; fails the running test when there is none.
Student namedStudent()
{
    const QStringList name = qEnvironmentVariable("PACKAGE_ROAD_STUDENT").split(QLatin1Char(' '));
    if (name.size() != 2) {
        QTest::qFail("PACKAGE_ROAD_STUDENT must be \"First Surname\"", __FILE__, __LINE__);
        return {};
    }
    return {name.at(0), name.at(1)};
}
} // namespace

void TestPackageRoad::studentStoresResult()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the package is not installed");
    const Student student = namedStudent();
    QVERIFY(!QTest::currentTestFailed());
    const int rowsBefore = static_cast<int>(storedRows().size());

    Session s;
    const Registered road = startRegistered(s, student);
    QVERIFY(road.mainMenu.id);
    const int right = takeTestAndStore(s, road.pid, road.mainMenu);
    QVERIFY(right >= 0);

    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), rowsBefore + 1);
    QCOMPARE(rows.last().fio, student.fullName());
    QCOMPARE(rows.last().prav, right);
}

void TestPackageRoad::studentReadsTheory()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the package is not installed");
    const Student student = namedStudent();
    QVERIFY(!QTest::currentTestFailed());

    Session s;
    const Registered road = startRegistered(s, student);
    QVERIFY(road.mainMenu.id);
    const ViewerDesign& design = theoryViewer();
    WindowInfo viewer = openViewer(s, road.pid, road.mainMenu, design);
    QVERIFY(viewer.id);
    viewer = waitModal(s, viewer, design);
    QVERIFY(!QTest::currentTestFailed());
    clickTwoEntries(s, viewer, design);
    QVERIFY(!QTest::currentTestFailed());
}

void TestPackageRoad::resultsKept()
{
    const QString path = qEnvironmentVariable("PACKAGE_ROAD_RESULTS");
    if (path.isEmpty())
        QSKIP("PACKAGE_ROAD_RESULTS is not set");
    QStringList stored;
    for (const StoredRow& row : storedRows(path))
        stored << row.fio;
    for (const QString& name :
         qEnvironmentVariable("PACKAGE_ROAD_NAMES").split(QLatin1Char(';'), Qt::SkipEmptyParts))
        QVERIFY2(stored.contains(name), qPrintable(QStringLiteral("no row for %1 in %2 (rows: %3)")
                                                       .arg(name, path, stored.join(QStringLiteral(", ")))));
}

QTEST_GUILESS_MAIN(TestPackageRoad)
#include "package_road.moc"
