#pragma once

#include <QByteArray>
#include <QString>

namespace cb {

// Windows-1251, the single-byte code page of every plain file of the system.
namespace codec {

QString decode(const QByteArray& bytes);

// Encodes text; returns false (and leaves *out untouched) when a character has no
// Windows-1251 byte, so nothing is ever written with a substitute byte.
bool encode(const QString& text, QByteArray* out);

// True when every character of text has a Windows-1251 byte.
bool canEncode(const QString& text);
// True when the single character c has a Windows-1251 byte.
bool canEncode(QChar c);

// The Russian letter that the course's own texts write for a Kazakh letter Windows-1251 lacks:
// Ә→А, Ғ→Г, Қ→К, Ң→Н, Ө→О, Ұ→У, Ү→У, Һ→Х, and the same for the small letters. A null QChar
// for every other character.
QChar standIn(QChar c);
// The text with each of those Kazakh letters replaced by its stand-in; other characters are kept.
QString withStandIns(const QString& text);

// Reads a whole file as Windows-1251 text. Returns false with *error set when it cannot be read.
bool readTextFile(const QString& path, QString* text, QString* error = nullptr);
// Writes the whole file as Windows-1251 text through files::writeWholeFile: on any failure the
// old content stays intact and *error says why.
bool writeTextFile(const QString& path, const QString& text, QString* error = nullptr);

} // namespace codec
} // namespace cb
