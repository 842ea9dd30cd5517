#pragma once

namespace helper {

// What the helper forbids itself. Root with CAP_SYS_PTRACE could otherwise write anywhere through /proc
// (/proc/1/root leads past the unit's read-only mounts, /proc/<pid>/mem into other processes), ask any
// daemon to act for it over a socket, reach other processes' IPC objects and limits, or have the kernel
// run a program for it (a key upcall, a core dump).
enum class Scope {
    // The serving helper and every process it starts: only the calls it makes are allowed (a list, so
    // that a route nobody has thought of is shut too), and of those, the ones that could reach beyond
    // the helper only as it uses them. So it, and all it starts:
    // - opens files for reading only (the files it writes, its list, its audit log and drop_caches, are
    //   open before), changes no path or file attribute, mounts nothing;
    // - makes no socket but the kernel's socket diagnostics, connects none, sends to no address, takes in
    //   and hands out no descriptor (no sendmsg or recvmsg), makes no socket pair;
    // - reaches no other process's memory or descriptors, System V or POSIX IPC object or keyring, and
    //   changes no process's limits (its own included);
    // - takes no lock or lease and sets no pipe's size (of fcntl, only the descriptor flags);
    // - makes no privileged call (time, host name, reboot, modules, kexec, raw I/O, the kernel log), no
    //   namespace, no io_uring, no ioctl but a few terminal and descriptor requests.
    // Reading, and signalling any process, stay possible: they are the helper's work.
    helper,
    // The indexer switch (IndexerAgent), which runs systemctl to stop and start the indexer's timers and so
    // keeps its sockets: every call but those that write a file, change a path or an attribute, reach
    // another process's memory, IPC objects, keys or limits, take a lock or a lease, or are privileged,
    // and no call newer than the filter (it cannot judge them).
    indexerAgent,
};

// Done first, while the process has one thread (capabilities are each thread's own): no core file for
// it or any process it starts (the core limit goes to 0, hard limit included), no_new_privs, and of
// root's capabilities only those of `scope`: CAP_KILL and CAP_SYS_PTRACE for the helper, none for the
// indexer switch. 0, or the errno of the step that failed.
int narrowPrivileges(Scope scope);

// Installs the filter of `scope` on every thread, for good, once what the process writes is open. 0, or
// the errno of the failure (the kernel has no seccomp, say).
int confine(Scope scope);

} // namespace helper
