#pragma once

#include <QString>

// Matching of course text as a reader means it, whatever letters it was written with: the same
// folding for the search index, for what a user types and for finding a word in a shown page.
namespace cb::folding {

// Lower case (Kazakh and Russian alike); the Russian stand-in for each Kazakh letter that the
// course's older texts replace (қ→к, ұ→у, ү→у, ғ→г, ң→н, ө→о, ә→а, һ→х); the letters that the old
// Windows-1251 Kazakh fonts draw in place of Kazakh ones read as the letters they stand for
// (ќ→қ→к, є→ғ→г, ў→ұ→у, ґ→ө→о, capitals too); ё→е. One UTF-16 unit in, one out: a position in the
// folded text is the same position in the original text.
QString fold(const QString& text);
// The folding of one UTF-16 unit (a surrogate is kept).
QChar foldChar(QChar c);

// Where text holds wanted once both are folded, starting the search at from; -1 when it does not.
// The match is wanted.size() units long in text too.
qsizetype indexOfFolded(const QString& text, const QString& wanted, qsizetype from = 0);

// How text itself spells wanted: the first match of indexOfFolded as text writes it; wanted as it
// is when text holds it exactly (upper and lower case alike), and also when text does not hold it
// at all.
QString spellingIn(const QString& text, const QString& wanted);

} // namespace cb::folding
