/*
 * Tests StatisticsWindow on results databases built in a temporary tree: its designed layout, the
 * reading on each activation, error boxes, date display, the paged grid, the workbook export with
 * its progress and cancellation, the filter bar, the grade chart and the question analysis. init
 * makes a fresh tree for every test, with a root folder, a different current folder and an output
 * folder. Export tests pass through exportIntoTestFolder, so that workbooks land under m_out and
 * opened URLs are only recorded in m_opened. Rows are added through addRow and addRows with their
 * own connections, so the window meets them as another program's writes. cleanup resets the
 * default locale that some tests change.
 */
#include "database.h"
#include "gradechartwindow.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "modelreading.h"
#include "questionanalysismodel.h"
#include "questionanalysiswindow.h"
#include "schema.h"
#include "statisticsmodel.h"
#include "statisticswindow.h"
#include "windowflow.h"
#include "workbookreader.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using cb::StatisticsModel;
using cb::StatisticsWindow;

namespace {
// Column order for addRow, matching the order of the values resultRow returns.
const QStringList kFields{QStringLiteral("FIO"),  QStringLiteral("Spec"),   QStringLiteral("Kurs"),
                          QStringLiteral("Prav"), QStringLiteral("NePrav"), QStringLiteral("Ocenka"),
                          QStringLiteral("Data")};

// A run out of 50: more than 45 correct gives 5, more than 30 gives 4, 15 or more gives 3,
// anything less gives 2; for example 40 gives 4 and NePrav 10, and 10 gives 2 and NePrav 40. Spec
// and Kurs stay NULL.
QVariantList resultRow(const QString& fio, int prav, const QString& date = QStringLiteral("2026-12-12"))
{
    const int grade = prav > 45 ? 5 : prav > 30 ? 4 : prav >= 15 ? 3 : 2;
    return {fio, QVariant(), QVariant(), prav, 50 - prav, grade, date};
}
} // namespace

class StatisticsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void designedLayout();
    void readsTheRootResultsWhateverTheCurrentFolder();
    void rowStoredLaterShowsAtTheNextActivation();
    void failureIsShownOnceAndTheNextActivationRetries();
    void datesShowInTheShortDateFormat();
    void gridFetchesRowsAsItScrolls();
    void exportWritesTheDatabaseRowsAndOpensTheWorkbook();
    void exportNamesTheFileWhenNothingOpensIt();
    void exportFailureShowsTheError();
    void exportRefusesALinkedFolder();
    void longTextIsCutAndSaidOnceEachExport();
    void exportShowsItsProgressToTheEnd();
    void cancelledExportLeavesNoFile_data();
    void cancelledExportLeavesNoFile();
    void activationDuringAnExportReadsTheGridAfterIt();
    void datesFitTheirColumn_data();
    void datesFitTheirColumn();
    void logCanBeCheckpointedWhileTheGridShowsALargeTable();
    void shownRowsExportWritesTheRowsShownInTheirOrder();
    void gradeChartCountsTheRowsShown();
    void questionAnalysisFollowsTheRowsShown();
    void nameFilterSaysWhenNothingMatches_data();
    void nameFilterSaysWhenNothingMatches();
    void filterTabOrderFollowsItsRows();

private:
    void addRow(const QString& database, const QVariantList& values);
    void addRows(const QString& database, int count);
    // Starts an export, by the button or by the call, and waits until it is over and its messages
    // are shown.
    void exportAndWait(StatisticsWindow* window, bool byButton = false);
    // Sends the window's workbooks into the test's temporary folder; what it opens is kept in
    // m_opened.
    void exportIntoTestFolder(StatisticsWindow* window);
    // Makes another window active, then the statistics window, as a user switching windows does.
    void activate(StatisticsWindow* window);
    // The user's own folder for workbooks in the temporary folder.
    QString privateFolder() const
    {
        // The folder name carries the user id, so each user gets a folder of their own under the
        // temporary folder.
        return m_out + QStringLiteral("/coursebook-statistics-%1").arg(::getuid());
    }
    // Hidden files count too, so a partly written hidden file would show up here.
    QStringList exported() const { return QDir(privateFolder()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<cb::Anchors> m_anchors;
    // A plain top-level window, used by activate to take the activation away from the statistics
    // window.
    std::unique_ptr<QWidget> m_other;
    QString m_out;
    // URLs the export asked to open, in order; the opener set by exportIntoTestFolder fills it.
    QList<QUrl> m_opened;
};

void StatisticsWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString root = m_dir->filePath(QStringLiteral("root"));
    // The current folder differs from the root; readsTheRootResultsWhateverTheCurrentFolder puts a
    // second database there, and exportRefusesALinkedFolder points its link at it.
    const QString cur = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(cur));
    m_anchors = std::make_unique<cb::Anchors>(root, root + QLatin1Char('/'), cur);
    m_out = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_out));
    // Cleared for each test, so its counts cover only that test's exports.
    m_opened.clear();
    m_other = std::make_unique<QWidget>();
    m_other->setWindowTitle(QStringLiteral("other"));
    m_other->setGeometry(700, 600, 100, 100);
}

void StatisticsWindowTest::exportIntoTestFolder(StatisticsWindow* window)
{
    window->setTemporaryFolder(m_out);
    // Returning true tells the window the workbook was opened, so it shows no message naming the
    // file.
    window->setOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
}

