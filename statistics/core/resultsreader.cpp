/*
 * Runs the reader's requests on a thread of its own. Each public call posts a closure to m_worker,
 * which lives on that thread, and the closure's answer is queued back to this object, where it is
 * emitted as a signal. m_reading numbers the readings, and begin() and stop() raise it. Both the
 * posted work and its answer check the number they were made with against it, so the work and
 * answers of an ended reading are dropped. The store is made, used and freed on the thread only,
 * and its stop test lets a raised number end a call that is already running.
 */
#include "resultsreader.h"

#include <QThread>

namespace cb {

// The worker gets no parent, because Qt cannot move an object that has a parent to another thread;
// the destructor deletes it.
ResultsReader::ResultsReader(QObject* parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("results reader"));
    m_worker->moveToThread(m_thread);
    // The store's connections belong to the thread: they are closed there, as it ends.
    connect(
        m_thread, &QThread::finished, m_worker, [this] { m_store.reset(); }, Qt::DirectConnection);
    m_thread->start();
}

ResultsReader::~ResultsReader()
{
    // Setting m_closing and raising the number make the store's stop test true, so a call in
    // progress ends soon; wait() returns only after the finished handler has freed the store on
    // the thread.
    m_closing = true;
    ++m_reading;
    m_thread->quit();
    m_thread->wait();
    // Deleted only after wait(), once nothing runs on the thread.
    delete m_worker;
}

void ResultsReader::post(std::function<void(quint64)> work)
{
    // Read on the caller's thread, so the work belongs to the reading current at the request. For
    // example, readPage() after begin() returned 5 posts with 5; a stop() before the work runs
    // makes the number 6, and the work is skipped.
    const quint64 reading = m_reading.load();
    QMetaObject::invokeMethod(
        m_worker,
        [this, reading, work = std::move(work)] {
            if (!m_closing && reading == m_reading.load())
                work(reading);
        },
        Qt::QueuedConnection);
}

void ResultsReader::answer(quint64 reading, std::function<void()> emitIt)
{
    // Queued to this object: an answer to a reader that is gone is dropped with its events.
    QMetaObject::invokeMethod(
        this,
        [this, reading, emitIt = std::move(emitIt)] {
            // Checked again here, so a reading ended after the work ran still gets no answer.
            if (reading == m_reading.load())
                emitIt();
        },
        Qt::QueuedConnection);
}

ResultsStore* ResultsReader::storeFor(quint64 reading)
{
    // Each request sets the stop test anew with its own number, so a call in progress ends once a
    // later begin() or stop() raises the number.
    if (m_store)
        m_store->setStop([this, reading] { return m_closing || reading != m_reading.load(); });
    return m_store.get();
}

quint64 ResultsReader::begin(const ResultsPlace& place, const StatisticsFilter& filter,
                             const StatisticsOrder& order, int limit)
{
    // Raised before posting, so the work below carries the new number and every request queued
    // earlier is stale.
    ++m_reading;
    post([this, place, filter, order, limit](quint64 reading) {
        // A new store is made only when the place changes; otherwise open() reconnects the kept
        // one.
        if (!m_store || m_storePlace != place) {
            m_store = makeResultsStore(place);
            m_storePlace = place;
        }
        ResultsStore* store = storeFor(reading);
        QString error;
        ResultsPage page;
        RunSelection covered;
        bool ok = store->open(&error);
        if (ok) {
            covered = store->coveredRows(filter);
            ok = store->readPage(covered, order, {}, limit, &page, &error);
        }
        // A call ended by the stop test gets no answer at all.
        const StoreFailure failure = store->lastFailure();
        if (ok)
            answer(reading, [this, reading, covered, page] { emit begun(reading, covered, page); });
        else if (failure != StoreFailure::Stopped)
            answer(reading,
                   [this, reading, error, failure] { emit failed(reading, Request::Begin, error, failure); });
    });
    return m_reading.load();
}

void ResultsReader::readPage(const RunSelection& rows, const StatisticsOrder& order,
                             const PagePosition& position, int limit)
{
    post([this, rows, order, position, limit](quint64 reading) {
        ResultsStore* store = storeFor(reading);
        // Before any begin() has run on the thread there is no store, and the request is dropped
        // unanswered.
        if (!store)
            return;
        QString error;
        ResultsPage page;
        if (store->readPage(rows, order, position, limit, &page, &error))
            answer(reading, [this, reading, page] { emit pageRead(reading, page); });
        else if (store->lastFailure() != StoreFailure::Stopped)
            answer(reading, [this, reading, error, failure = store->lastFailure()] {
                emit failed(reading, Request::Page, error, failure);
            });
    });
}

void ResultsReader::countGrades(const RunSelection& rows)
{
    post([this, rows](quint64 reading) {
        ResultsStore* store = storeFor(reading);
        if (!store)
            return;
        QString error;
        GradeCounts counts;
        if (store->countGrades(rows, &counts, &error))
            answer(reading, [this, reading, rows, counts] { emit gradesCounted(reading, rows, counts); });
        else if (store->lastFailure() != StoreFailure::Stopped)
            answer(reading, [this, reading, error, failure = store->lastFailure()] {
                emit failed(reading, Request::Count, error, failure);
            });
    });
}

void ResultsReader::stop()
{
    ++m_reading;
}

} // namespace cb
