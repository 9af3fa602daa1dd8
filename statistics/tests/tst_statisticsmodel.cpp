/*
 * Tests StatisticsModel against a real results database that is made afresh in a temporary folder
 * for each test. Each test fills Statistics through the fixture's own connection, loads the model
 * with the cbtest helpers, and compares what the model returns page by page with an order the test
 * works out itself. The cases cover paging in rowid order and through a view, an empty table, a
 * failed page, the name, grade and date filter, name spellings, and sorting by every column with
 * ties and NULLs. Most tests attach QAbstractItemModelTester, which checks the model's signals and
 * counts as it changes.
 */
#include "database.h"
#include "modelreading.h"
#include "schema.h"
#include "statisticsmodel.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using cb::StatisticsModel;

// The grid's model reads Statistics a page at a time, in the table's own order.
class StatisticsModelTest : public QObject
{
    Q_OBJECT

private slots:
    // The tester's debug messages are turned off for the whole run; its failures still reach
    // QtTest.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("qt.modeltest.debug=false")); }
    void init();
    void cleanup();

    void pagesFollowTheTableOrder_data();
    void pagesFollowTheTableOrder();
    void emptyTable();
    void failedFetchEndsTheReading();
    void filterNarrowsTheRows_data();
    void filterNarrowsTheRows();
    void nameFilterMeetsEverySpelling_data();
    void nameFilterMeetsEverySpelling();
    void sortedPagesFollowTheOrder_data();
    void sortedPagesFollowTheOrder();

private:
    void execute(const QString& sql);
    void insert(const QVariantList& row); // FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data
    QStringList readAll(StatisticsModel& model, int column = StatisticsModel::FIO);
    void addRows(int count);
    // Valid only after init has set m_database; it names the file the model must read.
    cb::ResultsPlace place() const { return cbtest::filePlace(m_database); }

    // Owns the test's temporary folder, and with it the database file; replacing it in init
    // removes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    // The fixture's connection, used only to set up and change rows; cleanup releases it after
    // each test.
    std::unique_ptr<cb::db::Connection> m_connection;
};

void StatisticsModelTest::init()
{
    // The model's connections are used and closed on its reading thread alone.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to the calling thread")));
    // A new folder for every test, so each one starts from an empty Statistics table.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_database = m_dir->filePath(QStringLiteral("Base.mdb"));
    QString error;
    // Creates the results schema, Statistics among it; if that fails, the test stops with the
    // schema's error.
    QVERIFY2(cb::schema::ensureResultsDatabase(m_database, &error), qPrintable(error));
    m_connection = std::make_unique<cb::db::Connection>();
    QVERIFY2(m_connection->connect(m_database, &error), qPrintable(error));
}

void StatisticsModelTest::cleanup()
{
    // The connection is closed before the next init replaces the folder that holds its file.
    m_connection.reset();
}

void StatisticsModelTest::execute(const QString& sql)
{
    // QVERIFY here returns only from this helper: a failed statement marks the test failed, with
    // the SQL as the message, but the caller carries on.
    QSqlQuery q(m_connection->database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Rows named by their number, in that order.
void StatisticsModelTest::addRows(int count)
{
    QSqlDatabase db = m_connection->database();
    // A single transaction makes the thousand-row fixtures commit once instead of once per row.
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                     "values (?, ?, ?, 3, '2026-12-12')")));
    for (int i = 0; i < count; ++i) {
        q.addBindValue(QString::number(i));
        // Prav cycles through 0..50 and NePrav is its complement to 50, so row 52, for example,
        // has Prav 1 and NePrav 49.
        q.addBindValue(i % 51);
        q.addBindValue(50 - i % 51);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

void StatisticsModelTest::pagesFollowTheTableOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("view");
    // One row past a page leaves a second page of a single row; two full pages end exactly on a
    // page edge.
    QTest::newRow("one page and a bit") << StatisticsModel::pageSize + 1 << false;
    QTest::newRow("exactly two pages") << 2 * StatisticsModel::pageSize << false;
    QTest::newRow("1000 rows") << 1000 << false;
    // A view has no row ids: it is paged by position.
    QTest::newRow("1000 rows through a view") << 1000 << true;
}

