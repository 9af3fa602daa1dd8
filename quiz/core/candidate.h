#pragma once

#include <QString>
#include <QStringList>

namespace cb::quiz {

// The candidate identity: the whole text of the identity file, stored unchanged with the result,
// with every line break written as CR LF.
struct CandidateIdentity
{
    QString text;
    QStringList firstLines; // always three; a line missing at the end reads as empty text

    // False when the text holds nothing but blanks and line breaks: nobody has registered.
    bool hasName() const { return !text.trimmed().isEmpty(); }
    // The text on one line, for showing whose result it is.
    QString shownName() const { return text.simplified(); }
};

// Reads the identity file (Windows-1251) whole and closes it again. On failure *error holds the
// reason and *identity is left as it was.
bool readCandidateIdentity(const QString& path, CandidateIdentity* identity, QString* error = nullptr);

} // namespace cb::quiz
