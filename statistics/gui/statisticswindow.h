#pragma once

#include "anchors.h"
#include "database.h"
#include "statisticsexport.h"
#include "statisticsquery.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QTimer;
class QThread;
class QPushButton;
class QTableView;
class QUrl;
class QWindow;

namespace cb {
class GradeChartWindow;
class QuestionAnalysisWindow;
class StatisticsModel;

// TForm11: the results statistics window. A read-only grid over the results table, read again at
// each activation, sorted by a click on a column's title and narrowed by the filter bar above it
// (name, grade, dates from and to); "Экспорт", which writes the whole table into a new workbook in
// the user's own folder inside the temporary folder and opens it in the desktop's spreadsheet
// program, and "Экспорт показанных", which writes only the rows shown, in the order shown. The
// grade chart and the question analysis of the rows shown open from the filter bar and follow it.
// The export runs on a worker thread, with a progress bar and a cancel button in the panel; while
// it runs the grid is not read again, and an activation meanwhile reads it once the export ends.
class StatisticsWindow : public QDialog
{
    Q_OBJECT
public:
    // Opens a file in the desktop's program for it; false when nothing could open it.
    using Opener = std::function<bool(const QUrl&)>;

    explicit StatisticsWindow(const Anchors& anchors, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Reads the results table into the grid; a failure shows the database's error and leaves the
    // grid empty. While an export runs, the reading waits for its end.
    void reloadGrid(); // FormActivate in the design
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
    bool isExporting() const { return m_exportThread != nullptr; }

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // The temporary folder that holds the user's own folder for workbooks; the system's unless set.
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }
    // The workbook the last successful export wrote.
    QString lastWorkbook() const { return m_lastWorkbook; }

    StatisticsModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }

    // Opens the file through QDesktopServices, after making sure the desktop knows a program for
    // spreadsheets where it can tell.
    static bool openInDesktop(const QUrl& url);

signals:
    // Rows written so far out of the rows the export reads.
    void exportProgress(qint64 rowsWritten, qint64 rowsTotal);
    // The export is over, done, failed or cancelled, and its messages have been shown.
    void exportFinished();

protected:
    bool event(QEvent* event) override;

private:
    struct ExportOutcome;
    QWidget* createFilterBar();
    // Rows: an empty selection takes them all.
    void startExport(const RunSelection& rows, const std::optional<StatisticsOrder>& order);
    // Connects to the results: Data/Base.mdb, or in a lab the server of Data/lab.conf as its
    // reading role, whose password is asked for the first time and kept for the run.
    bool connectResults(QString* error);
    void applyFilter();
    void followShownRows();
    void onActivated();
    void onExportProgress(qint64 rowsWritten, qint64 rowsTotal);
    void onExportFinished();
    void showExportResult(const QString& path, const StatisticsExport::Summary& summary);
    void onFocusWindowChanged(QWindow* focused);
    void applyColumnLayout();

    Anchors m_anchors;
    db::Connection m_connection;
    StatisticsModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_exportShownButton = nullptr;
    QLineEdit* m_nameFilter = nullptr;
    QComboBox* m_gradeFilter = nullptr;
    QCheckBox* m_fromEnabled = nullptr;
    QDateEdit* m_from = nullptr;
    QCheckBox* m_toEnabled = nullptr;
    QDateEdit* m_to = nullptr;
    QTimer* m_nameTimer = nullptr;
    GradeChartWindow* m_chart = nullptr;
    QuestionAnalysisWindow* m_analysis = nullptr;
    QProgressBar* m_exportProgress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QThread* m_exportThread = nullptr;
    std::shared_ptr<ExportOutcome> m_export; // the running export's flag and results
    bool m_reloadAfterExport = false;        // an activation came while the export ran
    Opener m_opener;
    QString m_temporaryFolder;
    QString m_lastWorkbook;
    QString m_readPassword;                       // the lab's reading role's, in memory only
    std::optional<db::ServerLogin> m_serverLogin; // set while the grid shows a lab's server
    // Coming back from one of the window's own message boxes does not read the table again (a
    // failing read would otherwise report itself over and over).
    bool m_focusOnOwnBox = false;  // the last window that took the focus was one of our boxes
    bool m_backFromOwnBox = false; // the focus came back to this window from such a box
};

} // namespace cb
