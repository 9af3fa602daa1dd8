#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

namespace cb::search {

// Draws one found page: its title in bold, the section or list it belongs to below in a quieter
// colour, then up to three lines of the excerpt with the matched words in bold.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Rows are as wide as view's viewport; the excerpt wraps to that width.
    explicit SearchResultDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kSnippetLines = 3;
    static constexpr int kMargin = 4;

private:
    QAbstractItemView* m_view;
};

} // namespace cb::search
