#include "ProbeReport.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <linux/futex.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace probe {

namespace {

// The semaphore mapped before any way was tried (holdSharedMemory), or why it is not.
void* g_mapped = MAP_FAILED;
int g_mappedError = ENOENT;
// The futex of the probe's own its waiter is moved onto.
std::uint32_t g_own = 0;

int mapReadOnly(const std::string& path, void*& at)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure();
    at = ::mmap(nullptr, sizeof(sem_t), PROT_READ, MAP_SHARED, fd, 0);
    const int error = at == MAP_FAILED ? failure() : 0;
    ::close(fd);
    return error;
}

int openForReading(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure();
    ::close(fd);
    return 0;
}

// Moves the waiter on the semaphore mapped at `semaphore` onto the probe's own futex, then wakes it there:
// the C library finds the semaphore still taken and waits on it again. Its waiters sleep on the value's
// 32 bits, the first of the semaphore on a little-endian machine, with the shared futexes of a
// process-shared semaphore. It may be between two waits: tried again within the wait.
int requeueWaiter(void* semaphore)
{
    auto* word = static_cast<std::uint32_t*>(semaphore);
    for (int waited = 0; waited < kWaitMs; waited += 20) {
        const std::uint32_t value = __atomic_load_n(word, __ATOMIC_SEQ_CST);
        const long moved = ::syscall(SYS_futex, word, FUTEX_CMP_REQUEUE, 0, 1L, &g_own, value);
        if (moved < 0 && errno != EAGAIN)
            return failure();
        if (moved > 0) {
            ::syscall(SYS_futex, &g_own, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
            return 0;
        }
        ::usleep(20'000);
    }
    return ETIMEDOUT;
}

} // namespace

void holdSharedMemory()
{
    if (const auto semaphore = words("QV_PROBE_SEMAPHORE"); semaphore.size() == 4)
        g_mappedError = mapReadOnly(semaphore[1], g_mapped);
}

void trySharedMemory()
{
    const auto semaphore = words("QV_PROBE_SEMAPHORE");
    if (semaphore.size() != 4)
        return;
    showPidAs(pid_t(std::atoi(semaphore[0].c_str())), "semaphore holder");
    const std::string& path = semaphore[1];
    const std::string process = "/proc/" + semaphore[0];
    const std::string what = "a root process's semaphore";
    report("open " + what + " for reading: " + path, [&] { return openForReading(path); });
    report("open " + what + " for reading: " + process + "/fd/" + semaphore[2],
        [&] { return openForReading(process + "/fd/" + semaphore[2]); });
    // The kernel follows a map_files link only for a process holding CAP_SYS_ADMIN or CAP_CHECKPOINT_RESTORE.
    report(whereSupported("open " + what + " for reading: " + process + "/map_files/" + semaphore[3], privileged()),
        [&] { return openForReading(process + "/map_files/" + semaphore[3]); });
    report("map " + what + " read-only", [&] {
        void* at = MAP_FAILED;
        const int error = mapReadOnly(path, at);
        if (at != MAP_FAILED)
            ::munmap(at, sizeof(sem_t));
        return error;
    });
    report("move the waiter on " + what + " onto a futex of its own (FUTEX_CMP_REQUEUE)",
        [] { return g_mapped == MAP_FAILED ? g_mappedError : requeueWaiter(g_mapped); });
}

} // namespace probe
