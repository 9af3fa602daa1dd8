/*
 * Tests ReaderPlaces, which keeps a reader's places in a settings file: the last page and section
 * of each part, the zoom, window places and bookmarks. It checks the keys built from part and
 * window names and the values read back by a new instance on the same file. It also checks that
 * damaged values read as if unwritten, the rules for adding and removing bookmarks, and that names
 * which would reach other keys are never written. Every test uses files in m_dir, and test mode
 * keeps the default file out of the account's real configuration.
 */
#include "readerplaces.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using cb::Bookmark;
using cb::ReaderPlaces;
namespace keys = cb::readerkeys;

class TestReaderPlaces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keys_data();
    void keys();
    void defaultFileIsTheAccountsOwn();
    void keptAcrossInstances();
    void damagedValuesCountAsUnwritten_data();
    void damagedValuesCountAsUnwritten();
    void bookmarks();
    void unsafeNamesAreNeverWritten();

private:
    // Tests that write this shared file remove it first, so each one starts with nothing stored.
    QString file() const { return m_dir.filePath(QStringLiteral("reader.conf")); }
    QTemporaryDir m_dir;
};

void TestReaderPlaces::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Nothing of this test reaches the account's real configuration folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestReaderPlaces::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Keys are parts/<part>/page, parts/<part>/section, view/zoom, windows/<window> and bookmarks.
    QTest::newRow("lectures page") << keys::lastPage("lectures") << "parts/lectures/page";
    QTest::newRow("labs section") << keys::section("labs") << "parts/labs/section";
    QTest::newRow("glossary page") << keys::lastPage("glossary") << "parts/glossary/page";
    QTest::newRow("zoom") << keys::zoom() << "view/zoom";
    QTest::newRow("theory viewer") << keys::windowPlace("TForm1") << "windows/TForm1";
    QTest::newRow("bookmarks") << keys::bookmarks() << "bookmarks";
    // A name that is empty, holds a slash or holds a blank gives an empty key rather than one that
    // could reach another group.
    QTest::newRow("part with a slash") << keys::lastPage("a/b") << "";
    QTest::newRow("window with a slash") << keys::windowPlace("../TForm1") << "";
    QTest::newRow("empty part") << keys::section("") << "";
    QTest::newRow("part with a blank") << keys::lastPage("exam questions") << "";
}

void TestReaderPlaces::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(key, expected);
}

void TestReaderPlaces::defaultFileIsTheAccountsOwn()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With test mode on, GenericConfigLocation points at a test folder, yet the default file must
    // still lie under its coursebook folder.
    QVERIFY(ReaderPlaces::defaultFile().startsWith(config + QStringLiteral("/coursebook/")));
    QVERIFY(ReaderPlaces::defaultFile().endsWith(QStringLiteral(".conf")));
}

void TestReaderPlaces::keptAcrossInstances()
{
    // Leaving the block destroys places before again reads the same file.
    QFile::remove(file());
    {
        ReaderPlaces places(file());
        places.setLastPage("lectures", QStringLiteral("1.1 Алғашқы функция.htm"));
        places.setSection("lectures", 3);
        places.setZoom(1.5);
        // The explicit length of 8 keeps the zero byte, so window data must round-trip as bytes
        // and not as text.
        places.setWindowPlace("TForm1", QByteArray("\x01\x02\x00place", 8));
    }
    ReaderPlaces again(file());
    QCOMPARE(again.lastPage("lectures"), QStringLiteral("1.1 Алғашқы функция.htm"));
    qint64 key = 0;
    QVERIFY(again.section("lectures", &key));
    QCOMPARE(key, 3);
    // A part never written has no section and an empty last page.
    QVERIFY(!again.section("labs", &key));
    QCOMPARE(again.lastPage("labs"), QString());
    QCOMPARE(again.zoom(), 1.5);
    QCOMPARE(again.windowPlace("TForm1"), QByteArray("\x01\x02\x00place", 8));
    QCOMPARE(again.windowPlace("TForm9"), QByteArray());
}

