#pragma once

#include "schema.h"
#include "statisticsquery.h"

#include <QAbstractTableModel>
#include <QVariant>
#include <QVector>

#include <array>
#include <memory>

namespace cb {
namespace db {
class ServerDeadline;
}
class ResultsFile;

// The rows of Statistics for the results grid: FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data,
// read-only, narrowed by a filter and in the order asked for (the table's own order unless sorted),
// both done by the database. Rows are fetched a page at a time as the view scrolls to them, each
// page starting after the last row read (by its sort value and row key), and
// each page's statement is finished before the fetch returns: between two fetches the model holds
// no read open on the database, so other programs' writes can always be checkpointed. A reading
// covers the rows that were there when it began; rows added later show at the next reload.
// Data shows in the short date format of the default locale (the system's, unless a program sets
// another).
class StatisticsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        FIO = schema::StatisticsFio,
        Spec = schema::StatisticsSpec,
        Kurs = schema::StatisticsKurs,
        Prav = schema::StatisticsPrav,
        NePrav = schema::StatisticsNePrav,
        Ocenka = schema::StatisticsOcenka,
        Data = schema::StatisticsData,
        ColumnCount = schema::statisticsColumnCount
    };
    // Rows read by one fetch.
    static constexpr int pageSize = 256;

    explicit StatisticsModel(QObject* parent = nullptr);
    ~StatisticsModel() override;

    // Reads the table again from the connection, which must stay connected while the model
    // fetches; the first page is read at once. On failure the model is left empty and *error
    // holds the database's text.
    bool reload(const db::Connection& connection, QString* error = nullptr);
    // Empties the model and lets go of the connection.
    void clear();
    // True from a successful reload until clear().
    bool isLoaded() const { return m_connection != nullptr; }

    // The rows shown from now on; a loaded model reads them at once, and a failure ends the reading
    // and is reported through fetchFailed().
    void setFilter(const StatisticsFilter& filter);
    const StatisticsFilter& filter() const { return m_filter; }
    void setOrder(const StatisticsOrder& order);
    const StatisticsOrder& order() const { return m_order; }
    // Sorting from the view's header: a column, or -1 for the table's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rows this reading covers, all of them, fetched or not: the filter and the rows that
    // were there when it began.
    RunSelection shownSelection() const;

    // The seven columns and their titles are there even while nothing is read.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A lab's run submitted late (the server's column Late) shows the mark beside its date.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    // Reads the next page. A failure ends the reading and is reported through fetchFailed().
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    // Fetches until row is loaded or the table ends.
    void fetchUpTo(int row);

    // The text a stored date shows as: the short date (and the time, when it has one); anything
    // that is not a date shows as it is stored.
    static QString dateText(const QVariant& stored);
    // The texts of dates in every month and on every weekday, with and without a time of day, as
    // dateText() shows them: the widest of them is the widest date the grid can show.
    static QStringList dateTextSamples();

signals:
    void fetchFailed(const QString& error);
    // The filter or the order changed and the rows were read again (or the reading failed).
    void shownRowsChanged();

private:
    bool fetchPage(const db::ServerDeadline& deadline, QString* error);
    void readAgain();
    // The condition that starts a page after the last row read.
    RunSelection afterLastRow() const;

    using Row = std::array<QVariant, ColumnCount>;
    const db::Connection* m_connection = nullptr;
    // A file's own connection for the reads (see resultsfile.h); none on a server.
    std::unique_ptr<ResultsFile> m_file;
    QVector<Row> m_rows;
    QVector<bool> m_late; // per row, when the table has the column Late
    bool m_hasLate = false;
    bool m_atEnd = true;
    bool m_fetching = false;
    // Pages follow the row id when the table has one, else the row count read so far.
    bool m_byRowid = true;
    qint64 m_lastRowid = 0; // row id of the last row read
    QVariant m_lastValue;   // its value in the sort column
    qint64 m_maxRowid = 0;  // the highest row id when the reading began
    StatisticsFilter m_filter;
    StatisticsOrder m_order;
};

} // namespace cb
