#include "helper/src/SuspendedProcesses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace helper {

SuspendedProcesses::SuspendedProcesses(
    std::string folder, std::string procRoot, std::size_t perUserLimit, bool lockHeld)
    : m_file(std::move(folder), !lockHeld)
    , m_resumer(std::move(procRoot))
    , m_perUserLimit(perUserLimit)
{
    // The files are opened here only; later writes go through the descriptors held.
    if (const int error = m_file.open(); error != 0) {
        std::fprintf(stderr,
            "QuorvaneHelper cannot open %s (%s): it can list no stop, so it refuses every one until it is started "
            "again and can open them\n",
            filePath().c_str(), std::strerror(error));
        m_failing = true;
    }
}

void SuspendedProcesses::load()
{
    std::lock_guard file(m_fileMutex);
    auto stored = m_file.read();
    {
        std::lock_guard lock(m_mutex);
        if (stored) {
            m_processes = std::move(stored->first);
            m_indexerPaused = stored->second;
        }
        // A process that runs is held by nobody: a helper ended between its resume and the write that
        // followed, or between the write and the stop. Kept, it would be continued later even once its
        // user had stopped it.
        std::erase_if(m_processes, [this](const SuspendedProcess& p) { return m_resumer.isRunning(p); });
        changed();
    }
    if (writeUnlessWritten(UINT64_MAX, Growth::entries) == 0)
        m_file.removeEarlierList();
}

std::size_t SuspendedProcesses::heldBy(uid_t uid) const
{
    const auto reserved = m_reserved.find(uid);
    return std::size_t(std::count_if(m_processes.begin(), m_processes.end(), [uid](const SuspendedProcess& p) {
        return p.chargedUid() == uid;
    })) + (reserved == m_reserved.end() ? 0 : reserved->second);
}

void SuspendedProcesses::dropEnded(uid_t uid)
{
    std::vector<SuspendedProcess> listed;
    {
        std::lock_guard lock(m_mutex);
        std::copy_if(m_processes.begin(), m_processes.end(), std::back_inserter(listed),
            [uid](const SuspendedProcess& p) { return p.chargedUid() == uid; });
    }
    // Only what has surely ended goes: an entry whose process cannot be read now stays and counts.
    std::erase_if(listed, [this](const SuspendedProcess& p) { return !m_resumer.hasEnded(p); });
    if (listed.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        const auto erased = std::erase_if(m_processes,
            [&](const SuspendedProcess& p) { return std::find(listed.begin(), listed.end(), p) != listed.end(); });
        if (erased == 0)
            return;
        changed();
    }
    commit();
}

bool SuspendedProcesses::reserve(uid_t uid)
{
    // Ended entries are dropped first, so they never count and the list stays as short as it was
    // before: the reads are the asking user's own cost, made without the lock.
    dropEnded(uid);
    std::lock_guard lock(m_mutex);
    if (heldBy(uid) >= m_perUserLimit)
        return false;
    ++m_reserved[uid];
    return true;
}

void SuspendedProcesses::release(uid_t uid)
{
    std::lock_guard lock(m_mutex);
    giveBack(uid);
}

void SuspendedProcesses::giveBack(uid_t uid)
{
    if (auto it = m_reserved.find(uid); it != m_reserved.end() && --it->second == 0)
        m_reserved.erase(it);
}

int SuspendedProcesses::add(const SuspendedProcess& process)
{
    // The files are held from before the entry joins until it is written or taken out again, so that no
    // other write meets an entry that the files may have no room for.
    std::lock_guard file(m_fileMutex);
    std::vector<SuspendedProcess> replaced;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(m_mutex);
        giveBack(process.chargedUid());
        for (auto it = m_processes.begin(); it != m_processes.end();) {
            if (it->pid == process.pid) {
                replaced.push_back(std::move(*it));
                it = m_processes.erase(it);
            } else {
                ++it;
            }
        }
        m_processes.push_back(process);
        version = changed();
    }
    const int error = writeUnlessWritten(version, Growth::entries);
    if (error == 0)
        return 0;
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_processes, process);
        m_processes.insert(m_processes.end(), replaced.begin(), replaced.end());
        changed();
    }
    writeUnlessWritten();
    return error;
}

