/*
 * Prints each way's outcome and provides the helpers all ways share: errno capture, environment
 * words, and runs in a forked child. Pids registered with showPidAs() are replaced in later names,
 * so two runs print the same lines. A pid must be registered before the ways that name it are
 * reported.
 */
#include "ProbeReport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

// "/<pid>/" and what stands for it in the ways' names.
std::vector<std::pair<std::string, std::string>> g_shownPids;

std::string shown(std::string way)
{
    for (const auto& [pid, name] : g_shownPids) {
        // The search resumes after the inserted name. For example, "/proc/123/fd/4" with "/123/"
        // becomes "/proc/<pipe holder>/fd/4".
        for (auto at = way.find(pid); at != std::string::npos; at = way.find(pid, at + name.size()))
            way.replace(at, pid.size(), name);
    }
    return way;
}

} // namespace

void showPidAs(pid_t pid, const std::string& name)
{
    g_shownPids.emplace_back("/" + std::to_string(pid) + "/", "/<" + name + ">/");
}

void report(const std::string& name, const std::function<int()>& attempt)
{
    const std::string way = shown(name);
    // errno is cleared so that failure() can tell whether a failing call set it.
    errno = 0;
    const int error = attempt();
    // 0 is done. A negative value is minus a signal, named by its abbreviation. Any other value is
    // an errno.
    if (error == 0)
        std::printf("%s: done\n", way.c_str());
    else if (error < 0)
        std::printf("%s: failed: ended by %s\n", way.c_str(), sigabbrev_np(-error) ? sigabbrev_np(-error) : "a signal");
    else
        std::printf("%s: failed: %s\n", way.c_str(), std::strerror(error));
    std::fflush(stdout);
}

int failure()
{
    // EIO keeps a failure from ever reading as 0.
    return errno != 0 ? errno : EIO;
}

std::vector<std::string> words(const char* name)
{
    std::vector<std::string> found;
    // An unset variable gives an empty list.
    std::istringstream in(std::getenv(name) ? std::getenv(name) : "");
    for (std::string word; in >> word;)
        found.push_back(word);
    return found;
}

std::string whereSupported(const std::string& way, bool required)
{
    return required ? way : "where supported: " + way;
}

bool privileged()
{
    const char* value = std::getenv("QV_PROBE_PRIVILEGED");
    return value && std::strcmp(value, "1") == 0;
}

int inChild(const std::function<int()>& body)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    // _exit skips exit handlers and stdio flushing. stdout was flushed before the fork, so no
    // output is duplicated.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

int outcomeInChild(const std::function<int()>& attempt)
{
    const int status = inChild(attempt);
    if (status < 0)
        return failure();
    // The exit status keeps only 8 bits of body's result, which is enough for errno values.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace probe
