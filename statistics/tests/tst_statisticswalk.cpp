/*
 * Walks through the statistics window as a user would, on a results database made in a temporary
 * folder. The window opens on an empty table; two results are then stored through
 * cb::quiz::ResultsDatabase, each with its own connection, while the window stays open. Making
 * another window active and then the statistics window again is the activation that makes it read
 * the table, after which the grid must show both rows. The export button then writes a workbook,
 * whose URL the replaced opener records instead of opening it, and the workbook is read back cell
 * by cell. MessageBoxWatcher must have seen no message box by the end.
 */
#include "messageboxwatcher.h"
#include "resultstore.h"
#include "schema.h"
#include "statisticsmodel.h"
#include "statisticswindow.h"
#include "windowflow.h"
#include "workbookreader.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using cb::StatisticsModel;

// Two tests stored by the test program while the statistics window is open: the window shows
// both at its next activation and "Экспорт" writes both into the workbook it opens.
class StatisticsWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void twoStoredTestsAreShownAndExported();
};

void StatisticsWalkTest::twoStoredTestsAreShownAndExported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root));
    const cb::Anchors anchors(root, root + QLatin1Char('/'), dir.path());
    QString error;
    QVERIFY2(cb::schema::ensureResultsDatabase(anchors.resultsDatabase(), &error), qPrintable(error));

    cbtest::MessageBoxWatcher watcher;
    QWidget hub;
    // hub is a second top-level window, shown only so that the statistics window can lose and
    // regain activation.
    hub.setGeometry(700, 600, 100, 100);
    cb::StatisticsWindow window(anchors);
    const QString out = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(out));
    window.setTemporaryFolder(out);
    QList<QUrl> opened;
    window.setOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    cb::showModeless(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(window.model()->isLoaded());
    // The first activation reads an empty table.
    QCOMPARE(window.model()->rowCount(), 0);

    const QDate today = QDate::currentDate();
    for (const auto& [fio, correct, grade] : {std::tuple{QStringLiteral("Айгерим Садыкова"), 47, 5},
                                              std::tuple{QStringLiteral("Ерлан Касымов"), 30, 3}}) {
        cb::quiz::ResultsDatabase test;
        QVERIFY2(test.open(anchors.resultsDatabase(), &error), qPrintable(error));
        // Each result is stored with today's date through its own ResultsDatabase, as a separate
        // program would store it.
        QVERIFY2(test.store({fio, correct, grade, today}, &error), qPrintable(error));
    }

    cb::showModeless(&hub);
    QVERIFY(QTest::qWaitForWindowActive(&hub));
    cb::showModeless(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(window.model()->rowCount(), 2);
    QCOMPARE(window.model()->index(0, StatisticsModel::FIO).data().toString(),
             QStringLiteral("Айгерим Садыкова"));
    // The second run stored 30 correct answers, and the grid shows 20 wrong ones.
    QCOMPARE(window.model()->index(1, StatisticsModel::NePrav).data().toInt(), 20);
    QCOMPARE(window.model()->index(1, StatisticsModel::Data).data().toString(),
             QLocale::system().toString(today, QLocale::ShortFormat));

    QSignalSpy exported(&window, &cb::StatisticsWindow::exportFinished);
    // sButton1 is the "Экспорт" button.
    window.findChild<QPushButton*>(QStringLiteral("sButton1"))->click();
    QVERIFY(exported.wait(30000));
    QCOMPARE(opened.size(), 1);
    const Workbook book = Workbook::read(opened.constFirst().toLocalFile());
    QVERIFY2(book.ok, qPrintable(book.error));
    // One workbook row per stored run, in rows 1 and 2.
    QCOMPARE(book.rows, (QList<int>{1, 2}));
    QCOMPARE(book.cells.value(QStringLiteral("A1")).value, QStringLiteral("Айгерим Садыкова"));
    QCOMPARE(book.cells.value(QStringLiteral("D1")).value, QStringLiteral("47"));
    QCOMPARE(book.cells.value(QStringLiteral("A2")).value, QStringLiteral("Ерлан Касымов"));
    QVERIFY(!book.cells.value(QStringLiteral("B2")).hasValue &&
            !book.cells.value(QStringLiteral("C2")).hasValue);
    // The date cell holds the number of days from 1899-12-30 to today, together with number format
    // 14.
    QCOMPARE(book.cells.value(QStringLiteral("G2")).value.toDouble(),
             double(QDate(1899, 12, 30).daysTo(today)));
    QCOMPARE(book.styleOf(QStringLiteral("G2")).numberFormat, 14);
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
}

QTEST_MAIN(StatisticsWalkTest)
#include "tst_statisticswalk.moc"
