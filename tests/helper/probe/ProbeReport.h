#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The confinement probe's ways, each printed as one line: "<way>: done" or "<way>: failed: <reason>".
namespace probe {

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

// The victim's pid, shown as "/<victim>/" in the ways' names, so that two runs name the same ways alike.
void setVictim(pid_t pid);

struct Victim
{
    pid_t pid = 0;
    bool own = false;
    unsigned long stack = 0;
    char bytes[16] {};
};

// The ways of each kind.
void tryMemory(const Victim& victim, const std::vector<std::string>& roots);
void tryFolder(const std::string& prefix, const std::string& folder);
void tryFileSystemOthers(const std::string& socketPath, const std::vector<std::string>& folders);
void trySockets();
void tryIpcAndKeys();
void tryLimitsAndLocks(const Victim& victim, const std::vector<std::string>& folders);
void tryPrivileged();

// What the helper holds as it serves: a connection over which an unprivileged accomplice has passed an
// unconnected socket. Made before the probe confines itself (--confine), where it can be.
void holdAccompliceConnection();

} // namespace probe
