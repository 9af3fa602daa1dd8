#include "folding.h"

namespace cb::search {

QStringList queryWords(const QString& typed)
{
    QStringList words;
    const QString folded = fold(typed);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool inWord = i < folded.size() && folded.at(i).isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        else if (!inWord && start >= 0) {
            words << folded.mid(start, i - start);
            start = -1;
        }
    }
    return words;
}

QString wordStem(const QString& folded)
{
    // Folded text holds neither capitals nor the Kazakh letters with stand-ins.
    static const QString kEndings = QStringLiteral("аеиоуыэюяійь");
    constexpr qsizetype kShortestStem = 5;
    constexpr int kMostDropped = 2;
    QString stem = folded;
    for (int dropped = 0; dropped < kMostDropped && stem.size() > kShortestStem &&
                          kEndings.contains(stem.back());
         ++dropped)
        stem.chop(1);
    return stem;
}

QString matchExpression(const QStringList& words)
{
    QStringList terms;
    for (QString word : words) {
        // Words hold letters and digits only; doubling quotes keeps any other caller's text a string.
        word.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms << QLatin1Char('"') + word + QLatin1String("\"*");
    }
    return terms.join(QLatin1Char(' '));
}

} // namespace cb::search
