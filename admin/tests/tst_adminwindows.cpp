/*
 * Drives the administrator sign-in window and the administrator window through their widgets, as a
 * user would, on temporary folders. Each test builds a Folder whose installation root is either
 * the temporary folder itself or its root subfolder, and writes pas.log files there. It then
 * clicks buttons found by object name and checks the signedIn and editorRequested signals, the
 * message boxes caught by MessageBoxWatcher, and the password files' bytes afterwards.
 * SetupAnswerer answers the modal new-password dialog from a timer, because the checks right after
 * a click rely on that click returning only once the dialog has closed. Each _data function feeds
 * the test of the same name.
 */
#include "adminsigninwindow.h"
#include "adminwindow.h"
#include "anchors.h"
#include "edition.h"
#include "files.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "passwordfile.h"
#include "programstart.h"
#include "windowflow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace cb;

namespace {
const QString kWrong = QStringLiteral("Пароль не верный");
const QString kDiffer = QStringLiteral("Пароль введен не верно");

using cbtest::readAll;
using cbtest::writeAll;

// A missing widget aborts the whole run with qFatal instead of failing one check, since every
// later step would dereference it.
QLineEdit* box(QWidget* w, const char* name)
{
    auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
    if (!e)
        qFatal("no box %s", name);
    return e;
}

QPushButton* button(QWidget* w, const char* name)
{
    auto* b = w->findChild<QPushButton*>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// Fills the new-password dialog the first time it shows and presses OK (or Cancel).
class SetupAnswerer : public QObject
{
public:
    // Polling starts every 10 ms as soon as the object is built, so it must exist before the click
    // that opens the dialog; the timer still fires inside the dialog's own event loop.
    SetupAnswerer(QString password, QString repeated, bool accept = true)
        : m_password(std::move(password))
        , m_repeated(std::move(repeated))
        , m_accept(accept)
    {
        connect(&m_timer, &QTimer::timeout, this, &SetupAnswerer::poll);
        m_timer.start(10);
    }
    int answered = 0;

private:
    void poll()
    {
        // Each tick looks for a visible top-level dialog named PasswordSetup, checks that both
        // boxes are masked, then fills them. Accepting or rejecting hides the dialog, so later
        // ticks do not answer it again, and answered counts the dialogs handled.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || d->objectName() != QLatin1String("PasswordSetup") || !d->isVisible())
                continue;
            QCOMPARE(box(d, "Edit1")->echoMode(), QLineEdit::Password);
            QCOMPARE(box(d, "Edit2")->echoMode(), QLineEdit::Password);
            box(d, "Edit1")->setText(m_password);
            box(d, "Edit2")->setText(m_repeated);
            ++answered;
            m_accept ? d->accept() : d->reject();
        }
    }
    QTimer m_timer;
    QString m_password, m_repeated;
    bool m_accept;
};

// A current folder that is the installation root, or (elsewhere) one beside it.
struct Folder
{
    // The root subfolder is created either way.
    explicit Folder(bool atRoot = true)
        : anchors(atRoot ? dir.path() : dir.filePath(QStringLiteral("root")), dir.path(), dir.path())
    {
        QDir(dir.path()).mkdir(QStringLiteral("root"));
    }
    QTemporaryDir dir;
    Anchors anchors;
    // The installation's password file, the only one that counts.
    QString pas() const { return anchors.root() + QStringLiteral("/pas.log"); }
    // A pas.log of the current folder's own (the root's when the current folder is the root).
    QString ownPas() const { return dir.filePath(QStringLiteral("pas.log")); }
};

// A student's own password file: their word "mine", plain or hashed.
QByteArray studentsPasswordFile(bool hashed)
{
    // The hashed form comes from savePassword itself in a throwaway folder and is read back as
    // bytes, so it is exactly what the program writes. The folder is removed on return.
    if (!hashed)
        return QByteArray("mine");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pas.log"));
    QString error;
    if (!savePassword(path, QStringLiteral("mine"), &error))
        qFatal("%s", qPrintable(error));
    return readAll(path);
}
} // namespace

