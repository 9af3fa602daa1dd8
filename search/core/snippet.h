#pragma once

#include <QString>
#include <QStringList>

namespace cb::search {

// An HTML excerpt of text around the first word that starts with one of the folded words, those
// words marked with <b>...</b> in their original spelling, everything else HTML-escaped; cut ends
// get "…". The start of the text when no word matches. maxChars bounds the excerpt's text.
QString snippet(const QString& text, const QStringList& foldedWords, int maxChars = 200);

// The same marking over the whole text (for a title).
QString markWords(const QString& text, const QStringList& foldedWords);

// Each folded word as text spells it where it first starts a word of text: that word's first
// letters, as many as the folded word has ("Бөліктеп" for "боліктеп" in "Бөліктеп…"); the folded
// word itself where no word of text starts with it. Where a word is not found, its stem (the same
// place in stems, when given) is looked for instead.
QStringList spellings(const QString& text, const QStringList& foldedWords, const QStringList& stems = {});

} // namespace cb::search
