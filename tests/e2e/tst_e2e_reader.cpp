// The reader's road through the installed textbook, under openbox as students meet it: each part
// of the course opened from the main menu by keyboard, and what the reader left (the page, the
// zoom, the window's place, a bookmark) found again at the next start. And registration typed
// with Tab from box to box.
#include "roadtest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTest>

using namespace e2e;

class TestReaderRoad : public RoadTest
{
    Q_OBJECT
private slots:
    void everyPartFromTheMainMenuByKeyboard_data();
    void everyPartFromTheMainMenuByKeyboard();
    void placeKeptAcrossStarts();
    void bookmarkKeptAcrossStarts();
    void registrationTabOrderTypesEachField();
};

namespace {
const Student kReader{QStringLiteral("Дана"), QStringLiteral("Серикова")};


// What the program keeps for the account, read from its settings file in the session's own
// configuration folder.
QString kept(Session& s, const QString& program, const QString& key)
{
    const QString file =
        s.configFolder() + QStringLiteral("/coursebook/") + program + QStringLiteral(".conf");
    if (!QFile::exists(file))
        return QString();
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(key).toString();
}

bool waitKept(Session& s, const QString& program, const QString& key, const QString& expected)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kWindowTimeoutMs) {
        if (kept(s, program, key) == expected)
            return true;
        QTest::qWait(100);
    }
    QTest::qFail(qPrintable(QStringLiteral("%1 keeps %2 = \"%3\", not \"%4\"")
                                .arg(program, key, kept(s, program, key), expected)),
                 __FILE__, __LINE__);
    return false;
}

// Closes the viewer, the main menu and the title window, and waits for the program to end.
void quit(Session& s, qint64 pid, const WindowInfo& viewer, const WindowInfo& menu)
{
    s.x().requestClose(viewer);
    s.waitGone(matching(theoryViewer().window, pid), QStringLiteral("the theory viewer"));
    s.x().requestClose(menu);
    const WindowInfo title =
        s.waitFor(matching(designs::titleWindow, pid), QStringLiteral("the title window"));
    if (!title.id)
        return;
    s.x().requestClose(title);
    QElapsedTimer timer;
    timer.start();
    while (Session::isRunning(pid) && timer.elapsed() < kWindowTimeoutMs)
        QTest::qWait(50);
    if (Session::isRunning(pid))
        QTest::qFail("the textbook did not end when its title window was closed", __FILE__, __LINE__);
}

QImage stillPage(Session& s, const WindowInfo& viewer)
{
    return s.x().waitForStill(pageArea(viewer, theoryViewer()), kWindowTimeoutMs, 500);
}
} // namespace

void TestReaderRoad::everyPartFromTheMainMenuByKeyboard_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("coursebook") << "coursebook";
    QTest::newRow("coursebook-early") << "coursebook-early";
}

// Tab from "Теориялык болім" to the list of parts beside it, Enter opens the list, the arrows
// choose a part and Enter opens it in the theory viewer. The page the viewer keeps for that part
// says which page it showed.
void TestReaderRoad::everyPartFromTheMainMenuByKeyboard()
{
    QFETCH(QString, program);
    const struct
    {
        const char* part;
        QString page;
    } parts[] = {{"lectures", QStringLiteral("1 Анықталмаған интеграл.htm")},
                 {"labs", QStringLiteral("Зертханалық жұмыс 1.htm")},
                 {"glossary", QStringLiteral("Глоссарий.htm")},
                 {"exam-questions", QStringLiteral("Перечень вопросов к экзамену.htm")},
                 {"bibliography", QStringLiteral("Список  литературы .htm")}};

    Session s(true);
    const Registered road = startRegistered(s, kReader, Until::MainMenu, program);
    QVERIFY(road.mainMenu.id);
    QVERIFY(pressIn(s, road.mainMenu, {QStringLiteral("Tab")}));
    QList<QImage> pages;
    for (int i = 0; i < 5; ++i) {
        // The focus stays on the list of parts when the viewer closes.
        QStringList keys{QStringLiteral("Return")};
        keys << QStringList(i + 1, QStringLiteral("Down")) << QStringLiteral("Return");
        QVERIFY(pressIn(s, road.mainMenu, keys));
        const WindowInfo viewer =
            s.waitFor(matching(theoryViewer().window, road.pid), QStringLiteral("the theory viewer"));
        QVERIFY(viewer.id);
        QVERIFY(waitKept(s, program, QStringLiteral("parts/%1/page").arg(QLatin1String(parts[i].part)),
                         parts[i].page));
        const QImage page = stillPage(s, viewer);
        for (const QImage& other : pages)
            QVERIFY2(!nearlySame(page, other), parts[i].part);
        pages << page;
        s.x().requestClose(viewer);
        s.waitGone(matching(theoryViewer().window, road.pid), QStringLiteral("the theory viewer"));
        QVERIFY(!QTest::currentTestFailed());
    }
}

