#include "labclient.h"

#include "messages.h"
#include "servererror.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QThread>

#include <libpq-fe.h>

#include <cerrno>
#include <poll.h>

namespace cb::lab {

QString sessionOptions(int statementMs, bool newerServer)
{
    // A holder of the storing role's password may give the role defaults (ALTER ROLE ... SET)
    // that would stop every PC: read-only transactions, tiny time-outs, another search path.
    // Settings of the startup packet rank above the role's, so these hold in every session.
    // An error stays an error (exit_on_error would end the session at the first refusal, and
    // with it the sending of a queue); a library to load at the session's start that does not
    // exist would turn every login away (an empty entry loads nothing).
    return QStringLiteral("-c default_transaction_read_only=off -c transaction_read_only=off "
                          "-c statement_timeout=%1 -c lock_timeout=0 "
                          "-c idle_in_transaction_session_timeout=0 -c idle_session_timeout=0 "
                          "-c search_path=pg_catalog -c array_nulls=on "
                          "-c default_transaction_isolation=read\\ committed "
                          "-c synchronous_commit=on -c client_min_messages=error "
                          "-c exit_on_error=off -c local_preload_libraries=, "
                          "-c TimeZone=UTC -c DateStyle=ISO -c IntervalStyle=postgres "
                          "-c standard_conforming_strings=on -c bytea_output=hex")
               .arg(statementMs) +
           (newerServer ? QStringLiteral(" -c transaction_timeout=0") : QString());
}

struct Client::Connection
{
    PGconn* pg = nullptr;
    ~Connection()
    {
        if (pg)
            PQfinish(pg);
    }
};

namespace {
// How often a wait for the server asks the caller's stop test.
constexpr qint64 kStopCheckMs = 50;
// A patient connection not made by then is told as a wait.
constexpr qint64 kSlowConnectMs = 1500;

// Waits until the socket is ready for events or the deadline passes: false at the deadline, when
// stop says so, or on a failure of poll itself.
bool waitSocket(PGconn* pg, short events, const QDeadlineTimer& deadline, const std::function<bool()>& stop)
{
    const int fd = PQsocket(pg);
    if (fd < 0)
        return false;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || (stop && stop()))
            return false;
        const qint64 step = stop ? kStopCheckMs : 1000 * 60;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(left < 0 ? step : qMin(left, step)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

QString pgText(const char* text)
{
    return QString::fromUtf8(text).trimmed();
}

} // namespace

QString choicesText(const QList<int>& choices)
{
    QStringList parts;
    for (int c : choices)
        parts << QString::number(c >= 1 && c <= 5 ? c : 0);
    return parts.join(QLatin1Char(','));
}

QString runTag(const QString& runId, const QString& secret, const QList<int>& choices)
{
    const QByteArray key = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray message = (runId.toLower() + QLatin1Char(':') + choicesText(choices)).toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex());
}

Client::Client(db::ServerLogin login, int connectMs, int statementMs)
    : m_login(std::move(login))
    , m_connectMs(connectMs)
    , m_statementMs(statementMs)
{}

Client::~Client() = default;

bool Client::fail(CallError* error, Outcome outcome, const QString& message, const QString& state)
{
    if (error)
        *error = {outcome, message, state};
    return false;
}

bool Client::notAnswered(CallError* error)
{
    m_conn.reset();
    m_timedOut = true;
    if (m_stop && m_stop())
        return fail(error, Outcome::Canceled, {});
    return fail(error, Outcome::Unreachable, msg::text(msg::Id::LabServerTimedOut).arg(m_login.serverName()));
}

bool Client::isConnected() const
{
    return m_conn && m_conn->pg && PQstatus(m_conn->pg) == CONNECTION_OK;
}

void Client::disconnect()
{
    m_conn.reset();
}

void Client::setPatience(int deadlineMs, std::function<void()> waiting)
{
    m_patienceMs = deadlineMs;
    m_waiting = std::move(waiting);
}

bool Client::connect(CallError* error)
{
    if (isConnected())
        return true;
    const QDeadlineTimer deadline(qMax(0, m_patienceMs));
    int pauseMs = 250;
    for (;;) {
        CallError failure;
        if (connectOnce(&failure, deadline))
            return true;
        // Half to one and a half times the pause, doubling up to 4 s.
        const int waitMs = pauseMs / 2 + int(QRandomGenerator::global()->bounded(pauseMs + 1));
        // Busy, or too slow to answer (a whole lab connecting at once); one that turns the
        // connection away at once is told at once.
        if ((failure.outcome != Outcome::ServerFull &&
             !(failure.outcome == Outcome::Unreachable && m_timedOut)) ||
            deadline.remainingTime() <= waitMs) {
            if (error)
                *error = failure;
            return false;
        }
        if (m_waiting)
            m_waiting();
        const QDeadlineTimer pause(waitMs);
        while (!pause.hasExpired()) {
            if (m_stop && m_stop())
                return fail(error, Outcome::Canceled, {});
            QThread::msleep(ulong(qMin<qint64>(kStopCheckMs, qMax<qint64>(1, pause.remainingTime()))));
        }
        pauseMs = qMin(pauseMs * 2, 4000);
    }
}

bool Client::connectOnce(CallError* error, const QDeadlineTimer& patience)
{
    m_timedOut = false;
    m_conn = std::make_unique<Connection>();
    const QByteArray host = m_login.host.toUtf8();
    const QByteArray port = QByteArray::number(m_login.port);
    const QByteArray dbname = m_login.database.toUtf8();
    const QByteArray user = m_login.role.toUtf8();
    const QByteArray password = m_login.password.toUtf8();
    const QByteArray options = sessionOptions(m_statementMs, m_newerServer).toUtf8();
    const QByteArray timeout = QByteArray::number(qMax(1, (m_connectMs + 999) / 1000));
    const char* keys[] = {"host",
                          "port",
                          "dbname",
                          "user",
                          "password",
                          "options",
                          "client_encoding",
                          "connect_timeout",
                          "application_name",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          nullptr};
    const char* values[] = {host.constData(),
                            port.constData(),
                            dbname.constData(),
                            user.constData(),
                            password.constData(),
                            options.constData(),
                            "UTF8",
                            timeout.constData(),
                            "coursebook",
                            "1",
                            "5",
                            "2",
                            "3",
                            nullptr};
    const QString server = m_login.serverName();
    m_conn->pg = PQconnectStartParams(keys, values, 0);
    // The server's refusal of the login comes with its SQLSTATE, whatever language it speaks.
    if (m_conn->pg)
        PQsetErrorVerbosity(m_conn->pg, PQERRORS_VERBOSE);
    if (!m_conn->pg || PQstatus(m_conn->pg) == CONNECTION_BAD) {
        const QString details = m_conn->pg ? pgText(PQerrorMessage(m_conn->pg)) : QString();
        m_conn.reset();
        return fail(error, Outcome::Unreachable,
                    msg::withDetails(msg::text(msg::Id::LabServerUnreachable).arg(server), details));
    }
    // A busy server takes connections in the order they came, one after another: a patient client
    // keeps its place in that queue until its patience ends rather than leaving and coming back
    // (the server would still pay for the connection it left).
    const QDeadlineTimer deadline(qMax<qint64>(m_connectMs, patience.remainingTime()));
    const QDeadlineTimer slow(kSlowConnectMs);
    bool told = !m_waiting || patience.remainingTime() <= 0;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const bool untilSlow = !told && slow.deadline() < deadline.deadline();
        if (!waitSocket(m_conn->pg, state == PGRES_POLLING_READING ? POLLIN : POLLOUT,
                        untilSlow ? slow : deadline, m_stop)) {
            if (untilSlow && slow.hasExpired() && !(m_stop && m_stop())) {
                told = true;
                m_waiting();
                continue;
            }
            return notAnswered(error);
        }
        state = PQconnectPoll(m_conn->pg);
    }
    if (state == PGRES_POLLING_FAILED) {
        const QString details = pgText(PQerrorMessage(m_conn->pg));
        const QString sqlState = db::loginMessageState(details);
        const bool needsPassword = PQconnectionNeedsPassword(m_conn->pg);
        m_conn.reset();
        if (needsPassword || sqlState.startsWith(QLatin1String("28")))
            return fail(error, Outcome::PasswordRefused,
                        msg::text(msg::Id::LabServerPasswordRefused).arg(server, m_login.role), sqlState);
        if (sqlState == QLatin1String("3D000"))
            return fail(error, Outcome::NoDatabase,
                        msg::text(msg::Id::LabServerNoDatabase).arg(server, m_login.database), sqlState);
        // Too many connections: to the server, to the database or for the role.
        if (sqlState == QLatin1String("53300"))
            return fail(error, Outcome::ServerFull, msg::text(msg::Id::LabServerFull).arg(server), sqlState);
        return fail(error, Outcome::Unreachable,
                    msg::withDetails(msg::text(msg::Id::LabServerUnreachable).arg(server), details),
                    sqlState);
    }
    if (!m_newerServer && PQserverVersion(m_conn->pg) >= 170000) {
        // Once more, with the newer server's settings too.
        m_newerServer = true;
        m_conn.reset();
        return connectOnce(error, patience);
    }
    return true;
}

