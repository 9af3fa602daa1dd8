/*
 * Converts between QString and Windows-1251 bytes, and reads or writes whole files through that
 * conversion. encode refuses any text with a character the code page lacks. canEncode reuses
 * encode with a throwaway buffer. writeTextFile encodes before it touches the disk, so text that
 * cannot be encoded never reaches the file.
 */
#include "codec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace cb::codec {

namespace {
const char* const kCodePage = "windows-1251";
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder(kCodePage);
    return decoder(bytes);
}

bool encode(const QString& text, QByteArray* out)
{
    QStringEncoder encoder(kCodePage);
    QByteArray bytes = encoder(text);
    // hasError reports characters that have no byte in the code page. out is assigned only after
    // this check, so a failing call leaves the caller's buffer as it was.
    if (encoder.hasError())
        return false;
    *out = bytes;
    return true;
}

bool canEncode(const QString& text)
{
    QByteArray ignored;
    return encode(text, &ignored);
}

bool canEncode(QChar c)
{
    return canEncode(QString(c));
}

bool readTextFile(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    *text = decode(file.readAll());
    return true;
}

bool writeTextFile(const QString& path, const QString& text, QString* error)
{
    QByteArray bytes;
    if (!encode(text, &bytes)) {
        if (error)
            *error = QStringLiteral("The text cannot be stored in code page 1251: \"%1\"").arg(text);
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and commit renames it over path. A failed open, a
    // short write or a failed commit leaves the temporary uncommitted, so the old content stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace cb::codec
