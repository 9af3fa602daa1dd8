#pragma once

#include "dbcolumns.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace cb::db {

class Connection;

// A table or a query with a static cursor: the whole result is read when it is opened and is not
// read again; reopening an open one changes nothing.
class Dataset : public QObject
{
    Q_OBJECT
public:
    // "select * from <table>" with an optional ordering field.
    Dataset(Connection* connection, QString table, QList<FieldDecl> declared = {}, QString orderBy = {},
            QObject* parent = nullptr);

    QString table() const { return m_table; }
    QString statement() const;

    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    int rowCount() const { return m_rows.size(); }
    int fieldCount() const { return m_fields.size(); }
    QString fieldName(int index) const { return m_fields.value(index); }
    // Position of a field, found without regard to letter case; -1 when there is none.
    int fieldIndex(const QString& name) const;
    QVariant value(int row, int field) const;

    // Cursor. first/next fail on a closed dataset; eof is true after the last row, and at once
    // on an empty one.
    bool first(QString* error = nullptr);
    bool next(QString* error = nullptr);
    bool eof() const { return !m_open || m_current >= m_rows.size(); }
    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);

    // The current row's field by name in any letter case. An empty or NULL value reads as
    // empty text. A missing field is an error naming it.
    QVariant field(const QString& name, QString* error = nullptr) const;
    QString fieldText(const QString& name, QString* error = nullptr) const;

    // Moves to the first row whose field equals value compared as numbers; when none does the
    // position stays and false is returned, without an error. The first locate on a field indexes
    // it, so later ones do not scan the rows.
    bool locate(const QString& fieldName, qint64 value);

    // While disabled, bound controls are not told of changes.
    void disableControls() { ++m_disabled; }
    void enableControls();

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);

private:
    void moveTo(int row);

    Connection* m_connection;
    QString m_table;
    QList<FieldDecl> m_declared;
    QString m_orderBy;
    bool m_open = false;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    QHash<int, QHash<qint64, int>> m_locateIndex; // field -> value -> first row with it
    int m_current = 0;
    int m_disabled = 0;
    bool m_pendingChange = false;
};

} // namespace cb::db
