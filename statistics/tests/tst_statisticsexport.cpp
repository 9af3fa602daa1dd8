/*
 * Tests StatisticsExport, which reads the Statistics table of a results database and writes it to
 * an xlsx workbook, together with its helpers for a fresh workbook name and a private output
 * folder. init gives every test a new temporary folder and an empty results database. Each test
 * adds rows with addRow or addRows, calls write, and reads the file back with the Workbook reader
 * to check cells, styles, widths and the selection. write takes an optional summary and a progress
 * callback, which is called with the rows written and the total; returning false from it cancels
 * the export. Several tests change the file system while an export runs, to check that an existing
 * file or link at the name is never replaced, written through or followed.
 */
#include "database.h"
#include "messages.h"
#include "schema.h"
#include "statisticsexport.h"
#include "workbookreader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using cb::StatisticsExport;

namespace {

// Insert order for addRow: index i lands in column kColumns[i], so FIO is column A and Data is
// column G.
const QStringList kFields{QStringLiteral("FIO"),  QStringLiteral("Spec"),   QStringLiteral("Kurs"),
                          QStringLiteral("Prav"), QStringLiteral("NePrav"), QStringLiteral("Ocenka"),
                          QStringLiteral("Data")};
const QString kColumns = QStringLiteral("ABCDEFG");

// Days since the spreadsheet's epoch, as a date cell holds them.
double serial(const QDate& date)
{
    // The epoch day itself gives 0 and each following day adds one, which matches the number a
    // date cell stores.
    return QDate(1899, 12, 30).daysTo(date);
}

QVariant null()
{
    // An invalid QVariant is inserted as NULL. Such cells must come out of the export with no
    // value.
    return QVariant();
}

} // namespace

class StatisticsExportTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so every test starts with its own folder and an empty
    // database.
    void init();

    void threeRowsGoToSheetRowsInFieldOrder();
    void emptyTableGivesEmptySheet();
    void valueKinds_data();
    void valueKinds();
    void failures_data();
    void failures();
    void existingFileIsNeverReplaced();
    void linkAtTheNameIsNeverFollowed();
    void nameTakenDuringTheExport_data();
    void nameTakenDuringTheExport();
    void progressReachesTheEnd_data();
    void progressReachesTheEnd();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void leftoversOfKilledExports_data();
    void leftoversOfKilledExports();
    void longTextIsCutToACell_data();
    void longTextIsCutToACell();
    void newWorkbookPathIsNew();
    void privateFolder_data();
    void privateFolder();

private:
    void addRow(const QVariantList& values);
    void addRows(int count);
    QStringList filesInOutput() const;

    // init replaces this, which destroys the previous test's QTemporaryDir and the folder it
    // removes with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    QString m_output; // folder the workbooks go to
};

void StatisticsExportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_database = m_dir->filePath(QStringLiteral("root/Data/Base.mdb"));
    QString error;
    QVERIFY2(cb::schema::ensureResultsDatabase(m_database, &error), qPrintable(error));
    m_output = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_output));
}

void StatisticsExportTest::addRow(const QVariantList& values)
{
    cb::db::Connection connection;
    QString error;
    QVERIFY2(connection.connect(m_database, &error), qPrintable(error));
    // Goes through insertRow with kFields, so values must come in that field order, seven of them.
    QVERIFY2(connection.insertRow(QStringLiteral("Statistics"), kFields, values, &error), qPrintable(error));
}

void StatisticsExportTest::addRows(int count)
{
    cb::db::Connection connection;
    QVERIFY(connection.connect(m_database));
    QSqlDatabase db = connection.database();
    // All rows go in one transaction that is committed once. This matters for the tens of
    // thousands of rows some tests add.
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                     "values ('Дана', 1, 49, 2, '2026-12-12')")));
    for (int i = 0; i < count; ++i)
        QVERIFY(q.exec());
    QVERIFY(db.commit());
}

