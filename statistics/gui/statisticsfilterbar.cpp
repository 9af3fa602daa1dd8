/*
 * Builds the filter widgets and turns their state into a StatisticsFilter. Every change ends in
 * announce(), which stops the name timer and emits filterChanged with filter() read afresh. Typing
 * restarts a 300 ms single-shot timer, so only the pause after the last key announces; Enter, the
 * grade, the ticks and the dates announce at once. setFilter() writes every box with its signals
 * blocked and then announces once. The chart and analysis buttons only pass their clicks on as
 * signals.
 */
#include "statisticsfilterbar.h"

#include "messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace cb {

StatisticsFilterBar::StatisticsFilterBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FilterBar"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("NameFilter"));
    m_name->setPlaceholderText(QStringLiteral("часть ФИО"));
    m_name->setClearButtonEnabled(true);
    m_grade = new QComboBox(this);
    m_grade->setObjectName(QStringLiteral("GradeFilter"));
    // Item data 0 stands for any grade; grades 2 to 5 carry their own number, which filter()
    // returns.
    m_grade->addItem(QStringLiteral("любая"), 0);
    for (int grade = 2; grade <= 5; ++grade)
        m_grade->addItem(QString::number(grade), grade);
    // A date box counts only while its tick is set: an unticked box leaves that side open.
    const QDate today = QDate::currentDate();
    m_fromEnabled = new QCheckBox(QStringLiteral("с"), this);
    m_fromEnabled->setObjectName(QStringLiteral("DateFromEnabled"));
    // "From" defaults to a month before today and "to" to today; both stay disabled until ticked.
    m_from = new QDateEdit(today.addMonths(-1), this);
    m_from->setObjectName(QStringLiteral("DateFrom"));
    m_toEnabled = new QCheckBox(QStringLiteral("по"), this);
    m_toEnabled->setObjectName(QStringLiteral("DateToEnabled"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        // Disabled to match the unticked boxes; the toggled connections below keep them in step
        // afterwards.
        edit->setEnabled(false);
    }
    auto* reset = new QPushButton(QStringLiteral("Сбросить"), this);
    reset->setObjectName(QStringLiteral("FilterReset"));
    reset->setAutoDefault(false);
    auto* chart = new QPushButton(QStringLiteral("Диаграмма оценок"), this);
    chart->setObjectName(QStringLiteral("GradeChartButton"));
    chart->setAutoDefault(false);
    auto* analysis = new QPushButton(QStringLiteral("Анализ вопросов"), this);
    analysis->setObjectName(QStringLiteral("QuestionAnalysisButton"));
    analysis->setAutoDefault(false);

    // Three rows: the name and the grade, the dates, and the windows that follow the rows shown.
    auto* nameLabel = new QLabel(QStringLiteral("ФИО:"), this);
    auto* dateLabel = new QLabel(QStringLiteral("Дата:"), this);
    // Both labels take the wider width, so the name box and the date row start at the same x.
    const int labelWidth = qMax(nameLabel->sizeHint().width(), dateLabel->sizeHint().width());
    nameLabel->setFixedWidth(labelWidth);
    dateLabel->setFixedWidth(labelWidth);
    auto* names = new QHBoxLayout;
    names->addWidget(nameLabel);
    names->addWidget(m_name, 1);
    names->addWidget(new QLabel(QStringLiteral("Оценка:"), this));
    names->addWidget(m_grade);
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
    m_noMatch = new QLabel(msg::text(msg::Id::StatisticsNameMatchesNone), this);
    m_noMatch->setObjectName(QStringLiteral("NoMatchLabel"));
    // Stays hidden until showNameMatchesNone(true).
    m_noMatch->hide();
    tools->addWidget(m_noMatch);
    tools->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addLayout(names);
    layout->addLayout(days);
    layout->addLayout(tools);

    // Tab goes as the eye reads: the first row left to right, then the dates, then the buttons.
    setTabOrder(m_name, m_grade);
    setTabOrder(m_grade, reset);
    setTabOrder(reset, m_fromEnabled);
    setTabOrder(m_fromEnabled, m_from);
    setTabOrder(m_from, m_toEnabled);
    setTabOrder(m_toEnabled, m_to);
    setTabOrder(m_to, chart);
    setTabOrder(chart, analysis);

    // Typing waits for a pause before the rows are read again.
    m_nameTimer = new QTimer(this);
    m_nameTimer->setSingleShot(true);
    m_nameTimer->setInterval(300);
    connect(m_nameTimer, &QTimer::timeout, this, &StatisticsFilterBar::announce);
    // qOverload<> picks start() with no argument. Each key restarts the timer, so "abc" typed
    // quickly gives one announce 300 ms after the "c".
    connect(m_name, &QLineEdit::textChanged, m_nameTimer, qOverload<>(&QTimer::start));
    // Enter announces at once; announce() stops the pending timer, so the pause does not announce
    // the same text again.
    connect(m_name, &QLineEdit::returnPressed, this, &StatisticsFilterBar::announce);
    connect(m_grade, &QComboBox::currentIndexChanged, this, &StatisticsFilterBar::announce);
    connect(m_fromEnabled, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_toEnabled, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    // Clearing a tick also announces, since it opens that side of the date range.
    for (QCheckBox* box : {m_fromEnabled, m_toEnabled})
        connect(box, &QCheckBox::toggled, this, &StatisticsFilterBar::announce);
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this, &StatisticsFilterBar::announce);
    // Reset goes through setFilter(), so it announces once rather than once for each box.
    connect(reset, &QPushButton::clicked, this, [this] { setFilter({}); });
    connect(chart, &QPushButton::clicked, this, &StatisticsFilterBar::gradeChartRequested);
    connect(analysis, &QPushButton::clicked, this, &StatisticsFilterBar::questionAnalysisRequested);
}

