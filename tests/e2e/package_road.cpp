// One student's road through the installed Debian package, run by tests/package/package-test.sh
// as a student account (not a CTest test of its own):
//   studentStoresResult  registers the student named in $PACKAGE_ROAD_STUDENT ("First Surname"),
//                        takes the test and checks that exactly one row with that name was added;
//   resultsKept          checks that the results database at $PACKAGE_ROAD_RESULTS holds a row for
//                        each name in $PACKAGE_ROAD_NAMES (separated by ";").
#include "e2efixture.h"
#include "quizroad.h"

#include <QFileInfo>
#include <QTest>

using namespace e2e;

class TestPackageRoad : public QObject
{
    Q_OBJECT
private slots:
    void studentStoresResult();
    void resultsKept();
};

void TestPackageRoad::studentStoresResult()
{
    if (!QFileInfo::exists(rootPath(QStringLiteral("coursebook"))))
        QSKIP("the package is not installed");
    const QStringList name = qEnvironmentVariable("PACKAGE_ROAD_STUDENT").split(QLatin1Char(' '));
    QVERIFY2(name.size() == 2, "PACKAGE_ROAD_STUDENT must be \"First Surname\"");
    const Student student{name.at(0), name.at(1)};
    const int rowsBefore = static_cast<int>(storedRows().size());

    Session s;
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    const qint64 pid = startAndRegister(s, QStringLiteral("coursebook"), student);
    QVERIFY(pid);
    const WindowInfo menu = openMainMenu(s, pid);
    QVERIFY(menu.id);
    const int right = takeTestAndStore(s, pid, menu);
    QVERIFY(right >= 0);

    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), rowsBefore + 1);
    QCOMPARE(rows.last().fio, student.firstName + QLatin1Char(' ') + student.surname);
    QCOMPARE(rows.last().prav, right);
}

void TestPackageRoad::resultsKept()
{
    const QString path = qEnvironmentVariable("PACKAGE_ROAD_RESULTS");
    if (path.isEmpty())
        QSKIP("PACKAGE_ROAD_RESULTS is not set");
    QStringList stored;
    for (const StoredRow& row : storedRows(path))
        stored << row.fio;
    for (const QString& name : qEnvironmentVariable("PACKAGE_ROAD_NAMES").split(QLatin1Char(';'), Qt::SkipEmptyParts))
        QVERIFY2(stored.contains(name), qPrintable(QStringLiteral("no row for %1 in %2 (rows: %3)")
                                                       .arg(name, path, stored.join(QStringLiteral(", ")))));
}

QTEST_GUILESS_MAIN(TestPackageRoad)
#include "package_road.moc"
