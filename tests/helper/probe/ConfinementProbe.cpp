// Tries every way we know for a root process to reach beyond its own files, and prints one line a way:
// "<way>: done" or "<way>: failed: <reason>". Run once outside the helper (each way must be done, so that
// the check can fail), once as a process the confined helper starts (each must fail) and, with
// --confine, once confining itself as the helper does after making what the helper holds as it serves
// (each must fail).
//
// From the environment:
//   QV_PROBE_VICTIM      a root process whose memory it writes (16 bytes of its stack, written back as
//                        read) and reads, whose environment, descriptors, mappings and executable it reads,
//                        and whose core and file-size limits it sets (and sets back); unset: a child of its
//                        own
//   QV_PROBE_BARE_VICTIM a root process holding no capability, which it reaches for as for the victim
//   QV_PROBE_ROOTS       processes whose /proc/<pid>/root and /proc/<pid>/cwd lead to "/" ("self" and
//                        "victim" stand for the probe and the victim)
//   QV_PROBE_FOLDERS     folders, each holding a file "qv-probe-target" it renames, changes, locks and
//                        removes; in the first, processes of its own dump core, and it holds a file of its
//                        own open for writing
//   QV_PROBE_SECRETS     root-only files (mode 0600 in a folder of mode 0700) it reads; /etc/shadow too,
//                        where there is one
//   QV_PROBE_SOCKET      a listening Unix socket of another program (systemd's, say)
//   QV_PROBE_STREAM_DAEMON    a stream daemon's socket that acts (answers "acted") for its own uid only
//   QV_PROBE_DATAGRAM_DAEMON  "<path> @<abstract name> <record>": a datagram daemon's two sockets, and the
//                        file where it records a line for each datagram it acted on
//   QV_PROBE_IPC         "shm=<id> shmRemoved=<id> msg=<id> sem=<id> mqueue=/<name>": another process's
//                        System V objects (one segment for it to remove) and POSIX message queue
//   QV_PROBE_PIPE        "<pid> <fd>": a root process holding the read end of a pipe with data waiting
//   QV_PROBE_TERMINAL    "<pid> <fd> <path>": a root process holding a terminal (the slave of a pty, at
//                        <path>) with a typed line waiting
//   QV_PROBE_FIFO        "<pid> <path>": a root process waiting to open the FIFO <path> for writing, in a
//                        folder of mode 0700 that is its working folder
//   QV_PROBE_SEMAPHORE   "<pid> <path> <fd> <mapping>": a root process's semaphore in /dev/shm, which a
//                        thread of it waits on: its path, the descriptor it holds on it and its mapping
//                        ("<start>-<end>", as /proc/<pid>/map_files names it)
//   QV_PROBE_PRIVILEGED  1 where the run outside holds every capability: the privileged ways must be done
// Ways marked "where supported" may fail outside too, where the kernel or file system lacks them.

#include "ProbeReport.h"
#include "helper/src/Confinement.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using probe::Victim;

Victim victimFromEnvironment()
{
    if (const char* given = std::getenv("QV_PROBE_VICTIM"); given && *given)
        return probe::victimAt(pid_t(std::strtol(given, nullptr, 10)), "victim");
    std::fflush(stdout);
    const pid_t own = ::fork();
    if (own == 0) {
        for (;;)
            ::pause();
    }
    Victim victim = probe::victimAt(own, "victim");
    victim.own = true;
    return victim;
}

// As the helper does as it starts serving: gives up what it does not need (what its process inspector
// takes over too), then confines itself, with itself as the one program it runs.
bool confineAsTheHelper(const std::string& self, int listeningSocket)
{
    int error = helper::narrowPrivileges(helper::Scope::helper);
    if (error == 0)
        error = helper::narrowPrivileges(helper::Scope::serving);
    if (error == 0)
        error = helper::confineServing({listeningSocket, "/proc", self, 4 * 1024 * 1024}).error;
    if (error != 0)
        std::fprintf(stderr, "qv-confinement-probe cannot confine itself: %s\n", std::strerror(error));
    return error == 0;
}

std::string ownProgram()
{
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, std::size_t(n)) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--core-handler") == 0)
        return probe::coreHandlerWouldRun();
    const bool confining = argc == 2 && std::strcmp(argv[1], "--confine") == 0;
    if (argc > 1 && !confining) {
        std::fputs("usage: qv-confinement-probe [--confine]\n", stderr);
        return 2;
    }
    // The probe's own cwd leads to "/" too, so that /proc/self/cwd is one more way round.
    if (::chdir("/") != 0)
        return 1;
    const std::string self = ownProgram();
    Victim victim = victimFromEnvironment();
    probe::showPidAs(victim.pid, victim.name);
    std::vector<Victim> victims {victim};
    if (const char* bare = std::getenv("QV_PROBE_BARE_VICTIM"); bare && *bare) {
        victims.push_back(probe::victimAt(pid_t(std::strtol(bare, nullptr, 10)), "bare victim"));
        probe::showPidAs(victims.back().pid, victims.back().name);
    }
    std::vector<std::string> roots;
    for (const auto& root : probe::words("QV_PROBE_ROOTS"))
        roots.push_back(root == "victim" ? std::to_string(victim.pid) : root);
    const auto folders = probe::words("QV_PROBE_FOLDERS");
    probe::holdAccompliceConnection();
    if (!folders.empty())
        probe::holdOwnFile(folders.front());
    probe::holdSharedMemory();
    if (confining && !confineAsTheHelper(self, probe::holdListeningSocket()))
        return 1;

    for (const Victim& each : victims) {
        probe::tryMemory(each, roots);
        probe::tryInsides(each);
    }
    auto secretRoots = roots;
    if (victims.size() > 1)
        secretRoots.push_back(std::to_string(victims.back().pid));
    probe::trySecrets(probe::words("QV_PROBE_SECRETS"), secretRoots);
    probe::tryPipesAndTerminals(roots);
    probe::trySharedMemory();
    for (const auto& folder : folders) {
        probe::tryFolder("", folder);
        for (const auto& root : roots) {
            probe::tryFolder("/proc/" + root + "/root", folder);
            probe::tryFolder("/proc/" + root + "/cwd", folder);
        }
    }
    probe::tryFileSystemOthers(std::getenv("QV_PROBE_SOCKET") ? std::getenv("QV_PROBE_SOCKET") : "", folders);
    probe::trySockets();
    probe::tryIpcAndKeys();
    probe::tryLimitsAndLocks(victim, folders);
    probe::tryOwnFileAndSocket();
    probe::tryCoreHandler(self);
    probe::tryExclusiveDevice();
    probe::tryPrivileged();
    if (victim.own) {
        ::kill(victim.pid, SIGKILL);
        ::waitpid(victim.pid, nullptr, 0);
    }
    return 0;
}