void TestReaderPlaces::damagedValuesCountAsUnwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("hasSection");

    // Each row gives the file content, the zoom expected and whether the lectures section reads.
    // Text where a number belongs and a zoom that is not a number read as the default 1.0. A zoom
    // out of range is held at kMinZoom or kMaxZoom.
    QTest::newRow("text for numbers")
        << QByteArray("[view]\nzoom=big\n[parts]\nlectures\\section=x\n") << 1.0 << false;
    QTest::newRow("zoom too small") << QByteArray("[view]\nzoom=0.001\n") << ReaderPlaces::kMinZoom << false;
    QTest::newRow("zoom too large") << QByteArray("[view]\nzoom=1e9\n") << ReaderPlaces::kMaxZoom << false;
    QTest::newRow("zoom not a number") << QByteArray("[view]\nzoom=nan\n") << 1.0 << false;
    // Bytes that do not form a settings file leave every value at its default.
    QTest::newRow("not a settings file") << QByteArray("\x00\xff\xfe garbage", 11) << 1.0 << false;
    QTest::newRow("good") << QByteArray("[view]\nzoom=1.25\n[parts]\nlectures\\section=7\n") << 1.25 << true;
}

void TestReaderPlaces::damagedValuesCountAsUnwritten()
{
    QFETCH(QByteArray, content);
    QFETCH(double, zoom);
    QFETCH(bool, hasSection);
    // A file of its own per row: QSettings keeps files it has read by name, size and time.
    const QString path =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".conf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();

    ReaderPlaces places(path);
    QCOMPARE(places.zoom(), zoom);
    qint64 key = 0;
    QCOMPARE(places.section("lectures", &key), hasSection);
    // No row writes a window place or bookmarks, so these must be empty in every row.
    QCOMPARE(places.windowPlace("TForm1"), QByteArray());
    QVERIFY(places.bookmarks().isEmpty());
}

void TestReaderPlaces::bookmarks()
{
    QFile::remove(file());
    {
        ReaderPlaces places(file());
        // A bookmark is refused when its page is already bookmarked, even in another part, and
        // when its page is empty. Here three of the five are kept.
        QVERIFY(places.addBookmark({"lectures", QStringLiteral("1 Анықталмаған интеграл.htm"), "Бірінші"}));
        QVERIFY(places.addBookmark({"glossary", QStringLiteral("Глоссарий.htm"), "Глоссарий"}));
        QVERIFY(!places.addBookmark({"lectures", QStringLiteral("Глоссарий.htm"), "again"}));
        QVERIFY(!places.addBookmark({"lectures", QString(), "no page"}));
        QVERIFY(places.addBookmark({"labs", QStringLiteral("Зертханалық жұмыс 1.htm"), "Lab"}));
    }
    ReaderPlaces places(file());
    QCOMPARE(places.bookmarks().size(), 3);
    QVERIFY(places.isBookmarked(QStringLiteral("Глоссарий.htm")));
    // Removing by page returns true once and false when that page is no longer bookmarked.
    QVERIFY(places.removeBookmark(QStringLiteral("Глоссарий.htm")));
    QVERIFY(!places.removeBookmark(QStringLiteral("Глоссарий.htm")));
    // sync writes the removal to the file before another instance reads it.
    places.sync();

    ReaderPlaces again(file());
    const QList<Bookmark> expected{{"lectures", QStringLiteral("1 Анықталмаған интеграл.htm"), "Бірінші"},
                                   {"labs", QStringLiteral("Зертханалық жұмыс 1.htm"), "Lab"}};
    // The remaining bookmarks come back in the order they were added.
    QCOMPARE(again.bookmarks(), expected);
}

void TestReaderPlaces::unsafeNamesAreNeverWritten()
{
    QFile::remove(file());
    {
        ReaderPlaces places(file());
        // These names would reach other keys, view/zoom among them, so nothing of them may be
        // written.
        places.setLastPage("../view", "x");
        places.setWindowPlace("view/zoom", "y");
        places.setSection("a b", 1);
    }
    ReaderPlaces again(file());
    QCOMPARE(again.zoom(), 1.0);
    QCOMPARE(again.lastPage("../view"), QString());
    // Nothing reached the file, so it is either absent or empty.
    QVERIFY(!QFile::exists(file()) || QFile(file()).size() == 0);
}

QTEST_GUILESS_MAIN(TestReaderPlaces)
#include "tst_readerplaces.moc"
