#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace helper::inspector {

// The serving process's questions to its process inspector and the answers, one message each way over a
// socket pair of messages (SOCK_SEQPACKET), so that a question never runs into the next.

enum class Kind : std::uint32_t {
    executable = 1, // which executable `pid` runs
    socketHolders = 2, // whether `pid` or a process descended from it holds the socket `inode`, and the above
};

struct Question
{
    Kind kind = Kind::executable;
    std::int32_t pid = 0;
    // Of the process meant; 0 when not known. A pid that has passed to a later process is answered ESRCH,
    // and "not held".
    std::uint64_t startTime = 0;
    std::uint64_t inode = 0; // socketHolders
};

enum class Held : std::uint32_t { no = 0, yes = 1, unknown = 2 };

// Sent without the unused end of `path`.
struct Answer
{
    // 0, or the errno that kept the executable from the answer (EINVAL: the message was no question)
    std::int32_t error = 0;
    Held held = Held::no;
    std::uint64_t startTime = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t pathLength = 0;
    char path[PATH_MAX] = {};
};

constexpr std::size_t kAnswerHeaderBytes = offsetof(Answer, path);

} // namespace helper::inspector
