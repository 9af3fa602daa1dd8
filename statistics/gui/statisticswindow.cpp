#include "statisticswindow.h"

#include "activationreader.h"
#include "errorbox.h"
#include "gradechartwindow.h"
#include "messages.h"
#include "questionanalysiswindow.h"
#include "resultssource.h"
#include "statisticsfilterbar.h"
#include "statisticsmodel.h"
#include "windowgeometry.h"

#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace cb {

namespace {
// Grid columns shown: the field and its width in characters.
struct GridColumn
{
    int column;
    int widthInCharacters;
};
constexpr GridColumn kShownColumns[] = {{StatisticsModel::FIO, 32},
                                        {StatisticsModel::Prav, 10},
                                        {StatisticsModel::NePrav, 10},
                                        {StatisticsModel::Ocenka, 10},
                                        {StatisticsModel::Data, 18}};
constexpr int kHiddenColumns[] = {StatisticsModel::Spec, StatisticsModel::Kurs};
constexpr int kDesignedWidth = 546;
} // namespace

StatisticsWindow::StatisticsWindow(const Anchors& anchors, QWidget* parent)
    : QDialog(parent)
    , m_anchors(anchors)
    , m_source(std::make_unique<ResultsSource>(anchors, this))
{
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(QStringLiteral("Form11"));
    setDesignedWindow(this, 192, 114, kDesignedWidth, 500);

    m_model = new StatisticsModel(this);
    m_model->setObjectName(QStringLiteral("ADOTable3"));
    m_filterBar = new StatisticsFilterBar(this);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setHighlightSections(false);
    // A click on a title sorts up, the next down, the third gives the stored order back.
    m_grid->horizontalHeader()->setSortIndicatorClearable(true);
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("sPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedHeight(61);
    m_exportButton = new QPushButton(QStringLiteral("Экспорт"), panel);
    m_exportButton->setObjectName(QStringLiteral("sButton1"));
    m_exportButton->setGeometry(48, 24, 75, 25);
    m_exportButton->setAutoDefault(false);
    m_exportShownButton = new QPushButton(QStringLiteral("Экспорт показанных"), panel);
    m_exportShownButton->setObjectName(QStringLiteral("ExportShownButton"));
    m_exportShownButton->setGeometry(136, 24, 150, 25);
    m_exportShownButton->setAutoDefault(false);
    m_exportProgress = new QProgressBar(panel);
    m_exportProgress->setObjectName(QStringLiteral("ExportProgress"));
    m_exportProgress->setGeometry(136, 24, 250, 25);
    m_exportProgress->hide();
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), panel);
    m_cancelButton->setObjectName(QStringLiteral("ExportCancel"));
    m_cancelButton->setGeometry(396, 24, 75, 25);
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->hide();
    m_waitingLabel = new QLabel(panel);
    m_waitingLabel->setObjectName(QStringLiteral("WaitingLabel"));
    m_waitingLabel->setGeometry(48, 3, 480, 18);
    m_waitingLabel->hide();
    // A wait too short to notice is not told.
    m_waitingDelay = new QTimer(this);
    m_waitingDelay->setSingleShot(true);
    m_waitingDelay->setInterval(300);
    m_export = new StatisticsExportJob(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(panel);

    applyColumnLayout();
    connect(m_exportButton, &QPushButton::clicked, this, &StatisticsWindow::exportStatistics);
    connect(m_exportShownButton, &QPushButton::clicked, this, &StatisticsWindow::exportShownRows);
    connect(m_cancelButton, &QPushButton::clicked, this, &StatisticsWindow::cancelExport);
    connect(m_export, &StatisticsExportJob::progress, this, &StatisticsWindow::onExportProgress);
    connect(m_export, &StatisticsExportJob::finished, this, &StatisticsWindow::onExportFinished);
    // A model not read yet keeps the filter for its first reading.
    connect(m_filterBar, &StatisticsFilterBar::filterChanged, m_model, &StatisticsModel::setFilter);
    connect(m_filterBar, &StatisticsFilterBar::gradeChartRequested, this, &StatisticsWindow::showGradeChart);
    connect(m_filterBar, &StatisticsFilterBar::questionAnalysisRequested, this,
            &StatisticsWindow::showQuestionAnalysis);
    connect(m_model, &StatisticsModel::shownRowsChanged, this, &StatisticsWindow::followShownRows);
    connect(m_model, &StatisticsModel::readingBegun, this, &StatisticsWindow::onReadingBegun);
    connect(m_model, &StatisticsModel::rowsArrived, this, &StatisticsWindow::onRowsArrived);
    connect(m_model, &StatisticsModel::waitingChanged, this, &StatisticsWindow::onWaitingChanged);
    connect(m_model, &StatisticsModel::gradesCounted, this, &StatisticsWindow::onGradesCounted);
    connect(m_waitingDelay, &QTimer::timeout, this, [this] {
        m_waitingLabel->setText(waitingText());
        m_waitingLabel->setVisible(m_model->isWaiting());
    });
    // Told once the present event is over: a refused password is asked for again from there.
    connect(m_model, &StatisticsModel::readingFailed, this, &StatisticsWindow::onReadingFailed,
            Qt::QueuedConnection);
    connect(
        m_model, &StatisticsModel::countFailed, this,
        [this](const QString& error) { showError(this, error); }, Qt::QueuedConnection);
    // A page that cannot be read while the grid scrolls is reported once the scrolling is over.
    connect(
        m_model, &StatisticsModel::fetchFailed, this,
        [this](const QString& error) { showError(this, error); }, Qt::QueuedConnection);
    new ActivationReader(this, [this] { reloadGrid(); });
}

