#pragma once

#include <QSqlQueryModel>

namespace cb {
namespace db {
class Connection;
}

// The rows of Statistics for the results grid: FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data, in the
// table's own order, read-only. Rows are fetched as the view scrolls to them, not all at once.
// Data shows in the system's short date format.
class StatisticsModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    enum Column { FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data, ColumnCount };

    explicit StatisticsModel(QObject* parent = nullptr);

    // Reads the table again from the connection; on failure the model is left empty and *error
    // holds the database's text.
    bool reload(const db::Connection& connection, QString* error = nullptr);

    // The seven columns and their titles are there even while nothing is read.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Fetches until row is loaded or the table ends.
    void fetchUpTo(int row);

    // The text a stored date shows as: the system's short date (and the time, when it has one);
    // anything that is not a date shows as it is stored.
    static QString dateText(const QVariant& stored);
};

} // namespace cb
