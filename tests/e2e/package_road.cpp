// One student's road through the installed Debian package, run by tests/package/package-test.sh
// as a student account (not a CTest test of its own):
//   studentStoresResult  registers the student named in $PACKAGE_ROAD_STUDENT ("First Surname"),
//                        takes the test and checks that exactly one row with that name and count was
//                        added (other students may store theirs at the same time);
//   studentReadsTheory   registers that student and clicks two lectures of the theory viewer, so the
//                        content database is read as a student, in a folder they may not write;
//   teacherSearches      registers and searches the course in the theory viewer, as the teacher
//                        named in $PACKAGE_ROAD_STUDENT, until the result list shows;
//   teacherSetsFirstPassword  with no administrator password yet, signs in as "Kepla" from the hub,
//                        sets $PACKAGE_ROAD_PASSWORD twice in the set-up, and signs in with it again;
//   resultsKept          checks that the results database at $PACKAGE_ROAD_RESULTS holds a row for
//                        each name in $PACKAGE_ROAD_NAMES (separated by ";").
#include "adminroad.h"
#include "e2efixture.h"
#include "quizroad.h"
#include "viewerchecks.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace e2e;

class TestPackageRoad : public QObject
{
    Q_OBJECT
private slots:
    void studentStoresResult();
    void studentReadsTheory();
    void teacherSearches();
    void teacherSetsFirstPassword();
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
    QVERIFY(rows.size() >= rowsBefore + 1);
    QStringList added;
    int mine = 0;
    for (qsizetype i = rowsBefore; i < rows.size(); ++i) {
        added << QStringLiteral("%1 (%2)").arg(rows.at(i).fio).arg(rows.at(i).prav);
        mine += rows.at(i).fio == student.fullName() && rows.at(i).prav == right;
    }
    QVERIFY2(mine == 1, qPrintable(QStringLiteral("rows added: %1; %2 with %3 right expected once")
                                       .arg(added.join(QStringLiteral(", ")), student.fullName())
                                       .arg(right)));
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

void TestPackageRoad::teacherSearches()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the package is not installed");
    const Student teacher = namedStudent();
    QVERIFY(!QTest::currentTestFailed());

    Session s(true);
    const Registered road = startRegistered(s, teacher);
    QVERIFY(road.mainMenu.id);
    const ViewerDesign& design = theoryViewer();
    const WindowInfo viewer = openViewer(s, road.pid, road.mainMenu, design);
    QVERIFY(viewer.id);
    Driver& x = s.x();
    const QRect list = listArea(viewer, design);
    x.waitForStill(pageArea(viewer, design), kWindowTimeoutMs, 1000);
    const QImage tree = x.waitForStill(list, kWindowTimeoutMs, 500);
    QVERIFY(x.pressKeys(QStringLiteral("ctrl+shift+f")));
    QString error;
    QVERIFY2(x.typeText(QStringLiteral("кобейтінді"), &error), qPrintable(error));
    if (!x.waitForChange(list, tree, kWindowTimeoutMs, 200))
        QFAIL(qPrintable(QStringLiteral("no result list in the tree's place; screenshot %1")
                             .arg(s.screenshot(QStringLiteral("package-search-no-results")))));
}

void TestPackageRoad::teacherSetsFirstPassword()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the package is not installed");
    const Student teacher = namedStudent();
    const QString password = qEnvironmentVariable("PACKAGE_ROAD_PASSWORD");
    QVERIFY2(!password.isEmpty(), "PACKAGE_ROAD_PASSWORD is not set");
    QVERIFY(!QTest::currentTestFailed());

    Session s;
    const qint64 pid = startRegistered(s, teacher, Until::Hub).pid;
    QVERIFY(pid);
    const WindowInfo signIn = openSignIn(s, pid);
    QVERIFY(signIn.id);
    setUpPassword(s, pid, signIn, password);
    QVERIFY(!QTest::currentTestFailed());
    WindowInfo admin = s.waitFor(matching(designs::admin, pid), QStringLiteral("the administrator window"));
    QVERIFY(admin.id);
    QFile stored(rootPath(QStringLiteral("pas.log")));
    QVERIFY2(stored.open(QIODevice::ReadOnly), "pas.log was not written where the package's link points");
    QVERIFY(stored.readAll().startsWith("$argon2id$"));

    // Signed in again with it, once the administrator window is closed.
    s.x().requestClose(admin);
    s.waitGone(matching(designs::admin, pid), QStringLiteral("the administrator window"));
    QVERIFY(!QTest::currentTestFailed());
    admin = signInWith(s, pid, signIn, password, QStringLiteral("the first password"));
    QVERIFY(admin.id);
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
