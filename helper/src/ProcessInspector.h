#pragma once

#include "helper/src/InspectorMessages.h"
#include "platform/io/UniqueFd.h"
#include "platform/proc/ProcessInspection.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace helper {

// The process inspector, apart from the serving helper. Which executable a caller runs, and which
// processes hold its end of the connection, the kernel tells only past its ptrace access check, and the
// power to pass it (CAP_SYS_PTRACE) would let the process that parses what any local user sends read
// and take what other processes hold: their memory, pipes, terminals and files. So the helper starts
// this copy of itself before it gives that power up; the copy keeps it, answers only these two
// questions, over socket pairs made for it, and ignores SIGTERM, ending when the helper's ends close.
// One channel takes the executable questions, asked as each connection is accepted, so that a slow walk
// of a process tree never holds up the accepting; the others take those walks.
class ProcessInspector : public platform::ProcessInspection
{
public:
    // Starts `helperProgram --process-inspector <procRoot> <channels>` with its channels from descriptor
    // 3 on; nothing, with errno set, when it cannot.
    static std::unique_ptr<ProcessInspector> start(const std::string& helperProgram, const std::string& procRoot);
    ~ProcessInspector() override;
    ProcessInspector(const ProcessInspector&) = delete;
    ProcessInspector& operator=(const ProcessInspector&) = delete;

    std::optional<platform::ExecutableFacts> executable(pid_t pid) const override;
    Holding socketHeldWithin(std::uint64_t inode, pid_t pid, std::uint64_t startTime) const override;

    // Called once, on the thread that asked, when a question finds the inspector gone: the helper can no
    // longer check its callers, and stops so that it is started again whole.
    void onGone(std::function<void()> handler);
    bool gone() const { return m_gone; }
    pid_t pid() const { return m_pid; }

    static constexpr std::size_t kChannels = 4;

private:
    struct Channel
    {
        platform::UniqueFd fd;
        bool busy = false;
    };

    ProcessInspector(std::vector<platform::UniqueFd> channels, pid_t pid);
    // Asks `question` on `channel`; false, with errno kInspectionUnavailable, when the inspector has gone.
    bool ask(int channel, const inspector::Question& question, inspector::Answer& answer) const;
    // A walk's channel, waiting for one to be free, and its release.
    std::size_t takeWalkChannel() const;
    void releaseWalkChannel(std::size_t index) const;
    void noteGone() const;
    // The executable an answer gives; nothing, with errno set, when it gives none.
    static std::optional<platform::ExecutableFacts> executableIn(const inspector::Answer& answer);

    mutable std::vector<Channel> m_channels;
    mutable std::mutex m_quickMutex; // the executable questions' channel, the first
    mutable std::mutex m_walkMutex; // the others
    mutable std::condition_variable m_walkFree;
    pid_t m_pid;
    mutable std::atomic<bool> m_gone {false};
    mutable std::mutex m_goneMutex;
    std::function<void()> m_onGone;
};

} // namespace helper