// The second lecture (Down in the tree), zoomed in twice, in a viewer moved elsewhere: after quitting and
// starting again the viewer opens there, on that page, at that zoom.
void TestReaderRoad::placeKeptAcrossStarts()
{
    Session s(true);
    Registered road = startRegistered(s, kReader);
    QVERIFY(road.mainMenu.id);
    WindowInfo viewer = openViewer(s, road.pid, road.mainMenu, theoryViewer());
    QVERIFY(viewer.id);
    const QImage first = stillPage(s, viewer);
    // The tree has the focus: Down shows the next section.
    QVERIFY(pressIn(s, viewer, {QStringLiteral("Down")}));
    QVERIFY(s.x().waitForChange(pageArea(viewer, theoryViewer()), first, kWindowTimeoutMs));
    QVERIFY(waitKept(s, QStringLiteral("coursebook"), QStringLiteral("parts/lectures/page"),
                     QStringLiteral("2 Функциялар кластарын интегралдау.htm")));
    const QImage unzoomed = stillPage(s, viewer);
    QVERIFY(pressIn(s, viewer, {QStringLiteral("ctrl+equal"), QStringLiteral("ctrl+equal")}));
    QVERIFY(waitKept(s, QStringLiteral("coursebook"), QStringLiteral("view/zoom"), QStringLiteral("1.25")));
    QVERIFY(s.x().waitForChange(pageArea(viewer, theoryViewer()), unzoomed, kWindowTimeoutMs));

    const QPoint before = viewer.geometry.topLeft();
    s.x().moveWindow(viewer, before + QPoint(-120, 90));
    QElapsedTimer timer;
    timer.start();
    while (s.x().refresh(viewer).geometry.topLeft() == before && timer.elapsed() < kWindowTimeoutMs)
        QTest::qWait(50);
    viewer = s.x().refresh(viewer);
    QVERIFY(viewer.geometry.topLeft() != before);
    const QImage zoomed = stillPage(s, viewer);
    quit(s, road.pid, viewer, road.mainMenu);
    QVERIFY(!QTest::currentTestFailed());

    road = startRegistered(s, kReader);
    QVERIFY(road.mainMenu.id);
    const WindowInfo again = openViewer(s, road.pid, road.mainMenu, theoryViewer());
    QVERIFY(again.id);
    // The window manager may place the frame a pixel or two apart; the size is the one left.
    QCOMPARE(again.geometry.size(), viewer.geometry.size());
    QVERIFY2((again.geometry.topLeft() - viewer.geometry.topLeft()).manhattanLength() <= 4,
             qPrintable(again.describe() + QStringLiteral(" / ") + viewer.describe()));
    QVERIFY2(nearlySame(stillPage(s, again), zoomed), "the page or its zoom is not as it was left");
    QVERIFY(!nearlySame(zoomed, unzoomed));
}

