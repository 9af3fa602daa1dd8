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
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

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
    // A page that cannot be read while the grid scrolls is reported once the scrolling is over.
    connect(
        m_model, &StatisticsModel::fetchFailed, this,
        [this](const QString& error) { showError(this, error); }, Qt::QueuedConnection);
    new ActivationReader(this, [this] { reloadGrid(); });
}

StatisticsWindow::~StatisticsWindow()
{
    // A running export is stopped (it removes its partial file) before the window goes, and the
    // model's query goes before its connection.
    delete m_export;
    m_export = nullptr;
    m_model->clear();
}

void StatisticsWindow::done(int result)
{
    m_reloadAfterExport = false;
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
    const int currentRow = current.isValid() ? current.row() : -1;
    const int currentColumn = current.isValid() ? current.column() : 0;
    const int firstVisible = m_grid->verticalScrollBar()->value();

    QString error;
    bool ok = connectResults(&error);
    if (ok)
        ok = m_model->reload(m_source->connection(), &error);
    applyColumnLayout();
    if (!ok) {
        m_model->clear();
        applyColumnLayout();
        showError(this, error);
        return;
    }
    const int visibleRows =
        m_grid->viewport()->height() / qMax(1, m_grid->verticalHeader()->defaultSectionSize()) + 1;
    m_model->fetchUpTo(qMax(currentRow, firstVisible + visibleRows));
    if (currentRow >= 0 && currentRow < m_model->rowCount())
        m_grid->setCurrentIndex(m_model->index(currentRow, currentColumn));
    m_grid->verticalScrollBar()->setValue(firstVisible);
    followShownRows();
}

bool StatisticsWindow::connectResults(QString* error)
{
    const bool ok = m_source->connect(error);
    setWindowTitle(m_source->caption());
    return ok;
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
    // In a lab the export reads the server the grid shows.
    const bool connected = m_source->connectServerIfLab(&error);
    setWindowTitle(m_source->caption());
    if (!connected) {
        showError(this, error);
        emit exportFinished();
        return;
    }
    StatisticsExportJob::Request request;
    request.databasePath = m_source->databasePath();
    request.server = m_source->serverLogin();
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
    if (m_chart && m_chart->isVisible()) {
        GradeCounts counts;
        QString error;
        if (countGrades(m_source->connection(), m_model->shownSelection(), &counts, &error)) {
            m_chart->setFilter(m_model->filter());
            m_chart->setCounts(counts);
        } else {
            showError(this, error);
        }
    }
    if (m_analysis && m_analysis->isVisible()) {
        // The analysis reads what the grid shows: Base.mdb, or the lab's server as the reading role.
        m_analysis->setServer(m_source->serverLogin());
        m_analysis->analyse(m_model->shownSelection());
    }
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
