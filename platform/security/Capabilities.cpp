#include "platform/security/Capabilities.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

bool isKept(const std::vector<int>& kept, int capability)
{
    return std::find(kept.begin(), kept.end(), capability) != kept.end();
}

} // namespace

int keepOnlyCapabilities(const std::vector<int>& kept)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capget, &header, sets) != 0)
        return errno;
    const bool mayNarrowBounds = (sets[CAP_TO_INDEX(CAP_SETPCAP)].effective & CAP_TO_MASK(CAP_SETPCAP)) != 0;
    // Capabilities the kernel knows and this build does not are in the bounding set too.
    for (int capability = 0; capability < 64; ++capability) {
        if (isKept(kept, capability) || ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) != 1)
            continue;
        if (mayNarrowBounds && ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return errno;
    }
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return errno;
    __user_cap_data_struct narrowed[_LINUX_CAPABILITY_U32S_3] {};
    for (const int capability : kept) {
        const std::uint32_t mask = CAP_TO_MASK(capability);
        auto& from = sets[CAP_TO_INDEX(capability)];
        auto& to = narrowed[CAP_TO_INDEX(capability)];
        to.permitted |= from.permitted & mask;
        to.effective |= from.permitted & mask;
    }
    // A process that already holds no more (a service whose unit bounds it, where capset may be
    // refused) has nothing to give up.
    const auto same = [](const __user_cap_data_struct& a, const __user_cap_data_struct& b) {
        return a.effective == b.effective && a.permitted == b.permitted && a.inheritable == b.inheritable;
    };
    if (std::equal(std::begin(sets), std::end(sets), std::begin(narrowed), same))
        return 0;
    if (::syscall(SYS_capset, &header, narrowed) != 0)
        return errno;
    return 0;
}

} // namespace platform
