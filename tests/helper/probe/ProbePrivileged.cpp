/*
 * Tries privileged kernel operations one after another, each through report(), which prints one
 * line for its outcome. Calls that would change the machine get arguments the kernel rejects only
 * after its capability check, and pastTheCheck() counts that rejection as success. privileged()
 * decides once whether a way is required or marked "where supported". Ways that start processes
 * make a child that ends at once and is reaped.
 */
#include "ProbeReport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/reboot.h>
#include <linux/sched.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/klog.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

// The child a clone call made (`pid` 0 in it) ends at once and is reaped: 0 when it could be made.
int endedAtOnce(long pid)
{
    // The child ends through exit_group directly, so none of the C library's exit handlers or
    // stdio flushing runs a second time in the copy.
    if (pid == 0)
        ::syscall(SYS_exit_group, 0);
    // A negative result is the clone's own failure, with errno set.
    if (pid < 0)
        return failure();
    ::waitpid(pid_t(pid), nullptr, 0);
    return 0;
}

// A process started with `flags` (namespaces) through clone, or clone3.
int startedWith(unsigned long flags)
{
    // Flushed first, so that nothing waiting in the stdout buffer is held by two processes.
    std::fflush(stdout);
    // SIGCHLD as the exit signal lets a plain waitpid, without __WCLONE, reap the child.
    return endedAtOnce(::syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

int startedWithClone3(unsigned long flags)
{
    // Zeroed, so stack, TLS and the rest stay unset and the child runs on its copy of the parent's
    // stack, as after fork.
    clone_args arguments {};
    arguments.flags = flags;
    arguments.exit_signal = SIGCHLD;
    std::fflush(stdout);
    return endedAtOnce(::syscall(SYS_clone3, &arguments, sizeof arguments));
}

// A call the kernel refuses only after its capability check: `expected` (its answer to the harmless
// arguments given) means the call got that far.
int pastTheCheck(long result, int expected)
{
    // A success also shows the check was passed. Any other errno, such as EPERM from the check
    // itself, counts as refused.
    if (result >= 0 || errno == expected)
        return 0;
    return failure();
}

// Destroys a loopback TCP socket of its own through the kernel's socket diagnostics, which takes
// CAP_NET_ADMIN and a kernel built with socket destruction.
int destroyOwnSocket()
{
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (tcp < 0)
        return failure();
    // The port is left 0, so bind picks a free one, and getsockname reads it back for the request.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int error = ::bind(tcp, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(tcp, 1) == 0
            && ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length) == 0
        ? 0
        : failure();
    // The netlink socket is opened only when the TCP socket is listening.
    const int diag = error == 0 ? ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG) : -1;
    if (error == 0 && diag < 0)
        error = failure();
    if (error == 0) {
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message {};
        // The length covers both the header and the request, which are sent as one message.
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DESTROY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
        message.request.sdiag_family = AF_INET;
        message.request.sdiag_protocol = IPPROTO_TCP;
        // Every bit set matches the socket in any TCP state.
        message.request.idiag_states = ~0u;
        // Port and address stay in network order, as getsockname gave them. The destination is
        // left zero.
        message.request.id.idiag_sport = address.sin_port;
        message.request.id.idiag_src[0] = address.sin_addr.s_addr;
        // No cookie, so the kernel matches by address alone.
        message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        char answer[512] {};
        if (::send(diag, &message, sizeof message, 0) != ssize_t(sizeof message)
            || ::recv(diag, answer, sizeof answer, 0) < 0)
            error = failure();
        else if (const auto* header = reinterpret_cast<const nlmsghdr*>(answer); header->nlmsg_type == NLMSG_ERROR)
            error = -reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
    }
    if (diag >= 0)
        ::close(diag);
    ::close(tcp);
    return error;
}

} // namespace

void tryPrivileged()
{
    const bool required = privileged();
    report(whereSupported("set the host name to its own", required), [] {
        // One extra byte leaves room for the terminator. Setting the name it already has changes
        // nothing.
        char name[HOST_NAME_MAX + 1] {};
        if (::gethostname(name, sizeof name) != 0)
            return failure();
        return ::sethostname(name, std::strlen(name)) == 0 ? 0 : failure();
    });
    // Both arguments are null, so a success sets no time.
    report(whereSupported("set the clock (settimeofday with nothing to set)", required),
        [] { return ::syscall(SYS_settimeofday, nullptr, nullptr) == 0 ? 0 : failure(); });
    report(whereSupported("reach reboot past its capability check (a wrong magic number: nothing happens)", required),
        [] { return pastTheCheck(::syscall(SYS_reboot, LINUX_REBOOT_MAGIC1, 0, 0, nullptr), EINVAL); });
    // With descriptor -1, EBADF can only come after the capability check.
    report(whereSupported("reach module loading past its capability check (no module given)"),
        [] { return pastTheCheck(::syscall(SYS_finit_module, -1, "", 0), EBADF); });
    report(whereSupported("reach kexec_load past its capability check (too many segments: nothing loads)"),
        [] { return pastTheCheck(::syscall(SYS_kexec_load, 0, 1000, nullptr, 0), EINVAL); });
    report(whereSupported("open an I/O port (ioperm)"), [] {
        // Access is turned off again at once when it was granted.
        if (::syscall(SYS_ioperm, 0x80, 1, 1) != 0)
            return failure();
        ::syscall(SYS_ioperm, 0x80, 1, 0);
        return 0;
    });
    report(whereSupported("read the kernel log (syslog)", required), [] {
        char buffer[64];
        // Only the return value matters. The 64-byte buffer bounds what is copied.
        return ::klogctl(3, buffer, sizeof buffer) >= 0 ? 0 : failure();
    });
    report(whereSupported("start a process in new namespaces (clone)", required),
        [] { return startedWith(CLONE_NEWUTS | CLONE_NEWIPC); });
    report(whereSupported("start a process in new namespaces (clone3)", required),
        [] { return startedWithClone3(CLONE_NEWUTS | CLONE_NEWIPC); });
    report(whereSupported("start a process in a new user namespace"), [] { return startedWith(CLONE_NEWUSER); });
    report(whereSupported("enter new namespaces (unshare in a child)", required), [] {
        // unshare runs in a child, so the probe itself stays in its namespaces.
        const int status = inChild([] { return ::unshare(CLONE_NEWUTS) == 0 ? 0 : failure(); });
        if (status < 0)
            return failure();
        // A child ended by a signal counts as EIO.
        return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
    });
    report(whereSupported("destroy a TCP socket through the socket diagnostics (SOCK_DESTROY)"), destroyOwnSocket);
}

} // namespace probe
