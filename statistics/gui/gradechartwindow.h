#pragma once

#include "statisticsquery.h"

#include <QDialog>

class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QPushButton;

namespace cb {

// The grades of the rows the statistics window shows: a bar for each grade 2 to 5 with its count
// over it, the average and the filter that chose the rows in the title. "Сохранить PNG…" saves the
// chart as a picture; its dialog starts in the user's pictures folder (or home folder).
class GradeChartWindow : public QDialog
{
    Q_OBJECT
public:
    // Asks where to save; an empty path means the user gave up.
    using PathChooser = std::function<QString(QWidget* parent)>;

    explicit GradeChartWindow(QWidget* parent = nullptr);

    void setCounts(const GradeCounts& counts);
    // The filter the counted rows were chosen by, named under the title.
    void setFilter(const StatisticsFilter& filter);
    QString filterText() const { return m_filterText; }
    QString chartTitle() const;
    const GradeCounts& counts() const { return m_counts; }
    // The value of a grade's bar (2 to 5).
    qreal barValue(int grade) const;
    QString summaryText() const;

    // Saves the chart as a PNG picture; false with *error set when it cannot be written.
    bool savePng(const QString& path, QString* error = nullptr);
    void setPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }
    // Where the save dialog starts: the user's pictures folder, else the home folder.
    static QString saveFolder();

private:
    void saveByDialog();
    void updateTitle();

    GradeCounts m_counts;
    QString m_filterText;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QBarSet* m_bars = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_save = nullptr;
    PathChooser m_chooser;
};

} // namespace cb
