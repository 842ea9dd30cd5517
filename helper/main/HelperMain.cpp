#include "helper/src/Confinement.h"
#include "helper/src/HelperServer.h"
#include "helper/src/IndexerAgent.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: quorvane-helper [--resume-suspended]\n"
                               "  without arguments   serve the helper's socket (as systemd starts it)\n"
                               "  --resume-suspended  resume the processes a helper stopped and the file indexer it\n"
                               "                      paused, then exit\n";

// The helper holds a descriptor for each connection and for each program holding stops: the soft
// limit (1024 by default) goes up to the hard one, which the service unit sets.
void raiseOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Resumes what the helper holds, trying again for a few seconds what cannot be resumed at once.
helper::HelperContext::Resumed resumeWhatIsListed(helper::HelperContext& context)
{
    auto resumed = context.resumeSuspended();
    for (int tries = 0; resumed.left > 0 && tries < 20; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const auto again = context.resumeSuspended();
        resumed.resumed += again.resumed;
        resumed.left = again.left;
    }
    return resumed;
}

// The exit status is 0 once nothing is left stopped, so that systemd starts a helper again that
// ended with some left (they stay listed for it).
int reportExit(helper::HelperContext& context, const char* what, const helper::HelperContext::Resumed& resumed)
{
    std::printf("QuorvaneHelper %s %zu suspended process%s\n", what, resumed.resumed, resumed.resumed == 1 ? "" : "es");
    if (resumed.left == 0)
        return 0;
    std::fprintf(stderr, "QuorvaneHelper could not resume %zu process%s; they stay listed in %s\n", resumed.left,
        resumed.left == 1 ? "" : "es", context.suspended().filePath().c_str());
    return 1;
}

int resumeSuspended()
{
    helper::HelperContext context(helper::HelperConfig::fromEnvironment());
    auto resumed = resumeWhatIsListed(context);
    // Those of programs that had ended were resumed as the list was read.
    resumed.resumed = context.resumedSinceStart();
    return reportExit(context, "resumed", resumed);
}

// The helper's own executable, for the indexer switch it starts.
std::string ownProgram()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string("/proc/self/exe");
}

// Everything the helper writes is open now (its list, its audit log, drop_caches) and the indexer
// switch runs apart: from here on the helper, and all it starts, can write nothing else.
bool confineForServing(helper::HelperContext& context)
{
    if (const int error = context.startIndexerAgent(ownProgram()); error != 0)
        std::fprintf(stderr, "QuorvaneHelper cannot start its indexer switch: %s\n", std::strerror(error));
    if (const int error = helper::confine(helper::Scope::helper); error != 0) {
        std::fprintf(stderr, "QuorvaneHelper cannot confine itself, and serves nobody: %s\n", std::strerror(error));
        return false;
    }
    return true;
}

int serve()
{
    // SIGTERM and SIGINT are taken by one thread that stops the server; every other thread
    // inherits the blocked mask, so no handler runs in the middle of a request.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // While the helper has one thread: capabilities are each thread's own.
    if (const int error = helper::narrowPrivileges(helper::Scope::helper); error != 0) {
        std::fprintf(stderr, "QuorvaneHelper cannot give up what it does not need, and serves nobody: %s\n",
            std::strerror(error));
        return 1;
    }
    raiseOpenFileLimit();
    auto config = helper::HelperConfig::fromEnvironment();
    // The list's lock, held to the end: no other helper serves from the same list, and the confined helper
    // makes no lock call. Where the folder takes no file (a read-only /run), the helper serves unlocked.
    const auto listLock = helper::SuspendedListFile::lockForLife(config.runtimeFolder, std::chrono::seconds(5));
    if (!listLock && listLock.error().code == EWOULDBLOCK) {
        std::fprintf(
            stderr, "QuorvaneHelper does not serve: another helper serves from %s\n", config.runtimeFolder.c_str());
        return 1;
    }
    config.listLockHeld = listLock.ok();
    helper::HelperServer server(std::move(config));
    if (auto listening = server.listen(); !listening) {
        std::fprintf(stderr, "QuorvaneHelper cannot listen: %s\n", listening.error().message.c_str());
        return 1;
    }
    if (!confineForServing(server.context()))
        return 1;

    std::thread([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    }).detach();

    std::printf("QuorvaneHelper is listening on %s\n", server.listeningPath().c_str());
    std::fflush(stdout);
    server.run();
    // Nothing the helper stopped stays stopped once it has gone.
    return reportExit(server.context(), "is stopping; it resumed", resumeWhatIsListed(server.context()));
}

} // namespace

// The root helper. Started by systemd through its socket unit, it serves the socket handed over
// in LISTEN_FDS; started by hand (or by tests) it binds the configured path itself.
int main(int argc, char** argv)
{
    if (argc == 1)
        return serve();
    if (argc == 2 && std::strcmp(argv[1], "--resume-suspended") == 0)
        return resumeSuspended();
    // Started by the helper itself, on its socket pair, as its indexer switch.
    if (argc >= 3 && std::strcmp(argv[1], helper::IndexerAgent::kArgument) == 0)
        return helper::IndexerAgent::serve(STDIN_FILENO, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::fputs(kUsage, stderr);
    return 2;
}
