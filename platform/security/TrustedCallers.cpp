/*
 * Decides whether a process may be trusted by the identity of the file it runs. check stats
 * <procRoot>/<pid>/exe, which follows the link to the running file, and passes its device, inode,
 * mode and owner to judge. judge then looks for a trusted path with the same device and inode, and
 * applies isSafeExecutable to the running file's attributes.
 */
#include "platform/security/TrustedCallers.h"

#include <unistd.h>

namespace platform {

TrustedCallers::TrustedCallers(std::vector<std::string> trustedPaths, std::string procRoot)
    : TrustedCallers(std::move(trustedPaths), std::move(procRoot), ::geteuid())
{
}

TrustedCallers::TrustedCallers(std::vector<std::string> trustedPaths, std::string procRoot, uid_t ownUid)
    : m_paths(std::move(trustedPaths))
    , m_procRoot(std::move(procRoot))
    , m_ownUid(ownUid)
{
}

bool TrustedCallers::isSafeExecutable(const struct stat& st, uid_t ownUid)
{
    // A regular file owned by root or by ownUid with no group or other write bit: mode 0755
    // passes, 0775 does not.
    return S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == ownUid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

CallerVerdict TrustedCallers::check(pid_t pid) const
{
    // A pid of zero or below is refused before any path is built.
    if (pid <= 0)
        return CallerVerdict::ValidationFailed;
    struct stat running
    {
    };
    const std::string exe = m_procRoot + "/" + std::to_string(pid) + "/exe";
    if (::stat(exe.c_str(), &running) != 0)
        return CallerVerdict::ValidationFailed;
    return judge(ExecutableFacts {0, {}, running.st_dev, running.st_ino, running.st_mode, running.st_uid});
}

CallerVerdict TrustedCallers::judge(const ExecutableFacts& executable) const
{
    for (const auto& path : m_paths) {
        struct stat trusted
        {
        };
        // A trusted path that cannot be stat'ed is passed over, not treated as a failure.
        if (::stat(path.c_str(), &trusted) != 0)
            continue;
        // The first path with the same device and inode decides the verdict, and later paths are
        // not examined.
        if (trusted.st_dev == executable.device && trusted.st_ino == executable.inode) {
            struct stat running
            {
            };
            // Only mode and owner are filled, the two fields isSafeExecutable reads.
            running.st_mode = executable.mode;
            running.st_uid = executable.owner;
            return isSafeExecutable(running, m_ownUid) ? CallerVerdict::Trusted : CallerVerdict::InvalidSignature;
        }
    }
    return CallerVerdict::InvalidSignature;
}

std::vector<std::string> splitPathList(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // "a::b:" gives "a" then "b". The empty runs between colons and after the last colon are
    // skipped, and start passes the end to stop. Empty text gives an empty list.
    while (start <= text.size()) {
        const auto colon = std::min(text.find(':', start), text.size());
        if (colon > start)
            parts.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    return parts;
}

} // namespace platform
