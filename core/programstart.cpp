#include "programstart.h"

#include <QDir>
#include <QProcess>

namespace cb {

bool startProgram(const QString& relativePath)
{
    // An empty working folder makes the new process inherit ours.
    return QProcess::startDetached(QDir::toNativeSeparators(relativePath), {}, QString());
}

} // namespace cb
