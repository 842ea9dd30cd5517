/*
 * Collects allow and answer rules as plain data and turns them into a seccomp filter only when
 * installOnAllThreads runs, so every builder call must come before it. The factory functions make
 * Condition values, the builders append Rule entries (allowWhenOneOf and allowUnless expand into
 * several allow rules), and installation creates a libseccomp context whose default action fails
 * calls with the filter's error. It then sets the context's attributes, maps each rule's
 * conditions through comparisonOf, adds the rules and loads the result. Any failure before the
 * load leaves the process unfiltered and returns an errno.
 */
#include "platform/security/SyscallFilter.h"

#include <seccomp.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

struct ContextRelease
{
    void operator()(void* context) const { seccomp_release(context); }
};
using Context = std::unique_ptr<void, ContextRelease>;

// noBitsOf is a masked test against 0: with bits 0x3, an argument of 4 passes (4 & 3 == 0) and 5
// does not. For maskedEquals libseccomp takes the mask before the value. Kind::equals, and any
// other value, ends at the EQ test below the switch.
scmp_arg_cmp comparisonOf(const SyscallFilter::Condition& condition)
{
    switch (condition.kind) {
    case SyscallFilter::Condition::Kind::noBitsOf:
        return SCMP_CMP64(condition.argument, SCMP_CMP_MASKED_EQ, condition.value, 0);
    case SyscallFilter::Condition::Kind::notEquals:
        return SCMP_CMP64(condition.argument, SCMP_CMP_NE, condition.value);
    case SyscallFilter::Condition::Kind::maskedEquals:
        return SCMP_CMP64(condition.argument, SCMP_CMP_MASKED_EQ, condition.mask, condition.value);
    case SyscallFilter::Condition::Kind::equals:
        break;
    }
    return SCMP_CMP64(condition.argument, SCMP_CMP_EQ, condition.value);
}

// libseccomp answers a negative errno.
int errorOf(int result)
{
    // libseccomp reports failure as a negative errno, so -EEXIST becomes EEXIST, while 0 and
    // positive results pass unchanged.
    return result < 0 ? -result : result;
}

} // namespace

SyscallFilter::Condition SyscallFilter::equals(unsigned argument, std::uint64_t value)
{
    return Condition {argument, Condition::Kind::equals, value};
}

SyscallFilter::Condition SyscallFilter::noBitsOf(unsigned argument, std::uint64_t bits)
{
    return Condition {argument, Condition::Kind::noBitsOf, bits};
}

SyscallFilter::Condition SyscallFilter::notEquals(unsigned argument, std::uint64_t value)
{
    return Condition {argument, Condition::Kind::notEquals, value};
}

SyscallFilter::Condition SyscallFilter::maskedEquals(unsigned argument, std::uint64_t mask, std::uint64_t value)
{
    // Condition's fields run argument, kind, value, mask, so the value is given before the mask
    // here.
    return Condition {argument, Condition::Kind::maskedEquals, value, mask};
}

SyscallFilter::SyscallFilter(int error)
    : m_error(error)
{
}

SyscallFilter& SyscallFilter::allow(const std::string& call, const std::vector<Condition>& conditions)
{
    m_rules.push_back(Rule {call, conditions, true, 0});
    return *this;
}

SyscallFilter& SyscallFilter::allowWhenOneOf(
    const std::string& call, unsigned argument, const std::vector<std::uint64_t>& values)
{
    // Each value becomes its own one-condition rule, and rules are alternatives. An empty list
    // adds no rule, so the call stays refused.
    for (const std::uint64_t value : values)
        allow(call, {equals(argument, value)});
    return *this;
}

