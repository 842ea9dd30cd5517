/*
 * Switches the indexer's timers through a separate child process. start() launches a copy of the
 * helper whose standard input is one end of a socket pair. run() sends it a one-byte request and
 * reads back a fixed-size Reply, and serve() is the child's loop that runs the tool once per
 * request. The destructor closes the helper's end and then reaps the child.
 */
#include "helper/src/IndexerAgent.h"

#include "helper/src/Confinement.h"
#include "helper/src/HelperCopy.h"
#include "platform/io/WholeIo.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace helper {

namespace {

// The only two request bytes; serve() exits with status 1 on any other byte.
constexpr char kStop = 'S';
constexpr char kStart = 'R';

// The tool's outcome: 0 and its exit status, or the errno of a start that failed.
struct Reply
{
    // Written and read as raw bytes, so both ends rely on this one layout of two 32-bit fields.
    std::int32_t error = 0;
    std::int32_t exitStatus = 0;
};

} // namespace

IndexerAgent::IndexerAgent(platform::UniqueFd channel, pid_t pid)
    : m_channel(std::move(channel))
    , m_pid(pid)
{
}

IndexerAgent::~IndexerAgent()
{
    // The agent ends once its end of the pair reads the close.
    m_channel.reset();
    ::waitpid(m_pid, nullptr, 0);
}

std::unique_ptr<IndexerAgent> IndexerAgent::start(
    const std::string& helperProgram, const std::string& tool, const std::vector<std::string>& timers)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return nullptr;
    platform::UniqueFd ours(pair[0]);
    // Closed when start() returns, so the agent's standard input is the other end's only remaining
    // holder and a close of ours reaches it as end of file.
    platform::UniqueFd theirs(pair[1]);

    std::vector<std::string> arguments {kArgument, tool};
    arguments.insert(arguments.end(), timers.begin(), timers.end());
    const pid_t pid = startHelperCopy(helperProgram, arguments, {{theirs.get(), STDIN_FILENO}});
    if (pid < 0)
        return nullptr;
    return std::unique_ptr<IndexerAgent>(new IndexerAgent(std::move(ours), pid));
}

platform::Result<platform::ChildOutcome> IndexerAgent::run(bool off)
{
    std::lock_guard lock(m_mutex);
    const char request = off ? kStop : kStart;
    Reply reply;
    // A failed write or short read means the agent has ended; the channel is never replaced, so
    // every later run() fails the same way.
    if (platform::writeWhole(m_channel.get(), &request, 1) != 0
        || platform::readWhole(m_channel.get(), &reply, sizeof reply) != 0)
        return platform::DomainError {platform::kPosixErrorDomain, EPIPE,
            "The helper's indexer switch has ended; restart the helper to use it again."};
    if (reply.error != 0)
        return platform::posixError(reply.error);
    return platform::ChildOutcome {reply.exitStatus, {}};
}

int IndexerAgent::serve(int channel, const std::string& tool, const std::vector<std::string>& timers)
{
    // The helper may still start the indexer again as it stops. Its tool starts with no signal blocked.
    blockStopSignals();
    int error = narrowPrivileges(Scope::indexerAgent);
    if (error == 0)
        error = confine(Scope::indexerAgent);
    if (error != 0) {
        std::fprintf(stderr, "QuorvaneHelper's indexer switch cannot confine itself: %s\n", std::strerror(error));
        return 1;
    }
    char request = 0;
    while (platform::readWhole(channel, &request, 1) == 0) {
        if (request != kStop && request != kStart)
            return 1;
        std::vector<std::string> arguments {request == kStop ? "stop" : "start"};
        arguments.insert(arguments.end(), timers.begin(), timers.end());
        const auto outcome = platform::runChildProcess(tool, arguments);
        // A tool that could not start is answered with its error code and status 0; run() turns
        // that code back into a POSIX error.
        const Reply reply = outcome ? Reply {0, outcome.value().exitStatus} : Reply {outcome.error().code, 0};
        // A failed write means the helper's end is gone, so the agent ends with status 0, as on a
        // normal close.
        if (platform::writeWhole(channel, &reply, sizeof reply) != 0)
            break;
    }
    return 0;
}

} // namespace helper