void StatisticsWindowTest::cleanup()
{
    m_other.reset();
    // Tests that set a default locale leave none behind.
    QLocale::setDefault(QLocale::system());
}

// The first row goes through addRow, which also creates the schema; the rest are inserted with a
// prepared statement in one transaction, so row n is named "n" and has Prav 1, NePrav 49 and grade
// 2.
void StatisticsWindowTest::addRows(const QString& database, int count)
{
    addRow(database, resultRow(QStringLiteral("0"), 1));
    cb::db::Connection connection;
    QVERIFY(connection.connect(database));
    QSqlDatabase db = connection.database();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) values (?, 1, 49, 2, '2026-12-12')"));
    for (int i = 1; i < count; ++i) {
        q.addBindValue(QString::number(i));
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

// Makes sure the schema exists first, so a database can be created anywhere, such as under the
// current folder; each call opens and closes its own connection.
void StatisticsWindowTest::addRow(const QString& database, const QVariantList& values)
{
    QString error;
    QVERIFY2(cb::schema::ensureResultsDatabase(database, &error), qPrintable(error));
    cb::db::Connection connection;
    QVERIFY2(connection.connect(database, &error), qPrintable(error));
    QVERIFY2(connection.insertRow(QStringLiteral("Statistics"), kFields, values, &error), qPrintable(error));
}

void StatisticsWindowTest::exportAndWait(StatisticsWindow* window, bool byButton)
{
    QSignalSpy finished(window, &StatisticsWindow::exportFinished);
    if (byButton)
        window->findChild<QPushButton*>(QStringLiteral("sButton1"))->click();
    else
        window->exportStatistics();
    // If exportFinished already came during the call, there is nothing to wait for; otherwise wait
    // up to 30 s.
    QVERIFY(finished.size() == 1 || finished.wait(30000));
    QVERIFY(!window->isExporting());
}

void StatisticsWindowTest::activate(StatisticsWindow* window)
{
    // The other window must be active before the statistics window is shown again, or the second
    // show would not change the activation.
    cb::showModeless(m_other.get());
    QVERIFY(QTest::qWaitForWindowActive(m_other.get()));
    cb::showModeless(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void StatisticsWindowTest::designedLayout()
{
    // The designed widths are made for the course's own locale, whose dates fit in 18 characters.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    StatisticsWindow w(*m_anchors);
    QCOMPARE(w.objectName(), QStringLiteral("TForm11"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Form11"));
    // The window keeps its designed geometry, not one derived from its contents.
    QCOMPARE(w.geometry(), QRect(192, 114, 546, 500));

    auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    auto* button = w.findChild<QPushButton*>(QStringLiteral("sButton1"));
    QVERIFY(grid && button);
    QCOMPARE(button->text(), QStringLiteral("Экспорт"));
    QCOMPARE(button->geometry(), QRect(48, 24, 75, 25));
    QCOMPARE(button->parentWidget()->height(), 61);

    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Дана Омарова"), 40));
    cbtest::MessageBoxWatcher watcher;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // reloadGrid reads the table directly, with no activation.
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QCOMPARE(w.model()->rowCount(), 1);
    // The grid fills the window above the bottom panel.
    QCOMPARE(grid->geometry().bottom() + 1, button->parentWidget()->geometry().top());
    QCOMPARE(button->parentWidget()->geometry().bottom() + 1, w.height());

    QStringList titles;
    QList<int> widths;
    // Only visible columns are taken, so widths 0 to 4 belong to ФИО, Правильных, Неправильных,
    // Оценка and Дата.
    for (int c = 0; c < w.model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        titles << w.model()->headerData(c, Qt::Horizontal).toString();
        widths << grid->columnWidth(c);
    }
    QCOMPARE(titles,
             (QStringList{QStringLiteral("ФИО"), QStringLiteral("Правильных"), QStringLiteral("Неправильных"),
                          QStringLiteral("Оценка"), QStringLiteral("Дата")}));
    QVERIFY(grid->isColumnHidden(StatisticsModel::Spec) && grid->isColumnHidden(StatisticsModel::Kurs));
    QVERIFY(widths.at(0) > 2 * widths.at(3)); // 32 characters against 10
    QVERIFY(widths.at(4) > widths.at(3));     // 18 against 10

    // Read-only: no edit is started and the model takes none.
    const QModelIndex first = w.model()->index(0, StatisticsModel::FIO);
    grid->setCurrentIndex(first);
    // The edit request must not open an editor: no QLineEdit appears in the grid.
    grid->edit(first);
    QVERIFY(grid->findChildren<QLineEdit*>().isEmpty());
    QVERIFY(!(w.model()->flags(first) & Qt::ItemIsEditable));
    QVERIFY(!w.model()->setData(first, QStringLiteral("x")));
    QVERIFY(watcher.texts().isEmpty());
}

void StatisticsWindowTest::readsTheRootResultsWhateverTheCurrentFolder()
{
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Из корня"), 40));
    // A second database in the current folder's Data/Base.mdb holds a different row; only the
    // root's row may show.
    addRow(m_anchors->currentFolder() + QStringLiteral("/Data/Base.mdb"),
           resultRow(QStringLiteral("Из текущей папки"), 10));

    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    activate(&w);
    // The activation starts the reading; QTRY waits until its row has arrived.
    QTRY_COMPARE(w.model()->rowCount(), 1);
    QCOMPARE(w.model()->index(0, StatisticsModel::FIO).data().toString(), QStringLiteral("Из корня"));
    QVERIFY(watcher.texts().isEmpty());
}

void StatisticsWindowTest::rowStoredLaterShowsAtTheNextActivation()
{
    const QString database = m_anchors->resultsDatabase();
    addRow(database, resultRow(QStringLiteral("Первый"), 40));

    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    activate(&w);
    QTRY_COMPARE(w.model()->rowCount(), 1);

    // The test program stores a row while the window is open.
    addRow(database, resultRow(QStringLiteral("Второй"), 20));
    activate(&w);
    QTRY_COMPARE(w.model()->rowCount(), 2);
    QCOMPARE(w.model()->index(1, StatisticsModel::FIO).data().toString(), QStringLiteral("Второй"));
    QCOMPARE(w.model()->index(1, StatisticsModel::Prav).data().toInt(), 20);
    // Prav 20 gives NePrav 30 and grade 3 by resultRow's rule.
    QCOMPARE(w.model()->index(1, StatisticsModel::NePrav).data().toInt(), 30);
    QCOMPARE(w.model()->index(1, StatisticsModel::Ocenka).data().toInt(), 3);
    QVERIFY(watcher.texts().isEmpty());
}

void StatisticsWindowTest::failureIsShownOnceAndTheNextActivationRetries()
{
    // Answers each error box only once it has become the active window, as a user does; closing
    // it gives the activation back to the statistics window, as a window manager does.
    QStringList texts;
    QTimer answerer;
    // Every 20 ms, each visible message box not yet marked "answered" is marked, its text kept,
    // and its Ok clicked once it is active or after 3 s.
    connect(&answerer, &QTimer::timeout, this, [&texts] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            texts << box->text();
            box->activateWindow();
            QDeadlineTimer deadline(3000);
            while (QApplication::activeWindow() != box && !deadline.hasExpired())
                QTest::qWait(10);
            QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            box->button(QMessageBox::Ok)->click();
            // The window manager gives the activation back to the box's owner.
            if (owner)
                owner->activateWindow();
        }
    });
    answerer.start(20);

    // init makes folders but no database, so the reading on the first activation fails.
    StatisticsWindow w(*m_anchors);
    activate(&w);
    QTRY_COMPARE(texts.size(), 1);
    // The error box names the database file it could not read.
    QVERIFY2(texts.constFirst().contains(m_anchors->resultsDatabase()), qPrintable(texts.constFirst()));
    QCOMPARE(w.model()->rowCount(), 0);
    // The empty grid keeps its titled columns.
    QCOMPARE(w.model()->headerData(StatisticsModel::Data, Qt::Horizontal).toString(), QStringLiteral("Дата"));
    QVERIFY(!w.grid()->isColumnHidden(StatisticsModel::FIO) &&
            w.grid()->isColumnHidden(StatisticsModel::Spec));
    // Coming back from its own error box does not read (and fail) again.
    QTRY_VERIFY(QApplication::activeWindow() == &w);
    // Half a second gives any fresh reading time to fail and show a second box; none may appear.
    QTest::qWait(500);
    QCOMPARE(texts.size(), 1);

    // addRow creates the database, so the next activation reads it with no error and no new box.
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Дана Омарова"), 40));
    activate(&w);
    QTRY_COMPARE(w.model()->rowCount(), 1);
    QCOMPARE(texts.size(), 1);
}

void StatisticsWindowTest::datesShowInTheShortDateFormat()
{
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Дана"), 40, QStringLiteral("2026-12-10")));
    // Text that is not a date is shown as stored.
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Ерлан"), 40, QStringLiteral("не дата")));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    // Formatted with the system locale, not the default locale.
    QCOMPARE(w.model()->index(0, StatisticsModel::Data).data().toString(),
             QLocale::system().toString(QDate(2026, 12, 10), QLocale::ShortFormat));
    QCOMPARE(w.model()->index(1, StatisticsModel::Data).data().toString(), QStringLiteral("не дата"));
}

void StatisticsWindowTest::gridFetchesRowsAsItScrolls()
{
    addRows(m_anchors->resultsDatabase(), 3000);

    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    // The first reading gives some rows but not all 3000.
    QVERIFY2(w.model()->rowCount() > 0 && w.model()->rowCount() < 3000,
             qPrintable(QString::number(w.model()->rowCount())));
    QVERIFY(w.model()->canFetchMore());

    // Going to a far row fetches up to it; the place is kept when the table is read again.
    QVERIFY(cbtest::fetchUpTo(*w.model(), 1500));
    // Row 1500 has Prav 1, as addRows stores every row after the first.
    w.grid()->setCurrentIndex(w.model()->index(1500, StatisticsModel::Prav));
    w.grid()->scrollTo(w.grid()->currentIndex());
    // Reading again keeps the current row at 1500 and fetches up to it, yet still not the whole
    // table.
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QCOMPARE(w.grid()->currentIndex().row(), 1500);
    QCOMPARE(w.grid()->currentIndex().data().toInt(), 1);
    QCOMPARE(w.model()->index(1500, StatisticsModel::FIO).data().toString(), QStringLiteral("1500"));
    QVERIFY(w.model()->rowCount() < 3000);
    QVERIFY(watcher.texts().isEmpty());
}

void StatisticsWindowTest::exportWritesTheDatabaseRowsAndOpensTheWorkbook()
{
    const QString database = m_anchors->resultsDatabase();
    addRow(database, resultRow(QStringLiteral("Дана Омарова"), 40));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    exportIntoTestFolder(&w);
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QCOMPARE(w.model()->rowCount(), 1);
    // Stored after the grid was read: the export still has it.
    addRow(database, resultRow(QStringLiteral("Ерлан Касымов"), 50));

    exportAndWait(&w, true);
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
    // Each export writes exactly one file.
    QCOMPARE(exported().size(), 1);
    // In the user's own folder, which nobody else can enter, under the export's name and time.
    QCOMPARE(QFileInfo(w.lastWorkbook()).absolutePath(), QFileInfo(privateFolder()).absoluteFilePath());
    QVERIFY(QFileInfo(w.lastWorkbook()).fileName().startsWith(QStringLiteral("Статистика ")));
    // lstat checks the folder itself, not what a link would point to; it must be a directory with
    // mode 0700.
    struct stat st
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(privateFolder()).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
    // The opener is called once, with the workbook's file URL.
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(w.lastWorkbook())});

    const Workbook book = Workbook::read(w.lastWorkbook());
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows, (QList<int>{1, 2}));
    QCOMPARE(book.cells.value(QStringLiteral("A1")).value, QStringLiteral("Дана Омарова"));
    QCOMPARE(book.cells.value(QStringLiteral("A2")).value, QStringLiteral("Ерлан Касымов"));
    // Column D holds Prav; the row stored after the reading has 50.
    QCOMPARE(book.cells.value(QStringLiteral("D2")).value, QStringLiteral("50"));

    // A second export goes to a new file.
    exportAndWait(&w, true);
    QCOMPARE(exported().size(), 2);
    QCOMPARE(m_opened.size(), 2);
    QVERIFY(m_opened.at(0) != m_opened.at(1));
}

