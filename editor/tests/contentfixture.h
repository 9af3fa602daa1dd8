#pragma once

#include "database.h"
#include "schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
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

    // Adds `rows` rows of long text to a table (keys from 100 on), so that it spans several pages,
    // then spoils the middle one of its leaf pages: a scan of the table reads the rows before that
    // page and then fails with SQLITE_CORRUPT. Returns how many rows the table held.
    int damageTable(const QString& table, int rows = 15) const
    {
        const QString textField =
            table == QLatin1String("Primer") ? QStringLiteral("Tema") : QStringLiteral("Name");
        int total = 0;
        int rootPage = 0;
        int pageSize = 0;
        {
            cb::db::Connection c;
            QString error;
            if (!c.connect(path, &error))
                qFatal("fixture: %s", qPrintable(error));
            QSqlQuery q(c.database());
            for (int i = 0; i < rows; ++i) {
                const QString text(1000, QChar(u'а' + i % 32));
                exec(q, QStringLiteral("insert into %1 (Key, %2) values (%3, '%4')")
                            .arg(table, textField)
                            .arg(100 + i)
                            .arg(text));
            }
            exec(q, QStringLiteral("select count(*) from %1").arg(table));
            q.next();
            total = q.value(0).toInt();
            exec(q, QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table));
            q.next();
            rootPage = q.value(0).toInt();
            exec(q, QStringLiteral("PRAGMA page_size"));
            q.next();
            pageSize = q.value(0).toInt();
            // Everything into the file itself, so that the bytes changed below are the ones read.
            exec(q, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            exec(q, QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("fixture: %s", qPrintable(file.errorString()));
        const auto page = [&](int number) {
            file.seek(qint64(number - 1) * pageSize);
            return file.read(pageSize);
        };
        const QByteArray top = page(rootPage);
        const auto* bytes = reinterpret_cast<const uchar*>(top.constData());
        if (top.size() != pageSize || bytes[0] != 0x05) // an interior page of a table b-tree
            qFatal("fixture: table %s does not span several pages", qPrintable(table));
        const int cells = qFromBigEndian<quint16>(bytes + 3);
        const int cell = qFromBigEndian<quint16>(bytes + 12 + 2 * (cells / 2));
        const int leaf = int(qFromBigEndian<quint32>(bytes + cell));
        if (leaf <= 1 || page(leaf).at(0) != 0x0D) // a leaf page of a table b-tree
            qFatal("fixture: no leaf page found in table %s", qPrintable(table));
        // A page of no known kind: SQLite reports the file as malformed when it reaches it.
        file.seek(qint64(leaf - 1) * pageSize);
        file.write(QByteArray(8, '\0'));
        return total;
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