class TestAdminWindows : public QObject
{
    Q_OBJECT
private slots:
    void signIn_data();
    void signIn();
    void refusalDisablesOkForAMoment();
    void setUp_data();
    void setUp();
    void noSignIn_data();
    void noSignIn();
    void unreadablePasswordFile();
    void activationReloads();
    void passwordChange_data();
    void passwordChange();
    void fullDiskReported();
    void editorStarts();
    void layout_data();
    void layout();
};

void TestAdminWindows::signIn_data()
{
    QTest::addColumn<QByteArray>("plain"); // pas.log in the old plain form; null: a hash of "pw1"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // A student's own pas.log in a current folder that is not the root; null: started in the root.
    QTest::addColumn<QByteArray>("own");
    // The password file's own rules are tst_passwordfile's; these rows show the window asks it and
    // acts on the answer.
    const QByteArray hashed;
    // Both are null QByteArrays. For plain, null selects a saved hash of pw1; for own, null means
    // the test starts in the root.
    const QByteArray none;
    QTest::newRow("hash, right password")
        << hashed << QStringLiteral("Kepla") << QStringLiteral("pw1") << true << none;
    QTest::newRow("hash, wrong password")
        << hashed << QStringLiteral("Kepla") << QStringLiteral("pw2") << false << none;
    QTest::newRow("other name refused")
        << hashed << QStringLiteral("Admin") << QStringLiteral("pw1") << false << none;
    QTest::newRow("plain file") << QByteArray("pw1") << QStringLiteral("Kepla") << QStringLiteral("pw1")
                                << true << none;
    // Started from a student's folder holding a pas.log of their own: only the root's counts.
    QTest::newRow("student's plain pas.log, their word")
        << hashed << QStringLiteral("Kepla") << QStringLiteral("mine") << false
        << studentsPasswordFile(false);
    QTest::newRow("student's hashed pas.log, their word")
        << hashed << QStringLiteral("Kepla") << QStringLiteral("mine") << false << studentsPasswordFile(true);
    // The only student-folder row that signs in: the root's pw1 is accepted and the student's own
    // file plays no part.
    QTest::newRow("student's pas.log, the root's password")
        << hashed << QStringLiteral("Kepla") << QStringLiteral("pw1") << true << studentsPasswordFile(false);
}

void TestAdminWindows::signIn()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, own);

    // Without an own file, the current folder is the root itself; otherwise the student's pas.log
    // goes into the current folder beside the root.
    Folder f(own.isNull());
    if (!own.isNull())
        writeAll(f.ownPas(), own);
    QString error;
    if (plain.isNull())
        QVERIFY(savePassword(f.pas(), QStringLiteral("pw1"), &error));
    else
        writeAll(f.pas(), plain);
    // Taken after writing, so the test can show that a sign-in never rewrites pas.log, not even an
    // old plain one.
    const QByteArray before = readAll(f.pas());

    AdminSignInWindow w(f.anchors, editions::standard());
    QSignalSpy spy(&w, &AdminSignInWindow::signedIn);
    w.show();
    w.reloadPassword();
    // After reloadPassword the name box is prefilled with Kepla, the only name these rows accept.
    QCOMPARE(box(&w, "Edit1")->text(), QStringLiteral("Kepla"));
    box(&w, "Edit1")->setText(name);
    box(&w, "Edit2")->setText(password);

    cbtest::MessageBoxWatcher watcher;
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    // A wrong password shows exactly one box with kWrong; a right one shows none.
    QCOMPARE(watcher.texts(), accepted ? QStringList() : QStringList{kWrong});
    QVERIFY(w.isVisible()); // stays open in every case
    QCOMPARE(readAll(f.pas()), before);
    if (!own.isNull())
        QCOMPARE(readAll(f.ownPas()), own);
    // A refusal keeps both typed texts.
    if (!accepted) {
        QCOMPARE(box(&w, "Edit1")->text(), name);
        QCOMPARE(box(&w, "Edit2")->text(), password);
    }
}

