#pragma once

#include "database.h"

#include <iterator>

namespace cb::schema {

// The content database MDB.mdb: Lekci, Lab (content tables of sections) and Primer (examples).
QList<db::FieldDecl> contentTableFields(); // Key, Parent, Name, HasChildren, put
// The results database Data/Base.mdb.

// The results table Statistics: its fields in their stored order, which the grid and the export
// rely on, with the kind each is checked against and the SQL type it is made with.
struct StatisticsColumn
{
    const char* name;
    db::FieldKind kind;
    const char* sqlType;
};
inline constexpr StatisticsColumn statisticsColumns[] = {
    {"FIO", db::FieldKind::Text, "VARCHAR(50)"},    {"Spec", db::FieldKind::Text, "VARCHAR(20)"},
    {"Kurs", db::FieldKind::Integer, "SMALLINT"},   {"Prav", db::FieldKind::Integer, "SMALLINT"},
    {"NePrav", db::FieldKind::Integer, "SMALLINT"}, {"Ocenka", db::FieldKind::Integer, "SMALLINT"},
    {"Data", db::FieldKind::DateTime, "DATETIME"},
};
inline constexpr int statisticsColumnCount = int(std::size(statisticsColumns));
// Positions in statisticsColumns.
enum StatisticsField {
    StatisticsFio,
    StatisticsSpec,
    StatisticsKurs,
    StatisticsPrav,
    StatisticsNePrav,
    StatisticsOcenka,
    StatisticsData
};
static_assert(StatisticsData + 1 == statisticsColumnCount);

QString statisticsColumnName(int field);
// Every field of Statistics quoted, in order and separated by commas: a select list.
QString statisticsSelectList();
QList<db::FieldDecl> statisticsFields();
QList<db::FieldDecl> menuFields(); // CompanyID, ParentID, Name, Track (Menu and Labs)

// The answers of each test run, one row per question asked: RunId is the rowid of the run's
// Statistics row, Question the block's number in the question file (1 to 50), Choice and Key 1 to 5
// for A to E. Choice is NULL when no choice was made; Key is NULL when the key line names no choice.
QList<db::FieldDecl> answersFields(); // RunId, Question, Choice, Key
QString answersTableDdl();

// SQL that creates each table with its declared types.
QStringList contentDatabaseDdl();
QStringList resultsDatabaseDdl();

// Creates the file if it is missing and every table of it that is missing; existing tables and
// rows are left as they are.
bool ensureContentDatabase(const QString& path, QString* error = nullptr);
bool ensureResultsDatabase(const QString& path, QString* error = nullptr);

} // namespace cb::schema
