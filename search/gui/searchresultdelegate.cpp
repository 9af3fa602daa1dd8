/*
 * Draws each result row as three parts stacked in a column: the bold title, the italic section,
 * and the HTML excerpt. sizeHint and paint lay these out the same way, so the height that is asked
 * for matches what is drawn. layoutSnippet and snippetHeight are shared by both: the excerpt is
 * laid out at the row's width and only its first kSnippetLines lines count.
 */
#include "searchresultdelegate.h"

#include "searchresultmodel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

#include <algorithm>

namespace cb::search {

namespace {
QFont titleFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont sectionFont(const QFont& base)
{
    QFont f = base;
    f.setItalic(true);
    return f;
}

// The excerpt laid out at width, cut to whole lines.
void layoutSnippet(QTextDocument* doc, const QString& html, const QFont& font, int width)
{
    // With no document margin, the excerpt starts at the left edge of the area and its line
    // heights add up to the measured height.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    doc->setHtml(html);
    // At least 40 pixels, so a very narrow view still wraps the text into lines.
    doc->setTextWidth(std::max(width, 40));
}

// The height of the excerpt's first lines, whole lines only.
int snippetHeight(const QTextDocument& doc)
{
    int lines = 0;
    qreal bottom = 0;
    // Lines are counted across blocks, because a paragraph break in the HTML starts a new block.
    // Each line's bottom is taken in document coordinates from its block's top.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            bottom = top + layout->lineAt(i).rect().bottom();
            if (++lines == SearchResultDelegate::kSnippetLines)
                return int(std::ceil(bottom));
        }
    }
    // Fewer lines than kSnippetLines give the bottom of the last line; an empty excerpt gives 0.
    return int(std::ceil(bottom));
}
} // namespace

SearchResultDelegate::SearchResultDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics title(titleFont(option.font));
    const QFontMetrics section(sectionFont(option.font));
    // Every row is as wide as the viewport, at least 80 pixels, and the excerpt wraps to that
    // width less both margins.
    const int width = std::max(m_view->viewport()->width(), 80);
    QTextDocument doc;
    layoutSnippet(&doc, index.data(SearchResultModel::SnippetRole).toString(), option.font,
                  width - 2 * kMargin);
    // Example: margins 4, title 16, section 15 and a three-line excerpt of 45 give 4 + 16 + 15 + 2
    // + 45 + 4 + 1 = 87. The extra 1 is for the rule.
    const int height =
        kMargin + title.lineSpacing() + section.lineSpacing() + 2 + snippetHeight(doc) + kMargin + 1;
    return {width, height};
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus as the style draws an item, without its text.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // Selected rows use the highlighted text colour, so all three parts stay readable on the
    // selection.
    const QColor text = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor quiet = text;
    quiet.setAlphaF(0.7f);

    const QRect area = opt.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter->save();
    painter->setClipRect(opt.rect);

    const QFont tFont = titleFont(opt.font);
    const QFontMetrics tMetrics(tFont);
    painter->setFont(tFont);
    painter->setPen(text);
    QRect line(area.left(), area.top(), area.width(), tMetrics.lineSpacing());
    painter->drawText(
        line, Qt::AlignLeft | Qt::AlignVCenter,
        tMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, line.width()));

    const QFont sFont = sectionFont(opt.font);
    const QFontMetrics sMetrics(sFont);
    painter->setFont(sFont);
    painter->setPen(quiet);
    // bottom() is the last pixel of the title line, so + 1 starts the section line directly below
    // it.
    line = QRect(area.left(), line.bottom() + 1, area.width(), sMetrics.lineSpacing());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      sMetrics.elidedText(index.data(SearchResultModel::SectionRole).toString(),
                                          Qt::ElideRight, line.width()));

    QTextDocument doc;
    layoutSnippet(&doc, index.data(SearchResultModel::SnippetRole).toString(), opt.font, area.width());
    // + 3 after the last pixel leaves the 2-pixel gap that sizeHint counts.
    const int top = line.bottom() + 3;
    const int height = snippetHeight(doc);
    // The document paints from its own origin, so the painter is moved to where the excerpt
    // starts.
    painter->translate(area.left(), top);
    const QRect clip(0, 0, area.width(), height);
    // Only the measured lines are shown; any further lines of a longer excerpt are clipped away.
    painter->setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    // The document's own text colour follows the selection, just like the title.
    context.palette.setColor(QPalette::Text, text);
    context.clip = clip;
    doc.documentLayout()->draw(painter, context);
    painter->restore();

    // A thin rule between results.
    painter->save();
    painter->setPen(opt.palette.color(QPalette::Midlight));
    // Drawn on the row's last pixel row, the extra pixel that sizeHint adds.
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    painter->restore();
}

} // namespace cb::search