StatisticsFilter StatisticsFilterBar::filter() const
{
    StatisticsFilter f;
    f.name = m_name->text();
    f.grade = m_grade->currentData().toInt();
    // An unticked side leaves the field as StatisticsFilter's default.
    if (m_fromEnabled->isChecked())
        f.from = m_from->date();
    if (m_toEnabled->isChecked())
        f.to = m_to->date();
    return f;
}

void StatisticsFilterBar::setFilter(const StatisticsFilter& filter)
{
    {
        // The blockers live only in this inner scope. Without them each setter would announce, and
        // setText would also start the name timer and cause a late extra announce.
        const QSignalBlocker blocks[] = {QSignalBlocker(m_name),        QSignalBlocker(m_grade),
                                         QSignalBlocker(m_fromEnabled), QSignalBlocker(m_toEnabled),
                                         QSignalBlocker(m_from),        QSignalBlocker(m_to)};
        m_name->setText(filter.name);
        const int grade = m_grade->findData(filter.grade);
        // A grade not in the list, such as 7, falls back to index 0, "any".
        m_grade->setCurrentIndex(grade < 0 ? 0 : grade);
        m_fromEnabled->setChecked(filter.from.isValid());
        // Set by hand because the blocked toggled signal cannot enable the edit here.
        m_from->setEnabled(filter.from.isValid());
        // An invalid date only unticks the box and leaves the edit's date as it was.
        if (filter.from.isValid())
            m_from->setDate(filter.from);
        m_toEnabled->setChecked(filter.to.isValid());
        m_to->setEnabled(filter.to.isValid());
        if (filter.to.isValid())
            m_to->setDate(filter.to);
    }
    announce();
}

void StatisticsFilterBar::showNameMatchesNone(bool none)
{
    m_noMatch->setVisible(none);
}

bool StatisticsFilterBar::nameMatchesNoneShown() const
{
    // isHidden() reflects the label's own state even while the bar itself is not on screen, which
    // isVisible() would not.
    return !m_noMatch->isHidden();
}

void StatisticsFilterBar::announce()
{
    // Stops a pending pause so the same filter is not announced twice.
    m_nameTimer->stop();
    emit filterChanged(filter());
}

} // namespace cb