StatisticsWindow::~StatisticsWindow()
{
    // A running export is stopped (it removes its partial file) before the window goes, and so is
    // any read.
    delete m_export;
    m_export = nullptr;
    m_model->clear();
}

void StatisticsWindow::done(int result)
{
    m_reloadAfterExport = false;
    m_model->stop();
    m_restore.reset();
    m_export->cancelAndWait();
    QDialog::done(result);
}

void StatisticsWindow::reloadGrid()
{
    // The grid is not read under a running export; it is read once the export is over.
    if (isExporting()) {
        m_reloadAfterExport = true;
        return;
    }
    // Keep the user's place in the grid across the new reading.
    const QModelIndex current = m_grid->currentIndex();
    Place place;
    place.row = current.isValid() ? current.row() : -1;
    place.column = current.isValid() ? current.column() : 0;
    place.firstVisible = m_grid->verticalScrollBar()->value();
    const int visibleRows =
        m_grid->viewport()->height() / qMax(1, m_grid->verticalHeader()->defaultSectionSize()) + 1;
    place.lastNeeded = qMax(place.row, place.firstVisible + visibleRows);

    QString error;
    const QString refusal = std::exchange(m_refusal, QString());
    const std::optional<ResultsPlace> results = m_source->place(&error, refusal);
    setWindowTitle(m_source->caption());
    if (!results) {
        m_restore.reset();
        m_model->clear();
        applyColumnLayout();
        showError(this, error);
        return;
    }
    m_restore = place;
    m_model->reload(*results);
}

QString StatisticsWindow::waitingText() const
{
    return m_model->isWaiting() && m_model->place() ? cb::waitingText(*m_model->place()) : QString();
}

void StatisticsWindow::onWaitingChanged(bool waiting)
{
    if (waiting) {
        if (!m_waitingDelay->isActive() && !m_waitingLabel->isVisible())
            m_waitingDelay->start();
    } else {
        m_waitingDelay->stop();
        m_waitingLabel->hide();
    }
}

void StatisticsWindow::onReadingBegun()
{
    applyColumnLayout();
    if (m_restore)
        m_model->fetchUpTo(m_restore->lastNeeded);
}

