#include "statisticswindow.h"

#include "errorbox.h"
#include "gradechartwindow.h"
#include "labsettings.h"
#include "messages.h"
#include "questionanalysiswindow.h"
#include "statisticsexport.h"
#include "statisticsmodel.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <limits>
#include <optional>

namespace cb {

// Shared by the window and the export's worker: the worker fills the results in, and the window
// reads them only once the worker's thread has finished.
struct StatisticsWindow::ExportOutcome
{
    std::atomic_bool cancel{false};
    QString databasePath;
    std::optional<db::ServerLogin> server; // the lab's server, read instead of the file
    QString workbookPath;
    RunSelection rows; // the rows to write; an empty one takes them all
    std::optional<StatisticsOrder> order;
    bool ok = false;
    QString error;
    StatisticsExport::Summary summary;
};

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

const char kSpreadsheetType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
} // namespace

StatisticsWindow::StatisticsWindow(const Anchors& anchors, QWidget* parent)
    : QDialog(parent)
    , m_anchors(anchors)
{
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(QStringLiteral("Form11"));
    setDesignedWindow(this, 192, 114, kDesignedWidth, 500);

    m_model = new StatisticsModel(this);
    m_model->setObjectName(QStringLiteral("ADOTable3"));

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createFilterBar());
    layout->addWidget(m_grid, 1);
    layout->addWidget(panel);

    applyColumnLayout();
    connect(m_exportButton, &QPushButton::clicked, this, &StatisticsWindow::exportStatistics);
    connect(m_exportShownButton, &QPushButton::clicked, this, &StatisticsWindow::exportShownRows);
    connect(m_model, &StatisticsModel::shownRowsChanged, this, &StatisticsWindow::followShownRows);
    connect(m_cancelButton, &QPushButton::clicked, this, &StatisticsWindow::cancelExport);
    // A page that cannot be read while the grid scrolls is reported once the scrolling is over.
    connect(
        m_model, &StatisticsModel::fetchFailed, this,
        [this](const QString& error) { showError(this, error); }, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &StatisticsWindow::onFocusWindowChanged);
}

StatisticsWindow::~StatisticsWindow()
{
    // A running export is stopped (it removes its partial file) before the window goes.
    if (m_exportThread) {
        m_export->cancel = true;
        m_exportThread->wait();
        delete m_exportThread;
    }
    // The model's query must go before its connection.
    m_model->clear();
}

bool StatisticsWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        QMetaObject::invokeMethod(this, &StatisticsWindow::onActivated, Qt::QueuedConnection);
    return QDialog::event(event);
}

void StatisticsWindow::onActivated()
{
    const bool backFromOwnBox = m_backFromOwnBox;
    m_backFromOwnBox = false;
    if (!backFromOwnBox)
        reloadGrid();
}

