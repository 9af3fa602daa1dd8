/*
 * Reads the identity file through the codec, rewrites every line break as CR LF and keeps the
 * first three lines, so *identity changes only when the read succeeds.
 */
#include "candidate.h"

#include "codec.h"
#include "linebreaks.h"

namespace cb::quiz {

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
