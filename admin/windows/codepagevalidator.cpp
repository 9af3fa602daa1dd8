#include "codepagevalidator.h"

#include "codec.h"

namespace cb {

QValidator::State CodePageValidator::validate(QString& input, int& pos) const
{
    if (codec::canEncode(input))
        return Acceptable;
    QString kept;
    QString dropped;
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        // A character outside the basic plane comes as a surrogate pair: judge and drop it whole.
        const int length = (input.at(i).isHighSurrogate() && i + 1 < input.size()) ? 2 : 1;
        const QString ch = input.mid(i, length);
        if (codec::canEncode(ch)) {
            kept += ch;
        } else {
            if (!dropped.contains(ch))
                dropped += ch;
            if (i < pos)
                newPos -= qMin(length, pos - i);
        }
        i += length - 1;
    }
    input = kept;
    pos = qBound(0, newPos, int(kept.size()));
    emit refused(dropped);
    return Acceptable;
}

} // namespace cb
