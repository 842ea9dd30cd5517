#include "platform/security/SyscallFilter.h"

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kNativeArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kNativeArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kNativeArchitecture = 0;
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arguments are read at their low word");

constexpr std::uint32_t kNumber = offsetof(seccomp_data, nr);
constexpr std::uint32_t kArchitecture = offsetof(seccomp_data, arch);

std::uint32_t argumentAt(unsigned argument)
{
    return std::uint32_t(offsetof(seccomp_data, args) + argument * sizeof(std::uint64_t));
}

sock_filter load(std::uint32_t offset)
{
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
}

sock_filter jump(std::uint16_t test, std::uint32_t value, std::uint8_t ifTrue, std::uint8_t ifFalse)
{
    return BPF_JUMP(BPF_JMP | test | BPF_K, value, ifTrue, ifFalse);
}

sock_filter refuseWith(int error)
{
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(error) & SECCOMP_RET_DATA));
}

sock_filter allow()
{
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
}

} // namespace

SyscallFilter& SyscallFilter::refuse(long call, int error)
{
    m_rules[call] = Rule {Kind::always, error, 0, 0, {}};
    return *this;
}

SyscallFilter& SyscallFilter::refuseWhenAnyBit(long call, unsigned argument, std::uint32_t bits, int error)
{
    m_rules[call] = Rule {Kind::anyBit, error, argument, bits, {}};
    return *this;
}

SyscallFilter& SyscallFilter::refuseWhenEqual(long call, unsigned argument, std::uint32_t value, int error)
{
    m_rules[call] = Rule {Kind::equal, error, argument, value, {}};
    return *this;
}

SyscallFilter& SyscallFilter::refuseUnless(long call, std::vector<AllowedValues> allowed, int error)
{
    m_rules[call] = Rule {Kind::unless, error, 0, 0, std::move(allowed)};
    return *this;
}

SyscallFilter& SyscallFilter::refuseFrom(long firstCall, int error)
{
    m_firstRefused = firstCall;
    m_firstRefusedError = error;
    return *this;
}

bool SyscallFilter::isSupported()
{
    return kNativeArchitecture != 0;
}

std::vector<sock_filter> SyscallFilter::program() const
{
    std::vector<sock_filter> code {
        load(kArchitecture),
        jump(BPF_JEQ, kNativeArchitecture, 1, 0),
        refuseWith(EPERM),
        load(kNumber),
    };
#if defined(__x86_64__)
    // x32 calls share the native architecture's mark but have numbers of their own.
    code.push_back(jump(BPF_JGE, 0x40000000, 0, 1));
    code.push_back(refuseWith(EPERM));
#endif
    if (m_firstRefused > 0) {
        code.push_back(jump(BPF_JGE, std::uint32_t(m_firstRefused), 0, 1));
        code.push_back(refuseWith(m_firstRefusedError));
    }
    for (const auto& [call, rule] : m_rules) {
        // Each block begins with the call's number in the accumulator and, once it matched, returns.
        std::vector<sock_filter> block;
        switch (rule.kind) {
        case Kind::always:
            block = {refuseWith(rule.error)};
            break;
        case Kind::anyBit:
            block
                = {load(argumentAt(rule.argument)), jump(BPF_JSET, rule.value, 0, 1), refuseWith(rule.error), allow()};
            break;
        case Kind::equal:
            block = {load(argumentAt(rule.argument)), jump(BPF_JEQ, rule.value, 0, 1), refuseWith(rule.error), allow()};
            break;
        case Kind::unless:
            // Each argument in turn: one of its values jumps past the refusal to the next argument.
            for (const auto& [argument, values] : rule.allowed) {
                block.push_back(load(argumentAt(argument)));
                for (std::size_t i = 0; i < values.size(); ++i)
                    block.push_back(jump(BPF_JEQ, values[i], std::uint8_t(values.size() - i), 0));
                block.push_back(refuseWith(rule.error));
            }
            block.push_back(allow());
            break;
        }
        code.push_back(jump(BPF_JEQ, std::uint32_t(call), 0, std::uint8_t(block.size())));
        code.insert(code.end(), block.begin(), block.end());
    }
    code.push_back(allow());
    return code;
}

int SyscallFilter::installOnAllThreads() const
{
    if (!isSupported())
        return ENOSYS;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    auto code = program();
    const sock_fprog filter {static_cast<unsigned short>(code.size()), code.data()};
    const long installed = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter);
    if (installed < 0)
        return errno;
    return installed == 0 ? 0 : ESRCH;
}

} // namespace platform