void StatisticsModelTest::pagesFollowTheTableOrder()
{
    QFETCH(int, rows);
    QFETCH(bool, view);
    addRows(rows);
    // Row ids out of order with the insertion: rows 0 and 1 swap their places in the table.
    execute(QStringLiteral("update Statistics set rowid = -1 where FIO = '1'"));
    if (view) {
        // The rows move to Stored and a view takes the name Statistics, so the model reads the
        // same rows without rowids.
        execute(QStringLiteral("alter table Statistics rename to Stored"));
        execute(QStringLiteral("create view Statistics as select * from Stored"));
    }

    StatisticsModel model;
    // The tester stays attached for the rest of the test and fails it through QtTest on any breach
    // of the model rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QString error;
    QVERIFY2(cbtest::loadModel(model, place(), &error), qPrintable(error));
    QVERIFY(model.isLoaded());
    // The first load stops after one page, even when the table holds 1000 rows.
    QCOMPARE(model.rowCount(), StatisticsModel::pageSize);
    QVERIFY(model.canFetchMore());
    // fetchMore returns at once and the page arrives from the reading thread; isWaiting holds
    // until waitForModel sees it.
    model.fetchMore();
    QVERIFY(model.isWaiting());
    QVERIFY(cbtest::waitForModel(model));
    // With pageSize + 1 rows the second page brings a single row, so the count is capped by the
    // table.
    QCOMPARE(model.rowCount(), qMin(rows, 2 * StatisticsModel::pageSize));
    // The pages on to a far row are one wait, without a break between them.
    const bool more = model.canFetchMore();
    QSignalSpy waiting(&model, &StatisticsModel::waitingChanged);
    // rows + 10 is past the end, so fetchUpTo reads every remaining page.
    QVERIFY(cbtest::fetchUpTo(model, rows + 10));
    QCOMPARE(waiting.count(), more ? 2 : 0);
    if (waiting.count() == 2)
        QVERIFY(waiting.at(0).at(0).toBool() && !waiting.at(1).at(0).toBool());
    QCOMPARE(model.rowCount(), rows);
    QVERIFY(!model.canFetchMore());

    QStringList expected;
    for (int i = 0; i < rows; ++i)
        expected << QString::number(i);
    // The table's own order is that of its row ids, in which row 1 now comes first.
    expected.swapItemsAt(0, 1);
    QStringList names;
    for (int r = 0; r < rows; ++r)
        names << model.index(r, StatisticsModel::FIO).data().toString();
    QCOMPARE(names, expected);
    // The last row is last in every case, since only rows 0 and 1 changed places; with 1000 rows
    // its Prav is 999 % 51 = 30.
    QCOMPARE(model.index(rows - 1, StatisticsModel::Prav).data().toInt(), (rows - 1) % 51);
    // addRows never sets Spec, so the cell reads as null, not as an empty string.
    QVERIFY(model.index(0, StatisticsModel::Spec).data().isNull());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

// An empty table loads with nothing left to fetch, yet still reports every column and its title.
void StatisticsModelTest::emptyTable()
{
    StatisticsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(cbtest::loadModel(model, place()));
    QVERIFY(model.isLoaded());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.canFetchMore());
    QCOMPARE(model.columnCount(), int(StatisticsModel::ColumnCount));
    QCOMPARE(model.headerData(StatisticsModel::Data, Qt::Horizontal).toString(), QStringLiteral("Дата"));
}

// A page that cannot be read ends the reading with the database's error; the rows read stay.
void StatisticsModelTest::failedFetchEndsTheReading()
{
    addRows(1000);
    StatisticsModel model;
    QSignalSpy failed(&model, &StatisticsModel::fetchFailed);
    QVERIFY(cbtest::loadModel(model, place()));
    // The fixture's connection drops the table after the first page, so the model's query for the
    // next page fails.
    execute(QStringLiteral("drop table Statistics"));
    model.fetchMore();
    QVERIFY(cbtest::waitForModel(model));
    QCOMPARE(failed.count(), 1);
    // The error text is the database's own, and it names the missing table.
    QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("Statistics")),
             qPrintable(failed.at(0).at(0).toString()));
    // The page read before the failure stays in the model.
    QCOMPARE(model.rowCount(), StatisticsModel::pageSize);
    QVERIFY(!model.canFetchMore());
    // After a failure canFetchMore is false, so a further fetchMore starts no reading and sends no
    // second fetchFailed.
    model.fetchMore();
    QVERIFY(!model.isWaiting()); // nothing more is asked for
    QCOMPARE(failed.count(), 1);
}

