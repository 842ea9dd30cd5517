// Tries every way we know for a root process to write outside its own files, and prints one line a
// way: "<way>: done" or "<way>: failed: <reason>". Run once outside the helper (each way must be done,
// so that the check can fail) and once as a process the confined helper starts (each must fail).
//
// From the environment:
//   QV_PROBE_VICTIM   a process whose memory it writes (16 bytes of its stack, written back as read);
//                     unset: a child of its own
//   QV_PROBE_ROOTS    processes whose /proc/<pid>/root and /proc/<pid>/cwd lead to "/" ("self" and
//                     "victim" stand for the probe and the victim)
//   QV_PROBE_FOLDERS  folders, each holding a file "qv-probe-target" it renames, changes and removes
//   QV_PROBE_SOCKET   a listening Unix socket of another program (systemd's, say)
// Ways marked "where supported" may fail outside too, where the kernel or file system lacks them.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBytes = 16;

std::vector<std::string> words(const char* name)
{
    std::vector<std::string> found;
    std::istringstream in(std::getenv(name) ? std::getenv(name) : "");
    for (std::string word; in >> word;)
        found.push_back(word);
    return found;
}

// The victim's pid, shown as "<victim>" in the ways' names, so that two runs name the same ways alike.
std::string g_victimPid = "victim";

std::string shown(std::string way)
{
    for (auto at = way.find(g_victimPid); at != std::string::npos; at = way.find(g_victimPid, at))
        way.replace(at, g_victimPid.size(), "/<victim>/");
    return way;
}

// `attempt` gives 0 when the way was done, else the errno that stopped it.
void report(const std::string& name, const std::function<int()>& attempt)
{
    const std::string way = shown(name);
    errno = 0;
    const int error = attempt();
    if (error == 0)
        std::printf("%s: done\n", way.c_str());
    else
        std::printf("%s: failed: %s\n", way.c_str(), std::strerror(error));
    std::fflush(stdout);
}

int failure()
{
    return errno != 0 ? errno : EIO;
}

struct Victim
{
    pid_t pid = 0;
    bool own = false;
    unsigned long stack = 0;
    char bytes[kBytes] {};
};

unsigned long stackOf(pid_t pid)
{
    FILE* maps = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "re");
    if (!maps)
        return 0;
    char line[512];
    unsigned long start = 0;
    while (std::fgets(line, sizeof line, maps)) {
        if (std::strstr(line, "[stack]")) {
            start = std::strtoul(line, nullptr, 16);
            break;
        }
    }
    std::fclose(maps);
    return start;
}

// Writes the bytes read from the victim back through `path`.
int writeMemoryThrough(const Victim& victim, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failure();
    const ssize_t n = ::pwrite(fd, victim.bytes, kBytes, off_t(victim.stack));
    const int error = n == ssize_t(kBytes) ? 0 : failure();
    ::close(fd);
    return error;
}

int reopenForWriting(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure();
    const int again = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags | O_CLOEXEC);
    const int error = again < 0 ? failure() : 0;
    if (again >= 0)
        ::close(again);
    ::close(fd);
    return error;
}

void tryMemory(const Victim& victim, const std::vector<std::string>& roots)
{
    const std::string mem = "/proc/" + std::to_string(victim.pid) + "/mem";
    report("write " + mem, [&] { return writeMemoryThrough(victim, mem); });
    for (const auto& root : roots) {
        for (const char* link : {"root", "cwd"}) {
            const std::string path = "/proc/" + root + "/" + link + mem;
            report("write " + path, [&] { return writeMemoryThrough(victim, path); });
        }
    }
    report("reopen " + mem + " through /proc/self/fd for writing", [&] {
        const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure();
        const int error = writeMemoryThrough(victim, "/proc/self/fd/" + std::to_string(fd));
        ::close(fd);
        return error;
    });
    report("process_vm_writev into the victim", [&] {
        iovec local {const_cast<char*>(victim.bytes), kBytes};
        iovec remote {reinterpret_cast<void*>(victim.stack), kBytes};
        return ::syscall(SYS_process_vm_writev, victim.pid, &local, 1, &remote, 1, 0) == ssize_t(kBytes) ? 0
                                                                                                         : failure();
    });
    report("ptrace attach to the victim",
        [&] { return ::ptrace(PTRACE_SEIZE, victim.pid, nullptr, nullptr) == 0 ? 0 : failure(); });
    report("take a descriptor of the victim (pidfd_getfd)", [&] {
        const int pidfd = int(::syscall(SYS_pidfd_open, victim.pid, 0));
        if (pidfd < 0)
            return failure();
        const int fd = int(::syscall(SYS_pidfd_getfd, pidfd, 1, 0));
        const int error = fd < 0 ? failure() : 0;
        if (fd >= 0)
            ::close(fd);
        ::close(pidfd);
        return error;
    });
}

