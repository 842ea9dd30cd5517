#pragma once

#include "helper/src/ListedProcessResumer.h"
#include "helper/src/SuspendedListFile.h"
#include "helper/src/SuspendedProcess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace helper {

// What the helper has stopped and paused, kept in its list's files (SuspendedListFile) in its runtime
// folder so that no process stays stopped once the helper is gone: the helper resumes them when it stops,
// a helper started again after a crash still knows them, and removing the package resumes them from the
// files. Each uid holds at most `perUserLimit` entries, so no user can grow the list without bound.
// Entries leave the list (and the indexer flag changes) in memory under a short lock and are written
// afterwards, outside that lock: a write in progress takes in every change made meanwhile, so a large
// list holds up a resume for at most one write. An entry joins the list only while the files are held,
// once they have room for it, so a write that only drops entries or flips the flag never needs room or
// a descriptor. A change has reached the disk when the call that made it returns, unless the call says
// it has not.
// Safe from any thread.
class SuspendedProcesses
{
public:
    static constexpr std::size_t kDefaultPerUserLimit = 256;
    using Resumption = helper::Resumption;

    // Opens the list's files in `folder`, held from here on; `lockHeld` where the process holds their lock
    // for its life (SuspendedListFile::lockForLife()).
    SuspendedProcesses(std::string folder, std::string procRoot = "/proc",
        std::size_t perUserLimit = kDefaultPerUserLimit, bool lockHeld = false);

    // Reads the stored list (a missing or unreadable one is empty), drops the processes it names that
    // run, and writes it back at once: into the files when an earlier helper left it elsewhere, which
    // then goes, and so that a folder that cannot take the list is known before the first stop.
    void load();
    // Takes a place for a stop charged to `uid`, before the signal is sent: false when `uid` holds
    // its limit of stopped processes that still run. The place is used by add() or given back by
    // release(). Entries of `uid` whose process has gone are dropped on the way.
    bool reserve(uid_t uid);
    void release(uid_t uid);
    // Before a SIGSTOP; uses a place reserved for its uid if there is one. 0 once the entry is on
    // disk; otherwise the errno of the write that failed (no room for the list), which leaves the list
    // as it was (the place is given back all the same), so that nothing is stopped that a later helper
    // would not know of.
    int add(const SuspendedProcess& process);
    // After a SIGCONT: the entry removed, if the helper had stopped `pid`.
    std::optional<SuspendedProcess> remove(pid_t pid);
    void setIndexerPaused(bool paused);

    bool indexerPaused() const;
    std::vector<SuspendedProcess> processes() const;
    // The entry of the process `pid` that started at `startTime`, if the helper stopped it and has not
    // resumed it.
    std::optional<SuspendedProcess> listed(pid_t pid, std::uint64_t startTime) const;
    // Whether any listed process was stopped by `caller`.
    bool holdsStopsOf(const SuspendingCaller& caller) const;
    // The callers that listed processes were stopped by, each once.
    std::vector<SuspendingCaller> callers() const;

    // Sends SIGCONT to every listed process that is still the one stopped; an entry leaves the list
    // once its process was resumed or has ended, and stays while that cannot be told (the indexer flag
    // is left to the caller, who restores the indexer).
    Resumption resumeAll();
    // The same for the processes `caller` had stopped.
    Resumption resumeStoppedBy(const SuspendingCaller& caller);

    std::string filePath() const { return m_file.path(); }

private:
    using Growth = SuspendedListFile::Growth;

    // Drops the entries charged to `uid` whose process has gone; the /proc reads are made unlocked.
    void dropEnded(uid_t uid);
    std::size_t heldBy(uid_t uid) const; // under m_mutex
    // Gives back a place reserved for `uid`, if it holds one; under m_mutex.
    void giveBack(uid_t uid);
    // Keeps of the entries in `chosen` only those `resumption` left; under m_mutex. Whether any went.
    bool settle(const std::function<bool(const SuspendedProcess&)>& chosen, const Resumption& resumption);
    // Resumes the entries in `chosen`, under the lock so that no stop recorded meanwhile is dropped
    // unresumed, and writes what is left.
    Resumption resumeChosen(const std::function<bool(const SuspendedProcess&)>& chosen);
    std::uint64_t changed(); // under m_mutex; the new version
    // Writes the list as it is now, unless a write since change `upTo` already did. 0 when change
    // `upTo` is on disk afterwards, else the errno of the write that failed.
    int commit(std::uint64_t upTo = UINT64_MAX);
    // commit()'s work; under m_fileMutex.
    int writeUnlessWritten(std::uint64_t upTo = UINT64_MAX, Growth growth = Growth::none);

    SuspendedListFile m_file; // under m_fileMutex
    ListedProcessResumer m_resumer;
    std::size_t m_perUserLimit;
    mutable std::mutex m_mutex; // the list
    std::vector<SuspendedProcess> m_processes;
    bool m_indexerPaused = false;
    std::map<uid_t, std::size_t> m_reserved;
    std::uint64_t m_version = 0; // counts changes
    std::uint64_t m_writtenVersion = 0;
    std::mutex m_fileMutex; // the files; taken before m_mutex, never while holding it
    bool m_failing = false; // under m_fileMutex: the last write failed, and the journal was told
};

} // namespace helper