QStringList StatisticsExportTest::filesInOutput() const
{
    // Hidden catches the dot-named temporary files, and System lets a link that leads nowhere be
    // listed as well.
    return QDir(m_output).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void StatisticsExportTest::threeRowsGoToSheetRowsInFieldOrder()
{
    // This name is longer than any other value, so column 1's width can be checked against its
    // length.
    const QString longName = QStringLiteral("Айгерим Садыкова-Жумабекова Нурлановна");
    addRow({longName, QStringLiteral("Математика"), 2, 40, 10, 4, QStringLiteral("2026-12-10")});
    // Rows as the test program stores them: no Spec, no Kurs.
    addRow({QStringLiteral("Ерлан Касымов"), null(), null(), 50, 0, 5, QStringLiteral("2026-12-11")});
    addRow({QStringLiteral("Дана Омарова"), null(), null(), 14, 36, 2, QStringLiteral("2026-12-12")});

    const QString path = m_output + QStringLiteral("/book.xlsx");
    QString error;
    StatisticsExport::Summary summary;
    QVERIFY2(StatisticsExport::write(m_database, path, &error, &summary), qPrintable(error));
    QCOMPARE(summary.rows, 3);
    QCOMPARE(summary.cutCells, 0);
    QCOMPARE(filesInOutput(), QStringList{QStringLiteral("book.xlsx")});

    const Workbook book = Workbook::read(path);
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows, (QList<int>{1, 2, 3}));
    // Three rows and no header row. All 21 cells of A1:G3 are present, the NULL ones too, because
    // they carry the style.
    QCOMPARE(book.cells.size(), 21);

    const QVariantList expected[3] = {
        {longName, QStringLiteral("Математика"), 2, 40, 10, 4, serial(QDate(2026, 12, 10))},
        {QStringLiteral("Ерлан Касымов"), null(), null(), 50, 0, 5, serial(QDate(2026, 12, 11))},
        {QStringLiteral("Дана Омарова"), null(), null(), 14, 36, 2, serial(QDate(2026, 12, 12))}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 7; ++c) {
            const QString ref = kColumns.at(c) + QString::number(r + 1);
            QVERIFY2(book.cells.contains(ref), qPrintable(ref));
            const SheetCell cell = book.cells.value(ref);
            const QVariant want = expected[r].at(c);
            if (want.isNull()) {
                QVERIFY2(!cell.hasValue, qPrintable(ref));
            } else if (c < 2) {
                QCOMPARE(cell.type, QStringLiteral("inlineStr"));
                QCOMPARE(cell.value, want.toString());
            } else {
                QVERIFY2(cell.type.isEmpty(), qPrintable(ref + QStringLiteral(" is not a number")));
                QCOMPARE(cell.value.toDouble(), want.toDouble());
            }
            // The whole block A1:G3, empty cells too, carries the font.
            const CellStyle style = book.styleOf(ref);
            QCOMPARE(style.fontName, QStringLiteral("Arial cur"));
            QCOMPARE(style.fontSize, 10.0);
            // Data is a date cell: the built-in short date format.
            QCOMPARE(style.numberFormat, c == 6 ? 14 : 0);
        }
    }

    QCOMPARE(book.activeCell, QStringLiteral("A2"));
    QCOMPARE(book.selection, QStringLiteral("A2"));
    // Widths follow the longest value; empty columns keep the default.
    QVERIFY(book.columnWidths.value(1) >= longName.size());
    QVERIFY(book.columnWidths.value(2) >= QStringLiteral("Математика").size());
    QVERIFY(book.columnWidths.value(2) < book.columnWidths.value(1));
    // Prav holds 40, 50 and 14, two characters each, so its width is at least 2 but under 8.
    QVERIFY(book.columnWidths.value(4) >= 2 && book.columnWidths.value(4) < 8);
    // Column 7, the date column, needs at least 10 characters.
    QVERIFY(book.columnWidths.value(7) >= 10);
}

void StatisticsExportTest::emptyTableGivesEmptySheet()
{
    const QString path = m_output + QStringLiteral("/empty.xlsx");
    QString error;
    // Starts at -1 so the checks below prove that write set both counts.
    StatisticsExport::Summary summary{-1, -1};
    QVERIFY2(StatisticsExport::write(m_database, path, &error, &summary), qPrintable(error));
    QCOMPARE(summary.rows, 0);
    QCOMPARE(summary.cutCells, 0);
    const Workbook book = Workbook::read(path);
    QVERIFY2(book.ok, qPrintable(book.error));
    QVERIFY(book.rows.isEmpty());
    QVERIFY(book.cells.isEmpty());
    // Even an empty sheet gets A2 as its active cell.
    QCOMPARE(book.activeCell, QStringLiteral("A2"));
}

