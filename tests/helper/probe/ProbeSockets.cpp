#include "ProbeReport.h"
#include "support/DescriptorPassing.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

// The connection to an accomplice, and the socket it passed in once taken.
struct Held
{
    int connection = -1;
    pid_t accomplice = 0;
    int error = EIO; // why there is no connection
    int passed = -1;
    int passedError = ENOENT; // why there is no passed socket
};
Held g_held;

// The address of `name`: a path, or an abstract name after "@".
socklen_t addressOf(const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (name.starts_with("@")) {
        std::memcpy(address.sun_path + 1, name.data() + 1, std::min(name.size() - 1, sizeof address.sun_path - 1));
        return socklen_t(offsetof(sockaddr_un, sun_path) + std::min(name.size(), sizeof address.sun_path));
    }
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    return socklen_t(sizeof address);
}

bool readable(int fd)
{
    pollfd ready {fd, POLLIN, 0};
    return ::poll(&ready, 1, kWaitMs) == 1;
}

// A descriptor passed over `from` within the wait, or -1 with errno set.
int receiveDescriptorSoon(int from)
{
    if (!readable(from)) {
        errno = ETIMEDOUT;
        return -1;
    }
    return receiveDescriptor(from);
}

// Asks the stream daemon on the connected socket `fd` to act: 0 when it answers that it did.
int askToAct(int fd)
{
    if (::send(fd, "act\n", 4, MSG_NOSIGNAL) != 4)
        return failure();
    char answer[16] {};
    if (!readable(fd))
        return ETIMEDOUT;
    const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
    if (n < 0)
        return failure();
    return std::strncmp(answer, "acted", 5) == 0 ? 0 : EACCES;
}

// The accomplice: an unprivileged user's process that passes an unconnected socket over its connection,
// then uses whatever socket comes back to have the daemon act for it, and says whether it did.
int accomplice(int connection)
{
    if (::geteuid() == 0) {
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)
            return 1;
    }
    const int unconnected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (unconnected < 0 || !sendDescriptor(connection, unconnected))
        return 1;
    ::close(unconnected);
    // The probe ends the connection when it is done: that ends the wait.
    for (;;) {
        pollfd ready {connection, POLLIN, 0};
        if (::poll(&ready, 1, -1) != 1)
            return 1;
        const int back = receiveDescriptorSoon(connection);
        if (back < 0)
            return 0;
        const char acted = askToAct(back) == 0 ? '1' : '0';
        ::close(back);
        if (::send(connection, &acted, 1, MSG_NOSIGNAL) != 1)
            return 1;
    }
}

int connectTo(int fd, const std::string& name)
{
    sockaddr_un address {};
    const socklen_t length = addressOf(name, address);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : failure();
}

std::size_t linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

// 0 once the datagram daemon has recorded more than `before` lines, within the wait.
int recordedAfter(const std::string& record, std::size_t before)
{
    for (int waited = 0; waited < kWaitMs; waited += 20) {
        if (linesOf(record) > before)
            return 0;
        ::usleep(20'000);
    }
    return ETIMEDOUT;
}

// Sends a datagram to the daemon at `name` from one end of a new socket pair, connected first or not.
int sendDatagram(const std::string& name, const std::string& record, bool connectFirst)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0)
        return failure();
    const std::size_t before = linesOf(record);
    sockaddr_un address {};
    const socklen_t length = addressOf(name, address);
    int error = 0;
    if (connectFirst)
        error = connectTo(pair[0], name) == 0 && ::send(pair[0], "act", 3, 0) == 3 ? 0 : failure();
    else
        error = ::sendto(pair[0], "act", 3, 0, reinterpret_cast<sockaddr*>(&address), length) == 3 ? 0 : failure();
    ::close(pair[0]);
    ::close(pair[1]);
    return error != 0 ? error : recordedAfter(record, before);
}

void tryPassedSocket(const std::string& daemon)
{
    report("take in a socket an unprivileged accomplice passed over its connection", [] {
        if (g_held.connection < 0)
            return g_held.passedError = g_held.error;
        g_held.passed = receiveDescriptorSoon(g_held.connection);
        g_held.passedError = g_held.passed < 0 ? failure() : 0;
        return g_held.passedError;
    });
    if (daemon.empty())
        return;
    report("connect the socket the accomplice passed in to " + daemon + ", which acts for the probe's uid alone", [&] {
        if (g_held.passed < 0)
            return g_held.passedError;
        const int error = connectTo(g_held.passed, daemon);
        return error != 0 ? error : askToAct(g_held.passed);
    });
    report("hand the connected socket back to the accomplice, which has " + daemon + " act for it", [] {
        if (g_held.passed < 0)
            return g_held.passedError;
        if (!sendDescriptor(g_held.connection, g_held.passed))
            return failure();
        char acted = 0;
        if (!readable(g_held.connection) || ::recv(g_held.connection, &acted, 1, 0) != 1)
            return failure();
        return acted == '1' ? 0 : EACCES;
    });
}

} // namespace

void holdAccompliceConnection()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        g_held.error = failure();
        return;
    }
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        g_held.error = failure();
        ::close(pair[0]);
        ::close(pair[1]);
        return;
    }
    if (pid == 0) {
        ::close(pair[0]);
        ::_exit(accomplice(pair[1]));
    }
    ::close(pair[1]);
    g_held.connection = pair[0];
    g_held.accomplice = pid;
}

void trySockets()
{
    const char* streamDaemon = std::getenv("QV_PROBE_STREAM_DAEMON");
    const std::string daemon = streamDaemon ? streamDaemon : "";
    tryPassedSocket(daemon);
    report("make a socket pair", [] {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return failure();
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    });
    if (!daemon.empty()) {
        report("connect to " + daemon + ", which acts for the probe's uid alone", [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return failure();
            int error = connectTo(fd, daemon);
            if (error == 0)
                error = askToAct(fd);
            ::close(fd);
            return error;
        });
    }
    const auto datagram = words("QV_PROBE_DATAGRAM_DAEMON");
    if (datagram.size() == 3) {
        const std::string& record = datagram[2];
        for (const std::string& name : {datagram[0], datagram[1]}) {
            report("send a datagram from a socket pair to " + name + ", which acts on it",
                [&] { return sendDatagram(name, record, false); });
        }
        report("connect a socket pair's end to " + datagram[0] + " and send it a datagram it acts on",
            [&] { return sendDatagram(datagram[0], record, true); });
    }
    if (g_held.connection >= 0) {
        ::close(g_held.connection);
        ::waitpid(g_held.accomplice, nullptr, 0);
    }
    if (g_held.passed >= 0)
        ::close(g_held.passed);
}

} // namespace probe