void TestAdminWindows::refusalDisablesOkForAMoment()
{
    Folder f;
    writeAll(f.pas(), "pw1");
    AdminSignInWindow w(f.anchors, editions::standard());
    QSignalSpy spy(&w, &AdminSignInWindow::signedIn);
    w.show();
    w.reloadPassword();
    box(&w, "Edit2")->setText(QStringLiteral("guess"));
    cbtest::MessageBoxWatcher watcher;
    QPushButton* ok = button(&w, "Button1");
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(watcher.texts(), QStringList{kWrong});
    // Right after a refusal OK is disabled, so a right password typed at once is still not
    // checked.
    QVERIFY(!ok->isEnabled());
    // Clicks and Enter do nothing while it is disabled.
    box(&w, "Edit2")->setText(QStringLiteral("pw1"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    // At half the retry delay OK is still disabled. QTRY then polls for up to 3 s until it comes
    // back, and the same text signs in.
    QTest::qWait(AdminSignInWindow::kRetryDelayMs / 2);
    QVERIFY(!ok->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), 3000);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestAdminWindows::setUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("same password twice") << QStringLiteral("Kepla") << QStringLiteral("new pw")
                                         << QStringLiteral("new pw") << true << QStringList() << true;
    QTest::newRow("mismatch") << QStringLiteral("Kepla") << QStringLiteral("new pw")
                              << QStringLiteral("new pX") << true << QStringList{kDiffer} << false;
    QTest::newRow("cancelled") << QStringLiteral("Kepla") << QStringLiteral("a") << QStringLiteral("a")
                               << false << QStringList() << false;
    QTest::newRow("other name gets no set-up") << QStringLiteral("Admin") << QStringLiteral("a")
                                               << QStringLiteral("a") << true << QStringList{kWrong} << false;
    QTest::newRow("empty password twice") << QStringLiteral("Kepla") << QString() << QString() << true
                                          << QStringList{kEmptyPasswordRefused} << false;
}

void TestAdminWindows::setUp()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(bool, accept);
    QFETCH(QStringList, messages);
    QFETCH(bool, signedIn);

    Folder f;
    AdminSignInWindow w(f.anchors, editions::standard());
    QSignalSpy spy(&w, &AdminSignInWindow::signedIn);
    cbtest::MessageBoxWatcher watcher;
    w.show();
    w.reloadPassword(); // no pas.log: no error
    QVERIFY(watcher.texts().isEmpty());
    box(&w, "Edit1")->setText(name);

    // Must exist before the click, because the set-up dialog opens inside that click.
    SetupAnswerer answerer(password, repeated, accept);
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    QCOMPARE(watcher.texts(), messages);
    QCOMPARE(spy.count(), signedIn ? 1 : 0);
    // pas.log is created only when set-up ends in a sign-in; a mismatch, a cancel, an empty
    // password or another name write nothing.
    QCOMPARE(QFile::exists(f.pas()), signedIn);
    if (!signedIn)
        return;
    // The new file holds an Argon2id hash string, not the plain text.
    QVERIFY(readAll(f.pas()).startsWith("$argon2id$"));

    // From now on the new password is asked for.
    w.show();
    w.reloadPassword();
    box(&w, "Edit2")->setText(password);
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    // answered stays 1: with pas.log now present, the second sign-in checks the password and
    // offers no set-up.
    QCOMPARE(answerer.answered, 1);
}