void StatisticsWindow::onRowsArrived()
{
    // Until the rows the user saw are in again (the model reads on to them).
    if (!m_restore || (m_model->rowCount() <= m_restore->lastNeeded && !m_model->atEnd()))
        return;
    const Place place = *m_restore;
    m_restore.reset();
    if (place.row >= 0 && place.row < m_model->rowCount())
        m_grid->setCurrentIndex(m_model->index(place.row, place.column));
    m_grid->verticalScrollBar()->setValue(place.firstVisible);
}

void StatisticsWindow::onReadingFailed(const QString& error, bool loginRefused)
{
    m_restore.reset();
    applyColumnLayout();
    if (loginRefused && isVisible()) {
        // Asked again at once, the prompt saying why.
        m_source->forgetPassword();
        m_refusal = error;
        reloadGrid();
        return;
    }
    showError(this, error);
}

void StatisticsWindow::applyColumnLayout()
{
    const QFontMetrics metrics = m_grid->fontMetrics();
    const QFontMetrics titleMetrics = m_grid->horizontalHeader()->fontMetrics();
    const int character = qMax(1, metrics.averageCharWidth());
    // A cell's text keeps a margin on each side.
    const int textMargins =
        2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
    int widestDate = 0;
    const QStringList dates = StatisticsModel::dateTextSamples();
    for (const QString& date : dates)
        widestDate = qMax(widestDate, metrics.horizontalAdvance(date));
    QVector<int> widths;
    int total = 0;
    for (const GridColumn& c : kShownColumns) {
        const QString title = m_model->headerData(c.column, Qt::Horizontal).toString();
        // The designed width, never so narrow that the title is cut, nor, for the date, so narrow
        // that the widest date the locale writes is cut.
        int width = qMax(c.widthInCharacters * character + 6, titleMetrics.horizontalAdvance(title) + 12);
        if (c.column == StatisticsModel::Data)
            width = qMax(width, widestDate + textMargins + 2);
        widths << width;
        total += width;
    }
    // At the designed window size every column is in sight: where the font is wider than the one
    // the widths were made for, the name column gives up the difference, down to a floor.
    const int available = kDesignedWidth - 2 * m_grid->frameWidth() -
                          m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    if (total > available) {
        const int floor = 16 * character + 6;
        widths[0] = qMax(floor, widths[0] - (total - available));
    }
    for (int i = 0; i < widths.size(); ++i) {
        m_grid->setColumnHidden(kShownColumns[i].column, false);
        m_grid->setColumnWidth(kShownColumns[i].column, widths.at(i));
    }
    for (int column : kHiddenColumns)
        m_grid->setColumnHidden(column, true);
}

void StatisticsWindow::exportStatistics()
{
    startExport({}, std::nullopt);
}

void StatisticsWindow::exportShownRows()
{
    if (!m_model->isLoaded()) {
        showError(this, msg::text(msg::Id::StatsTableNotRead));
        emit exportFinished();
        return;
    }
    startExport(m_model->shownSelection(), m_model->order());
}

void StatisticsWindow::startExport(const RunSelection& rows, const std::optional<StatisticsOrder>& order)
{
    if (isExporting())
        return;
    // The shared temporary folder is open to every user; the workbook goes into a folder only
    // this user can write to.
    QString folder;
    QString error;
    if (!StatisticsExport::privateFolder(m_temporaryFolder, &folder, &error)) {
        showError(this, error);
        emit exportFinished();
        return;
    }
    // The export reads what the grid reads: the file, or in a lab its server.
    std::optional<ResultsPlace> place = m_model->place();
    if (!place) {
        place = m_source->place(&error);
        setWindowTitle(m_source->caption());
    }
    if (!place) {
        showError(this, error);
        emit exportFinished();
        return;
    }
    StatisticsExportJob::Request request;
    request.place = *place;
    request.workbookPath = StatisticsExport::newWorkbookPath(folder, QDateTime::currentDateTime());
    request.rows = rows;
    request.order = order;
    m_export->start(request);
    showExportRunning(true);
}