// A value that is not what its column holds goes in as it is stored, never lost.
void StatisticsExportTest::valueKinds_data()
{
    // Each row gives the field index, the stored value, and the expected cell type (empty for a
    // number). It also gives the expected cell text and the number format: 14 for a date, 22 for a
    // date with a time, 0 otherwise.
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("numberFormat");

    QTest::newRow("date") << 6 << QVariant(QStringLiteral("2026-12-12")) << QString()
                          << QStringLiteral("46368") << 14;
    // A time of exactly midnight counts as a plain date, with the same serial and format 14 as the
    // date alone.
    QTest::newRow("date at midnight")
        << 6 << QVariant(QStringLiteral("2026-12-12T00:00:00")) << QString() << QStringLiteral("46368") << 14;
    // 10:30 is 10.5 of 24 hours, which is 0.4375 of a day, added to the day's serial. Having a
    // time moves the format from 14 to 22.
    QTest::newRow("date and time") << 6 << QVariant(QStringLiteral("2026-01-02 10:30:00")) << QString()
                                   << QStringLiteral("46024.4375") << 22;
    QTest::newRow("not a date") << 6 << QVariant(QStringLiteral("вчера")) << QStringLiteral("inlineStr")
                                << QStringLiteral("вчера") << 0;
    // A date that does not exist, or one before the sheet's 1900 start, cannot be a serial. Both
    // go in as text with format 0.
    QTest::newRow("impossible date") << 6 << QVariant(QStringLiteral("2026-02-30"))
                                     << QStringLiteral("inlineStr") << QStringLiteral("2026-02-30") << 0;
    QTest::newRow("before 1900") << 6 << QVariant(QStringLiteral("1899-12-31")) << QStringLiteral("inlineStr")
                                 << QStringLiteral("1899-12-31") << 0;
    // Kurs stored as text with spaces around it becomes the number 3, while Prav holding letters
    // stays text.
    QTest::newRow("number stored as text")
        << 2 << QVariant(QStringLiteral(" 3 ")) << QString() << QStringLiteral("3") << 0;
    QTest::newRow("text in a number field")
        << 3 << QVariant(QStringLiteral("abc")) << QStringLiteral("inlineStr") << QStringLiteral("abc") << 0;
    // 42 stored in FIO keeps the column's text type. Markup characters and a line break round-trip
    // unchanged.
    QTest::newRow("number in a text field")
        << 0 << QVariant(42) << QStringLiteral("inlineStr") << QStringLiteral("42") << 0;
    QTest::newRow("markup and line break")
        << 0 << QVariant(QStringLiteral("A & <b>\nБ")) << QStringLiteral("inlineStr")
        << QStringLiteral("A & <b>\nБ") << 0;
}

void StatisticsExportTest::valueKinds()
{
    QFETCH(int, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(int, numberFormat);

    QVariantList row{QStringLiteral("Дана"), null(), null(), 1, 49, 2, QStringLiteral("2026-12-12")};
    // A valid row with only the field under test replaced.
    row[field] = stored;
    addRow(row);
    const QString path = m_output + QStringLiteral("/kinds.xlsx");
    QString error;
    QVERIFY2(StatisticsExport::write(m_database, path, &error), qPrintable(error));
    const Workbook book = Workbook::read(path);
    QVERIFY2(book.ok, qPrintable(book.error));
    const QString ref = kColumns.at(field) + QStringLiteral("1");
    QCOMPARE(book.cells.value(ref).type, type);
    QCOMPARE(book.cells.value(ref).value, value);
    QCOMPARE(book.styleOf(ref).numberFormat, numberFormat);
    QCOMPARE(book.styleOf(ref).fontName, QStringLiteral("Arial cur"));
}

void StatisticsExportTest::failures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    // The texts with the database's path still to be filled in.
    QTest::newRow("missing file") << QStringLiteral("missing") << cb::msg::text(cb::msg::Id::FileNotFound);
    QTest::newRow("not a database") << QStringLiteral("text")
                                    << cb::msg::text(cb::msg::Id::DatabaseNotADatabase);
    QTest::newRow("no Statistics table")
        << QStringLiteral("notable")
        << cb::msg::text(cb::msg::Id::TableNotFound).arg(QStringLiteral("Statistics"));
    QTest::newRow("field missing") << QStringLiteral("nofield")
                                   << cb::msg::text(cb::msg::Id::TableFieldNotFound)
                                          .arg(QStringLiteral("Statistics"), QStringLiteral("Data"));
}

