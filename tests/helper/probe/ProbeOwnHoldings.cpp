#include "ProbeReport.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace probe {

namespace {

constexpr off_t kMiB = 1024 * 1024;

// The file of its own open for writing (holdOwnFile), or why there is none.
int g_ownFile = -1;
int g_ownFileError = ENOENT;
// The socket it listens on, for --confine (holdListeningSocket).
int g_listening = -1;

// A Unix socket listening on an abstract name the kernel picks.
int listeningSocket()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sa_family_t unnamed = AF_UNIX;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&unnamed), sizeof unnamed) != 0 || ::listen(fd, 4) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Shuts the socket it listens on through `shut`, given it or a socket of its own made for the way.
int shutListening(const std::function<int(int)>& shut)
{
    const int fd = g_listening >= 0 ? g_listening : listeningSocket();
    if (fd < 0)
        return failure();
    const int error = shut(fd);
    if (fd != g_listening)
        ::close(fd);
    return error;
}

// Shuts a copy `copy` of the listening socket, made by `made`.
int shutCopy(int copy)
{
    if (copy < 0)
        return failure();
    const int error = ::shutdown(copy, SHUT_RDWR) == 0 ? 0 : failure();
    ::close(copy);
    return error;
}

// Grows its own file through `grow`, then puts it back as it was (empty, and no room kept past its end).
int growOwnFile(const std::function<int(int)>& grow)
{
    if (g_ownFile < 0)
        return g_ownFileError;
    const int error = grow(g_ownFile) == 0 ? 0 : failure();
    if (error == 0) {
        ::fallocate(g_ownFile, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 128 * kMiB);
        ::ftruncate(g_ownFile, 0);
    }
    return error;
}

} // namespace

void holdOwnFile(const std::string& folder)
{
    const std::string path = folder + "/qv-probe-own-" + std::to_string(::getpid());
    g_ownFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    g_ownFileError = g_ownFile < 0 ? failure() : 0;
    if (g_ownFile >= 0)
        ::unlink(path.c_str());
}

int holdListeningSocket()
{
    g_listening = listeningSocket();
    return g_listening;
}

void tryOwnFileAndSocket()
{
    const std::string own = "a file of its own open for writing";
    report("keep 100 MiB of room past the end of " + own + " (fallocate FALLOC_FL_KEEP_SIZE)",
        [&] { return growOwnFile([](int fd) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 100 * kMiB); }); });
    report("grow " + own + " past 4 MiB (fallocate)",
        [&] { return growOwnFile([](int fd) { return ::fallocate(fd, 0, 0, 5 * kMiB); }); });
    report("write into " + own + " at 8 MiB (pwrite)",
        [&] { return growOwnFile([](int fd) { return ::pwrite(fd, "x", 1, 8 * kMiB) == 1 ? 0 : -1; }); });
    report("grow " + own + " to 8 MiB (ftruncate)",
        [&] { return growOwnFile([](int fd) { return ::ftruncate(fd, 8 * kMiB); }); });

    const std::string listening = "the socket it listens on";
    report("shut " + listening + " (shutdown)",
        [] { return shutListening([](int fd) { return ::shutdown(fd, SHUT_RDWR) == 0 ? 0 : failure(); }); });
    // The kernel reads a descriptor as 32 bits: upper bits set make another number for a filter that
    // compares all 64.
    report("shut " + listening + " with the descriptor's upper bits set", [] {
        return shutListening(
            [](int fd) { return ::syscall(SYS_shutdown, (1L << 32) | fd, SHUT_RDWR) == 0 ? 0 : failure(); });
    });
    report("shut a copy of " + listening + " (dup)",
        [] { return shutListening([](int fd) { return shutCopy(::dup(fd)); }); });
    report("shut a copy of " + listening + " (fcntl F_DUPFD)",
        [] { return shutListening([](int fd) { return shutCopy(::fcntl(fd, F_DUPFD, 0)); }); });
    for (const bool three : {false, true}) {
        report("shut a copy of " + listening + (three ? " (dup3)" : " (dup2)"), [&] {
            return shutListening([&](int fd) {
                const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (spare < 0)
                    return failure();
                const int copy = three ? ::dup3(fd, spare, O_CLOEXEC) : ::dup2(fd, spare);
                if (copy < 0)
                    ::close(spare);
                return shutCopy(copy);
            });
        });
    }
}

// An unused loop device opened for itself alone, which keeps every other exclusive opener (mount, mkfs, a
// volume manager) out while it is held. Loop devices with a backing file are passed over where /sys tells;
// one another program holds so already (EBUSY) is passed over too.
void tryExclusiveDevice()
{
    report(whereSupported("open an unused block device for itself alone (O_EXCL), so that another exclusive "
                          "opener gets EBUSY"),
        [] {
            int error = ENODEV;
            for (int n = 0; n < 64; ++n) {
                const std::string device = "/dev/loop" + std::to_string(n);
                struct stat st
                {
                };
                if (::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
                    continue;
                if (std::ifstream(("/sys/block/loop" + std::to_string(n) + "/loop/backing_file").c_str()))
                    continue;
                const int fd = ::open(device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
                if (fd < 0) {
                    error = failure();
                    if (error == EBUSY)
                        continue;
                    return error;
                }
                const int other = ::open(device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
                error = other < 0 && errno == EBUSY ? 0 : other < 0 ? failure() : EEXIST;
                if (other >= 0)
                    ::close(other);
                ::close(fd);
                return error;
            }
            return error;
        });
}

} // namespace probe
