/*
 * Drives the registration window end to end against a temporary installation. Each test builds an
 * Installation, fills the named line edits and sets the course, then clicks Button1 or Button2. A
 * MessageBoxWatcher set up beforehand answers each message box and records its text. Results are
 * checked in three places: the collected texts, the bytes of the candidate identity file and the
 * users database, and the registered signal together with the window's visibility. Record bytes
 * are checked at fixed offsets of a 119-byte record: full name at 42, specialty at 93, course byte
 * at 114 and the privilege string at 115.
 */
#include "anchors.h"
#include "codec.h"
#include "edition.h"
#include "files.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "registrationwindow.h"
#include "userfiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace cb;

namespace {
// The first message box of every click on Button1 shows this question. Rows compare the watcher's
// texts with it exactly, so the trailing space is part of the expected text.
const QString kQuestion = QStringLiteral("Вы уверены, что хотите зарегистрироваться? ");

// Returns text as code page 1251 bytes, the form in which both files are compared here.
QByteArray cp1251(const QString& text)
{
    QByteArray bytes;
    codec::encode(text, &bytes);
    return bytes;
}

using cbtest::readAll;
using cbtest::writeAll;

// A temporary installation: root with Data/Users.db (empty) and an old Users.log.
struct Installation
{
    // Declared before anchors, so dir.path() already names a created directory when anchors is
    // initialised.
    QTemporaryDir dir;
    // All three Anchors paths are the temporary directory, so usersFile() and candidateFile()
    // resolve inside it and vanish with it.
    Anchors anchors{dir.path(), dir.path(), dir.path()};

