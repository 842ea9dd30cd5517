#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Landlock rules a process lays on itself, for good: from then on it, and every program it starts, opens
// files only where a rule allows it (reading, or running a program), makes, removes, renames, links and
// truncates nothing by path, connects to no TCP port and no abstract socket, and cannot look into any
// process outside its own domain through /proc or ptrace, whatever its uid and capabilities. Descriptors
// opened before keep what they were opened for. Each thread holds its own domain: restrict a process
// while it has one thread.
class Landlock
{
public:
    // The Landlock version the kernel offers; 0 where it has none (not built in, or not enabled).
    static int abiVersion();

    // Allows reading `path`: the file, or the folder and everything beneath it. A path that does not
    // exist is passed over.
    Landlock& allowReading(const std::string& path);
    // Allows reading the files beneath the folder `path`, but listing none of its folders (their entries
    // may say more than the files do, as /proc/<pid>/fd does).
    Landlock& allowReadingFilesBeneath(const std::string& path);
    // Allows reading and running the file `path` (a program, or the loader or interpreter that runs one).
    Landlock& allowRunning(const std::string& path);

    // Restricts the calling thread, and all it starts, to the rules. 0, or the errno of the step that
    // failed: ENOSYS or EOPNOTSUPP where the kernel offers no Landlock.
    int restrictSelf() const;

private:
    struct Rule
    {
        enum class Kind { read, readFiles, run };
        std::string path;
        Kind kind = Kind::read;
    };
    std::vector<Rule> m_rules;
};

} // namespace platform
