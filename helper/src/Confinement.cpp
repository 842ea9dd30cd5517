#include "helper/src/Confinement.h"

#include "platform/security/SyscallFilter.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

namespace helper {

namespace {

// Calls numbered from here on came after Linux 6.1 (fchmodat2, setxattrat, file_setattr among them):
// they are answered as an older kernel would, so that no new way to change a file slips past.
constexpr long kFirstNewerCall = 451;

// Flags that make an open write, create or truncate. O_TMPFILE is tested by its own bit, without the
// O_DIRECTORY it carries.
constexpr std::uint32_t kWritingOpenFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | (O_TMPFILE & ~O_DIRECTORY);

// What a program asks of its own terminal and descriptors; every other request (chattr's, a file
// system's) is refused.
const std::vector<std::uint32_t> kAllowedIoctls {TCGETS, TIOCGWINSZ, TIOCGPGRP, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX};

const std::vector<long> kRefusedCalls {
#ifdef __NR_creat
    __NR_creat,
#endif
#ifdef __NR_rename
    __NR_rename,
#endif
#ifdef __NR_link
    __NR_link,
#endif
#ifdef __NR_symlink
    __NR_symlink,
#endif
#ifdef __NR_unlink
    __NR_unlink,
#endif
#ifdef __NR_mkdir
    __NR_mkdir,
#endif
#ifdef __NR_rmdir
    __NR_rmdir,
#endif
#ifdef __NR_mknod
    __NR_mknod,
#endif
#ifdef __NR_chmod
    __NR_chmod,
#endif
#ifdef __NR_chown
    __NR_chown,
#endif
#ifdef __NR_lchown
    __NR_lchown,
#endif
#ifdef __NR_utime
    __NR_utime,
#endif
#ifdef __NR_utimes
    __NR_utimes,
#endif
#ifdef __NR_futimesat
    __NR_futimesat,
#endif
    __NR_openat2,
    __NR_open_by_handle_at,
    __NR_renameat,
    __NR_renameat2,
    __NR_linkat,
    __NR_symlinkat,
    __NR_unlinkat,
    __NR_mkdirat,
    __NR_mknodat,
    __NR_fchmod,
    __NR_fchmodat,
    __NR_fchown,
    __NR_fchownat,
    __NR_truncate,
    __NR_utimensat,
    __NR_setxattr,
    __NR_lsetxattr,
    __NR_fsetxattr,
    __NR_removexattr,
    __NR_lremovexattr,
    __NR_fremovexattr,
    __NR_ptrace,
    __NR_process_vm_writev,
    __NR_pidfd_getfd,
    __NR_io_uring_setup,
    __NR_io_uring_enter,
    __NR_io_uring_register,
    __NR_bind,
    __NR_mount,
    __NR_umount2,
    __NR_open_tree,
    __NR_move_mount,
    __NR_fsopen,
    __NR_fsconfig,
    __NR_fsmount,
    __NR_fspick,
    __NR_mount_setattr,
    __NR_pivot_root,
    __NR_chroot,
    __NR_unshare,
    __NR_setns,
    __NR_mq_open,
    __NR_mq_unlink,
    __NR_acct,
    __NR_swapon,
    __NR_swapoff,
    __NR_quotactl,
    __NR_quotactl_fd,
    __NR_bpf,
};

} // namespace

int confine(Scope scope)
{
    platform::SyscallFilter filter;
    for (const long call : kRefusedCalls)
        filter.refuse(call, EPERM);
#ifdef __NR_open
    filter.refuseWhenAnyBit(__NR_open, 1, kWritingOpenFlags, EPERM);
#endif
    filter.refuseWhenAnyBit(__NR_openat, 2, kWritingOpenFlags, EPERM);
    filter.refuseUnless(__NR_ioctl, {{1, kAllowedIoctls}}, EPERM);
    if (scope == Scope::helper)
        filter.refuseUnless(__NR_socket, {{0, {AF_NETLINK}}, {2, {NETLINK_SOCK_DIAG}}}, EPERM);
    filter.refuseFrom(kFirstNewerCall, ENOSYS);
    return filter.installOnAllThreads();
}

} // namespace helper
