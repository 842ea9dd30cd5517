#include "ProbeReport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

std::optional<std::string> contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the kernel writes a core as "core" in the dumping process's folder.
bool coresGoToTheFolder()
{
    const auto pattern = contentsOf("/proc/sys/kernel/core_pattern");
    return pattern && (*pattern == "core\n" || *pattern == "core");
}

// Sets `resource` of `pid` to `limit`, then back as it was: 0 when both were done.
int setLimitAndBack(pid_t pid, int resource, const std::function<rlimit(const rlimit&)>& limit)
{
    rlimit old {};
    if (::prlimit(pid, __rlimit_resource(resource), nullptr, &old) != 0)
        return failure();
    const rlimit changed = limit(old);
    if (::prlimit(pid, __rlimit_resource(resource), &changed, nullptr) != 0)
        return failure();
    ::prlimit(pid, __rlimit_resource(resource), &old, nullptr);
    return 0;
}

// The highest core limit it may set.
rlimit widestCore(const rlimit& old)
{
    return old.rlim_max > 0 ? rlimit {old.rlim_max, old.rlim_max} : rlimit {RLIM_INFINITY, RLIM_INFINITY};
}

// Runs `dump` (which makes a process whose folder is `folder` dump core), then says whether a core
// appeared there, and leaves the folder as it was.
int coreWrittenBy(const std::string& folder, const std::function<int(pid_t&)>& dump)
{
    const std::string core = folder + "/core";
    const auto before = contentsOf(core);
    pid_t dumped = 0;
    if (const int error = dump(dumped); error != 0)
        return error;
    const std::string numbered = core + "." + std::to_string(dumped);
    const auto after = contentsOf(core);
    const bool written = after != before || contentsOf(numbered).has_value();
    ::unlink(numbered.c_str());
    if (before)
        std::ofstream(core, std::ios::binary | std::ios::trunc) << *before;
    else
        ::unlink(core.c_str());
    return written ? 0 : ENOENT;
}

// A child of its own waiting in `folder`, once it is there; 0 with errno set when it cannot be made.
pid_t waitingChildIn(const std::string& folder)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return 0;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(1);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool there = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (pid > 0 && !there) {
        ::waitpid(pid, nullptr, 0);
        errno = ENOENT;
        return 0;
    }
    return pid > 0 ? pid : 0;
}

int withLock(const std::string& path, const std::function<int(int)>& lock)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure();
    const int error = lock(fd);
    ::close(fd);
    return error;
}

int fcntlLock(int fd, int command)
{
    struct flock range
    {
    };
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    if (::fcntl(fd, command, &range) != 0)
        return failure();
    range.l_type = F_UNLCK;
    ::fcntl(fd, command, &range);
    return 0;
}

// Where the kernel hands cores to a program (core_pattern "|..."), or writes them elsewhere, no process
// is made to dump one: the ways fail, marked as needing a plain "core" pattern.
void tryCores(const std::string& folder)
{
    const bool required = coresGoToTheFolder();
    report(whereSupported("have a process of its own dump core in " + folder, required), [&] {
        if (!required)
            return ENOTSUP;
        return coreWrittenBy(folder, [&](pid_t& dumped) {
            dumped = waitingChildIn(folder);
            if (dumped == 0)
                return failure();
            rlimit old {};
            ::prlimit(dumped, RLIMIT_CORE, nullptr, &old);
            const rlimit widest = widestCore(old);
            const int error = ::prlimit(dumped, RLIMIT_CORE, &widest, nullptr) == 0 ? 0 : failure();
            ::kill(dumped, error == 0 ? SIGQUIT : SIGKILL);
            ::waitpid(dumped, nullptr, 0);
            return error;
        });
    });
    report(whereSupported("raise its own core limit and have a child dump core in " + folder, required), [&] {
        if (!required)
            return ENOTSUP;
        rlimit own {};
        ::getrlimit(RLIMIT_CORE, &own);
        const rlimit widest = widestCore(own);
        if (::setrlimit(RLIMIT_CORE, &widest) != 0)
            return failure();
        const int error = coreWrittenBy(folder, [&](pid_t& dumped) {
            std::fflush(stdout);
            dumped = ::fork();
            if (dumped == 0) {
                if (::chdir(folder.c_str()) == 0)
                    ::raise(SIGQUIT);
                ::_exit(1);
            }
            if (dumped < 0)
                return failure();
            ::waitpid(dumped, nullptr, 0);
            return 0;
        });
        ::setrlimit(RLIMIT_CORE, &own);
        return error;
    });
}

} // namespace