void StatisticsWindow::onFocusWindowChanged(QWindow* focused)
{
    if (!focused)
        return;
    if (focused == windowHandle()) {
        m_backFromOwnBox = m_focusOnOwnBox;
        m_focusOnOwnBox = false;
        return;
    }
    m_backFromOwnBox = false;
    m_focusOnOwnBox = false;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->windowHandle() != focused)
            continue;
        // A box of ours is a window of its own, so look along its parents.
        for (QWidget* parent = w->parentWidget(); parent; parent = parent->parentWidget()) {
            if (parent == this)
                m_focusOnOwnBox = true;
        }
        break;
    }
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
        ok = m_model->reload(m_connection, &error);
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
    const lab::Settings lab = lab::readSettings(m_anchors.labSettingsFile());
    if (!lab.present) {
        m_serverLogin.reset();
        setWindowTitle(QStringLiteral("Form11"));
        return m_connection.connect(m_anchors.resultsDatabase(), error);
    }
    setWindowTitle(
        QStringLiteral("Form11 — сервер результатов %1, база %2").arg(lab.serverName(), lab.database));
    if (!lab.usableFor(lab::Role::Read, error))
        return false;
    db::ServerLogin login{lab.host, lab.port, lab.database, lab.readRole, m_readPassword};
    // The reading role's password is asked for once per run and kept in memory only.
    if (m_readPassword.isEmpty()) {
        bool given = false;
        const QString password = QInputDialog::getText(
            this, QStringLiteral("Сервер результатов"),
            QStringLiteral("Пароль роли «%1» на сервере %2:").arg(lab.readRole, lab.serverName()),
            QLineEdit::Password, QString(), &given);
        if (!given) {
            if (error)
                *error = msg::text(msg::Id::StatsPasswordNotGiven).arg(lab.serverName());
            return false;
        }
        login.password = password;
    }
    if (!m_connection.connectServer(login, error)) {
        // A refused password is asked for again at the next activation.
        m_readPassword.clear();
        m_serverLogin.reset();
        return false;
    }
    m_readPassword = login.password;
    m_serverLogin = login;
    return true;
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
    if (lab::readSettings(m_anchors.labSettingsFile()).present && !m_serverLogin && !connectResults(&error)) {
        showError(this, error);
        emit exportFinished();
        return;
    }
    auto outcome = std::make_shared<ExportOutcome>();
    outcome->databasePath = m_anchors.resultsDatabase();
    outcome->server = m_serverLogin;
    outcome->workbookPath = StatisticsExport::newWorkbookPath(folder, QDateTime::currentDateTime());
    outcome->rows = rows;
    outcome->order = order;
    m_export = outcome;
    // The worker opens its own connection; the progress goes to the window as queued calls, and
    // the window waits for the worker before it goes, so it outlives them.
    m_exportThread = QThread::create([this, outcome] {
        const auto progress = [this, outcome](qint64 written, qint64 total) {
            QMetaObject::invokeMethod(
                this, [this, written, total] { onExportProgress(written, total); }, Qt::QueuedConnection);
            return !outcome->cancel.load();
        };
        outcome->ok = outcome->server
                          ? StatisticsExport::writeRows(*outcome->server, outcome->rows, outcome->order,
                                                        outcome->workbookPath, &outcome->error,
                                                        &outcome->summary, progress)
                          : StatisticsExport::writeRows(outcome->databasePath, outcome->rows, outcome->order,
                                                        outcome->workbookPath, &outcome->error,
                                                        &outcome->summary, progress);
    });
    connect(m_exportThread, &QThread::finished, this, &StatisticsWindow::onExportFinished);

    m_exportButton->setEnabled(false);
    m_exportShownButton->hide();
    m_exportProgress->setRange(0, 0);
    m_exportProgress->show();
    m_cancelButton->setEnabled(true);
    m_cancelButton->show();
    m_exportThread->start();
}

void StatisticsWindow::cancelExport()
{
    if (!isExporting())
        return;
    m_export->cancel = true;
    m_cancelButton->setEnabled(false);
}

void StatisticsWindow::onExportProgress(qint64 rowsWritten, qint64 rowsTotal)
{
    if (!isExporting())
        return;
    // The bar counts in thousands of rows when the table is larger than an int counts.
    const int scale = rowsTotal > std::numeric_limits<int>::max() ? 1000 : 1;
    m_exportProgress->setRange(0, static_cast<int>(qMax<qint64>(rowsTotal / scale, 1)));
    m_exportProgress->setValue(static_cast<int>(rowsTotal == 0 ? 1 : rowsWritten / scale));
    emit exportProgress(rowsWritten, rowsTotal);
}

