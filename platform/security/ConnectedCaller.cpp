#include "platform/security/ConnectedCaller.h"

#include "platform/io/ResourceShortage.h"
#include "platform/net/SocketDiag.h"
#include "platform/proc/Pidfd.h"
#include "platform/proc/ProcessTable.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::optional<uid_t> ConnectedCaller::uid() const
{
    if (!credentials)
        return std::nullopt;
    return credentials->uid;
}

namespace {

void unchecked(ConnectedCaller& caller, int error)
{
    caller.verdict = CallerVerdict::Unchecked;
    caller.checkError = error;
}

} // namespace

ConnectedCaller judgeConnectedCaller(int socketFd, const TrustedCallers& callers, const ProcessInspection& inspection)
{
    ConnectedCaller caller;
    caller.credentials = peerCredentials(socketFd);
    if (!caller.credentials || caller.credentials->pid <= 0)
        return caller;
    const pid_t pid = caller.credentials->pid;
    caller.pidfd = peerPidfd(socketFd, pid);
    if (!caller.pidfd.valid()) {
        if (isShortOfResources(errno))
            unchecked(caller, errno);
        return caller;
    }
    errno = 0;
    caller.peerSocket = socketdiag::unixPeerInode(socketFd);
    const int peerError = caller.peerSocket ? 0 : errno;

    errno = 0;
    const auto executable = inspection.executable(pid);
    const int examineError = executable ? 0 : errno;
    if (executable)
        caller.executable = executable->path;

    // A pid opened after the caller had gone may name another process: another user's is refused.
    errno = 0;
    const auto process = ProcessTable(callers.procRoot(), ProcessTable::Names::commandLine).info(pid);
    const int readError = errno;
    if (!pidfdIsAlive(caller.pidfd.get()))
        return caller;
    // The process is there, yet what it runs could not be examined for want of descriptors or memory,
    // or because whoever examines it has gone.
    if (!executable && (isShortOfResources(examineError) || examineError == kInspectionUnavailable)) {
        unchecked(caller, examineError);
        return caller;
    }
    // The process is there, yet its /proc entry could not be read: short of descriptors, most likely.
    if (!process) {
        unchecked(caller, readError != 0 ? readError : EMFILE);
        return caller;
    }
    // Both reads are of the process pinned, which lives: the same start time, or the pid passed on between them.
    if (process->uid != caller.credentials->uid || (executable && executable->startTime != process->startTimeTicks))
        return caller;
    const CallerVerdict verdict = executable ? callers.judge(*executable) : CallerVerdict::ValidationFailed;
    // Without the inode of its end of the connection, a stop it asks for could not tell which
    // processes hold that end, and would spare none of them: whatever kept the kernel from naming it
    // (no descriptor free, a kernel without unix socket diagnostics, a filter), the caller is not judged.
    if (verdict == CallerVerdict::Trusted && !caller.peerSocket) {
        unchecked(caller, peerError != 0 ? peerError : EPROTO);
        return caller;
    }
    caller.startTime = process->startTimeTicks;
    caller.verdict = verdict;
    return caller;
}

ConnectedCaller judgeConnectedCaller(int socketFd, const TrustedCallers& callers)
{
    return judgeConnectedCaller(socketFd, callers, DirectInspection(callers.procRoot()));
}

} // namespace platform
