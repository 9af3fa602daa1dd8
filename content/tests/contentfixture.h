#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace cbtest {

// One row of a content table.
struct SectionRow
{
    QVariant key;
    QVariant parent;
    QString name;
    bool hasChildren = false;
    QVariant put;
};

// Creates the content database at path (all tables of the schema) and fills the given table.
// A table name other than Lekci and Lab is created as a plain copy of the content table without
// a primary key (so keys may repeat) and, when withPut is false, without the page column.
bool writeContentTable(const QString& path, const QString& table, const QVector<SectionRow>& rows,
                       bool withPut = true);

// Writes a small HTML page with the given title and body text.
bool writePage(const QString& path, const QString& title, const QString& body = {});

} // namespace cbtest
