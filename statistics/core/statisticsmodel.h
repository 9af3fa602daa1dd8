#pragma once

#include "resultsstore.h"
#include "schema.h"
#include "statisticsquery.h"

#include <QAbstractTableModel>
#include <QVariant>
#include <QVector>

#include <optional>

namespace cb {

class ResultsReader;

// The rows of Statistics for the results grid: FIO, Spec, Kurs, Prav, NePrav, Ocenka, Data,
// read-only, narrowed by a filter and in the order asked for (the table's own order unless
// sorted), both done by the results store. Everything is read off the window's thread by a
// ResultsReader: the model asks, and rows come in a page at a time as the view scrolls to them,
// each page starting after the last row read (by its sort value and row key). While a read waits
// the model keeps what it has and says it waits (isWaiting()). A reading covers the rows that
// were there when it began; rows added later show at the next reload.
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

    // Reads the table again from the place; the rows shown so far stay until the first page of
    // the new reading comes (readingBegun()), or the reading fails (readingFailed(), and the model
    // is left empty).
    void reload(const ResultsPlace& place);
    // Empties the model and stops whatever it waits for.
    void clear();
    // Stops whatever the model waits for; the rows it has stay.
    void stop();
    // True from the first page of a reading until clear() or a failed reading.
    bool isLoaded() const { return m_loaded; }
    // Whether a read is under way.
    bool isWaiting() const { return m_waiting; }
    // The place the last reload() read.
    const std::optional<ResultsPlace>& place() const { return m_place; }

    // The rows shown from now on; a loaded model reads them again at once.
    void setFilter(const StatisticsFilter& filter);
    const StatisticsFilter& filter() const { return m_filter; }
    void setOrder(const StatisticsOrder& order);
    const StatisticsOrder& order() const { return m_order; }
    // Sorting from the view's header: a column, or -1 for the table's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rows this reading covers, all of them, fetched or not: the filter and the rows that
    // were there when it began.
    RunSelection shownSelection() const;
    // Counts the grades of the rows shown; gradesCounted() answers.
    void countGrades();

    // The seven columns and their titles are there even while nothing is read.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A lab's run submitted late (the server's column Late) shows the mark beside its date.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    // Asks for the next page.
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    // Asks for pages until row is loaded or the table ends.
    void fetchUpTo(int row);
    // Whether every row of the reading has been read.
    bool atEnd() const { return m_atEnd; }

    // The text a stored date shows as: the short date (and the time, when it has one); anything
    // that is not a date shows as it is stored.
    static QString dateText(const QVariant& stored);
    // The texts of dates in every month and on every weekday, with and without a time of day, as
    // dateText() shows them: the widest of them is the widest date the grid can show.
    static QStringList dateTextSamples();

signals:
    // A reading began: its first page is in.
    void readingBegun();
    // The reading could not begin: the model is empty. loginRefused: the server refused the
    // password, which can be asked for again.
    void readingFailed(const QString& error, bool loginRefused);
    // A later page could not be read: the rows read so far stay, and the reading ends there.
    void fetchFailed(const QString& error);
    // Rows came in (a page, or the first page of a reading).
    void rowsArrived();
    // The filter or the order changed and the rows were read again (or the reading failed).
    void shownRowsChanged();
    void waitingChanged(bool waiting);
    void gradesCounted(const cb::RunSelection& rows, const cb::GradeCounts& counts);
    // Counting failed.
    void countFailed(const QString& error);

private:
    void readAgain();
    void setWaiting(bool waiting);
    void onBegun(quint64 reading, const RunSelection& covered, const ResultsPage& page);
    void onPageRead(quint64 reading, const ResultsPage& page);
    void onFailed(quint64 reading, const QString& error, StoreFailure failure);
    void appendPage(const ResultsPage& page);
    void fetchWanted();

    ResultsReader* m_reader;
    std::optional<ResultsPlace> m_place;
    QVector<ResultsRow> m_rows;
    bool m_loaded = false;
    bool m_atEnd = true;
    bool m_waiting = false;
    bool m_pageAsked = false; // a page (not a first one) is asked for
    bool m_beginning = false; // a reading's first page is asked for
    bool m_counting = false;  // grade counts are asked for
    int m_wantedRow = -1;     // fetchUpTo() reads on to this row
    PagePosition m_position;
    RunSelection m_covered;
    StatisticsFilter m_filter;
    StatisticsOrder m_order;
};

} // namespace cb
