/*
 * Rewrites text so that each line break of any kind becomes CR LF, and copies every other
 * character unchanged.
 */
#include "linebreaks.h"

namespace cb {

QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            // A CR already followed by LF is a single break, so the LF is skipped: "a\r\nb" gives
            // "a\r\nb", not "a\r\n\r\nb".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace cb
