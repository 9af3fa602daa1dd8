#pragma once

#include <QtGlobal>

#include <set>
#include <utility>

namespace cb::db {

// One socket of this process: its descriptor and the socket it named when it was found, so that a
// descriptor closed and used again for something else is not taken for it.
struct SocketId
{
    int fd = -1;
    quint64 device = 0;
    quint64 inode = 0;

    bool isValid() const { return fd >= 0; }
    // True while the descriptor still names the socket that was found.
    bool stillOpen() const;
};

// Finds the socket a database driver opens for a server connection without reaching into the
// driver: the sockets of this process are noted before the connection is made, and the one new
// stream socket connected to the server's port afterwards is the connection's (over TCP, or the
// server's Unix-domain socket file, which PostgreSQL names after its port).
class SocketSnapshot
{
public:
    // Notes the sockets open now.
    SocketSnapshot();

    // The one stream socket opened since and connected to port; an invalid id when there is none,
    // or more than one (another thread connected to the same port meanwhile).
    SocketId newConnectionTo(int port) const;

private:
    std::set<std::pair<quint64, quint64>> m_before;
};

} // namespace cb::db
