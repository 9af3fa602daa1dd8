#pragma once

#include "database.h"

namespace cb::schema {

// The content database MDB.mdb: Lekci, Lab (content tables of sections) and Primer (examples).
QList<db::FieldDecl> contentTableFields(); // Key, Parent, Name, HasChildren, put
// The results database Data/Base.mdb.
QList<db::FieldDecl> statisticsFields(); // FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data, in order
QList<db::FieldDecl> menuFields();       // CompanyID, ParentID, Name, Track (Menu and Labs)

// SQL that creates each table with its declared types.
QStringList contentDatabaseDdl();
QStringList resultsDatabaseDdl();

// Creates the file if it is missing and every table of it that is missing; existing tables and
// rows are left as they are.
bool ensureContentDatabase(const QString& path, QString* error = nullptr);
bool ensureResultsDatabase(const QString& path, QString* error = nullptr);

} // namespace cb::schema
