#include "programstart.h"

#include <QDir>
#include <QProcess>

#include <clocale>

namespace cb {

bool startProgram(const QString& relativePath)
{
    // An empty working folder makes the new process inherit ours.
    return QProcess::startDetached(QDir::toNativeSeparators(relativePath), {}, QString());
}

void keepCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace cb
