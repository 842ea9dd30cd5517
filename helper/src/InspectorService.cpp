#include "helper/src/InspectorService.h"

#include "helper/src/Confinement.h"
#include "helper/src/HelperCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace helper {

namespace {

using inspector::Answer;
using inspector::Held;
using inspector::Kind;
using inspector::Question;

// A read of no bytes is the helper's end closing, or an empty message.
bool helperHasGone(int channel)
{
    pollfd ready {channel, POLLIN | POLLRDHUP, 0};
    const int polled = ::poll(&ready, 1, 0);
    return polled < 0 || (polled == 1 && (ready.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0);
}

void serveChannel(int channel, const platform::ProcessInspection& inspection)
{
    for (;;) {
        // One byte more than a question: a longer message is cut to this and so refused. Descriptors
        // passed with a message are closed unread, as recv() takes no control data.
        alignas(Question) char bytes[sizeof(Question) + 1];
        const ssize_t n = ::recv(channel, bytes, sizeof bytes, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n == 0 && helperHasGone(channel)))
            return;
        const Answer answer = InspectorService::answer(inspection, bytes, std::size_t(n));
        if (::send(channel, &answer, inspector::kAnswerHeaderBytes + answer.pathLength, MSG_NOSIGNAL) < 0
            && errno != EINTR)
            return;
    }
}

void fill(Answer& answer, const platform::ExecutableFacts& facts)
{
    answer.startTime = facts.startTime;
    answer.device = facts.device;
    answer.inode = facts.inode;
    answer.mode = facts.mode;
    answer.owner = facts.owner;
    answer.pathLength = std::uint32_t(std::min(facts.path.size(), sizeof answer.path));
    std::memcpy(answer.path, facts.path.data(), answer.pathLength);
}

} // namespace

Answer InspectorService::answer(const platform::ProcessInspection& inspection, const void* bytes, std::size_t size)
{
    Answer answer;
    answer.held = Held::unknown;
    Question question;
    if (size != sizeof question) {
        answer.error = EINVAL;
        return answer;
    }
    std::memcpy(&question, bytes, sizeof question);
    std::optional<platform::ExecutableFacts> facts;
    if (question.kind == Kind::executable) {
        errno = 0;
        facts = inspection.executable(question.pid);
        answer.error = facts || errno == 0 ? ESRCH : errno;
    } else if (question.kind == Kind::socketHolders) {
        const auto holding = inspection.socketHeldWithin(question.inode, question.pid, question.startTime);
        answer.held = !holding.held ? Held::unknown : *holding.held ? Held::yes : Held::no;
        facts = holding.executable;
        answer.error = ESRCH;
    } else {
        answer.error = EINVAL;
        return answer;
    }
    if (facts && (question.startTime == 0 || facts->startTime == question.startTime)) {
        answer.error = 0;
        fill(answer, *facts);
    }
    return answer;
}

int InspectorService::serve(const std::vector<int>& channels, const std::string& procRoot)
{
    // The helper judges callers until it has stopped; the inspector ends as its channels close.
    blockStopSignals();
    int error = narrowPrivileges(Scope::inspector);
    if (error == 0)
        error = confine(Scope::inspector);
    if (error != 0) {
        std::fprintf(stderr, "QuorvaneHelper's process inspector cannot confine itself: %s\n", std::strerror(error));
        return 1;
    }
    if (channels.empty())
        return 1;
    const platform::DirectInspection inspection(procRoot);
    std::vector<std::thread> others;
    try {
        for (std::size_t i = 1; i < channels.size(); ++i)
            others.emplace_back(serveChannel, channels[i], std::cref(inspection));
    } catch (const std::system_error& failure) {
        // The helper finds a channel closed, and stops so that it can be started again whole.
        std::fprintf(stderr, "QuorvaneHelper's process inspector cannot start its threads: %s\n", failure.what());
        return 1;
    }
    serveChannel(channels.front(), inspection);
    for (auto& thread : others)
        thread.join();
    return 0;
}

} // namespace helper
