#include "statisticswindow.h"

#include "errorbox.h"
#include "statisticsexport.h"
#include "statisticsmodel.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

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

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("sPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedHeight(61);
    m_exportButton = new QPushButton(QStringLiteral("Экспорт"), panel);
    m_exportButton->setObjectName(QStringLiteral("sButton1"));
    m_exportButton->setGeometry(48, 24, 75, 25);
    m_exportButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(panel);

    applyColumnLayout();
    connect(m_exportButton, &QPushButton::clicked, this, &StatisticsWindow::sButton1Click);
    // A page that cannot be read while the grid scrolls is reported once the scrolling is over.
    connect(
        m_model, &StatisticsModel::fetchFailed, this,
        [this](const QString& error) { showError(this, error); }, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &StatisticsWindow::onFocusWindowChanged);
}

StatisticsWindow::~StatisticsWindow()
{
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
        FormActivate();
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

void StatisticsWindow::FormActivate()
{
    // Keep the user's place in the grid across the new reading.
    const QModelIndex current = m_grid->currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    const int currentColumn = current.isValid() ? current.column() : 0;
    const int firstVisible = m_grid->verticalScrollBar()->value();

    QString error;
    bool ok = m_connection.connect(m_anchors.resultsDatabase(), &error);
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

void StatisticsWindow::sButton1Click()
{
    const QString temporary = m_temporaryFolder.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                                  : m_temporaryFolder;
    // The shared temporary folder is open to every user; the workbook goes into a folder only
    // this user can write to.
    QString folder;
    QString error;
    if (!StatisticsExport::privateFolder(temporary, &folder, &error)) {
        showError(this, error);
        return;
    }
    const QString path = StatisticsExport::newWorkbookPath(folder, QDateTime::currentDateTime());

    m_exportButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatisticsExport::Summary summary;
    // A long export keeps the windows painted.
    const bool ok = StatisticsExport::write(m_anchors.resultsDatabase(), path, &error, &summary, [](qint64) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    m_exportButton->setEnabled(true);
    if (!ok) {
        showError(this, error);
        return;
    }
    m_lastWorkbook = path;
    const bool opened =
        m_opener ? m_opener(QUrl::fromLocalFile(path)) : openInDesktop(QUrl::fromLocalFile(path));
    // One notice says everything the user should know about this export.
    QStringList notes;
    if (summary.cutCells > 0) {
        notes << QStringLiteral("Текст длиннее %L1 знаков (больше, чем вмещает ячейка листа) записан в "
                                "книгу не целиком. Обрезанных ячеек: %L2.")
                     .arg(StatisticsExport::maxCellText)
                     .arg(summary.cutCells);
    }
    if (!opened) {
        notes << QStringLiteral("Не удалось открыть книгу в программе электронных таблиц.\n"
                                "Книга сохранена в файле:\n%1")
                     .arg(QDir::toNativeSeparators(path));
    }
    if (!notes.isEmpty())
        showNotice(this, notes.join(QStringLiteral("\n\n")));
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