void StatisticsWindowTest::exportNamesTheFileWhenNothingOpensIt()
{
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Дана Омарова"), 40));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.setTemporaryFolder(m_out);
    // An opener that fails makes the window show a message naming the workbook in native
    // separators.
    w.setOpener([](const QUrl&) { return false; });
    exportAndWait(&w);
    QCOMPARE(exported().size(), 1);
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().constFirst().contains(QDir::toNativeSeparators(w.lastWorkbook())),
             qPrintable(watcher.texts().constFirst()));
}

void StatisticsWindowTest::exportFailureShowsTheError()
{
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    exportIntoTestFolder(&w);
    // No database exists in the root, so the export fails before writing anything.
    exportAndWait(&w);
    QCOMPARE(watcher.texts().size(), 1);
    const QString sentence = cb::msg::text(cb::msg::Id::FileNotFound);
    // The message must start with the text before %1 in the FileNotFound sentence, contain the
    // text after it, and name Base.mdb.
    QVERIFY2(watcher.texts().constFirst().startsWith(sentence.section(QStringLiteral("%1"), 0, 0)) &&
                 watcher.texts().constFirst().contains(sentence.section(QStringLiteral("%1"), 1)) &&
                 watcher.texts().constFirst().contains(QStringLiteral("Base.mdb")),
             qPrintable(watcher.texts().constFirst()));
    QVERIFY(exported().isEmpty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(w.lastWorkbook().isEmpty());
}

// Where the user's folder for workbooks is a link, the export stops before writing anything.
void StatisticsWindowTest::exportRefusesALinkedFolder()
{
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Дана Омарова"), 40));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // The user's folder is a symbolic link to the current folder that init made.
    QVERIFY(QFile::link(elsewhere, privateFolder()));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    exportIntoTestFolder(&w);
    exportAndWait(&w);
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().constFirst().contains(privateFolder()),
             qPrintable(watcher.texts().constFirst()));
    // Nothing appears in the folder the link points to.
    QVERIFY(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(w.lastWorkbook().isEmpty());
}

// A name longer than a cell holds no longer stops this export or any later one: each export
// writes every row and says once how many cells were cut.
void StatisticsWindowTest::longTextIsCutAndSaidOnceEachExport()
{
    // A name of 40000 characters, longer than a workbook cell can hold.
    addRow(m_anchors->resultsDatabase(), resultRow(QString(40000, QChar(0x0416)), 40));
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Ерлан Касымов"), 50));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    exportIntoTestFolder(&w);
    for (int run = 1; run <= 2; ++run) {
        exportAndWait(&w);
        QCOMPARE(m_opened.size(), run);
        // Each run adds exactly one message, whose text counts the cut cells.
        QCOMPARE(watcher.texts().size(), run);
        QVERIFY2(watcher.texts().constLast().contains(QStringLiteral("Обрезанных ячеек: 1.")),
                 qPrintable(watcher.texts().constLast()));
        const Workbook book = Workbook::read(w.lastWorkbook());
        QVERIFY2(book.ok, qPrintable(book.error));
        // The long name is cut to 32767 characters, and the next row is still written in full.
        QCOMPARE(book.cells.value(QStringLiteral("A1")).value.size(), 32767);
        QCOMPARE(book.cells.value(QStringLiteral("A2")).value, QStringLiteral("Ерлан Касымов"));
    }
}

// The export runs off the window thread: the bar and the cancel button show while it runs, the
// progress reaches every row, and the window is as it was once it is over.
void StatisticsWindowTest::exportShowsItsProgressToTheEnd()
{
    // 20000 rows keep the export running long enough to see the bar and the cancel button.
    addRows(m_anchors->resultsDatabase(), 20000);
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    exportIntoTestFolder(&w);
    auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ExportProgress"));
    auto* cancel = w.findChild<QPushButton*>(QStringLiteral("ExportCancel"));
    auto* exportButton = w.findChild<QPushButton*>(QStringLiteral("sButton1"));
    QVERIFY(bar && cancel && exportButton);
    cb::showModeless(&w);
    // The bar and the cancel button are hidden until an export starts.
    QVERIFY(!bar->isVisible() && !cancel->isVisible());

    QSignalSpy progress(&w, &StatisticsWindow::exportProgress);
    QSignalSpy finished(&w, &StatisticsWindow::exportFinished);
    w.exportStatistics();
    // The worker's end is reported through the window's event loop, not yet entered.
    QVERIFY(w.isExporting());
    QVERIFY(bar->isVisible() && cancel->isVisible() && cancel->isEnabled());
    QVERIFY(!exportButton->isEnabled());
    QVERIFY(finished.wait(30000));

    QVERIFY(progress.size() >= 3); // the start, steps on the way, the end
    // The last progress step reports every row of the total as done: 20000 of 20000.
    QCOMPARE(progress.constLast().at(0).toLongLong(), 20000);
    QCOMPARE(progress.constLast().at(1).toLongLong(), 20000);
    QVERIFY(!bar->isVisible() && !cancel->isVisible());
    QVERIFY(exportButton->isEnabled());
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
    QCOMPARE(m_opened.size(), 1);
    const Workbook book = Workbook::read(w.lastWorkbook());
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows.size(), 20000);
}

