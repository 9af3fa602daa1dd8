#pragma once

#include "database.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace cb::lab {

// How a call to the lab's results server ended.
enum class Outcome {
    Done,
    Unreachable,      // no connection, the connection broke, or no answer before the deadline
    ServerFull,       // the server or the role has as many connections as it takes
    PasswordRefused,  // the server refused the login
    NoDatabase,       // no such database on the server
    RunCapReached,    // start_run: too many runs from this address in the last hour
    NoQuestions,      // start_run: no questions are loaded
    AlreadySubmitted, // submit_run: the run was stored before
    NotSubmitted,     // run_grade: the run's submission is not (yet) stored
    Refused,          // the server answered with an error: the call will not succeed as it is
    Canceled,         // the caller's stop test ended the call (no message: nobody waits for it)
};

// A call's failure: what happened and a message in Russian naming the server, with the
// server's own words as a details line where they help.
struct CallError
{
    Outcome outcome = Outcome::Done;
    QString message;
    QString sqlState; // the server's SQLSTATE, when it answered with an error
};

// A new run: its id, the secret that alone can submit it, the titles of its questions in order.
struct RunStart
{
    QString runId;
    QString secret;
    QStringList titles;
};

// What the server graded a run with.
struct RunGrade
{
    int prav = 0;
    int neprav = 0;
    int ocenka = 0;
};

// How long a PC keeps trying a server that is busy or slow to answer (a whole lab starting or
// submitting at once) before it tells the student, saying meanwhile that it waits.
constexpr int kBusyPatienceMs = 12000;

// One connection to a lab's results server through libpq. Every value goes as a bound parameter
// of the extended protocol, so other sessions see only the statement with $1, $2, ...; every wait
// (connecting, sending, the answer) ends at a deadline, so a frozen server makes a call fail, not
// hang. At connect the client sets every session setting it relies on, whatever defaults the
// role was given on the server. Make and use it on one thread.
class Client
{
public:
    // Milliseconds a connection may take to be made, and a statement to be answered.
    explicit Client(db::ServerLogin login, int connectMs = db::kServerConnectTimeout * 1000,
                    int statementMs = db::kServerStatementTimeout * 1000);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Asked every few tens of milliseconds while a call waits for the server: true ends the call
    // at once (Outcome::Canceled) and drops the connection.
    void setStop(std::function<bool()> stop) { m_stop = std::move(stop); }

    // Keeps trying to connect until deadlineMs after the first try: a connection the server is
    // slow to take is waited for until then, and while the server turns connections away as full
    // the client tries again after a time that grows and is drawn at random (so that a whole lab
    // turned away at once does not come back at once). waiting() is called, on the calling
    // thread, when a connection is slow to come and before each wait. Without it (deadlineMs 0) a
    // connection is tried once, for the connection's own time.
    void setPatience(int deadlineMs, std::function<void()> waiting = {});

    // Connects unless connected; a call connects by itself.
    bool connect(CallError* error = nullptr);
    void disconnect();
    bool isConnected() const;
    const db::ServerLogin& login() const { return m_login; }

    bool startRun(const QString& fio, RunStart* run, CallError* error = nullptr);
    // Stores the run's answers (choices: one per question, 1 to 5 for A to E, 0 for none) with
    // the tag runTag() made for them; the server tells no grade here.
    bool submitRun(const QString& runId, const QList<int>& choices, const QString& tag,
                   CallError* error = nullptr);
    // The grade of a run whose answers the server has stored, for the holder of its tag.
    bool runGrade(const QString& runId, const QString& tag, RunGrade* grade, CallError* error = nullptr);

    // Runs one statement with its parameters bound ($1, $2, ...; a null QString is NULL) and
    // gives its rows as text (NULL as a null QString).
    bool exec(const QString& sql, const QStringList& params, QList<QStringList>* rows = nullptr,
              CallError* error = nullptr);

    // A reading whose rows are stepped through one at a time. OneAtATime: they come as the server
    // sends them (libpq's single-row mode), so that no more than one row is held however many
    // there are; Together: the whole result comes at once, which is quicker for a few rows (a
    // page). Each wait ends at the statement's deadline counted from the row before, or when the
    // stop test says so. Until nextRow() gives Done or Failed no other call may be made on this
    // client; a reading given up before its end is ended by disconnect().
    enum class RowStep { Row, Done, Failed };
    enum class RowMode { OneAtATime, Together };
    bool startRows(const QString& sql, const QStringList& params, CallError* error = nullptr,
                   RowMode mode = RowMode::OneAtATime);
    RowStep nextRow(CallError* error = nullptr);
    // The current row's fields: raw text as the server gives it (NUL-terminated, valid until the
    // next step), or as a typed value (whole numbers, reals, booleans, dates and timestamps as
    // such, anything else as text; NULL as a null QVariant).
    int fieldCount() const;
    bool isNull(int field) const;
    const char* text(int field, int* bytes = nullptr) const;
    QVariant value(int field) const;
    enum class FieldType { Integer, Real, Text };
    FieldType fieldType(int field) const;

private:
    struct Connection;
    struct Row;
    // The first failure a result reports, as a call's error.
    CallError resultError(const void* result) const;
    // Sends a statement with its parameters; false when the connection broke meanwhile.
    bool send(const QString& sql, const QStringList& params, const QDeadlineTimer& deadline,
              CallError* error);
    bool broken(CallError* error);
    // One connection tried, waiting for it until the patience's end when that is later than the
    // connection's own time.
    bool connectOnce(CallError* error, const QDeadlineTimer& patience);
    bool fail(CallError* error, Outcome outcome, const QString& message, const QString& state = {});
    // No answer before the deadline, or the call stopped: the connection is dropped.
    bool notAnswered(CallError* error);

    db::ServerLogin m_login;
    int m_connectMs;
    int m_statementMs;
    bool m_newerServer = false; // PostgreSQL 17 or later: one more setting to fix
    std::unique_ptr<Connection> m_conn;
    std::function<bool()> m_stop;
    int m_patienceMs = 0;
    bool m_timedOut = false; // the last connection tried got no answer before its deadline
    std::function<void()> m_waiting;
    std::unique_ptr<Row> m_row; // the current row of a reading
    bool m_reading = false;     // a reading's rows are still coming
};

// A sentence for a teacher for a failed call to the results server as login, chosen by the
// server's SQLSTATE (never by its words) or, without one, by the call's outcome; the server's
// own words follow as a details line.
QString teacherText(const CallError& error, const db::ServerLogin& login);

// The choices as the server takes them and the tag vouches for them: "1,0,3,...".
QString choicesText(const QList<int>& choices);
// The tag that lets a run be submitted with exactly these choices, made while the secret is at
// hand: hex of HMAC-SHA256 over "<run id>:<choices text>", keyed by the SHA-256 of the secret.
// Whoever holds it can send the run only as it was answered; it gives nothing else away.
QString runTag(const QString& runId, const QString& secret, const QList<int>& choices);

// The session settings the client fixes at connect, as the startup packet's options; newerServer
// adds those of PostgreSQL 17 and later (an older server refuses a setting it does not know).
QString sessionOptions(int statementMs, bool newerServer = false);

} // namespace cb::lab
