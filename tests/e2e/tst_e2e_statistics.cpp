// The teacher's export through the installed textbook on a Russian and on a Kazakh desktop, where
// the desktop's language writes a decimal comma: the hub's "Статистика", the statistics window's
// "Экспорт", and the workbook it writes read back by a spreadsheet reader, with numbers as numbers
// and dates as dates.
#include "roadtest.h"
#include "workbookreader.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace e2e;

class TestStatisticsRoad : public RoadTest
{
    Q_OBJECT
private slots:
    void exportOnTheDesktopsLanguage_data();
    void exportOnTheDesktopsLanguage();

protected:
    void prepareTest() override;
};

namespace {
const Student kTeacher{QStringLiteral("Айгуль"), QStringLiteral("Серикова")};

// The folder the textbook exports into for this account (the programs run as the test does).
QDir exportFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("coursebook-statistics-%1").arg(::getuid()));
}

QStringList workbooks()
{
    return exportFolder().entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
}
} // namespace

void TestStatisticsRoad::prepareTest()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prepare"));
    db.setDatabaseName(rootPath(QStringLiteral("Data/Base.mdb")));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    {
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("delete from Statistics")), qPrintable(q.lastError().text()));
        QVERIFY(q.prepare(QStringLiteral("insert into Statistics (FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data) "
                                         "values (?, ?, ?, ?, ?, ?, ?)")));
        for (const QVariant& v : QVariantList{QStringLiteral("Дана Омарова"), QStringLiteral("Математика"), 2,
                                              40, 10, 4, QStringLiteral("2026-12-10")})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("prepare"));
}

void TestStatisticsRoad::exportOnTheDesktopsLanguage_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::newRow("Russian desktop") << QByteArray("ru_RU.UTF-8");
    QTest::newRow("Kazakh desktop") << QByteArray("kk_KZ.UTF-8");
}

void TestStatisticsRoad::exportOnTheDesktopsLanguage()
{
    QFETCH(QByteArray, lang);
    // The programs take the desktop's language from the environment they are started with.
    const QByteArray before = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", before); });
    qputenv("LANG", lang);
    qunsetenv("LC_ALL");
    qunsetenv("LC_NUMERIC");
    const QStringList old = workbooks();

    Session s;
    const Registered road = startRegistered(s, kTeacher, Until::Hub);
    QVERIFY(road.pid);
    const WindowInfo hub = s.waitFor(matching(designs::hub, road.pid), QStringLiteral("the hub window"));
    QVERIFY(hub.id);
    s.x().clickAt(hub, centreOf(82, 60, 211, 33)); // "Статистика", BitBtn2
    const WindowInfo stats =
        s.waitFor(matching(designs::statistics, road.pid), QStringLiteral("the statistics window"));
    QVERIFY(stats.id);
    // "Экспорт" (sButton1, 48, 24, 75 x 25 in the panel 61 high along the window's bottom).
    s.x().clickAt(stats, centreOf(48, stats.geometry.height() - 61 + 24, 75, 25));

    QString written;
    const QDeadlineTimer deadline(kWindowTimeoutMs);
    while (written.isEmpty() && !deadline.hasExpired()) {
        for (const QString& name : workbooks()) {
            if (!old.contains(name))
                written = exportFolder().filePath(name);
        }
        if (written.isEmpty())
            QThread::msleep(100);
    }
    QVERIFY2(!written.isEmpty(), qPrintable(s.screenshot(QStringLiteral("no-workbook"))));
    const auto removeWorkbook = qScopeGuard([&] { QFile::remove(written); });

    const Workbook book = Workbook::read(written);
    QVERIFY2(book.ok, qPrintable(book.error));
    QVERIFY(!book.values.isEmpty());
    const QHash<QString, QVariant>& cells = book.values.constFirst();
    QCOMPARE(cells.value(QStringLiteral("A1")), QVariant(QStringLiteral("Дана Омарова")));
    QCOMPARE(cells.value(QStringLiteral("B1")), QVariant(QStringLiteral("Математика")));
    for (const auto& [ref, number] : {std::pair{"C1", 2.0}, {"D1", 40.0}, {"E1", 10.0}, {"F1", 4.0}}) {
        const QVariant cell = cells.value(QString::fromLatin1(ref));
        QVERIFY2(cell.typeId() == QMetaType::Double, ref);
        QCOMPARE(cell.toDouble(), number);
    }
    QCOMPARE(cells.value(QStringLiteral("G1")), QVariant(QDate(2026, 12, 10)));
    // Column widths a reader takes as numbers (a width of "4,4" would have been refused above).
    QVERIFY(book.columnWidths.value(1) >= QStringLiteral("Дана Омарова").size());
}

QTEST_GUILESS_MAIN(TestStatisticsRoad)
#include "tst_e2e_statistics.moc"