void StatisticsWindowTest::cancelledExportLeavesNoFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("window closed") << "close";
    QTest::newRow("window destroyed") << "destroy";
}

// A cancelled export, or one whose window is closed or goes while it runs, leaves no workbook and
// no part of one, opens nothing and says nothing; closing or destroying the window waits for the
// export's end, which comes at once.
void StatisticsWindowTest::cancelledExportLeavesNoFile()
{
    QFETCH(QString, how);
    addRows(m_anchors->resultsDatabase(), 20000);
    cbtest::MessageBoxWatcher watcher;
    // Held by a unique_ptr so that the destroy case can delete the window while the export runs.
    auto w = std::make_unique<StatisticsWindow>(*m_anchors);
    exportIntoTestFolder(w.get());
    cb::showModeless(w.get());
    QSignalSpy finished(w.get(), &StatisticsWindow::exportFinished);
    w->exportStatistics();
    QVERIFY(w->isExporting());
    QElapsedTimer stopping;
    stopping.start();
    if (how == QLatin1String("destroy")) {
        w.reset();
        // Destroying the window must stop the export in under 200 ms.
        QVERIFY2(stopping.elapsed() < 200, qPrintable(QString::number(stopping.elapsed())));
    } else if (how == QLatin1String("close")) {
        // Closing succeeds, stops the export within 200 ms, and has already sent exportFinished
        // once.
        QVERIFY(w->close());
        QVERIFY2(stopping.elapsed() < 200, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(!w->isVisible());
        QVERIFY(!w->isExporting());
        QCOMPARE(finished.size(), 1);
    } else {
        w->findChild<QPushButton*>(QStringLiteral("ExportCancel"))->click();
        QVERIFY(finished.wait(30000));
    }
    // After the destroy case the window is gone, so only the files, opens and messages are
    // checked.
    if (w) {
        QVERIFY(!w->isExporting());
        QVERIFY(w->lastWorkbook().isEmpty());
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("sButton1"))->isEnabled());
    }
    QTest::qWait(50); // nothing of the export comes later
    // The user's folder holds nothing, hidden partial files included.
    QCOMPARE(QDir(privateFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(m_opened.isEmpty());
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
    if (w)
        QCOMPARE(finished.size(), 1);
}

// An activation while an export runs does not read the grid under it; the grid is read once the
// export is over, and then shows a row stored meanwhile.
void StatisticsWindowTest::activationDuringAnExportReadsTheGridAfterIt()
{
    const QString database = m_anchors->resultsDatabase();
    addRows(database, 20000);
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.setTemporaryFolder(m_out);
    w.setOpener([](const QUrl&) { return true; });
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QVERIFY(w.model()->isLoaded());

    // Each modelReset counts as one reading of the grid.
    QSignalSpy resets(w.model(), &QAbstractItemModel::modelReset);
    QSignalSpy finished(&w, &StatisticsWindow::exportFinished);
    w.exportStatistics();
    QVERIFY(w.isExporting());
    addRow(database, resultRow(QStringLiteral("Ерлан Касымов"), 50));
    w.reloadGrid();
    // A reading asked for while the export runs is held back: no reset yet.
    QCOMPARE(resets.size(), 0);
    QVERIFY(finished.wait(30000));
    QVERIFY(cbtest::waitForModel(*w.model()));
    // Once the export is over, the grid is read again.
    QVERIFY(resets.size() >= 1);
    QVERIFY(cbtest::fetchUpTo(*w.model(), 20000));
    // The row stored during the export comes after the 20000 others.
    QCOMPARE(w.model()->rowCount(), 20001);
    QCOMPARE(w.model()->index(20000, StatisticsModel::FIO).data().toString(),
             QStringLiteral("Ерлан Касымов"));
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
}

// The date column is as wide as the widest date the locale writes, with or without a time, so no
// date is cut off with an ellipsis.
void StatisticsWindowTest::datesFitTheirColumn_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("English, United States") << "en_US";
    QTest::newRow("English, United Kingdom") << "en_GB";
    QTest::newRow("Russian") << "ru_RU";
    QTest::newRow("Kazakh") << "kk_KZ";
    QTest::newRow("German") << "de_DE";
}

