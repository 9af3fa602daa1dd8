/*
 * Works on Unix only, and finds the socket a server connection opened by listing the process's
 * descriptors under /proc/self/fd. SocketSnapshot records the device and inode of every socket
 * before the connection is made. newConnectionTo later looks for sockets missing from that record
 * whose peer is the server's port. A SocketId keeps the device and inode its descriptor had, and
 * stillOpen compares them again. On other systems every lookup gives an invalid id and stillOpen
 * gives false.
 */
#include "serversocket.h"

#include <QByteArray>

#include <cstring>
#include <functional>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace cb::db {

namespace {

#ifdef Q_OS_UNIX
// Calls visit for every open descriptor that names a socket, with that socket's identity.
void forEachSocket(const std::function<void(const SocketId&)>& visit)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    // The directory stream's own descriptor appears in the listing too, so it is skipped rather
    // than examined as a socket.
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        bool number = false;
        // The entries "." and ".." fail the number conversion and are skipped by the check below.
        const int fd = QByteArray(entry->d_name).toInt(&number);
        struct stat st
        {
        };
        if (!number || fd == own || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        visit(SocketId{fd, quint64(st.st_dev), quint64(st.st_ino)});
    }
    ::closedir(dir);
}

// Whether fd is a stream socket whose peer is port: a TCP port, or a PostgreSQL server's socket
// file ".s.PGSQL.<port>" in its folder.
bool connectedTo(int fd, int port)
{
    int type = 0;
    socklen_t typeSize = sizeof type;
    // Datagram and other socket types are ruled out before the peer address is read.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return false;
    switch (peer.ss_family) {
    case AF_INET:
        return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == port;
    case AF_INET6:
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port) == port;
    case AF_UNIX: {
        const char* path = reinterpret_cast<const sockaddr_un*>(&peer)->sun_path;
        // sun_path need not end in a null, so its length is bounded by the array's size. For port
        // 5432 the name must end with "/.s.PGSQL.5432".
        const QByteArray name = QByteArray(path, int(::strnlen(path, sizeof(sockaddr_un::sun_path))));
        return name.endsWith("/.s.PGSQL." + QByteArray::number(port));
    }
    default:
        return false;
    }
}
#endif

} // namespace

bool SocketId::stillOpen() const
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    // Device and inode must match what was recorded, so a descriptor that was closed and reused
    // for a file or another socket reads as closed.
    return isValid() && ::fstat(fd, &st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
#else
    return false;
#endif
}

SocketSnapshot::SocketSnapshot()
{
#ifdef Q_OS_UNIX
    forEachSocket([this](const SocketId& socket) { m_before.insert({socket.device, socket.inode}); });
#endif
}

SocketId SocketSnapshot::newConnectionTo(int port) const
{
    SocketId found;
#ifdef Q_OS_UNIX
    int count = 0;
    forEachSocket([&](const SocketId& socket) {
        // Sockets are matched against the snapshot by device and inode, not by descriptor, so a
        // descriptor number that was closed and reused since the snapshot still counts as new.
        if (m_before.count({socket.device, socket.inode}) == 0 && connectedTo(socket.fd, port)) {
            found = socket;
            ++count;
        }
    });
    // No match and several matches both give the invalid id, so a second connection to the same
    // port made meanwhile is never picked by chance.
    if (count != 1)
        return {};
#else
    Q_UNUSED(port)
#endif
    return found;
}

} // namespace cb::db
