// The registration and administrator windows inside the running textbook: from the title window
// through registration to the hub, and from the hub through sign-in to the administrator window.
#include "anchors.h"
#include "codec.h"
#include "coursebook.h"
#include "edition.h"
#include "files.h"
#include "messageboxwatcher.h"
#include "registrationwindow.h"
#include "schema.h"
#include "toplevel.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace cb;

namespace {
using cbtest::readAll;
using cbtest::writeAll;

// Finds a named child of type T (a button by default) or aborts the whole run, so later lines use
// the pointer without checks.
template <typename T = QAbstractButton> T* child(QWidget* w, const char* name)
{
    auto* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Runs `action` once a visible top-level widget with the object name shows.
void whenShown(const QString& objectName, std::function<void(QWidget*)> action)
{
    // The timer lives on the heap and deletes itself once it has fired the action. Because it
    // polls, the test can arm it before a click that does not return while a modal window is open.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == objectName && w->isVisible()) {
                timer->stop();
                // The timer is stopped before the action runs, so an action that opens a nested
                // event loop is not entered a second time.
                timer->deleteLater();
                action(w);
                return;
            }
        }
    });
    timer->start(20);
}
} // namespace

class TestAdminFlow : public QObject
{
    Q_OBJECT
private slots:
    void registerThenAdminister();
};

