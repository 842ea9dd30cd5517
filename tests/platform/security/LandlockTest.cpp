#include "platform/security/Landlock.h"

#include "platform/security/Capabilities.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The errno of opening `path` with `flags`, 0 when it opened.
int openError(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

// Whether `/proc/<pid>/<inner>` opens for reading.
bool opens(pid_t pid, const char* inner)
{
    return openError("/proc/" + std::to_string(pid) + "/" + inner, O_RDONLY) == 0;
}

// A process restricted to reading some paths reads there, and nowhere else; it writes and makes nothing,
// not even where it reads; it reads what anyone may of another process in /proc, lists no folder there,
// and looks into no process outside its domain, not even a root process holding no capability (which
// root holding CAP_KILL alone could look into otherwise); and it cannot widen the rules again.
TEST(LandlockTest, ReadsOnlyWhereAllowedAndLooksIntoNoOtherProcess)
{
    if (platform::Landlock::abiVersion() == 0)
        GTEST_SKIP() << "the kernel offers no Landlock";
    if (::geteuid() != 0)
        GTEST_SKIP() << "a root process without capabilities is made to be looked into";
    QTemporaryDir allowed;
    QTemporaryDir other;
    const std::string inside = allowed.filePath("kept").toStdString();
    const std::string outside = other.filePath("secret").toStdString();
    std::ofstream(inside) << "kept\n";
    std::ofstream(outside) << "secret\n";

    const int code = runInChild([&] {
        int ready[2];
        if (::pipe(ready) != 0)
            return 9;
        const pid_t bare = ::fork();
        if (bare == 0) {
            const char narrowed = platform::keepOnlyCapabilities({}) == 0 ? 1 : 0;
            [[maybe_unused]] const auto n = ::write(ready[1], &narrowed, 1);
            ::pause();
            ::_exit(0);
        }
        const auto result = [&] {
            char narrowed = 0;
            if (::read(ready[0], &narrowed, 1) != 1 || narrowed != 1 || platform::keepOnlyCapabilities({CAP_KILL}) != 0)
                return 10;
            // Without Landlock, root holding CAP_KILL looks into a root process holding nothing.
            if (!opens(bare, "environ") || !opens(bare, "fd/0"))
                return 11;
            if (platform::Landlock()
                    .allowReading(allowed.path().toStdString())
                    .allowReadingFilesBeneath("/proc")
                    .restrictSelf()
                != 0)
                return 12;
            if (openError(inside, O_RDONLY) != 0 || openError(outside, O_RDONLY) != EACCES)
                return 13;
            if (openError(inside, O_WRONLY) != EACCES
                || openError(allowed.filePath("new").toStdString(), O_CREAT | O_WRONLY) != EACCES
                || ::unlink(inside.c_str()) == 0
                || ::mkdir(allowed.filePath("folder").toStdString().c_str(), 0700) == 0)
                return 14;
            if (!opens(::getpid(), "status") || !opens(bare, "stat") || !opens(bare, "status")
                || !opens(bare, "cgroup"))
                return 15;
            // Nor which descriptors it holds: no folder of /proc is listed.
            if (openError("/proc/" + std::to_string(bare) + "/fd", O_RDONLY | O_DIRECTORY) != EACCES)
                return 20;
            for (const char* inner : {"environ", "mem", "maps", "auxv", "fd/0", "cwd", "root"}) {
                if (opens(bare, inner))
                    return 16;
            }
            char target[256];
            if (::readlink(("/proc/" + std::to_string(bare) + "/exe").c_str(), target, sizeof target) >= 0)
                return 17;
            // A second set of rules narrows, never widens.
            if (platform::Landlock().allowReading(other.path().toStdString()).restrictSelf() != 0)
                return 18;
            return openError(outside, O_RDONLY) == EACCES && openError(inside, O_RDONLY) == EACCES ? 0 : 19;
        }();
        ::kill(bare, SIGKILL);
        ::waitpid(bare, nullptr, 0);
        return result;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(inside)));
}
