#pragma once

#include "anchors.h"
#include "desktopopener.h"
#include "statisticsexportjob.h"
#include "statisticsquery.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;
class QPushButton;
class QTableView;

namespace cb {
class GradeChartWindow;
class QuestionAnalysisWindow;
class ResultsSource;
class StatisticsFilterBar;
class StatisticsModel;

// TForm11: the results statistics window. A read-only grid over the results table, read again at
// each activation, sorted by a click on a column's title and narrowed by the filter bar above it
// (name, grade, dates from and to); "Экспорт", which writes the whole table into a new workbook in
// the user's own folder inside the temporary folder and opens it in the desktop's spreadsheet
// program, and "Экспорт показанных", which writes only the rows shown, in the order shown. The
// grade chart and the question analysis of the rows shown open from the filter bar and follow it.
// The export runs in the background, with a progress bar and a cancel button in the panel; while
// it runs the grid is not read again, and an activation meanwhile reads it once the export ends.
// Closing the window stops a running export.
class StatisticsWindow : public QDialog
{
    Q_OBJECT
public:
    using Opener = cb::Opener;

    explicit StatisticsWindow(const Anchors& anchors, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Reads the results table into the grid, off the window's thread: the rows shown stay until
    // the new ones come, and the window says when it waits for them. A failure shows the error and
    // leaves the grid empty; a password the server refused is asked for again at once. While an
    // export runs, the reading waits for its end.
    void reloadGrid(); // FormActivate in the design
    // The text the window shows while it waits for the results; empty when it waits for nothing.
    QString waitingText() const;
    // Starts exporting the whole table; when it is done the workbook is opened.
    void exportStatistics(); // sButton1Click in the design
    // Starts exporting the rows shown, in the order shown.
    void exportShownRows();
    // The filter bar's state, and setting it (as the user would).
    StatisticsFilter filter() const;
    void setFilter(const StatisticsFilter& filter);
    // Opens the grade chart or the question analysis of the rows shown.
    void showGradeChart();
    void showQuestionAnalysis();
    GradeChartWindow* gradeChart() const { return m_chart; }
    QuestionAnalysisWindow* questionAnalysis() const { return m_analysis; }
    // Stops a running export; it leaves no file.
    void cancelExport();
    bool isExporting() const { return m_export->isRunning(); }

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // The temporary folder that holds the user's own folder for workbooks; the system's unless set.
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }
    // The workbook the last successful export wrote.
    QString lastWorkbook() const { return m_lastWorkbook; }

    StatisticsModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }

    // Closing (or Esc) stops a running export first, leaving no file.
    void done(int result) override;

signals:
    // Rows written so far out of the rows the export reads.
    void exportProgress(qint64 rowsWritten, qint64 rowsTotal);
    // The export is over, done, failed or cancelled, and its messages have been shown.
    void exportFinished();

private:
    // Rows: an empty selection takes them all.
    void startExport(const RunSelection& rows, const std::optional<StatisticsOrder>& order);
    void followShownRows();
    void onReadingBegun();
    void onReadingFailed(const QString& error, bool loginRefused);
    void onRowsArrived();
    void onWaitingChanged(bool waiting);
    void onGradesCounted(const RunSelection& rows, const GradeCounts& counts);
    void onExportProgress(qint64 rowsWritten, qint64 rowsTotal);
    void onExportFinished(const StatisticsExportJob::Outcome& outcome);
    void showExportResult(const QString& path, const StatisticsExport::Summary& summary);
    void showExportRunning(bool running);
    void applyColumnLayout();

    Anchors m_anchors;
    std::unique_ptr<ResultsSource> m_source;
    StatisticsModel* m_model = nullptr;
    StatisticsFilterBar* m_filterBar = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_exportShownButton = nullptr;
    GradeChartWindow* m_chart = nullptr;
    QuestionAnalysisWindow* m_analysis = nullptr;
    QProgressBar* m_exportProgress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_waitingLabel = nullptr;
    QTimer* m_waitingDelay = nullptr;
    // Where the user was in the grid when it was read again: put back once the rows are in.
    struct Place
    {
        int row = -1;
        int column = 0;
        int firstVisible = 0;
        int lastNeeded = 0;
    };
    std::optional<Place> m_restore;
    QString m_refusal; // why the server refused the last password, said when it is asked again
    StatisticsExportJob* m_export = nullptr;
    bool m_reloadAfterExport = false; // an activation came while the export ran
    Opener m_opener;
    QString m_temporaryFolder;
    QString m_lastWorkbook;
};

} // namespace cb