std::optional<SuspendedProcess> SuspendedProcesses::remove(pid_t pid)
{
    std::optional<SuspendedProcess> removed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(
            m_processes.begin(), m_processes.end(), [pid](const SuspendedProcess& p) { return p.pid == pid; });
        if (it == m_processes.end())
            return std::nullopt;
        removed = std::move(*it);
        m_processes.erase(it);
        changed();
    }
    commit();
    return removed;
}

void SuspendedProcesses::setIndexerPaused(bool paused)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_indexerPaused == paused)
            return;
        m_indexerPaused = paused;
        changed();
    }
    commit();
}

bool SuspendedProcesses::indexerPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_indexerPaused;
}

std::vector<SuspendedProcess> SuspendedProcesses::processes() const
{
    std::lock_guard lock(m_mutex);
    return m_processes;
}

std::optional<SuspendedProcess> SuspendedProcesses::listed(pid_t pid, std::uint64_t startTime) const
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_processes.begin(), m_processes.end(),
        [&](const SuspendedProcess& p) { return p.pid == pid && p.startTime == startTime; });
    return found != m_processes.end() ? std::optional(*found) : std::nullopt;
}

bool SuspendedProcesses::holdsStopsOf(const SuspendingCaller& caller) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(
        m_processes.begin(), m_processes.end(), [&](const SuspendedProcess& p) { return p.stoppedBy == caller; });
}

std::vector<SuspendingCaller> SuspendedProcesses::callers() const
{
    std::lock_guard lock(m_mutex);
    std::vector<SuspendingCaller> found;
    for (const auto& p : m_processes) {
        if (p.stoppedBy && std::find(found.begin(), found.end(), *p.stoppedBy) == found.end())
            found.push_back(*p.stoppedBy);
    }
    return found;
}

bool SuspendedProcesses::settle(
    const std::function<bool(const SuspendedProcess&)>& chosen, const Resumption& resumption)
{
    const auto erased = std::erase_if(m_processes, [&](const SuspendedProcess& p) {
        return chosen(p) && std::find(resumption.left.begin(), resumption.left.end(), p) == resumption.left.end();
    });
    if (erased == 0)
        return false;
    changed();
    return true;
}

SuspendedProcesses::Resumption SuspendedProcesses::resumeChosen(
    const std::function<bool(const SuspendedProcess&)>& chosen)
{
    Resumption resumption;
    {
        std::lock_guard lock(m_mutex);
        std::vector<SuspendedProcess> listed;
        std::copy_if(m_processes.begin(), m_processes.end(), std::back_inserter(listed), chosen);
        if (listed.empty() && m_writtenVersion >= m_version)
            return resumption;
        resumption = m_resumer.resume(listed);
        // A list that could not be written before is tried again.
        if (!settle(chosen, resumption) && m_writtenVersion >= m_version)
            return resumption;
    }
    commit();
    return resumption;
}

SuspendedProcesses::Resumption SuspendedProcesses::resumeAll()
{
    return resumeChosen([](const SuspendedProcess&) { return true; });
}

SuspendedProcesses::Resumption SuspendedProcesses::resumeStoppedBy(const SuspendingCaller& caller)
{
    return resumeChosen([&](const SuspendedProcess& p) { return p.stoppedBy == caller; });
}

std::uint64_t SuspendedProcesses::changed()
{
    return ++m_version;
}

int SuspendedProcesses::commit(std::uint64_t upTo)
{
    std::lock_guard file(m_fileMutex);
    return writeUnlessWritten(upTo);
}

int SuspendedProcesses::writeUnlessWritten(std::uint64_t upTo, Growth growth)
{
    // Whoever holds the files writes every change made before it took the list, so the callers that
    // wait behind it usually find their change written already.
    std::vector<SuspendedProcess> listed;
    bool indexerPaused = false;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_writtenVersion >= std::min(upTo, m_version))
            return 0;
        listed = m_processes;
        indexerPaused = m_indexerPaused;
        version = m_version;
    }
    // While the files lag behind, the journal hears of the first failure and of the write that ends it.
    if (const int error = m_file.write(SuspendedListFile::encode(listed, indexerPaused) + "\n", growth, m_failing);
        error != 0) {
        m_failing = true;
        return error;
    }
    {
        std::lock_guard lock(m_mutex);
        m_writtenVersion = version;
    }
    if (m_failing) {
        std::fprintf(stderr, "QuorvaneHelper wrote %s again: it lists all %zu process%s the helper holds stopped\n",
            filePath().c_str(), listed.size(), listed.size() == 1 ? "" : "es");
        m_failing = false;
    }
    return 0;
}

} // namespace helper
