#pragma once

#include "database.h"

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace cb {

// The SQLite handle under a connection, or null when it is not an open SQLite connection.
sqlite3* sqliteHandle(const db::Connection& connection);

// Makes an SQLite connection compare text as the other engines do for the statistics' queries:
// lower() folds every letter (Cyrillic and Kazakh as well as Latin), not only ASCII, so a
// condition written once as lower(column) LIKE ? runs alike here and on a server; translate() is
// there as PostgreSQL has it. Connections to other engines are left as they are. Safe to call
// again on the same connection.
bool prepareResultsConnection(const db::Connection& connection, QString* error = nullptr);
bool prepareResultsHandle(sqlite3* handle, QString* error = nullptr);

// Binds values to a statement's ? placeholders in order: whole numbers as integers, reals as
// reals, dates as "yyyy-MM-dd" and dates with a time as ISO 8601 text (as the dates are stored),
// NULL as NULL and anything else as text.
bool bindValues(sqlite3_stmt* statement, const QVariantList& values);

// The last failure on an SQLite handle for a window: sqlErrorMessage() of its code and words.
QString sqliteError(sqlite3* handle);

} // namespace cb
