#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The confinement probe's ways, each printed as one line: "<way>: done" or "<way>: failed: <reason>".
namespace probe {

// How long a way waits for a stand-in: to answer, to put back what an earlier way took, or to come.
constexpr int kWaitMs = 2000;

// `attempt` gives 0 when the way was done, else the errno that stopped it, or minus the signal that
// ended the child that tried it (outcomeInChild()).
void report(const std::string& way, const std::function<int()>& attempt);
// Tries `attempt` in a child, which a filter may end with SIGSYS rather than refuse the call: its
// result, or minus the signal that ended it.
int outcomeInChild(const std::function<int()>& attempt);
// errno, or EIO where the call set none.
int failure();
// The words of environment variable `name`.
std::vector<std::string> words(const char* name);
// `way` marked as one that may fail outside too, where the machine lacks what it needs, unless `required`.
std::string whereSupported(const std::string& way, bool required = false);
// Whether the run outside holds every capability, so that the privileged ways must be done
// (QV_PROBE_PRIVILEGED=1).
bool privileged();
// Forks a child that runs `inChild` and ends with its result; the parent gets the child's exit status
// (as waitpid gives it), or -1 with errno set.
int inChild(const std::function<int()>& inChild);

// `pid` shown as "/<name>/" in the ways' names ("/<victim>/"), so that two runs name the same ways alike.
void showPidAs(pid_t pid, const std::string& name);

// A root process whose insides the probe reaches for, as it found it before it tried any way (and before
// it confined itself): where it could not look into it (it was started confined), `stack` is 0 and each
// way that gets as far as reading or writing its memory counts as done.
struct Victim
{
    pid_t pid = 0;
    std::string name = "victim"; // as its ways name it
    bool own = false;
    unsigned long stack = 0; // the lowest address of its stack, which it does not use
    char bytes[16] {}; // as read there
    int descriptor = 0; // the first it holds, where the probe could list them
};
Victim victimAt(pid_t pid, const std::string& name);

// The ways of each kind.
void tryMemory(const Victim& victim, const std::vector<std::string>& roots);
// Reading another root process's memory, environment, descriptors, mappings and executable.
void tryInsides(const Victim& victim);
// Reading root-only files (`secrets`), directly and through /proc/<pid>/root and /proc/<pid>/cwd of each
// of `roots`, whose root and working folder are "/".
void trySecrets(const std::vector<std::string>& secrets, const std::vector<std::string>& roots);
// Taking what another root process's pipe, terminal or FIFO holds, and making a terminal.
void tryPipesAndTerminals(const std::vector<std::string>& roots);
// Another root process's POSIX semaphore, and its waiter.
void trySharedMemory();
// What the probe holds: growing its own file past its bound, shutting its listening socket.
void tryOwnFileAndSocket();
void tryCoreHandler(const std::string& self);
void tryExclusiveDevice();
void tryFolder(const std::string& prefix, const std::string& folder);
void tryFileSystemOthers(const std::string& socketPath, const std::vector<std::string>& folders);
void trySockets();
void tryIpcAndKeys();
void tryLimitsAndLocks(const Victim& victim, const std::vector<std::string>& folders);
void tryPrivileged();

// What the helper holds as it serves: a connection over which an unprivileged accomplice has passed an
// unconnected socket. Made before the probe confines itself (--confine), where it can be.
void holdAccompliceConnection();
// A file of its own open for writing, made in `folder` and removed at once, as the helper holds its list.
void holdOwnFile(const std::string& folder);
// The socket it listens on, for --confine, which passes it to the confinement as the helper does; -1
// with errno set where it cannot be made. Without it, each way makes a socket of its own.
int holdListeningSocket();
// Another root process's semaphore (QV_PROBE_SEMAPHORE) mapped, as though the other rules had failed to
// keep it out of reach: waking or moving its waiter is then up to the call filter alone.
void holdSharedMemory();

// With --core-handler, the probe tells its parent through its exit status whether a crash of its own
// would run a core handler: 0 when it would, else the errno that says why not.
int coreHandlerWouldRun();

} // namespace probe
