/*
 * Filters edit box text down to what codec can encode, substituting codec::standIn characters and
 * dropping the rest while keeping the cursor in place.
 */
#include "codepagevalidator.h"

#include "codec.h"

namespace cb {

QValidator::State CodePageValidator::validate(QString& input, int& pos) const
{
    // When the whole text is storable, it is accepted unchanged and no signal is emitted.
    if (codec::canEncode(input))
        return Acceptable;
    QString kept;
    QStringList replaced;
    QString refused;
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        // A character outside the basic plane comes as a surrogate pair: judge and drop it whole.
        const int length = (input.at(i).isHighSurrogate() && i + 1 < input.size()) ? 2 : 1;
        const QString ch = input.mid(i, length);
        const QChar standIn = length == 1 ? codec::standIn(ch.at(0)) : QChar();
        if (!standIn.isNull()) {
            const QString pair = ch + QStringLiteral("→") + standIn;
            if (!replaced.contains(pair))
                replaced << pair;
            kept += standIn;
        } else if (codec::canEncode(ch)) {
            kept += ch;
        } else {
            if (!refused.contains(ch))
                refused += ch;
            // Only characters before the cursor move it back: pos 3 with a two-unit character
            // dropped at 0 gives newPos 1.
            if (i < pos)
                newPos -= qMin(length, pos - i);
        }
        // Skips the second unit of a pair.
        i += length - 1;
    }
    input = kept;
    pos = qBound(0, newPos, int(kept.size()));
    emit adjusted(replaced, refused, kept);
    return Acceptable;
}

} // namespace cb
