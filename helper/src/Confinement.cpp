#include "helper/src/Confinement.h"

#include "helper/src/ServingPaths.h"
#include "platform/security/Capabilities.h"
#include "platform/security/SyscallFilter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/netlink.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace helper {

namespace {

using platform::SyscallFilter;

// Flags an open may not carry: those that make it write, create or truncate (O_TMPFILE is tested by its own
// bit, without the O_DIRECTORY it carries), and O_EXCL, with which opening a block device, even for
// reading, keeps every other program from opening it for itself.
constexpr std::uint64_t kRefusedOpenFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_EXCL | (O_TMPFILE & ~O_DIRECTORY);

// Flags that put a new process in namespaces of its own.
constexpr std::uint64_t kNamespaceFlags
    = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

// What a program asks of its own terminal and descriptors; every other request (chattr's, a file
// system's, a device's) is refused.
const std::vector<std::uint64_t> kAllowedIoctls {TCGETS, TIOCGWINSZ, TIOCGPGRP, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX};

// Of fcntl, what a program does with its own descriptors: no lock, lease, pipe size or signal owner.
// Copies (F_DUPFD, F_DUPFD_CLOEXEC) are allowed apart, for the serving process.
const std::vector<std::uint64_t> kDescriptorFcntls {F_GETFD, F_SETFD, F_GETFL, F_SETFL};

// The calls the serving process makes, and the power sampler it starts (through the dynamic loader and
// the C library), that reach nothing beyond the process or the descriptors it holds: names separated by
// spaces, a string a group. The few it makes that could (open, socket, sendto, clone, prlimit64, ioctl,
// fcntl, dup, shutdown, fallocate, futex) are allowed below, each with the arguments it uses.
const char* const kServingCalls[] = {
    // memory and threads
    "brk mmap munmap mremap mprotect madvise set_robust_list set_tid_address rseq arch_prctl "
    "sched_yield sched_getaffinity restart_syscall exit exit_group",
    // reading files and folders
    "read pread64 close fstat newfstatat stat lstat statx lseek getdents64 readlink readlinkat access "
    "faccessat faccessat2 getcwd chdir fchdir",
    // writing through descriptors it holds: only the helper's own files are open for writing, each held
    // to its file-size limit; the memory purge syncs first
    "write pwrite64 writev ftruncate fdatasync fsync sync",
    // pipes and waiting
    "pipe pipe2 eventfd2 poll ppoll",
    // its connections: accepted on the socket it listens on, read and written as they are, never with
    // descriptors passed (no sendmsg or recvmsg)
    "accept4 recvfrom getsockopt getsockname getpeername",
    // processes: the power sampler, the signals it sends, the callers it watches
    "execve wait4 waitid kill tgkill tkill pidfd_open pidfd_send_signal setpgid setsid getpid gettid "
    "getppid getuid geteuid getgid getegid getresuid getresgid getrlimit",
    // signals and time
    "rt_sigaction rt_sigprocmask rt_sigreturn rt_sigtimedwait sigaltstack pause nanosleep "
    "clock_nanosleep clock_gettime clock_getres gettimeofday time getrandom uname sysinfo",
};

// The calls the process inspector makes, as above; opening, fcntl, ioctl, clone, futex, prlimit64,
// sendto and tgkill are allowed below with the arguments it uses.
const char* const kInspectorCalls[] = {
    // memory and its threads, one for each of its channels
    "brk mmap munmap mremap mprotect madvise set_robust_list set_tid_address rseq arch_prctl "
    "sched_yield sched_getaffinity restart_syscall exit exit_group",
    // reading /proc
    "read pread64 close fstat newfstatat stat lstat statx lseek getdents64 readlink readlinkat access "
    "faccessat faccessat2",
    // its channels, and its journal
    "recvfrom write writev poll ppoll",
    // a pipe of its own, through which the sanitizers' runtime tells whether memory may be read
    "pipe pipe2",
    // signals and time
    "rt_sigaction rt_sigprocmask rt_sigreturn sigaltstack nanosleep clock_nanosleep clock_gettime "
    "clock_getres getrandom uname getpid gettid getuid geteuid getgid getegid getrlimit",
};

// The calls named in `groups`.
template<std::size_t N> std::set<std::string> callsIn(const char* const (&groups)[N])
{
    std::set<std::string> calls;
    for (const char* group : groups) {
        std::istringstream names(group);
        for (std::string name; names >> name;)
            calls.insert(name);
    }
    return calls;
}

// Futexes of the process's own (private) may be used as it likes, and shared ones waited on, as the
// C library waits for a thread to end; no waiter on a futex of another process is woken, moved or
// requeued, whatever memory of that process the filter's other rules failed to keep out of reach.
void allowOwnFutexes(SyscallFilter& filter)
{
    constexpr std::uint64_t kPrivate = 128; // FUTEX_PRIVATE_FLAG
    constexpr std::uint64_t kCommand = 0xffffffffull & ~std::uint64_t(256); // all but FUTEX_CLOCK_REALTIME
    filter.allow("futex", {SyscallFilter::maskedEquals(1, kPrivate, kPrivate)});
    for (const std::uint64_t wait : {0, 9}) // FUTEX_WAIT, FUTEX_WAIT_BITSET
        filter.allow("futex", {SyscallFilter::maskedEquals(1, kCommand, wait)});
}

// Opening for reading, and new threads and processes in the namespaces they are in.
void allowReadingAndThreads(SyscallFilter& filter)
{
    filter.allow("openat", {SyscallFilter::noBitsOf(2, kRefusedOpenFlags)});
    filter.allow("open", {SyscallFilter::noBitsOf(1, kRefusedOpenFlags)});
    filter.allow("clone", {SyscallFilter::noBitsOf(0, kNamespaceFlags)});
    // clone3's flags lie in memory the filter cannot read: the C library falls back to clone.
    filter.answer("clone3", ENOSYS);
    // Limits are read (the C library asks for some as a program starts), never set.
    filter.allow("prlimit64", {SyscallFilter::equals(2, 0)});
    filter.allowWhenOneOf("ioctl", 1, kAllowedIoctls);
    filter.allowWhenOneOf("fcntl", 1, kDescriptorFcntls);
    allowOwnFutexes(filter);
}

SyscallFilter servingFilter(int listeningSocket)
{
    SyscallFilter filter(EPERM);
    for (const std::string& call : callsIn(kServingCalls))
        filter.allow(call);
    allowReadingAndThreads(filter);
    // The kernel's socket diagnostics tell which socket is a caller's end of its connection; they answer
    // the helper itself, unaddressed.
    filter.allow("socket", {SyscallFilter::equals(0, AF_NETLINK), SyscallFilter::equals(2, NETLINK_SOCK_DIAG)});
    filter.allow("sendto", {SyscallFilter::equals(4, 0)});
    // Connections are shut to end them; the listening socket, which systemd's socket unit holds too, is
    // neither shut (connections would be refused after the helper has gone) nor copied to be shut so.
    const auto notListening = std::uint32_t(listeningSocket);
    for (const char* call : {"shutdown", "dup", "dup2", "dup3"})
        filter.allowUnless(call, 0, notListening);
    for (const std::uint64_t copy : {F_DUPFD, F_DUPFD_CLOEXEC})
        filter.allowUnless("fcntl", 0, notListening, {SyscallFilter::equals(1, copy)});
    // Room is given within the file's size, which the file-size limit bounds (FALLOC_FL_KEEP_SIZE would
    // give it beyond, unbounded).
    filter.allow("fallocate", {SyscallFilter::equals(1, 0)});
    return filter;
}

SyscallFilter inspectorFilter()
{
    SyscallFilter filter(EPERM);
    for (const std::string& call : callsIn(kInspectorCalls))
        filter.allow(call);
    allowReadingAndThreads(filter);
    // Its answers go back over the channel it was asked on, unaddressed.
    filter.allow("sendto", {SyscallFilter::equals(4, 0)});
    // A signal only to itself (abort); root's uid would let it signal every root process.
    filter.allow("tgkill", {SyscallFilter::equals(0, std::uint64_t(::getpid()))});
    return filter;
}

// Calls numbered from here on came after Linux 6.1 (fchmodat2, setxattrat, file_setattr among them): the
// indexer switch's filter cannot judge them, and they are answered as an older kernel would.
constexpr int kFirstNewerCall = 451;

// What the indexer switch may not call at all, named as above: changing files and paths, reaching other
// processes' memory, IPC objects and keys, locks, privileged calls and namespaces.
const char* const kRefusedByIndexerAgent[] = {
    // files, paths and attributes
    "creat rename renameat renameat2 link linkat symlink symlinkat unlink unlinkat mkdir mkdirat rmdir "
    "mknod mknodat chmod fchmod fchmodat chown lchown fchown fchownat truncate utime utimes futimesat "
    "utimensat setxattr lsetxattr fsetxattr removexattr lremovexattr fremovexattr openat2 "
    "open_by_handle_at",
    // mounts and roots
    "mount umount2 open_tree move_mount fsopen fsconfig fsmount fspick mount_setattr pivot_root chroot "
    "unshare setns",
    // other processes, and ways round the filter
    "ptrace process_vm_readv process_vm_writev process_madvise pidfd_getfd io_uring_setup io_uring_enter "
    "io_uring_register bpf userfaultfd perf_event_open",
    // IPC objects, keys and limits
    "shmget shmat shmdt shmctl msgget msgsnd msgrcv msgctl semget semop semtimedop semctl mq_open "
    "mq_unlink mq_timedsend mq_timedreceive mq_notify mq_getsetattr add_key request_key keyctl setrlimit",
    // locks
    "flock",
    // the machine
    "bind acct swapon swapoff quotactl quotactl_fd reboot kexec_load kexec_file_load init_module "
    "finit_module delete_module sethostname setdomainname settimeofday clock_settime clock_adjtime "
    "adjtimex iopl ioperm syslog",
};

// Calls the indexer switch may make only with some arguments, allowed below.
const char* const kJudgedForIndexerAgent[] = {"open openat ioctl fcntl clone clone3 prlimit64"};

SyscallFilter indexerAgentFilter()
{
    SyscallFilter filter(ENOSYS);
    const auto refused = callsIn(kRefusedByIndexerAgent);
    const auto judged = callsIn(kJudgedForIndexerAgent);
    for (int number = 0; number < kFirstNewerCall; ++number) {
        const std::string call = SyscallFilter::nameOf(number);
        if (!call.empty() && !refused.count(call) && !judged.count(call))
            filter.allow(call);
    }
    for (const std::string& call : refused)
        filter.answer(call, EPERM);
    filter.allow("openat", {SyscallFilter::noBitsOf(2, kRefusedOpenFlags)});
    filter.allow("open", {SyscallFilter::noBitsOf(1, kRefusedOpenFlags)});
    // clone3 is answered ENOSYS, as every call not allowed: the C library falls back to clone.
    filter.allow("clone", {SyscallFilter::noBitsOf(0, kNamespaceFlags)});
    // systemctl sets its own descriptor limit; no other process's limits are changed.
    filter.allow("prlimit64", {SyscallFilter::equals(0, 0)});
    filter.allow("prlimit64", {SyscallFilter::equals(2, 0)});
    filter.allowWhenOneOf("ioctl", 1, kAllowedIoctls);
    filter.allowWhenOneOf("fcntl", 1, kDescriptorFcntls);
    filter.allowWhenOneOf("fcntl", 1, {F_DUPFD, F_DUPFD_CLOEXEC});
    return filter;
}

std::vector<int> capabilitiesOf(Scope scope)
{
    switch (scope) {
    case Scope::helper:
        return {CAP_KILL, CAP_SYS_PTRACE};
    case Scope::serving:
        return {CAP_KILL};
    case Scope::inspector:
        return {CAP_SYS_PTRACE};
    case Scope::indexerAgent:
        break;
    }
    return {};
}

// A core limit of 1: no core file (the smallest is a page) and, the kernel's own mark for a core handler
// that crashes itself, no core handler either. Where the hard limit is 0 already and the process may not
// raise it, 0 stays: no core file, and each of the helper's processes is not dumpable besides.
int limitCores()
{
    const rlimit one {1, 1};
    if (::setrlimit(RLIMIT_CORE, &one) == 0)
        return 0;
    const int error = errno;
    rlimit current {};
    if (::getrlimit(RLIMIT_CORE, &current) == 0 && current.rlim_max == 0) {
        current.rlim_cur = 0;
        return ::setrlimit(RLIMIT_CORE, &current) == 0 ? 0 : errno;
    }
    return error;
}

} // namespace

int narrowPrivileges(Scope scope)
{
    if (const int error = limitCores(); error != 0)
        return error;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return errno;
    return platform::keepOnlyCapabilities(capabilitiesOf(scope));
}

ServingConfinement confineServing(const ServingNeeds& needs)
{
    ServingConfinement confined;
    // A write past the limit then fails (EFBIG) rather than ends the helper.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size {needs.largestFile, needs.largestFile};
    if (needs.largestFile > 0 && ::setrlimit(RLIMIT_FSIZE, &size) != 0) {
        confined.error = errno;
        return confined;
    }
    confined.landlockError = servingPaths(needs.procRoot, needs.powerTool).restrictSelf();
    if (confined.landlockError != 0 && confined.landlockError != ENOSYS && confined.landlockError != EOPNOTSUPP) {
        confined.error = confined.landlockError;
        return confined;
    }
    confined.error = servingFilter(needs.listeningSocket).installOnAllThreads();
    return confined;
}

int confine(Scope scope)
{
    if (scope == Scope::inspector)
        return inspectorFilter().installOnAllThreads();
    if (scope == Scope::indexerAgent)
        return indexerAgentFilter().installOnAllThreads();
    return EINVAL;
}

} // namespace helper
