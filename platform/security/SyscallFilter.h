#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A seccomp filter, made with libseccomp, that refuses every call but those it allows: a program under
// it makes the calls it was written for and no other, those nobody thought of included. Calls of any
// architecture but the machine's own (x86's 32-bit and x32 calls) are refused too.
class SyscallFilter
{
public:
    // A test of one argument of a call.
    struct Condition
    {
        enum class Kind { equals, noBitsOf, notEquals, maskedEquals };
        unsigned argument = 0;
        Kind kind = Kind::equals;
        std::uint64_t value = 0;
        std::uint64_t mask = 0; // of maskedEquals
    };
    // The argument is `value`, all 64 bits of it: an int argument with any upper bit set is not.
    static Condition equals(unsigned argument, std::uint64_t value);
    // None of `bits` is set in the argument.
    static Condition noBitsOf(unsigned argument, std::uint64_t bits);
    // The argument is anything but `value`.
    static Condition notEquals(unsigned argument, std::uint64_t value);
    // The argument's bits of `mask` are those of `value`.
    static Condition maskedEquals(unsigned argument, std::uint64_t mask, std::uint64_t value);

    // Every call that is not allowed fails with `error`.
    explicit SyscallFilter(int error);

    // Allows `call` (as the kernel names it) when every condition holds. A call allowed several times
    // is allowed when the conditions of any one of those hold. A call this architecture lacks is passed
    // over.
    SyscallFilter& allow(const std::string& call, const std::vector<Condition>& conditions = {});
    // Allows `call` when its argument `argument` is one of `values`.
    SyscallFilter& allowWhenOneOf(const std::string& call, unsigned argument, const std::vector<std::uint64_t>& values);
    // Allows `call` when its int argument `argument` is not `value` as the kernel reads it (the low 32
    // bits), and the upper 32 bits are clear, and `conditions` hold. A test of the whole 64 bits would let
    // `value` through with an upper bit set; a test of the low ones alone would take any upper bits.
    SyscallFilter& allowUnless(
        const std::string& call, unsigned argument, std::uint32_t value, const std::vector<Condition>& conditions = {});
    // Has `call` fail with `error` rather than the filter's own: ENOSYS for a call a program falls back
    // from, as from one the kernel lacks.
    SyscallFilter& answer(const std::string& call, int error);

    // Installs the filter on every thread of this process, and so on every process they start, with no
    // way back (no_new_privs is set first): 0, or the errno of the failure. Where one thread could not
    // take it (it runs another filter that conflicts), ESRCH.
    int installOnAllThreads() const;

    // Whether this machine's architecture is one libseccomp knows.
    static bool isSupported();
    // The number of `call` on this architecture; -1 when it has none.
    static int numberOf(const std::string& call);
    // The name of call `number` on this architecture, as libseccomp knows it; empty when it knows none.
    static std::string nameOf(int number);

private:
    struct Rule
    {
        std::string call;
        std::vector<Condition> conditions;
        bool allowed = true;
        int error = 0;
    };

    int m_error;
    std::vector<Rule> m_rules;
};

} // namespace platform
