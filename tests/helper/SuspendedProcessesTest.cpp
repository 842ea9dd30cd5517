#include "HelperTestSupport.h"

#include "helper/src/SuspendedProcesses.h"
#include "platform/proc/ProcessTable.h"

#include "support/ChildProcess.h"

#include <QTemporaryDir>

#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace helpertest;

namespace {

helper::SuspendedProcess entry(pid_t pid)
{
    return {pid, std::uint64_t(pid) * 10, 1000, "sleep", helper::SuspendingCaller {77, 5, 1000}};
}

// A listed process that runs as a helper starts is held by nobody: the helper before it ended between
// resuming it and writing the list. It leaves the list, so that no later resume continues it once its
// user has stopped it; one stopped, or one that cannot be read now, stays.
TEST(SuspendedProcessesTest, AListedProcessThatRunsAtStartLeavesTheList)
{
    QTemporaryDir dir;
    const std::string folder = inDir(dir, "run");
    const std::string procRoot = inDir(dir, "proc");
    SleepingChild running;
    SleepingChild stopped;
    SleepingChild unreadable;
    signalChild(stopped.pid(), SIGSTOP);
    ASSERT_TRUE(waitForState(stopped.pid(), 'T'));
    ::mkdir(procRoot.c_str(), 0755);
    for (const pid_t pid : {running.pid(), stopped.pid()})
        ASSERT_EQ(
            ::symlink(("/proc/" + std::to_string(pid)).c_str(), (procRoot + "/" + std::to_string(pid)).c_str()), 0);
    ASSERT_EQ(::mkdir((procRoot + "/" + std::to_string(unreadable.pid())).c_str(), 0755), 0);
    const helper::SuspendingCaller caller {
        ::getpid(), platform::ProcessTable().info(::getpid())->startTimeTicks, ::getuid()};
    std::vector<helper::SuspendedProcess> listed;
    for (const pid_t pid : {running.pid(), stopped.pid(), unreadable.pid()})
        listed.push_back({pid, platform::ProcessTable().info(pid)->startTimeTicks, ::getuid(), "sleep", caller});
    storeList(folder, listed);

    helper::SuspendedProcesses list(folder, procRoot);
    list.load();
    const std::vector<helper::SuspendedProcess> held {listed[1], listed[2]};
    EXPECT_EQ(list.processes(), held);
    EXPECT_EQ(storedList(folder), (helper::SuspendedListFile::List {held, false}));
}

// A list that gains entries needs room, and a stop whose entry the files have no room for is refused
// with the list left as it was; what only drops entries, or turns the indexer flag off (a byte longer),
// is written all the same. The files cannot grow past the process's file size limit here, as they
// cannot in a full folder.
TEST(SuspendedProcessesTest, OnlyAnEntryNeedsRoomAndOneWithoutIsRefused)
{
    QTemporaryDir dir;
    const std::string folder = inDir(dir, "run");
    const int code = runInChild([&folder] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {helper::SuspendedListFile::kRoomStep, helper::SuspendedListFile::kRoomStep};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        helper::SuspendedProcesses list(folder, "/proc", 100000);
        list.load();
        list.setIndexerPaused(true);
        int error = 0;
        pid_t pid = 100;
        while ((error = list.add(entry(pid))) == 0 && pid < 10000)
            ++pid;
        if (error != EFBIG || pid < 300)
            return 3;
        const auto held = list.processes();
        if (held.size() != std::size_t(pid - 100) || storedList(folder) != helper::SuspendedListFile::List {held, true})
            return 4;
        list.setIndexerPaused(false);
        if (storedList(folder) != helper::SuspendedListFile::List {held, false})
            return 5;
        for (const auto& p : held)
            list.remove(p.pid);
        return storedList(folder) == helper::SuspendedListFile::List {{}, false} ? 0 : 6;
    });
    EXPECT_EQ(code, 0);
}

// A helper of an earlier version kept the list in "suspended.json", written to "suspended.json.tmp" and
// renamed over it. Its list is read once, at start, written into the files and removed; a whole
// temporary file is taken over a missing or older list (that helper ended before it could rename it),
// and a list it wrote after the files' newest record (it ran in between) over that record.
TEST(SuspendedProcessesTest, TheListOfAnEarlierHelperIsTakenOnceAndRemoved)
{
    const std::vector<helper::SuspendedProcess> a {entry(101)};
    const std::vector<helper::SuspendedProcess> b {entry(102), entry(103)};
    const std::vector<helper::SuspendedProcess> c {entry(104)};
    struct Case
    {
        const char* what;
        std::optional<std::vector<helper::SuspendedProcess>> kept; // in suspended.json
        std::optional<std::string> temporary;
        int keptAge = 0; // seconds before the temporary file, or before the files' newest record
        std::optional<std::vector<helper::SuspendedProcess>> inFiles;
        std::vector<helper::SuspendedProcess> expected;
    };
    const std::string whole = helper::SuspendedListFile::encode(b, false);
    const std::string cut = whole.substr(0, whole.size() / 2);
    const Case cases[] = {
        {"the list alone", a, std::nullopt, 0, std::nullopt, a},
        {"a whole temporary file beside no list", std::nullopt, whole, 0, std::nullopt, b},
        {"a whole temporary file beside an older list", a, whole, 5, std::nullopt, b},
        {"a whole temporary file beside a newer list", a, whole, -5, std::nullopt, a},
        {"a cut temporary file beside the list", a, cut, 5, std::nullopt, a},
        {"a list older than the files", a, std::nullopt, 5, c, c},
        {"a list newer than the files", a, std::nullopt, -5, c, a},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QTemporaryDir dir;
        const std::string folder = inDir(dir, "run");
        ::mkdir(folder.c_str(), 0755);
        if (test.inFiles)
            storeList(folder, *test.inFiles);
        // The temporary file's time, or the files' newest record's.
        time_t base = std::time(nullptr) - 100;
        struct stat files
        {
        };
        if (test.inFiles && ::stat((folder + "/suspended.slot0").c_str(), &files) == 0)
            base = files.st_mtim.tv_sec;
        const auto setTime = [](const std::string& file, time_t seconds) {
            const timespec times[2] = {{seconds, 0}, {seconds, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        };
        if (test.temporary) {
            std::ofstream(folder + "/suspended.json.tmp") << *test.temporary;
            setTime(folder + "/suspended.json.tmp", base);
        }
        if (test.kept) {
            std::ofstream(folder + "/suspended.json") << helper::SuspendedListFile::encode(*test.kept, false) << "\n";
            setTime(folder + "/suspended.json", base - test.keptAge);
        }

        helper::SuspendedProcesses list(folder);
        list.load();
        EXPECT_EQ(list.processes(), test.expected);
        EXPECT_EQ(::access((folder + "/suspended.json").c_str(), F_OK), -1);
        EXPECT_EQ(::access((folder + "/suspended.json.tmp").c_str(), F_OK), -1);
        EXPECT_EQ(storedList(folder), (helper::SuspendedListFile::List {test.expected, false}));
    }
}

} // namespace
