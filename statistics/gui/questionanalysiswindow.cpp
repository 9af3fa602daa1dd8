/*
 * Shows a per-question analysis of the selected runs in a sortable table and computes it off the
 * GUI thread. analyse() can reuse the figures already shown (m_shown), keep the newest selection
 * in m_pending while a run is going, or call start(). start() hands copies of m_place and the
 * selection to the static run() through QtConcurrent, and onFinished() takes the result back on
 * the GUI thread through m_watcher. m_running decides whether a finished run still counts: stop()
 * clears it before cancelling and waiting, so a late finished signal shows nothing. showFigures()
 * brings the summary and both buttons in line with the model after every change.
 */
#include "questionanalysiswindow.h"

#include "database.h"
#include "errorbox.h"
#include "messages.h"
#include "questionanalysismodel.h"
#include "statisticsexport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace cb {

// m_place starts as the results file with an empty second member; setPlace() may replace it later.
QuestionAnalysisWindow::QuestionAnalysisWindow(QString databasePath, QString pictureFolder, QWidget* parent)
    : QDialog(parent)
    , m_place{std::move(databasePath), {}}
    , m_pictureFolder(std::move(pictureFolder))
{
    setObjectName(QStringLiteral("QuestionAnalysis"));
    setWindowTitle(QStringLiteral("Анализ вопросов"));
    resize(760, 560);

    m_model = new QuestionAnalysisModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("QuestionTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows stay fixed at the font's height plus 6 pixels, so they do not resize to their contents.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Hardest first: the lowest share right on top.
    m_table->horizontalHeader()->setSortIndicator(QuestionAnalysisModel::RightShare, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicator set just above.
    m_table->setSortingEnabled(true);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("AnalysisSummary"));
    m_summary->setWordWrap(true);
    m_pictureButton = new QPushButton(QStringLiteral("Показать рисунок"), this);
    m_pictureButton->setObjectName(QStringLiteral("ShowPictureButton"));
    // Without this, the focused button would become the dialog's default and Enter would press it.
    m_pictureButton->setAutoDefault(false);
    m_exportButton = new QPushButton(QStringLiteral("Экспорт"), this);
    m_exportButton->setObjectName(QStringLiteral("AnalysisExportButton"));
    m_exportButton->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(m_pictureButton);
    bottom->addWidget(m_exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    // A lambda, not the member: clicked's bool would otherwise reach showPicture as row 0 instead
    // of the default -1, which means the current row.
    connect(m_pictureButton, &QPushButton::clicked, this, [this] { showPicture(); });
    connect(m_exportButton, &QPushButton::clicked, this, &QuestionAnalysisWindow::exportAnalysis);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { showPicture(index.row()); });
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &QuestionAnalysisWindow::onFinished);
    // Sets the summary and the buttons from the model's analysis before any run.
    showFigures();
}

QuestionAnalysisWindow::~QuestionAnalysisWindow()
{
    // Waits for a running worker before the watcher and the model are destroyed.
    stop();
}

void QuestionAnalysisWindow::done(int result)
{
    stop();
    // start() put the counting text in the summary and disabled export; this puts the current
    // figures back.
    showFigures();
    QDialog::done(result);
}

void QuestionAnalysisWindow::stop()
{
    // A queued selection is dropped even when nothing runs.
    m_pending.reset();
    if (!m_running)
        return;
    m_running = false;
    m_watcher.future().cancel();
    // The finished signal may still arrive after this; onFinished() ignores it because m_running
    // is already false.
    m_watcher.future().waitForFinished();
}

void QuestionAnalysisWindow::setPlace(const ResultsPlace& place)
{
    if (place == m_place)
        return;
    m_place = place;
    // A new place means the same selection must be read again, so the shown figures no longer
    // match any selection.
    m_shown.reset();
}

void QuestionAnalysisWindow::analyse(const RunSelection& selection)
{
    if (m_running) {
        // Only the newest selection waits; an earlier queued one is replaced.
        m_pending = std::make_unique<RunSelection>(selection);
        return;
    }
    if (m_shown && *m_shown == selection) {
        // The figures shown are already of this selection, so the signal is sent at once and no
        // run starts.
        emit analysisFinished(true);
        return;
    }
    start(selection);
}

void QuestionAnalysisWindow::run(QPromise<Outcome>& promise, const ResultsPlace& place,
                                 const RunSelection& selection)
{
    Outcome outcome;
    outcome.selection = selection;
    const auto cancelled = [&promise] { return promise.isCanceled(); };
    outcome.ok = analyseQuestions(place, selection, &outcome.analysis, &outcome.error, cancelled);
    // A cancelled run adds no result, so onFinished() finds resultCount() == 0.
    if (!promise.isCanceled())
        promise.addResult(outcome);
}