void StatisticsWindow::showExportRunning(bool running)
{
    m_exportButton->setEnabled(!running);
    m_exportShownButton->setVisible(!running);
    m_exportProgress->setRange(0, 0);
    m_exportProgress->setVisible(running);
    m_cancelButton->setEnabled(running);
    m_cancelButton->setVisible(running);
}

void StatisticsWindow::cancelExport()
{
    if (!isExporting())
        return;
    m_export->cancel();
    m_cancelButton->setEnabled(false);
}

void StatisticsWindow::onExportProgress(qint64 rowsWritten, qint64 rowsTotal)
{
    m_exportProgress->setRange(0, qMax(StatisticsExportJob::progressSteps(rowsTotal, rowsTotal), 1));
    m_exportProgress->setValue(rowsTotal == 0 ? 1
                                              : StatisticsExportJob::progressSteps(rowsWritten, rowsTotal));
    emit exportProgress(rowsWritten, rowsTotal);
}

void StatisticsWindow::onExportFinished(const StatisticsExportJob::Outcome& outcome)
{
    showExportRunning(false);
    if (outcome.cancelled) {
        // The user asked for it: nothing to say, and nothing was written.
    } else if (!outcome.ok) {
        showError(this, outcome.error);
    } else {
        showExportResult(m_export->workbookPath(), outcome.summary);
    }
    if (m_reloadAfterExport) {
        m_reloadAfterExport = false;
        reloadGrid();
    }
    emit exportFinished();
}

void StatisticsWindow::showExportResult(const QString& path, const StatisticsExport::Summary& summary)
{
    m_lastWorkbook = path;
    // One notice says everything the user should know about this export.
    QStringList notes;
    if (summary.cutCells > 0) {
        notes << msg::text(msg::Id::StatsCellsCut).arg(StatisticsExport::maxCellText).arg(summary.cutCells);
    }
    QString notOpened;
    if (!openWorkbook(path, m_opener, &notOpened))
        notes << notOpened;
    if (!notes.isEmpty())
        showNotice(this, notes.join(QStringLiteral("\n\n")));
}

StatisticsFilter StatisticsWindow::filter() const
{
    return m_filterBar->filter();
}

void StatisticsWindow::setFilter(const StatisticsFilter& filter)
{
    m_filterBar->setFilter(filter);
}

void StatisticsWindow::followShownRows()
{
    if (!m_model->isLoaded())
        return;
    m_filterBar->showNameMatchesNone(!m_model->filter().name.trimmed().isEmpty() &&
                                     m_model->rowCount() == 0 && !m_model->canFetchMore(QModelIndex()));
    if (m_chart && m_chart->isVisible())
        m_model->countGrades();
    if (m_analysis && m_analysis->isVisible() && m_model->place()) {
        // The analysis reads what the grid shows: Base.mdb, or the lab's server as the reading role.
        m_analysis->setPlace(*m_model->place());
        m_analysis->analyse(m_model->shownSelection());
    }
}

void StatisticsWindow::onGradesCounted(const RunSelection& rows, const GradeCounts& counts)
{
    if (!m_chart || rows != m_model->shownSelection())
        return;
    m_chart->setFilter(rows.filter);
    m_chart->setCounts(counts);
}

void StatisticsWindow::showGradeChart()
{
    if (!m_chart) {
        m_chart = new GradeChartWindow(this);
        m_chart->setWindowFlag(Qt::Window);
    }
    m_chart->show();
    m_chart->raise();
    followShownRows();
}

void StatisticsWindow::showQuestionAnalysis()
{
    if (!m_analysis) {
        m_analysis = new QuestionAnalysisWindow(
            m_anchors.resultsDatabase(), QDir(m_anchors.root()).filePath(QStringLiteral("Тест/pictures")),
            this);
        m_analysis->setWindowFlag(Qt::Window);
        if (m_opener)
            m_analysis->setOpener(m_opener);
        if (!m_temporaryFolder.isEmpty())
            m_analysis->setTemporaryFolder(m_temporaryFolder);
    }
    m_analysis->show();
    m_analysis->raise();
    followShownRows();
}

} // namespace cb