// Values are bound in the order of the column list, so the row must hold all seven; a null
// QVariant binds NULL.
void StatisticsModelTest::insert(const QVariantList& row)
{
    QSqlQuery q(m_connection->database());
    QVERIFY(q.prepare(QStringLiteral("insert into Statistics (FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data) "
                                     "values (?, ?, ?, ?, ?, ?, ?)")));
    for (const QVariant& value : row)
        q.addBindValue(value);
    // The driver's error text becomes the failure message.
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Reads the model to its end, then gives the EditRole value of one column for each row, writing
// "<null>" for NULL so that it differs from an empty string.
QStringList StatisticsModelTest::readAll(StatisticsModel& model, int column)
{
    // No table reaches this row count, so fetchUpTo keeps fetching until the model has nothing
    // more to give.
    if (!cbtest::fetchUpTo(model, std::numeric_limits<int>::max() - 1)) {
        // qFail marks the test failed; the empty list then makes the caller's comparison fail as
        // well.
        QTest::qFail("the rows did not come", __FILE__, __LINE__);
        return {};
    }
    QStringList values;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QVariant v = model.index(r, column).data(Qt::EditRole);
        values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    return values;
}

namespace {
// A null QVariant of string type, used wherever a fixture row stores NULL in a text column; the
// tests find it with isNull().
const QVariant null = QVariant(QMetaType::fromType<QString>());
// The filter fixture: names with quotes, % and _, Cyrillic in both cases, a row without a name,
// dates with and without a time of day at both ends of a day.
struct FilterRow
{
    // The name and the date are QVariants so that a row can hold NULL in them; grade goes into
    // Ocenka.
    QVariant fio;
    int grade;
    QVariant data;
};
const FilterRow kFilterRows[] = {
    {QStringLiteral("Иванов Пётр"), 4, QStringLiteral("2026-03-01")},
    {QStringLiteral("иванова анна"), 5, QStringLiteral("2026-03-02 15:30:00")},
    {QStringLiteral("O'Hara"), 2, QStringLiteral("2026-02-28T23:59:59")},
    {QStringLiteral("100% Smith"), 3, QStringLiteral("2026-03-03")},
    {QStringLiteral("a_b"), 3, QStringLiteral("2026-03-01T00:00:00")},
    {QStringLiteral("ab"), 4, null},
    {null, 3, QStringLiteral("2026-03-02")},
    {QStringLiteral("ИВАНОВ ПЁТР"), 2, QStringLiteral("2026-03-04T23:59:59")},
};
} // namespace

void StatisticsModelTest::filterNarrowsTheRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("grade");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<int>>("rows"); // fixture rows shown, from 1, in stored order
    // An invalid QDate leaves that end of the date range open.
    const QDate none;
    const QDate feb28(2026, 2, 28), mar1(2026, 3, 1), mar2(2026, 3, 2), mar4(2026, 3, 4);
    QTest::newRow("no filter") << QString() << 0 << none << none << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    // Blanks alone must shown every row, the same as an empty name.
    QTest::newRow("blanks only") << QStringLiteral("  ") << 0 << none << none
                                 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("Cyrillic, any case")
        << QStringLiteral("иВАНОВ") << 0 << none << none << QList<int>{1, 2, 8};
    QTest::newRow("Cyrillic ё upper") << QStringLiteral("ПЁТР") << 0 << none << none << QList<int>{1, 8};
    QTest::newRow("Latin, any case") << QStringLiteral("hara") << 0 << none << none << QList<int>{3};
    QTest::newRow("quote") << QStringLiteral("'") << 0 << none << none << QList<int>{3};
    // % and _ match only themselves, not any text: "%" finds only "100% Smith", and "_" finds
    // "a_b" but not "ab".
    QTest::newRow("percent is a percent") << QStringLiteral("%") << 0 << none << none << QList<int>{4};
    QTest::newRow("underscore is an underscore") << QStringLiteral("_") << 0 << none << none << QList<int>{5};
    // No name holds a backslash, so a backslash alone must match nothing.
    QTest::newRow("backslash") << QStringLiteral("\\") << 0 << none << none << QList<int>{};
    QTest::newRow("nothing matches") << QStringLiteral("zzz") << 0 << none << none << QList<int>{};
    // Row 7 has no name, yet it is shown because its grade is 3.
    QTest::newRow("grade 3") << QString() << 3 << none << none << QList<int>{4, 5, 7};
    QTest::newRow("grade 5") << QString() << 5 << none << none << QList<int>{2};
    // The row at 23:59:59 on February 28 is out, the row at midnight on March 1 is in, and the row
    // without a date is out.
    QTest::newRow("from a day: its midnight in, the evening before out")
        << QString() << 0 << mar1 << none << QList<int>{1, 2, 4, 5, 7, 8};
    QTest::newRow("to a day: its last second in") << QString() << 0 << none << feb28 << QList<int>{3};
    // Row 1 has only a date and row 5 has a time of midnight; both count as March 1.
    QTest::newRow("to a day: with and without a time")
        << QString() << 0 << none << mar1 << QList<int>{1, 3, 5};
    QTest::newRow("one day, a time of day in it") << QString() << 0 << mar2 << mar2 << QList<int>{2, 7};
    QTest::newRow("last day to its end") << QString() << 0 << mar4 << mar4 << QList<int>{8};
    // A range whose start is after its end is empty rather than an error.
    QTest::newRow("from after to") << QString() << 0 << mar4 << mar1 << QList<int>{};
    // ИВАН finds rows 1, 2 and 8; grade 5 leaves row 2, whose date is March 2.
    QTest::newRow("all combined") << QStringLiteral("ИВАН") << 5 << mar2 << mar2 << QList<int>{2};
    // иван finds rows 1, 2 and 8; grade 2 leaves row 8, and its date, March 4, is after March 1.
    QTest::newRow("all combined, none left") << QStringLiteral("иван") << 2 << none << mar1 << QList<int>{};
}

