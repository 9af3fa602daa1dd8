#include "sourceaddress.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
thread_local std::uint32_t t_source = 0;
} // namespace

void setThreadSourceAddress(std::uint32_t address)
{
    t_source = address;
}

// The program's own connect(), found before the C library's by libpq (the executable exports it):
// binds the socket to the thread's address first, so the server sees each simulated PC apart.
extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (t_source != 0 && address && address->sa_family == AF_INET) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(t_source);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0)
            return -1;
    }
    return real(fd, address, length);
}
