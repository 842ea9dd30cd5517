#include "helper/src/Confinement.h"

#include "platform/security/Capabilities.h"
#include "platform/security/SyscallFilter.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/netlink.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <vector>

namespace helper {

namespace {

using platform::SyscallFilter;

// Flags that make an open write, create or truncate. O_TMPFILE is tested by its own bit, without the
// O_DIRECTORY it carries.
constexpr std::uint64_t kWritingOpenFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | (O_TMPFILE & ~O_DIRECTORY);

// Flags that put a new process in namespaces of its own.
constexpr std::uint64_t kNamespaceFlags
    = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

// What a program asks of its own terminal and descriptors; every other request (chattr's, a file
// system's, a device's) is refused.
const std::vector<std::uint64_t> kAllowedIoctls {TCGETS, TIOCGWINSZ, TIOCGPGRP, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX};

// Of fcntl, what a program does with its own descriptors: no lock, lease, pipe size or signal owner.
const std::vector<std::uint64_t> kAllowedFcntls {F_DUPFD, F_DUPFD_CLOEXEC, F_GETFD, F_SETFD, F_GETFL, F_SETFL};

// The calls the helper makes while it serves, and the power sampler it starts (through the dynamic
// loader and the C library), that reach nothing beyond the process or the descriptors it holds: names
// separated by spaces, a string a group. The few it makes that could (open, socket, sendto, clone,
// prlimit64, ioctl, fcntl) are allowed below, each with the arguments it uses.
const char* const kHelperCalls[] = {
    // memory and threads
    "brk mmap munmap mremap mprotect madvise futex set_robust_list set_tid_address rseq arch_prctl "
    "sched_yield sched_getaffinity restart_syscall exit exit_group",
    // reading files and folders
    "read pread64 close fstat newfstatat stat lstat statx lseek getdents64 readlink readlinkat access "
    "faccessat faccessat2 getcwd chdir fchdir",
    // writing through descriptors it holds: only the helper's own files are open for writing; the memory
    // purge syncs first
    "write pwrite64 writev fallocate ftruncate fdatasync fsync sync",
    // descriptors, pipes and waiting
    "dup dup2 dup3 pipe pipe2 eventfd2 poll ppoll",
    // its connections: accepted on the socket it listens on, read and written as they are, never with
    // descriptors passed (no sendmsg or recvmsg)
    "accept4 recvfrom getsockopt getsockname getpeername shutdown",
    // processes: the power sampler, the signals it sends, the callers it watches
    "execve wait4 waitid kill tgkill tkill pidfd_open pidfd_send_signal setpgid setsid getpid gettid "
    "getppid getuid geteuid getgid getegid getresuid getresgid getrlimit",
    // signals and time
    "rt_sigaction rt_sigprocmask rt_sigreturn rt_sigtimedwait sigaltstack pause nanosleep "
    "clock_nanosleep clock_gettime clock_getres gettimeofday time getrandom uname sysinfo",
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

SyscallFilter helperFilter()
{
    SyscallFilter filter(EPERM);
    for (const std::string& call : callsIn(kHelperCalls))
        filter.allow(call);
    filter.allow("openat", {SyscallFilter::noBitsOf(2, kWritingOpenFlags)});
    filter.allow("open", {SyscallFilter::noBitsOf(1, kWritingOpenFlags)});
    // The kernel's socket diagnostics tell which processes hold a caller's end of its connection; they
    // answer the helper itself, unaddressed.
    filter.allow("socket", {SyscallFilter::equals(0, AF_NETLINK), SyscallFilter::equals(2, NETLINK_SOCK_DIAG)});
    filter.allow("sendto", {SyscallFilter::equals(4, 0)});
    filter.allow("clone", {SyscallFilter::noBitsOf(0, kNamespaceFlags)});
    // clone3's flags lie in memory the filter cannot read: the C library falls back to clone.
    filter.answer("clone3", ENOSYS);
    // Limits are read (the C library asks for some as a program starts), never set.
    filter.allow("prlimit64", {SyscallFilter::equals(2, 0)});
    filter.allowWhenOneOf("ioctl", 1, kAllowedIoctls);
    filter.allowWhenOneOf("fcntl", 1, kAllowedFcntls);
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
    filter.allow("openat", {SyscallFilter::noBitsOf(2, kWritingOpenFlags)});
    filter.allow("open", {SyscallFilter::noBitsOf(1, kWritingOpenFlags)});
    // clone3 is answered ENOSYS, as every call not allowed: the C library falls back to clone.
    filter.allow("clone", {SyscallFilter::noBitsOf(0, kNamespaceFlags)});
    // systemctl sets its own descriptor limit; no other process's limits are changed.
    filter.allow("prlimit64", {SyscallFilter::equals(0, 0)});
    filter.allow("prlimit64", {SyscallFilter::equals(2, 0)});
    filter.allowWhenOneOf("ioctl", 1, kAllowedIoctls);
    filter.allowWhenOneOf("fcntl", 1, kAllowedFcntls);
    return filter;
}

} // namespace

int narrowPrivileges(Scope scope)
{
    const rlimit noCore {0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0)
        return errno;
    return platform::keepOnlyCapabilities(
        scope == Scope::helper ? std::vector<int> {CAP_KILL, CAP_SYS_PTRACE} : std::vector<int> {});
}

int confine(Scope scope)
{
    return (scope == Scope::helper ? helperFilter() : indexerAgentFilter()).installOnAllThreads();
}

} // namespace helper