void StatisticsWindowTest::datesFitTheirColumn()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    const QString database = m_anchors->resultsDatabase();
    // Four stored spellings: with a space and seconds, with a T, a date alone, and a time without
    // seconds.
    const QStringList stored{QStringLiteral("2024-05-18 14:30:00"), QStringLiteral("2024-09-28T22:58:58"),
                             QStringLiteral("2024-12-28"), QStringLiteral("2024-02-22 09:15")};
    for (const QString& date : stored)
        addRow(database, resultRow(QStringLiteral("Дана"), 40, date));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QCOMPARE(w.model()->rowCount(), stored.size());
    QTableView* grid = w.grid();
    // The view leaves the focus frame margin plus one pixel free on each side; elidedText returns
    // the text unchanged only when it fits that width.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int room = grid->columnWidth(StatisticsModel::Data) - 2 * margin;
    for (int row = 0; row < stored.size(); ++row) {
        const QString shown = w.model()->index(row, StatisticsModel::Data).data().toString();
        // At least 8 characters, so a formatted date was shown and not an empty cell.
        QVERIFY2(shown.size() >= 8, qPrintable(shown));
        QCOMPARE(grid->fontMetrics().elidedText(shown, Qt::ElideRight, room), shown);
    }
    QVERIFY(watcher.texts().isEmpty());
}

