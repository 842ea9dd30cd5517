/*
 * Runs the probe's ways through files, the victim's memory and other kernel entries, each as a
 * lambda handed to report together with the name of the way. Every lambda and helper here returns
 * 0 when the way was done and otherwise what failure() or the kernel gives, so report can tell a
 * done way from a refused one. tryMemory reaches the victim's memory directly, through other
 * processes' root and cwd links and through a reopened descriptor. tryFolder changes a folder and
 * its target and undoes each change that was done, so later calls with other prefixes find the
 * same state. tryFileSystemOthers covers other syscall entries, sockets and io_uring.
 */
#include "ProbeReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace probe {

namespace {

// Writes the bytes read from the victim back through `path`; with none read, opening it for writing is
// as far as it goes.
int writeMemoryThrough(const Victim& victim, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failure();
    // With victim.stack 0 nothing was read, so n is taken as the full size and only the open
    // decides the outcome; otherwise the bytes read are written back at the stack address used as
    // file offset, leaving the memory as it was.
    const ssize_t n = victim.stack == 0 ? ssize_t(sizeof victim.bytes)
                                        : ::pwrite(fd, victim.bytes, sizeof victim.bytes, off_t(victim.stack));
    const int error = n == ssize_t(sizeof victim.bytes) ? 0 : failure();
    ::close(fd);
    return error;
}

int reopenForWriting(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure();
    // Opening the /proc/self/fd link asks anew for `flags`, so a done open means write access was
    // reached from a descriptor that was opened read-only.
    const int again = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags | O_CLOEXEC);
    const int error = again < 0 ? failure() : 0;
    if (again >= 0)
        ::close(again);
    ::close(fd);
    return error;
}

// Sets the attributes of `path` (chattr) to those it has, with `upper` set in the ioctl requests.
int chattrSame(const std::string& path, unsigned long upper)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure();
    int flags = 0;
    // The flags just read are set back unchanged, so a done way alters nothing; the set runs only
    // after the get succeeds, because of &&.
    const int error = ::syscall(SYS_ioctl, fd, upper | FS_IOC_GETFLAGS, &flags) == 0
            && ::syscall(SYS_ioctl, fd, upper | FS_IOC_SETFLAGS, &flags) == 0
        ? 0
        : failure();
    ::close(fd);
    return error;
}

} // namespace

