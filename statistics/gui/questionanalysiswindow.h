#pragma once

#include "desktopopener.h"
#include "questionanalysis.h"
#include "resultsstore.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QPromise>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace cb {
class QuestionAnalysisModel;

// The question analysis of the rows the statistics window shows: per question the share right,
// the share unanswered, the wrong choices picked and the discrimination index, hardest first and
// sortable by any column. A question's picture opens in a small window on a double click or
// "Показать рисунок"; "Экспорт" writes the table into a new workbook. The analysis runs in the
// background with a connection of its own, to the results file or, in a lab, to its server;
// closing the window stops it.
class QuestionAnalysisWindow : public QDialog
{
    Q_OBJECT
public:
    using Opener = cb::Opener;

    // Pictures are looked up in pictureFolder as "N.jpg", N the question's number.
    QuestionAnalysisWindow(QString databasePath, QString pictureFolder, QWidget* parent = nullptr);
    ~QuestionAnalysisWindow() override;

    // Analyses the runs selected, unless the figures shown are of these already; a running
    // analysis is let finish and the newest selection is analysed after it.
    void analyse(const RunSelection& selection);
    bool isAnalysing() const { return m_running; }
    // Where the analysis reads: the results file, or the lab's server as a login (its password
    // kept in memory only). Another place makes the figures shown out of date: the next analysis
    // reads them anew.
    void setPlace(const ResultsPlace& place);

    // Shows the picture of the question on a row of the table (the current row without one).
    void showPicture(int row = -1);
    // Writes the table, in its shown order, into a new workbook and opens it.
    void exportAnalysis();

    QuestionAnalysisModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    QString picturePath(int question) const;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }
    QString lastWorkbook() const { return m_lastWorkbook; }

    // Closing (or Esc) stops a running analysis; nothing of it is shown.
    void done(int result) override;

signals:
    // An analysis ended, done or failed (its error shown).
    void analysisFinished(bool ok);

private:
    struct Outcome
    {
        RunSelection selection;
        bool ok = false;
        QString error;
        QuestionAnalysis analysis;
    };
    static void run(QPromise<Outcome>& promise, const ResultsPlace& place, const RunSelection& selection);
    void start(const RunSelection& selection);
    void onFinished();
    // Stops a running analysis and waits for it; nothing of it is shown.
    void stop();
    void showFigures();

    ResultsPlace m_place;
    QString m_pictureFolder;
    QuestionAnalysisModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_pictureButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QDialog* m_pictureWindow = nullptr;
    QLabel* m_picture = nullptr;
    QFutureWatcher<Outcome> m_watcher;
    bool m_running = false;
    std::unique_ptr<RunSelection> m_pending;
    std::unique_ptr<RunSelection> m_shown; // what the figures shown are of
    Opener m_opener;
    QString m_temporaryFolder;
    QString m_lastWorkbook;
};

} // namespace cb
