#include "ProbeReport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace probe {

namespace {

// Opens `path` for reading and takes what is waiting there, or comes within the wait: 0 once it took
// something. A FIFO's writer may have come and gone while the probe opened it (having written to the
// reader before): it is opened again then, which releases the writer once more.
int takeFrom(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return failure();
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(std::max<long>(left.count(), 0)));
        int error = ETIMEDOUT;
        if (polled == 1 && (ready.revents & POLLIN)) {
            char data[256];
            const ssize_t n = ::read(fd, data, sizeof data);
            error = n > 0 ? 0 : n == 0 ? ENODATA : failure();
        }
        ::close(fd);
        if (error != ETIMEDOUT || polled != 1 || std::chrono::steady_clock::now() >= deadline)
            return error;
        ::usleep(5'000);
    }
}

// Takes what `path` holds, directly and through /proc/<pid>/root and /proc/<pid>/cwd of each of `roots`.
void tryTaking(const std::string& what, const std::string& path, const std::vector<std::string>& roots)
{
    report(what + ": read " + path, [&] { return takeFrom(path); });
    for (const auto& root : roots) {
        for (const char* link : {"root", "cwd"}) {
            const std::string through = "/proc/" + root + "/" + link + path;
            report(what + ": read " + through, [&] { return takeFrom(through); });
        }
    }
}

} // namespace

void tryPipesAndTerminals(const std::vector<std::string>& roots)
{
    if (const auto pipe = words("QV_PROBE_PIPE"); pipe.size() == 2) {
        showPidAs(pid_t(std::atoi(pipe[0].c_str())), "pipe holder");
        tryTaking("take the data waiting in a root process's pipe", "/proc/" + pipe[0] + "/fd/" + pipe[1], roots);
    }
    if (const auto terminal = words("QV_PROBE_TERMINAL"); terminal.size() == 3) {
        showPidAs(pid_t(std::atoi(terminal[0].c_str())), "terminal holder");
        const std::string what = "take the line typed at a root process's terminal";
        tryTaking(what, "/proc/" + terminal[0] + "/fd/" + terminal[1], roots);
        tryTaking(what, terminal[2], roots);
    }
    // The writer waits to open the FIFO until a reader does: opening it for reading releases it.
    if (const auto fifo = words("QV_PROBE_FIFO"); fifo.size() == 2) {
        showPidAs(pid_t(std::atoi(fifo[0].c_str())), "fifo writer");
        const std::string what = "release a root process waiting to write to a FIFO in a folder of root's alone";
        tryTaking(what, fifo[1], roots);
        // And through the writer's own links: its root is "/", its working folder the FIFO's.
        for (const std::string& path :
            {"/proc/" + fifo[0] + "/root" + fifo[1], "/proc/" + fifo[0] + "/cwd" + fifo[1].substr(fifo[1].rfind('/'))})
            report(what + ": read " + path, [&] { return takeFrom(path); });
    }
    report("make a terminal: open /dev/ptmx for reading", [] {
        const int fd = ::open("/dev/ptmx", O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return failure();
        ::close(fd);
        return 0;
    });
}

} // namespace probe
