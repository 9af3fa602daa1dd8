// The student's road through the installed textbook, driven through a private X server as a person
// does: registration, the hub, the main menu, and each of its three page viewers opened first in
// a fresh run.
#include "roadtest.h"
#include "viewerchecks.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include "files.h"

using namespace e2e;

class TestStudentRoad : public RoadTest
{
    Q_OBJECT
private slots:
    void registrationGivesStandIns();
    void viewerOpenedFirst_data();
    void viewerOpenedFirst();
};

namespace {
const ViewerDesign* viewerByKey(const QString& key)
{
    for (const ViewerDesign* d : {&theoryViewer(), &independentWorkViewer(), &supplementaryViewer()}) {
        if (key == QLatin1String(d->key))
            return d;
    }
    return nullptr;
}

const Student kStudent{QStringLiteral("Дана"), QStringLiteral("Серикова")};
} // namespace

void TestStudentRoad::registrationGivesStandIns()
{
    // A Kazakh letter that Windows-1251 lacks is typed; its Russian stand-in is stored.
    Session s;
    QVERIFY(startRegistered(s, {QStringLiteral("Әлия"), kStudent.surname}, Until::Hub).pid);
    QStringEncoder cp1251("windows-1251");
    const QByteArray expected = cp1251(QStringLiteral("Алия ") + kStudent.surname);
    QCOMPARE(cbtest::readAll(rootPath(QStringLiteral("Users.log"))), expected);
}

void TestStudentRoad::viewerOpenedFirst_data()
{
    QTest::addColumn<QString>("viewer");
    for (const ViewerDesign* d : {&theoryViewer(), &independentWorkViewer(), &supplementaryViewer()})
        QTest::newRow(d->key) << QString::fromLatin1(d->key);
}

void TestStudentRoad::viewerOpenedFirst()
{
    QFETCH(QString, viewer);
    const ViewerDesign& design = *viewerByKey(viewer);

    Session s;
    const Registered road = startRegistered(s, kStudent);
    QVERIFY(road.mainMenu.id);
    const qint64 pid = road.pid;
    const WindowInfo& menu = road.mainMenu;
    // The candidate identity: first name, a space, the surname, in Windows-1251.
    QStringDecoder cp1251("windows-1251");
    QCOMPARE(QString(cp1251(cbtest::readAll(rootPath(QStringLiteral("Users.log"))))), kStudent.fullName());

    // First opening: answers, closes by its close box.
    WindowInfo v = openViewer(s, pid, menu, design);
    QVERIFY(v.id);
    v = checkViewerAnswers(s, pid, menu, v, design, otherThan(design));
    QVERIFY(!QTest::currentTestFailed());
    closeViewer(s, pid, v, design, CloseBy::CloseBox);
    QVERIFY(!QTest::currentTestFailed());

    // The main menu is clickable again: the viewer opens a second time, and closes by File, Exit.
    v = openViewer(s, pid, menu, design);
    QVERIFY(v.id);
    v = checkViewerAnswers(s, pid, menu, v, design, otherThan(design));
    QVERIFY(!QTest::currentTestFailed());
    closeViewer(s, pid, v, design, CloseBy::FileMenuExit);
    QVERIFY(!QTest::currentTestFailed());

    // Closing the main menu brings back the title and hub windows.
    s.x().requestClose(menu);
    QVERIFY(s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window")).id);
    QVERIFY(s.waitFor(matching(designs::titleWindow, pid), QStringLiteral("the title window")).id);
    s.waitGone(matching(designs::mainMenu, pid), QStringLiteral("the main menu"));
}

QTEST_GUILESS_MAIN(TestStudentRoad)
#include "tst_e2e_student.moc"
