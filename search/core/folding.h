#pragma once

#include <QString>
#include <QStringList>

// Matching of course text: the same folding for the index and for what the user types.
namespace cb::search {

// Lower case (Kazakh and Russian alike) and the Russian stand-in for each Kazakh letter that the
// course's older texts replace (қ→к, ұ→у, ү→у, ғ→г, ң→н, ө→о, ә→а, һ→х). One UTF-16 unit in, one
// out: a position in the folded text is the same position in the original text.
QString fold(const QString& text);
// The folding of one UTF-16 unit (a surrogate is kept).
QChar foldChar(QChar c);

// The words of typed text: runs of letters and digits, folded; everything else separates them.
QStringList queryWords(const QString& typed);

// The full-text match expression for folded words: each word quoted as a string with a prefix
// star ("word"*), all of them required. Empty for no words. Nothing typed can add an operator.
QString matchExpression(const QStringList& words);

} // namespace cb::search