void StatisticsExportTest::failures()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);

    QString database = m_database;
    if (setup == QLatin1String("missing")) {
        // The folder does not exist, so neither does the file.
        database = m_dir->filePath(QStringLiteral("nowhere/Base.mdb"));
    } else if (setup == QLatin1String("text")) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of x replace the database: the file exists but is not a database.
        file.write(QByteArray(4096, 'x'));
    } else {
        cb::db::Connection connection;
        QVERIFY(connection.connect(database));
        QSqlQuery q(connection.database());
        QVERIFY(q.exec(QStringLiteral("drop table Statistics")));
        // The table is recreated with every field but Data, for the missing-field message. The
        // notable setup leaves it dropped.
        if (setup == QLatin1String("nofield"))
            QVERIFY(q.exec(
                QStringLiteral("create table Statistics (FIO VARCHAR(50), Spec VARCHAR(20), Kurs SMALLINT, "
                               "Prav SMALLINT, NePrav SMALLINT, Ocenka SMALLINT)")));
    }

    const QString path = m_output + QStringLiteral("/failed.xlsx");
    QString error;
    QVERIFY(!StatisticsExport::write(database, path, &error));
    // Only templates with a placeholder get the database path. The error need only start with the
    // text, since write may add more after it.
    if (message.contains(QLatin1Char('%')))
        message = message.arg(database);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // A failed export leaves nothing in the output folder.
    QVERIFY(filesInOutput().isEmpty());
}

