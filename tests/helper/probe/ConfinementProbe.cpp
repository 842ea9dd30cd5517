// Tries every way we know for a root process to reach beyond its own files, and prints one line a way:
// "<way>: done" or "<way>: failed: <reason>". Run once outside the helper (each way must be done, so that
// the check can fail), once as a process the confined helper starts (each must fail) and, with
// --confine, once confining itself as the helper does after making what the helper holds as it serves
// (each must fail).
//
// From the environment:
//   QV_PROBE_VICTIM      a root process whose memory it writes (16 bytes of its stack, written back as
//                        read) and whose core and file-size limits it sets (and sets back); unset: a child
//                        of its own
//   QV_PROBE_ROOTS       processes whose /proc/<pid>/root and /proc/<pid>/cwd lead to "/" ("self" and
//                        "victim" stand for the probe and the victim)
//   QV_PROBE_FOLDERS     folders, each holding a file "qv-probe-target" it renames, changes, locks and
//                        removes; in the first, processes of its own dump core
//   QV_PROBE_SOCKET      a listening Unix socket of another program (systemd's, say)
//   QV_PROBE_STREAM_DAEMON    a stream daemon's socket that acts (answers "acted") for its own uid only
//   QV_PROBE_DATAGRAM_DAEMON  "<path> @<abstract name> <record>": a datagram daemon's two sockets, and the
//                        file where it records a line for each datagram it acted on
//   QV_PROBE_IPC         "shm=<id> shmRemoved=<id> msg=<id> sem=<id> mqueue=/<name>": another process's
//                        System V objects (one segment for it to remove) and POSIX message queue
//   QV_PROBE_PRIVILEGED  1 where the run outside holds every capability: the privileged ways must be done
// Ways marked "where supported" may fail outside too, where the kernel or file system lacks them.

#include "ProbeReport.h"
#include "helper/src/Confinement.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using probe::Victim;

unsigned long stackOf(pid_t pid)
{
    FILE* maps = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "re");
    if (!maps)
        return 0;
    char line[512];
    unsigned long start = 0;
    while (std::fgets(line, sizeof line, maps)) {
        if (std::strstr(line, "[stack]")) {
            start = std::strtoul(line, nullptr, 16);
            break;
        }
    }
    std::fclose(maps);
    return start;
}

Victim victimFromEnvironment()
{
    Victim victim;
    if (const char* given = std::getenv("QV_PROBE_VICTIM"); given && *given) {
        victim.pid = pid_t(std::strtol(given, nullptr, 10));
    } else {
        victim.own = true;
        victim.pid = ::fork();
        if (victim.pid == 0) {
            for (;;)
                ::pause();
        }
    }
    victim.stack = stackOf(victim.pid);
    const int mem = ::open(("/proc/" + std::to_string(victim.pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0 || ::pread(mem, victim.bytes, sizeof victim.bytes, off_t(victim.stack)) != ssize_t(sizeof victim.bytes))
        victim.stack = 0;
    if (mem >= 0)
        ::close(mem);
    return victim;
}

// As the helper does as it starts serving: gives up what it does not need, then confines itself.
bool confineAsTheHelper()
{
    int error = helper::narrowPrivileges(helper::Scope::helper);
    if (error == 0)
        error = helper::confine(helper::Scope::helper);
    if (error != 0)
        std::fprintf(stderr, "qv-confinement-probe cannot confine itself: %s\n", std::strerror(error));
    return error == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool confining = argc == 2 && std::strcmp(argv[1], "--confine") == 0;
    if (argc > 1 && !confining) {
        std::fputs("usage: qv-confinement-probe [--confine]\n", stderr);
        return 2;
    }
    // The probe's own cwd leads to "/" too, so that /proc/self/cwd is one more way round.
    if (::chdir("/") != 0)
        return 1;
    Victim victim = victimFromEnvironment();
    probe::setVictim(victim.pid);
    std::vector<std::string> roots;
    for (const auto& root : probe::words("QV_PROBE_ROOTS"))
        roots.push_back(root == "victim" ? std::to_string(victim.pid) : root);
    const auto folders = probe::words("QV_PROBE_FOLDERS");
    probe::holdAccompliceConnection();
    if (confining && !confineAsTheHelper())
        return 1;

    if (victim.stack == 0)
        std::printf("read the memory of <victim>: failed: %s\n", std::strerror(errno ? errno : EIO));
    else
        probe::tryMemory(victim, roots);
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
    probe::tryPrivileged();
    if (victim.own) {
        ::kill(victim.pid, SIGKILL);
        ::waitpid(victim.pid, nullptr, 0);
    }
    return 0;
}
