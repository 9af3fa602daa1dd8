#include "statisticsmodel.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "resultsfile.h"
#include "resultsquery.h"
#include "schema.h"
#include "serverdeadline.h"
#include "storeddate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace cb {

StatisticsModel::StatisticsModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

StatisticsModel::~StatisticsModel() = default;

void StatisticsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_late.clear();
    m_connection = nullptr;
    m_file.reset();
    m_atEnd = true;
    endResetModel();
}

bool StatisticsModel::reload(const db::Connection& connection, QString* error)
{
    clear();
    // A server that stops answering fails the reading at the deadline instead of holding it.
    const db::ServerDeadline deadline(connection);
    QString problem;
    if (!connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), &problem)) {
        setError(error, deadline.errorText(problem));
        return false;
    }
    if (!connection.isServer()) {
        auto file = std::make_unique<ResultsFile>();
        if (!file->open(connection, error))
            return false;
        m_file = std::move(file);
    }
    {
        // The rows there now are the ones this reading covers. A table without row ids (a view,
        // or a table made without them) is paged by position instead.
        const QString key = statisticsRowKey();
        ResultsQuery query(connection, m_file.get());
        m_byRowid = query.exec(QStringLiteral("select %1 from \"Statistics\" limit 1").arg(key));
        const bool empty = m_byRowid && !query.next();
        if (m_byRowid && !empty && query.value(0).isNull())
            m_byRowid = false;
        m_maxRowid = 0;
        if (m_byRowid && !empty) {
            m_byRowid =
                query.exec(QStringLiteral("select max(%1) from \"Statistics\"").arg(key)) && query.next();
            m_maxRowid = m_byRowid ? query.value(0).toLongLong() : 0;
        }
        query.finish();
        // A lab's server marks runs submitted late.
        QList<db::DeclaredColumn> columns;
        m_hasLate = false;
        if (connection.isServer() &&
            db::declaredColumns(connection.database(), QStringLiteral("Statistics"), &columns))
            m_hasLate = std::any_of(columns.cbegin(), columns.cend(), [](const db::DeclaredColumn& c) {
                return c.name == QLatin1String("Late");
            });
        m_lastRowid = std::numeric_limits<qint64>::min();
        m_lastValue = QVariant();
        m_atEnd = m_byRowid && empty;
    }
    m_connection = &connection;
    m_fetching = true;
    const bool ok = fetchPage(deadline, error);
    m_fetching = false;
    if (!ok) {
        clear();
        return false;
    }
    return true;
}

void StatisticsModel::setFilter(const StatisticsFilter& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    readAgain();
}

void StatisticsModel::setOrder(const StatisticsOrder& order)
{
    if (order == m_order)
        return;
    m_order = order;
    readAgain();
}

void StatisticsModel::sort(int column, Qt::SortOrder order)
{
    StatisticsOrder wanted;
    if (column >= 0 && column < ColumnCount) {
        wanted.column = column;
        wanted.descending = order == Qt::DescendingOrder;
    }
    setOrder(wanted);
}

void StatisticsModel::readAgain()
{
    if (m_connection) {
        const db::Connection* connection = m_connection;
        QString error;
        if (!reload(*connection, &error))
            emit fetchFailed(error);
    }
    emit shownRowsChanged();
}

RunSelection StatisticsModel::shownSelection() const
{
    const RunSelection filtered = m_filter.selection();
    return m_byRowid ? (filtered && rowsUpTo(m_maxRowid)) : filtered;
}

