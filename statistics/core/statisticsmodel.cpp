/*
 * Table model for the statistics grid, fed page by page by a ResultsReader that works
 * asynchronously. reload() and readAgain() start a reading whose first page arrives in onBegun.
 * After that, views pull one further page at a time through fetchMore(), continuing from
 * m_position within m_covered. The flags m_beginning, m_pageAsked and m_counting mark the requests
 * still outstanding, and setWaiting combines them into one waiting signal. m_loaded and m_atEnd
 * gate canFetchMore(), and fetchUpTo() keeps fetching pages until a wanted row exists.
 */
#include "statisticsmodel.h"

#include "messages.h"
#include "resultsreader.h"
#include "storeddate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace cb {

StatisticsModel::StatisticsModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_reader(new ResultsReader(this))
{
    connect(m_reader, &ResultsReader::begun, this, &StatisticsModel::onBegun);
    connect(m_reader, &ResultsReader::pageRead, this, &StatisticsModel::onPageRead);
    connect(
        m_reader, &ResultsReader::failed, this,
        [this](quint64 reading, ResultsReader::Request request, const QString& error, StoreFailure failure) {
            // A failure from a reading that has since been replaced is ignored.
            if (reading != m_reader->reading())
                return;
            // A failed grade count ends only the counting; the rows and the reading stay.
            if (request == ResultsReader::Request::Count) {
                m_counting = false;
                setWaiting(m_beginning || m_pageAsked);
                emit countFailed(error);
                return;
            }
            onFailed(reading, error, failure);
        });
    connect(m_reader, &ResultsReader::gradesCounted, this,
            [this](quint64, const RunSelection& rows, const GradeCounts& counts) {
                m_counting = false;
                setWaiting(m_beginning || m_pageAsked);
                emit gradesCounted(rows, counts);
            });
}

StatisticsModel::~StatisticsModel() = default;

void StatisticsModel::setWaiting(bool waiting)
{
    // Emits only when the state actually changes.
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged(waiting);
}

void StatisticsModel::stop()
{
    m_reader->stop();
    m_beginning = m_pageAsked = m_counting = false;
    m_wantedRow = -1;
    // With nothing loaded, m_atEnd is set so that canFetchMore stays false.
    if (!m_loaded)
        m_atEnd = true;
    setWaiting(false);
}

void StatisticsModel::clear()
{
    // Stops first, so no page from the old reading arrives after the reset.
    stop();
    beginResetModel();
    m_rows.clear();
    m_loaded = false;
    m_atEnd = true;
    m_position = {};
    endResetModel();
}

void StatisticsModel::reload(const ResultsPlace& place)
{
    m_place = place;
    readAgain();
}

// Without a place nothing happens. m_loaded stays as it was, so the old rows remain shown until
// onBegun replaces them. A running grade count is dropped too.
void StatisticsModel::readAgain()
{
    if (!m_place)
        return;
    // Whatever was asked before is out of date now.
    m_reader->stop();
    m_pageAsked = m_counting = false;
    m_beginning = true;
    m_reader->begin(*m_place, m_filter, m_order, pageSize);
    setWaiting(true);
}

void StatisticsModel::onBegun(quint64, const RunSelection& covered, const ResultsPage& page)
{
    beginResetModel();
    m_rows = page.rows;
    m_covered = covered;
    m_position = page.next;
    m_atEnd = page.atEnd;
    m_loaded = true;
    endResetModel();
    // Views ask for more while they take in the rows: one page at a time, so not before they are in.
    m_beginning = false;
    emit readingBegun();
    emit rowsArrived();
    emit shownRowsChanged();
    // Carries out a fetchUpTo that was asked for before the first page came.
    fetchWanted();
    // Once the rows are taken in: what they asked for keeps the model waiting without a break.
    setWaiting(m_beginning || m_pageAsked || m_counting);
}

void StatisticsModel::onPageRead(quint64, const ResultsPage& page)
{
    appendPage(page);
    m_pageAsked = false;
    emit rowsArrived();
    fetchWanted();
    setWaiting(m_beginning || m_pageAsked || m_counting);
}

// The position and m_atEnd are updated even for an empty page. An empty page inserts nothing,
// since its last row index would be below its first. With 100 rows and 50 new ones, rows 100 to
// 149 are inserted.
void StatisticsModel::appendPage(const ResultsPage& page)
{
    m_position = page.next;
    m_atEnd = page.atEnd;
    if (page.rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + page.rows.size() - 1);
    m_rows += page.rows;
    endInsertRows();
}