bool Client::exec(const QString& sql, const QStringList& params, QList<QStringList>* rows, CallError* error)
{
    if (rows)
        rows->clear();
    if (!connect(error))
        return false;
    const QString server = m_login.serverName();
    PGconn* pg = m_conn->pg;
    std::vector<QByteArray> bytes;
    std::vector<const char*> values;
    bytes.reserve(params.size());
    for (const QString& p : params) {
        bytes.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    const auto broken = [&](const QString& details) {
        m_conn.reset();
        return fail(error, Outcome::Unreachable,
                    msg::withDetails(msg::text(msg::Id::LabServerUnreachable).arg(server), details));
    };
    const QDeadlineTimer deadline(m_statementMs + 2000);
    if (!PQsendQueryParams(pg, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        return broken(pgText(PQerrorMessage(pg)));
    PQsetnonblocking(pg, 1);
    for (;;) {
        const int flushed = PQflush(pg);
        if (flushed < 0)
            return broken(pgText(PQerrorMessage(pg)));
        if (flushed == 0)
            break;
        if (!waitSocket(pg, POLLOUT | POLLIN, deadline, m_stop))
            return notAnswered(error);
        if (!PQconsumeInput(pg))
            return broken(pgText(PQerrorMessage(pg)));
    }
    bool ok = true;
    CallError failure;
    for (;;) {
        while (PQisBusy(pg)) {
            if (!waitSocket(pg, POLLIN, deadline, m_stop))
                return notAnswered(error);
            if (!PQconsumeInput(pg))
                return broken(pgText(PQerrorMessage(pg)));
        }
        PGresult* result = PQgetResult(pg);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            if (rows) {
                for (int r = 0; r < PQntuples(result); ++r) {
                    QStringList row;
                    for (int c = 0; c < PQnfields(result); ++c)
                        row << (PQgetisnull(result, r, c) ? QString()
                                                          : QString::fromUtf8(PQgetvalue(result, r, c)));
                    rows->append(row);
                }
            }
        } else if (ok) {
            ok = false;
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            const QString details = pgText(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
            failure = {Outcome::Refused,
                       msg::withDetails(msg::text(msg::Id::LabServerRefusedCall).arg(server), details),
                       QString::fromLatin1(state ? state : "")};
            // A cut connection or a server going down is no answer to the call.
            if (PQstatus(pg) != CONNECTION_OK || failure.sqlState.startsWith(QLatin1String("08")) ||
                failure.sqlState.startsWith(QLatin1String("57P")) ||
                failure.sqlState == QLatin1String("57014"))
                failure.outcome = Outcome::Unreachable;
        }
        PQclear(result);
    }
    if (PQstatus(pg) != CONNECTION_OK)
        m_conn.reset();
    if (!ok) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

bool Client::startRun(const QString& fio, RunStart* run, CallError* error)
{
    QList<QStringList> rows;
    if (!exec(QStringLiteral("select run_id::text, secret, array_to_json(titles)::text "
                             "from lab.start_run($1::text)"),
              {fio.isNull() ? QStringLiteral("") : fio}, &rows, error)) {
        if (error && error->sqlState == QLatin1String("LB005")) {
            error->outcome = Outcome::NoQuestions;
            error->message = msg::text(msg::Id::LabNoQuestions).arg(m_login.serverName());
        }
        return false;
    }
    if (rows.size() != 1 || rows.at(0).size() != 3)
        return fail(error, Outcome::Refused,
                    msg::text(msg::Id::LabServerRefusedCall).arg(m_login.serverName()));
    const QStringList& row = rows.at(0);
    if (row.at(0).isNull())
        return fail(error, Outcome::RunCapReached, msg::text(msg::Id::LabRunCapReached));
    RunStart started;
    started.runId = row.at(0);
    started.secret = row.at(1);
    const QJsonArray titles = QJsonDocument::fromJson(row.at(2).toUtf8()).array();
    for (const QJsonValue& t : titles)
        started.titles << t.toString();
    *run = started;
    return true;
}

bool Client::submitRun(const QString& runId, const QList<int>& choices, const QString& tag, CallError* error)
{
    // Each call is a transaction of its own: the submission is committed when this returns true.
    if (!exec(QStringLiteral("select lab.submit_run($1::uuid, $2::text, $3::text)"),
              {runId, choicesText(choices), tag}, nullptr, error)) {
        if (error && error->sqlState == QLatin1String("LB003"))
            error->outcome = Outcome::AlreadySubmitted;
        return false;
    }
    return true;
}

bool Client::runGrade(const QString& runId, const QString& tag, RunGrade* grade, CallError* error)
{
    QList<QStringList> rows;
    if (!exec(QStringLiteral("select prav, neprav, ocenka from lab.run_grade($1::uuid, $2::text)"),
              {runId, tag}, &rows, error)) {
        if (error && error->sqlState == QLatin1String("LB008"))
            error->outcome = Outcome::NotSubmitted;
        return false;
    }
    if (rows.size() != 1 || rows.at(0).size() != 3)
        return fail(error, Outcome::Refused,
                    msg::text(msg::Id::LabServerRefusedCall).arg(m_login.serverName()));
    if (grade)
        *grade = {rows.at(0).at(0).toInt(), rows.at(0).at(1).toInt(), rows.at(0).at(2).toInt()};
    return true;
}

} // namespace cb::lab
