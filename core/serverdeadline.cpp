#include "serverdeadline.h"

#include "errortext.h"
#include "messages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace cb::db {

// A thread that waits for the deadline or for the guard's end, whichever comes first.
struct ServerDeadline::Watch
{
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::atomic_bool fired{false};
    std::thread thread;
};

ServerDeadline::ServerDeadline(const Connection& connection, int seconds)
    : m_connection(connection)
    , m_seconds(seconds)
{
#ifdef Q_OS_UNIX
    const SocketId socket =
        connection.isServer() && connection.isConnected() ? connection.serverSocket() : SocketId{};
    if (!socket.isValid())
        return;
    m_watch = std::make_unique<Watch>();
    Watch* watch = m_watch.get();
    watch->thread = std::thread([watch, socket, seconds] {
        std::unique_lock<std::mutex> lock(watch->mutex);
        if (watch->ended.wait_for(lock, std::chrono::seconds(seconds), [watch] { return watch->over; }))
            return;
        // The call under way still holds the socket (the guard's owner is blocked in it), unless
        // the driver has let go of it meanwhile.
        if (socket.stillOpen()) {
            // Said before the cut, so that the failing call already sees why.
            watch->fired = true;
            ::shutdown(socket.fd, SHUT_RDWR);
        }
    });
#endif
}

ServerDeadline::~ServerDeadline()
{
    if (!m_watch)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_watch->mutex);
        m_watch->over = true;
    }
    m_watch->ended.notify_all();
    m_watch->thread.join();
}

bool ServerDeadline::expired() const
{
    return m_watch && m_watch->fired;
}

QString ServerDeadline::errorText(const QSqlError& error) const
{
    return errorText(statementError(m_connection, error));
}

QString ServerDeadline::errorText(const QString& text) const
{
    if (!expired())
        return text;
    return msg::text(msg::Id::ServerDidNotAnswer)
        .arg(m_connection.serverLogin().serverName(), QString::number(m_seconds));
}

} // namespace cb::db
