#include "statisticsmodel.h"

#include "database.h"
#include "errortext.h"
#include "schema.h"
#include "storeddate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace cb {

namespace {
QString queryError(const QSqlQuery& query)
{
    return sqlErrorText(query.lastError());
}
} // namespace

StatisticsModel::StatisticsModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

void StatisticsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_connection = nullptr;
    m_atEnd = true;
    endResetModel();
}

bool StatisticsModel::reload(const db::Connection& connection, QString* error)
{
    clear();
    if (!connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), error))
        return false;
    {
        // The rows there now are the ones this reading covers. A table without row ids (a view,
        // or a table made without them) is paged by position instead.
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        m_byRowid = query.exec(QStringLiteral("select rowid from \"Statistics\" limit 1"));
        const bool empty = m_byRowid && !query.next();
        if (m_byRowid && !empty && query.value(0).isNull())
            m_byRowid = false;
        if (m_byRowid && !empty) {
            m_byRowid = query.exec(QStringLiteral("select max(rowid) from \"Statistics\"")) && query.next();
            m_maxRowid = query.value(0).toLongLong();
        }
        query.finish();
        m_lastRowid = std::numeric_limits<qint64>::min();
        m_atEnd = m_byRowid && empty;
    }
    m_connection = &connection;
    m_fetching = true;
    const bool ok = fetchPage(error);
    m_fetching = false;
    if (!ok) {
        clear();
        return false;
    }
    return true;
}

bool StatisticsModel::fetchPage(QString* error)
{
    if (!m_connection || m_atEnd)
        return true;
    if (!m_connection->isConnected()) {
        if (error)
            *error = QStringLiteral("Operation is not allowed when the connection is closed.");
        return false;
    }
    QVector<Row> page;
    page.reserve(pageSize);
    qint64 lastRowid = m_lastRowid;
    {
        QSqlQuery query(m_connection->database());
        query.setForwardOnly(true);
        const QString statement =
            m_byRowid ? QStringLiteral("select rowid, %1 from \"Statistics\" where rowid > ? and rowid <= ? "
                                       "order by rowid limit ?")
                      : QStringLiteral("select %1 from \"Statistics\" limit ? offset ?");
        bool ok = query.prepare(statement.arg(schema::statisticsSelectList()));
        if (ok) {
            if (m_byRowid) {
                query.addBindValue(m_lastRowid);
                query.addBindValue(m_maxRowid);
            }
            query.addBindValue(pageSize);
            if (!m_byRowid)
                query.addBindValue(m_rows.size());
            ok = query.exec();
        }
        if (!ok) {
            if (error)
                *error = queryError(query);
            return false;
        }
        const int first = m_byRowid ? 1 : 0;
        while (query.next()) {
            Row row;
            for (int c = 0; c < ColumnCount; ++c)
                row[c] = query.value(first + c);
            if (m_byRowid)
                lastRowid = query.value(0).toLongLong();
            page.append(row);
        }
        if (query.lastError().isValid()) {
            if (error)
                *error = queryError(query);
            return false;
        }
        // Done with the statement: no read stays open until the next fetch.
        query.finish();
    }
    m_lastRowid = lastRowid;
    if (page.size() < pageSize || (m_byRowid && m_lastRowid >= m_maxRowid))
        m_atEnd = true;
    if (!page.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + page.size() - 1);
        m_rows += page;
        endInsertRows();
    }
    return true;
}

int StatisticsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int StatisticsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const titles[ColumnCount] = {"ФИО",          "Spec",   "Kurs", "Правильных",
                                                    "Неправильных", "Оценка", "Дата"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(titles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant& value = m_rows.at(index.row()).at(index.column());
    if (index.column() == Data && role == Qt::DisplayRole && !value.isNull())
        return dateText(value);
    return value;
}

bool StatisticsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_connection && !m_atEnd && !m_fetching;
}

void StatisticsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Views ask for more while they take in the rows just added; one page at a time.
    m_fetching = true;
    QString error;
    const bool ok = fetchPage(&error);
    m_fetching = false;
    if (!ok) {
        // The rows read so far stay; the reading ends here.
        m_atEnd = true;
        emit fetchFailed(error);
    }
}

void StatisticsModel::fetchUpTo(int row)
{
    while (rowCount() <= row && canFetchMore())
        fetchMore();
}

QString StatisticsModel::dateText(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    const QLocale locale;
    if (stored.typeId() == QMetaType::QDate)
        return locale.toString(stored.toDate(), QLocale::ShortFormat);
    QDateTime dateTime;
    if (stored.typeId() == QMetaType::QDateTime) {
        dateTime = stored.toDateTime();
    } else {
        const QVariant parsed = parseStoredDate(stored.toString().trimmed());
        if (parsed.typeId() == QMetaType::QDate)
            return locale.toString(parsed.toDate(), QLocale::ShortFormat);
        dateTime = parsed.toDateTime();
        if (!dateTime.isValid())
            return stored.toString();
    }
    if (dateTime.time() == QTime(0, 0))
        return locale.toString(dateTime.date(), QLocale::ShortFormat);
    return locale.toString(dateTime, QLocale::ShortFormat);
}

QStringList StatisticsModel::dateTextSamples()
{
    QStringList samples;
    // Every month name and every weekday name; two-digit days and hours, morning and evening.
    for (int month = 1; month <= 12; ++month) {
        for (int day = 22; day <= 28; ++day) {
            const QDate date(2028, month, day);
            samples << dateText(date) << dateText(QDateTime(date, QTime(10, 58, 58)))
                    << dateText(QDateTime(date, QTime(22, 58, 58)));
        }
    }
    return samples;
}

} // namespace cb
