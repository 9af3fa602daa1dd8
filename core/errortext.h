#pragma once

#include <QSqlError>
#include <QString>

namespace cb {

// Hands an error text to a caller that asked for one; error may be null.
inline void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// What the database itself said, or Qt's text when the driver gave none.
QString sqlErrorText(const QSqlError& error);

// A database file's failure for a window: a sentence chosen by the driver's error code, and the
// database's own words on a second line.
QString sqlErrorMessage(const QSqlError& error);

} // namespace cb
