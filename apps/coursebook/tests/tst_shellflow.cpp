/*
 * Drives the shell windows of a started textbook through clicks, keys and signals, and checks
 * which windows show, hide, close or open, and in what order. Each test builds a throwaway
 * installation in a temporary directory, constructs a Coursebook over it and calls start. Only
 * then does it look windows up by object name, either one at a time through topLevel or all at
 * once through Shell. whileModal runs a check inside the event loop that opening a modal window
 * spins, and VisibilityLog records show and hide events so their order can be compared. Several
 * tests hide every top-level widget at the end, so the next data row starts with nothing on
 * screen.
 */
#include "coursebook.h"
#include "edition.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "registrationwindow.h"
#include "schema.h"
#include "toplevel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace cb;

namespace {
QPushButton* button(QWidget* window, const char* name)
{
    // Searches all descendants, not only direct children, and gives null when no push button has
    // that object name.
    return window->findChild<QPushButton*>(QLatin1String(name));
}

// Prepares an installation in dir: content database and question file.
void makeInstallation(const QTemporaryDir& dir, bool questionFile = true)
{
    QVERIFY(schema::ensureContentDatabase(dir.filePath(QStringLiteral("MDB.mdb"))));
    // With questionFile false, test.txt is left out so a start without the question file can be
    // tested.
    if (questionFile) {
        QFile f(dir.filePath(QStringLiteral("test.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

using cbtest::topLevel;

// The shell windows of a started textbook, found by their object names.
struct Shell
{
    // Each member is looked up when a Shell is constructed, so a Shell must be built only after
    // the windows exist. A pointer stays null if its window was not found.
    QWidget* title = topLevel(QStringLiteral("TForm2"));
    QWidget* hub = topLevel(QStringLiteral("TForm3"));
    QWidget* mainMenu = topLevel(QStringLiteral("TForm4"));
    QWidget* about = topLevel(QStringLiteral("TForm5"));
    // qobject_cast gives null if TAddUser is not a RegistrationWindow, which found() then reports.
    RegistrationWindow* registration =
        qobject_cast<RegistrationWindow*>(topLevel(QStringLiteral("TAddUser")));

    bool found() const { return title && hub && mainMenu && about && registration; }
};

// Records, in order, which of the watched windows were shown and hidden.
class VisibilityLog : public QObject
{
public:
    // Events are only observed: eventFilter returns false, so the window still handles them as
    // before.
    void watch(QWidget* window) { window->installEventFilter(this); }
    // Returns the entries so far and clears the log, so each take covers only what happened since
    // the previous one.
    QStringList take() { return std::exchange(m_entries, {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            m_entries << (event->type() == QEvent::Show ? "show " : "hide ") + watched->objectName();
        return false;
    }

private:
    QStringList m_entries;
};

Anchors anchorsIn(const QTemporaryDir& dir)
{
    return Anchors(dir.path(), dir.path(), dir.path());
}

// Runs check while the modal window opened by trigger is up, then closes that window.
void whileModal(QWidget* modal, const std::function<void()>& trigger, const std::function<void()>& check)
{
    bool checked = false;
    // The zero-delay timer fires only once an event loop runs. trigger must therefore open modal
    // in a loop of its own, such as a modal exec, and not return until that loop ends; otherwise
    // checked is still false below. With modal as context, the timer is dropped if modal is
    // destroyed first.
    QTimer::singleShot(0, modal, [&] {
        QTRY_VERIFY(modal->isVisible());
        // Processes events for 50 ms, so handlers run by the window's showing take effect before
        // check.
        QTest::qWait(50);
        check();
        checked = true;
        // Closing ends the modal loop and lets trigger return.
        modal->close();
    });
    trigger();
    QVERIFY(checked);
}
} // namespace

class TestShellFlow : public QObject
{
    Q_OBJECT
private slots:
    // Walks the standard edition through the title, registered, working and end stages, checking
    // each window's visibility at every step.
    void fourStages();
    // Fixed size, designed place and tab order of the shell windows.
    void fixedSizes_data();
    void fixedSizes();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    // Each button opens its window in the designed way.
    void opensWindow_data();
    void opensWindow();
    // The about window closes with its "Ок" button (early edition) and with Escape.
    void aboutCloses_data();
    void aboutCloses();
    // Damages the content database in three ways and expects start to fail with one message box
    // and no window shown.
    void startFailsWithoutContentDatabase_data();
    void startFailsWithoutContentDatabase();
    void missingQuestionFileIsReportedAndStartGoesOn();
    // Made after the title window's first paint, the other windows are there before it is used.
    void otherWindowsAfterFirstPaint_data();
    void otherWindowsAfterFirstPaint();
    void testingStartsAnInstanceEachClick();
};

void TestShellFlow::fourStages()
{
    QTemporaryDir dir;
    makeInstallation(dir);
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    QVERIFY(boxes.texts().isEmpty());
    // Built after start, when all shell windows exist.
    const Shell w;
    QVERIFY(w.found());
    QCOMPARE(app.titleWindow(), w.title);
    QCOMPARE(w.registration->courseText(), QStringLiteral("0"));

    // 1. Title.
    w.title->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.title));
    // Showing the title alone must show neither the hub nor the registration window.
    QVERIFY(!w.hub->isVisible());
    QVERIFY(!w.registration->isVisible());
    button(w.title, "BitBtn1")->click();
    QTRY_VERIFY(w.registration->isVisible());

    // The about window is modal. While it is up, the title window stays visible beneath it;
    // closing it must leave it hidden.
    whileModal(
        w.about, [&] { button(w.title, "BitBtn3")->click(); }, [&] { QVERIFY(w.title->isVisible()); });
    QVERIFY(!w.about->isVisible());

    // 2. Registered: the hub shows, the registration window hides itself.
    emit w.registration->registered();
    w.registration->hide();
    QTRY_VERIFY(w.hub->isVisible());
    QVERIFY(w.title->isVisible());
    button(w.hub, "BitBtn1")->click();
    QVERIFY(w.registration->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w.registration));
    QApplication::setActiveWindow(w.hub); // the user clicks the hub window
    QCOMPARE(QApplication::activeWindow(), w.hub);
    QTRY_VERIFY(!w.registration->isVisible()); // hub activation hides it again

    // 3. Working: only the main menu window of the four is on screen. Its activation hides the
    // hub, title and registration windows in this order; its closing shows the title, then the hub.
    VisibilityLog log;
    // The cast gives the initializer list one element type; a RegistrationWindow* would not match
    // the two QWidget* pointers.
    for (QWidget* watched : {w.title, w.hub, static_cast<QWidget*>(w.registration)})
        log.watch(watched);
    w.registration->show();
    QTRY_VERIFY(w.registration->isVisible());
    // Discards the show just logged, so the next take holds only the changes the main menu causes.
    log.take();
    whileModal(
        w.mainMenu, [&] { button(w.hub, "BitBtn5")->click(); },
        [&] {
            QTRY_VERIFY(!w.hub->isVisible());
            QVERIFY(!w.title->isVisible());
            QVERIFY(!w.registration->isVisible());
            QVERIFY(w.mainMenu->isVisible());
            QCOMPARE(log.take(), (QStringList{"hide TForm3", "hide TForm2", "hide TAddUser"}));
        });
    // After the modal main menu closes, the title is shown before the hub.
    QCOMPARE(log.take(), (QStringList{"show TForm2", "show TForm3"}));
    QVERIFY(w.title->isVisible());
    QVERIFY(w.hub->isVisible());
    QVERIFY(!w.mainMenu->isVisible());

    // "Шыгу" hides the hub; only the title remains.
    button(w.hub, "BitBtn4")->click();
    QVERIFY(!w.hub->isVisible());
    QVERIFY(w.title->isVisible());

    // 4. End.
    QSignalSpy quit(&app, &Coursebook::quitRequested);
    button(w.title, "BitBtn4")->click();
    QCOMPARE(quit.count(), 1);
}

// Rows give each window's fixed size, its position on screen and its expected Tab order starting
// from the first listed button; the about window has no Tab check.
void TestShellFlow::fixedSizes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QStringList>("tabOrder");
    QTest::newRow("title: exit reached by Tab, last")
        << "TForm2" << QSize(485, 586) << QPoint(192, 108) << QStringList{"BitBtn3", "BitBtn1", "BitBtn4"};
    QTest::newRow("hub") << "TForm3" << QSize(412, 259) << QPoint(229, 149)
                         << QStringList{"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5", "BitBtn4"};
    QTest::newRow("main menu") << "TForm4" << QSize(313, 257) << QPoint(355, 130)
                               << QStringList{"BitBtn1", "TheoryParts", "BitBtn3", "BitBtn5", "BitBtn2"};
    QTest::newRow("about") << "TForm5" << QSize(369, 273) << QPoint(192, 108) << QStringList{};
}

void TestShellFlow::fixedSizes()
{
    QFETCH(QString, window);
    QFETCH(QSize, size);
    QFETCH(QPoint, place);
    QFETCH(QStringList, tabOrder);
    QTemporaryDir dir;
    makeInstallation(dir);
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    QWidget* w = topLevel(window);
    QVERIFY(w);

    // The widgets the Tab key stops at, in the window's focus chain.
    if (!tabOrder.isEmpty()) {
        QStringList chain;
        // The walk starts at the first expected button, so the collected chain begins there
        // whichever widget Qt puts first.
        QWidget* first = button(w, qPrintable(tabOrder.first()));
        QWidget* next = first;
        // nextInFocusChain is circular, so the loop stops on returning to the start. Widgets
        // without TabFocus, such as labels, are in the chain but skipped.
        do {
            if (next->focusPolicy() & Qt::TabFocus)
                chain << next->objectName();
            next = next->nextInFocusChain();
        } while (next != first);
        QCOMPARE(chain, tabOrder);
    }

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->size(), size);
    QCOMPARE(w->pos(), place);
    // Asks for a window 100 wider and 50 taller. After 20 ms of event processing it must still
    // have its designed size, and equal minimum and maximum sizes confirm the size is fixed.
    w->resize(size.width() + 100, size.height() + 50);
    QTest::qWait(20);
    QCOMPARE(w->size(), size);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    w->hide();
}

void TestShellFlow::enterPressesFocusedButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // Return and keypad Enter must each click the button that holds focus.
    QTest::newRow("title, Return") << "TForm2"
                                   << "BitBtn1" << int(Qt::Key_Return);
    QTest::newRow("hub, keypad Enter") << "TForm3"
                                       << "BitBtn2" << int(Qt::Key_Enter);
    QTest::newRow("main menu, Return") << "TForm4"
                                       << "BitBtn3" << int(Qt::Key_Return);
}

void TestShellFlow::enterPressesFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(int, key);
    QTemporaryDir dir;
    makeInstallation(dir);
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    QWidget* w = topLevel(window);
    // The global scope operator picks the helper function, which the local QString named button
    // would otherwise hide.
    QPushButton* target = ::button(w, qPrintable(button));
    QSignalSpy clicked(target, &QPushButton::clicked);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    target->setFocus();
    // Keypad Enter arrives as Key_Enter with the keypad modifier, as it does from a real keyboard.
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // wait returns once the signal arrives and gives up after two seconds; the count then rules
    // out a second click from the same key.
    QVERIFY(clicked.wait(2000));
    QCOMPARE(clicked.count(), 1);
    for (QWidget* top : QApplication::topLevelWidgets())
        top->hide();
}