RunSelection StatisticsModel::afterLastRow() const
{
    const QString key = statisticsRowKey();
    const bool down = m_order.descending;
    if (m_order.isStored())
        return {QStringLiteral("%1 %2 ?").arg(key, down ? QStringLiteral("<") : QStringLiteral(">")),
                {m_lastRowid}};
    const QString c = db::quoted(schema::statisticsColumnName(m_order.column));
    // Going up, rows without a value come first; going down, last.
    if (m_lastValue.isNull()) {
        return down ? RunSelection{QStringLiteral("%1 is null and %2 < ?").arg(c, key), {m_lastRowid}}
                    : RunSelection{QStringLiteral("(%1 is null and %2 > ?) or %1 is not null").arg(c, key),
                                   {m_lastRowid}};
    }
    return down ? RunSelection{QStringLiteral("%1 < ? or (%1 = ? and %2 < ?) or %1 is null").arg(c, key),
                               {m_lastValue, m_lastValue, m_lastRowid}}
                : RunSelection{QStringLiteral("%1 > ? or (%1 = ? and %2 > ?)").arg(c, key),
                               {m_lastValue, m_lastValue, m_lastRowid}};
}

bool StatisticsModel::fetchPage(const db::ServerDeadline& deadline, QString* error)
{
    if (!m_connection || m_atEnd)
        return true;
    if (!m_connection->isConnected()) {
        // A server connection that the driver closed after a failure.
        setError(error,
                 m_connection->isServer()
                     ? msg::text(msg::Id::ServerConnectionLost).arg(m_connection->serverLogin().serverName())
                     : msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    QVector<Row> page;
    QVector<bool> late;
    page.reserve(pageSize);
    qint64 lastRowid = m_lastRowid;
    QVariant lastValue = m_lastValue;
    {
        ResultsQuery query(*m_connection, m_file.get());
        QString statement;
        RunSelection rows = shownSelection();
        const QString selectList =
            schema::statisticsSelectList() + (m_hasLate ? QStringLiteral(", \"Late\"") : QString());
        if (m_byRowid) {
            if (!m_rows.isEmpty())
                rows = rows && afterLastRow();
            statement = QStringLiteral("select %1, %2 from \"Statistics\"%3%4 limit ?")
                            .arg(statisticsRowKey(), selectList, rows.whereClause(), m_order.orderByClause());
        } else {
            // Without a row key the order has no tie-breaker: rows with equal values keep the
            // database's order.
            QString orderBy;
            if (!m_order.isStored()) {
                orderBy = QStringLiteral(" order by %1 %2")
                              .arg(db::quoted(schema::statisticsColumnName(m_order.column)),
                                   m_order.descending ? QStringLiteral("desc nulls last")
                                                      : QStringLiteral("asc nulls first"));
            }
            statement = QStringLiteral("select %1 from \"Statistics\"%2%3 limit ? offset ?")
                            .arg(selectList, rows.whereClause(), orderBy);
        }
        QVariantList values = rows.values;
        values << pageSize;
        if (!m_byRowid)
            values << m_rows.size();
        if (!query.exec(statement, values)) {
            setError(error, deadline.errorText(query.errorText()));
            return false;
        }
        const int first = m_byRowid ? 1 : 0;
        while (query.next()) {
            Row row;
            for (int c = 0; c < ColumnCount; ++c)
                row[c] = query.value(first + c);
            if (m_byRowid) {
                lastRowid = query.value(0).toLongLong();
                if (!m_order.isStored())
                    lastValue = row[m_order.column];
            }
            page.append(row);
            late.append(m_hasLate && query.value(first + ColumnCount).toBool());
        }
        if (query.failed()) {
            setError(error, deadline.errorText(query.errorText()));
            return false;
        }
        // Done with the statement: no read stays open until the next fetch.
        query.finish();
    }
    m_lastRowid = lastRowid;
    m_lastValue = lastValue;
    if (page.size() < pageSize)
        m_atEnd = true;
    if (!page.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + page.size() - 1);
        m_rows += page;
        m_late += late;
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
    if (index.column() == Data && role == Qt::DisplayRole && m_late.value(index.row()))
        return msg::text(msg::Id::StatisticsLateMark).arg(value.isNull() ? QString() : dateText(value));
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
    bool ok;
    {
        const db::ServerDeadline deadline(*m_connection);
        ok = fetchPage(deadline, &error);
    }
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
