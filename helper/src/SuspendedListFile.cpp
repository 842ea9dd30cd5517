#include "helper/src/SuspendedListFile.h"

#include "platform/io/ProcFiles.h"
#include "platform/io/Utf8.h"
#include "platform/io/WholeIo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace helper {

namespace {

using Json = nlohmann::json;

constexpr const char* kSlotNames[2] = {"suspended.slot0", "suspended.slot1"};
constexpr const char* kEarlierNames[2] = {"suspended.json", "suspended.json.tmp"};
// A record's first line, "QuorvaneSuspendedList 1 seq <20 digits> len <10 digits> crc <8 hex digits>",
// is of one width, so each field has its place; the CRC covers what comes before it, and the list.
constexpr std::string_view kFormat = "QuorvaneSuspendedList 1 seq ";
constexpr std::size_t kLengthAt = kFormat.size() + 20 + std::string_view(" len ").size();
constexpr std::size_t kCheckedBytes = kLengthAt + 10;
constexpr std::size_t kHeaderBytes = kCheckedBytes + std::string_view(" crc ").size() + 8 + 1;
// Kept beyond a list that gained entries: the indexer flag turned off makes the list a byte longer.
constexpr std::uint64_t kSlack = 64;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

// CRC-32 as zlib computes it; `crc` carries on from an earlier part.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (const unsigned char byte : bytes)
        crc = kCrcTable[(crc ^ byte) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::string headerOf(std::uint64_t sequence, std::string_view list)
{
    char text[kHeaderBytes + 1];
    std::snprintf(text, sizeof text, "QuorvaneSuspendedList 1 seq %020llu len %010zu",
        static_cast<unsigned long long>(sequence), list.size());
    const std::uint32_t crc = crc32(list, crc32(std::string_view(text, kCheckedBytes)));
    std::snprintf(text + kCheckedBytes, sizeof text - kCheckedBytes, " crc %08x\n", crc);
    return std::string(text, kHeaderBytes);
}

// Up to `size` bytes from `offset`, fewer where the file ends; nothing when it cannot be read.
std::optional<std::string> readAt(int fd, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t have = 0;
    while (have < size) {
        const ssize_t n = ::pread(fd, bytes.data() + have, size - have, off_t(offset + have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    bytes.resize(have);
    return bytes;
}

bool isAfter(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Held while the files are read or written, so that no other process (--resume-suspended run by hand)
// writes one of them meanwhile: two writes cut short at once could leave neither whole. A lock that
// cannot be had (no memory for it) does not keep the list from being written. Nothing is done unless
// `take`: where the process holds the lock for its life (a serving helper), or only looks.
class FileLock
{
public:
    FileLock(int fd, bool take, const std::string& path)
        : m_fd(take ? fd : -1)
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno == EWOULDBLOCK)
            std::fprintf(stderr, "QuorvaneHelper waits for the helper that serves from %s to stop\n", path.c_str());
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

bool isPid(const Json& value)
{
    return value.is_number_integer() && value.get<std::int64_t>() > 1 && value.get<std::int64_t>() <= INT32_MAX;
}

// The caller of an entry: nothing when it names none (a list of an older helper), an error when it
// names one badly.
std::optional<std::optional<SuspendingCaller>> callerOf(const Json& entry)
{
    const int present
        = int(entry.contains("callerPid")) + int(entry.contains("callerStartTime")) + int(entry.contains("callerUid"));
    if (present == 0)
        return std::optional<SuspendingCaller>();
    if (present != 3 || !isPid(entry["callerPid"]) || !entry["callerStartTime"].is_number_unsigned()
        || !entry["callerUid"].is_number_unsigned())
        return std::nullopt;
    return std::optional<SuspendingCaller>(SuspendingCaller {pid_t(entry["callerPid"].get<std::int64_t>()),
        entry["callerStartTime"].get<std::uint64_t>(), entry["callerUid"].get<uid_t>()});
}

// One of the list's files, made where missing, in its folder (made too): open for writing, else (a
// read-only folder) for reading, with `writeError` set to why it could not be written.
platform::UniqueFd openSlot(const std::string& folder, int slot, int& writeError)
{
    ::mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/" + kSlotNames[slot];
    platform::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid())
        return fd;
    writeError = errno;
    fd.reset(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd;
}

} // namespace

SuspendedListFile::SuspendedListFile(std::string folder, bool lockEachAccess)
    : m_folder(std::move(folder))
    , m_lockEachAccess(lockEachAccess)
{
}

platform::Result<platform::UniqueFd> SuspendedListFile::lockForLife(
    const std::string& folder, std::chrono::milliseconds wait)
{
    int writeError = 0;
    platform::UniqueFd fd = openSlot(folder, 0, writeError);
    if (!fd.valid())
        return platform::posixError(errno);
    // A --resume-suspended run by hand holds it for a moment; another serving helper for good.
    const auto until = std::chrono::steady_clock::now() + wait;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return platform::posixError(errno);
        if (std::chrono::steady_clock::now() >= until)
            return platform::posixError(EWOULDBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fd;
}

int SuspendedListFile::open()
{
    m_openError = 0;
    for (int slot = 0; slot < 2; ++slot) {
        int writeError = 0;
        m_slots[slot] = openSlot(m_folder, slot, writeError);
        if (m_openError == 0)
            m_openError = writeError;
    }
    if (m_openError != 0)
        return m_openError;
    // Files an earlier helper grew keep their room.
    struct stat first
    {
    };
    struct stat second
    {
    };
    const FileLock lock(m_slots[0].get(), m_lockEachAccess, path());
    const bool sized = ::fstat(m_slots[0].get(), &first) == 0 && ::fstat(m_slots[1].get(), &second) == 0;
    reserve(std::max(kRoomStep, sized ? std::uint64_t(std::min(first.st_size, second.st_size)) : 0));
    return 0;
}

int SuspendedListFile::reserve(std::uint64_t bytes)
{
    const std::uint64_t room = (bytes + kRoomStep - 1) / kRoomStep * kRoomStep;
    for (const auto& slot : m_slots) {
        // What the file holds stays as it is, the newest record included; where the file system cannot
        // allocate ahead, glibc writes zeros where it reads zeros.
        if (const int error = ::posix_fallocate(slot.get(), 0, off_t(room)); error != 0)
            return error;
    }
    m_room = std::max(m_room, room);
    return 0;
}

std::optional<SuspendedListFile::Record> SuspendedListFile::readRecord(int slot) const
{
    const int fd = m_slots[slot].get();
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    auto header = readAt(fd, 0, kHeaderBytes);
    if (!header || header->size() != kHeaderBytes || !header->starts_with(kFormat))
        return std::nullopt;
    std::uint64_t sequence = 0;
    std::uint64_t length = 0;
    const char* fields = header->data();
    if (std::from_chars(fields + kFormat.size(), fields + kFormat.size() + 20, sequence).ec != std::errc()
        || std::from_chars(fields + kLengthAt, fields + kLengthAt + 10, length).ec != std::errc()
        || length > std::uint64_t(st.st_size) - kHeaderBytes)
        return std::nullopt;
    const auto text = readAt(fd, kHeaderBytes, std::size_t(length));
    // A write cut short leaves a header or a list that the CRC no longer matches.
    if (!text || text->size() != length || headerOf(sequence, *text) != *header)
        return std::nullopt;
    auto list = decode(*text);
    if (!list)
        return std::nullopt;
    return Record {sequence, std::move(*header), std::move(*list), st.st_mtim};
}

std::optional<SuspendedListFile::Record> SuspendedListFile::findNewest()
{
    std::optional<Record> records[2];
    for (int slot = 0; slot < 2; ++slot) {
        m_headers[slot] = readAt(m_slots[slot].get(), 0, kHeaderBytes).value_or(std::string());
        records[slot] = readRecord(slot);
    }
    m_newest = !records[1] ? (records[0] ? 0 : -1) : !records[0] || records[1]->sequence > records[0]->sequence ? 1 : 0;
    if (m_newest < 0)
        return std::nullopt;
    m_sequence = std::max(m_sequence, records[m_newest]->sequence);
    return std::move(records[m_newest]);
}

bool SuspendedListFile::unchangedSince() const
{
    for (int slot = 0; slot < 2; ++slot) {
        const auto header = readAt(m_slots[slot].get(), 0, kHeaderBytes);
        if (!header || *header != m_headers[slot])
            return false;
    }
    return true;
}

std::optional<SuspendedListFile::List> SuspendedListFile::read()
{
    const FileLock lock(m_slots[0].get(), m_lockEachAccess, path());
    auto newest = findNewest();
    if (auto earlier = readEarlierList(newest))
        return earlier;
    if (newest)
        return std::move(newest->list);
    const bool written = std::any_of(std::begin(m_slots), std::end(m_slots), [](const platform::UniqueFd& slot) {
        const auto first = readAt(slot.get(), 0, 1);
        return first && !first->empty() && first->front() != '\0';
    });
    if (written)
        std::fprintf(stderr, "QuorvaneHelper cannot read %s; it is taken as empty\n", path().c_str());
    return std::nullopt;
}

std::optional<SuspendedListFile::List> SuspendedListFile::readEarlierList(const std::optional<Record>& newest) const
{
    struct Found
    {
        std::string path;
        bool present = false;
        timespec modified {};
        std::optional<List> list;
    };
    const auto look = [this](const char* name) {
        Found found;
        found.path = m_folder + "/" + name;
        struct stat st
        {
        };
        if (::lstat(found.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return found;
        found.present = true;
        found.modified = st.st_mtim;
        if (const auto text = platform::procfiles::readText(found.path))
            found.list = decode(*text);
        return found;
    };
    const Found kept = look(kEarlierNames[0]);
    const Found temporary = look(kEarlierNames[1]);
    // That helper wrote the temporary file whole, then renamed it over the list: one left whole beside a
    // missing or older list is the newer, written by a helper that ended before it could rename it.
    const Found& chosen
        = temporary.list && (!kept.present || !isAfter(kept.modified, temporary.modified)) ? temporary : kept;
    if (!chosen.present || (newest && !isAfter(chosen.modified, newest->modified)))
        return std::nullopt;
    if (!chosen.list && !newest)
        std::fprintf(stderr, "QuorvaneHelper cannot read %s; it is taken as empty\n", chosen.path.c_str());
    return chosen.list;
}

int SuspendedListFile::write(const std::string& text, Growth growth, bool quiet)
{
    int error = m_openError;
    if (error == 0) {
        const FileLock lock(m_slots[0].get(), m_lockEachAccess, path());
        error = writeRecord(text, growth);
    }
    if (error != 0 && !quiet)
        std::fprintf(stderr, "QuorvaneHelper cannot write %s: %s\n", path().c_str(), std::strerror(error));
    return error;
}

int SuspendedListFile::writeRecord(const std::string& text, Growth growth)
{
    if (!unchangedSince())
        findNewest();
    const std::string record = headerOf(m_sequence + 1, text) + text;
    if (const std::uint64_t needed = record.size() + (growth == Growth::entries ? kSlack : 0); needed > m_room) {
        if (const int error = reserve(needed); error != 0)
            return error;
    }
    // The file it goes to is read again before the next write, which may find it torn.
    const int slot = m_newest == 0 ? 1 : 0;
    m_headers[slot].clear();
    if (const int error = platform::writeWhole(m_slots[slot].get(), record.data(), record.size(), 0); error != 0)
        return error;
    if (::fdatasync(m_slots[slot].get()) != 0)
        return errno;
    m_newest = slot;
    ++m_sequence;
    m_headers[slot] = record.substr(0, kHeaderBytes);
    return 0;
}

int SuspendedListFile::removeEarlierList() const
{
    int error = 0;
    for (const char* name : kEarlierNames) {
        if (::unlink((m_folder + "/" + name).c_str()) != 0 && errno != ENOENT && error == 0)
            error = errno;
    }
    return error;
}

std::string SuspendedListFile::encode(const std::vector<SuspendedProcess>& processes, bool indexerPaused)
{
    Json list = Json::array();
    for (const auto& p : processes) {
        Json entry
            = {{"pid", p.pid}, {"startTime", p.startTime}, {"uid", p.uid}, {"name", platform::toValidUtf8(p.name)}};
        if (p.stoppedBy) {
            entry["callerPid"] = p.stoppedBy->pid;
            entry["callerStartTime"] = p.stoppedBy->startTime;
            entry["callerUid"] = p.stoppedBy->uid;
        }
        list.push_back(std::move(entry));
    }
    return Json {{"indexerPaused", indexerPaused}, {"processes", std::move(list)}}.dump();
}

std::optional<SuspendedListFile::List> SuspendedListFile::decode(std::string_view text)
{
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!j.is_object() || !j.contains("indexerPaused") || !j["indexerPaused"].is_boolean() || !j.contains("processes")
        || !j["processes"].is_array())
        return std::nullopt;
    std::vector<SuspendedProcess> processes;
    for (const auto& entry : j["processes"]) {
        if (!entry.is_object() || !entry.contains("pid") || !isPid(entry["pid"]) || !entry.contains("startTime")
            || !entry["startTime"].is_number_unsigned() || !entry.contains("uid") || !entry["uid"].is_number_unsigned()
            || !entry.contains("name") || !entry["name"].is_string())
            return std::nullopt;
        const auto caller = callerOf(entry);
        if (!caller)
            return std::nullopt;
        processes.push_back(
            SuspendedProcess {pid_t(entry["pid"].get<std::int64_t>()), entry["startTime"].get<std::uint64_t>(),
                entry["uid"].get<uid_t>(), entry["name"].get<std::string>(), *caller});
    }
    return std::pair {std::move(processes), j["indexerPaused"].get<bool>()};
}

} // namespace helper