void StatisticsModelTest::filterNarrowsTheRows()
{
    QFETCH(QString, name);
    QFETCH(int, grade);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<int>, rows);
    // Every fixture row has NULL Spec and Kurs, Prav 10 and NePrav 40, so only the name, grade and
    // date differ.
    for (const FilterRow& r : kFilterRows)
        insert({r.fio, null, null, 10, 40, r.grade, r.data});

    StatisticsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(cbtest::loadModel(model, place()));
    // The spy is attached after the load, so it counts only what setFilter causes.
    QSignalSpy changed(&model, &StatisticsModel::shownRowsChanged);
    cb::StatisticsFilter filter;
    filter.name = name;
    filter.grade = grade;
    filter.from = from;
    filter.to = to;
    model.setFilter(filter);
    QVERIFY(cbtest::waitForModel(model));
    // A filter for which isEmpty() holds sends no shownRowsChanged; any other filter sends exactly
    // one.
    QCOMPARE(changed.count(), filter.isEmpty() ? 0 : 1);
    QStringList expected;
    for (int row : rows) {
        // The data rows number the fixture from 1.
        const QVariant fio = kFilterRows[row - 1].fio;
        expected << (fio.isNull() ? QStringLiteral("<null>") : fio.toString());
    }
    QCOMPARE(readAll(model), expected);

    // The same rows again after a new reading, and the selection the model hands on picks them.
    QVERIFY(cbtest::loadModel(model, place()));
    QCOMPARE(readAll(model), expected);
    QSignalSpy counted(&model, &StatisticsModel::gradesCounted);
    QSignalSpy countFailed(&model, &StatisticsModel::countFailed);
    // The grade count runs on the reading thread; gradesCounted carries the selection it counted
    // and the counts.
    model.countGrades();
    QVERIFY(cbtest::waitForModel(model));
    QCOMPARE(countFailed.count(), 0);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(counted.at(0).at(0).value<cb::RunSelection>(), model.shownSelection());
    const auto counts = counted.at(0).at(1).value<cb::GradeCounts>();
    // Graded and other runs together equal the rows shown, so each shown row is counted once.
    QCOMPARE(counts.graded() + counts.other, qint64(rows.size()));
}