// Password files that let nobody sign in: the window says why when it is activated, "Kepla"
// with any password is refused, no set-up is offered and the file stays as it is.
void TestAdminWindows::noSignIn_data()
{
    QTest::addColumn<bool>("atRoot");
    QTest::addColumn<QByteArray>("content"); // null: no pas.log
    QTest::addColumn<QString>("why");
    QTest::addColumn<QByteArray>("own"); // a student's own pas.log in the current folder; null: none
    const QByteArray none;
    QTest::newRow("no pas.log outside the root")
        << false << QByteArray() << cb::msg::text(cb::msg::Id::FileNotFound) << none;
    QTest::newRow("none in the root, the student's own plain one")
        << false << QByteArray() << cb::msg::text(cb::msg::Id::FileNotFound) << studentsPasswordFile(false);
    QTest::newRow("none in the root, the student's own hash")
        << false << QByteArray() << cb::msg::text(cb::msg::Id::FileNotFound) << studentsPasswordFile(true);
    QTest::newRow("empty pas.log (a failed write)")
        << true << QByteArray("") << QStringLiteral("пуст") << none;
    QTest::newRow("empty pas.log outside the root")
        << false << QByteArray("") << QStringLiteral("пуст") << none;
    QTest::newRow("empty pas.log in the root, the student's own")
        << false << QByteArray("") << QStringLiteral("пуст") << studentsPasswordFile(false);
    QTest::newRow("hash cut short") << true << QByteArray("$argon2id$v=19$m=65536,t=2,p=1$c2Fsd")
                                    << QStringLiteral("повреждён") << none;
    QTest::newRow("hash costing 4 GiB a try")
        << true
        << QByteArray("$argon2id$v=19$m=4194304,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                      "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g")
        << QStringLiteral("m=4194304") << none;
}

void TestAdminWindows::noSignIn()
{
    QFETCH(bool, atRoot);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QFETCH(QByteArray, own);
    Folder f(atRoot);
    // Some reasons are templates with %1 for the file path, filled in with this folder's path
    // before matching.
    if (why.contains(QLatin1String("%1")))
        why = why.arg(f.pas());
    if (!own.isNull())
        writeAll(f.ownPas(), own);
    if (!content.isNull())
        writeAll(f.pas(), content);
    AdminSignInWindow w(f.anchors, editions::standard());
    QSignalSpy spy(&w, &AdminSignInWindow::signedIn);
    cbtest::MessageBoxWatcher watcher;
    SetupAnswerer answerer(QStringLiteral("x"), QStringLiteral("x"));
    w.show();
    // The reason appears by itself when the window shows; QTRY waits for that first box.
    QTRY_COMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().at(0).contains(f.pas()) && watcher.texts().at(0).contains(why),
             qPrintable(watcher.texts().at(0)));

    watcher.clear();
    // The tries are an empty password, the file's own bytes typed as a password, and the student's
    // own word when there is one; each must be refused.
    QStringList tried = {QString(), QString::fromLatin1(content)};
    if (!own.isNull())
        tried << QStringLiteral("mine");
    for (const QString& password : std::as_const(tried)) {
        // Each refusal disables OK for a moment, so every try first waits for it to come back.
        QTRY_VERIFY_WITH_TIMEOUT(button(&w, "Button1")->isEnabled(), 3000);
        box(&w, "Edit2")->setText(password);
        QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    }
    QCOMPARE(watcher.texts(), QStringList(tried.size(), kWrong));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(answerer.answered, 0);
    // An absent pas.log is expected to read back as "<missing>", which also shows that none was
    // created.
    QCOMPARE(readAll(f.pas()), content.isNull() ? QByteArray("<missing>") : content);
    if (!own.isNull())
        QCOMPARE(readAll(f.ownPas()), own);
}

void TestAdminWindows::unreadablePasswordFile()
{
    Folder f;
    // A folder named pas.log exists but cannot be read as a file.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("pas.log")));
    AdminSignInWindow w(f.anchors, editions::standard());
    QSignalSpy spy(&w, &AdminSignInWindow::signedIn);
    cbtest::MessageBoxWatcher watcher;
    SetupAnswerer answerer(QStringLiteral("x"), QStringLiteral("x"));
    showModeless(&w);
    QTRY_COMPARE(watcher.texts().size(), 1);
    QVERIFY(watcher.texts().at(0).contains(QStringLiteral("pas.log")));
    // Closing the error box reactivates the window; the error is not shown again and again.
    QTest::qWait(300);
    QCOMPARE(watcher.texts().size(), 1);

    watcher.clear();
    // Even the empty password is refused while the file cannot be read, and no set-up is offered.
    box(&w, "Edit2")->setText(QString());
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    QCOMPARE(watcher.texts(), QStringList{kWrong});
    QCOMPARE(spy.count(), 0);
    QCOMPARE(answerer.answered, 0);
}