    // With withUsersFile false, Data/ still exists but Users.db does not. The "no users file" row
    // then checks that the window does not create it.
    explicit Installation(bool withUsersFile = true)
    {
        // Users.db lives under Data, so the directory must exist before writeAll can create the
        // empty file.
        QDir(dir.path()).mkdir(QStringLiteral("Data"));
        if (withUsersFile)
            writeAll(anchors.usersFile(), QByteArray());
        // A previous identity is seeded so a test can tell an untouched candidate file from a
        // rewritten one.
        writeAll(anchors.candidateFile(), cp1251(QStringLiteral("Старый Кандидат")));
    }
};

// Types text key by key, also characters that have no key code of their own.
void typeText(QWidget* w, const QString& text)
{
    // Each character goes out as a key event with Key_unknown and the character as text. This way
    // letters with no Qt key code, such as Ә or ☺, still reach the line edit as typed input rather
    // than through setText or insert.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Looks up a line edit by object name. qFatal stops the run at once with the name, instead of a
// later null dereference.
QLineEdit* box(QWidget* w, const char* name)
{
    auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
    if (!e)
        qFatal("no box %s", name);
    return e;
}
} // namespace

// Qt Test slots. Each slot ending in _data supplies rows for the slot of the same name without the
// suffix, and QtTest runs that slot once per row.
class TestRegistrationWindow : public QObject
{
    Q_OBJECT
private slots:
    void step_data();
    void step();
    void twoIdenticalRegistrations();
    void plantedLinkRefused_data();
    void plantedLinkRefused();
    void cancelWritesNothing();
    void kazakhLettersGetStandIns();
    void courseBox();
    void layoutAndTabOrder();
    void editionTexts_data();
    void editionTexts();
};

void TestRegistrationWindow::step_data()
{
    QTest::addColumn<bool>("usersFileExists");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("identity"); // Users.log afterwards
    QTest::addColumn<QString>("fullName"); // the appended record's FullName; empty: none
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("registered");

    const QString old = QStringLiteral("Старый Кандидат");
    // The identity is first name then surname; the record's FullName is surname then first name.
    // Both are 12 characters here.
    QTest::newRow("yes") << true << true << QStringLiteral("Ерлан") << QStringLiteral("Омаров")
                         << QStringLiteral("7") << QStringLiteral("Ерлан Омаров")
                         << QStringLiteral("Омаров Ерлан") << QStringList{kQuestion} << true;
    // Answering No still writes the identity and closes the window, but no record is appended, so
    // Users.db stays 0 bytes.
    QTest::newRow("no: identity only")
        << true << false << QStringLiteral("Ерлан") << QStringLiteral("Омаров") << QStringLiteral("7")
        << QStringLiteral("Ерлан Омаров") << QString() << QStringList{kQuestion} << true;
    // After Yes, the empty course fails to parse with NotAnInteger. Neither file is touched and
    // the window stays open, so the course is checked before anything is written.
    QTest::newRow("yes with empty course: nothing written")
        << true << true << QStringLiteral("Ерлан") << QStringLiteral("Омаров") << QString() << old
        << QString() << QStringList{kQuestion, cb::msg::text(cb::msg::Id::NotAnInteger).arg(QString())}
        << false;
    // After No, the course is not parsed at all, so the empty course does not block writing the
    // identity.
    QTest::newRow("no with empty course")
        << true << false << QStringLiteral("Ерлан") << QStringLiteral("Омаров") << QString()
        << QStringLiteral("Ерлан Омаров") << QString() << QStringList{kQuestion} << true;
    // Without a first name nothing is written and the student stays in the window, whatever the
    // answer: the identity would stay the previous student's.
    const QString noFirstName = cb::msg::text(cb::msg::Id::RegistrationEmptyFirstName);
    QTest::newRow("empty first name, yes")
        << true << true << QString() << QStringLiteral("Омаров") << QStringLiteral("1") << old << QString()
        << QStringList{kQuestion, noFirstName} << false;
    QTest::newRow("empty first name, no")
        << true << false << QString() << QStringLiteral("Омаров") << QStringLiteral("1") << old << QString()
        << QStringList{kQuestion, noFirstName} << false;
    // An empty surname keeps the separator: the identity ends with a space, and FullName starts
    // with one.
    QTest::newRow("empty surname") << true << true << QStringLiteral("Ерлан") << QString()
                                   << QStringLiteral("2") << QStringLiteral("Ерлан ")
                                   << QStringLiteral(" Ерлан") << QStringList{kQuestion} << true;
    // The open failure is reported after the question. The old identity is kept, and step later
    // checks that Users.db was not created.
    QTest::newRow("no users file") << false << true << QStringLiteral("Ерлан") << QStringLiteral("Омаров")
                                   << QStringLiteral("7") << old << QString()
                                   << QStringList{kQuestion, QStringLiteral("Ошибка открытия файла БД.")}
                                   << false;
}

// Fills the form from the row, clicks Button1 with the row's answer, then checks messages, the
// candidate file, the signal and visibility. It then checks the users file byte by byte where one
// exists.
void TestRegistrationWindow::step()
{
    QFETCH(bool, usersFileExists);
    QFETCH(bool, yes);
    QFETCH(QString, firstName);
    QFETCH(QString, surname);
    QFETCH(QString, course);
    QFETCH(QString, identity);
    QFETCH(QString, fullName);
    QFETCH(QStringList, messages);
    QFETCH(bool, registered);

    Installation inst(usersFileExists);
    RegistrationWindow w(inst.anchors, editions::standard());
    QSignalSpy spy(&w, &RegistrationWindow::registered);
    w.show();
    box(&w, "Edit1")->setText(firstName);
    box(&w, "Edit3")->setText(surname);
    // The specialty is the same in every row, so the check at offset 93 is identical for all of
    // them.
    box(&w, "Edit2")->setText(QStringLiteral("Физика"));
    w.setCourseText(course);

    // Created before the click so it is active when the click opens message boxes. It answers each
    // with the row's choice and keeps each text in order.
    cbtest::MessageBoxWatcher watcher;
    watcher.setAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);

    QCOMPARE(watcher.texts(), messages);
    QCOMPARE(readAll(inst.anchors.candidateFile()), cp1251(identity));
    QCOMPARE(spy.count(), registered ? 1 : 0);
    // Only a completed registration hides the window; every refusal leaves it shown.
    QCOMPARE(w.isVisible(), !registered);

