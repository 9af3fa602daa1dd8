#pragma once

#include "resultsstore.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

namespace cb {

// Reads the results for a window on a thread of its own, so that the window never waits for a
// file or a server: requests are queued to the thread, and answers come back as signals on the
// thread that made the reader. A reading begins with begin(); every request belongs to the
// reading current when it was made, and a new reading (or stop()) ends the requests of the one
// before at once, whatever they wait for: their answers never come.
class ResultsReader : public QObject
{
    Q_OBJECT
public:
    enum class Request { Begin, Page, Count };

    explicit ResultsReader(QObject* parent = nullptr);
    // Stops what runs and waits for the thread, which a stop test ends within tens of milliseconds.
    ~ResultsReader() override;

    // Opens the place (connecting unless connected to it already) and reads the first page of
    // the rows the filter takes, in the order given. Returns the new reading's number.
    quint64 begin(const ResultsPlace& place, const StatisticsFilter& filter, const StatisticsOrder& order,
                  int limit);
    // The page after position, of the rows the current reading covers.
    void readPage(const RunSelection& rows, const StatisticsOrder& order, const PagePosition& position,
                  int limit);
    void countGrades(const RunSelection& rows);
    // Ends every request; nothing more is answered until the next begin().
    void stop();
    quint64 reading() const { return m_reading.load(); }

signals:
    // The reading's rows (the filter and the rows there when it began) and its first page.
    void begun(quint64 reading, const cb::RunSelection& covered, const cb::ResultsPage& firstPage);
    void pageRead(quint64 reading, const cb::ResultsPage& page);
    void gradesCounted(quint64 reading, const cb::RunSelection& rows, const cb::GradeCounts& counts);
    void failed(quint64 reading, cb::ResultsReader::Request request, const QString& error,
                cb::StoreFailure failure);

private:
    // Runs work on the thread for the current reading; its answer is sent back only while that
    // reading is still current.
    void post(std::function<void(quint64 reading)> work);
    void answer(quint64 reading, std::function<void()> emitIt);
    ResultsStore* storeFor(quint64 reading); // on the thread

    QThread* m_thread;
    QObject* m_worker; // lives on m_thread
    std::atomic<quint64> m_reading{0};
    std::atomic_bool m_closing{false};
    // Used on the thread only.
    std::unique_ptr<ResultsStore> m_store;
    ResultsPlace m_storePlace;
};

} // namespace cb

Q_DECLARE_METATYPE(cb::RunSelection)
Q_DECLARE_METATYPE(cb::ResultsPage)
Q_DECLARE_METATYPE(cb::GradeCounts)
