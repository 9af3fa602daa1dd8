#pragma once

#include "textfolding.h"

#include <QString>
#include <QStringList>

// Matching of course text: the same folding for the index and for what the user types.
namespace cb::search {

// The folding of course text, one UTF-16 unit for one (textfolding.h): case, the Russian stand-ins
// for Kazakh letters, the old Kazakh fonts' letters and ё.
using cb::folding::fold;
using cb::folding::foldChar;

// The words of typed text: runs of letters and digits, folded; everything else separates them.
QStringList queryWords(const QString& typed);

// The part of a folded query word that its other forms share: a trailing vowel, й or ь (at most
// two) is dropped while five letters or more remain, so "вопросы" meets "вопросов" and "экзамена"
// meets "экзамену". Words of digits and short words stay whole.
QString wordStem(const QString& folded);

// The full-text match expression for folded words: each word quoted as a string with a prefix
// star ("word"*), all of them required. Empty for no words. Nothing typed can add an operator.
QString matchExpression(const QStringList& words);

} // namespace cb::search