void TestShellFlow::opensWindow_data()
{
    // Each row gives the window holding the button, the button, the window it opens, whether that
    // window must be application-modal, and the caption it must have; an empty caption is not
    // checked.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<QString>("caption"); // the caption the opened window gets, if any
    QTest::newRow("title: registration") << "TForm2"
                                         << "BitBtn1"
                                         << "TAddUser" << false << QString();
    QTest::newRow("title: about") << "TForm2"
                                  << "BitBtn3"
                                  << "TForm5" << true << QString();
    QTest::newRow("hub: registration") << "TForm3"
                                       << "BitBtn1"
                                       << "TAddUser" << false << QString();
    QTest::newRow("hub: statistics") << "TForm3"
                                     << "BitBtn2"
                                     << "TForm11" << false << QString();
    QTest::newRow("hub: main menu") << "TForm3"
                                    << "BitBtn5"
                                    << "TForm4" << true << QString();
    QTest::newRow("main menu: theory") << "TForm4"
                                       << "BitBtn1"
                                       << "TForm1" << true << "Теориялык болім";
    QTest::newRow("main menu: independent work") << "TForm4"
                                                 << "BitBtn2"
                                                 << "TForm9" << true << QString();
    QTest::newRow("main menu: supplementary") << "TForm4"
                                              << "BitBtn5"
                                              << "TForm10" << true << QString();
}

