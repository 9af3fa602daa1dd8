#pragma once

#include "database.h"
#include "question.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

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
};

} // namespace cb::quiz
