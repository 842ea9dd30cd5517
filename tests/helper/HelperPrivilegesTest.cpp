#include "HelperTestSupport.h"

#include "platform/security/Capabilities.h"
#include "support/ChildProcess.h"

#include <QTemporaryDir>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sstream>
#include <thread>

using namespace helpertest;

namespace {

// Field `name` of a /proc status file, as it stands.
std::string statusField(const std::string& status, const std::string& name)
{
    std::istringstream lines(readFile(status));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ":\t", 0) == 0)
            return line.substr(name.size() + 2);
    }
    return {};
}

std::vector<std::string> threadsOf(const std::string& process)
{
    std::vector<std::string> tasks;
    if (DIR* dir = ::opendir((process + "/task").c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                tasks.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return tasks;
}

// The child of `process` whose command line holds `argument`, once it runs its own program (until then a
// child shows the helper's command line); empty when none does within five seconds.
std::string childRunning(const std::string& process, const std::string& argument)
{
    for (int waited = 0; waited < 100; ++waited) {
        std::string children;
        for (const auto& task : threadsOf(process))
            children += readFile(process + "/task/" + task + "/children");
        std::istringstream pids(children);
        for (std::string pid; pids >> pid;) {
            if (readFile("/proc/" + pid + "/cmdline").find(argument) != std::string::npos)
                return "/proc/" + pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// Each thread of `process` holds no capability but `kept`, has no_new_privs and its call filter, and the
// process has the core limit of 1 that no core file and no core handler are made for.
void expectNarrowed(const std::string& process, unsigned long long kept, const std::string& what)
{
    // A copy confines itself as it starts, before it reads its first request.
    for (int waited = 0; waited < 100 && statusField(process + "/status", "Seccomp") != "2"; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& task : threadsOf(process)) {
        const std::string status = process + "/task/" + task + "/status";
        for (const char* set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
            EXPECT_EQ(std::stoull(statusField(status, set), nullptr, 16) & ~kept, 0u)
                << set << " of thread " << task << " of " << what;
        EXPECT_EQ(statusField(status, "NoNewPrivs"), "1") << what;
        EXPECT_EQ(statusField(status, "Seccomp"), "2") << what;
    }
    EXPECT_NE(readFile(process + "/limits").find("Max core file size        1                    1"), std::string::npos)
        << what << "\n"
        << readFile(process + "/limits");
}

// Whether a root process that holds `capabilities` alone, and so no more than the process `pid` holds,
// may read that process's environment: it may, unless the process made itself not dumpable. 2 when it
// may not read that of a root process of its own holding the same, so that the answer would prove nothing.
int rootWithCapabilitiesReadsTheEnvironmentOf(pid_t pid, const std::vector<int>& capabilities)
{
    const auto readsEnvironmentOf = [](pid_t of) {
        const int fd = ::open(("/proc/" + std::to_string(of) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
        char byte = 0;
        const bool read = fd >= 0 && ::read(fd, &byte, 1) >= 0;
        if (fd >= 0)
            ::close(fd);
        return read;
    };
    return runInChild([&] {
        if (platform::keepOnlyCapabilities(capabilities) != 0)
            return 3;
        const pid_t same = ::fork();
        if (same == 0) {
            ::pause();
            ::_exit(0);
        }
        const bool control = readsEnvironmentOf(same);
        ::kill(same, SIGKILL);
        ::waitpid(same, nullptr, 0);
        return !control ? 2 : readsEnvironmentOf(pid) ? 0 : 1;
    });
}

} // namespace

// The process that serves requests keeps CAP_KILL alone on every thread (capabilities are each thread's
// own), is not dumpable and holds its file-size limit; its process inspector keeps CAP_SYS_PTRACE alone,
// and its indexer switch no capability at all; no core file or core handler is made for any of them.
TEST(HelperPrivilegesTest, EachOfTheHelpersProcessesKeepsOnlyWhatItNeeds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper keeps root's capabilities only where it has them";
    QTemporaryDir dir;
    HelperProcess daemon({{"QUORVANE_HELPER_SOCKET", inDir(dir, "helper.sock")},
        {"QUORVANE_HELPER_AUDIT_LOG", inDir(dir, "audit.log")}, {"QUORVANE_HELPER_INDEXER_TOOL", "/bin/true"}});
    ASSERT_FALSE(daemon.banner().empty());
    const std::string serving = "/proc/" + std::to_string(daemon.pid());
    ASSERT_GE(threadsOf(serving).size(), 2u);
    expectNarrowed(serving, 1ull << CAP_KILL, "the serving helper");
    // Its audit log's 4 MB bound, with room for one record: no file of its grows past that.
    EXPECT_NE(
        readFile(serving + "/limits").find("Max file size             4259840              4259840"), std::string::npos)
        << readFile(serving + "/limits");

    const std::string inspector = childRunning(serving, "--process-inspector");
    ASSERT_FALSE(inspector.empty()) << "no process inspector";
    expectNarrowed(inspector, 1ull << CAP_SYS_PTRACE, "the process inspector");
    const std::string agent = childRunning(serving, "--indexer-agent");
    ASSERT_FALSE(agent.empty()) << "no indexer switch";
    expectNarrowed(agent, 0, "the indexer switch");

    // The serving helper and its indexer switch are not dumpable: root holding what each holds may not
    // look into it, as it may into a process of its own that holds the same. Nor may root holding what
    // the serving helper holds look into the inspector.
    EXPECT_EQ(rootWithCapabilitiesReadsTheEnvironmentOf(daemon.pid(), {CAP_KILL}), 1);
    EXPECT_EQ(rootWithCapabilitiesReadsTheEnvironmentOf(std::stoi(agent.substr(6)), {}), 1);
    EXPECT_EQ(rootWithCapabilitiesReadsTheEnvironmentOf(std::stoi(inspector.substr(6)), {CAP_KILL}), 1);
}