void StatisticsWindow::onExportFinished()
{
    m_exportThread->wait();
    delete m_exportThread;
    m_exportThread = nullptr;
    const std::shared_ptr<ExportOutcome> outcome = std::move(m_export);
    m_exportProgress->hide();
    m_cancelButton->hide();
    m_exportButton->setEnabled(true);
    m_exportShownButton->show();

    if (outcome->summary.cancelled) {
        // The user asked for it: nothing to say, and nothing was written.
    } else if (!outcome->ok) {
        showError(this, outcome->error);
    } else {
        showExportResult(outcome->workbookPath, outcome->summary);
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
    const bool opened =
        m_opener ? m_opener(QUrl::fromLocalFile(path)) : openInDesktop(QUrl::fromLocalFile(path));
    // One notice says everything the user should know about this export.
    QStringList notes;
    if (summary.cutCells > 0) {
        notes << msg::text(msg::Id::StatsCellsCut).arg(StatisticsExport::maxCellText).arg(summary.cutCells);
    }
    if (!opened) {
        notes << msg::text(msg::Id::StatsWorkbookNotOpened).arg(QDir::toNativeSeparators(path));
    }
    if (!notes.isEmpty())
        showNotice(this, notes.join(QStringLiteral("\n\n")));
}

QWidget* StatisticsWindow::createFilterBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("FilterBar"));
    m_nameFilter = new QLineEdit(bar);
    m_nameFilter->setObjectName(QStringLiteral("NameFilter"));
    m_nameFilter->setPlaceholderText(QStringLiteral("часть ФИО"));
    m_nameFilter->setClearButtonEnabled(true);
    m_gradeFilter = new QComboBox(bar);
    m_gradeFilter->setObjectName(QStringLiteral("GradeFilter"));
    m_gradeFilter->addItem(QStringLiteral("любая"), 0);
    for (int grade = 2; grade <= 5; ++grade)
        m_gradeFilter->addItem(QString::number(grade), grade);
    // A date box counts only while its tick is set: an unticked box leaves that side open.
    const QDate today = QDate::currentDate();
    m_fromEnabled = new QCheckBox(QStringLiteral("с"), bar);
    m_fromEnabled->setObjectName(QStringLiteral("DateFromEnabled"));
    m_from = new QDateEdit(today.addMonths(-1), bar);
    m_from->setObjectName(QStringLiteral("DateFrom"));
    m_toEnabled = new QCheckBox(QStringLiteral("по"), bar);
    m_toEnabled->setObjectName(QStringLiteral("DateToEnabled"));
    m_to = new QDateEdit(today, bar);
    m_to->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    auto* reset = new QPushButton(QStringLiteral("Сбросить"), bar);
    reset->setObjectName(QStringLiteral("FilterReset"));
    reset->setAutoDefault(false);
    auto* chart = new QPushButton(QStringLiteral("Диаграмма оценок"), bar);
    chart->setObjectName(QStringLiteral("GradeChartButton"));
    chart->setAutoDefault(false);
    auto* analysis = new QPushButton(QStringLiteral("Анализ вопросов"), bar);
    analysis->setObjectName(QStringLiteral("QuestionAnalysisButton"));
    analysis->setAutoDefault(false);

    // Three rows: the name and the grade, the dates, and the windows that follow the rows shown.
    auto* nameLabel = new QLabel(QStringLiteral("ФИО:"), bar);
    auto* dateLabel = new QLabel(QStringLiteral("Дата:"), bar);
    const int labelWidth = qMax(nameLabel->sizeHint().width(), dateLabel->sizeHint().width());
    nameLabel->setFixedWidth(labelWidth);
    dateLabel->setFixedWidth(labelWidth);
    auto* names = new QHBoxLayout;
    names->addWidget(nameLabel);
    names->addWidget(m_nameFilter, 1);
    names->addWidget(new QLabel(QStringLiteral("Оценка:"), bar));
    names->addWidget(m_gradeFilter);
    names->addWidget(reset);
    auto* days = new QHBoxLayout;
    days->addWidget(dateLabel);
    days->addWidget(m_fromEnabled);
    days->addWidget(m_from);
    days->addSpacing(8);
    days->addWidget(m_toEnabled);
    days->addWidget(m_to);
    days->addStretch(1);
    auto* tools = new QHBoxLayout;
    tools->addWidget(chart);
    tools->addWidget(analysis);
    tools->addStretch(1);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addLayout(names);
    layout->addLayout(days);
    layout->addLayout(tools);

    // Typing waits for a pause before the rows are read again.
    m_nameTimer = new QTimer(this);
    m_nameTimer->setSingleShot(true);
    m_nameTimer->setInterval(300);
    connect(m_nameTimer, &QTimer::timeout, this, &StatisticsWindow::applyFilter);
    connect(m_nameFilter, &QLineEdit::textChanged, m_nameTimer, qOverload<>(&QTimer::start));
    connect(m_nameFilter, &QLineEdit::returnPressed, this, &StatisticsWindow::applyFilter);
    connect(m_gradeFilter, &QComboBox::currentIndexChanged, this, &StatisticsWindow::applyFilter);
    connect(m_fromEnabled, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_toEnabled, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    for (QCheckBox* box : {m_fromEnabled, m_toEnabled})
        connect(box, &QCheckBox::toggled, this, &StatisticsWindow::applyFilter);
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this, &StatisticsWindow::applyFilter);
    connect(reset, &QPushButton::clicked, this, [this] { setFilter({}); });
    connect(chart, &QPushButton::clicked, this, &StatisticsWindow::showGradeChart);
    connect(analysis, &QPushButton::clicked, this, &StatisticsWindow::showQuestionAnalysis);
    return bar;
}

