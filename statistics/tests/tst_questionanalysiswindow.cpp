/*
 * Drives a QuestionAnalysisWindow against a small results database built in a temporary folder.
 * Each test starts an analysis and waits for analysisFinished, then checks one of these: the rows
 * the model holds, the table's sort order, the picture dialog, the exported workbook, or what
 * closing the window or a missing database does. initTestCase makes the temporary folder, the
 * database and the picture folder once, and every test shares them. largeDatabase adds a second,
 * much bigger database the first time it is asked for. A watcher catches message boxes instead of
 * showing them, so a test can count them and read their texts.
 */
#include "database.h"
#include "messageboxwatcher.h"
#include "questionanalysismodel.h"
#include "questionanalysiswindow.h"
#include "schema.h"
#include "workbookreader.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using cb::QuestionAnalysisModel;
using cb::QuestionAnalysisWindow;

// The analysis window's wiring: the figures themselves are the analysis core's to get right.
class QuestionAnalysisWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by makeDatabase: the four-run database that every test but the closing and failure ones
    // reads.
    QString m_database;
    QString m_pictures;

    // Four runs answering three questions: question 2 is the hardest (nobody right), question 3
    // the easiest (everybody), question 1 in between. R1 has grade 2, the others grade 3.
    void makeDatabase()
    {
        m_database = m_dir.filePath(QStringLiteral("Base.mdb"));
        QString error;
        QVERIFY2(cb::schema::ensureResultsDatabase(m_database, &error), qPrintable(error));
        cb::db::Connection c;
        QVERIFY(c.connect(m_database));
        QSqlQuery q(c.database());
        for (int run = 1; run <= 4; ++run) {
            // Prav is the run number, and Ocenka is 2 for R1 and 3 for R2 to R4. This is what lets
            // the grade 3 filter in the sorting test keep exactly three runs.
            QVERIFY(q.exec(QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                          "values ('R%1', %1, 0, %2, '2026-01-01')")
                               .arg(run)
                               .arg(run >= 2 ? 3 : 2)));
            // Chosen answers per question. Question 1 gets 1 from R1 and R2 and gets 3 from R3 and
            // R4. Question 2 always gets 2 and question 3 always gets 1. So all four runs put 2 on
            // question 2, which the sorting test reads back as a WrongB count of 4.
            const int choices[3] = {run <= 2 ? 1 : 3, 2, 1};
            for (int question = 1; question <= 3; ++question)
                QVERIFY(q.exec(QStringLiteral("insert into Answers values (%1, %2, %3, 1)")
                                   .arg(run)
                                   .arg(question)
                                   .arg(choices[question - 1])));
        }
    }

    // With 60 answers per run this makes 180,000 answer rows, so the analysis is still running
    // when the closing test closes the window.
    static constexpr int kLargeRuns = 3000;

    // Many runs, each answering every question: an analysis that takes a while.
    QString largeDatabase()
    {
        const QString path = m_dir.filePath(QStringLiteral("Large.mdb"));
        // The folder lives as long as the test object, so only the first call builds the file and
        // later calls reuse it.
        if (QFileInfo::exists(path))
            return path;
        QString error;
        // qFatal is used instead of QVERIFY because QVERIFY's failure path returns without a
        // value, which a function returning QString cannot do.
        if (!cb::schema::ensureResultsDatabase(path, &error))
            qFatal("%s", qPrintable(error));
        cb::db::Connection c;
        if (!c.connect(path))
            qFatal("no database");
        QSqlDatabase db = c.database();
        // All inserts run inside one transaction that is committed once at the end, instead of
        // committing each insert on its own.
        db.transaction();
        QSqlQuery run(db);
        run.prepare(QStringLiteral("insert into Statistics (FIO, Prav, NePrav, Ocenka, Data) "
                                   "values ('R', ?, 0, 2, '2026-01-01')"));
        QSqlQuery answer(db);
        answer.prepare(QStringLiteral("insert into Answers values (?, ?, ?, 1)"));
        for (int r = 1; r <= kLargeRuns; ++r) {
            run.addBindValue(r % 60);
            run.exec();
            for (int question = 1; question <= 60; ++question) {
                answer.addBindValue(r);
                answer.addBindValue(question);
                // (r + question) % 5 + 1 spreads the chosen answers over 1 to 5. For run 1 and
                // question 1 that gives 3.
                answer.addBindValue((r + question) % 5 + 1);
                answer.exec();
            }
        }
        db.commit();
        return path;
    }

    void analyse(QuestionAnalysisWindow& w, const cb::RunSelection& selection = {})
    {
        // The spy is made before analyse() so that an emission during the call itself is caught.
        // size() == 1 covers that case, and wait() covers the asynchronous one for up to ten
        // seconds.
        QSignalSpy finished(&w, &QuestionAnalysisWindow::analysisFinished);
        w.analyse(selection);
        QVERIFY(finished.size() == 1 || finished.wait(10000));
        // The first signal argument is the success flag. Every caller of this helper expects the
        // analysis to succeed.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
    }

    QList<int> questions(const QuestionAnalysisWindow& w)
    {
        QList<int> shown;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            shown << w.model()->index(r, QuestionAnalysisModel::Question).data(Qt::UserRole).toInt();
        return shown;
    }

