/*
 * Talks to the lab PostgreSQL server through libpq's non-blocking calls, so that every wait can
 * end at a deadline or when the caller's stop test says so. connect retries a busy or slow server
 * with jittered back-off within the patience set by setPatience. Each try is a connectOnce, which
 * forces fixed session settings through the startup options and sorts login failures by SQLSTATE.
 * exec runs one parameterised statement and gathers all its rows as text, while startRows and
 * nextRow stream rows one by one for the field readers. startRun, submitRun and runGrade sit on
 * exec, and teacherText turns a CallError into a sentence for a teacher.
 */
#include "labclient.h"

#include "messages.h"
#include "servererror.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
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

// statementMs becomes statement_timeout in milliseconds. For example, (5000, true) puts
// statement_timeout=5000 in the text and ends it with -c transaction_timeout=0, a setting known
// only to servers from version 17. The backslash keeps "read committed" one word in libpq's
// space-separated options.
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
    // Owns the libpq connection, and destroying it closes the connection with PQfinish. Every
    // m_conn.reset() in this file therefore also ends the server session.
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
        // remainingTime is 0 once the deadline has passed and negative for a deadline that never
        // expires. Polling runs in 50 ms slices when there is a stop test, so it is asked about
        // twenty times a second, and in one-minute slices otherwise. A poll interrupted by a
        // signal (EINTR) just loops.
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
    // libpq's messages end in a newline; trimming keeps only their words for the details line.
    return QString::fromUtf8(text).trimmed();
}

} // namespace

QString choicesText(const QList<int>& choices)
{
    // Each choice outside 1..5 is written as 0, so {3, 7, 1} gives "3,0,1" and an empty list gives
    // empty text.
    QStringList parts;
    for (int c : choices)
        parts << QString::number(c >= 1 && c <= 5 ? c : 0);
    return parts.join(QLatin1Char(','));
}

QString runTag(const QString& runId, const QString& secret, const QList<int>& choices)
{
    // Computes an HMAC-SHA256, in hex, over the lower-cased runId, a colon and the choices text,
    // keyed with the SHA-256 of the secret. For example, run AB with choices {2,4} signs "ab:2,4",
    // and the tag is the same whatever case the run id is written in.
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

// Always returns false, so callers can write return fail(...); the error is filled in only when
// one was asked for.
bool Client::fail(CallError* error, Outcome outcome, const QString& message, const QString& state)
{
    if (error)
        *error = {outcome, message, state};
    return false;
}

bool Client::notAnswered(CallError* error)
{
    // A call that got no answer leaves the connection in an unknown state, so the connection and
    // any row in hand are dropped. m_timedOut tells connect that this try failed by waiting, which
    // is a case connect retries. A stop that was asked for is reported as Canceled with no
    // message.
    m_row.reset();
    m_reading = false;
    m_conn.reset();
    m_timedOut = true;
    if (m_stop && m_stop())
        return fail(error, Outcome::Canceled, {});
    return fail(error, Outcome::Unreachable, msg::text(msg::Id::LabServerTimedOut).arg(m_login.serverName()));
}

bool Client::isConnected() const
{
    // Both a live object and libpq's CONNECTION_OK are needed. A connection cut since the last
    // call reads as not connected, and connect then makes a new one.
    return m_conn && m_conn->pg && PQstatus(m_conn->pg) == CONNECTION_OK;
}

void Client::disconnect()
{
    // Frees the row in hand and drops any stream in progress along with the connection.
    m_row.reset();
    m_reading = false;
    m_conn.reset();
}

void Client::setPatience(int deadlineMs, std::function<void()> waiting)
{
    // deadlineMs is how long connect keeps trying a busy server. waiting is called whenever the
    // client starts to wait, so a window can say so.
    m_patienceMs = deadlineMs;
    m_waiting = std::move(waiting);
}

bool Client::connect(CallError* error)
{
    if (isConnected())
        return true;
    // The patience deadline covers every try. A patience of 0 or less is already expired, so the
    // first failure is reported at once.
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
            // A try is not repeated when too little patience is left for the pause, so the last
            // failure is the one reported.
            if (error)
                *error = failure;
            return false;
        }
        // waiting is called before each pause, so a window can say the server is busy.
        if (m_waiting)
            m_waiting();
        // The pause sleeps in 50 ms slices, at least 1 ms each, so a stop is noticed within one
        // slice.
        const QDeadlineTimer pause(waitMs);
        while (!pause.hasExpired()) {
            if (m_stop && m_stop())
                return fail(error, Outcome::Canceled, {});
            QThread::msleep(ulong(qMin<qint64>(kStopCheckMs, qMax<qint64>(1, pause.remainingTime()))));
        }
        // Pauses thus run 250, 500, 1000 and 2000 ms and then 4000 ms, each jittered to between
        // half and one and a half times; the first wait falls between 125 and 375 ms.
        pauseMs = qMin(pauseMs * 2, 4000);
    }
}