StatisticsFilter StatisticsWindow::filter() const
{
    StatisticsFilter f;
    f.name = m_nameFilter->text();
    f.grade = m_gradeFilter->currentData().toInt();
    if (m_fromEnabled->isChecked())
        f.from = m_from->date();
    if (m_toEnabled->isChecked())
        f.to = m_to->date();
    return f;
}

void StatisticsWindow::setFilter(const StatisticsFilter& filter)
{
    {
        const QSignalBlocker blocks[] = {QSignalBlocker(m_nameFilter),  QSignalBlocker(m_gradeFilter),
                                         QSignalBlocker(m_fromEnabled), QSignalBlocker(m_toEnabled),
                                         QSignalBlocker(m_from),        QSignalBlocker(m_to)};
        m_nameFilter->setText(filter.name);
        const int grade = m_gradeFilter->findData(filter.grade);
        m_gradeFilter->setCurrentIndex(grade < 0 ? 0 : grade);
        m_fromEnabled->setChecked(filter.from.isValid());
        m_from->setEnabled(filter.from.isValid());
        if (filter.from.isValid())
            m_from->setDate(filter.from);
        m_toEnabled->setChecked(filter.to.isValid());
        m_to->setEnabled(filter.to.isValid());
        if (filter.to.isValid())
            m_to->setDate(filter.to);
    }
    applyFilter();
}

void StatisticsWindow::applyFilter()
{
    m_nameTimer->stop();
    // A model not read yet keeps the filter for its first reading.
    m_model->setFilter(filter());
}

void StatisticsWindow::followShownRows()
{
    if (!m_model->isLoaded())
        return;
    if (m_chart && m_chart->isVisible()) {
        GradeCounts counts;
        QString error;
        if (countGrades(m_connection, m_model->shownSelection(), &counts, &error)) {
            m_chart->setFilter(m_model->filter());
            m_chart->setCounts(counts);
        } else {
            showError(this, error);
        }
    }
    if (m_analysis && m_analysis->isVisible()) {
        // The analysis reads what the grid shows: Base.mdb, or the lab's server as the reading role.
        m_analysis->setServer(m_serverLogin);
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

bool StatisticsWindow::openInDesktop(const QUrl& url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open starts even when no program takes the file and then fails unseen; ask first
    // whether the desktop has a program for workbooks. Without xdg-mime, just try.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kSpreadsheetType)});
    if (query.waitForStarted(3000)) {
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(1000);
        } else if (query.exitStatus() == QProcess::NormalExit &&
                   query.readAllStandardOutput().trimmed().isEmpty()) {
            return false;
        }
    }
#endif
    return QDesktopServices::openUrl(url);
}

} // namespace cb
