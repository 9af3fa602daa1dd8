#pragma once

#include "database.h"
#include "schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// A content database in a temporary folder: Lekci and Lab with three sections each, Primer with
// two examples.
struct ContentFixture
{
    QTemporaryDir dir;
    QString root;
    QString path;

    explicit ContentFixture(const QStringList& tables = {QStringLiteral("Lekci"), QStringLiteral("Lab"),
                                                         QStringLiteral("Primer")})
    {
        root = dir.path() + QStringLiteral("/root");
        QDir().mkpath(root);
        path = root + QStringLiteral("/MDB.mdb");
        QString error;
        if (!cb::schema::ensureContentDatabase(path, &error))
            qFatal("fixture: %s", qPrintable(error));
        cb::db::Connection c;
        if (!c.connect(path, &error))
            qFatal("fixture: %s", qPrintable(error));
        QSqlQuery q(c.database());
        for (const QString& t : {QStringLiteral("Lekci"), QStringLiteral("Lab")}) {
            exec(q, QStringLiteral("insert into %1 values (1, 0, 'Введение', 1, 'intro')").arg(t));
            exec(q, QStringLiteral("insert into %1 values (2, 1, 'Первообразная', 0, 'p2')").arg(t));
            exec(q, QStringLiteral("insert into %1 values (3, 1, 'Таблица', 0, 'p3')").arg(t));
        }
        exec(q, QStringLiteral("insert into Primer values (1, 'Тема 1', '∫x dx', 'x²/2')"));
        exec(q, QStringLiteral("insert into Primer values (2, 'Тема 2', '∫1 dx', 'x')"));
        for (const QString& t : {QStringLiteral("Lekci"), QStringLiteral("Lab"), QStringLiteral("Primer")}) {
            if (!tables.contains(t))
                exec(q, QStringLiteral("drop table %1").arg(t));
        }
    }

    static void exec(QSqlQuery& q, const QString& sql)
    {
        if (!q.exec(sql))
            qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

    // The rows as a fresh reader of the file sees them, "Key:Name" in key order.
    QStringList fileRows(const QString& table = QStringLiteral("Lekci"),
                         const QString& field = QStringLiteral("Name")) const
    {
        cb::db::Connection c;
        QString error;
        if (!c.connect(path, &error))
            return {QStringLiteral("error: ") + error};
        QStringList rows;
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("select Key, %1 from %2 order by Key").arg(field, table));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return rows;
    }
};
