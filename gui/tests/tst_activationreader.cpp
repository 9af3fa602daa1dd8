#include "activationreader.h"

#include <QDialog>
#include <QWidget>
#include <QtTest>

using cb::ActivationReader;

namespace {
// Makes w the active window, as a user switching to it does.
bool activate(QWidget* w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}
} // namespace

class ActivationReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void readsUnlessBackFromItsOwnBox_data();
    void readsUnlessBackFromItsOwnBox();
    void showingReadsWithoutAnActivation();
    void readingIsNotEnteredTwice();
    void boxClosedBeforeItHadTheFocus();
};

void ActivationReaderTest::readsUnlessBackFromItsOwnBox_data()
{
    QTest::addColumn<bool>("ownedByTheWindow");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<int>("readings");
    QTest::newRow("another window") << false << false << 1;
    QTest::newRow("another window's box") << false << true << 1;
    QTest::newRow("its own box") << true << true << 0;
}

// Coming back to the window reads again, except from one of its own boxes.
void ActivationReaderTest::readsUnlessBackFromItsOwnBox()
{
    QFETCH(bool, ownedByTheWindow);
    QFETCH(bool, modal);
    QFETCH(int, readings);
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    int read = 0;
    new ActivationReader(&window, [&read] { ++read; });
    window.show();
    QVERIFY(activate(&window));
    QTRY_COMPARE(read, 1);

    QWidget stranger;
    QDialog other(ownedByTheWindow ? &window : &stranger);
    other.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    other.setGeometry(400, 300, 100, 100);
    other.show();
    QVERIFY(activate(&other));
    other.hide();
    QVERIFY(activate(&window));
    QTest::qWait(50);
    QCOMPARE(read, 1 + readings);

    // The next return from elsewhere reads again.
    QWidget elsewhere;
    elsewhere.setGeometry(400, 300, 100, 100);
    elsewhere.show();
    QVERIFY(activate(&elsewhere));
    QVERIFY(activate(&window));
    QTRY_COMPARE(read, 2 + readings);
}

// A showing reads even where no activation follows.
void ActivationReaderTest::showingReadsWithoutAnActivation()
{
    int read = 0;
    QWidget quiet;
    quiet.setAttribute(Qt::WA_ShowWithoutActivating);
    new ActivationReader(
        &quiet, [&read] { ++read; }, ActivationReader::When::ShownOrActivated);
    quiet.show();
    QTRY_COMPARE(read, 1);
    QTest::qWait(50);
    QCOMPARE(read, 1);
}

// A reading that makes the window active again (as closing its own dialog may, or the window's
// first activation coming in while the reading's box is up) is not entered a second time, nor
// run again after it: activations while it runs ask for nothing.
void ActivationReaderTest::readingIsNotEnteredTwice()
{
    QWidget window;
    QWidget other;
    other.setGeometry(400, 300, 100, 100);
    int read = 0;
    int depth = 0;
    int deepest = 0;
    new ActivationReader(&window, [&] {
        ++read;
        deepest = qMax(deepest, ++depth);
        if (read == 1) {
            other.show();
            activate(&other);
            activate(&window);
        }
        --depth;
    });
    window.show();
    QVERIFY(activate(&window));
    QTRY_VERIFY(read >= 1);
    QTest::qWait(50);
    QCOMPARE(deepest, 1);
    QCOMPARE(read, 1);
}

// A reading's box that closes before the focus reached it (the user, or the test, quicker than
// the window system) still makes the window's activation that follows a return from it: here the
// showing reads, and the window's first activation comes in after the box has gone.
void ActivationReaderTest::boxClosedBeforeItHadTheFocus()
{
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    int read = 0;
    new ActivationReader(
        &window,
        [&] {
            ++read;
            QDialog box(&window);
            box.setModal(true);
            box.setGeometry(400, 300, 100, 100);
            QTimer::singleShot(0, &box, &QDialog::reject);
            box.exec();
        },
        ActivationReader::When::ShownOrActivated);
    window.show();
    QVERIFY(activate(&window));
    QTest::qWait(300);
    QCOMPARE(read, 1);

    // A return from another window reads again.
    QWidget elsewhere;
    elsewhere.setGeometry(400, 300, 100, 100);
    elsewhere.show();
    QVERIFY(activate(&elsewhere));
    QVERIFY(activate(&window));
    QTRY_COMPARE(read, 2);
}

QTEST_MAIN(ActivationReaderTest)
#include "tst_activationreader.moc"
