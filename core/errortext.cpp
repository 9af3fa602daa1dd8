#include "errortext.h"

namespace cb {

QString sqlErrorText(const QSqlError& error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

} // namespace cb
