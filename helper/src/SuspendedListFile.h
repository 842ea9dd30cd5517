#pragma once

#include "helper/src/SuspendedProcess.h"
#include "platform/io/UniqueFd.h"
#include "platform/ipc/DomainError.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace helper {

// The list of what the helper stopped and whether it paused the indexer, kept in two files of its
// runtime folder, "suspended.slot0" and "suspended.slot1". Each holds a record: one line of text with
// the format, a sequence number, the list's length and a CRC-32 over those and the list, then the list
// as one compact JSON object (`head -c 77` shows the line). A write goes to the file that does not hold
// the newest whole record, so a write cut short leaves the other one whole, and a reader takes the whole
// record with the highest sequence number. Both files are opened and given their room at start and
// held: a later write needs no descriptor, and no room unless the list gained entries. A lock on the
// first file keeps a helper and a --resume-suspended run by hand from writing at the same time: taken
// for each read and write, or held by a serving helper for its whole life (lockForLife()).
// Not safe from several threads at once.
class SuspendedListFile
{
public:
    using List = std::pair<std::vector<SuspendedProcess>, bool>;
    // Room each file is given at start, and the step it grows by: about 400 entries.
    static constexpr std::uint64_t kRoomStep = 64 * 1024;

    // What a write may need beyond the room the files have.
    enum class Growth {
        // Nothing, when the list only lost entries or had its indexer flag flipped since the last write
        // that grew: that one kept room for it.
        none,
        // Room for the list and a little beyond, which the files are grown to, when it gained entries.
        entries,
    };

    // Each read and write takes the files' lock, unless `lockEachAccess` is false: the process holds it for
    // its life (lockForLife()), or only looks while a helper serves.
    explicit SuspendedListFile(std::string folder, bool lockEachAccess = true);

    // Takes the lock of the list in `folder` for as long as the descriptor it gives is open: a serving
    // helper's, so that no other helper serves from the same list and it makes no lock call once it has
    // confined itself. Waits up to `wait` for another process that holds it; then EWOULDBLOCK. Another
    // errno where the list's first file can be neither made nor opened.
    static platform::Result<platform::UniqueFd> lockForLife(const std::string& folder, std::chrono::milliseconds wait);

    // Opens both files, creating them, and gives them their room. 0, or the errno of a file that could
    // not be opened for writing (a read-only folder): every write fails with it then, and read() reads
    // what it can. Room that cannot be had now (a full folder) is asked for again by each write that
    // needs it.
    int open();
    // Both files, as the journal and replies name them.
    std::string path() const { return m_folder + "/suspended.slot{0,1}"; }

    // The newest whole list. A list a helper of an earlier version left ("suspended.json", or the whole
    // "suspended.json.tmp" it wrote just before it would have renamed it) is taken instead when no
    // record is whole, or when it is newer than the newest one (an earlier helper ran since). Nothing
    // when there is no list, or none that can be read (the journal says which was taken as empty).
    std::optional<List> read();
    // Writes `text` (encode()'s) as the newest list; 0, or the errno of the step that failed, which
    // leaves the newest whole list as it was. The journal is told of a failure unless `quiet`.
    int write(const std::string& text, Growth growth, bool quiet = false);
    // Removes what a helper of an earlier version left, once write() has taken it in; 0 or the errno.
    int removeEarlierList() const;

    static std::string encode(const std::vector<SuspendedProcess>& processes, bool indexerPaused);
    // Nothing when the text is not such a list.
    static std::optional<List> decode(std::string_view text);

private:
    struct Record
    {
        std::uint64_t sequence = 0;
        std::string header;
        List list;
        timespec modified {}; // of its file
    };

    std::optional<Record> readRecord(int slot) const;
    // Reads both files again: which holds the newest whole record, and its sequence number.
    std::optional<Record> findNewest();
    // Whether both files still begin as this object last read or wrote them: no other process has
    // written since, so what it knows of them holds.
    bool unchangedSince() const;
    // Under the lock.
    int writeRecord(const std::string& text, Growth growth);
    // Gives both files room for at least `bytes`, rounded up to the step; 0 or the errno.
    int reserve(std::uint64_t bytes);
    // What an earlier helper left, when it is to be taken over the newest record (see read()).
    std::optional<List> readEarlierList(const std::optional<Record>& newest) const;

    std::string m_folder;
    platform::UniqueFd m_slots[2];
    int m_openError = EBADF;
    bool m_lockEachAccess = true;
    std::uint64_t m_room = 0; // that both files have
    int m_newest = -1; // the file of the newest whole record, if any
    std::uint64_t m_sequence = 0;
    std::string m_headers[2]; // how each file began when last read or written
};

} // namespace helper
