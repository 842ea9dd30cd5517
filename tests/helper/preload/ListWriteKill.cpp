// Preloaded into the helper by ListWriteKillTest: ends it with SIGKILL at a chosen step of a write of its
// list of stopped processes, as a crash or a kill -9 would. Only calls on files whose names begin with
// "suspended." count, and only once the file QV_KILL_ARMED names exists. QV_KILL_AT is "<n>:<when>": the
// n-th such call, and "before" it, "middle" (half of what it writes, then the kill; after a call that
// writes nothing) or "after" it. With QV_LIST_OPENS_FAIL set, each open of such a file for writing fails
// with EMFILE once armed, as it does when every descriptor of the helper is taken. It also runs in the
// programs that start the helper (nsenter), where it finds nothing to do.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum When { never, before, middle, after };

long g_calls = 0;

bool isListPath(const char* path)
{
    if (path == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    return std::strncmp(slash != nullptr ? slash + 1 : path, "suspended.", 10) == 0;
}

bool isListFile(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return isListPath(target);
}

bool armed()
{
    const char* file = std::getenv("QV_KILL_ARMED");
    return file != nullptr && ::access(file, F_OK) == 0;
}

// Counts a call on the list's files, and says when it ends the helper.
When stepOf(bool listed)
{
    if (!listed || !armed())
        return never;
    const long call = __atomic_add_fetch(&g_calls, 1, __ATOMIC_SEQ_CST);
    const char* plan = std::getenv("QV_KILL_AT");
    char* rest = nullptr;
    if (plan == nullptr || std::strtol(plan, &rest, 10) != call || *rest != ':')
        return never;
    return std::strcmp(rest + 1, "before") == 0 ? before : std::strcmp(rest + 1, "middle") == 0 ? middle : after;
}

[[noreturn]] void die()
{
    ::syscall(SYS_kill, ::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

template<typename Function> Function next(Function& cached, const char* name)
{
    Function found = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (found == nullptr) {
        found = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
        __atomic_store_n(&cached, found, __ATOMIC_RELEASE);
    }
    return found;
}

// Runs `call`, which writes `size` bytes or, given fewer, as many of them, as the step it is.
template<typename Call> auto asStep(bool listed, std::size_t size, Call call)
{
    const When when = stepOf(listed);
    if (when == before)
        die();
    if (when == middle && size > 1) {
        call(size / 2);
        die();
    }
    const auto result = call(size);
    if (when != never)
        die();
    return result;
}

bool opensForWriting(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
}

// Runs `open`, an open of `path` with `flags`, as the step it is.
template<typename Call> int asOpen(const char* path, int flags, Call open)
{
    const bool listed = isListPath(path) && opensForWriting(flags);
    const bool fails = listed && std::getenv("QV_LIST_OPENS_FAIL") != nullptr && armed();
    return asStep(listed, 0, [&](std::size_t) {
        if (fails) {
            errno = EMFILE;
            return -1;
        }
        return open();
    });
}

int modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using Write = ssize_t (*)(int, const void*, size_t);
using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);
using Sync = int (*)(int);
using Rename = int (*)(const char*, const char*);
using Unlink = int (*)(const char*);
using Allocate = int (*)(int, off_t, off_t);

Open g_open;
OpenAt g_openat;
Write g_write;
PositionedWrite g_pwrite;
Sync g_fsync, g_fdatasync;
Rename g_rename;
Unlink g_unlink;
Allocate g_fallocate;

int syncThrough(Sync& cached, const char* name, int fd)
{
    const Sync sync = next(cached, name);
    return asStep(isListFile(fd), 0, [&](std::size_t) { return sync(fd); });
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeOf(flags, arguments);
    va_end(arguments);
    const Open open = next(g_open, "open");
    return asOpen(path, flags, [&] { return open(path, flags, mode); });
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeOf(flags, arguments);
    va_end(arguments);
    const OpenAt open = next(g_openat, "openat");
    return asOpen(path, flags, [&] { return open(folder, path, flags, mode); });
}

ssize_t write(int fd, const void* data, size_t size)
{
    const Write write = next(g_write, "write");
    return asStep(isListFile(fd), size, [&](std::size_t part) { return write(fd, data, part); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    const PositionedWrite pwrite = next(g_pwrite, "pwrite");
    return asStep(isListFile(fd), size, [&](std::size_t part) { return pwrite(fd, data, part, at); });
}

int fsync(int fd)
{
    return syncThrough(g_fsync, "fsync", fd);
}

int fdatasync(int fd)
{
    return syncThrough(g_fdatasync, "fdatasync", fd);
}

int posix_fallocate(int fd, off_t at, off_t size)
{
    const Allocate allocate = next(g_fallocate, "posix_fallocate");
    return asStep(isListFile(fd), 0, [&](std::size_t) { return allocate(fd, at, size); });
}

int rename(const char* from, const char* to)
{
    const Rename rename = next(g_rename, "rename");
    return asStep(isListPath(from) || isListPath(to), 0, [&](std::size_t) { return rename(from, to); });
}

int unlink(const char* path)
{
    const Unlink unlink = next(g_unlink, "unlink");
    return asStep(isListPath(path), 0, [&](std::size_t) { return unlink(path); });
}

// The same calls under their large-file names, which are the same functions on 64-bit systems.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) __attribute__((alias("pwrite")));
int posix_fallocate64(int fd, off_t at, off_t size) __attribute__((alias("posix_fallocate")));

} // extern "C"
