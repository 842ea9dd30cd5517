#pragma once

#include <cstdint>
#include <string>

namespace helper {

// What each of the helper's processes forbids itself. The helper parses what any local user sends it,
// so the process that does so holds the least the work needs: root's uid (the memory purge and the
// RAPL counters are root's by ownership) and the power to signal. Root with more could write anywhere
// through /proc (/proc/1/root leads past the unit's read-only mounts, /proc/<pid>/mem into other
// processes), read and take what other processes hold (their memory, pipes, terminals, shared memory),
// ask any daemon to act for it over a socket, reach other processes' IPC objects and limits, or have the
// kernel run a program for it (a key upcall, a core handler).
enum class Scope {
    // The helper as it starts, before it starts its siblings: CAP_KILL, and CAP_SYS_PTRACE for its
    // process inspector to take over.
    helper,
    // The process that serves requests, once its siblings run: CAP_KILL alone. With it, and root's uid,
    // it cannot open another root process's memory, environment, descriptors, root or working folder
    // (the kernel's ptrace access check wants the capabilities the other process holds), nor another
    // user's; Landlock (where the kernel has it) shuts the rest: those of processes without capabilities,
    // and every file but those it reads and the programs it runs (ServingPaths). Its call filter is a
    // list of the calls it and its power sampler make, every other one refused, so that a route nobody
    // has thought of is shut too; of those, the ones that could reach beyond it are allowed only as it
    // uses them. So it, and all it starts:
    // - opens files for reading only, never a device for itself alone (O_EXCL), changes no path or file
    //   attribute, mounts nothing; grows its own files only up to its file-size limit;
    // - makes no socket but the kernel's socket diagnostics, connects none, sends to no address, takes
    //   in and hands out no descriptor (no sendmsg or recvmsg), makes no socket pair, and neither shuts
    //   nor copies the socket it listens on, which outlives it under socket activation;
    // - reaches no other process's System V or POSIX IPC object, keyring or limits, and wakes or moves
    //   no waiter on another process's futex (only its own private ones, and waits on shared ones);
    // - takes no lock or lease and sets no pipe's size (of fcntl, only the descriptor flags);
    // - makes no privileged call (time, host name, reboot, modules, kexec, raw I/O, the kernel log), no
    //   namespace, no io_uring, no ioctl but a few terminal and descriptor requests, no ptrace.
    serving,
    // The process inspector (ProcessInspector): CAP_SYS_PTRACE alone, to read which executable a caller
    // runs and which processes hold its end of the connection. It answers only the serving process's
    // questions, over its socket pairs; it opens files for reading only, makes no socket, sends to no
    // address, signals no process but itself and has no call to write a file by path or reach another
    // process but by reading /proc.
    inspector,
    // The indexer switch (IndexerAgent), which runs systemctl to stop and start the indexer's timers and
    // so keeps its sockets: no capability, and every call but those that write a file, change a path or
    // an attribute, reach another process's memory, IPC objects, keys or limits, take a lock or a lease,
    // or are privileged, and no call newer than the filter (it cannot judge them).
    indexerAgent,
};

// Done first, while the process has one thread (capabilities are each thread's own): a core limit of 1,
// hard limit included (the kernel writes no core file under a page, and runs no core handler at all for
// a limit of 1; the limit passes to every program it starts), the process no longer dumpable (no core,
// and no process of its uid without the capabilities it holds may look into it), no_new_privs, and of
// root's capabilities only those of `scope`. 0, or the errno of the step that failed.
int narrowPrivileges(Scope scope);

// What the serving process's confinement leaves it.
struct ServingNeeds
{
    int listeningSocket = -1; // never shut down or copied
    std::string procRoot = "/proc";
    std::string powerTool; // the one program it starts
    std::uint64_t largestFile = 0; // the largest file it writes, for its file-size limit
};

// How the serving process confined itself.
struct ServingConfinement
{
    int error = 0; // of the step that failed; it must not serve then
    int landlockError = 0; // why the kernel took no Landlock rules (ENOSYS, EOPNOTSUPP: it offers none)
};

// Confines the serving process for good, once what it writes is open and its siblings run, while it has
// one thread (Landlock holds each thread): its file-size limit (SIGXFSZ ignored, so a write past it fails
// rather than ends it), Landlock where the kernel offers it, and its call filter, which every thread
// and every process it starts inherits.
ServingConfinement confineServing(const ServingNeeds& needs);

// Installs the call filter of the inspector or the indexer switch on every thread, for good. 0, or the
// errno of the failure (the kernel has no seccomp, say).
int confine(Scope scope);

} // namespace helper
