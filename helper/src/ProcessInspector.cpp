/*
 * Starts a second copy of the helper and puts its two kinds of question to it over socket pairs.
 * start() makes kChannels pairs, keeps one end of each and passes the other to the copy at
 * descriptors 3 upward. executable() always uses channel 0 under its own mutex; socketHeldWithin()
 * borrows one of the other channels and waits on a condition variable when all are busy. A failed
 * exchange marks the inspector gone, once, and runs the handler given to onGone(). The destructor
 * closes every channel before it reaps the copy.
 */
#include "helper/src/ProcessInspector.h"

#include "helper/src/HelperCopy.h"
#include "helper/src/InspectorService.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace helper {

using inspector::Answer;
using inspector::Kind;
using inspector::Question;

namespace {

// Where the inspector finds its channels.
constexpr int kFirstChannel = 3;

} // namespace

std::unique_ptr<ProcessInspector> ProcessInspector::start(const std::string& helperProgram, const std::string& procRoot)
{
    std::vector<platform::UniqueFd> ours;
    std::vector<platform::UniqueFd> theirs;
    // With four channels this is 7, so each duplicated end lands at 7 or above, clear of the
    // targets 3 to 6.
    constexpr int kPastChannels = kFirstChannel + int(kChannels);
    for (std::size_t i = 0; i < kChannels; ++i) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return nullptr;
        // Index i of `ours` and of `theirs` are the two ends of one pair, so channel i here talks
        // to descriptor 3 + i in the copy.
        ours.emplace_back(pair[0]);
        platform::UniqueFd end(pair[1]);
        // Above the numbers the channels take in the inspector, so that placing one there never
        // overwrites another not yet placed.
        theirs.emplace_back(::fcntl(end.get(), F_DUPFD_CLOEXEC, kPastChannels));
        if (!theirs.back().valid())
            return nullptr;
    }
    std::vector<std::pair<int, int>> placed;
    for (std::size_t i = 0; i < kChannels; ++i)
        placed.emplace_back(theirs[i].get(), kFirstChannel + int(i));
    const pid_t pid
        = startHelperCopy(helperProgram, {InspectorService::kArgument, procRoot, std::to_string(kChannels)}, placed);
    if (pid < 0)
        return nullptr;
    return std::unique_ptr<ProcessInspector>(new ProcessInspector(std::move(ours), pid));
}

ProcessInspector::ProcessInspector(std::vector<platform::UniqueFd> channels, pid_t pid)
    : m_pid(pid)
{
    for (auto& channel : channels)
        m_channels.push_back(Channel {std::move(channel), false});
}

ProcessInspector::~ProcessInspector()
{
    // The inspector ends once its channels read the close.
    m_channels.clear();
    ::waitpid(m_pid, nullptr, 0);
}

void ProcessInspector::onGone(std::function<void()> handler)
{
    std::lock_guard lock(m_goneMutex);
    m_onGone = std::move(handler);
}

void ProcessInspector::noteGone() const
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_goneMutex);
        // The exchange under the mutex lets only the first failing caller take the handler. The
        // handler then runs outside the lock, so it may call onGone() or gone() without deadlock.
        if (m_gone.exchange(true))
            return;
        handler = m_onGone;
    }
    if (handler)
        handler();
}

bool ProcessInspector::ask(int channel, const Question& question, Answer& answer) const
{
    const int fd = m_channels[std::size_t(channel)].fd.get();
    ssize_t n = -1;
    // Once gone, n stays -1 and the question is not sent at all.
    if (!m_gone) {
        do
            n = ::send(fd, &question, sizeof question, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
    }
    if (n == ssize_t(sizeof question)) {
        do
            n = ::recv(fd, &answer, sizeof answer, 0);
        while (n < 0 && errno == EINTR);
        // The answer must hold a full header, and the path length it claims must fit in the bytes
        // received. For example, header plus 10 bytes allows a pathLength of at most 10.
        if (n >= ssize_t(inspector::kAnswerHeaderBytes)
            && answer.pathLength <= std::size_t(n) - inspector::kAnswerHeaderBytes)
            return true;
    }
    noteGone();
    // errno is set after the handler has run, so anything the handler does cannot overwrite it.
    errno = platform::kInspectionUnavailable;
    return false;
}

std::optional<platform::ExecutableFacts> ProcessInspector::executableIn(const Answer& answer)
{
    // The copy's own failure reaches the caller as errno.
    if (answer.error != 0) {
        errno = answer.error;
        return std::nullopt;
    }
    return platform::ExecutableFacts {answer.startTime, std::string(answer.path, answer.pathLength),
        dev_t(answer.device), ino_t(answer.inode), mode_t(answer.mode), uid_t(answer.owner)};
}

std::optional<platform::ExecutableFacts> ProcessInspector::executable(pid_t pid) const
{
    Answer answer;
    std::lock_guard lock(m_quickMutex);
    if (!ask(0, Question {Kind::executable, pid, 0, 0}, answer))
        return std::nullopt;
    return executableIn(answer);
}

std::size_t ProcessInspector::takeWalkChannel() const
{
    std::unique_lock lock(m_walkMutex);
    for (;;) {
        // The search starts at 1 because channel 0 is kept for executable questions.
        for (std::size_t i = 1; i < m_channels.size(); ++i) {
            if (!m_channels[i].busy) {
                m_channels[i].busy = true;
                return i;
            }
        }
        m_walkFree.wait(lock);
    }
}

void ProcessInspector::releaseWalkChannel(std::size_t index) const
{
    {
        std::lock_guard lock(m_walkMutex);
        m_channels[index].busy = false;
    }
    m_walkFree.notify_one();
}

platform::ProcessInspection::Holding ProcessInspector::socketHeldWithin(
    std::uint64_t inode, pid_t pid, std::uint64_t startTime) const
{
    Answer answer;
    const std::size_t channel = takeWalkChannel();
    const bool asked = ask(int(channel), Question {Kind::socketHolders, pid, startTime, inode}, answer);
    // The channel is released before the answer is read, so a waiting walk can start at once.
    releaseWalkChannel(channel);
    Holding holding;
    if (!asked)
        return holding;
    holding.executable = executableIn(answer);
    // When the answer is unknown, held keeps its default.
    if (answer.held != inspector::Held::unknown)
        holding.held = answer.held == inspector::Held::yes;
    return holding;
}

} // namespace helper
