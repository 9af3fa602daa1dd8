#pragma once

#include "labclient.h"
#include "resultsstore.h"

namespace cb {

// The results on a lab's server, read as a login through the lab's one client (labclient.h):
// every wait ends at a deadline or when the stop test says so, rows come one at a time, and a
// failure is told by the server's SQLSTATE in the teacher's words.
class ServerResultsStore : public ResultsStore
{
public:
    explicit ServerResultsStore(const db::ServerLogin& login);
    ~ServerResultsStore() override;

    void setStop(std::function<bool()> stop) override;
    bool open(QString* error) override;
    RunSelection coveredRows(const StatisticsFilter& filter) const override;
    bool readPage(const RunSelection& rows, const StatisticsOrder& order, const PagePosition& position,
                  int limit, ResultsPage* page, QString* error) override;
    bool countGrades(const RunSelection& rows, GradeCounts* counts, QString* error) override;
    bool analyse(const RunSelection& rows, QuestionAnalysis* analysis, QString* error) override;
    std::unique_ptr<RowReader> readRows(const RunSelection& rows, const std::optional<StatisticsOrder>& order,
                                        QString* error) override;

private:
    // The failure of a call to the server as the store's.
    bool callFailed(const lab::CallError& failure, QString* error);

    std::unique_ptr<lab::Client> m_client;
    qint64 m_lastKey = 0; // the highest row key at open()
    bool m_hasLate = false;
    bool m_lateKnown = false;
};

} // namespace cb
