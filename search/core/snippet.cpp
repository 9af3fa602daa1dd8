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

// The words of text (runs of letters and digits) whose folded form starts with one of words.
QList<Span> matchedWords(const QString& text, const QStringList& words)
{
    QList<Span> spans;
    const QString folded = fold(text);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool inWord = i < folded.size() && folded.at(i).isLetterOrNumber();
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            const QStringView word = QStringView(folded).mid(start, i - start);
            for (const QString& w : words)
                if (!w.isEmpty() && word.startsWith(w)) {
                    spans.append({start, i});
                    break;
                }
            start = -1;
        }
    }
    return spans;
}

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
    const QList<Span> spans = matchedWords(text, foldedWords);
    qsizetype from = 0;
    if (!spans.isEmpty() && spans.first().start > maxChars / 4) {
        // Some context before the first match, starting at a word.
        from = spans.first().start - maxChars / 4;
        while (from < spans.first().start && text.at(from - 1).isLetterOrNumber())
            ++from;
    }
    qsizetype to = qMin(text.size(), from + maxChars);
    if (to < text.size()) {
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), to);
        if (blank > from + maxChars / 2)
            to = blank;
    }
    QString out = marked(text, spans, from, to);
    if (from > 0)
        out.prepend(QStringLiteral("… "));
    if (to < text.size())
        out += QStringLiteral(" …");
    return out;
}

QString markWords(const QString& text, const QStringList& foldedWords)
{
    return marked(text, matchedWords(text, foldedWords), 0, text.size());
}

} // namespace cb::search
