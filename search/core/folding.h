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

// The full-text match expression for folded words: each word quoted as a string with a prefix
// star ("word"*), all of them required. Empty for no words. Nothing typed can add an operator.
QString matchExpression(const QStringList& words);

} // namespace cb::search
