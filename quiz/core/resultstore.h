#pragma once

#include "database.h"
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

// Sends the results waiting in the local queue of a results database to the lab's server, oldest
// first, each in one server transaction with its answers; a result leaves the queue only once the
// server has committed it. The server keys results by the RunId made on the PC, so a result sent
// twice (by two programs, or again after a failure between the commit and the queue's clean-up)
// is stored once. Holds connections of its own: make and use it on one thread.
class LabForwarder
{
public:
    LabForwarder(lab::Settings settings, QString localPath);
    // Sends every queued result: true when the queue is empty then. A server that cannot be
    // reached ends the sending; a result the server refuses stays queued and the others are sent.
    // On false *error says why in Russian, naming the server or the lab setting. *forwarded gets
    // the results sent.
    bool forwardQueued(int* forwarded = nullptr, QString* error = nullptr);
    // Results waiting in the queue; -1 when the local database cannot tell.
    int queuedCount();
    // Whether the result is still waiting (true too when the local database cannot tell).
    bool isQueued(const QString& runId);

private:
    bool connectLocal(QString* error);
    bool connectServer(QString* error);
    bool sendOne(const QString& runId, QString* error);

    lab::Settings m_settings;
    QString m_localPath;
    db::Connection m_local;
    db::Connection m_server;
};

// The results database of the test program: one connection with the tables Menu (ordered by
// CompanyID), Labs and Statistics, open for the whole run.
//
// In a lab (a lab setting is given) results go to the lab's server instead: each result is first
// written into the local queue tables (made when missing) and then sent with everything queued
// before it. One the server cannot take (unreachable, refused, or the lab setting is damaged)
// stays queued; the store still succeeds and notice() says where the result is.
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

    // Stores into the lab's server from now on; settings.present must be true (a damaged setting
    // queues every result). Call before open(), which then also makes the queue tables.
    void useLab(const lab::Settings& settings);
    bool isLab() const { return m_lab.present; }
    // What the student should be told about the last store, when a result was kept on this PC
    // instead of the server; empty otherwise. takeNotice() empties it.
    QString notice() const { return m_notice; }
    QString takeNotice() { return std::exchange(m_notice, QString()); }

    // Posts exactly one row into Statistics and the row's answers into Answers, in one
    // transaction: on failure nothing is stored and *error holds the reason. A count of correct
    // answers outside 0 to 50 is refused, and so are answers with a question outside 1 to 50,
    // a question given twice, or a choice or key outside 0 to 5.
    bool store(const ResultRow& row, QString* error = nullptr);

    // For tests: called inside the store's transaction, after the Statistics row is written and
    // before its answers are.
    void setAfterStatisticsHook(std::function<void()> hook) { m_afterStatistics = std::move(hook); }

    // Names of the local queue tables.
    static QString queueTable();
    static QString queueAnswersTable();

private:
    bool ensureAnswersTable(QString* error);
    bool ensureQueueTables(QString* error);
    // Queues one result under runId: the Statistics columns and values store() has made, and its answers.
    bool queueRow(const QString& runId, const QStringList& fields, const QVariantList& values,
                  const QList<GivenAnswer>& answers, QString* error);

    db::Connection m_connection;
    std::unique_ptr<db::Dataset> m_menu;
    std::unique_ptr<db::Dataset> m_labs;
    std::unique_ptr<db::Dataset> m_statistics;
    QString m_openError;
    std::function<void()> m_afterStatistics;
    lab::Settings m_lab;
    std::unique_ptr<LabForwarder> m_forwarder;
    QString m_notice;
};

} // namespace cb::quiz
