/*
 * Converts between Windows-1251 bytes and QString for the system's plain text files. Encoding is
 * all-or-nothing: encode reports failure and leaves the output untouched when the encoder flags
 * any character, and canEncode is built on it. writeTextFile checks this before it hands the bytes
 * to files::writeWholeFile. standIn and withStandIns use a fixed table to map Kazakh letters to
 * Russian ones, and they leave every other character as it is.
 */
#include "codec.h"

#include "messages.h"
#include "wholefile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace cb::codec {

namespace {
const char* const kCodePage = "windows-1251";

struct StandIn
{
    char16_t kazakh;
    char16_t russian;
};
constexpr StandIn kStandIns[] = {
    {u'Ә', u'А'}, {u'Ғ', u'Г'}, {u'Қ', u'К'}, {u'Ң', u'Н'}, {u'Ө', u'О'}, {u'Ұ', u'У'},
    {u'Ү', u'У'}, {u'Һ', u'Х'}, {u'ә', u'а'}, {u'ғ', u'г'}, {u'қ', u'к'}, {u'ң', u'н'},
    {u'ө', u'о'}, {u'ұ', u'у'}, {u'ү', u'у'}, {u'һ', u'х'},
};
} // namespace

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder(kCodePage);
    return decoder(bytes);
}

bool encode(const QString& text, QByteArray* out)
{
    QStringEncoder encoder(kCodePage);
    QByteArray bytes = encoder(text);
    // The encoder's error flag, not the bytes it returned, shows whether some character had no
    // byte in the code page.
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

QChar standIn(QChar c)
{
    for (const StandIn& s : kStandIns)
        if (c.unicode() == s.kazakh)
            return QChar(s.russian);
    return QChar();
}

QString withStandIns(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (const QChar r = standIn(c); !r.isNull())
            c = r;
    return out;
}

bool readTextFile(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = msg::withDetails(msg::text(msg::Id::FileCannotOpen).arg(path), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no failure result of its own, so the device error is checked afterwards, which
    // keeps a broken read from being decoded as if it were the whole text.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = msg::withDetails(msg::text(msg::Id::FileCannotRead).arg(path), file.errorString());
        return false;
    }
    *text = decode(bytes);
    return true;
}

bool writeTextFile(const QString& path, const QString& text, QString* error)
{
    QByteArray bytes;
    if (!encode(text, &bytes)) {
        if (error)
            *error = msg::text(msg::Id::TextNotInCodePage).arg(text);
        return false;
    }
    return files::writeWholeFile(path, bytes, error);
}

} // namespace cb::codec