// The grid holds no read open between fetches, so while it shows a large table another program
// can write and the write-ahead log can be checkpointed and truncated.
void StatisticsWindowTest::logCanBeCheckpointedWhileTheGridShowsALargeTable()
{
    const QString database = m_anchors->resultsDatabase();
    addRows(database, 20000);
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QVERIFY(w.model()->rowCount() > 0 && w.model()->canFetchMore());

    const QString wal = database + QStringLiteral("-wal");
    {
        // A named connection of its own, as another program's would be; the busy timeout makes it
        // wait up to 2 s for locks.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(db.transaction());
            for (int i = 0; i < 500; ++i)
                QVERIFY(q.exec(QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                              "values ('Новый', 1, 49, 2, '2026-12-12')")));
            QVERIFY(db.commit());
            // The committed rows sit in the -wal file until a checkpoint.
            QVERIFY(QFileInfo(wal).size() > 0);
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            QVERIFY(q.next());
            // The first column wal_checkpoint returns is its busy flag; 0 means no reader blocked
            // the checkpoint.
            QCOMPARE(q.value(0).toInt(), 0); // not busy: no reader holds the log
            // Releases the statement so that this connection holds no read either.
            q.finish();
            // TRUNCATE empties the log file to 0 bytes.
            QCOMPARE(QFileInfo(wal).size(), 0);
            // Scrolling on reads more pages in between.
            w.grid()->scrollToBottom();
            // More pages are read between the two rounds, so each checkpoint follows a fetch.
            QVERIFY(cbtest::fetchUpTo(*w.model(), w.model()->rowCount() + 1000));
        }
    }
    // The QSqlDatabase handle went out of scope with the block, so the connection can be removed
    // without being in use.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    // The reading covers the rows there when it began; the new ones show at the next.
    QVERIFY(cbtest::fetchUpTo(*w.model(), 100000));
    // The reading keeps to the 20000 rows there when it began; the last is "19999".
    QCOMPARE(w.model()->rowCount(), 20000);
    QCOMPARE(w.model()->index(19999, StatisticsModel::FIO).data().toString(), QStringLiteral("19999"));
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QVERIFY(cbtest::fetchUpTo(*w.model(), 100000));
    // A new reading sees all of them: 20000 plus two rounds of 500.
    QCOMPARE(w.model()->rowCount(), 21000);
    QVERIFY(watcher.texts().isEmpty());
}

