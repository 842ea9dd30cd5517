/*
 * Holds the daemon's shared state, built once from a HelperConfig: its audit log, trusted callers,
 * process table, list of stopped processes and the watch on the programs that asked for stops. A
 * stop goes through watchCaller (count the caller as stopping and watch it), then noteStopping
 * (list the stop, drop the count), and later noteResumed or noteStopped; when a watched caller
 * ends, the watch calls resumeStoppedBy. Per-uid rate limits and slow-request places live in maps
 * under m_limitsMutex. It also switches the indexer's timers and drops the page cache through a
 * descriptor opened while writing is still allowed.
 */
#include "helper/src/HelperContext.h"

#include "platform/proc/Pidfd.h"
#include "platform/security/LogindSessions.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helper {

namespace {

// Keeps each known timer name once if any folder holds its unit file; the first folder that has it
// ends that name's search. With plocate's timer under /usr/lib/systemd/system alone, the result is
// {"plocate-updatedb.timer"}.
std::vector<std::string> findIndexerTimers(const std::vector<std::string>& folders)
{
    std::vector<std::string> found;
    for (const char* unit : {"plocate-updatedb.timer", "mlocate-updatedb.timer", "mlocate.timer", "updatedb.timer"}) {
        for (const auto& folder : folders) {
            struct stat st
            {
            };
            if (::stat((folder + "/" + unit).c_str(), &st) == 0) {
                found.emplace_back(unit);
                break;
            }
        }
    }
    // With no indexer installed, systemctl itself reports the missing unit.
    if (found.empty())
        found.emplace_back("plocate-updatedb.timer");
    return found;
}

AuditCaller auditCallerOf(const SuspendingCaller& caller)
{
    // Only the uid and pid are known for a stopping caller; the last member is left empty.
    return AuditCaller {std::int64_t(caller.uid), caller.pid, {}};
}

} // namespace

// Members after m_config read from it, so m_config must stay declared first: members are built in
// declaration order.
HelperContext::HelperContext(HelperConfig config)
    : m_config(std::move(config))
    , m_audit(m_config.auditLogPath, m_config.auditLogMaxBytes, m_config.clock, m_config.auditBytesPerMinute)
    , m_callers(m_config.trustedExecutables, m_config.procRoot)
    , m_processes(m_config.procRoot, platform::ProcessTable::Names::commandLine)
    , m_suspended(m_config.runtimeFolder, m_config.procRoot, m_config.maxSuspendedPerUser, m_config.listLockHeld)
    , m_selfPid(::getpid())
    , m_indexerTimers(findIndexerTimers(m_config.unitFolders))
    , m_callerWatch(
          [this](const SuspendingCaller& caller) { resumeStoppedBy(caller); }, m_config.maxWatchedCallersPerUser)
{
    // Filled after the members above are built, so none of those sees these two defaults.
    if (!m_config.sessions)
        m_config.sessions = std::make_shared<platform::LogindSessions>();
    if (!m_config.inspection)
        m_config.inspection = std::make_shared<platform::DirectInspection>(m_config.procRoot);
    // Opened now, while the helper may still open files for writing.
    m_dropCaches.reset(::open(m_config.dropCachesPath.c_str(), O_WRONLY | O_CLOEXEC));
    if (!m_dropCaches.valid())
        m_dropCachesError = errno;
    // The stored list must be loaded before its callers can be watched again.
    m_suspended.load();
    adoptStoredCallers();
}

void HelperContext::adoptStoredCallers()
{
    for (const auto& caller : m_suspended.callers()) {
        // Pinned, then compared, so that the descriptor is the very process that asked. A caller
        // that cannot be watched has its stops resumed now, the safe side: a program still running
        // stops them again on its next round.
        auto pidfd = platform::openPidfd(caller.pid);
        // The process table is asked only once a pidfd is held; comparing start times refuses a
        // pid the kernel has since given to another process.
        const auto info = pidfd.valid() ? m_processes.info(caller.pid) : std::nullopt;
        if (!info || info->startTimeTicks != caller.startTime || !m_callerWatch.watch(caller, std::move(pidfd)))
            resumeStoppedBy(caller);
    }
}