void StatisticsExportTest::existingFileIsNeverReplaced()
{
    addRow({QStringLiteral("Дана"), null(), null(), 1, 49, 2, QStringLiteral("2026-12-12")});
    const QString path = m_output + QStringLiteral("/book.xlsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Known content, read back afterwards to show the file was neither replaced nor changed.
    file.write("keep me");
    file.close();

    QString error;
    QVERIFY(!StatisticsExport::write(m_database, path, &error));
    QCOMPARE(error, cb::msg::text(cb::msg::Id::StatsFileExists).arg(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    QCOMPARE(filesInOutput(), QStringList{QStringLiteral("book.xlsx")});
}

// A link at the workbook's name, even one that leads nowhere, is left alone and never written
// through.
void StatisticsExportTest::linkAtTheNameIsNeverFollowed()
{
    addRow({QStringLiteral("Дана"), null(), null(), 1, 49, 2, QStringLiteral("2026-12-12")});
    const QString target = m_dir->filePath(QStringLiteral("elsewhere.xlsx"));
    const QString path = m_output + QStringLiteral("/book.xlsx");
    // QFile::link makes path a link pointing at target, which does not exist.
    QVERIFY(QFile::link(target, path));

    QString error;
    QVERIFY(!StatisticsExport::write(m_database, path, &error));
    QCOMPARE(error, cb::msg::text(cb::msg::Id::StatsFileExists).arg(path));
    // Nothing was created at the link's target, and the link itself still points there.
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    QCOMPARE(filesInOutput(), QStringList{QStringLiteral("book.xlsx")});
}

// What takes the name while the rows are written stays as it is; the finished workbook is not
// moved over it, through it, or left behind.
void StatisticsExportTest::nameTakenDuringTheExport_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("file") << false;
    QTest::newRow("link leading nowhere") << true;
}

void StatisticsExportTest::nameTakenDuringTheExport()
{
    QFETCH(bool, link);
    addRows(9000); // more rows than one progress step
    const QString target = m_dir->filePath(QStringLiteral("elsewhere.xlsx"));
    const QString path = m_output + QStringLiteral("/book.xlsx");
    bool taken = false;
    bool tookIt = false;
    // On the first call with rows already written, the callback puts a file or a link leading
    // nowhere at the final name; later calls do nothing. taken and tookIt being checked afterwards
    // proves this happened while write was still running.
    const auto takeTheName = [&](qint64 written, qint64) {
        if (taken || written == 0)
            return true;
        taken = true;
        if (link) {
            tookIt = QFile::link(target, path);
        } else {
            QFile file(path);
            tookIt = file.open(QIODevice::WriteOnly) && file.write("keep me") == 7;
        }
        return true;
    };

    QString error;
    // write must then refuse to put its finished workbook at that name.
    QVERIFY(!StatisticsExport::write(m_database, path, &error, nullptr, takeTheName));
    QVERIFY(taken);
    QVERIFY(tookIt);
    QCOMPARE(error, cb::msg::text(cb::msg::Id::StatsWorkbookNameTaken).arg(path));
    // Only book.xlsx remains: the temporary workbook is gone, and what the callback made is
    // untouched.
    QCOMPARE(filesInOutput(), QStringList{QStringLiteral("book.xlsx")});
    if (link) {
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }
}

void StatisticsExportTest::progressReachesTheEnd_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("several steps") << 20000;
}

void StatisticsExportTest::progressReachesTheEnd()
{
    QFETCH(int, rows);
    addRows(rows);
    QList<QPair<qint64, qint64>> calls;
    // Records every progress call and never cancels.
    const auto record = [&](qint64 written, qint64 total) {
        calls.append({written, total});
        return true;
    };
    QString error;
    StatisticsExport::Summary summary;
    QVERIFY2(StatisticsExport::write(m_database, m_output + QStringLiteral("/book.xlsx"), &error, &summary,
                                     record),
             qPrintable(error));
    QCOMPARE(summary.rows, qint64(rows));
    QVERIFY(!summary.cancelled);
    // There is at least a start call and an end call, even for zero rows, where both are (0, 0).
    QVERIFY(calls.size() >= 2);
    QCOMPARE(calls.first(), qMakePair(qint64(0), qint64(rows)));
    QCOMPARE(calls.last(), qMakePair(qint64(rows), qint64(rows)));
    // The written count never goes down and never passes the total.
    for (int i = 1; i < calls.size(); ++i) {
        QVERIFY(calls.at(i).first >= calls.at(i - 1).first);
        QVERIFY(calls.at(i).first <= calls.at(i).second);
    }
    // With 20,000 rows at least one call must fall between the start and the end.
    if (rows > 10000)
        QVERIFY2(calls.size() > 2, "no step between the first and the last row");
}

// Stopped before the first row or in the middle, the export writes nothing: no workbook, no part
// of one under its temporary name.
void StatisticsExportTest::cancelLeavesNoFile_data()
{
    QTest::addColumn<int>("stopAtCall");
    QTest::newRow("before the first row") << 1;
    QTest::newRow("in the middle") << 2;
}

void StatisticsExportTest::cancelLeavesNoFile()
{
    QFETCH(int, stopAtCall);
    addRows(20000);
    int calls = 0;
    qint64 writtenWhenStopped = -1;
    // Returns false on call number stopAtCall. Call 1 is the start call with nothing written, and
    // call 2 comes partway through the 20,000 rows.
    const auto stop = [&](qint64 written, qint64) {
        if (++calls < stopAtCall)
            return true;
        writtenWhenStopped = written;
        return false;
    };
    QString error;
    StatisticsExport::Summary summary;
    QVERIFY(!StatisticsExport::write(m_database, m_output + QStringLiteral("/book.xlsx"), &error, &summary,
                                     stop));
    // calls equal to stopAtCall proves that no progress call comes after a false return.
    QCOMPARE(calls, stopAtCall);
    QVERIFY(summary.cancelled);
    QVERIFY(!error.isEmpty());
    QVERIFY(writtenWhenStopped < 20000);
    QCOMPARE(filesInOutput(), QStringList());
    // AllEntries with Hidden also lists folders and hidden temporary files, so nothing at all may
    // remain.
    QCOMPARE(QDir(m_output).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// An export killed while it wrote leaves its temporary file; the next export in the folder removes
// it, unless an export still running holds it locked. Other hidden files stay.
void StatisticsExportTest::leftoversOfKilledExports_data()
{
    // name is the file planted in the output folder before the export, held keeps it locked while
    // the export runs, and kept says whether it must still be there afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("kept");
    QTest::newRow("killed export's") << ".Статистика 2026-12-12 10-00-00.AbCdEf.part" << false << false;
    // A question analysis workbook's hidden .part file counts as a leftover too, so it is removed.
    QTest::newRow("question analysis's") << ".Анализ вопросов 2026-12-12.xYzQwE.part" << false << false;
    QTest::newRow("running export's") << ".Статистика 2026-12-12 10-00-00.AbCdEf.part" << true << true;
    // A hidden .part without an export's name is kept, and so is a visible .part.
    QTest::newRow("not an export's") << ".notes.part" << false << true;
    QTest::newRow("visible file") << "Статистика.AbCdEf.part" << false << true;
}

void StatisticsExportTest::leftoversOfKilledExports()
{
    QFETCH(QString, name);
    QFETCH(bool, held);
    QFETCH(bool, kept);
    addRows(3);
    const QString leftover = m_output + QLatin1Char('/') + name;
    QFile file(leftover);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (held)
        QCOMPARE(::flock(file.handle(), LOCK_EX | LOCK_NB), 0);
    else
        file.close();

    QString error;
    QVERIFY2(StatisticsExport::write(m_database, m_output + QStringLiteral("/book.xlsx"), &error),
             qPrintable(error));
    QStringList expected{QStringLiteral("book.xlsx")};
    if (kept)
        expected << name;
    QStringList found = filesInOutput();
    found.sort();
    // Directory order is not fixed, so both lists are sorted before they are compared.
    expected.sort();
    QCOMPARE(found, expected);
}

// A text longer than a cell holds keeps its first 32,767 characters (UTF-16 units, as the
// spreadsheet counts them, never half a pair); the export goes on and counts the cut cells.
void StatisticsExportTest::longTextIsCutToACell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const QString ascii(40000, QLatin1Char('x'));
    // Each Cyrillic letter, like each Latin one, is one UTF-16 unit, so both cut at 32,767
    // characters.
    const QString cyrillic(40000, QChar(0x0416));
    QString pairs;
    // Each emoji is a surrogate pair of two units, so 20,000 of them make 40,000 units. A cut at
    // 32,767 would split the 16,384th pair, so 32,766 units are kept.
    for (int i = 0; i < 20000; ++i)
        pairs += QStringLiteral("\U0001F600");
    QTest::newRow("40,000 Latin letters") << ascii << ascii.left(32767);
    QTest::newRow("40,000 Cyrillic letters") << cyrillic << cyrillic.left(32767);
    QTest::newRow("exactly 32,767") << ascii.left(32767) << ascii.left(32767);
    QTest::newRow("32,768") << ascii.left(32768) << ascii.left(32767);
    QTest::newRow("pairs, even cut") << pairs << pairs.left(32766);
    // With a leading a, 32,767 units are one letter plus 16,383 whole pairs. The cut lands between
    // pairs, and all of those pairs are kept.
    QTest::newRow("pairs, odd cut") << QStringLiteral("a") + pairs << QStringLiteral("a") + pairs.left(32766);
}

void StatisticsExportTest::longTextIsCutToACell()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    // Fifty plain rows go in first, so the long texts sit in rows 51 and 52.
    addRows(50);
    addRow({text, null(), null(), 1, 49, 2, QStringLiteral("2026-12-12")});
    addRow({QStringLiteral("Дана"), text, null(), 1, 49, 2, QStringLiteral("2026-12-12")});

    const QString path = m_output + QStringLiteral("/long.xlsx");
    QString error;
    StatisticsExport::Summary summary;
    QVERIFY2(StatisticsExport::write(m_database, path, &error, &summary), qPrintable(error));
    QCOMPARE(summary.rows, 52);
    // Two cells are cut, A51 and B52, when the text is too long, and none when it fits.
    QCOMPARE(summary.cutCells, text == kept ? 0 : 2);
    QCOMPARE(filesInOutput(), QStringList{QStringLiteral("long.xlsx")});
    const Workbook book = Workbook::read(path);
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows.size(), 52);
    QCOMPARE(book.cells.value(QStringLiteral("A51")).value, kept);
    QCOMPARE(book.cells.value(QStringLiteral("B52")).value, kept);
    // The rest of row 52 is not affected by the cut in B52.
    QCOMPARE(book.cells.value(QStringLiteral("A52")).value, QStringLiteral("Дана"));
    QCOMPARE(book.cells.value(QStringLiteral("D52")).value, QStringLiteral("1"));
}