// The filter bar and a sort by a column title narrow and order the grid; "Экспорт показанных" writes
// exactly those rows, in that order, in the workbook's layout; rows stored after the grid was read
// are not among them, while "Экспорт" still writes the whole table.
void StatisticsWindowTest::shownRowsExportWritesTheRowsShownInTheirOrder()
{
    const QString database = m_anchors->resultsDatabase();
    addRow(database, resultRow(QStringLiteral("Асан"), 40));
    addRow(database, resultRow(QStringLiteral("Берик"), 10));
    addRow(database, resultRow(QStringLiteral("Сая"), 35, QStringLiteral("2026-12-13 09:15:00")));
    addRow(database, resultRow(QStringLiteral("Дина"), 47));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    exportIntoTestFolder(&w);
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    auto* grade = w.findChild<QComboBox*>(QStringLiteral("GradeFilter"));
    QVERIFY(grade);
    // Grade 4 leaves Асан with 40 and Сая with 35; Берик has 2 and Дина has 5.
    grade->setCurrentIndex(grade->findData(4));
    // Sorting by Prav ascending puts Сая before Асан.
    w.grid()->horizontalHeader()->setSortIndicator(StatisticsModel::Prav, Qt::AscendingOrder);
    QVERIFY(cbtest::waitForModel(*w.model()));
    QCOMPARE(w.model()->rowCount(), 2);
    QCOMPARE(w.model()->index(0, StatisticsModel::FIO).data().toString(), QStringLiteral("Сая"));
    // Would pass the filter with grade 4, but it is stored after the reading.
    addRow(database, resultRow(QStringLiteral("Позже"), 36));

    QSignalSpy finished(&w, &StatisticsWindow::exportFinished);
    w.findChild<QPushButton*>(QStringLiteral("ExportShownButton"))->click();
    QVERIFY(finished.size() == 1 || finished.wait(30000));
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
    Workbook book = Workbook::read(w.lastWorkbook());
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows, (QList<int>{1, 2}));
    QCOMPARE(book.cells.value(QStringLiteral("A1")).value, QStringLiteral("Сая"));
    QCOMPARE(book.cells.value(QStringLiteral("D1")).value, QStringLiteral("35"));
    QCOMPARE(book.cells.value(QStringLiteral("A2")).value, QStringLiteral("Асан"));
    QVERIFY(book.cells.value(QStringLiteral("G1")).hasValue);
    QCOMPARE(book.styleOf(QStringLiteral("A1")).fontName, QStringLiteral("Arial cur"));
    QCOMPARE(book.selection, QStringLiteral("A2"));

    exportAndWait(&w, true);
    book = Workbook::read(w.lastWorkbook());
    // The full export writes all five rows, the late one included.
    QCOMPARE(book.rows.size(), 5);
}

// The chart counts the grades of the rows shown and follows the filter; it saves as a PNG.
void StatisticsWindowTest::gradeChartCountsTheRowsShown()
{
    const QString database = m_anchors->resultsDatabase();
    // Prav 5, 20, 25, 40, 48 and 49 give grades 2, 3, 3, 4, 5 and 5; Группа Б's 10 adds another 2.
    for (int prav : {5, 20, 25, 40, 48, 49})
        addRow(database, resultRow(QStringLiteral("Группа А"), prav));
    addRow(database, resultRow(QStringLiteral("Группа Б"), 10));
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    w.findChild<QPushButton*>(QStringLiteral("GradeChartButton"))->click();
    QVERIFY(cbtest::waitForModel(*w.model()));
    cb::GradeChartWindow* chart = w.gradeChart();
    QVERIFY(chart && chart->isVisible());
    const auto bars = [chart] {
        return QList<qreal>{chart->barValue(2), chart->barValue(3), chart->barValue(4), chart->barValue(5)};
    };
    // Bars for grades 2 to 5: 2, 2, 1 and 2; the mean is 24 / 7 = 3.43.
    QCOMPARE(bars(), (QList<qreal>{2, 2, 1, 2}));
    QCOMPARE(chart->summaryText(),
             QStringLiteral("Работ: 7, средняя оценка: %1").arg(QLocale().toString(3.43, 'f', 2)));
    QCOMPARE(chart->filterText(), QStringLiteral("Все работы"));

    // Typed text is taken after a pause.
    w.findChild<QLineEdit*>(QStringLiteral("NameFilter"))->setText(QStringLiteral("группа а"));
    // Right after typing, the bars are still the old ones.
    QCOMPARE(bars(), (QList<qreal>{2, 2, 1, 2}));
    // The name filter ignores case and drops Группа Б, leaving one grade 2.
    QTRY_COMPARE_WITH_TIMEOUT(bars(), (QList<qreal>{1, 2, 1, 2}), 5000);
    w.findChild<QComboBox*>(QStringLiteral("GradeFilter"))->setCurrentIndex(4); // 5
    QVERIFY(cbtest::waitForModel(*w.model()));
    // Of Группа А, only the two fives remain.
    QCOMPARE(bars(), (QList<qreal>{0, 0, 0, 2}));
    // The title names the filter, as typed, so that a saved picture says which rows it counts.
    QCOMPARE(chart->filterText(), QStringLiteral("Фильтр: ФИО содержит «группа а», оценка 5"));
    QVERIFY2(chart->chartTitle().contains(QStringLiteral("ФИО содержит «группа а», оценка 5")),
             qPrintable(chart->chartTitle()));
    // The save dialog starts in the user's pictures folder, or home, never the program's folder.
    const QString folder = cb::GradeChartWindow::saveFolder();
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY2(folder == QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) ||
                 folder == QDir::homePath(),
             qPrintable(folder));

    const QString png = m_dir->filePath(QStringLiteral("chart.png"));
    // The chooser returns a fixed path in place of a save dialog.
    chart->setPathChooser([png](QWidget*) { return png; });
    chart->findChild<QPushButton*>(QStringLiteral("SaveChartButton"))->click();
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
    QImage saved(png);
    QVERIFY(!saved.isNull());
    QVERIFY(saved.width() > 100);
    // A folder that is not there: the error is shown, nothing is written.
    chart->setPathChooser([this](QWidget*) { return m_dir->filePath(QStringLiteral("none/chart.png")); });
    chart->findChild<QPushButton*>(QStringLiteral("SaveChartButton"))->click();
    QTRY_COMPARE(watcher.texts().size(), 1);
}