void TestShellFlow::opensWindow()
{
    QFETCH(QString, from);
    QFETCH(QString, button);
    QFETCH(QString, opened);
    QFETCH(bool, modal);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    makeInstallation(dir);
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    QWidget* source = topLevel(from);
    QWidget* target = topLevel(opened);
    QVERIFY(source && target);
    source->show();
    QVERIFY(QTest::qWaitForWindowExposed(source));
    QVERIFY(!target->isVisible());

    // A modal window is checked from inside its own loop and must be hidden once whileModal
    // returns; a non-modal one only has to become visible.
    if (modal) {
        whileModal(
            target, [&] { ::button(source, qPrintable(button))->click(); },
            [&] { QCOMPARE(target->windowModality(), Qt::ApplicationModal); });
        QVERIFY(!target->isVisible());
    } else {
        ::button(source, qPrintable(button))->click();
        QTRY_VERIFY(target->isVisible());
        QCOMPARE(target->windowModality(), Qt::NonModal);
    }
    if (!caption.isEmpty())
        QCOMPARE(target->windowTitle(), caption);
    for (QWidget* top : QApplication::topLevelWidgets())
        top->hide();
}

void TestShellFlow::aboutCloses_data()
{
    QTest::addColumn<bool>("early");
    QTest::addColumn<bool>("escape");
    // Only the early edition has sButton1, so no standard row clicks it.
    QTest::newRow("early: Ок") << true << false;
    QTest::newRow("early: Escape") << true << true;
    QTest::newRow("standard: Escape") << false << true;
}

