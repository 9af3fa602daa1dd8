#pragma once

#include "questionanalysis.h"

#include <QAbstractTableModel>

namespace cb {

// The question analysis as a table, one row per question: its number, the runs that answered it,
// the share right and the share unanswered (in per cent), how often each wrong choice A to E was
// picked, and the discrimination index. Sortable by any column; Qt::UserRole gives each cell's
// value as a number (NaN for a discrimination that cannot be told).
class QuestionAnalysisModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Question,
        Runs,
        RightShare,
        UnansweredShare,
        WrongA,
        WrongB,
        WrongC,
        WrongD,
        WrongE,
        Discrimination,
        ColumnCount
    };

    explicit QuestionAnalysisModel(QObject* parent = nullptr);

    // Shows an analysis, hardest question first.
    void setAnalysis(const QuestionAnalysis& analysis);
    const QuestionAnalysis& analysis() const { return m_analysis; }
    // The figures shown on a row.
    const QuestionFigures& figures(int row) const { return m_analysis.questions.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Equal values keep the question order; a discrimination that cannot be told sorts last.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The value of a cell as a number, and as the table and the workbook show it.
    static double value(const QuestionFigures& figures, int column);
    static QString text(const QuestionFigures& figures, int column);
    static QString title(int column);
    // The title where no tip explains it, as in a workbook: the wrong choices spelled out.
    static QString longTitle(int column);

private:
    QuestionAnalysis m_analysis;
};

} // namespace cb