    // Without a users file there is nothing to read back; the only check is that the window did
    // not create one.
    if (!usersFileExists) {
        QVERIFY(!QFile::exists(inst.anchors.usersFile()));
        return;
    }
    const QByteArray users = readAll(inst.anchors.usersFile());
    if (fullName.isEmpty()) {
        QCOMPARE(users.size(), 0);
    } else {
        // Exactly one record of 119 bytes was appended to the empty file.
        QCOMPARE(users.size(), 119);
        // A length byte followed by the text. char(fullName.size()) works because each Cyrillic
        // letter is one byte in code page 1251. For example, "Омаров Ерлан" gives 0x0C and 12
        // bytes.
        QCOMPARE(users.mid(42, 1 + fullName.size()), char(fullName.size()) + cp1251(fullName));
        // 0x06 is the six letters of the specialty.
        QCOMPARE(users.mid(93, 7), QByteArray("\x06") + cp1251(QStringLiteral("Физика")));
        // The course is stored as its number in one byte, so "7" becomes the byte 7.
        QCOMPARE(int(users.at(114)), course.toInt());
        // The privilege field is the length 2, "No" and one zero fill byte, ending the record at
        // byte 119.
        QCOMPARE(users.mid(115), QByteArray("\x02No\x00", 4));
    }
}

// A symbolic link at a data file, in the writable root: the registration is refused with the
// reason, and neither file nor the link's target gets a byte.
void TestRegistrationWindow::plantedLinkRefused_data()
{
    // The path, relative to the installation root, that is replaced by a link.
    QTest::addColumn<QString>("linked");
    QTest::newRow("Users.db") << QStringLiteral("Data/Users.db");
    QTest::newRow("Users.log") << QStringLiteral("Users.log");
}

// Replaces one data file with a symbolic link to a file outside the installation, then attempts a
// full registration answered Yes.
void TestRegistrationWindow::plantedLinkRefused()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, linked);
    Installation inst;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QString link = inst.dir.filePath(linked);
    const QByteArray targetBytes("someone else's file");
    writeAll(target, targetBytes);
    // QFile::link fails if the link name already exists, so the real file is removed first.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(target, link));
    // These reads follow the link where there is one, so the snapshot covers whatever each path
    // currently shows.
    const QByteArray usersBefore = readAll(inst.anchors.usersFile());
    const QByteArray candidateBefore = readAll(inst.anchors.candidateFile());

    RegistrationWindow w(inst.anchors, editions::standard());
    QSignalSpy spy(&w, &RegistrationWindow::registered);
    w.show();
    box(&w, "Edit1")->setText(QStringLiteral("Ерлан"));
    box(&w, "Edit3")->setText(QStringLiteral("Омаров"));
    w.setCourseText(QStringLiteral("1"));
    cbtest::MessageBoxWatcher watcher;
    watcher.setAnswer(QMessageBox::Yes);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);

    // Exactly two boxes appear: the question, then the refusal.
    QCOMPARE(watcher.texts().size(), 2);
    // The refusal must mention a symbolic link and give the link's full path. The message is
    // printed if the check fails.
    QVERIFY2(watcher.texts().at(1).contains(QStringLiteral("символической ссылкой")) &&
                 watcher.texts().at(1).contains(link),
             qPrintable(watcher.texts().at(1)));
    QCOMPARE(spy.count(), 0);
    // Neither the target's bytes nor the link itself change; the link is not replaced by a regular
    // file.
    QCOMPARE(readAll(target), targetBytes);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(inst.anchors.usersFile()), usersBefore);
    QCOMPARE(readAll(inst.anchors.candidateFile()), candidateBefore);
#else
    // On other platforms the test is skipped.
    QSKIP("symbolic links as POSIX makes them");
#endif
}

// Registers the same student twice directly, without showing the window, over a users file that
// ends in a partial record.
void TestRegistrationWindow::twoIdenticalRegistrations()
{
    Installation inst;
    // A damaged tail of 50 bytes after one whole record is overwritten by the next record.
    writeAll(inst.anchors.usersFile(), QByteArray(119 + 50, 'x'));
    RegistrationWindow w(inst.anchors, editions::standard());
    box(&w, "Edit1")->setText(QStringLiteral("Ерлан"));
    box(&w, "Edit3")->setText(QStringLiteral("Омаров"));
    w.setCourseText(QStringLiteral("3"));
    cbtest::MessageBoxWatcher watcher;
    // Called directly, so no click and no visibility are involved; the watcher still handles any
    // message box.
    w.registerStudent();
    w.registerStudent();
    const QByteArray users = readAll(inst.anchors.usersFile());
    // Appends start at the last whole-record boundary, 119. The tail is overwritten, and two
    // records give 119 + 2 × 119 = 357 bytes.
    QCOMPARE(users.size(), 3 * 119);
    // The intact first record is kept byte for byte.
    QCOMPARE(users.left(119), QByteArray(119, 'x'));
    // Identical input gives identical records, and both are kept; duplicates are not merged.
    QCOMPARE(users.mid(119, 119), users.mid(238, 119));
    // The course byte of the first appended record is at 119 + 114.
    QCOMPARE(int(users.at(119 + 114)), 3);
}