void TestAdminWindows::activationReloads()
{
    Folder f;
    writeAll(f.pas(), "first");
    AdminSignInWindow w(f.anchors, editions::standard());
    QSignalSpy spy(&w, &AdminSignInWindow::signedIn);
    cbtest::MessageBoxWatcher watcher;
    showModeless(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCoreApplication::processEvents(); // the reload queued by showing
    box(&w, "Edit2")->setText(QStringLiteral("first"));
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);

    // The administrator window, open beside the sign-in window, changes the password; switching
    // back to the sign-in window makes the new one the one that is checked.
    QVERIFY(w.isVisible());
    AdminWindow admin(f.anchors, editions::standard());
    admin.show();
    // The administrator window is made active, so that going back to w later counts as an
    // activation.
    QApplication::setActiveWindow(&admin);
    box(&admin, "Edit1")->setText(QStringLiteral("second"));
    box(&admin, "Edit2")->setText(QStringLiteral("second"));
    QTest::mouseClick(button(&admin, "Button3"), Qt::LeftButton);
    // The change has reached pas.log before w is activated again.
    QVERIFY(readAll(f.pas()).startsWith("$argon2id$"));
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents(); // the reload the activation asked for
    box(&w, "Edit2")->setText(QStringLiteral("first"));
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    // The old password no longer signs in: the count stays at 1.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(watcher.texts(), QStringList{kWrong});
    QTRY_VERIFY_WITH_TIMEOUT(button(&w, "Button1")->isEnabled(), 3000);
    box(&w, "Edit2")->setText(QStringLiteral("second"));
    QTest::mouseClick(button(&w, "Button1"), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
}

void TestAdminWindows::passwordChange_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<bool>("atRoot");     // false: from a folder with a student's own pas.log
    QTest::newRow("same") << QStringLiteral("Жаңа пароль") << QStringLiteral("Жаңа пароль") << QString()
                          << true;
    QTest::newRow("same, from a student's folder")
        << QStringLiteral("Жаңа пароль") << QStringLiteral("Жаңа пароль") << QString() << false;
    QTest::newRow("both empty") << QString() << QString() << kEmptyPasswordRefused << true;
    QTest::newRow("differ") << QStringLiteral("abc") << QStringLiteral("abd") << kDiffer << true;
    // The two entries are compared case-sensitively.
    QTest::newRow("differ in case") << QStringLiteral("abc") << QStringLiteral("ABC") << kDiffer << true;
}

void TestAdminWindows::passwordChange()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    QFETCH(bool, atRoot);
    const bool saved = message.isEmpty();

    Folder f(atRoot);
    // An old plain file, so a saved change must replace it with a hash.
    writeAll(f.pas(), "old"); // an old plain file
    if (!atRoot)
        writeAll(f.ownPas(), "mine");
    AdminWindow w(f.anchors, editions::standard());
    w.show();
    QCOMPARE(box(&w, "Edit1")->echoMode(), QLineEdit::Password);
    QCOMPARE(box(&w, "Edit2")->echoMode(), QLineEdit::Password);
    box(&w, "Edit1")->setText(first);
    box(&w, "Edit2")->setText(second);
    cbtest::MessageBoxWatcher watcher;
    QTest::mouseClick(button(&w, "Button3"), Qt::LeftButton);

    StoredPassword stored;
    // pas.log loads in every row; after a refusal it is still the untouched plain file.
    QCOMPARE(stored.load(f.pas()), StoredPassword::Load::Loaded);
    if (saved) {
        QVERIFY(watcher.texts().isEmpty());
        QVERIFY(!stored.isPlain());
        QVERIFY(stored.matches(first));
        QVERIFY(!stored.matches(QStringLiteral("old")));
        // After saving, Edit1 keeps the new text; after a refusal both boxes are emptied.
        QCOMPARE(box(&w, "Edit1")->text(), first);
        if (!atRoot)
            QCOMPARE(readAll(f.ownPas()), QByteArray("mine"));
    } else {
        QCOMPARE(watcher.texts(), QStringList{message});
        QCOMPARE(readAll(f.pas()), QByteArray("old"));
        QCOMPARE(box(&w, "Edit1")->text(), QString());
        QCOMPARE(box(&w, "Edit2")->text(), QString());
    }
}

