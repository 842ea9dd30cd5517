/*
 * Reads the process table from a /proc tree. `list` opens the root once, walks its numeric entries
 * and hands each to `read`, which parses the stat file, takes the owner from the pid folder or the
 * status file, and names the process from its exe link or its command line. `info` does the same
 * for a single pid, always reading the status file. The static parsers work on text alone, so they
 * can be tested without /proc. The only state is the root, the naming mode and the page size; each
 * call opens and closes its own descriptors.
 */
#include "ProcessTable.h"

#include "platform/io/ProcFiles.h"
#include "platform/io/TextFields.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The whole text must be consumed: "12x", an empty text, or "-1" parsed into an unsigned type all
// fail, as does a value that overflows T.
template<typename T> bool parseNumber(std::string_view text, T& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits off the next space-separated field of text. A plain loop: find_first_of calls memchr once per
// character, which made parsing a tenth of the cost of a process listing.
std::string_view nextField(std::string_view& text)
{
    // Leading spaces are skipped, but the delimiter that ends the field stays in `text` for the
    // next call to skip. A newline is not skipped, so once the line is used up every further field
    // comes back empty.
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n')
        ++end;
    const auto field = text.substr(start, end - start);
    text.remove_prefix(end);
    return field;
}

std::string_view baseName(std::string_view path)
{
    // Trailing slashes go first, so "/usr/bin/" gives "bin". A lone "/" gives an empty name, and a
    // path without a slash comes back whole.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isPidName(const char* name)
{
    // Rejects an empty name and anything with a non-digit, such as "self" or ".".
    if (*name == '\0')
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

} // namespace

ProcessTable::ProcessTable(std::string procRoot, Names names)
    : m_root(std::move(procRoot))
    , m_names(names)
    , m_pageSize(::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096)
{
}

long ProcessTable::ticksPerSecond()
{
    // Worked out once, on the first call; later calls and other threads reuse it.
    static const long ticks = [] {
        const long t = ::sysconf(_SC_CLK_TCK);
        return t > 0 ? t : 100;
    }();
    return ticks;
}

std::optional<ProcessTable::StatFields> ProcessTable::parseStat(std::string_view text)
{
    // "pid (comm) state ppid ..."; comm may itself hold spaces and parentheses, so it ends at the last ')'.
    const auto open = text.find('(');
    // Found from the right, so for "5 (a) b) S 1 …" the comm is "a) b".
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    StatFields s;
    if (!parseNumber(asciiTrimmed(text.substr(0, open)), s.pid))
        return std::nullopt;
    s.comm = std::string(text.substr(open + 1, close - open - 1));

    std::string_view rest = text.substr(close + 1);
    // Fields after comm, counted from 3 as proc(5) does.
    std::string_view fields[22];
    for (auto& f : fields) {
        f = nextField(rest);
        if (f.empty())
            return std::nullopt;
    }
    const auto field = [&](int number) { return fields[number - 3]; };
    // The state must be exactly one character; anything longer means the fields are out of step.
    if (field(3).size() != 1)
        return std::nullopt;
    s.state = field(3)[0];
    if (!parseNumber(field(4), s.ppid) || !parseNumber(field(9), s.flags) || !parseNumber(field(14), s.utime)
        || !parseNumber(field(15), s.stime) || !parseNumber(field(22), s.startTime)
        || !parseNumber(field(24), s.rssPages))
        return std::nullopt;
    return s;
}

bool ProcessTable::stopPending(std::string_view text)
{
    // Bit n-1 of a pending mask stands for signal n.
    constexpr std::uint64_t stopBit = std::uint64_t(1) << (SIGSTOP - 1);
    while (!text.empty()) {
        std::string_view line = textfields::takeLine(text);
        if (line.substr(0, 7) != "SigPnd:" && line.substr(0, 7) != "ShdPnd:")
            continue;
        line.remove_prefix(7);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        std::uint64_t mask = 0;
        // The mask is hex with no prefix. If it does not parse, `mask` stays 0 and the line counts
        // as holding no stop.
        std::from_chars(line.data() + first, line.data() + line.size(), mask, 16);
        if (mask & stopBit)
            return true;
    }
    return false;
}

std::optional<ProcessTable::StatusUids> ProcessTable::parseStatusUids(std::string_view text)
{
    while (!text.empty()) {
        std::string_view line = textfields::takeLine(text);
        if (line.substr(0, 4) != "Uid:")
            continue;
        line.remove_prefix(4);
        // The line lists real, effective, saved and file-system uids; only the first three are
        // parsed. Index 2 is the saved uid, and fewer than three ids fails. Only the first "Uid:"
        // line is looked at.
        uid_t ids[3] = {};
        for (uid_t& id : ids) {
            const auto first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos)
                return std::nullopt;
            line.remove_prefix(first);
            const auto end = std::min(line.find_first_of(" \t"), line.size());
            if (!parseNumber(line.substr(0, end), id))
                return std::nullopt;
            line.remove_prefix(end);
        }
        return StatusUids {ids[0], ids[2]};
    }
    return std::nullopt;
}

std::optional<std::int64_t> ProcessTable::parseBootTime(std::string_view procStat)
{
    while (!procStat.empty()) {
        const std::string_view line = textfields::takeLine(procStat);
        if (line.substr(0, 6) == "btime ") {
            std::int64_t value = 0;
            // A "btime" line whose value does not parse fails outright; the search does not go on
            // to later lines.
            if (parseNumber(asciiTrimmed(line.substr(6)), value))
                return value;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string ProcessTable::nameFromCmdline(std::string_view cmdline)
{
    // argv[0] runs up to the first NUL, then is cut at its first space. "/usr/bin/python3\0x.py"
    // gives "python3", and "sshd: user@pts/0" gives "sshd:". An empty command line gives an empty
    // name.
    const std::string_view argv0 = cmdline.substr(0, cmdline.find('\0'));
    // Programs that rewrite their title ("sshd: user@pts/0") put it all in argv[0].
    return std::string(baseName(argv0.substr(0, argv0.find(' '))));
}

std::string ProcessTable::nameFromExeTarget(std::string_view target)
{
    constexpr std::string_view deleted = " (deleted)";
    // The test is strictly greater, so a target that is only " (deleted)" is left as it is.
    if (target.size() > deleted.size() && target.substr(target.size() - deleted.size()) == deleted)
        target.remove_suffix(deleted.size());
    return std::string(baseName(target));
}

std::int64_t ProcessTable::bootTime() const
{
    const auto text = procfiles::readText(m_root + "/stat");
    // A missing or malformed /proc/stat gives 0, so start times then count seconds from boot
    // rather than Unix seconds.
    if (!text)
        return 0;
    return parseBootTime(*text).value_or(0);
}

std::optional<ProcessInfo> ProcessTable::read(
    int procFd, int pid, const char* pidText, std::int64_t bootTime, bool includeKernelThreads, Owner owner) const
{
    char path[64];
    char buf[4096];

    // The path is relative to `procFd`, for example "1234/stat".
    std::snprintf(path, sizeof path, "%s/stat", pidText);
    ssize_t n = procfiles::readInto(procFd, path, buf, sizeof buf);
    if (n <= 0)
        return std::nullopt;
    auto stat = parseStat(std::string_view(buf, static_cast<std::size_t>(n)));
    // A stat file that names a different pid is refused.
    if (!stat || stat->pid != pid)
        return std::nullopt;

    ProcessInfo p;
    p.pid = pid;
    p.ppid = stat->ppid;
    p.state = stat->state;
    p.kernelThread = (stat->flags & kernelThreadFlag) != 0;
    if (p.kernelThread && !includeKernelThreads)
        return std::nullopt;
    p.startTimeTicks = stat->startTime;
    // For example, boot 1000, start 250 ticks and 100 ticks per second give 1002.5.
    p.startTime
        = static_cast<double>(bootTime) + static_cast<double>(stat->startTime) / static_cast<double>(ticksPerSecond());
    p.cpuTicks = stat->utime + stat->stime;
    // A zero or negative resident count gives 0 bytes.
    p.residentBytes = stat->rssPages > 0 ? static_cast<std::uint64_t>(stat->rssPages) * m_pageSize : 0;

    // The pid folder belongs to the process's effective uid while the process is dumpable, else to
    // root. The effective uid equals the real one unless the process changed identity, which also
    // makes it non-dumpable, so a listing reads the slower status file only for root-owned folders.
    // A process can make itself dumpable again after such a change, though, so a single process,
    // whose owner decides who may signal it, is always read from its status file.
    p.uid = ProcessTable::unknownUid;
    bool fromStatus = owner == Owner::Status;
    if (owner == Owner::Folder) {
        struct stat dirStat
        {
        };
        if (::fstatat(procFd, pidText, &dirStat, 0) != 0)
            return std::nullopt; // ended after its stat was read
        p.uid = dirStat.st_uid;
        fromStatus = p.uid == 0;
    }
    if (fromStatus) {
        std::snprintf(path, sizeof path, "%s/status", pidText);
        n = procfiles::readInto(procFd, path, buf, sizeof buf);
        // If the status file cannot be read, the whole process is dropped, not left with an
        // unknown owner.
        const auto uids = n > 0 ? parseStatusUids(std::string_view(buf, static_cast<std::size_t>(n))) : std::nullopt;
        if (!uids)
            return std::nullopt;
        p.uid = uids->real;
        if (owner == Owner::Status)
            p.savedUid = uids->saved;
    }

    p.name = m_names == Names::executable ? executableName(procFd, pidText, p.kernelThread, stat->comm)
                                          : commandLineName(procFd, pidText, p.kernelThread, stat->comm);
    return p;
}

std::string ProcessTable::executableName(int procFd, const char* pidText, bool kernelThread, std::string_view comm)
{
    std::string name;
    if (!kernelThread) {
        char path[64];
        char buf[4096];
        std::snprintf(path, sizeof path, "%s/exe", pidText);
        // The link target is not NUL-terminated, so only its `n` bytes are used. Kernel threads
        // have no exe link and skip this read.
        const ssize_t n = ::readlinkat(procFd, path, buf, sizeof buf);
        if (n > 0)
            name = nameFromExeTarget(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    // An unreadable link or an empty name falls back to argv[0], then to comm.
    return name.empty() ? commandLineName(procFd, pidText, kernelThread, comm) : name;
}

std::string ProcessTable::commandLineName(int procFd, const char* pidText, bool kernelThread, std::string_view comm)
{
    std::string name;
    if (!kernelThread) {
        char path[64];
        char buf[4096];
        std::snprintf(path, sizeof path, "%s/cmdline", pidText);
        const ssize_t n = procfiles::readInto(procFd, path, buf, sizeof buf);
        if (n > 0)
            name = nameFromCmdline(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    // Kernel threads, and processes with an empty command line such as zombies, get the kernel's
    // comm.
    if (name.empty())
        name = std::string(comm);
    return name;
}

std::vector<ProcessInfo> ProcessTable::list(bool includeKernelThreads) const
{
    return list(includeKernelThreads, Owner::Folder);
}

std::vector<ProcessInfo> ProcessTable::listWithoutOwners(bool includeKernelThreads) const
{
    return list(includeKernelThreads, Owner::None);
}

std::vector<ProcessInfo> ProcessTable::list(bool includeKernelThreads, Owner owner) const
{
    std::vector<ProcessInfo> result;
    const int procFd = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return result;
    // `fdopendir` takes over the descriptor it is given, and `closedir` closes it. Duplicating
    // leaves `procFd` free for the *at reads, and it is closed on its own.
    const int listFd = ::dup(procFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(procFd);
        return result;
    }
    // Read once, so every entry in the listing shares one boot time.
    const std::int64_t boot = bootTime();
    result.reserve(512);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isPidName(entry->d_name))
            continue;
        int pid = 0;
        // A digit name too large for an int is skipped.
        if (!parseNumber(std::string_view(entry->d_name), pid) || pid <= 0)
            continue;
        // Processes that ended mid-read, or kernel threads that were not asked for, come back
        // empty and are left out.
        if (auto p = read(procFd, pid, entry->d_name, boot, includeKernelThreads, owner))
            result.push_back(std::move(*p));
    }
    ::closedir(dir);
    ::close(procFd);
    // /proc lists pids in ascending order already; a fixture tree on another file system may not.
    if (!std::is_sorted(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }))
        std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return result;
}

std::optional<ProcessInfo> ProcessTable::info(int pid) const
{
    if (pid <= 0)
        return std::nullopt;
    // Only a path to read beneath: the folder is not listed.
    const int procFd = ::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return std::nullopt;
    char pidText[16];
    std::snprintf(pidText, sizeof pidText, "%d", pid);
    // A single pid is returned even when it is a kernel thread, and its owner comes from the
    // status file, so the saved uid is filled in too.
    auto p = read(procFd, pid, pidText, bootTime(), true, Owner::Status);
    ::close(procFd);
    return p;
}

} // namespace platform