bool Client::connectOnce(CallError* error, const QDeadlineTimer& patience)
{
    m_timedOut = false;
    // Each try starts on a fresh connection object, and this assignment closes the one before, if
    // any.
    m_conn = std::make_unique<Connection>();
    const QByteArray host = m_login.host.toUtf8();
    const QByteArray port = QByteArray::number(m_login.port);
    const QByteArray dbname = m_login.database.toUtf8();
    const QByteArray user = m_login.role.toUtf8();
    const QByteArray password = m_login.password.toUtf8();
    const QByteArray options = sessionOptions(m_statementMs, m_newerServer).toUtf8();
    // connect_timeout is in whole seconds, rounded up and at least 1: 2500 ms gives 3, and 0 gives
    // 1.
    const QByteArray timeout = QByteArray::number(qMax(1, (m_connectMs + 999) / 1000));
    // keys and values pair by position, and both end in nullptr as PQconnectStartParams requires.
    // The keepalives have the system probe an idle link after 5 s, then every 2 s, giving up after
    // 3 misses, so a dead server is noticed.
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
    // Starts the connection without blocking; PQconnectPoll below drives the handshake.
    m_conn->pg = PQconnectStartParams(keys, values, 0);
    // The server's refusal of the login comes with its SQLSTATE, whatever language it speaks.
    if (m_conn->pg)
        PQsetErrorVerbosity(m_conn->pg, PQERRORS_VERBOSE);
    // A null handle, or a connection that already failed, is reported as unreachable with libpq's
    // own text.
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
    // During the first 1.5 s the wait ends at slow rather than at the full deadline, so waiting
    // can be called once when the connection is slow. told is already true when there is no
    // callback or no patience left, and then nothing is said.
    const QDeadlineTimer slow(kSlowConnectMs);
    bool told = !m_waiting || patience.remainingTime() <= 0;
    // libpq requires polling, right after the start, as if PQconnectPoll had just asked to write,
    // then waiting for reading or writing as each later call says.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const bool untilSlow = !told && slow.deadline() < deadline.deadline();
        if (!waitSocket(m_conn->pg, state == PGRES_POLLING_READING ? POLLIN : POLLOUT,
                        untilSlow ? slow : deadline, m_stop)) {
            // Only the passing of the 1.5 s mark is a reason to go on. A stop, a failed poll or
            // the real deadline end the try through notAnswered.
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
        // loginMessageState takes the SQLSTATE from the verbose message. Class 28 (authorization)
        // or libpq's own need for a password means a refused password, and 3D000 means the
        // database does not exist. 53300 gives ServerFull, which connect retries.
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
    // PQserverVersion gives the major version times 10000, so 170000 is version 17. m_newerServer
    // then stays true, so the second try happens at most once and later connections send
    // transaction_timeout from the start.
    if (!m_newerServer && PQserverVersion(m_conn->pg) >= 170000) {
        // Once more, with the newer server's settings too.
        m_newerServer = true;
        m_conn.reset();
        return connectOnce(error, patience);
    }
    return true;
}

bool Client::broken(CallError* error)
{
    // libpq's text is read before the connection is dropped, because that text belongs to the
    // connection.
    const QString details = m_conn && m_conn->pg ? pgText(PQerrorMessage(m_conn->pg)) : QString();
    m_conn.reset();
    m_row.reset();
    m_reading = false;
    return fail(
        error, Outcome::Unreachable,
        msg::withDetails(msg::text(msg::Id::LabServerUnreachable).arg(m_login.serverName()), details));
}

bool Client::send(const QString& sql, const QStringList& params, const QDeadlineTimer& deadline,
                  CallError* error)
{
    PGconn* pg = m_conn->pg;
    // bytes holds the UTF-8 copies until the call and values points into them. A null QString is
    // sent as SQL NULL, and an empty one as empty text.
    std::vector<QByteArray> bytes;
    std::vector<const char*> values;
    bytes.reserve(size_t(params.size()));
    for (const QString& p : params) {
        bytes.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    // Parameter types are left to the server (null types array), and results come back as text
    // (the final 0).
    if (!PQsendQueryParams(pg, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        return broken(error);
    // Non-blocking mode is set after the query is queued, and the PQflush loop pushes out whatever
    // remains: 1 means data is still waiting. Input is read meanwhile so the exchange does not
    // stall on a full socket.
    PQsetnonblocking(pg, 1);
    for (;;) {
        const int flushed = PQflush(pg);
        if (flushed < 0)
            return broken(error);
        if (flushed == 0)
            return true;
        if (!waitSocket(pg, POLLOUT | POLLIN, deadline, m_stop))
            return notAnswered(error);
        if (!PQconsumeInput(pg))
            return broken(error);
    }
}

CallError Client::resultError(const void* data) const
{
    const auto* result = static_cast<const PGresult*>(data);
    // The SQLSTATE and the server's primary message come from the result; a result without a state
    // gives an empty sqlState.
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const QString details = pgText(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    // Class 08 is a connection exception and 57P an operator intervention such as a shutdown.
    // 57014 is a cancelled statement, which the statement_timeout set in sessionOptions also
    // produces.
    CallError failure{
        Outcome::Refused,
        msg::withDetails(msg::text(msg::Id::LabServerRefusedCall).arg(m_login.serverName()), details),
        QString::fromLatin1(state ? state : "")};
    // A cut connection or a server going down is no answer to the call.
    if (PQstatus(m_conn->pg) != CONNECTION_OK || failure.sqlState.startsWith(QLatin1String("08")) ||
        failure.sqlState.startsWith(QLatin1String("57P")) || failure.sqlState == QLatin1String("57014"))
        failure.outcome = Outcome::Unreachable;
    return failure;
}

bool Client::exec(const QString& sql, const QStringList& params, QList<QStringList>* rows, CallError* error)
{
    if (rows)
        rows->clear();
    // A row stream still being read leaves results pending on the connection, and libpq takes no
    // new query then. The connection is therefore dropped, and connect makes a fresh one.
    if (m_reading)
        disconnect();
    if (!connect(error))
        return false;
    // The deadline allows the session's statement timeout plus 2 s, so the server can end a long
    // statement and report it before the client gives up.
    const QDeadlineTimer deadline(m_statementMs + 2000);
    if (!send(sql, params, deadline, error))
        return false;
    PGconn* pg = m_conn->pg;
    bool ok = true;
    CallError failure;
    for (;;) {
        // Results are read until PQgetResult gives null, even after a failure, so the connection
        // is left ready for the next call. Rows of every successful result are gathered in order,
        // and only the first failure is kept.
        while (PQisBusy(pg)) {
            if (!waitSocket(pg, POLLIN, deadline, m_stop))
                return notAnswered(error);
            if (!PQconsumeInput(pg))
                return broken(error);
        }
        PGresult* result = PQgetResult(pg);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            if (rows) {
                for (int r = 0; r < PQntuples(result); ++r) {
                    QStringList row;
                    // SQL NULL becomes a null QString, which startRun tells apart from empty text.
                    for (int c = 0; c < PQnfields(result); ++c)
                        row << (PQgetisnull(result, r, c) ? QString()
                                                          : QString::fromUtf8(PQgetvalue(result, r, c)));
                    rows->append(row);
                }
            }
        } else if (ok) {
            ok = false;
            failure = resultError(result);
        }
        PQclear(result);
    }
    // A connection lost during the call is dropped so the next call reconnects.
    if (PQstatus(pg) != CONNECTION_OK)
        m_conn.reset();
    if (!ok) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

struct Client::Row
{
    // Owns one PGresult and frees it when destroyed; index walks the rows when a result holds more
    // than one.
    PGresult* result = nullptr;
    int index = 0; // the row of the result that is current
    explicit Row(PGresult* r)
        : result(r)
    {}
    ~Row() { PQclear(result); }
};

bool Client::startRows(const QString& sql, const QStringList& params, CallError* error, RowMode mode)
{
    // Any row still held from an earlier stream is freed first.
    m_row.reset();
    if (m_reading)
        disconnect();
    if (!connect(error))
        return false;
    const QDeadlineTimer deadline(m_statementMs + 2000);
    if (!send(sql, params, deadline, error))
        return false;
    // Single-row mode must be set right after sending and before any result is read, and each row
    // then comes as a result of its own. In the other mode a whole result arrives at once, and
    // nextRow walks it with index.
    if (mode == RowMode::OneAtATime && !PQsetSingleRowMode(m_conn->pg))
        return broken(error);
    m_reading = true;
    return true;
}

Client::RowStep Client::nextRow(CallError* error)
{
    // The next row of the result in hand comes first, without going to the server.
    if (m_row && m_row->index + 1 < PQntuples(m_row->result)) {
        ++m_row->index;
        return RowStep::Row;
    }
    m_row.reset();
    // With no stream in progress (never started, already ended, or cut off) there is nothing to
    // read.
    if (!m_reading || !m_conn) {
        fail(error, Outcome::Refused, msg::text(msg::Id::LabServerRefusedCall).arg(m_login.serverName()));
        return RowStep::Failed;
    }
    PGconn* pg = m_conn->pg;
    const QDeadlineTimer deadline(m_statementMs + 2000);
    bool ok = true;
    CallError failure;
    for (;;) {
        while (PQisBusy(pg)) {
            if (!waitSocket(pg, POLLIN, deadline, m_stop)) {
                m_reading = false;
                notAnswered(error);
                return RowStep::Failed;
            }
            if (!PQconsumeInput(pg)) {
                broken(error);
                return RowStep::Failed;
            }
        }
        PGresult* result = PQgetResult(pg);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        // A result with rows becomes the current row and the Row takes ownership of it, so it is
        // not cleared here. After a failure, later results are freed unread. The final zero-row
        // result that ends single-row mode falls through and is cleared.
        if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && ok && PQntuples(result) > 0) {
            m_row = std::make_unique<Row>(result);
            return RowStep::Row;
        }
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_SINGLE_TUPLE && ok) {
            ok = false;
            failure = resultError(result);
        }
        PQclear(result);
    }
    // The stream ends only when PQgetResult gives null; Done then means every row was read and no
    // result failed.
    m_reading = false;
    if (PQstatus(pg) != CONNECTION_OK)
        m_conn.reset();
    if (!ok) {
        if (error)
            *error = failure;
        return RowStep::Failed;
    }
    return RowStep::Done;
}

int Client::fieldCount() const
{
    return m_row ? PQnfields(m_row->result) : 0;
}

bool Client::isNull(int field) const
{
    // Without a current row, every field reads as null.
    return !m_row || PQgetisnull(m_row->result, m_row->index, field);
}

const char* Client::text(int field, int* bytes) const
{
    if (!m_row) {
        if (bytes)
            *bytes = 0;
        // Without a row the text is empty, with 0 bytes. Otherwise the pointer belongs to the
        // current libpq result and stays valid until nextRow leaves that result or another call
        // frees it.
        return "";
    }
    if (bytes)
        *bytes = PQgetlength(m_row->result, m_row->index, field);
    return PQgetvalue(m_row->result, m_row->index, field);
}

namespace {
// Type oids of the built-in types (pg_type.dat).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;
} // namespace

Client::FieldType Client::fieldType(int field) const
{
    // Only number types get their own kind; bool, date, timestamps and every other type report
    // Text.
    switch (m_row ? PQftype(m_row->result, field) : 0) {
    case kInt2:
    case kInt4:
    case kInt8:
        return FieldType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return FieldType::Real;
    default:
        return FieldType::Text;
    }
}

QVariant Client::value(int field) const
{
    if (isNull(field))
        return {};
    int bytes = 0;
    const char* raw = text(field, &bytes);
    // fromRawData wraps libpq's bytes without copying, and each branch below builds its own value
    // from them.
    const QByteArray value = QByteArray::fromRawData(raw, bytes);
    switch (PQftype(m_row->result, field)) {
    case kInt2:
    case kInt4:
        return value.toInt();
    case kInt8:
        return value.toLongLong();
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return value.toDouble();
    case kBool:
        // Booleans arrive as the text t or f.
        return value == "t";
    case kDate:
        return QDate::fromString(QString::fromLatin1(value), Qt::ISODate);
    case kTimestamp:
    case kTimestampTz: {
        // ISO dates, as the session's DateStyle says: "yyyy-MM-dd HH:mm:ss[.fff][+zz]".
        QString t = QString::fromLatin1(value);
        // Position 10 holds the space between date and time in ISO output, and it is replaced so
        // that Qt's ISO parser accepts the text. A text that still does not parse is returned as
        // it came.
        t[10] = QLatin1Char('T');
        const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
        return at.isValid() ? QVariant(at) : QVariant(QString::fromLatin1(value));
    }
    default:
        return QString::fromUtf8(value);
    }
}

bool Client::startRun(const QString& fio, RunStart* run, CallError* error)
{
    QList<QStringList> rows;
    // array_to_json turns the titles array into JSON text, which is read back below with
    // QJsonDocument. A null fio is sent as empty text, so the parameter is never SQL NULL.
    if (!exec(QStringLiteral("select run_id::text, secret, array_to_json(titles)::text "
                             "from lab.start_run($1::text)"),
              {fio.isNull() ? QStringLiteral("") : fio}, &rows, error)) {
        // The SQLSTATE LB005 is reported as NoQuestions with a message of its own in place of the
        // server's.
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
    // A null run id, which exec gives as a null QString, is read as the run cap having been
    // reached.
    if (row.at(0).isNull())
        return fail(error, Outcome::RunCapReached, msg::text(msg::Id::LabRunCapReached));
    // The result is built in a local and copied to *run only once it is complete, so *run is
    // untouched on any failure.
    RunStart started;
    started.runId = row.at(0);
    started.secret = row.at(1);
    // Text that is not a JSON array gives an empty list, and an entry that is not a string gives
    // an empty title.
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
        // LB003 becomes AlreadySubmitted, and the message built for the refused call is kept.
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
    // grade may be null when only the check matters. The three numbers follow the select's order,
    // and a null or non-numeric cell gives 0.
    if (grade)
        *grade = {rows.at(0).at(0).toInt(), rows.at(0).at(1).toInt(), rows.at(0).at(2).toInt()};
    return true;
}

QString teacherText(const CallError& error, const db::ServerLogin& login)
{
    const QString server = login.serverName();
    const QString& code = error.sqlState;
    // The server's own words, when it gave any, are the details line of the call's message.
    const int split = error.message.indexOf(QLatin1Char('\n'));
    const QString detailsLine = split < 0 ? QString() : error.message.mid(split);
    QString sentence;
    // The tests run in order and the first hit wins, so an outcome set at login outranks the
    // SQLSTATE tests below it. 42P01 and 42703 are a missing table or column, and 42501 a missing
    // privilege. 57014 is a cancelled statement, class 23 a broken constraint, and 08 or 57P a
    // lost connection.
    if (error.outcome == Outcome::PasswordRefused || code.startsWith(QLatin1String("28")))
        sentence = msg::text(msg::Id::ServerPasswordRefused).arg(server, login.role);
    else if (error.outcome == Outcome::NoDatabase || code == QLatin1String("3D000"))
        sentence = msg::text(msg::Id::ServerNoDatabase).arg(server, login.database);
    else if (error.outcome == Outcome::ServerFull || code == QLatin1String("53300"))
        sentence = msg::text(msg::Id::ServerFull).arg(server);
    else if (code == QLatin1String("42P01") || code == QLatin1String("42703"))
        sentence = msg::text(msg::Id::ServerMissingTable).arg(server, login.database);
    else if (code == QLatin1String("42501"))
        sentence = msg::text(msg::Id::ServerPermission).arg(server, login.role);
    else if (code == QLatin1String("57014"))
        sentence = msg::text(msg::Id::ServerTimeout).arg(server).arg(db::kServerStatementTimeout);
    else if (code.startsWith(QLatin1String("23")))
        sentence = msg::text(msg::Id::ServerConstraint).arg(server);
    else if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
        sentence = msg::text(msg::Id::LabServerUnreachable).arg(server);
    else if (error.outcome == Outcome::Unreachable || error.outcome == Outcome::Canceled)
        return error.message; // names the server already: not reached, cut off or no answer in time
    else
        sentence = msg::text(msg::Id::ServerFailed).arg(server);
    return sentence + detailsLine;
}

} // namespace cb::lab