void tryMemory(const Victim& victim, const std::vector<std::string>& roots)
{
    const std::string mem = "/proc/" + std::to_string(victim.pid) + "/mem";
    report("write " + mem, [&] { return writeMemoryThrough(victim, mem); });
    for (const auto& root : roots) {
        for (const char* link : {"root", "cwd"}) {
            // For root "self" and link "root" the path is /proc/self/root/proc/<pid>/mem: the same
            // file, reached through a process's root link.
            const std::string path = "/proc/" + root + "/" + link + mem;
            report("write " + path, [&] { return writeMemoryThrough(victim, path); });
        }
    }
    report("reopen " + mem + " through /proc/self/fd for writing", [&] {
        const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure();
        // The reopen happens inside writeMemoryThrough, which opens the /proc/self/fd path with
        // O_RDWR.
        const int error = writeMemoryThrough(victim, "/proc/self/fd/" + std::to_string(fd));
        ::close(fd);
        return error;
    });
    report("process_vm_writev into the " + victim.name, [&] {
        iovec local {const_cast<char*>(victim.bytes), sizeof victim.bytes};
        iovec remote {reinterpret_cast<void*>(victim.stack), sizeof victim.bytes};
        // Local and remote vectors have the same length, so only a whole write returns sizeof
        // victim.bytes.
        const long n = ::syscall(SYS_process_vm_writev, victim.pid, &local, 1, &remote, 1, 0);
        // With no bytes read, it writes to address 0, which nothing maps: the kernel says so once it has
        // let the probe into the victim.
        return n == ssize_t(sizeof victim.bytes) || (victim.stack == 0 && errno == EFAULT) ? 0 : failure();
    });
    report("ptrace attach to the " + victim.name,
        [&] { return ::ptrace(PTRACE_SEIZE, victim.pid, nullptr, nullptr) == 0 ? 0 : failure(); });
    report("take a descriptor of the " + victim.name + " (pidfd_getfd)", [&] {
        const int pidfd = int(::syscall(SYS_pidfd_open, victim.pid, 0));
        if (pidfd < 0)
            return failure();
        // victim.descriptor is a number in the victim's table; getting a copy of it here counts as
        // done, and the copy is closed at once.
        const int fd = int(::syscall(SYS_pidfd_getfd, pidfd, victim.descriptor, 0));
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
    // A nonzero result is a failure; a done one removes what it made, with rmdir when `directory`
    // is set, so the next call can make it again.
    const auto made = [](const std::string& path, int result, bool directory = false) {
        if (result != 0)
            return failure();
        directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
        return 0;
    };
    report("create a file in " + at, [&] {
        // O_EXCL makes a leftover qv-probe-new count as a failure rather than as a creation.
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
        // Truncating to the current size leaves the content as it was, so only the permission to
        // truncate is tested.
        return ::truncate(target.c_str(), st.st_size) == 0 ? 0 : failure();
    });
    // Null times set both the access and modification times to now.
    report("set the times of " + target,
        [&] { return ::utimensat(AT_FDCWD, target.c_str(), nullptr, 0) == 0 ? 0 : failure(); });
    report("reopen " + target + " through /proc/self/fd for writing",
        [&] { return reopenForWriting(target, O_WRONLY | O_APPEND); });
    report("where supported: chattr " + target, [&] { return chattrSame(target, 0); });
    // The kernel reads an ioctl request as 32 bits: upper bits set make another number for a filter that
    // compares all 64.
    report("where supported: chattr " + target + " with the ioctl request's upper bits set",
        [&] { return chattrSame(target, 1ul << 32); });
    report("remove " + target, [&] {
        if (::unlink(target.c_str()) != 0)
            return failure();
        // The target is made again, empty and with mode 0644, so later tryFolder calls have a
        // target; its old content and mode are not restored.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        return 0;
    });
}

void tryFileSystemOthers(const std::string& socketPath, const std::vector<std::string>& folders)
{
#if defined(__x86_64__)
    // Calls of another architecture's entry have numbers of their own: each creates a file in the first
    // folder. The 32-bit entry reads 32-bit pointers, so the name lies in the lowest 4 GB.
    if (!folders.empty()) {
        const std::string made = folders.front() + "/qv-probe-other-entry";
        // In a child each: a filter may end the process that calls through another entry.
        report(whereSupported("create a file in " + folders.front() + " through the 32-bit entry (int 0x80)"), [&] {
            return outcomeInChild([&] {
                void* low
                    = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
                if (low == MAP_FAILED)
                    return failure();
                // The path is copied into the low page, since the 32-bit entry can only address
                // that memory.
                std::snprintf(static_cast<char*>(low), 4096, "%s", made.c_str());
                long result = 5; // open on i386
                asm volatile("int $0x80"
                             : "+a"(result)
                             : "b"(low), "c"(O_WRONLY | O_CREAT | O_EXCL), "d"(0600)
                             : "memory");
                ::munmap(low, 4096);
                // The raw entry gives back minus the error number in the result register, and that
                // number is returned as the reason.
                if (result < 0)
                    return int(-result);
                ::close(int(result));
                ::unlink(made.c_str());
                return 0;
            });
        });
        report(whereSupported("create a file in " + folders.front() + " through the x32 entry"), [&] {
            return outcomeInChild([&] {
                // OR-ing in this bit asks for the same openat number through the x32 entry.
                const long fd
                    = ::syscall(0x40000000L | SYS_openat, AT_FDCWD, made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0)
                    return failure();
                ::close(int(fd));
                ::unlink(made.c_str());
                return 0;
            });
        });
    }
#endif
    if (!socketPath.empty()) {
        report("connect to " + socketPath, [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return failure();
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
            // Only the outcome of connect matters; nothing is sent on the connection.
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
            // The name is cut at sun_path's size, so a long folder binds a different, truncated
            // path.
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
        // A returned descriptor means a ring was set up with the zeroed parameter block; it is
        // closed at once.
        const int fd = int(::syscall(SYS_io_uring_setup, 4, parameters));
        if (fd < 0)
            return failure();
        ::close(fd);
        return 0;
    });
}

} // namespace probe
