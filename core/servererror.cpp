#include "servererror.h"

#include <QRegularExpression>

namespace cb::db {

QString ServerLogin::serverName() const
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

QString loginMessageState(const QString& message)
{
    // A code holds a digit, a severity word (in any language) none.
    static const QRegularExpression state(QStringLiteral(":\\s+((?=[A-Z]*[0-9])[0-9A-Z]{5}):\\s"));
    const QRegularExpressionMatch m = state.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace cb::db
