#pragma once

#include "platform/io/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// The errno of a question that could not be asked: whoever answers it has gone.
constexpr int kInspectionUnavailable = ENOTCONN;

// The executable a process runs, read through its /proc/<pid>/exe link.
struct ExecutableFacts
{
    std::uint64_t startTime = 0; // of the process whose link was read, in clock ticks after boot
    std::string path; // the link's target; empty when only the file could be examined
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
};

// What the kernel tells of another process only past its ptrace access check (CAP_SYS_PTRACE for
// another user's process, or a root one holding more capabilities than the reader): which executable
// it runs, and which descriptors it holds. The helper's serving process has that power no more and
// asks its process inspector, a sibling that has it; elsewhere /proc is read directly.
class ProcessInspection
{
public:
    virtual ~ProcessInspection() = default;

    // The executable of `pid`; nothing, with errno set, when it cannot be examined (the process has
    // gone, or the reader may not look).
    virtual std::optional<ExecutableFacts> executable(pid_t pid) const = 0;
    // Whether `pid`, or a process descended from it, holds a descriptor on the socket `inode`, as
    // SocketHolders tells it (nothing when it could not be told), and the executable of `pid` (nothing
    // when it cannot be examined): a stop wants both, so they are looked at together. `startTime`,
    // unless 0, is that of the process meant: a pid that has passed to a later process holds nothing of
    // the one meant, and its executable is not given.
    struct Holding
    {
        std::optional<bool> held;
        std::optional<ExecutableFacts> executable;
    };
    virtual Holding socketHeldWithin(std::uint64_t inode, pid_t pid, std::uint64_t startTime) const = 0;
};

// Reads /proc (or a tree standing in for it) directly, with the reader's own powers.
class DirectInspection : public ProcessInspection
{
public:
    explicit DirectInspection(std::string procRoot = "/proc");

    std::optional<ExecutableFacts> executable(pid_t pid) const override;
    Holding socketHeldWithin(std::uint64_t inode, pid_t pid, std::uint64_t startTime) const override;

private:
    // The process's folder in /proc, opened to read beneath; invalid, with errno set, when there is none.
    UniqueFd folderOf(pid_t pid) const;

    std::string m_root;
};

} // namespace platform
