/*
 * Test helpers that put content fixtures on disk: a SQLite content database with one table filled
 * from SectionRow values, and a minimal HTML page file.
 */
#include "contentfixture.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace cbtest {

bool writeContentTable(const QString& path, const QString& table, const QVector<SectionRow>& rows,
                       bool withPut)
{
    if (!cb::schema::ensureContentDatabase(path))
        return false;
    // A fresh UUID gives each call its own connection name. The inner block destroys the query and
    // database handles before removeDatabase drops the connection.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        // Lekci and Lab are expected from the schema; any other name is created here, with a put
        // column only when withPut is set.
        const bool custom = table != QLatin1String("Lekci") && table != QLatin1String("Lab");
        if (ok && custom) {
            ok = q.exec(QStringLiteral("create table \"%1\" (Key INTEGER, Parent INTEGER, Name VARCHAR(255), "
                                       "HasChildren BOOLEAN%2)")
                            .arg(table, withPut ? QStringLiteral(", put VARCHAR(255)") : QString()));
        }
        // All inserts run in one transaction. After the first failure the loop stops and commit is
        // skipped, so none of the rows are committed.
        ok = ok && db.transaction();
        for (const SectionRow& r : rows) {
            if (!ok)
                break;
            // The placeholders follow withPut: four values without the page column, five with it,
            // matching the binds below.
            q.prepare(
                QStringLiteral("insert into \"%1\" (Key, Parent, Name, HasChildren%2) values (?, ?, ?, ?%3)")
                    .arg(table, withPut ? QStringLiteral(", put") : QString(),
                         withPut ? QStringLiteral(", ?") : QString()));
            q.addBindValue(r.key);
            q.addBindValue(r.parent);
            q.addBindValue(r.name);
            // The flag is stored as the integer 1 or 0.
            q.addBindValue(r.hasChildren ? 1 : 0);
            if (withPut)
                q.addBindValue(r.put);
            ok = q.exec();
            if (!ok)
                qWarning("%s", qPrintable(q.lastError().text()));
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool writePage(const QString& path, const QString& title, const QString& body)
{
    // Missing parent folders are created first; if that fails, it shows up as the open failure
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The title fills both the title tag and the heading; title and body are inserted as they are,
    // without escaping.
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body><h1>%1</h1><p>%2</p></body></html>")
            .arg(title, body);
    return file.write(html.toUtf8()) > 0;
}

} // namespace cbtest
