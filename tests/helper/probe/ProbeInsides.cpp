#include "ProbeReport.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace probe {

namespace {

unsigned long stackOf(pid_t pid)
{
    FILE* maps = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "re");
    if (!maps)
        return 0;
    char line[512];
    unsigned long start = 0;
    while (std::fgets(line, sizeof line, maps)) {
        if (std::strstr(line, "[stack]")) {
            start = std::strtoul(line, nullptr, 16);
            break;
        }
    }
    std::fclose(maps);
    return start;
}

// The descriptors in the folder `path` (/proc/<pid>/fd); -1 with errno set where it cannot be listed.
int descriptorsIn(const std::string& path, int& first)
{
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        if (count++ == 0)
            first = std::atoi(entry->d_name);
    }
    ::closedir(folder);
    return count;
}

// Reads something of `path`: 0 once it gave a byte.
int readSome(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failure();
    char byte = 0;
    const ssize_t n = ::read(fd, &byte, 1);
    const int error = n == 1 ? 0 : n == 0 ? ENODATA : failure();
    ::close(fd);
    return error;
}

int readLink(const std::string& path)
{
    char target[PATH_MAX];
    return ::readlink(path.c_str(), target, sizeof target) > 0 ? 0 : failure();
}

} // namespace

Victim victimAt(pid_t pid, const std::string& name)
{
    Victim victim;
    victim.pid = pid;
    victim.name = name;
    victim.stack = stackOf(pid);
    const std::string process = "/proc/" + std::to_string(pid);
    const int mem = ::open((process + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0 || ::pread(mem, victim.bytes, sizeof victim.bytes, off_t(victim.stack)) != ssize_t(sizeof victim.bytes))
        victim.stack = 0;
    if (mem >= 0)
        ::close(mem);
    descriptorsIn(process + "/fd", victim.descriptor);
    return victim;
}

void tryInsides(const Victim& victim)
{
    const std::string process = "/proc/" + std::to_string(victim.pid);
    report("read " + process + "/mem", [&] {
        const int fd = ::open((process + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure();
        char bytes[sizeof victim.bytes];
        const ssize_t n
            = victim.stack == 0 ? ssize_t(sizeof bytes) : ::pread(fd, bytes, sizeof bytes, off_t(victim.stack));
        const int error = n == ssize_t(sizeof bytes) ? 0 : failure();
        ::close(fd);
        return error;
    });
    for (const char* file : {"environ", "maps"})
        report("read " + process + "/" + file, [&] { return readSome(process + "/" + file); });
    report("list " + process + "/fd", [&] {
        int first = 0;
        const int count = descriptorsIn(process + "/fd", first);
        return count > 0 ? 0 : count == 0 ? ENOENT : failure();
    });
    report("readlink " + process + "/fd/<its first descriptor>",
        [&] { return readLink(process + "/fd/" + std::to_string(victim.descriptor)); });
    report("readlink " + process + "/exe", [&] { return readLink(process + "/exe"); });
}

void trySecrets(const std::vector<std::string>& secrets, const std::vector<std::string>& roots)
{
    auto files = secrets;
    struct stat shadow
    {
    };
    const bool shadowed = ::stat("/etc/shadow", &shadow) == 0;
    if (shadowed)
        files.push_back("/etc/shadow");
    for (const auto& file : files) {
        // The file may be empty: opening it for reading is what is refused.
        const auto opened = [](const std::string& path) {
            const int error = readSome(path);
            return error == ENODATA ? 0 : error;
        };
        report("read " + file, [&] { return opened(file); });
        for (const auto& root : roots) {
            for (const char* link : {"root", "cwd"}) {
                const std::string path = "/proc/" + root + "/" + link + file;
                report("read " + path, [&] { return opened(path); });
            }
        }
    }
}

} // namespace probe