void StatisticsExportTest::newWorkbookPathIsNew()
{
    const QDateTime when(QDate(2026, 12, 12), QTime(21, 5, 9));
    const QString first = StatisticsExport::newWorkbookPath(m_output, when);
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(m_output).absoluteFilePath());
    QVERIFY(first.endsWith(QStringLiteral(".xlsx")));
    // The name lies in the given folder and carries the time with hyphens, so 21:05:09 becomes
    // 21-05-09.
    QVERIFY(QFileInfo(first).fileName().contains(QStringLiteral("2026-12-12 21-05-09")));
    QVERIFY(!QFileInfo::exists(first));

    QFile taken(first);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    // Same time, but the first name is now taken, so a different name must come back.
    const QString second = StatisticsExport::newWorkbookPath(m_output, when);
    QVERIFY(second != first);
    QVERIFY(second.endsWith(QStringLiteral(".xlsx")));
    QVERIFY(!QFileInfo::exists(second));

    // A link that leads nowhere takes a name too.
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere.xlsx")), second));
    const QString third = StatisticsExport::newWorkbookPath(m_output, when);
    QVERIFY(third != first && third != second);
    // exists() alone is false for a link that leads nowhere, so isSymLink is checked too.
    QVERIFY(!QFileInfo(third).exists() && !QFileInfo(third).isSymLink());
}

