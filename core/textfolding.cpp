#include "textfolding.h"

#include "codec.h"

namespace cb::folding {

namespace {
// The letter an old Kazakh font's letter stands for (small letters; capitals are lowered first).
QChar oldFontLetter(QChar c)
{
    switch (c.unicode()) {
    case u'ќ':
        return QChar(u'қ');
    case u'є':
        return QChar(u'ғ');
    case u'ў':
        return QChar(u'ұ');
    case u'ґ':
        return QChar(u'ө');
    case u'ё':
        return QChar(u'е');
    default:
        return c;
    }
}
} // namespace

QChar foldChar(QChar c)
{
    if (c.isSurrogate())
        return c;
    // QChar's simple case mapping keeps one unit for one unit (QString::toLower may not).
    c = oldFontLetter(c.toLower());
    const QChar r = codec::standIn(c);
    return r.isNull() ? c : r;
}

QString fold(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = foldChar(c);
    return out;
}

qsizetype indexOfFolded(const QString& text, const QString& wanted, qsizetype from)
{
    if (wanted.isEmpty())
        return -1;
    return fold(text).indexOf(fold(wanted), from);
}

QString spellingIn(const QString& text, const QString& wanted)
{
    if (wanted.isEmpty() || text.contains(wanted, Qt::CaseInsensitive))
        return wanted;
    const qsizetype at = indexOfFolded(text, wanted);
    return at < 0 ? wanted : text.mid(at, wanted.size());
}

} // namespace cb::folding