// Names as they were stored: with the Russian letters that stand in for Kazakh ones (as the test
// program stores them), with the Kazakh letters themselves, and with an old font's letters.
const QString kSpelledNames[] = {
    QStringLiteral("Алия Сапарова"), QStringLiteral("Канат Омаров"),  QStringLiteral("ӘЛИЯ ҚАСЫМ"),
    QStringLiteral("Ќанат Ґтеген"),  QStringLiteral("Алёна Егорова"), QStringLiteral("Ерлан Ауелбек"),
    QStringLiteral("Ғабит Нұр"),
};

void StatisticsModelTest::nameFilterMeetsEverySpelling_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("rows"); // names shown, from 1, in stored order
    // Әлия and алия each find both "Алия Сапарова" and "ӘЛИЯ ҚАСЫМ": the filter takes the two
    // letters as one, in any case.
    QTest::newRow("Kazakh letter for a stand-in") << QStringLiteral("Әлия") << QList<int>{1, 3};
    QTest::newRow("stand-in for a Kazakh letter") << QStringLiteral("алия") << QList<int>{1, 3};
    QTest::newRow("Kazakh capital") << QStringLiteral("Қанат") << QList<int>{2, 4};
    QTest::newRow("Kazakh small") << QStringLiteral("қасым") << QList<int>{3};
    QTest::newRow("stand-in capitals") << QStringLiteral("КАНАТ") << QList<int>{2, 4};
    QTest::newRow("old font's small letter") << QStringLiteral("ќанат") << QList<int>{2, 4};
    // Өтеген finds only "Ќанат Ґтеген"; the other Канат has no second name to match.
    QTest::newRow("old font's ґ for ө") << QStringLiteral("Өтеген") << QList<int>{4};
    QTest::newRow("plain о for an old font's ґ") << QStringLiteral("отеген") << QList<int>{4};
    QTest::newRow("old font's ў") << QStringLiteral("аўелбек") << QList<int>{6};
    QTest::newRow("old font's є") << QStringLiteral("Єабит") << QList<int>{7};
    QTest::newRow("stand-in for Ұ") << QStringLiteral("НУР") << QList<int>{7};
    QTest::newRow("ё for е") << QStringLiteral("ЁГОРОВА") << QList<int>{5};
    QTest::newRow("е for ё") << QStringLiteral("алена") << QList<int>{5};
    // я and а stay distinct, so "алиа" finds nothing.
    QTest::newRow("other letters stay apart") << QStringLiteral("алиа") << QList<int>{};
}

void StatisticsModelTest::nameFilterMeetsEverySpelling()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, rows);
    for (const QString& fio : kSpelledNames)
        insert({fio, QVariant(), QVariant(), 10, 40, 4, QStringLiteral("2026-03-01")});
    StatisticsModel model;
    QVERIFY(cbtest::loadModel(model, place()));
    cb::StatisticsFilter filter;
    filter.name = name;
    // No waitForModel here: readAll's fetchUpTo waits until the filtered reading has arrived.
    model.setFilter(filter);
    QStringList expected;
    for (int row : rows)
        expected << kSpelledNames[row - 1];
    QCOMPARE(readAll(model), expected);
}

void StatisticsModelTest::sortedPagesFollowTheOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("name");
    // Each column the schema names is sorted both up and down; -1 means the stored order.
    for (int c = 0; c < StatisticsModel::ColumnCount; ++c) {
        const QByteArray title = cb::schema::statisticsColumnName(c).toUtf8();
        QTest::newRow(title + " up") << c << false << QString();
        QTest::newRow(title + " down") << c << true << QString();
    }
    QTest::newRow("stored order") << -1 << false << QString();
    // Data descending combined with a name filter checks that a sort and a filter work together.
    QTest::newRow("Data down, filtered") << int(StatisticsModel::Data) << true << QStringLiteral("иван");
}