void TestAdminFlow::registerThenAdminister()
{
    // A temporary root holds the folders, the content database, an empty user file and the program
    // that the steps below use.
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir(root).mkdir(QStringLiteral("Data")));
    QVERIFY(QDir(root).mkdir(QStringLiteral("Тест")));
    QVERIFY(schema::ensureContentDatabase(root + QStringLiteral("/MDB.mdb")));
    writeAll(root + QStringLiteral("/Data/Users.db"), QByteArray());
    // An executable script at Тест/Pravkor; when run, it creates editor-started in its working
    // folder, and the test checks for that file later.
    writeAll(root + QStringLiteral("/Тест/Pravkor"), "#!/bin/sh\ntouch editor-started\n");
    QFile::setPermissions(root + QStringLiteral("/Тест/Pravkor"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The question file and pas.log are reached relative to the current folder, so the test runs
    // inside root and restores the old folder at the end.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root));

    // Reader places go to a file inside root instead of the account's settings file.
    Coursebook book(Anchors(root, root, root), editions::standard(), root + QStringLiteral("/reader.conf"));
    cbtest::MessageBoxWatcher watcher;
    // The default AtStart makes every window at once, so all five lookups below find their window.
    QVERIFY(book.start());
    struct
    {
        QWidget* title = cbtest::topLevel(QStringLiteral("TForm2"));
        QWidget* hub = cbtest::topLevel(QStringLiteral("TForm3"));
        RegistrationWindow* registration =
            qobject_cast<RegistrationWindow*>(cbtest::topLevel(QStringLiteral("TAddUser")));
        QWidget* adminSignIn = cbtest::topLevel(QStringLiteral("TForm7"));
        QWidget* admin = cbtest::topLevel(QStringLiteral("TForm8"));
    } const w;
    QVERIFY(w.title && w.hub && w.registration && w.adminSignIn && w.admin);
    w.title->show();

    // Title "Тіркелу": the registration window, course "0" from start-up.
    QTest::mouseClick(child(w.title, "BitBtn1"), Qt::LeftButton);
    QTRY_VERIFY(w.registration->isVisible());
    QCOMPARE(w.registration->courseText(), QStringLiteral("0"));
    child<QLineEdit>(w.registration, "Edit1")->setText(QStringLiteral("Ерлан"));
    child<QLineEdit>(w.registration, "Edit3")->setText(QStringLiteral("Омаров"));
    child<QLineEdit>(w.registration, "Edit2")->setText(QStringLiteral("Физика"));
    w.registration->setCourseText(QStringLiteral("2"));
    QTest::mouseClick(child(w.registration, "Button1"), Qt::LeftButton);

    QTRY_VERIFY(w.hub->isVisible());
    QTRY_VERIFY(!w.registration->isVisible());
    QByteArray identity;
    codec::encode(QStringLiteral("Ерлан Омаров"), &identity);
    // Users.log holds exactly the first and last names joined by one space, in the files'
    // encoding.
    QCOMPARE(readAll(root + QStringLiteral("/Users.log")), identity);
    QCOMPARE(readAll(root + QStringLiteral("/Data/Users.db")).size(), 119);

    // Hub "Кері": first sign-in sets the password.
    whenShown(QStringLiteral("PasswordSetup"), [](QWidget* d) {
        child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("first"));
        child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("first"));
        static_cast<QDialog*>(d)->accept();
    });
    // The administrator window opens beside the sign-in window, which stays open and modal, and
    // takes real clicks: the administrator changes the password and starts the editor.
    whenShown(QStringLiteral("TForm7"), [&](QWidget* signIn) {
        QTest::mouseClick(child(signIn, "Button1"), Qt::LeftButton);
        // On failure, QTRY_VERIFY and QVERIFY return from the function they are in. Inside this
        // lambda they return only from it, so the sign-in window is still closed and the blocked
        // click can return.
        [&] {
            QTRY_VERIFY(w.admin->isVisible());
            QVERIFY(signIn->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(w.admin));
            child<QLineEdit>(w.admin, "Edit1")->setText(QStringLiteral("second"));
            child<QLineEdit>(w.admin, "Edit2")->setText(QStringLiteral("second"));
            QTest::mouseClick(child(w.admin, "Button3"), Qt::LeftButton);
            QWidget* start = child(w.admin, "Button2");
            // The click is sent to the admin window's native window, at the button centre mapped
            // into admin coordinates, so it arrives as a click from the window system would.
            QTest::mouseClick(w.admin->windowHandle(), Qt::LeftButton, {},
                              start->mapTo(w.admin, start->rect().center()));
            QTRY_VERIFY(QFile::exists(root + QStringLiteral("/editor-started")));
        }();
        signIn->close();
    });
    QTest::mouseClick(child(w.hub, "BitBtn3"), Qt::LeftButton); // returns when sign-in closes
    // A failure inside the handlers only left its lambda; this check turns it into a failure of
    // the test.
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(w.admin->isVisible()); // stays open after the sign-in window is closed
    QVERIFY(!w.adminSignIn->isVisible());
    // pas.log is read from the current folder, root; the stored password must be an Argon2id hash
    // string.
    QVERIFY(readAll(QStringLiteral("pas.log")).startsWith("$argon2id$"));
    QVERIFY(QFile::exists(root + QStringLiteral("/editor-started")));
    // Hidden here, so the next sign-in must show it again.
    w.admin->hide();

    // Signing in again: the old password is refused, the new one lets in.
    whenShown(QStringLiteral("TForm7"), [](QWidget* signIn) {
        child<QLineEdit>(signIn, "Edit2")->setText(QStringLiteral("first"));
        QTest::mouseClick(child(signIn, "Button1"), Qt::LeftButton);
        // The second try comes 1500 ms after the first, wrong one has been refused.
        QTimer::singleShot(1500, signIn, [signIn] {
            child<QLineEdit>(signIn, "Edit2")->setText(QStringLiteral("second"));
            QTest::mouseClick(child(signIn, "Button1"), Qt::LeftButton);
            signIn->close();
        });
    });
    QTest::mouseClick(child(w.hub, "BitBtn3"), Qt::LeftButton);
    QTRY_VERIFY(w.admin->isVisible());
    // The counts cover the whole test: one refused password and one registration question.
    QCOMPARE(watcher.texts().count(QStringLiteral("Пароль не верный")), 1);
    QCOMPARE(watcher.texts().count(QStringLiteral("Вы уверены, что хотите зарегистрироваться? ")), 1);

    QDir::setCurrent(previous);
}

QTEST_MAIN(TestAdminFlow)
#include "tst_adminflow.moc"
