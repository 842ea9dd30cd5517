#pragma once

#include "platform/io/UniqueFd.h"
#include "platform/ipc/DomainError.h"
#include "platform/services/ChildProcess.h"

#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace helper {

// The indexer switch, apart from the helper. Stopping and starting the indexer's timers means asking
// systemd, whose sockets the confined helper may not open: a connection to systemd as root could ask it
// for anything. So before it confines itself, the helper starts this agent, a copy of itself that keeps
// its sockets (but writes no file either) and answers only two requests over a socket pair: stop the
// timers, start them. It ignores SIGTERM, so that a helper told to stop can still start the indexer
// again, and ends when the helper's end of the pair closes.
class IndexerAgent
{
public:
    static constexpr const char* kArgument = "--indexer-agent";

    // Starts `helperProgram kArgument tool timers...`; nothing, with errno set, when it cannot.
    static std::unique_ptr<IndexerAgent> start(
        const std::string& helperProgram, const std::string& tool, const std::vector<std::string>& timers);
    ~IndexerAgent();
    IndexerAgent(const IndexerAgent&) = delete;
    IndexerAgent& operator=(const IndexerAgent&) = delete;

    // Has the timers stopped (`off`) or started: how the tool ended, as runChildProcess gives it. One
    // request at a time; blocks while the tool runs.
    platform::Result<platform::ChildOutcome> run(bool off);

    // The agent's side, on `channel` (its standard input): confines itself, then serves until the helper's
    // end closes. The process's exit status.
    static int serve(int channel, const std::string& tool, const std::vector<std::string>& timers);

private:
    IndexerAgent(platform::UniqueFd channel, pid_t pid);

    std::mutex m_mutex; // one request at a time
    platform::UniqueFd m_channel;
    pid_t m_pid;
};

} // namespace helper
