#pragma once

#include "resultsstore.h"

#include <memory>

namespace cb {

class ResultsFile;

// The results in a file (Data/Base.mdb): the table is checked through the Qt connection, and read
// through the file's own SQLite connection (resultsfile.h), which compares names as the server
// does and streams millions of values fast.
class FileResultsStore : public ResultsStore
{
public:
    explicit FileResultsStore(QString path);
    ~FileResultsStore() override;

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
    bool fileFailed(QString* error);

    QString m_path;
    db::Connection m_connection;
    std::unique_ptr<ResultsFile> m_file;
    std::function<bool()> m_stop;
    // Pages follow the row key when the table has one, else the row count read so far.
    bool m_byRowid = true;
    qint64 m_lastKey = 0; // the highest row key at open()
};

} // namespace cb