void StatisticsModel::onFailed(quint64, const QString& error, StoreFailure failure)
{
    if (m_beginning) {
        // The reading could not begin: nothing it would show is known.
        m_beginning = false;
        // clear() calls stop(), which also sets m_atEnd and ends the waiting.
        clear();
        emit readingFailed(error, failure == StoreFailure::PasswordRefused);
        emit shownRowsChanged();
        return;
    }
    // The rows read so far stay; the reading ends here.
    m_pageAsked = false;
    m_atEnd = true;
    m_wantedRow = -1;
    // Waiting stays on only while a grade count is still outstanding.
    setWaiting(m_counting);
    emit fetchFailed(error);
}

void StatisticsModel::setFilter(const StatisticsFilter& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    // A new reading starts only when one exists or is starting; otherwise the filter waits for the
    // next reload.
    if (m_loaded || m_beginning)
        readAgain();
    else
        emit shownRowsChanged();
}

void StatisticsModel::setOrder(const StatisticsOrder& order)
{
    if (order == m_order)
        return;
    m_order = order;
    if (m_loaded || m_beginning)
        readAgain();
    else
        emit shownRowsChanged();
}

void StatisticsModel::sort(int column, Qt::SortOrder order)
{
    StatisticsOrder wanted;
    // A column out of range, such as -1 when the header's sort is cleared, gives a
    // default-constructed order.
    if (column >= 0 && column < ColumnCount) {
        wanted.column = column;
        wanted.descending = order == Qt::DescendingOrder;
    }
    setOrder(wanted);
}

RunSelection StatisticsModel::shownSelection() const
{
    // The key bound of the current reading, with the current filter.
    RunSelection rows = m_covered;
    rows.filter = m_filter;
    return rows;
}

void StatisticsModel::countGrades()
{
    if (!m_loaded)
        return;
    m_counting = true;
    m_reader->countGrades(shownSelection());
    setWaiting(true);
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
    // Only the display and edit roles have data. The edit role returns the stored value unchanged.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const ResultsRow& row = m_rows.at(index.row());
    const QVariant& value = row.values.at(size_t(index.column()));
    // A late row's Data is shown with the late mark even when the date is NULL; the mark then has
    // empty date text.
    if (index.column() == Data && role == Qt::DisplayRole && row.late)
        return msg::text(msg::Id::StatisticsLateMark).arg(value.isNull() ? QString() : dateText(value));
    if (index.column() == Data && role == Qt::DisplayRole && !value.isNull())
        return dateText(value);
    return value;
}

bool StatisticsModel::canFetchMore(const QModelIndex& parent) const
{
    // At most one page is asked for at a time, and none while a reading is beginning.
    return !parent.isValid() && m_loaded && !m_atEnd && !m_pageAsked && !m_beginning;
}

void StatisticsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    m_pageAsked = true;
    m_reader->readPage(m_covered, m_order, m_position, pageSize);
    setWaiting(true);
}

void StatisticsModel::fetchUpTo(int row)
{
    // Kept until the row exists or the reading ends. For row 250 with pages of 100 rows, pages are
    // fetched at 100 and 200 rows, and the wish ends at 300.
    m_wantedRow = row;
    fetchWanted();
}

void StatisticsModel::fetchWanted()
{
    if (m_wantedRow < 0)
        return;
    if (rowCount() > m_wantedRow || m_atEnd) {
        m_wantedRow = -1;
        return;
    }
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
        // Stored text that parses to a date alone is shown as a date. Text that parses to no valid
        // date or time is shown as it is stored.
        const QVariant parsed = parseStoredDate(stored.toString().trimmed());
        if (parsed.typeId() == QMetaType::QDate)
            return locale.toString(parsed.toDate(), QLocale::ShortFormat);
        dateTime = parsed.toDateTime();
        if (!dateTime.isValid())
            return stored.toString();
    }
    // A time of exactly midnight is shown as the date alone.
    if (dateTime.time() == QTime(0, 0))
        return locale.toString(dateTime.date(), QLocale::ShortFormat);
    return locale.toString(dateTime, QLocale::ShortFormat);
}

QStringList StatisticsModel::dateTextSamples()
{
    QStringList samples;
    // Every month name and every weekday name; two-digit days and hours, morning and evening.
    for (int month = 1; month <= 12; ++month) {
        // Days 22 to 28 are seven days in a row, so every weekday name appears. This gives 12 × 7
        // × 3 = 252 samples.
        for (int day = 22; day <= 28; ++day) {
            const QDate date(2028, month, day);
            samples << dateText(date) << dateText(QDateTime(date, QTime(10, 58, 58)))
                    << dateText(QDateTime(date, QTime(22, 58, 58)));
        }
    }
    return samples;
}

} // namespace cb
