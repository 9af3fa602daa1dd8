#include "serversocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using cb::db::SocketId;
using cb::db::SocketSnapshot;

namespace {

// A descriptor closed when it goes.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A listening TCP socket on the loopback address, on a port the system chose.
Fd listenTcp(int* port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd.get(), 8) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return Fd();
    *port = ntohs(address.sin_port);
    return fd;
}

Fd connectTcp(int port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fd();
    return fd;
}

sockaddr_un unixAddress(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

} // namespace

class TestServerSocket : public QObject
{
    Q_OBJECT
private slots:
    void tcpConnection_data();
    void tcpConnection();
    void serverSocketFile();
    void closedSocketIsNotTaken();
};

// Which socket is the new connection to the server's port: only one opened after the snapshot and
// connected to that port, never an older one or a second one.
void TestServerSocket::tcpConnection_data()
{
    QTest::addColumn<int>("before");    // connections to the port made before the snapshot
    QTest::addColumn<int>("after");     // connections to the port made after it
    QTest::addColumn<int>("elsewhere"); // connections to another port made after it
    QTest::addColumn<bool>("found");

    QTest::newRow("one new connection") << 0 << 1 << 0 << true;
    QTest::newRow("one new among older ones") << 2 << 1 << 0 << true;
    QTest::newRow("one new beside one to another port") << 0 << 1 << 1 << true;
    QTest::newRow("none new") << 1 << 0 << 0 << false;
    QTest::newRow("new only to another port") << 0 << 0 << 1 << false;
    QTest::newRow("two new: cannot be told apart") << 0 << 2 << 0 << false;
}

void TestServerSocket::tcpConnection()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, elsewhere);
    QFETCH(bool, found);

    int port = 0, otherPort = 0;
    const Fd server = listenTcp(&port);
    const Fd other = listenTcp(&otherPort);
    QVERIFY(server.get() >= 0 && other.get() >= 0);
    std::vector<Fd> clients;
    for (int i = 0; i < before; ++i)
        clients.push_back(connectTcp(port));
    const SocketSnapshot snapshot;
    for (int i = 0; i < elsewhere; ++i)
        clients.push_back(connectTcp(otherPort));
    for (int i = 0; i < after; ++i)
        clients.push_back(connectTcp(port));
    for (const Fd& client : clients)
        QVERIFY(client.get() >= 0);

    const SocketId id = snapshot.newConnectionTo(port);
    QCOMPARE(id.isValid(), found);
    if (found) {
        QCOMPARE(id.fd, clients.back().get());
        QVERIFY(id.stillOpen());
    }
}

// A server on the same machine may be reached through its socket file, named after its port.
void TestServerSocket::serverSocketFile()
{
    QTemporaryDir dir(QStringLiteral("/tmp/sock-XXXXXX"));
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral(".s.PGSQL.5432")));
    const Fd server(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address = unixAddress(path);
    QCOMPARE(::bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(server.get(), 1), 0);

    const SocketSnapshot snapshot;
    const Fd client(::socket(AF_UNIX, SOCK_STREAM, 0));
    QCOMPARE(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    QCOMPARE(snapshot.newConnectionTo(5432).fd, client.get());
    QVERIFY(!snapshot.newConnectionTo(5433).isValid());
}

// A descriptor closed and opened again for another socket no longer counts as the one found.
void TestServerSocket::closedSocketIsNotTaken()
{
    int port = 0;
    const Fd server = listenTcp(&port);
    QVERIFY(server.get() >= 0);
    const SocketSnapshot snapshot;
    SocketId id;
    {
        const Fd client = connectTcp(port);
        id = snapshot.newConnectionTo(port);
        QVERIFY(id.stillOpen());
    }
    QVERIFY(!id.stillOpen());
    const Fd again = connectTcp(port);
    if (again.get() == id.fd)
        QVERIFY(!id.stillOpen());
}

QTEST_GUILESS_MAIN(TestServerSocket)
#include "tst_serversocket.moc"