void TestShellFlow::aboutCloses()
{
    QFETCH(bool, early);
    QFETCH(bool, escape);
    QTemporaryDir dir;
    makeInstallation(dir);
    Coursebook app(anchorsIn(dir), early ? editions::early() : editions::standard(),
                   dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    const Shell w;
    QVERIFY(w.found());
    QPushButton* ok = w.about->findChild<QPushButton*>(QStringLiteral("sButton1"));
    // The button exists only in the early edition.
    QCOMPARE(ok != nullptr, early);
    whileModal(
        w.about, [&] { button(w.title, "BitBtn3")->click(); },
        [&] {
            if (escape) {
                // Escape goes to the focused child, or to the window itself when nothing in it has
                // focus.
                QWidget* focus = w.about->focusWidget() ? w.about->focusWidget() : w.about;
                QTest::keyClick(focus, Qt::Key_Escape);
            } else {
                ok->click();
            }
            // Checked inside the modal loop, so the window must be hidden as soon as the key or
            // click is handled.
            QVERIFY(!w.about->isVisible());
        });
}

void TestShellFlow::startFailsWithoutContentDatabase_data()
{
    // "missing" only removes the file, "junk" replaces it with 2048 bytes of 'x', and "nolekci"
    // puts a results database in its place, which start must reject for lacking the Lekci table.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << "missing" << cb::msg::text(cb::msg::Id::FileNotFound);
    QTest::newRow("not a database") << "junk" << cb::msg::text(cb::msg::Id::DatabaseNotADatabase);
    // arg fills the lowest placeholder with Lekci and leaves the other for the path added in the
    // test.
    QTest::newRow("no Lekci") << "nolekci" << cb::msg::text(cb::msg::Id::TableNotFound).arg("Lekci");
}

void TestShellFlow::startFailsWithoutContentDatabase()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeInstallation(dir);
    const QString mdb = dir.filePath(QStringLiteral("MDB.mdb"));
    // Fills the remaining placeholder with the database path; for "no Lekci" the table name has
    // already taken the lowest one.
    expected = expected.arg(mdb);
    // Removed in every row, so each case starts from a missing file before its damage is applied.
    QFile::remove(mdb);
    if (damage == QLatin1String("junk")) {
        QFile f(mdb);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    } else if (damage == QLatin1String("nolekci")) {
        QVERIFY(schema::ensureResultsDatabase(mdb));
    }
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(!app.start());
    QCOMPARE(boxes.texts().size(), 1);
    // contains allows text around the expected message; on failure the output shows the text
    // actually seen.
    QVERIFY2(boxes.texts().first().contains(expected), qPrintable(boxes.texts().first()));
    // A failed start must leave no top-level window visible.
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
}