SyscallFilter& SyscallFilter::allowUnless(
    const std::string& call, unsigned argument, std::uint32_t value, const std::vector<Condition>& conditions)
{
    // One rule for each bit the argument may differ from `value` in: a filter rule tests an argument
    // once, and rules are alternatives.
    constexpr std::uint64_t kUpperBits = 0xffffffff00000000ull;
    // For argument a and bit b, a rule passes when the upper 32 bits of a are clear and bit b of a
    // differs from bit b of `value`. Some rule passes exactly when the low 32 bits differ
    // somewhere. With value 1, argument 3 passes through the rule for bit 1 (3 & 2 == 2 == ~1 &
    // 2). Argument 1 passes no rule, and neither does 0x100000003. Each of the 32 rules carries
    // its own copy of `conditions`.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const std::uint64_t other = ~std::uint64_t(value) & (1ull << bit);
        std::vector<Condition> all = conditions;
        all.push_back(maskedEquals(argument, kUpperBits | (1ull << bit), other));
        allow(call, all);
    }
    return *this;
}

SyscallFilter& SyscallFilter::answer(const std::string& call, int error)
{
    m_rules.push_back(Rule {call, {}, false, error});
    return *this;
}

bool SyscallFilter::isSupported()
{
    // A zero native architecture means libseccomp does not know this machine. API level 2 or above
    // is needed for the TSYNC attribute set during installation.
    return seccomp_arch_native() != 0 && seccomp_api_get() >= 2;
}

int SyscallFilter::numberOf(const std::string& call)
{
    const int number = seccomp_syscall_resolve_name_arch(SCMP_ARCH_NATIVE, call.c_str());
    // libseccomp gives negative numbers for names it cannot place on this architecture. Every one
    // of them collapses to -1, and installOnAllThreads then skips the rule.
    return number >= 0 ? number : -1;
}

std::string SyscallFilter::nameOf(int number)
{
    // The name libseccomp returns is allocated for the caller and freed here. A null name (an
    // unknown number) yields an empty string.
    std::unique_ptr<char, decltype(&std::free)> name(
        seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, number), &std::free);
    return name ? std::string(name.get()) : std::string();
}

int SyscallFilter::installOnAllThreads() const
{
    if (!isSupported())
        return ENOSYS;
    // The default action of the context. The error is cast to 16 bits, the width SCMP_ACT_ERRNO
    // carries.
    Context context(seccomp_init(SCMP_ACT_ERRNO(std::uint16_t(m_error))));
    if (!context)
        return ENOMEM;
    // Another architecture's calls have numbers of their own, which these rules do not judge.
    for (const auto& [attribute, value] : {std::pair {SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(std::uint16_t(m_error))},
             std::pair {SCMP_FLTATR_CTL_NNP, 1u}, std::pair {SCMP_FLTATR_CTL_TSYNC, 1u},
             std::pair {SCMP_FLTATR_CTL_OPTIMIZE, 2u}, std::pair {SCMP_FLTATR_API_SYSRAWRC, 1u}}) {
        // The first attribute that cannot be set ends installation. Context's deleter releases the
        // context on every return path.
        if (const int result = seccomp_attr_set(context.get(), attribute, value); result != 0)
            return errorOf(result);
    }
    for (const Rule& rule : m_rules) {
        const int number = numberOf(rule.call);
        // A call this architecture lacks adds no rule, so nothing else about the filter changes.
        if (number < 0)
            continue;
        std::vector<scmp_arg_cmp> comparisons;
        for (const Condition& condition : rule.conditions)
            comparisons.push_back(comparisonOf(condition));
        const std::uint32_t action = rule.allowed ? SCMP_ACT_ALLOW : SCMP_ACT_ERRNO(std::uint16_t(rule.error));
        // The exact variant adds the rule as given or fails, rather than rewriting it. A failure
        // here returns before anything is loaded.
        const int result = seccomp_rule_add_exact_array(
            context.get(), action, number, unsigned(comparisons.size()), comparisons.data());
        if (result != 0)
            return errorOf(result);
    }
    // Nothing reaches the kernel before this call.
    const int loaded = seccomp_load(context.get());
    // With TSYNC, a thread that could not take the filter is named by its id.
    return loaded == 0 ? 0 : loaded < 0 ? -loaded : ESRCH;
}

} // namespace platform