private slots:
    void initTestCase()
    {
        // Silences the model tester's debug output. The tester still reports failures through
        // QtTest.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.modeltest.debug=false"));
        makeDatabase();
        m_pictures = m_dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(m_pictures));
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // Only question 2 gets a picture, 120 by 80. The picture test can then recognise it by its
        // size, and can use question 1 for the missing-file case.
        QVERIFY(picture.save(QDir(m_pictures).filePath(QStringLiteral("2.jpg")), "JPG"));
    }

    void opensHardestFirstAndSortsByAnyColumn()
    {
        QuestionAnalysisWindow w(m_database, m_pictures);
        // Checks the model's consistency through every reset and sort the window makes during this
        // test.
        QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        analyse(w);
        // The window opens sorted by RightShare ascending, hardest first. Question 2, which nobody
        // got right, comes first, then 1, then 3, which everybody got right.
        QCOMPARE(questions(w), (QList<int>{2, 1, 3}));
        QCOMPARE(w.table()->horizontalHeader()->sortIndicatorSection(),
                 int(QuestionAnalysisModel::RightShare));
        // Row 0 is question 2. All four runs chose answer 2 there, and the model counts these
        // under WrongB.
        QCOMPARE(w.model()->index(0, QuestionAnalysisModel::WrongB).data().toString(), QStringLiteral("4"));

        w.table()->sortByColumn(QuestionAnalysisModel::Question, Qt::DescendingOrder);
        QCOMPARE(questions(w), (QList<int>{3, 2, 1}));
        w.table()->sortByColumn(QuestionAnalysisModel::WrongC, Qt::DescendingOrder);
        // Question 1 leads when sorted by WrongC because R3 and R4 chose 3 on it.
        QCOMPARE(questions(w).first(), 1);
        // A new analysis keeps the order the user chose.
        cb::StatisticsFilter grade3;
        grade3.grade = 3;
        // Grade 3 keeps R2, R3 and R4, so three runs. Question 1 still has two WrongC answers,
        // from R3 and R4, and stays first under the kept sort.
        analyse(w, cb::RunSelection{grade3, {}});
        QCOMPARE(w.model()->analysis().runs, 3);
        QCOMPARE(questions(w).first(), 1);
    }

    void pictureOpensOnDoubleClickOrButton()
    {
        cbtest::MessageBoxWatcher watcher;
        QuestionAnalysisWindow w(m_database, m_pictures);
        w.show();
        analyse(w);
        // Row 0 is question 2, whose picture is there.
        const QModelIndex first = w.model()->index(0, 0);
        const QRect cell = w.table()->visualRect(first);
        // The single click selects the cell first, and the double-click on the same point then
        // opens the picture.
        QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.table()->viewport(), Qt::LeftButton, {}, cell.center());
        auto* picture = w.findChild<QDialog*>(QStringLiteral("QuestionPicture"));
        QVERIFY(picture);
        // QTRY_ is used because the dialog may only become visible after the event loop runs.
        QTRY_VERIFY(picture->isVisible());
        QCOMPARE(picture->windowTitle(), QStringLiteral("Вопрос 2"));
        QCOMPARE(picture->findChild<QLabel*>(QStringLiteral("PictureLabel"))->pixmap().size(),
                 QSize(120, 80));
        QVERIFY(watcher.texts().isEmpty());

        // Question 1 has no picture: the error names the file; nothing else opens.
        picture->hide();
        // Row 1 is question 1 in hardest-first order. Making it current lets the button act on
        // that question.
        w.table()->setCurrentIndex(w.model()->index(1, 0));
        w.findChild<QPushButton*>(QStringLiteral("ShowPictureButton"))->click();
        QTRY_COMPARE(watcher.texts().size(), 1);
        QVERIFY2(watcher.texts().first().contains(QStringLiteral("1.jpg")),
                 qPrintable(watcher.texts().first()));
        QVERIFY(!picture->isVisible());
    }

    void exportWritesTheTableAsShown()
    {
        cbtest::MessageBoxWatcher watcher;
        QuestionAnalysisWindow w(m_database, m_pictures);
        const QString out = m_dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // Workbooks go to this folder. The opener records the URL instead of launching anything
        // and returns true, so the open counts as successful.
        w.setTemporaryFolder(out);
        QList<QUrl> opened;
        w.setOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        analyse(w);
        w.findChild<QPushButton*>(QStringLiteral("AnalysisExportButton"))->click();
        QVERIFY2(watcher.texts().isEmpty(), qPrintable(watcher.texts().join(QLatin1Char('\n'))));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(w.lastWorkbook())});
        QVERIFY(QFileInfo(w.lastWorkbook()).fileName().startsWith(QStringLiteral("Анализ вопросов ")));
        const Workbook book = Workbook::read(w.lastWorkbook());
        QVERIFY2(book.ok, qPrintable(book.error));
        // The sheet has a header row plus one row per question, in the order shown. A2 holds
        // question 2, and row 4 is question 3, the one every run answered right, whose C cell
        // reads 100.
        QCOMPARE(book.rows, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(book.cells.value(QStringLiteral("A1")).value, QStringLiteral("Вопрос"));
        QCOMPARE(book.cells.value(QStringLiteral("A2")).value, QStringLiteral("2"));
        QCOMPARE(book.cells.value(QStringLiteral("C4")).value, QStringLiteral("100"));
        QCOMPARE(book.styleOf(QStringLiteral("A2")).fontName, QStringLiteral("Arial cur"));
    }

    void closingStopsTheAnalysis_data()
    {
        QTest::addColumn<bool>("large");
        // The large row makes the analysis long enough to be caught running. The missing file
        // makes it fail, and closing must also swallow that failure's message.
        QTest::newRow("many runs") << true;
        QTest::newRow("no results file") << false;
    }

    // Closing the window while it analyses returns at once, and nothing of that analysis shows
    // later: no figures, no error, no end announced.
    void closingStopsTheAnalysis()
    {
        QFETCH(bool, large);
        const QString database = large ? largeDatabase() : m_dir.filePath(QStringLiteral("missing.mdb"));
        cbtest::MessageBoxWatcher watcher;
        QuestionAnalysisWindow w(database, m_pictures);
        w.show();
        QSignalSpy finished(&w, &QuestionAnalysisWindow::analysisFinished);
        QElapsedTimer timer;
        timer.start();
        w.analyse({});
        // Checked right after the call: the analysis runs asynchronously and is still going here.
        QVERIFY(w.isAnalysing());
        QVERIFY(w.close());
        // close() must return within 200 ms, so it cannot wait for the analysis to run to its end.
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!w.isAnalysing());
        // Gives any queued results of the stopped analysis time to arrive. None of them may reach
        // the spy, the model or a message box.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(watcher.texts().isEmpty());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("AnalysisExportButton"))->isEnabled());
        // Shown again, it analyses anew.
        if (large) {
            // Uses the same window again: a stopped analysis must not keep it from running a new
            // one over the full data.
            w.show();
            analyse(w);
            QCOMPARE(w.model()->analysis().runs, kLargeRuns);
        }
    }

    void failureIsShownAndTheTableEmptied()
    {
        cbtest::MessageBoxWatcher watcher;
        QuestionAnalysisWindow w(m_dir.filePath(QStringLiteral("missing.mdb")), m_pictures);
        QSignalSpy finished(&w, &QuestionAnalysisWindow::analysisFinished);
        w.analyse({});
        QVERIFY(finished.wait(10000));
        // A missing database ends the analysis with false, one message box and an empty table.
        // Export stays disabled because there is nothing to write.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QTRY_COMPARE(watcher.texts().size(), 1);
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("AnalysisExportButton"))->isEnabled());
    }
};

// QTEST_MAIN is used because the window and the picture dialog need a widget application.
QTEST_MAIN(QuestionAnalysisWindowTest)
#include "tst_questionanalysiswindow.moc"
