/*
 * Presents the Statistics rows to a read-only grid on top of QSqlQueryModel. reload checks the
 * table's fields, runs one fixed select over an existing connection and hands the query to the
 * base class, which fetches rows in batches. fetchUpTo forces fetching through a given row. data
 * reformats only the displayed Data column, through dateText.
 */
#include "statisticsmodel.h"

#include "database.h"
#include "schema.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace cb {

StatisticsModel::StatisticsModel(QObject* parent)
    : QSqlQueryModel(parent)
{}

bool StatisticsModel::reload(const db::Connection& connection, QString* error)
{
    // Cleared first, so every failure path below leaves the model empty.
    clear();
    if (!connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), error))
        return false;
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("select \"FIO\", \"Spec\", \"Kurs\", \"Prav\", \"NePrav\", \"Ocenka\", "
                                   "\"Data\" from \"Statistics\""))) {
        if (error) {
            *error = query.lastError().databaseText();
            if (error->isEmpty())
                *error = query.lastError().text();
        }
        return false;
    }
    setQuery(std::move(query));
    // setQuery can still report an error after exec succeeded, and the model is emptied again in
    // that case.
    if (lastError().isValid()) {
        if (error)
            *error = lastError().text();
        clear();
        return false;
    }
    return true;
}

int StatisticsModel::columnCount(const QModelIndex& parent) const
{
    // Child indexes get no columns, which keeps the model flat.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const titles[ColumnCount] = {"ФИО",          "Spec",   "Kurs", "Правильных",
                                                    "Неправильных", "Оценка", "Дата"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(titles[section]);
    return QSqlQueryModel::headerData(section, orientation, role);
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = QSqlQueryModel::data(index, role);
    // Only the display role is reformatted; other roles still give the stored value.
    if (index.column() == Data && role == Qt::DisplayRole && !value.isNull())
        return dateText(value);
    return value;
}

void StatisticsModel::fetchUpTo(int row)
{
    // Each fetchMore loads one batch. The loop stops once the row exists or the query has no more
    // rows.
    while (rowCount() <= row && canFetchMore())
        fetchMore();
}

QString StatisticsModel::dateText(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    const QLocale locale = QLocale::system();
    if (stored.typeId() == QMetaType::QDate)
        return locale.toString(stored.toDate(), QLocale::ShortFormat);
    QDateTime dateTime;
    if (stored.typeId() == QMetaType::QDateTime) {
        dateTime = stored.toDateTime();
    } else {
        QString text = stored.toString().trimmed();
        // Exactly ten characters means a date alone; an invalid one shows as stored.
        if (text.size() == 10) {
            const QDate date = QDate::fromString(text, Qt::ISODate);
            return date.isValid() ? locale.toString(date, QLocale::ShortFormat) : stored.toString();
        }
        if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
            text[10] = QLatin1Char('T');
        dateTime = QDateTime::fromString(text, Qt::ISODate);
        if (!dateTime.isValid())
            return stored.toString();
    }
    // Midnight shows as the date alone, matching the export's date-only rule for a zero time.
    if (dateTime.time() == QTime(0, 0))
        return locale.toString(dateTime.date(), QLocale::ShortFormat);
    return locale.toString(dateTime, QLocale::ShortFormat);
}

} // namespace cb