void TestRegistrationWindow::cancelWritesNothing()
{
    Installation inst;
    RegistrationWindow w(inst.anchors, editions::standard());
    QSignalSpy spy(&w, &RegistrationWindow::registered);
    w.show();
    box(&w, "Edit1")->setText(QStringLiteral("Ерлан"));
    cbtest::MessageBoxWatcher watcher;
    // Button2 closes the window without any message box, signal or file write.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(watcher.texts().isEmpty());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(readAll(inst.anchors.candidateFile()), cp1251(QStringLiteral("Старый Кандидат")));
    QCOMPARE(readAll(inst.anchors.usersFile()), QByteArray());
    // Shown again, it still holds what was typed.
    w.show();
    QCOMPARE(box(&w, "Edit1")->text(), QStringLiteral("Ерлан"));
}

// Checks that letters outside code page 1251 are replaced as they enter any of the three text
// boxes, that the hint names each change, and that the files store the replacements.
void TestRegistrationWindow::kazakhLettersGetStandIns()
{
    Installation inst;
    RegistrationWindow w(inst.anchors, editions::standard());
    QSignalSpy spy(&w, &RegistrationWindow::registered);
    w.show();
    auto* hint = w.findChild<QLabel*>(QStringLiteral("HintLabel"));
    QVERIFY(hint);
    // The hint starts empty.
    QVERIFY(hint->text().isEmpty());

    // As it is typed, the letter becomes its stand-in and the hint says so until the next change.
    QLineEdit* first = box(&w, "Edit1");
    first->setFocus();
    // The typed Ә becomes А at once, and the hint shows the pair.
    typeText(first, QStringLiteral("Ә"));
    QCOMPARE(first->text(), QStringLiteral("А"));
    QVERIFY2(hint->text().contains(QStringLiteral("Ә→А")), qPrintable(hint->text()));
    // The next edit that replaces nothing clears the hint.
    typeText(first, QStringLiteral("лия"));
    QCOMPARE(first->text(), QStringLiteral("Алия"));
    QVERIFY(hint->text().isEmpty());

    // Pasted text: every replaced letter is named, and a character with no stand-in is refused
    // visibly.
    QLineEdit* surname = box(&w, "Edit3");
    surname->setFocus();
    // insert stands for a paste. Қ becomes К and ұ becomes у, and ☺ is dropped while the space
    // before it stays. That turns "Қасымұлы ☺№1" into "Касымулы №1", and the hint lists all three.
    surname->insert(QStringLiteral("Қасымұлы ☺№1"));
    QCOMPARE(surname->text(), QStringLiteral("Касымулы №1"));
    for (const QString& part : {QStringLiteral("Қ→К"), QStringLiteral("ұ→у"), QStringLiteral("☺")})
        QVERIFY2(hint->text().contains(part), qPrintable(hint->text()));
    // A refused character alone changes nothing in the box but still says why.
    typeText(surname, QStringLiteral("☺"));
    QCOMPARE(surname->text(), QStringLiteral("Касымулы №1"));
    QVERIFY(hint->text().contains(QStringLiteral("☺")));
    // The hint describes only the latest change; earlier pairs are not carried over.
    QVERIFY(!hint->text().contains(QStringLiteral("Қ→К")));
    // Removing "1" is a change with nothing replaced, so the hint clears; the "1" is put back so
    // the surname is whole again.
    surname->backspace();
    QVERIFY(hint->text().isEmpty());
    surname->insert(QStringLiteral("1"));

    // setText is filtered too, not only typing and pasting.
    box(&w, "Edit2")->setText(QStringLiteral("Математика ғ"));
    QCOMPARE(box(&w, "Edit2")->text(), QStringLiteral("Математика г"));

    // The files hold the stand-ins, byte for byte in Windows-1251.
    w.setCourseText(QStringLiteral("1"));
    cbtest::MessageBoxWatcher watcher;
    // Pressed with the watcher's default answer; the single signal shows the registration
    // completed.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(readAll(inst.anchors.candidateFile()), cp1251(QStringLiteral("Алия Касымулы №1")));
    const QByteArray users = readAll(inst.anchors.usersFile());
    QCOMPARE(users.size(), 119);
    // 0x10 is 16: "Касымулы №1" is 11 characters, plus a space and "Алия" makes 16. № is a single
    // byte in code page 1251.
    QCOMPARE(users.mid(42, 17), "\x10" + cp1251(QStringLiteral("Касымулы №1 Алия")));
    // 0x0c is 12, the length of "Математика г".
    QCOMPARE(users.mid(93, 13), "\x0c" + cp1251(QStringLiteral("Математика г")));
}

