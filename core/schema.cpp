/*
 * Declares the tables of the content database and the results database, and creates any of them
 * that are missing. Field lists give each table's column names and kinds. The Statistics table's
 * names, kinds and SQL types all come from statisticsColumns, so its select list, field list and
 * CREATE statement stay in step. ensureContentDatabase and ensureResultsDatabase both pass their
 * statements to ensure, which opens the file through SQLite under a connection named for its path,
 * runs the statements in order and then removes the connection.
 */
#include "schema.h"

#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace cb::schema {

using db::FieldDecl;
using db::FieldKind;

QList<FieldDecl> contentTableFields()
{
    return {{QStringLiteral("Key"), FieldKind::Integer},
            {QStringLiteral("Parent"), FieldKind::Integer},
            {QStringLiteral("Name"), FieldKind::Text},
            {QStringLiteral("HasChildren"), FieldKind::Boolean},
            {QStringLiteral("put"), FieldKind::Text}};
}

QString statisticsColumnName(int field)
{
    // field indexes statisticsColumns directly and must lie within its bounds.
    return QLatin1String(statisticsColumns[field].name);
}

QString statisticsSelectList()
{
    QStringList names;
    // Columns follow the statisticsColumns order, as in statisticsFields and the CREATE statement,
    // so a column's position in a query result matches its field index.
    for (const StatisticsColumn& column : statisticsColumns)
        names << db::quoted(QLatin1String(column.name));
    return names.join(QStringLiteral(", "));
}

QList<FieldDecl> statisticsFields()
{
    QList<FieldDecl> fields;
    for (const StatisticsColumn& column : statisticsColumns)
        fields.append({QLatin1String(column.name), column.kind});
    return fields;
}

QList<FieldDecl> menuFields()
{
    return {{QStringLiteral("CompanyID"), FieldKind::Integer},
            {QStringLiteral("ParentID"), FieldKind::Integer},
            {QStringLiteral("Name"), FieldKind::Text},
            {QStringLiteral("Track"), FieldKind::Text}};
}

QList<FieldDecl> answersFields()
{
    return {{QStringLiteral("RunId"), FieldKind::Integer},
            {QStringLiteral("Question"), FieldKind::Integer},
            {QStringLiteral("Choice"), FieldKind::Integer},
            {QStringLiteral("Key"), FieldKind::Integer}};
}

QString answersTableDdl()
{
    // Keyed by run and question, so the answers of one run lie together.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"Answers\" ("
                          "\"RunId\" INTEGER NOT NULL, \"Question\" SMALLINT NOT NULL, "
                          "\"Choice\" SMALLINT, \"Key\" SMALLINT, "
                          "PRIMARY KEY (\"RunId\", \"Question\")) WITHOUT ROWID");
}

QStringList contentDatabaseDdl()
{
    // A single template serves both section tables, Lekci and Lab, so their columns stay
    // identical; new rows default to Parent 0 and HasChildren 0.
    const QString section = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" ("
                                           "\"Key\" INTEGER NOT NULL PRIMARY KEY, "
                                           "\"Parent\" INTEGER NOT NULL DEFAULT 0, "
                                           "\"Name\" VARCHAR(255), "
                                           "\"HasChildren\" BOOLEAN NOT NULL DEFAULT 0, "
                                           "\"put\" VARCHAR(255))");
    return {section.arg(QStringLiteral("Lekci")), section.arg(QStringLiteral("Lab")),
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"Primer\" ("
                           "\"Key\" INTEGER NOT NULL PRIMARY KEY, "
                           "\"Tema\" VARCHAR(255), "
                           "\"Primer\" VARCHAR(255), "
                           "\"Otvet\" VARCHAR(255))")};
}

QStringList resultsDatabaseDdl()
{
    const QString menu = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" ("
                                        "\"CompanyID\" INTEGER, \"ParentID\" INTEGER, "
                                        "\"Name\" VARCHAR(255), \"Track\" VARCHAR(255))");
    QStringList statistics;
    for (const StatisticsColumn& column : statisticsColumns)
        statistics << db::quoted(QLatin1String(column.name)) + QLatin1Char(' ') +
                          QLatin1String(column.sqlType);
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"Statistics\" (%1)")
                .arg(statistics.join(QStringLiteral(", "))),
            menu.arg(QStringLiteral("Menu")), menu.arg(QStringLiteral("Labs")), answersTableDdl()};
}

namespace {
bool ensure(const QString& path, const QStringList& ddl, QString* error)
{
    const QFileInfo info(path);
    // A folder standing at the path is reported before SQLite gets to try it.
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = msg::text(msg::Id::DatabaseIsFolder).arg(path);
        return false;
    }
    // Creates any missing parent folders so that SQLite can create the file there.
    QDir().mkpath(info.absolutePath());
    // The connection name includes the path, so preparing two different files uses two separate
    // connections.
    const QString name = QStringLiteral("cb-schema-") + path;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            ok = false;
            if (error)
                *error =
                    msg::withDetails(msg::text(msg::Id::DatabaseCannotOpen).arg(path), db.lastError().text());
        } else {
            QSqlQuery q(db);
            // WAL journal mode is requested but its result is not checked, so a file that refuses
            // it is still prepared.
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // Every statement uses IF NOT EXISTS, so running them again on a prepared file leaves
            // its tables and rows as they are; the first failure stops the remaining statements
            // and sets *error.
            for (const QString& statement : ddl) {
                if (!q.exec(statement)) {
                    ok = false;
                    if (error)
                        *error = msg::withDetails(msg::text(msg::Id::DatabaseCannotPrepare).arg(path),
                                                  q.lastError().text());
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

bool ensureContentDatabase(const QString& path, QString* error)
{
    return ensure(path, contentDatabaseDdl(), error);
}

bool ensureResultsDatabase(const QString& path, QString* error)
{
    return ensure(path, resultsDatabaseDdl(), error);
}

} // namespace cb::schema
