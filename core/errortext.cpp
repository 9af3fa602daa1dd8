#include "errortext.h"

#include "messages.h"

namespace cb {

QString sqlErrorText(const QSqlError& error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

namespace {
// The sentence for SQLite's primary result codes (the low byte of an extended code) that a user
// can act on; any other code is a plain failure.
struct SqliteMessage
{
    int code;
    msg::Id message;
};
constexpr SqliteMessage kSqliteMessages[] = {
    {5, msg::Id::SqlBusy},        // SQLITE_BUSY
    {6, msg::Id::SqlBusy},        // SQLITE_LOCKED
    {8, msg::Id::SqlReadOnly},    // SQLITE_READONLY
    {11, msg::Id::SqlDamaged},    // SQLITE_CORRUPT
    {13, msg::Id::SqlDiskFull},   // SQLITE_FULL
    {14, msg::Id::SqlCannotOpen}, // SQLITE_CANTOPEN
    {19, msg::Id::SqlConstraint}, // SQLITE_CONSTRAINT
    {26, msg::Id::SqlDamaged},    // SQLITE_NOTADB
};

msg::Id sqliteMessage(const QString& nativeCode)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok) & 0xff;
    if (!ok)
        return msg::Id::SqlFailed;
    for (const SqliteMessage& known : kSqliteMessages) {
        if (known.code == code)
            return known.message;
    }
    return msg::Id::SqlFailed;
}
} // namespace

QString sqlErrorMessage(const QSqlError& error)
{
    return msg::withDetails(msg::text(sqliteMessage(error.nativeErrorCode())), sqlErrorText(error));
}

} // namespace cb
