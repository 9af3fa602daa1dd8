#pragma once

#include "database.h"
#include "labclient.h"
#include "labsettings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace cb::quiz {

// A run started on the lab's server and answered on this PC: its id, one choice per question (1
// to 5 for A to E, 0 for none) and the tag that lets the server take the run with exactly these
// choices (lab::runTag(), made while Test holds the run's secret in memory). The queue keeps no
// secret: what it keeps can send the run only as it was answered, and once. secret is only that
// of a run an earlier version queued.
struct LabRun
{
    QString runId;
    QList<int> choices;
    QString tag;
    QString secret;
};

// Refusals after which a queued run is set aside instead of being sent again.
constexpr int kLabRunTries = 3;

// The runs waiting for the lab's server in the results database file (table LabRuns, made when
// missing): added before they are sent, removed once the server has stored them. Nothing on the
// PC grades them; the server does when they reach it.
class LabQueue
{
public:
    static QString table();
    // Makes the table when it is missing.
    static bool ensureTable(const QSqlDatabase& database, QString* error = nullptr);
    // Keeps run id, choices and tag (never a secret).
    static bool add(const QSqlDatabase& database, const LabRun& run, QString* error = nullptr);
};

// Sends the runs waiting in the queue of a results database to the lab's server, oldest first,
// each with submit_run, then asks its grade; a run leaves the queue once the server has stored it
// (or says it stored it before), so each is graded exactly once. Runs an earlier version queued
// with their secret are sent with the tag made from it. A run the server refuses stays and counts a try;
// after kLabRunTries it is set aside (kept, never sent again). A server that cannot be reached
// ends the sending. Holds connections of its own: make and use it on one thread.
class LabForwarder
{
public:
    LabForwarder(lab::Settings settings, QString localPath);
    // Asked between runs and while a call waits for the server: true ends the sending at once,
    // the runs not yet stored left waiting.
    void setStop(std::function<bool()> stop) { m_stop = std::move(stop); }
    // How long the sending waits for a server that is busy or slow to take it (lab::Client's
    // patience); 0 tries once.
    void setPatience(int ms) { m_patienceMs = ms; }
    // True when nothing is left waiting. On false *error says why in Russian, naming the server or
    // the lab setting. *forwarded gets the runs stored.
    bool forwardQueued(int* forwarded = nullptr, QString* error = nullptr);
    // The grades the server gave the runs sent by the last forwardQueued(), by run id.
    const QHash<QString, lab::RunGrade>& grades() const { return m_grades; }
    // Runs refused by the server, by run id, with its reason (the last forwardQueued()).
    const QHash<QString, QString>& refused() const { return m_refused; }
    // Runs waiting (set-aside ones not counted); -1 when the local database cannot tell.
    int queuedCount();
    int setAsideCount();
    // Whether the run still waits (true too when the local database cannot tell).
    bool isQueued(const QString& runId);

private:
    bool connectLocal(QString* error);
    int count(const QString& where);
    void remove(const QString& runId);
    void countRefusal(const QString& runId, const QString& reason);

    lab::Settings m_settings;
    QString m_localPath;
    db::Connection m_local;
    QHash<QString, lab::RunGrade> m_grades;
    QHash<QString, QString> m_refused;
    std::function<bool()> m_stop;
    int m_patienceMs = 0;
};

} // namespace cb::quiz
