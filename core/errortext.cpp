#include "errortext.h"

#include "messages.h"

namespace cb {

QString sqlErrorText(const QSqlError& error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

namespace {
// SQLite's primary result codes (the low byte of an extended code).
enum SqliteCode {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    Constraint = 19,
    NotADatabase = 26,
};

msg::Id sqliteMessage(const QString& nativeCode)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok) & 0xff;
    if (!ok)
        return msg::Id::SqlFailed;
    switch (code) {
    case Busy:
    case Locked:
        return msg::Id::SqlBusy;
    case ReadOnly:
        return msg::Id::SqlReadOnly;
    case Corrupt:
    case NotADatabase:
        return msg::Id::SqlDamaged;
    case Full:
        return msg::Id::SqlDiskFull;
    case CantOpen:
        return msg::Id::SqlCannotOpen;
    case Constraint:
        return msg::Id::SqlConstraint;
    default:
        return msg::Id::SqlFailed;
    }
}
} // namespace

QString sqlErrorMessage(const QSqlError& error)
{
    return msg::withDetails(msg::text(sqliteMessage(error.nativeErrorCode())), sqlErrorText(error));
}

} // namespace cb