// A bookmark of the second lecture, made with Ctrl+D, opens it from the Закладки menu after the
// next start, when another part is shown.
void TestReaderRoad::bookmarkKeptAcrossStarts()
{
    Session s(true);
    Registered road = startRegistered(s, kReader);
    QVERIFY(road.mainMenu.id);
    WindowInfo viewer = openViewer(s, road.pid, road.mainMenu, theoryViewer());
    QVERIFY(viewer.id);
    const QImage first = stillPage(s, viewer);
    QVERIFY(pressIn(s, viewer, {QStringLiteral("Down")}));
    QVERIFY(s.x().waitForChange(pageArea(viewer, theoryViewer()), first, kWindowTimeoutMs));
    const QImage marked = stillPage(s, viewer);
    QVERIFY(pressIn(s, viewer, {QStringLiteral("ctrl+d")}));
    QVERIFY(waitKept(s, QStringLiteral("coursebook"), QStringLiteral("bookmarks/1/page"),
                     QStringLiteral("2 Функциялар кластарын интегралдау.htm")));
    quit(s, road.pid, viewer, road.mainMenu);
    QVERIFY(!QTest::currentTestFailed());

    road = startRegistered(s, kReader);
    QVERIFY(road.mainMenu.id);
    viewer = openViewer(s, road.pid, road.mainMenu, theoryViewer());
    QVERIFY(viewer.id);
    QVERIFY(nearlySame(stillPage(s, viewer), marked));
    QVERIFY(pressIn(s, viewer, {QStringLiteral("ctrl+3")})); // the glossary
    QVERIFY(s.x().waitForChange(pageArea(viewer, theoryViewer()), marked, kWindowTimeoutMs));
    stillPage(s, viewer);
    // F10 opens the menu bar; the fourth menu is Закладки, its last item the bookmark.
    QVERIFY(pressIn(s, viewer,
                    {QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Right"),
                     QStringLiteral("Right"), QStringLiteral("Up"), QStringLiteral("Return")}));
    QElapsedTimer timer;
    timer.start();
    while (!nearlySame(stillPage(s, viewer), marked) && timer.elapsed() < kWindowTimeoutMs)
        QTest::qWait(100);
    QVERIFY2(nearlySame(stillPage(s, viewer), marked), "the bookmark did not open its page");
}

// First name, Tab, surname, Tab, specialty, Tab, course, Tab to "OK", Space: each text lands in its
// own field of the new Users.db record.
void TestReaderRoad::registrationTabOrderTypesEachField()
{
    Session s(true);
    s.start();
    QVERIFY(!QTest::currentTestFailed());
    const qint64 pid = s.launch(QStringLiteral("coursebook"));
    QVERIFY(pid);
    const WindowInfo title =
        s.waitFor(matching(designs::titleWindow, pid), QStringLiteral("the title window"));
    QVERIFY(title.id);
    s.x().clickAt(title, centreOf(112, 272, 249, 73)); // "Тіркелу"
    const WindowInfo reg =
        s.waitFor(matching(designs::registration, pid), QStringLiteral("the registration window"));
    QVERIFY(reg.id);
    const QString usersFile = rootPath(QStringLiteral("Data/Users.db"));
    const qint64 before = QFileInfo(usersFile).size();

    s.x().clickAt(reg, centreOf(136, 8, 128, 21)); // the first name, Edit1
    QString error;
    const QStringList fields{QStringLiteral("Дана"), QStringLiteral("Серикова"), QStringLiteral("Математика"),
                             QStringLiteral("3")};
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            QVERIFY(pressIn(s, reg, {QStringLiteral("Tab")}));
        QVERIFY2(s.x().typeText(fields[i], &error), qPrintable(error));
    }
    QVERIFY(pressIn(s, reg, {QStringLiteral("Tab"), QStringLiteral("space")}));
    const WindowInfo question =
        s.waitFor(registrationQuestion(pid), QStringLiteral("the registration question"));
    QVERIFY(question.id);
    QVERIFY(pressIn(s, question, {QStringLiteral("Return")}));
    QVERIFY(s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window")).id);

    QFile users(usersFile);
    QVERIFY(users.open(QIODevice::ReadOnly));
    const QByteArray all = users.readAll();
    QCOMPARE(all.size(), before + 119);
    const QByteArray record = all.right(119);
    QStringDecoder cp1251("windows-1251");
    auto shortString = [&](int offset) {
        return QString(cp1251(record.mid(offset + 1, static_cast<unsigned char>(record[offset]))));
    };
    QCOMPARE(shortString(42), QStringLiteral("Серикова Дана"));
    QCOMPARE(shortString(93), QStringLiteral("Математика"));
    QCOMPARE(int(static_cast<unsigned char>(record[114])), 3);
}

QTEST_GUILESS_MAIN(TestReaderRoad)
#include "tst_e2e_reader.moc"
