#include "helper/src/ServingPaths.h"

#include "platform/io/DirectoryEntries.h"
#include "platform/io/UniqueFd.h"

#include <climits>
#include <cstdlib>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <set>
#include <unistd.h>

namespace helper {

namespace {

// The dynamic loader this program was started by (its PT_INTERP), which runs the power sampler too: the
// sampler is built with it.
std::string ownLoader()
{
    std::string loader;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string*>(found)
                        = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            }
            return 1; // the program itself comes first
        },
        &loader);
    return loader;
}

// The folders of the libraries loaded into this process, links resolved: where the loader finds those
// of the power sampler, built against the same ones.
std::set<std::string> libraryFolders()
{
    std::set<std::string> folders;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            char resolved[PATH_MAX];
            if (name.empty() || name.front() != '/' || !::realpath(name.c_str(), resolved))
                return 0;
            const std::string path(resolved);
            static_cast<std::set<std::string>*>(found)->insert(path.substr(0, path.rfind('/')));
            return 0;
        },
        &folders);
    return folders;
}

// The interpreter a script names on its "#!" line; empty for any other file.
std::string interpreterOf(const std::string& path)
{
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    char head[256] = {};
    const ssize_t n = file.valid() ? ::read(file.get(), head, sizeof head - 1) : -1;
    if (n < 3 || head[0] != '#' || head[1] != '!')
        return {};
    std::string line(head + 2, std::size_t(n - 2));
    line = line.substr(0, line.find('\n'));
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    return line.substr(start, line.find_first_of(" \t", start) - start);
}

// Each entry of the powercap class is a link into the device tree, which is where its counters are read.
void allowPowerCounters(platform::Landlock& rules)
{
    const std::string base = "/sys/class/powercap";
    rules.allowReading(base);
    const platform::UniqueFd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return;
    platform::DirectoryEntries::forEach(folder.get(), [&](std::string_view entry, unsigned char) {
        char resolved[PATH_MAX];
        if (::realpath((base + "/" + std::string(entry)).c_str(), resolved))
            rules.allowReading(resolved);
    });
}

} // namespace

platform::Landlock servingPaths(const std::string& procRoot, const std::string& powerTool)
{
    platform::Landlock rules;
    // Of /proc, the files (a process's stat, status, cgroup); its folders are not listed, so neither is
    // which descriptors a process holds.
    rules.allowReadingFilesBeneath(procRoot);
    rules.allowReading("/run/systemd/sessions").allowReading("/run/systemd/users");
    rules.allowReading("/dev/null");
    // The power sampler, and a script's interpreter in its place (as tests give one), each run by the loader.
    std::string program = powerTool;
    for (int depth = 0; depth < 4 && !program.empty(); ++depth) {
        rules.allowRunning(program);
        program = interpreterOf(program);
    }
    if (const std::string loader = ownLoader(); !loader.empty())
        rules.allowRunning(loader);
    rules.allowReading("/etc/ld.so.cache");
    for (const std::string& folder : libraryFolders())
        rules.allowReading(folder);
    allowPowerCounters(rules);
    return rules;
}

} // namespace helper
