#include "platform/proc/ProcessInspection.h"

#include "platform/io/ProcFiles.h"
#include "platform/io/ResourceShortage.h"
#include "platform/io/UniqueFd.h"
#include "platform/proc/ProcessTable.h"
#include "platform/proc/SocketHolders.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The start time in the stat file of the process folder `folder`; nothing once the process has gone.
std::optional<std::uint64_t> startTimeIn(int folder)
{
    char text[4096];
    const ssize_t n = procfiles::readInto(folder, "stat", text, sizeof text);
    if (n <= 0)
        return std::nullopt;
    const auto fields = ProcessTable::parseStat(std::string_view(text, std::size_t(n)));
    if (!fields) {
        errno = ESRCH;
        return std::nullopt;
    }
    return fields->startTime;
}

// The executable of the process whose /proc folder is `folder`.
std::optional<ExecutableFacts> executableIn(int folder)
{
    const auto startTime = startTimeIn(folder);
    if (!startTime)
        return std::nullopt;
    struct stat file
    {
    };
    if (::fstatat(folder, "exe", &file, 0) != 0)
        return std::nullopt;
    ExecutableFacts facts {*startTime, {}, file.st_dev, file.st_ino, file.st_mode, file.st_uid};
    char target[PATH_MAX];
    if (const ssize_t n = ::readlinkat(folder, "exe", target, sizeof target - 1); n > 0)
        facts.path.assign(target, std::size_t(n));
    return facts;
}

} // namespace

DirectInspection::DirectInspection(std::string procRoot)
    : m_root(std::move(procRoot))
{
}

// Every read goes through the folder, which names this one process even once its pid passes to another:
// reads of a process that has gone fail rather than read its successor.
UniqueFd DirectInspection::folderOf(pid_t pid) const
{
    if (pid <= 0) {
        errno = ESRCH;
        return UniqueFd();
    }
    return UniqueFd(::open((m_root + "/" + std::to_string(pid)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<ExecutableFacts> DirectInspection::executable(pid_t pid) const
{
    const UniqueFd folder = folderOf(pid);
    return folder.valid() ? executableIn(folder.get()) : std::nullopt;
}

ProcessInspection::Holding DirectInspection::socketHeldWithin(
    std::uint64_t inode, pid_t pid, std::uint64_t startTime) const
{
    Holding holding;
    const UniqueFd folder = folderOf(pid);
    const int openError = folder.valid() ? 0 : errno;
    if (folder.valid())
        holding.executable = executableIn(folder.get());
    // A process whose executable cannot be examined (a zombie, say) is told by its stat file alone.
    std::optional<std::uint64_t> started;
    if (holding.executable) {
        started = holding.executable->startTime;
    } else if (startTime != 0) {
        errno = openError;
        started = folder.valid() ? startTimeIn(folder.get()) : std::nullopt;
        if (!started && isShortOfResources(errno))
            return holding;
    }
    // Gone, or another process's now: the one meant holds nothing any more.
    if (startTime != 0 && started != startTime) {
        holding.executable.reset();
        holding.held = false;
        return holding;
    }
    holding.held = SocketHolders(m_root).heldWithin(inode, pid);
    return holding;
}

} // namespace platform