void TestShellFlow::missingQuestionFileIsReportedAndStartGoesOn()
{
    QTemporaryDir dir;
    makeInstallation(dir, false);
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    // The missing question file gives exactly one message box naming test.txt, while start still
    // returns true and makes every window, statistics included.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("test.txt")));
    const Shell w;
    QVERIFY(w.found());
    QVERIFY(topLevel(QStringLiteral("TForm11")));
    QCOMPARE(w.registration->courseText(), QStringLiteral("0"));
}

void TestShellFlow::otherWindowsAfterFirstPaint_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("title window painted") << true;
    QTest::newRow("registration asked for first") << false;
}

void TestShellFlow::otherWindowsAfterFirstPaint()
{
    QFETCH(bool, shown);
    QTemporaryDir dir;
    makeInstallation(dir);
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    // With AfterFirstPaint, start makes only the title window; the others are made later, after
    // its first paint or when a button asks for one.
    QVERIFY(app.start(Coursebook::OtherWindows::AfterFirstPaint));
    QVERIFY(topLevel(QStringLiteral("TForm2")));
    QVERIFY(!topLevel(QStringLiteral("TForm3")));
    if (shown) {
        app.titleWindow()->show();
        // The other windows, statistics among them, must appear once the title has been painted.
        QTRY_VERIFY(topLevel(QStringLiteral("TForm11")));
    } else {
        // Clicking registration before any paint must make the windows on demand and show the
        // registration window.
        button(app.titleWindow(), "BitBtn1")->click();
    }
    const Shell w;
    QVERIFY(w.found());
    QCOMPARE(w.registration->courseText(), QStringLiteral("0"));
    // The registration window is visible only in the row that clicked for it.
    QCOMPARE(w.registration->isVisible(), !shown);
    // Made once: a later request finds the same windows.
    button(w.title, "BitBtn1")->click();
    QTRY_VERIFY(w.registration->isVisible());
    QCOMPARE(topLevel(QStringLiteral("TAddUser")), w.registration);
    // Counting by object name catches a second statistics window that a repeated creation would
    // leave.
    int statisticsWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        statisticsWindows += top->objectName() == QLatin1String("TForm11");
    QCOMPARE(statisticsWindows, 1);
}

void TestShellFlow::testingStartsAnInstanceEachClick()
{
    QTemporaryDir dir;
    makeInstallation(dir);
    // The script for the testing button is placed at Тест/Test inside the installation directory.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Тест")));
    const QString script = dir.filePath(QStringLiteral("Тест/Test"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each run creates a new, uniquely named started.* file in its working directory, so the
        // file count equals the number of runs.
        f.write("#!/bin/sh\nmktemp \"$PWD/started.XXXXXX\" >/dev/null\n");
    }
    // The owner execute permission lets the script run.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString before = QDir::currentPath();
    // The working directory becomes the installation, so a started script writes its files there;
    // it is restored at the end.
    QVERIFY(QDir::setCurrent(dir.path()));
    Coursebook app(anchorsIn(dir), editions::standard(), dir.filePath(QStringLiteral("reader.conf")));
    QVERIFY(app.start());
    QWidget* mainMenu = topLevel(QStringLiteral("TForm4"));
    QVERIFY(mainMenu);
    auto* testing = button(mainMenu, "BitBtn3");
    testing->click();
    testing->click();
    // Two clicks must give two files, one new instance per click. QTRY_COMPARE waits because the
    // processes run on their own.
    QTRY_COMPARE(QDir(dir.path()).entryList({QStringLiteral("started.*")}, QDir::Files).size(), 2);

    // With no program there, the click has no visible effect and reports nothing.
    QFile::remove(script);
    cbtest::MessageBoxWatcher boxes;
    testing->click();
    // Gives a failed start 100 ms to raise a message box before checking that none appeared.
    QTest::qWait(100);
    QVERIFY(boxes.texts().isEmpty());
    QDir::setCurrent(before);
}

// QTEST_MAIN creates the QApplication and runs every private slot of TestShellFlow.
QTEST_MAIN(TestShellFlow)
#include "tst_shellflow.moc"