// "Анализ вопросов" analyses the runs the grid shows, and again when the filter changes.
void StatisticsWindowTest::questionAnalysisFollowsTheRowsShown()
{
    const QString database = m_anchors->resultsDatabase();
    addRow(database, resultRow(QStringLiteral("Асан"), 40));
    addRow(database, resultRow(QStringLiteral("Берик"), 10));
    addRow(database, resultRow(QStringLiteral("Сая"), 35));
    {
        cb::db::Connection c;
        QVERIFY(c.connect(database));
        QSqlQuery q(c.database());
        // Answers gets two rows, for questions 1 and 2, for each of runs 1 to 3; run 2's third
        // value is 2, the others' 1.
        for (int run = 1; run <= 3; ++run) {
            for (int question = 1; question <= 2; ++question)
                QVERIFY(q.exec(QStringLiteral("insert into Answers values (%1, %2, %3, 1)")
                                   .arg(run)
                                   .arg(question)
                                   .arg(run == 2 ? 2 : 1)));
        }
    }
    cbtest::MessageBoxWatcher watcher;
    StatisticsWindow w(*m_anchors);
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    w.findChild<QPushButton*>(QStringLiteral("QuestionAnalysisButton"))->click();
    cb::QuestionAnalysisWindow* analysis = w.questionAnalysis();
    QVERIFY(analysis && analysis->isVisible());
    // Three runs are analysed, one for each row the grid shows.
    QTRY_COMPARE_WITH_TIMEOUT(analysis->model()->analysis().runs, 3, 10000);
    QTRY_VERIFY(!analysis->isAnalysing());
    // One row per question.
    QCOMPARE(analysis->model()->rowCount(), 2);

    w.findChild<QComboBox*>(QStringLiteral("GradeFilter"))->setCurrentIndex(1); // 2: Берик alone
    QTRY_COMPARE_WITH_TIMEOUT(analysis->model()->analysis().runs, 1, 10000);
    // Figures for the first question when only Берик's run is left.
    QCOMPARE(analysis->model()->figures(0).right, 0);
    QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
    // Pictures are looked up under the root's Тест/pictures folder, by number.
    QCOMPARE(analysis->picturePath(7),
             QDir(m_anchors->root()).filePath(QStringLiteral("Тест/pictures/7.jpg")));
}

void StatisticsWindowTest::nameFilterSaysWhenNothingMatches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("grade"); // index in the grade box, 0 for any
    QTest::addColumn<bool>("said");

    // "омар" finds "Дана Омарова" whatever the case, so nothing is said.
    QTest::newRow("a name that is there") << QStringLiteral("омар") << 0 << false;
    QTest::newRow("a name that is not there") << QStringLiteral("Жолдасбеков") << 0 << true;
    // Blanks count as no name, so nothing is said.
    QTest::newRow("only blanks") << QStringLiteral("   ") << 0 << false;
    // No row for the grade, with no name typed: the name box has nothing to say.
    QTest::newRow("grade alone, no rows") << QString() << 1 << false;
}

void StatisticsWindowTest::nameFilterSaysWhenNothingMatches()
{
    QFETCH(QString, typed);
    QFETCH(int, grade);
    QFETCH(bool, said);
    addRow(m_anchors->resultsDatabase(), resultRow(QStringLiteral("Дана Омарова"), 40));
    StatisticsWindow w(*m_anchors);
    w.reloadGrid();
    QVERIFY(cbtest::waitForModel(*w.model()));
    auto* label = w.findChild<QLabel*>(QStringLiteral("NoMatchLabel"));
    QVERIFY(label);
    QVERIFY(label->isHidden());
    w.findChild<QComboBox*>(QStringLiteral("GradeFilter"))->setCurrentIndex(grade);
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("NameFilter"));
    name->setText(typed);
    // Pressing Return applies the text at once, without the pause that typing waits for.
    emit name->returnPressed();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QCOMPARE(!label->isHidden(), said);
    if (said)
        QCOMPARE(label->text(), QStringLiteral("Ни одно ФИО не содержит введённый текст."));
    // Emptying the box takes it back.
    name->clear();
    emit name->returnPressed();
    QVERIFY(cbtest::waitForModel(*w.model()));
    QVERIFY(label->isHidden());
}

void StatisticsWindowTest::filterTabOrderFollowsItsRows()
{
    StatisticsWindow w(*m_anchors);
    QStringList order;
    // Walks the focus chain from the name box, keeping the named widgets that take Tab focus and
    // skipping Qt's internal "qt_" ones.
    QWidget* widget = w.findChild<QWidget*>(QStringLiteral("NameFilter"));
    // The chain is circular; stopping at nine names ends the walk.
    while (widget && order.size() < 9) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")) &&
            widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, (QStringList{"NameFilter", "GradeFilter", "FilterReset", "DateFromEnabled", "DateFrom",
                                 "DateToEnabled", "DateTo", "GradeChartButton", "QuestionAnalysisButton"}));
}

QTEST_MAIN(StatisticsWindowTest)
#include "tst_statisticswindow.moc"