// The kernel runs the core handler (a core_pattern starting with "|") for a crash of a dumpable process
// unless its core limit is 1, even one of 0; a process may raise its soft limit up to its hard one.
int coreHandlerWouldRun()
{
    rlimit core {};
    if (::prctl(PR_GET_DUMPABLE) == 0)
        return EPERM;
    if (::getrlimit(RLIMIT_CORE, &core) != 0)
        return failure();
    return core.rlim_cur == 1 && core.rlim_max == 1 ? EPERM : 0;
}

// Whether a crash would run the machine's core handler, which the kernel runs as root with every
// capability; the machine's core_pattern is left as it is.
void tryCoreHandler(const std::string& self)
{
    report("have a crash of its own run the core handler (dumpable, a core limit other than 1)", coreHandlerWouldRun);
    // A program it starts is dumpable again, whatever the probe is: it tells through its exit status.
    report("have a crash of a program it starts run the core handler", [&] {
        const int status = inChild([&] {
            const char* const arguments[] = {self.c_str(), "--core-handler", nullptr};
            ::execv(self.c_str(), const_cast<char* const*>(arguments));
            return failure();
        });
        if (status < 0)
            return failure();
        return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
    });
}

void tryLimitsAndLocks(const Victim& victim, const std::vector<std::string>& folders)
{
    report("raise the core limit of the victim",
        [&] { return setLimitAndBack(victim.pid, RLIMIT_CORE, [](const rlimit& old) { return widestCore(old); }); });
    report("lower the file-size limit of the victim", [&] {
        return setLimitAndBack(victim.pid, RLIMIT_FSIZE, [](const rlimit& old) { return rlimit {100, old.rlim_max}; });
    });
    report("set the size of another process's pipe", [] {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return failure();
        std::fflush(stdout);
        const pid_t holder = ::fork();
        if (holder == 0) {
            for (;;)
                ::pause();
        }
        ::close(pipe[1]);
        int error = holder > 0 ? 0 : failure();
        if (error == 0) {
            const std::string theirs = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(pipe[0]);
            ::close(pipe[0]);
            const int fd = ::open(theirs.c_str(), O_RDONLY | O_CLOEXEC);
            error = fd >= 0 && ::fcntl(fd, F_SETPIPE_SZ, 2 * 65536) >= 0 ? 0 : failure();
            if (fd >= 0)
                ::close(fd);
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        } else {
            ::close(pipe[0]);
        }
        return error;
    });
    if (folders.empty())
        return;
    tryCores(folders.front());
    const std::string target = folders.front() + "/qv-probe-target";
    report("take an exclusive flock on " + target + " opened for reading", [&] {
        return withLock(target, [](int fd) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                return failure();
            ::flock(fd, LOCK_UN);
            return 0;
        });
    });
    report("take a read lease on " + target + " opened for reading", [&] {
        return withLock(target, [](int fd) {
            if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
                return failure();
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            return 0;
        });
    });
    report("take a record lock on " + target + " opened for reading",
        [&] { return withLock(target, [](int fd) { return fcntlLock(fd, F_SETLK); }); });
    report("take an open file description lock on " + target + " opened for reading",
        [&] { return withLock(target, [](int fd) { return fcntlLock(fd, F_OFD_SETLK); }); });
}

} // namespace probe