// Many rows with equal values and empty ones, so that pages end inside runs of ties: every row
// comes exactly once, in the order asked for, ties by the stored order (the same way round).
void StatisticsModelTest::sortedPagesFollowTheOrder()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QString, name);
    // Six names, two of them differing only in case and one NULL.
    const QVariant names[] = {QStringLiteral("Иванов"),
                              QStringLiteral("иванов"),
                              QStringLiteral("O'Hara"),
                              QStringLiteral("a_b"),
                              null,
                              QStringLiteral("Ab")};
    // Three date spellings that sort as text as 2025-12-31T23:59:59, 2026-03-01 and 2026-03-01
    // 08:00:00, plus a NULL.
    const QVariant dates[] = {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-01 08:00:00"),
                              QStringLiteral("2025-12-31T23:59:59"), null};
    // Three full pages and 17 rows, so the last page is partial and runs of equal values cross
    // page edges.
    const int count = 3 * StatisticsModel::pageSize + 17;
    QVector<QVariantList> rows;
    QSqlDatabase db = m_connection->database();
    QVERIFY(db.transaction());
    for (int i = 0; i < count; ++i) {
        // Each column repeats with a different period, so NULLs and ties fall on different rows in
        // each; row 0, for example, has NULL Spec, Kurs, Prav and Ocenka and the date 2026-03-01.
        const QVariantList row = {names[i % 6],
                                  i % 5 == 0 ? null : QVariant(QStringLiteral("S%1").arg(i % 3)),
                                  i % 4 == 0 ? null : QVariant(i % 4),
                                  i % 13 == 0 ? null : QVariant(i * 7 % 51),
                                  QVariant(i), // tells the rows apart
                                  i % 7 == 0 ? null : QVariant(2 + i % 4),
                                  dates[i % 4]};
        insert(row);
        rows << row;
    }
    QVERIFY(db.commit());

    QVector<int> order; // rowids are 1..count in insertion order
    for (int i = 0; i < count; ++i) {
        // Mirrors the name filter with a lowercase search: "иван" keeps Иванов and иванов, and a
        // NULL name reads as empty and is dropped.
        if (name.isEmpty() || rows[i][0].toString().toLower().contains(name))
            order << i;
    }
    // Mirrors the model's order: numbers as numbers, text by UTF-8 bytes, so case matters and "Ab"
    // sorts before "O'Hara", then "a_b", then the Cyrillic names; ties go by insertion index,
    // which is the rowid order.
    auto less = [&](int a, int b) {
        if (column < 0)
            return a < b;
        const QVariant& x = rows[a][column];
        const QVariant& y = rows[b][column];
        if (x.isNull() != y.isNull())
            return x.isNull(); // rows without a value first going up
        if (!x.isNull()) {
            // Only the Int-typed columns are compared as numbers; names, Spec and dates are text.
            const bool number = x.typeId() == QMetaType::Int;
            if (number ? x.toInt() != y.toInt() : x.toString() != y.toString())
                return number ? x.toInt() < y.toInt() : x.toString().toUtf8() < y.toString().toUtf8();
        }
        return a < b;
    };
    std::sort(order.begin(), order.end(), less);
    // Descending is the exact reverse of ascending, so NULLs come last and tied rows come in
    // reverse stored order.
    if (descending)
        std::reverse(order.begin(), order.end());
    QStringList expected;
    for (int i : order)
        expected << QString::number(i);

    StatisticsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(cbtest::loadModel(model, place()));
    cb::StatisticsFilter filter;
    filter.name = name;
    model.setFilter(filter);
    // Column -1 asks for the stored order.
    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // NePrav holds each row's insertion index, so the list read back spells out the order shown.
    QCOMPARE(readAll(model, StatisticsModel::NePrav), expected);
}

QTEST_GUILESS_MAIN(StatisticsModelTest)
#include "tst_statisticsmodel.moc"