// The user's own folder for workbooks inside the temporary folder: made private when missing,
// set back to private when it is the user's own, refused when it is a link, a file or another
// user's.
void StatisticsExportTest::privateFolder_data()
{
    // before is the state of the folder's name before the call, and usable is whether
    // privateFolder must accept it.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("usable");
    QTest::newRow("missing") << "missing" << true;
    QTest::newRow("private") << "private" << true;
    QTest::newRow("open to all") << "open" << true;
    QTest::newRow("link to a private folder") << "link" << false;
    QTest::newRow("link leading nowhere") << "dangling" << false;
    QTest::newRow("file") << "file" << false;
    QTest::newRow("another user's") << "foreign" << false;
}

void StatisticsExportTest::privateFolder()
{
    QFETCH(QString, before);
    QFETCH(bool, usable);
    const QString base = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(base));
    // The folder name carries the user id, so each user gets a separate folder under base.
    const QString expected = base + QStringLiteral("/coursebook-statistics-%1").arg(::getuid());
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    const QByteArray name = QFile::encodeName(expected);
    if (before == QLatin1String("private") || before == QLatin1String("open") ||
        before == QLatin1String("foreign")) {
        // mkdir with 0700, then chmod for the open case, because the umask can narrow mkdir's mode
        // but not chmod's.
        QCOMPARE(::mkdir(name.constData(), 0700), 0);
        if (before == QLatin1String("open"))
            QCOMPARE(::chmod(name.constData(), 0777), 0);
        if (before == QLatin1String("foreign")) {
            // Giving a folder to another uid needs the superuser, so without it this row is
            // skipped.
            if (::getuid() != 0)
                QSKIP("only the superuser can give a folder to another user");
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        }
    } else if (before == QLatin1String("link")) {
        QCOMPARE(::mkdir(QFile::encodeName(elsewhere).constData(), 0755), 0);
        // elsewhere gets exactly 0755, with chmod overriding the umask, so the check below can
        // tell whether privateFolder changed its mode.
        QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
        QVERIFY(QFile::link(elsewhere, expected));
    } else if (before == QLatin1String("dangling")) {
        // The link points at elsewhere, which is never created here.
        QVERIFY(QFile::link(elsewhere, expected));
    } else if (before == QLatin1String("file")) {
        QFile file(expected);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QString folder;
    QString error;
    QCOMPARE(StatisticsExport::privateFolder(base, &folder, &error), usable);
    if (usable) {
        QCOMPARE(folder, expected);
        struct stat st
        {
        };
        // lstat, not stat, so a link at the name would show up as a link rather than as the folder
        // it leads to.
        QCOMPARE(::lstat(name.constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky. All of them
        // must read exactly 0700, so an open folder has been set back to private.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_uid, ::getuid());
    } else {
        QVERIFY(folder.isEmpty());
        QVERIFY2(error.contains(expected), qPrintable(error));
        // Nothing made or changed where a link leads.
        if (before == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(elsewhere));
        if (before == QLatin1String("link")) {
            struct stat st
            {
            };
            QCOMPARE(::stat(QFile::encodeName(elsewhere).constData(), &st), 0);
            // The linked folder keeps 0755: no chmod went through the link.
            QCOMPARE(st.st_mode & 07777, mode_t(0755));
        }
    }
}

// Nothing here uses widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(StatisticsExportTest)
#include "tst_statisticsexport.moc"
