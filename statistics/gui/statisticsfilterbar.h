#pragma once

#include "statisticsquery.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimer;

namespace cb {

// The filter bar above the results grid: part of a name, a grade, dates from and to (each counted
// only while its tick is set), a reset, and the buttons of the windows that follow the rows shown.
// Typed text is taken after a pause; every other change at once.
class StatisticsFilterBar : public QFrame
{
    Q_OBJECT
public:
    explicit StatisticsFilterBar(QWidget* parent = nullptr);

    StatisticsFilter filter() const;
    // Sets every box as the user would; the change is announced once.
    void setFilter(const StatisticsFilter& filter);
    // Says (NoMatchLabel) that no row's name holds the typed text, or takes that back.
    void showNameMatchesNone(bool none);
    bool nameMatchesNoneShown() const;

signals:
    void filterChanged(const StatisticsFilter& filter);
    void gradeChartRequested();
    void questionAnalysisRequested();

private:
    void announce();

    QLineEdit* m_name = nullptr;
    QComboBox* m_grade = nullptr;
    QCheckBox* m_fromEnabled = nullptr;
    QDateEdit* m_from = nullptr;
    QCheckBox* m_toEnabled = nullptr;
    QDateEdit* m_to = nullptr;
    QTimer* m_nameTimer = nullptr;
    QLabel* m_noMatch = nullptr;
};

} // namespace cb
