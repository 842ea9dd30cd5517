#pragma once

#include <cstdint>
#include <linux/filter.h>
#include <map>
#include <vector>

namespace platform {

// A seccomp filter made call by call. Each call named is refused with its errno: always, when one of
// its arguments has any of some bits set, when an argument equals a value, or unless every named
// argument takes one of its allowed values. Every other call of the native architecture goes through;
// calls of any other architecture (and x86's x32 calls) are refused. Only the low 32 bits of an
// argument are compared: the kernel reads no more of the int arguments such rules look at (open flags,
// ioctl requests, socket families).
class SyscallFilter
{
public:
    struct AllowedValues
    {
        unsigned argument = 0;
        std::vector<std::uint32_t> values;
    };

    SyscallFilter& refuse(long call, int error);
    SyscallFilter& refuseWhenAnyBit(long call, unsigned argument, std::uint32_t bits, int error);
    SyscallFilter& refuseWhenEqual(long call, unsigned argument, std::uint32_t value, int error);
    SyscallFilter& refuseUnless(long call, std::vector<AllowedValues> allowed, int error);
    // Every call numbered `firstCall` or higher: calls newer than the filter, which it cannot judge.
    SyscallFilter& refuseFrom(long firstCall, int error);

    // Installs the filter on every thread of this process, and so on every process they start, with
    // no way back (no_new_privs is set first): 0, or the errno of the failure. Where one thread could
    // not take it (it runs another filter that conflicts), ESRCH.
    int installOnAllThreads() const;

    // Whether this machine's architecture is one the filter knows.
    static bool isSupported();

private:
    enum class Kind { always, anyBit, equal, unless };
    struct Rule
    {
        Kind kind = Kind::always;
        int error = 0;
        unsigned argument = 0;
        std::uint32_t value = 0;
        std::vector<AllowedValues> allowed;
    };

    std::vector<sock_filter> program() const;

    std::map<long, Rule> m_rules; // one rule a call
    long m_firstRefused = 0; // none when 0
    int m_firstRefusedError = 0;
};

} // namespace platform
