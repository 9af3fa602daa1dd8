#include "sqlitestatement.h"

#include "messages.h"

namespace cb::search {

QString dbError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : msg::text(msg::Id::SearchNoMemory);
}

bool exec(sqlite3* db, const char* sql, int* code)
{
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (code)
        *code = result;
    return result == SQLITE_OK;
}

int pragmaValue(sqlite3* db, const char* sql, int* code)
{
    Statement s(db, sql);
    // step() is false when the prepare failed or there is no row; code() then holds the result of
    // the prepare or of the step.
    const int value = s.step() ? int(s.integer(0)) : -1;
    *code = s.code();
    return value;
}

} // namespace cb::search
