#include "platform/security/Landlock.h"

#include "platform/io/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's interface, as its versions define it (the C library has no wrappers, and older kernel
// headers lack the later rights).
struct RulesetAttributes
{
    std::uint64_t handledFileAccess = 0;
    std::uint64_t handledNetAccess = 0; // version 4
    std::uint64_t scoped = 0; // version 6
};

struct __attribute__((packed)) PathBeneath
{
    std::uint64_t allowedAccess = 0;
    std::int32_t parentFd = -1;
};

constexpr long kCreateRuleset = 444;
constexpr long kAddRule = 445;
constexpr long kRestrictSelf = 446;
constexpr unsigned kAskVersion = 1u << 0;
constexpr int kRulePathBeneath = 1;

constexpr std::uint64_t kExecute = 1ull << 0;
constexpr std::uint64_t kReadFile = 1ull << 2;
constexpr std::uint64_t kReadDir = 1ull << 3;
// Every file right of version 1 (execute to make symlink), then refer (2), truncate (3) and device
// ioctls (5).
constexpr std::uint64_t kFileRightsOfVersion1 = (1ull << 13) - 1;
constexpr std::uint64_t kRefer = 1ull << 13;
constexpr std::uint64_t kTruncate = 1ull << 14;
constexpr std::uint64_t kIoctlDevice = 1ull << 15;
// Binding and connecting TCP ports (4); abstract Unix sockets outside the domain (6). Signals, the other
// scope of 6, stay open: the helper's work is signalling other processes.
constexpr std::uint64_t kTcpRights = (1ull << 0) | (1ull << 1);
constexpr std::uint64_t kScopeAbstractSockets = 1ull << 0;

RulesetAttributes attributesFor(int version)
{
    RulesetAttributes attributes;
    attributes.handledFileAccess = kFileRightsOfVersion1 | (version >= 2 ? kRefer : 0) | (version >= 3 ? kTruncate : 0)
        | (version >= 5 ? kIoctlDevice : 0);
    attributes.handledNetAccess = version >= 4 ? kTcpRights : 0;
    attributes.scoped = version >= 6 ? kScopeAbstractSockets : 0;
    return attributes;
}

} // namespace

int Landlock::abiVersion()
{
    const long version = ::syscall(kCreateRuleset, nullptr, 0, kAskVersion);
    return version > 0 ? int(version) : 0;
}

Landlock& Landlock::allowReading(const std::string& path)
{
    m_rules.push_back(Rule {path, Rule::Kind::read});
    return *this;
}

Landlock& Landlock::allowReadingFilesBeneath(const std::string& path)
{
    m_rules.push_back(Rule {path, Rule::Kind::readFiles});
    return *this;
}

Landlock& Landlock::allowRunning(const std::string& path)
{
    m_rules.push_back(Rule {path, Rule::Kind::run});
    return *this;
}

int Landlock::restrictSelf() const
{
    errno = 0;
    const int version = abiVersion();
    if (version == 0)
        return errno != 0 ? errno : ENOSYS;
    const RulesetAttributes attributes = attributesFor(version);
    // A kernel older than the structure takes it whole when the fields it does not know are zero.
    const UniqueFd ruleset(int(::syscall(kCreateRuleset, &attributes, sizeof attributes, 0)));
    if (!ruleset.valid())
        return errno;
    for (const Rule& rule : m_rules) {
        const UniqueFd target(::open(rule.path.c_str(), O_PATH | O_CLOEXEC));
        struct stat st
        {
        };
        if (!target.valid() || ::fstat(target.get(), &st) != 0)
            continue;
        // A folder's rule holds for all beneath it; a file takes only the rights of files.
        PathBeneath beneath;
        beneath.parentFd = target.get();
        beneath.allowedAccess = kReadFile;
        if (S_ISDIR(st.st_mode) && rule.kind == Rule::Kind::read)
            beneath.allowedAccess |= kReadDir;
        if (!S_ISDIR(st.st_mode) && rule.kind == Rule::Kind::run)
            beneath.allowedAccess |= kExecute;
        if (::syscall(kAddRule, ruleset.get(), kRulePathBeneath, &beneath, 0) != 0)
            return errno;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (::syscall(kRestrictSelf, ruleset.get(), 0) != 0)
        return errno;
    return 0;
}

} // namespace platform
