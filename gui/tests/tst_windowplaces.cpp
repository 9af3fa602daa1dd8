/*
 * Tests WindowPlaceKeeper against a ReaderPlaces file in a temporary folder. A place kept when a
 * window hides comes back for a new window with the same object name. A kept place that is too
 * large or off screen is pulled into the primary screen's available area. A window with nothing
 * kept stays where it was set. Each test removes the file first, so rows never see each other's
 * places.
 */
#include "readerplaces.h"
#include "windowplaces.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using cb::ReaderPlaces;
using cb::WindowPlaceKeeper;

class TestWindowPlaces : public QObject
{
    Q_OBJECT
private slots:
    void placeKeptWhenHidden();
    void placeFromALargerScreenComesOnScreen_data();
    void placeFromALargerScreenComesOnScreen();
    void nothingKeptLeavesTheDesignedPlace();

private:
    QString file() const { return m_dir.filePath(QStringLiteral("reader.conf")); }
    QTemporaryDir m_dir;
};

void TestWindowPlaces::placeKeptWhenHidden()
{
    QFile::remove(file());
    ReaderPlaces places(file());
    QRect shown;
    {
        QWidget window;
        // The object name is the key for the kept place; the second window finds the place only
        // because it has the same name.
        window.setObjectName(QStringLiteral("TForm1"));
        window.setGeometry(100, 120, 400, 300);
        new WindowPlaceKeeper(&window, &places);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The resize is awaited because the window system may apply it later; the place compared
        // at the end is the geometry actually reached.
        window.setGeometry(150, 170, 500, 350);
        QTRY_COMPARE(window.geometry().size(), QSize(500, 350));
        shown = window.geometry();
        // Hiding is what makes the keeper save the place; the window and its child keeper are then
        // destroyed when the block ends.
        window.hide();
    }
    QWidget again;
    again.setObjectName(QStringLiteral("TForm1"));
    // This designed geometry must be replaced by the kept one, because the keeper restores in its
    // constructor, before show().
    again.setGeometry(100, 120, 400, 300);
    new WindowPlaceKeeper(&again, &places);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_COMPARE(again.geometry(), shown);
}

void TestWindowPlaces::placeFromALargerScreenComesOnScreen_data()
{
    QTest::addColumn<QRect>("kept");
    QTest::newRow("off to the right and below") << QRect(5000, 4000, 400, 300);
    QTest::newRow("larger than the screen") << QRect(0, 0, 6000, 5000);
    QTest::newRow("left of the screen") << QRect(-3000, 10, 400, 300);
}

void TestWindowPlaces::placeFromALargerScreenComesOnScreen()
{
    QFETCH(QRect, kept);
    QFile::remove(file());
    ReaderPlaces places(file());
    {
        QWidget window;
        window.setObjectName(QStringLiteral("TForm9"));
        window.setGeometry(kept);
        // The place goes straight into the store from a window that is never shown, so these
        // off-screen rectangles reach restore() as they are.
        places.setWindowPlace(window.objectName(), window.saveGeometry());
    }
    QWidget window;
    window.setObjectName(QStringLiteral("TForm9"));
    window.setGeometry(192, 114, 919, 493);
    WindowPlaceKeeper keeper(&window, &places);
    // restore() falls back to the primary screen when no screen lies under the window's centre, as
    // happens for these far-off places.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(free.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(window.x())
                                                              .arg(window.y())
                                                              .arg(window.width())
                                                              .arg(window.height())));
}

void TestWindowPlaces::nothingKeptLeavesTheDesignedPlace()
{
    QFile::remove(file());
    ReaderPlaces places(file());
    QWidget window;
    window.setObjectName(QStringLiteral("TForm10"));
    window.setGeometry(238, 115, 870, 500);
    WindowPlaceKeeper keeper(&window, &places);
    // With no place kept, restore() returns false and leaves the geometry set beforehand.
    QVERIFY(!keeper.restore());
    QCOMPARE(window.geometry(), QRect(238, 115, 870, 500));
}

QTEST_MAIN(TestWindowPlaces)
#include "tst_windowplaces.moc"
