/*
 * A dialog that draws grade counts as four bars, with a title made of the counts' summary and a
 * text naming the filter. setCounts() and setFilter() each store their part and rebuild the title
 * through updateTitle(), so either may be called first. The save button goes through
 * saveByDialog(), which asks for a path (from the injected chooser or a file dialog) and hands it
 * to savePng(), which writes the grabbed view.
 */
#include "gradechartwindow.h"

#include "errorbox.h"
#include "messages.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace cb {

GradeChartWindow::GradeChartWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GradeChart"));
    setWindowTitle(QStringLiteral("Диаграмма оценок"));
    resize(520, 400);

    m_bars = new QBarSet(QStringLiteral("Работ"));
    // The theme draws labels in white, for labels inside the bars; these stand over them.
    m_bars->setLabelColor(Qt::black);
    auto* series = new QBarSeries;
    series->append(m_bars);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Twelve significant digits, so large counts print in full rather than shortened.
    series->setLabelsPrecision(12);
    // Four bars must exist before setCounts() replaces them by index; index 0 is grade 2.
    for (int grade = 2; grade <= 5; ++grade)
        m_bars->append(0);

    m_chart = new QChart;
    m_chart->addSeries(series);
    m_chart->legend()->hide();
    m_chart->setAnimationOptions(QChart::NoAnimation);
    auto* grades = new QBarCategoryAxis;
    grades->append({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    grades->setTitleText(QStringLiteral("Оценка"));
    m_chart->addAxis(grades, Qt::AlignBottom);
    series->attachAxis(grades);
    auto* count = new QValueAxis;
    count->setLabelFormat(QStringLiteral("%d"));
    count->setTitleText(QStringLiteral("Работ"));
    m_chart->addAxis(count, Qt::AlignLeft);
    series->attachAxis(count);

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("GradeChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("GradeSummary"));
    m_save = new QPushButton(QStringLiteral("Сохранить PNG…"), this);
    m_save->setObjectName(QStringLiteral("SaveChartButton"));
    m_save->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    connect(m_save, &QPushButton::clicked, this, &GradeChartWindow::saveByDialog);
    // Run after the chart and bars exist, these fill in the title, the axis range and the summary
    // for no counts, so the dialog is complete before any counts arrive.
    setFilter({});
    setCounts({});
}

void GradeChartWindow::setCounts(const GradeCounts& counts)
{
    m_counts = counts;
    qint64 highest = 0;
    for (int i = 0; i < 4; ++i) {
        m_bars->replace(i, qreal(counts.byGrade[size_t(i)]));
        highest = std::max(highest, counts.byGrade[size_t(i)]);
    }
    // Room above the highest bar for its count; whole numbers on the axis.
    auto* axis = qobject_cast<QValueAxis*>(m_chart->axes(Qt::Vertical).value(0));
    if (axis) {
        // A highest bar of 20 gives ceil(23.0) = 23; a highest of 3 gives ceil(3.45) = 4; no rows
        // give the floor of 4, so an empty chart still has a range.
        const qreal top = std::max<qreal>(4, std::ceil(highest * 1.15));
        axis->setRange(0, top);
        // Up to 10 there is a tick for each whole number (top 4 gives ticks 0 to 4); above that,
        // six ticks.
        axis->setTickCount(top <= 10 ? int(top) + 1 : 6);
    }
    updateTitle();
    // Rows without a grade from 2 to 5 are named only when there are some; otherwise the label is
    // blank.
    m_summary->setText(counts.other > 0 ? QStringLiteral("Без оценки 2–5: %L1").arg(counts.other)
                                        : QString());
}

void GradeChartWindow::setFilter(const StatisticsFilter& filter)
{
    QStringList parts;
    const QString name = filter.name.trimmed();
    if (!name.isEmpty())
        parts << msg::text(msg::Id::ChartFilterName).arg(name);
    if (filter.grade != 0)
        parts << msg::text(msg::Id::ChartFilterGrade).arg(filter.grade);
    // A fixed day-month-year format, whatever the locale.
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    if (filter.from.isValid())
        parts << msg::text(msg::Id::ChartFilterFrom).arg(filter.from.toString(dateFormat));
    if (filter.to.isValid())
        parts << msg::text(msg::Id::ChartFilterTo).arg(filter.to.toString(dateFormat));
    // With no part of the filter set, the text says that all rows are counted.
    m_filterText = parts.isEmpty() ? msg::text(msg::Id::ChartAllRows)
                                   : msg::text(msg::Id::ChartFilter).arg(parts.join(QStringLiteral(", ")));
    updateTitle();
}

QString GradeChartWindow::chartTitle() const
{
    return m_chart->title();
}

void GradeChartWindow::updateTitle()
{
    // The title is rich text: the filter's own text is shown as typed.
    m_chart->setTitle(summaryText().toHtmlEscaped() + QStringLiteral("<br>") + m_filterText.toHtmlEscaped());
}

qreal GradeChartWindow::barValue(int grade) const
{
    // Any grade outside 2 to 5 reads as 0 instead of indexing past the four bars.
    return grade >= 2 && grade <= 5 ? m_bars->at(grade - 2) : 0;
}

QString GradeChartWindow::summaryText() const
{
    const qint64 total = m_counts.graded();
    // With nothing graded, average() would be NaN, so only the count is shown.
    if (total == 0)
        return QStringLiteral("Работ: 0");
    // %L1 groups the thousands of the total by the locale, and the average is shown in the default
    // locale with two decimals.
    return QStringLiteral("Работ: %L1, средняя оценка: %2")
        .arg(total)
        .arg(QLocale().toString(m_counts.average(), 'f', 2));
}

bool GradeChartWindow::savePng(const QString& path, QString* error)
{
    // The chart lays its title out at its next layout pass: do that now, so that the picture
    // shows the title of the counts on display.
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
    const QPixmap picture = m_view->grab();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failure at
    // any of the three steps leaves an existing file at the path as it was.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        if (error) {
            *error = msg::withDetails(msg::text(msg::Id::StatsChartCannotSave).arg(path), file.errorString());
        }
        return false;
    }
    return true;
}

QString GradeChartWindow::saveFolder()
{
    // A pictures folder that is not there would leave the dialog in the program's current folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

void GradeChartWindow::saveByDialog()
{
    QString path;
    if (m_chooser) {
        // A chooser stands in for the dialog entirely, and its path is used as given, with no
        // extension added.
        path = m_chooser(this);
    } else {
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить диаграмму"),
                                            QDir(saveFolder()).filePath(QStringLiteral("Оценки.png")),
                                            QStringLiteral("Рисунок PNG (*.png)"));
        // Adds the extension when the user typed a name without it, so the file always ends in
        // .png.
        if (!path.isEmpty() && !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
            path += QStringLiteral(".png");
    }
    if (path.isEmpty())
        return;
    QString error;
    if (!savePng(path, &error))
        showError(this, error);
}

} // namespace cb
