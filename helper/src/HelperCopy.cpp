/*
 * Starts copies of the helper's own executable through posix_spawn, with chosen descriptors placed
 * at fixed numbers, every higher one closed and no signal blocked; and blocks, in a copy, the
 * signals that stop the helper's unit.
 */
#include "helper/src/HelperCopy.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace helper {

pid_t startHelperCopy(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::pair<int, int>>& placed)
{
    // argv[0] is the program path; `words` keeps the strings alive while argv points into them.
    std::vector<std::string> words {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Starting just past stderr keeps the standard descriptors open: placing one at 3 gives past
    // 4, so 4 and above are closed.
    int past = STDERR_FILENO + 1;
    for (const auto& [fd, at] : placed) {
        posix_spawn_file_actions_adddup2(&actions, fd, at);
        past = std::max(past, at + 1);
    }
    // Nothing else of the helper's reaches it, whatever was left without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, past);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Without this the copy would inherit the helper's blocked signals.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        // posix_spawn returns its error instead of setting errno.
        errno = started;
        return -1;
    }
    return pid;
}

void blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
}

} // namespace helper
