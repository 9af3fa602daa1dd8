#pragma once

#include "database.h"
#include "labqueue.h"
#include "labsettings.h"
#include "question.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace cb::quiz {

// The width of the FIO column of Statistics: an identity is stored as its first this many
// characters.
constexpr int kFioLength = 50;

// One test result as it goes into Statistics. Spec and Kurs are not written and stay NULL.
struct ResultRow
{
    QString fio;          // candidate identity, stored as its first kFioLength characters
    int correctCount = 0; // Prav, 0 to 50; NePrav is 50 minus it
    int grade = 0;        // Ocenka
    QDate date;           // Data, a date without a time of day
    // One row each in Answers, tied to the Statistics row; may be empty.
    QList<GivenAnswer> answers = {};
};

// The results database of the test program: one connection with the tables Menu (ordered by
// CompanyID), Labs and Statistics, open for the whole run.
//
// In a lab (a lab setting is given) the server grades and stores every run: this database only
// keeps the runs waiting for the server (LabQueue), and store() refuses.
class ResultsDatabase
{
public:
    ResultsDatabase();
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    // Connects and opens the three tables in that order, then creates the table Answers when the
    // file has none. On failure the steps after the failing one are skipped, *error holds the
    // database's text and storing will fail.
    bool open(const QString& path, QString* error = nullptr);
    bool isStatisticsOpen() const;

    // Lab mode from now on; settings.present must be true. Call before open(), which then also
    // makes the queue table.
    void useLab(const lab::Settings& settings);
    bool isLab() const { return m_lab.present; }
    const lab::Settings& labSettings() const { return m_lab; }
    // Lab mode: keeps an answered run until the server has stored it.
    bool queueLabRun(const LabRun& run, QString* error = nullptr);

    // Posts exactly one row into Statistics and the row's answers into Answers, in one
    // transaction: on failure nothing is stored and *error holds the reason. A count of correct
    // answers outside 0 to 50 is refused, and so are answers with a question outside 1 to 50,
    // a question given twice, or a choice or key outside 0 to 5.
    bool store(const ResultRow& row, QString* error = nullptr);

    // For tests: called inside the store's transaction, after the Statistics row is written and
    // before its answers are.
    void setAfterStatisticsHook(std::function<void()> hook) { m_afterStatistics = std::move(hook); }

private:
    bool ensureAnswersTable(QString* error);

    db::Connection m_connection;
    std::unique_ptr<db::Dataset> m_menu;
    std::unique_ptr<db::Dataset> m_labs;
    std::unique_ptr<db::Dataset> m_statistics;
    QString m_openError;
    std::function<void()> m_afterStatistics;
    lab::Settings m_lab;
};

} // namespace cb::quiz
