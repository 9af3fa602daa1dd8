#include "aboutwindow.h"
#include "adminsigninwindow.h"
#include "coursebook.h"
#include "edition.h"
#include "hubwindow.h"
#include "mainmenuwindow.h"
#include "messageboxwatcher.h"
#include "registrationwindow.h"
#include "schema.h"
#include "titlewindow.h"
#include "toplevel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace cb;

namespace {
QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QLatin1String(name));
}

// Prepares an installation in dir: content database and question file.
void makeInstallation(const QTemporaryDir& dir, bool questionFile = true)
{
    QVERIFY(schema::ensureContentDatabase(dir.filePath(QStringLiteral("MDB.mdb"))));
    if (questionFile) {
        QFile f(dir.filePath(QStringLiteral("test.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

using cbtest::topLevel;

Anchors anchorsIn(const QTemporaryDir& dir)
{
    return Anchors(dir.path(), dir.path(), dir.path());
}

// Runs check while the modal window opened by trigger is up, then closes that window.
void whileModal(QWidget* modal, const std::function<void()>& trigger, const std::function<void()>& check)
{
    bool checked = false;
    QTimer::singleShot(0, modal, [&] {
        QTRY_VERIFY(modal->isVisible());
        QTest::qWait(50);
        check();
        checked = true;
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
    void fourStages();
    // Fixed size, designed place and tab order of the shell windows.
    void fixedSizes_data();
    void fixedSizes();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void titleTexts_data();
    void titleTexts();
    void startFailsWithoutContentDatabase_data();
    void startFailsWithoutContentDatabase();
    void missingQuestionFileIsReportedAndStartGoesOn();
    void testingStartsAnInstanceEachClick();
};

void TestShellFlow::fourStages()
{
    QTemporaryDir dir;
    makeInstallation(dir);
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard());
    QVERIFY(app.start());
    QVERIFY(boxes.texts().isEmpty());
    const ShellWindows& w = app.windows();
    QCOMPARE(w.registration->courseText(), QStringLiteral("0"));

    // 1. Title.
    w.title->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.title));
    QVERIFY(!w.hub->isVisible());
    QVERIFY(!w.registration->isVisible());
    button(w.title, "BitBtn1")->click();
    QTRY_VERIFY(w.registration->isVisible());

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

    // 3. Working: only the main menu window of the four is on screen.
    whileModal(
        w.mainMenu, [&] { button(w.hub, "BitBtn5")->click(); },
        [&] {
            QTRY_VERIFY(!w.hub->isVisible());
            QVERIFY(!w.title->isVisible());
            QVERIFY(!w.registration->isVisible());
            QVERIFY(w.mainMenu->isVisible());
        });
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

void TestShellFlow::fixedSizes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QStringList>("tabOrder");
    QTest::newRow("title: exit is not reached by Tab")
        << "TForm2" << QSize(485, 586) << QPoint(192, 108) << QStringList{"BitBtn3", "BitBtn1"};
    QTest::newRow("hub") << "TForm3" << QSize(412, 259) << QPoint(229, 149)
                         << QStringList{"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"};
    QTest::newRow("main menu") << "TForm4" << QSize(313, 257) << QPoint(355, 130)
                               << QStringList{"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5"};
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
    Coursebook app(anchorsIn(dir), editions::standard());
    QVERIFY(app.start());
    QWidget* w = topLevel(window);
    QVERIFY(w);

    // The widgets the Tab key stops at, in the window's focus chain.
    if (!tabOrder.isEmpty()) {
        QStringList chain;
        QWidget* first = button(w, qPrintable(tabOrder.first()));
        QWidget* next = first;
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
    Coursebook app(anchorsIn(dir), editions::standard());
    QVERIFY(app.start());
    QWidget* w = topLevel(window);
    QPushButton* target = ::button(w, qPrintable(button));
    QSignalSpy clicked(target, &QPushButton::clicked);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(clicked.wait(2000));
    QCOMPARE(clicked.count(), 1);
    for (QWidget* top : QApplication::topLevelWidgets())
        top->hide();
}

void TestShellFlow::titleTexts_data()
{
    QTest::addColumn<bool>("early");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("about");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<bool>("okButton");
    QTest::newRow("coursebook") << false << "\"Kelvara\" электрондық оқу басылымын құрастыру     "
                                << " Бағдарламасы"
                                << "  Шығу" << false;
    QTest::newRow("coursebook-early") << true << "\"Kelvara\" электрондык оку басылымы     "
                                      << " Багдарламасы"
                                      << "  Шыгу" << true;
}

void TestShellFlow::titleTexts()
{
    QFETCH(bool, early);
    QFETCH(QString, label);
    QFETCH(QString, about);
    QFETCH(QString, exit);
    QFETCH(bool, okButton);
    QTemporaryDir dir;
    makeInstallation(dir);
    QVERIFY(schema::ensureContentDatabase(dir.filePath(QStringLiteral("MDB.mdb"))));
    Coursebook app(anchorsIn(dir), early ? editions::early() : editions::standard());
    QVERIFY(app.start());
    const ShellWindows& w = app.windows();
    QCOMPARE(w.title->findChild<QLabel*>(QStringLiteral("Label1"))->text(), label);
    QCOMPARE(button(w.title, "BitBtn3")->text(), about);
    QCOMPARE(button(w.title, "BitBtn4")->text(), exit);
    QCOMPARE(button(w.title, "BitBtn1")->text(), QStringLiteral("Тіркелу"));
    QCOMPARE(button(w.hub, "BitBtn5")->text(), QStringLiteral("Жумысты бастау"));
    QCOMPARE(w.title->windowTitle(), QString());
    QCOMPARE(w.hub->windowTitle(), QStringLiteral("Тіркелу"));
    QCOMPARE(w.mainMenu->windowTitle(), QStringLiteral("Жумысты бастау"));
    QCOMPARE(button(w.mainMenu, "BitBtn2")->text(),
             early ? QStringLiteral("Озындык жумыс") : QStringLiteral("Озіндік жумыс"));

    QPushButton* ok = button(w.about, "sButton1");
    QCOMPARE(ok != nullptr, okButton);
    if (ok) {
        QCOMPARE(ok->text(), QStringLiteral("Ок"));
        whileModal(
            w.about, [&] { button(w.title, "BitBtn3")->click(); },
            [&] {
                ok->click();
                QVERIFY(!w.about->isVisible());
            });
    }
}

void TestShellFlow::startFailsWithoutContentDatabase_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << "missing"
                                  << "Could not find file";
    QTest::newRow("not a database") << "junk"
                                    << "is not a database";
    QTest::newRow("no Lekci") << "nolekci"
                              << "Table 'Lekci' not found";
}

void TestShellFlow::startFailsWithoutContentDatabase()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeInstallation(dir);
    const QString mdb = dir.filePath(QStringLiteral("MDB.mdb"));
    QFile::remove(mdb);
    if (damage == QLatin1String("junk")) {
        QFile f(mdb);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    } else if (damage == QLatin1String("nolekci")) {
        QVERIFY(schema::ensureResultsDatabase(mdb));
    }
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard());
    QVERIFY(!app.start());
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(expected), qPrintable(boxes.texts().first()));
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
}

void TestShellFlow::missingQuestionFileIsReportedAndStartGoesOn()
{
    QTemporaryDir dir;
    makeInstallation(dir, false);
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(anchorsIn(dir), editions::standard());
    QVERIFY(app.start());
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("test.txt")));
    QVERIFY(app.windows().statistics);
    QCOMPARE(app.windows().registration->courseText(), QStringLiteral("0"));
}

void TestShellFlow::testingStartsAnInstanceEachClick()
{
    QTemporaryDir dir;
    makeInstallation(dir);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Тест")));
    const QString script = dir.filePath(QStringLiteral("Тест/Test"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nmktemp \"$PWD/started.XXXXXX\" >/dev/null\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    Coursebook app(anchorsIn(dir), editions::standard());
    QVERIFY(app.start());
    auto* testing = button(app.windows().mainMenu, "BitBtn3");
    testing->click();
    testing->click();
    QTRY_COMPARE(QDir(dir.path()).entryList({QStringLiteral("started.*")}, QDir::Files).size(), 2);

    // With no program there, the click has no visible effect and reports nothing.
    QFile::remove(script);
    cbtest::MessageBoxWatcher boxes;
    testing->click();
    QTest::qWait(100);
    QVERIFY(boxes.texts().isEmpty());
    QDir::setCurrent(before);
}

QTEST_MAIN(TestShellFlow)
#include "tst_shellflow.moc"