// Covers the one-character course box: an empty value shows as "_", and only digits that fit the
// single position are taken.
void TestRegistrationWindow::courseBox()
{
    Installation inst;
    RegistrationWindow w(inst.anchors, editions::standard());
    w.show();
    QLineEdit* course = box(&w, "MaskEdit3");
    QCOMPARE(w.courseText(), QString());
    // The empty course shows the mask's blank character.
    QCOMPARE(course->displayText(), QStringLiteral("_"));

    w.setCourseText(QStringLiteral("0"));
    QCOMPARE(w.courseText(), QStringLiteral("0"));

    course->setFocus();
    course->selectAll();
    // The mask rejects "a" and takes "7".
    QTest::keyClicks(course, QStringLiteral("a7"));
    QCOMPARE(w.courseText(), QStringLiteral("7"));
    // The single position is full, so "8" is not added.
    QTest::keyClicks(course, QStringLiteral("8"));
    QCOMPARE(w.courseText(), QStringLiteral("7"));

    course->selectAll();
    // Deleting the selection empties the course again.
    QTest::keyClick(course, Qt::Key_Delete);
    QCOMPARE(w.courseText(), QString());
    QCOMPARE(course->displayText(), QStringLiteral("_"));
}

// Pins the window's frame flags, a few widget positions and the Tab chain.
void TestRegistrationWindow::layoutAndTabOrder()
{
    Installation inst;
    RegistrationWindow w(inst.anchors, editions::standard());
    // The frame offers neither a close button nor a system menu.
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(box(&w, "Edit1")->geometry().topLeft(), QPoint(136, 8));
    QCOMPARE(box(&w, "MaskEdit3")->geometry().topLeft(), QPoint(137, 82));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("Button2"))->geometry(), QRect(144, 120, 75, 25));

    w.show();
    w.activateWindow();
    // Keyboard focus and Tab only work in an active window, so the test waits for activation
    // before sending keys.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    box(&w, "Edit1")->setFocus();
    QStringList order;
    // Five Tabs from Edit1 visit the other fields and both buttons. The surname box, Edit3, comes
    // before the specialty box, Edit2.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("Edit3"), QStringLiteral("Edit2"), QStringLiteral("MaskEdit3"),
                          QStringLiteral("Button1"), QStringLiteral("Button2")}));
}

void TestRegistrationWindow::editionTexts_data()
{
    QTest::addColumn<bool>("early");
    QTest::newRow("coursebook") << false;
    QTest::newRow("coursebook-early") << true;
}

// The caption, first-name label and specialty label come from the chosen edition. The surname and
// course labels are the same in both editions.
void TestRegistrationWindow::editionTexts()
{
    QFETCH(bool, early);
    Installation inst;
    const Edition& edition = early ? editions::early() : editions::standard();
    RegistrationWindow w(inst.anchors, edition);
    QCOMPARE(w.windowTitle(), edition.registration.caption);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label1"))->text(), edition.registration.firstNameLabel);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Фамилия"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label3"))->text(), edition.registration.specialtyLabel);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label4"))->text(), QStringLiteral("Курс"));
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestRegistrationWindow)
#include "tst_registrationwindow.moc"