// Empty when the caller is (or now becomes) watched; otherwise a refusal, with the stopping count
// taken back. Each empty answer must later be balanced by noteStopping or endStopping, or the
// caller stays counted as stopping.
std::optional<std::string> HelperContext::watchCaller(const SuspendingCaller& caller, int callerPidfd)
{
    // Counted before the watch is looked at: a watch ended before this is watched again below, and
    // one that would end after it is kept by unwatchUnlessHolding().
    {
        std::lock_guard lock(m_stoppingMutex);
        ++m_stopping[caller];
    }
    if (m_callerWatch.watches(caller))
        return std::nullopt;
    std::optional<std::string> refusal;
    // A copy, so the watch owns its own descriptor and the caller's stays the caller's to close.
    platform::UniqueFd pidfd(::fcntl(callerPidfd, F_DUPFD_CLOEXEC, 0));
    if (!pidfd.valid())
        refusal = std::string("the helper cannot watch the program that asks (") + std::strerror(errno)
            + "), and it stops nothing it could not resume when that program ends";
    else if (!m_callerWatch.watch(caller, std::move(pidfd)))
        refusal = "this user already has " + std::to_string(m_config.maxWatchedCallersPerUser)
            + " programs holding processes stopped by the helper; resume what one of them holds first";
    if (refusal)
        endStopping(caller);
    return refusal;
}

int HelperContext::noteStopping(const SuspendedProcess& process)
{
    // The count is dropped whether or not the list took the stop.
    const int error = m_suspended.add(process);
    // Listed, the stop holds the watch by itself from here on.
    if (process.stoppedBy)
        endStopping(*process.stoppedBy);
    return error;
}

bool HelperContext::isStopping(const SuspendingCaller& caller)
{
    std::lock_guard lock(m_stoppingMutex);
    return m_stopping.count(caller) > 0;
}

void HelperContext::endStopping(const SuspendingCaller& caller)
{
    std::lock_guard lock(m_stoppingMutex);
    // Two watchCaller calls and one endStopping leave a count of 1; only at 0 is the entry erased,
    // so isStopping turns false.
    if (auto it = m_stopping.find(caller); it != m_stopping.end() && --it->second == 0)
        m_stopping.erase(it);
}

void HelperContext::noteStopped(const SuspendedProcess& process, int callerPidfd, int targetPidfd)
{
    if (!process.stoppedBy)
        return;
    // The watch may have resumed what the caller held before this stop arrived.
    if (!platform::pidfdHasEnded(callerPidfd))
        return;
    const bool ok = platform::pidfdSendSignal(targetPidfd, SIGCONT) == 0;
    // Counted only when SIGCONT reached the process; the entry is removed from the list either
    // way.
    m_resumedSinceStart += ok ? 1 : 0;
    noteResumed(process.pid);
    m_audit.log("send_sigcont", process.pid, process.name, ok, selfCaller(), auditCallerOf(*process.stoppedBy));
}

void HelperContext::noteResumed(pid_t pid)
{
    const auto removed = m_suspended.remove(pid);
    if (removed && removed->stoppedBy)
        unwatchUnlessHolding(*removed->stoppedBy);
}

void HelperContext::unwatchUnlessHolding(const SuspendingCaller& caller)
{
    // The watch is kept while the list still holds the caller's stops or a stop of its is in
    // flight.
    m_callerWatch.forgetUnless(caller, [&] { return m_suspended.holdsStopsOf(caller) || isStopping(caller); });
}

void HelperContext::resumeStoppedBy(const SuspendingCaller& caller)
{
    const AuditCaller self = selfCaller();
    const auto resumption = m_suspended.resumeStoppedBy(caller);
    for (const auto& [process, ok] : resumption.resumed)
        m_audit.log("send_sigcont", process.pid, process.name, ok, self, auditCallerOf(caller));
    m_resumedSinceStart += resumption.continued;
    // Processes that could not be continued keep the caller's watch alive for another try.
    if (!resumption.left.empty())
        m_callerWatch.retryLater(caller);
}

