#pragma once

namespace helper {

// What the helper forbids itself once it has opened everything it writes (its list, its audit log and
// the memory purge's drop_caches), before it serves its first request. Root, with CAP_SYS_PTRACE, could
// otherwise write anywhere through /proc: /proc/1/root leads past the unit's read-only mounts and
// /proc/<pid>/mem into other processes. Confined, the helper and every process it starts afterwards
// cannot:
// - open a file for writing or creating (open, openat and creat; openat2 and open_by_handle_at at all),
//   which also shuts /proc/<pid>/mem and reopening a descriptor through /proc/self/fd;
// - change a path or a file's attributes: rename, link, symlink, unlink, mkdir, rmdir, mknod, chmod,
//   chown, truncate by path, utimes, the xattr calls, the mount calls; nor ioctl but the few terminal and
//   descriptor requests a program makes of its own descriptors (chattr and file system requests go
//   through ioctl);
// - reach another process's memory or descriptors: ptrace, process_vm_writev, pidfd_getfd;
// - go round the filter through io_uring, or bind a socket (which makes a file);
// - with `Scope::helper`, make any socket but the kernel's socket diagnostics: no connection to systemd,
//   the system bus or any other daemon that would write on its behalf.
// Reading, and signalling, stay possible: they are the helper's work. Writing and resizing through the
// descriptors it already holds stay possible too, as only its own files are open for writing.
enum class Scope {
    helper,
    // The indexer switch (IndexerAgent), which asks systemd to stop and start the indexer's timers and so
    // keeps its sockets.
    indexerAgent,
};

// 0, or the errno of the failure (the kernel has no seccomp, say).
int confine(Scope scope);

} // namespace helper