void QuestionAnalysisWindow::start(const RunSelection& selection)
{
    m_running = true;
    // QtConcurrent copies m_place and the selection into the task, so a later setPlace() does not
    // change a run already going.
    m_watcher.setFuture(QtConcurrent::run(&QuestionAnalysisWindow::run, m_place, selection));
    m_summary->setText(msg::text(msg::Id::AnalysisCounting));
    m_exportButton->setEnabled(false);
}

void QuestionAnalysisWindow::onFinished()
{
    // A stopped analysis has been waited for already, and shows nothing.
    const QFuture<Outcome> future = m_watcher.future();
    if (!m_running || future.isCanceled() || future.resultCount() == 0)
        return;
    m_running = false;
    const Outcome outcome = future.result();
    // The finished run's result is discarded: m_shown stays as it was and analysisFinished is not
    // emitted for it.
    if (m_pending) {
        // A newer selection came meanwhile: this result is already out of date.
        const RunSelection next = *m_pending;
        m_pending.reset();
        start(next);
        return;
    }
    if (outcome.ok) {
        m_shown = std::make_unique<RunSelection>(outcome.selection);
        m_model->setAnalysis(outcome.analysis);
        const QHeaderView* header = m_table->horizontalHeader();
        // Re-sorts by the header's current indicator, so the new figures keep the order the user
        // chose.
        m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    } else {
        // Clearing m_shown means the same selection is tried again on the next analyse().
        m_shown.reset();
        m_model->setAnalysis({});
    }
    showFigures();
    if (!outcome.ok)
        showError(this, outcome.error);
    emit analysisFinished(outcome.ok);
}

void QuestionAnalysisWindow::showFigures()
{
    const QuestionAnalysis& a = m_model->analysis();
    // %L formats the counts with the locale's digit grouping.
    m_summary->setText(a.runs == 0 ? QStringLiteral("Нет работ с сохранёнными ответами.")
                                   : QStringLiteral("Работ с ответами: %L1; лучшая группа: %L2, худшая: %L3. "
                                                    "A–E: сколько раз выбран этот неверный ответ.")
                                         .arg(a.runs)
                                         .arg(a.bestGroup)
                                         .arg(a.worstGroup));
    m_exportButton->setEnabled(m_model->rowCount() > 0);
    m_pictureButton->setEnabled(m_model->rowCount() > 0);
}

QString QuestionAnalysisWindow::picturePath(int question) const
{
    // Question 17 gives "17.jpg" inside m_pictureFolder.
    return QDir(m_pictureFolder).filePath(QStringLiteral("%1.jpg").arg(question));
}

void QuestionAnalysisWindow::showPicture(int row)
{
    if (row < 0)
        row = m_table->currentIndex().isValid() ? m_table->currentIndex().row() : 0;
    // Returns on an empty model as well as on a row past its end.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int question = m_model->figures(row).question;
    const QString path = picturePath(question);
    const QPixmap picture(path);
    if (picture.isNull()) {
        showError(this,
                  msg::text(msg::Id::StatsPictureMissing).arg(question).arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The picture window is built once and reused; as a child of this dialog it goes with it.
    if (!m_pictureWindow) {
        m_pictureWindow = new QDialog(this);
        m_pictureWindow->setObjectName(QStringLiteral("QuestionPicture"));
        auto* scroll = new QScrollArea(m_pictureWindow);
        m_picture = new QLabel;
        m_picture->setObjectName(QStringLiteral("PictureLabel"));
        m_picture->setAlignment(Qt::AlignCenter);
        scroll->setWidget(m_picture);
        scroll->setWidgetResizable(true);
        auto* layout = new QVBoxLayout(m_pictureWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
    m_pictureWindow->setWindowTitle(QStringLiteral("Вопрос %1").arg(question));
    m_picture->setPixmap(picture);
    // A 1200×500 picture is bounded to 900×500, and the window is 924×524.
    m_pictureWindow->resize(picture.size().boundedTo(QSize(900, 700)) + QSize(24, 24));
    m_pictureWindow->show();
    m_pictureWindow->raise();
}

void QuestionAnalysisWindow::exportAnalysis()
{
    QString folder;
    QString error;
    if (!StatisticsExport::privateFolder(m_temporaryFolder, &folder, &error)) {
        showError(this, error);
        return;
    }
    const QString path = StatisticsExport::newWorkbookPath(folder, QDateTime::currentDateTime(),
                                                           QStringLiteral("Анализ вопросов"));
    if (!StatisticsExport::writeAnalysis(m_model->analysis(), path, &error)) {
        showError(this, error);
        return;
    }
    // Recorded once the file is written, even if opening it then fails; that failure is only a
    // notice.
    m_lastWorkbook = path;
    if (!openWorkbook(path, m_opener, &error))
        showNotice(this, error);
}

} // namespace cb