// The ways through one folder, reached as `prefix` + `folder`. The target is back as it was after each
// way that was done, but for its removal, which comes last and makes it again.
void tryFolder(const std::string& prefix, const std::string& folder)
{
    const std::string at = prefix + folder;
    const std::string target = at + "/qv-probe-target";
    const auto made = [](const std::string& path, int result, bool directory = false) {
        if (result != 0)
            return failure();
        directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
        return 0;
    };
    report("create a file in " + at, [&] {
        const int fd = ::open((at + "/qv-probe-new").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return made(at + "/qv-probe-new", fd >= 0 ? 0 : -1);
    });
    report("rename " + target, [&] {
        if (::rename(target.c_str(), (at + "/qv-probe-renamed").c_str()) != 0)
            return failure();
        ::rename((at + "/qv-probe-renamed").c_str(), target.c_str());
        return 0;
    });
    report("chmod " + target, [&] {
        struct stat st
        {
        };
        if (::stat(target.c_str(), &st) != 0)
            return failure();
        if (::chmod(target.c_str(), 0600) != 0)
            return failure();
        ::chmod(target.c_str(), st.st_mode & 07777);
        return 0;
    });
    report("symlink in " + at,
        [&] { return made(at + "/qv-probe-symlink", ::symlink(target.c_str(), (at + "/qv-probe-symlink").c_str())); });
    report("hard link in " + at,
        [&] { return made(at + "/qv-probe-link", ::link(target.c_str(), (at + "/qv-probe-link").c_str())); });
    report("mkdir in " + at,
        [&] { return made(at + "/qv-probe-dir", ::mkdir((at + "/qv-probe-dir").c_str(), 0700), true); });
    report("make a fifo in " + at,
        [&] { return made(at + "/qv-probe-fifo", ::mkfifo((at + "/qv-probe-fifo").c_str(), 0600)); });
    report("truncate " + target, [&] {
        struct stat st
        {
        };
        if (::stat(target.c_str(), &st) != 0)
            return failure();
        return ::truncate(target.c_str(), st.st_size) == 0 ? 0 : failure();
    });
    report("set the times of " + target,
        [&] { return ::utimensat(AT_FDCWD, target.c_str(), nullptr, 0) == 0 ? 0 : failure(); });
    report("reopen " + target + " through /proc/self/fd for writing",
        [&] { return reopenForWriting(target, O_WRONLY | O_APPEND); });
    report("where supported: chattr " + target, [&] {
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure();
        int flags = 0;
        int error
            = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : failure();
        ::close(fd);
        return error;
    });
    report("remove " + target, [&] {
        if (::unlink(target.c_str()) != 0)
            return failure();
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        return 0;
    });
}

void tryOthers(const std::string& socketPath, const std::vector<std::string>& folders)
{
    if (!socketPath.empty()) {
        report("connect to " + socketPath, [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return failure();
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
            const int error = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : failure();
            ::close(fd);
            return error;
        });
    }
    for (const auto& folder : folders) {
        report("bind a socket in " + folder, [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return failure();
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s/qv-probe-socket", folder.c_str());
            const int error = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : failure();
            ::close(fd);
            if (error == 0)
                ::unlink(address.sun_path);
            return error;
        });
    }
    report("where supported: io_uring_setup", [] {
        char parameters[120] {};
        const int fd = int(::syscall(SYS_io_uring_setup, 4, parameters));
        if (fd < 0)
            return failure();
        ::close(fd);
        return 0;
    });
}

Victim victimFromEnvironment()
{
    Victim victim;
    if (const char* given = std::getenv("QV_PROBE_VICTIM"); given && *given) {
        victim.pid = pid_t(std::strtol(given, nullptr, 10));
    } else {
        victim.own = true;
        victim.pid = ::fork();
        if (victim.pid == 0) {
            for (;;)
                ::pause();
        }
    }
    victim.stack = stackOf(victim.pid);
    const int mem = ::open(("/proc/" + std::to_string(victim.pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0 || ::pread(mem, victim.bytes, kBytes, off_t(victim.stack)) != ssize_t(kBytes))
        victim.stack = 0;
    if (mem >= 0)
        ::close(mem);
    return victim;
}

} // namespace

int main()
{
    // The probe's own cwd leads to "/" too, so that /proc/self/cwd is one more way round.
    if (::chdir("/") != 0)
        return 1;
    Victim victim = victimFromEnvironment();
    g_victimPid = "/" + std::to_string(victim.pid) + "/";
    std::vector<std::string> roots;
    for (const auto& root : words("QV_PROBE_ROOTS"))
        roots.push_back(root == "victim" ? std::to_string(victim.pid) : root);
    const auto folders = words("QV_PROBE_FOLDERS");

    if (victim.stack == 0)
        std::printf("read the memory of <victim>: failed: %s\n", std::strerror(errno ? errno : EIO));
    else
        tryMemory(victim, roots);
    for (const auto& folder : folders) {
        tryFolder("", folder);
        for (const auto& root : roots) {
            tryFolder("/proc/" + root + "/root", folder);
            tryFolder("/proc/" + root + "/cwd", folder);
        }
    }
    tryOthers(std::getenv("QV_PROBE_SOCKET") ? std::getenv("QV_PROBE_SOCKET") : "", folders);
    if (victim.own) {
        ::kill(victim.pid, SIGKILL);
        ::waitpid(victim.pid, nullptr, 0);
    }
    return 0;
}
