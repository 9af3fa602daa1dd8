#pragma once

#include "database.h"

#include <QDate>
#include <QString>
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

    // Connects and opens the three tables in that order. On failure the steps after the failing
    // one are skipped, *error holds the database's text and storing will fail.
    bool open(const QString& path, QString* error = nullptr);
    bool isStatisticsOpen() const;

    // Posts exactly one row into Statistics; on failure nothing is stored and *error holds the
    // reason. A count of correct answers outside 0 to 50 is refused.
    bool store(const ResultRow& row, QString* error = nullptr);

private:
    db::Connection m_connection;
    std::unique_ptr<db::Dataset> m_menu;
    std::unique_ptr<db::Dataset> m_labs;
    std::unique_ptr<db::Dataset> m_statistics;
    QString m_openError;
};

} // namespace cb::quiz
