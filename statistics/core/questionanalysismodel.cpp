/*
 * Presents a QuestionAnalysis as a flat Qt table with one row per question and a fixed set of
 * columns. setAnalysis replaces the held copy inside a model reset, and data() reads a row's
 * figures through the static value() and text() helpers. value() is the only numeric source, so
 * the shown text, Qt::UserRole and sorting all agree on a cell's number. sort() reorders the held
 * questions in place and moves persistent indexes by question number, so views keep their
 * selections across a sort.
 */
#include "questionanalysismodel.h"

#include <QLocale>
#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace cb {

QuestionAnalysisModel::QuestionAnalysisModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

void QuestionAnalysisModel::setAnalysis(const QuestionAnalysis& analysis)
{
    beginResetModel();
    m_analysis = analysis;
    endResetModel();
}

int QuestionAnalysisModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: asking for the children of a valid index gives no rows.
    return parent.isValid() ? 0 : int(m_analysis.questions.size());
}

int QuestionAnalysisModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QuestionAnalysisModel::title(int column)
{
    // The wrong choices go by their letters; their header's tip says what they count.
    static const char* const titles[ColumnCount] = {
        "Вопрос", "Ответов", "Верно, %", "Без ответа, %", "A", "B", "C", "D", "E", "Различение"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QString();
}

QString QuestionAnalysisModel::longTitle(int column)
{
    // The offset from WrongA picks the letter: WrongC gives 'A' + 2 = 'C'.
    if (column >= WrongA && column <= WrongE)
        return QStringLiteral("Выбран неверный %1").arg(QChar(u'A' + (column - WrongA)));
    return title(column);
}

QVariant QuestionAnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return title(section);
        if (role == Qt::ToolTipRole && section >= WrongA && section <= WrongE)
            return QStringLiteral("Сколько раз выбран неверный ответ %1")
                .arg(QChar(u'A' + (section - WrongA)));
        if (role == Qt::ToolTipRole && section == Discrimination)
            return QStringLiteral("Доля верных ответов в лучших 27 % работ минус доля в худших 27 %");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

double QuestionAnalysisModel::value(const QuestionFigures& f, int column)
{
    switch (column) {
    case Question:
        return f.question;
    case Runs:
        return f.runs;
    case RightShare:
        // Shares are held as fractions, so 0.425 becomes 42.5.
        return f.rightShare * 100;
    case UnansweredShare:
        return f.unansweredShare * 100;
    case WrongA:
    case WrongB:
    case WrongC:
    case WrongD:
    case WrongE:
        // wrongChoices is indexed by choice number, so WrongA (offset 0) reads index 1 and WrongE
        // reads index 5.
        return f.wrongChoices[size_t(column - WrongA + 1)];
    case Discrimination:
        return f.discrimination;
    default:
        // sort() orders a NaN after every number.
        return qQNaN();
    }
}

QString QuestionAnalysisModel::text(const QuestionFigures& f, int column)
{
    const QLocale locale;
    const double v = value(f, column);
    switch (column) {
    case RightShare:
    case UnansweredShare:
        return locale.toString(v, 'f', 1);
    case Discrimination:
        // A NaN discrimination shows as a dash rather than as locale text for NaN.
        return std::isnan(v) ? QStringLiteral("—") : locale.toString(v, 'f', 2);
    default:
        // Counts and question numbers are whole, so the cast makes the locale print them without
        // decimals.
        return locale.toString(qint64(v));
    }
}

QVariant QuestionAnalysisModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes out of range or with a parent, so at(row) below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QuestionFigures& f = m_analysis.questions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return text(f, index.column());
    case Qt::UserRole:
        // UserRole gives the raw number, so callers need not parse localized text.
        return value(f, index.column());
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

void QuestionAnalysisModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Persistent indexes are captured before the reorder and remembered by question number,
    // because their rows are about to move.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> oldQuestions;
    for (const QModelIndex& i : before)
        oldQuestions << m_analysis.questions.at(i.row()).question;

    auto& questions = m_analysis.questions;
    std::sort(questions.begin(), questions.end(),
              [column, order](const QuestionFigures& a, const QuestionFigures& b) {
                  const double x = value(a, column);
                  const double y = value(b, column);
                  // NaN compares false with everything, so it is handled first: a NaN goes after
                  // any number in both orders, which keeps the comparator a strict weak ordering.
                  if (std::isnan(x) != std::isnan(y))
                      return std::isnan(y); // the unknown last, either way
                  if (!std::isnan(x) && x != y)
                      return order == Qt::AscendingOrder ? x < y : x > y;
                  // Equal values and two NaNs fall back to ascending question number, so the
                  // result is fixed even though std::sort is not stable.
                  return a.question < b.question;
              });

    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        int row = 0;
        // Finds the first row now holding the same question number; that row becomes the index's
        // new position.
        while (row < questions.size() && questions.at(row).question != oldQuestions.at(i))
            ++row;
        after << index(row, before.at(i).column());
    }
    // The list pairs each old index with its new one in the same order as before.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace cb
