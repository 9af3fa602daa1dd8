/*
 * Builds the HTML shown for a result. matchedWords finds the words of a range whose folded form
 * starts with one of the folded words. marked escapes that range and wraps those words in <b>.
 * snippet picks a window around the first match, markWords marks a whole text, and spellings
 * recovers the text's own spelling of each word.
 */
#include "snippet.h"

#include "folding.h"

#include <QList>

namespace cb::search {

namespace {

struct Span
{
    qsizetype start;
    qsizetype end;
};

// prefix must already be folded; only word's letters are folded here. An empty prefix matches
// nothing, so it cannot mark every word.
bool startsWithFolded(QStringView word, const QString& prefix)
{
    if (prefix.isEmpty() || word.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (foldChar(word.at(i)) != prefix.at(i))
            return false;
    return true;
}

// The words of text[from, to) (runs of letters and digits) whose folded form starts with one of
// words; with first, only the first such word.
QList<Span> matchedWords(const QString& text, const QStringList& words, qsizetype from, qsizetype to,
                         bool first = false)
{
    QList<Span> spans;
    qsizetype start = -1;
    // The loop runs up to and including to, and position to counts as outside a word, so a word
    // that reaches to is still closed and checked.
    for (qsizetype i = from; i <= to; ++i) {
        const bool inWord = i < to && text.at(i).isLetterOrNumber();
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            const QStringView word = QStringView(text).mid(start, i - start);
            for (const QString& w : words)
                if (startsWithFolded(word, w)) {
                    spans.append({start, i});
                    if (first)
                        return spans;
                    // A word is added once, even when several folded words match it.
                    break;
                }
            start = -1;
        }
    }
    return spans;
}

// spans must be ascending and must not overlap, as matchedWords gives them. Spans are clipped to
// [from, to), so a word that is cut is marked only on its visible part.
QString marked(const QString& text, const QList<Span>& spans, qsizetype from, qsizetype to)
{
    QString out;
    qsizetype at = from;
    for (const Span& s : spans) {
        if (s.end <= from || s.start >= to)
            continue;
        const qsizetype start = qMax(s.start, from);
        const qsizetype end = qMin(s.end, to);
        out += text.mid(at, start - at).toHtmlEscaped();
        out += QLatin1String("<b>") + text.mid(start, end - start).toHtmlEscaped() + QLatin1String("</b>");
        at = end;
    }
    out += text.mid(at, to - at).toHtmlEscaped();
    return out;
}

} // namespace

QString snippet(const QString& text, const QStringList& foldedWords, int maxChars)
{
    const QList<Span> first = matchedWords(text, foldedWords, 0, text.size(), true);
    qsizetype from = 0;
    // Example with maxChars 200: a first match at 130 is past 50, so the window starts at 80 and
    // then moves forward to the start of a word. A match at 30 keeps the window at 0.
    if (!first.isEmpty() && first.first().start > maxChars / 4) {
        // Some context before the first match, starting at a word.
        from = first.first().start - maxChars / 4;
        // from is at least 1 here, because the first match starts after maxChars / 4, so from - 1
        // is a valid index.
        while (from < first.first().start && text.at(from - 1).isLetterOrNumber())
            ++from;
    }
    qsizetype to = qMin(text.size(), from + maxChars);
    if (to < text.size()) {
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), to);
        // The window is cut at the last blank only if that still leaves more than half of
        // maxChars; otherwise a long word is cut at the limit.
        if (blank > from + maxChars / 2)
            to = blank;
    }
    // Words cut at the window's end are not marked by halves: the window ends at a blank or a word.
    qsizetype scanEnd = to;
    while (scanEnd < text.size() && text.at(scanEnd).isLetterOrNumber())
        ++scanEnd;
    QString out = marked(text, matchedWords(text, foldedWords, from, scanEnd), from, to);
    if (from > 0)
        out.prepend(QStringLiteral("… "));
    if (to < text.size())
        out += QStringLiteral(" …");
    return out;
}

QString markWords(const QString& text, const QStringList& foldedWords)
{
    return marked(text, matchedWords(text, foldedWords, 0, text.size()), 0, text.size());
}

QStringList spellings(const QString& text, const QStringList& foldedWords, const QStringList& stems)
{
    QStringList out;
    for (qsizetype i = 0; i < foldedWords.size(); ++i) {
        QString word = foldedWords.at(i);
        // The first word of text that starts with this one gives the spelling; where neither the
        // word nor its stem is found, the last one looked for is used as it stands.
        QList<Span> first = matchedWords(text, {word}, 0, text.size(), true);
        if (first.isEmpty() && i < stems.size()) {
            word = stems.at(i);
            first = matchedWords(text, {word}, 0, text.size(), true);
        }
        out << (first.isEmpty() ? word : text.mid(first.first().start, word.size()));
    }
    return out;
}

} // namespace cb::search
