#include "helper/src/Confinement.h"
#include "helper/src/HelperServer.h"
#include "helper/src/IndexerAgent.h"
#include "helper/src/InspectorService.h"
#include "helper/src/ProcessInspector.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The process inspector's channels are descriptors 3 to 3 + count - 1.
int serveInspector(const char* procRoot, const char* countText)
{
    const long count = std::strtol(countText, nullptr, 10);
    if (count < 1 || count > 16)
        return 2;
    std::vector<int> channels;
    for (int fd = 3; fd < 3 + count; ++fd)
        channels.push_back(fd);
    return helper::InspectorService::serve(channels, procRoot);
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

// The largest file the serving helper writes: its audit log (moved aside before it would grow past its
// bound, by one record at most) and its list's two files (which grow with the list, far below that).
std::uint64_t largestFileOf(const helper::HelperConfig& config)
{
    constexpr std::uint64_t kRecordBound = 64 * 1024;
    return std::max<std::uint64_t>(config.auditLogMaxBytes, helper::SuspendedListFile::kRoomStep) + kRecordBound;
}

// Everything the helper writes is open now (its list, its audit log, drop_caches) and its siblings run
// apart: from here on the helper, and all it starts, can write nothing else and read little.
bool confineForServing(helper::HelperServer& server)
{
    auto& context = server.context();
    if (const int error = context.startIndexerAgent(ownProgram()); error != 0)
        std::fprintf(stderr, "QuorvaneHelper cannot start its indexer switch: %s\n", std::strerror(error));
    const auto& config = context.config();
    const auto confined
        = helper::confineServing({server.listeningSocket(), config.procRoot, config.powerTool, largestFileOf(config)});
    if (confined.error != 0) {
        std::fprintf(
            stderr, "QuorvaneHelper cannot confine itself, and serves nobody: %s\n", std::strerror(confined.error));
        return false;
    }
    if (confined.landlockError != 0)
        std::fprintf(stderr,
            "QuorvaneHelper serves without Landlock, which this kernel does not offer (%s): it cannot keep "
            "itself from reading root's files and looking into root's processes that hold no capability\n",
            std::strerror(confined.landlockError));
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

    // While the helper has one thread: capabilities and Landlock are each thread's own.
    if (const int error = helper::narrowPrivileges(helper::Scope::helper); error != 0) {
        std::fprintf(stderr, "QuorvaneHelper cannot give up what it does not need, and serves nobody: %s\n",
            std::strerror(error));
        return 1;
    }
    raiseOpenFileLimit();
    auto config = helper::HelperConfig::fromEnvironment();
    // The inspector takes the power to look into other processes, which the serving helper then gives up.
    std::shared_ptr<helper::ProcessInspector> inspector
        = helper::ProcessInspector::start(ownProgram(), config.procRoot);
    if (!inspector) {
        std::fprintf(
            stderr, "QuorvaneHelper cannot start its process inspector, and serves nobody: %s\n", std::strerror(errno));
        return 1;
    }
    if (const int error = helper::narrowPrivileges(helper::Scope::serving); error != 0) {
        std::fprintf(stderr, "QuorvaneHelper cannot give up looking into other processes, and serves nobody: %s\n",
            std::strerror(error));
        return 1;
    }
    config.inspection = inspector;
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
    if (!confineForServing(server))
        return 1;
    // Without its inspector the helper can judge no caller: it stops, and systemd starts it again whole.
    inspector->onGone([&server] { server.stop(); });

    std::thread([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    }).detach();

    std::printf("QuorvaneHelper is listening on %s\n", server.listeningPath().c_str());
    std::fflush(stdout);
    server.run();
    // Nothing the helper stopped stays stopped once it has gone.
    const int status = reportExit(server.context(), "is stopping; it resumed", resumeWhatIsListed(server.context()));
    if (inspector->gone()) {
        std::fprintf(stderr,
            "QuorvaneHelper's process inspector has ended; the helper stops so that it is started "
            "again whole\n");
        return 1;
    }
    return status;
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
    // Started by the helper itself, with its channels from descriptor 3 on, as its process inspector.
    if (argc == 4 && std::strcmp(argv[1], helper::InspectorService::kArgument) == 0)
        return serveInspector(argv[2], argv[3]);
    // Started by the helper itself, on its socket pair, as its indexer switch.
    if (argc >= 3 && std::strcmp(argv[1], helper::IndexerAgent::kArgument) == 0)
        return helper::IndexerAgent::serve(STDIN_FILENO, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::fputs(kUsage, stderr);
    return 2;
}