bool HelperContext::isSignalRateLimited(uid_t uid)
{
    RateLimiter* limiter = nullptr;
    {
        std::lock_guard lock(m_limitsMutex);
        // Made on a uid's first signal; the limiter lives on the heap, so its pointer stays valid
        // after the lock is released.
        auto& slot = m_signalLimits[uid];
        if (!slot)
            slot = std::make_unique<RateLimiter>(m_config.clock, m_config.signalsPerMinute, 60.0);
        limiter = slot.get();
    }
    return limiter->isRateLimited();
}

bool HelperContext::isMachineRequestLimited(uid_t uid, platform::HelperOp op)
{
    RateLimiter* limiter = nullptr;
    {
        std::lock_guard lock(m_limitsMutex);
        // One limiter per uid and kind of request, each allowing the configured count in any 120
        // seconds.
        auto& slot = m_machineLimits[{uid, op}];
        if (!slot)
            slot = std::make_unique<RateLimiter>(m_config.clock, m_config.machineRequestsPerTwoMinutes, 120.0);
        limiter = slot.get();
    }
    return limiter->isRateLimited();
}

bool HelperContext::claimSlowPlace(uid_t uid)
{
    std::lock_guard lock(m_limitsMutex);
    auto& taken = m_slowPlaces[uid];
    // With a limit of 2, a third claim is refused until one of the two is released.
    if (taken >= m_config.maxSlowRequestsPerUser)
        return false;
    ++taken;
    return true;
}

void HelperContext::releaseSlowPlace(uid_t uid)
{
    std::lock_guard lock(m_limitsMutex);
    if (auto it = m_slowPlaces.find(uid); it != m_slowPlaces.end() && --it->second == 0)
        m_slowPlaces.erase(it);
}

platform::Result<platform::ChildOutcome> HelperContext::runIndexer(bool off) const
{
    // The agent runs the switch when it was started; otherwise the tool is run directly with
    // "stop" or "start" followed by every timer name found.
    if (m_indexerAgent)
        return m_indexerAgent->run(off);
    std::vector<std::string> arguments {off ? "stop" : "start"};
    for (const auto& timer : m_indexerTimers)
        arguments.push_back(timer);
    return platform::runChildProcess(m_config.indexerTool, arguments);
}

int HelperContext::startIndexerAgent(const std::string& helperProgram)
{
    m_indexerAgent = IndexerAgent::start(helperProgram, m_config.indexerTool, m_indexerTimers);
    // errno is whatever IndexerAgent::start left when it returned nothing.
    return m_indexerAgent ? 0 : errno;
}

int HelperContext::dropCaches() const
{
    if (!m_dropCaches.valid())
        return m_dropCachesError;
    ::sync();
    // At the start each time: the kernel ignores a sysctl written past it.
    const ssize_t written = ::pwrite(m_dropCaches.get(), "1", 1, 0);
    if (written == 1)
        return 0;
    return written < 0 ? errno : EIO;
}

HelperContext::Resumed HelperContext::resumeSuspended()
{
    const AuditCaller self = selfCaller();
    Resumed resumed;
    const auto resumption = m_suspended.resumeAll();
    for (const auto& [process, ok] : resumption.resumed) {
        const auto stoppedBy = process.stoppedBy ? std::optional(auditCallerOf(*process.stoppedBy)) : std::nullopt;
        m_audit.log("send_sigcont", process.pid, process.name, ok, self, stoppedBy);
    }
    resumed.resumed = resumption.continued;
    m_resumedSinceStart += resumed.resumed;
    resumed.left = resumption.left.size();
    // Timers stopped by the helper are started again once what it stopped has been resumed.
    if (m_suspended.indexerPaused()) {
        const auto outcome = runIndexer(false);
        const bool ok = outcome && outcome.value().exitStatus == 0;
        m_audit.log("restore_spotlight", std::nullopt, "", ok, self);
        // Kept when the timers could not be started again, so that a later try still knows.
        if (ok)
            m_suspended.setIndexerPaused(false);
    }
    return resumed;
}

AuditCaller HelperContext::selfCaller() const
{
    AuditCaller self {std::int64_t(::geteuid()), m_selfPid, {}};
    char path[PATH_MAX];
    // readlink writes no terminating zero, so exactly n bytes are taken; on failure the executable
    // stays empty.
    if (const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1); n > 0)
        self.executable.assign(path, std::size_t(n));
    return self;
}

} // namespace helper