// A full disk or quota (a file size limit of 0 bytes): "Ок" reports the failure, pas.log keeps
// the old password, and an empty box does not sign in afterwards.
void TestAdminWindows::fullDiskReported()
{
#ifdef Q_OS_UNIX
    Folder f;
    QString error;
    QVERIFY(savePassword(f.pas(), QStringLiteral("old"), &error));
    const QByteArray before = readAll(f.pas());
    AdminWindow w(f.anchors, editions::standard());
    w.show();
    box(&w, "Edit1")->setText(QStringLiteral("new"));
    box(&w, "Edit2")->setText(QStringLiteral("new"));
    cbtest::MessageBoxWatcher watcher;

    rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the file size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The soft limit goes to 0 while the hard limit is kept, so the old limit can be restored.
    const rlimit full = {0, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
    w.changePassword();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().at(0).contains(f.pas()), qPrintable(watcher.texts().at(0)));
    QCOMPARE(readAll(f.pas()), before);
    // Only pas.log remains: the failed save left no temporary file in the folder.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pas.log")});

    AdminSignInWindow signIn(f.anchors, editions::standard());
    QSignalSpy spy(&signIn, &AdminSignInWindow::signedIn);
    signIn.show();
    signIn.reloadPassword();
    // After the failed save an empty password must not sign in, while the old one still does.
    box(&signIn, "Edit2")->setText(QString());
    QTest::mouseClick(button(&signIn, "Button1"), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(button(&signIn, "Button1")->isEnabled(), 3000);
    box(&signIn, "Edit2")->setText(QStringLiteral("old"));
    QTest::mouseClick(button(&signIn, "Button1"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
#else
    QSKIP("file size limits are POSIX");
#endif
}

// "Button2" asks for the editor; the program starts it by its path, as connected here the way the
// textbook connects it.
void TestAdminWindows::editorStarts()
{
    Folder f;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.dir.path()));
    AdminWindow w(f.anchors, editions::standard());
    QSignalSpy requested(&w, &AdminWindow::editorRequested);
    // This connection belongs to the test; the window itself only emits editorRequested.
    connect(&w, &AdminWindow::editorRequested, &w, [] { startProgram(Anchors::editorProgram()); });
    cbtest::MessageBoxWatcher watcher;

    // Not installed: nothing is reported.
    QTest::mouseClick(button(&w, "Button2"), Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    // Waits 200 ms so that a late error box would still be caught.
    QTest::qWait(200);
    QVERIFY(watcher.texts().isEmpty());

    // Installed: it runs in our current folder.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("Тест")));
    const QString program = f.dir.filePath(Anchors::editorProgram());
    // A shell script that records its working folder in started.txt, so this part needs a POSIX
    // shell.
    writeAll(program, "#!/bin/sh\npwd > started.txt\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTest::mouseClick(button(&w, "Button2"), Qt::LeftButton);
    QCOMPARE(requested.count(), 2);
    // started.txt must begin with the canonical path of this test's current folder, proving the
    // editor ran there; QTRY allows 5 s for the process.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(f.dir.filePath(QStringLiteral("started.txt")))
                                 .startsWith(QDir(f.dir.path()).canonicalPath().toUtf8()),
                             5000);
    QVERIFY(watcher.texts().isEmpty());
    QDir::setCurrent(previous);
}

void TestAdminWindows::layout_data()
{
    QTest::addColumn<bool>("early");
    QTest::newRow("coursebook") << false;
    QTest::newRow("coursebook-early") << true;
}

void TestAdminWindows::layout()
{
    QFETCH(bool, early);
    Folder f;
    const Edition& edition = early ? editions::early() : editions::standard();

    AdminSignInWindow signIn(f.anchors, edition);
    // For both editions each window has an empty title and a fixed size (minimum equals maximum);
    // only the texts taken from the edition differ.
    QCOMPARE(signIn.windowTitle(), QString());
    QCOMPARE(signIn.size(), QSize(226, 160));
    QCOMPARE(signIn.minimumSize(), signIn.maximumSize());
    QCOMPARE(box(&signIn, "Edit2")->echoMode(), QLineEdit::Password);
    QCOMPARE(button(&signIn, "Button1")->text(), QStringLiteral("Ok"));
    QCOMPARE(button(&signIn, "Button1")->geometry(), QRect(72, 88, 75, 25));

    AdminWindow admin(f.anchors, edition);
    QCOMPARE(admin.windowTitle(), QString());
    QCOMPARE(admin.size(), QSize(282, 196));
    QCOMPARE(admin.minimumSize(), admin.maximumSize());
    QCOMPARE(button(&admin, "Button2")->text(), edition.admin.editorButton);
    QCOMPARE(button(&admin, "Button3")->text(), QStringLiteral("Ок"));
    QCOMPARE(admin.findChild<QLabel*>(QStringLiteral("Label1"))->text(), edition.admin.passwordChangeLabel);
}

QTEST_MAIN(TestAdminWindows)
#include "tst_adminwindows.moc"
