#include "candidate.h"

#include "codec.h"

namespace cb::quiz {

QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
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

bool readCandidateIdentity(const QString& path, CandidateIdentity* identity, QString* error)
{
    QString raw;
    if (!codec::readTextFile(path, &raw, error))
        return false;
    CandidateIdentity read;
    read.text = withCrLf(raw);
    const QStringList lines = read.text.split(QStringLiteral("\r\n"));
    for (int i = 0; i < 3; ++i)
        read.firstLines << lines.value(i);
    *identity = read;
    return true;
}

} // namespace cb::quiz
