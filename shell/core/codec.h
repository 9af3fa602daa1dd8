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

// Reads a whole file as Windows-1251 text. Returns false with *error set when it cannot be read.
bool readTextFile(const QString& path, QString* text, QString* error = nullptr);
// Writes the whole file as Windows-1251 text: first to a temporary file in the same folder,
// then renamed over the old one, so a failure leaves the old content intact.
bool writeTextFile(const QString& path, const QString& text, QString* error = nullptr);

} // namespace codec
} // namespace cb
