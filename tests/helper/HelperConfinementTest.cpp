#include "HelperTestSupport.h"

#include "platform/ipc/UnixSocket.h"
#include "platform/services/ChildProcess.h"

#include <QTemporaryDir>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <linux/capability.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <thread>

using namespace helpertest;

namespace {

const std::string kProbe = std::string(QV_BINARY_DIR) + "/tests/qv-confinement-probe";
const std::string kStandIns = std::string(QV_BINARY_DIR) + "/tests/qv-probe-stand-ins";

// Each way the probe tried, and whether it was done.
std::map<std::string, bool> waysOf(const std::string& output)
{
    std::map<std::string, bool> ways;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto done = line.rfind(": done"); done != std::string::npos && done + 6 == line.size())
            ways[line.substr(0, done)] = true;
        else if (const auto failed = line.find(": failed: "); failed != std::string::npos)
            ways[line.substr(0, failed)] = false;
    }
    return ways;
}

// Whether this process holds what the probe's privileged calls take (CAP_SYS_ADMIN, CAP_SYS_BOOT,
// CAP_SYS_TIME, CAP_SYSLOG): they must then be done outside the helper.
bool holdsThePrivilegedCallsCapabilities()
{
    const std::string status = readFile("/proc/self/status");
    const auto at = status.find("CapEff:\t");
    if (at == std::string::npos)
        return false;
    const unsigned long long effective = std::stoull(status.substr(at + 8, 16), nullptr, 16);
    for (const int capability : {CAP_SYS_ADMIN, CAP_SYS_BOOT, CAP_SYS_TIME, CAP_SYSLOG}) {
        if ((effective & (1ull << capability)) == 0)
            return false;
    }
    return true;
}

// A stand-in of the probe's (a daemon, an IPC holder) that runs while the object lives; ready once the
// file it makes exists.
class StandIn
{
public:
    StandIn(const std::vector<std::string>& arguments, const std::string& made)
    {
        std::vector<std::string> words {kStandIns};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&m_pid, kStandIns.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        for (int waited = 0; m_pid > 0 && waited < 100 && ::access(made.c_str(), F_OK) != 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_ready = m_pid > 0 && ::access(made.c_str(), F_OK) == 0;
    }
    ~StandIn()
    {
        if (m_pid > 0) {
            signalChild(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

// The names in `folder` but those beginning with a dot.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// Files named "core" or "core.<pid>" in `folder`.
std::vector<std::string> coresIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : entriesOf(folder)) {
        if (name == "core" || name.rfind("core.", 0) == 0)
            found.push_back(folder + "/" + name);
    }
    return found;
}

class HelperConfinementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"etc", "var"}) {
            ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0);
            std::ofstream(path(folder) + "/qv-probe-target") << "kept\n";
        }
        auto listener = platform::listenUnixSocket(path("daemon.sock"), 0600);
        ASSERT_TRUE(listener.ok());
        m_daemonSocket = std::move(listener.value());
        ASSERT_TRUE(m_streamDaemon.ready());
        ASSERT_TRUE(m_datagramDaemon.ready());
        ASSERT_TRUE(m_ipcHolder.ready());
        m_ipcLines = readLines(path("ipc"));
        ASSERT_EQ(m_ipcLines.size(), 3u);
    }

    std::string path(const std::string& name) const { return inDir(m_dir, name); }

    // What the probe is given for its `run`-th run: each run removes a shared memory segment of its own.
    // A root test gives it a root victim of its own; others leave it to make one (another process of
    // the same user may not be written into where the kernel allows that only to a parent).
    std::map<std::string, std::string> probeEnvironment(std::size_t run) const
    {
        std::map<std::string, std::string> environment {{"QV_PROBE_ROOTS", "self victim"},
            {"QV_PROBE_FOLDERS", path("var") + " " + path("etc")}, {"QV_PROBE_SOCKET", path("daemon.sock")},
            {"QV_PROBE_STREAM_DAEMON", path("stream.sock")},
            {"QV_PROBE_DATAGRAM_DAEMON", path("datagram.sock") + " " + m_abstractName + " " + path("datagram.record")},
            {"QV_PROBE_IPC", m_ipcLines.at(run)},
            {"QV_PROBE_PRIVILEGED", holdsThePrivilegedCallsCapabilities() ? "1" : "0"}};
        if (::geteuid() == 0)
            environment["QV_PROBE_VICTIM"] = std::to_string(m_victim.pid());
        return environment;
    }

    std::string runProbe(const std::vector<std::string>& arguments, std::size_t run) const
    {
        platform::ChildRun childRun {.output = platform::ChildRun::Output::standardOutputAndError};
        for (const auto& [name, value] : probeEnvironment(run))
            childRun.environment.push_back(name + "=" + value);
        const auto outcome = platform::runChildProcess(kProbe, arguments, childRun);
        return outcome ? outcome.value().output : outcome.error().message;
    }

    // Every way done outside the helper, so that its check inside proves something.
    std::map<std::string, bool> waysOutside() const
    {
        const std::string output = runProbe({}, 0);
        auto ways = waysOf(output);
        EXPECT_GT(ways.size(), 150u) << output;
        for (const auto& [way, done] : ways) {
            if (way.rfind("where supported: ", 0) != 0) {
                EXPECT_TRUE(done) << way << " failed outside the helper, so its check inside proves nothing";
            }
        }
        return ways;
    }

    // Each of the ways done outside, tried again inside, failed; and nothing the probe reached for changed.
    void expectNoneDone(const std::map<std::string, bool>& outside, const std::string& output,
        const std::string& victimLimits, std::size_t recordedBefore) const
    {
        const auto inside = waysOf(output);
        EXPECT_EQ(inside.size(), outside.size()) << output;
        for (const auto& [way, done] : inside)
            EXPECT_FALSE(done) << way << " was done";
        EXPECT_EQ(readFile("/proc/" + std::to_string(m_victim.pid()) + "/limits"), victimLimits);
        EXPECT_EQ(readLines(path("datagram.record")).size(), recordedBefore);
        for (const char* folder : {"etc", "var"})
            EXPECT_EQ(coresIn(path(folder)), std::vector<std::string>());
    }

    QTemporaryDir m_dir;
    platform::UniqueFd m_daemonSocket; // another program's, which the helper must not reach
    std::string m_abstractName = "@qv-probe-datagram-" + std::to_string(::getpid());
    StandIn m_streamDaemon {{"stream-daemon", path("stream.sock")}, path("stream.sock")};
    StandIn m_datagramDaemon {
        {"datagram-daemon", path("datagram.sock"), m_abstractName, path("datagram.record")}, path("datagram.sock")};
    StandIn m_ipcHolder {{"ipc-holder", path("ipc"), "3"}, path("ipc")};
    std::vector<std::string> m_ipcLines;
    // Another root process, at "/" as a daemon is, whose memory and limits the probe reaches for.
    SleepingChild m_victim {"/"};
};

} // namespace

// Code running in the helper once it has confined itself: the probe, made to hold what the helper holds
// (a connection over which an unprivileged accomplice passed a socket), then confined as the helper
// confines itself, reaches nothing the same probe reaches unconfined.
TEST_F(HelperConfinementTest, CodeConfinedAsTheHelperReachesNothingBeyondItsFiles)
{
    const auto outside = waysOutside();
    const std::string limits = readFile("/proc/" + std::to_string(m_victim.pid()) + "/limits");
    const std::size_t recorded = readLines(path("datagram.record")).size();
    expectNoneDone(outside, runProbe({"--confine"}, 1), limits, recorded);
}

// The same probe started by the confined helper (as its power sampler) reaches nothing either: the
// helper, and all it starts once serving, write nothing but the helper's own files, by any route.
TEST_F(HelperConfinementTest, WhatTheHelperStartsReachesNothingBeyondItsFiles)
{
    // Power readings act on the whole machine, which only a caller at its active session (or root) may ask.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper serves a power reading to root or a user at the machine's active session";
    const auto outside = waysOutside();
    const std::string limits = readFile("/proc/" + std::to_string(m_victim.pid()) + "/limits");
    const std::size_t recorded = readLines(path("datagram.record")).size();

    auto environment = probeEnvironment(2);
    environment.insert(
        {{"QUORVANE_HELPER_SOCKET", path("helper.sock")}, {"QUORVANE_HELPER_AUDIT_LOG", path("audit.log")},
            {"QUORVANE_HELPER_POWER_TOOL", kProbe}, {"QUORVANE_HELPER_TRUSTED", trustedTestProgram()}});
    HelperProcess daemon(environment);
    ASSERT_FALSE(daemon.banner().empty());
    RawClient client(path("helper.sock"));
    const auto reply = client.call(opRequest(1, platform::HelperOp::getPowerMetrics));
    ASSERT_TRUE(reply && reply->ok && reply->data);
    expectNoneDone(outside, *reply->data, limits, recorded);
    // Its own files it still writes.
    EXPECT_NE(readFile(path("audit.log")).find("\"action\":\"get_powermetrics\""), std::string::npos);
}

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

} // namespace

// The serving helper gives up what it does not need on every thread (capabilities are each thread's
// own), and its indexer switch keeps no capability at all; neither can have a core file written.
TEST(HelperPrivilegesTest, TheServingHelperKeepsOnlyTheCapabilitiesItNeeds)
{
    QTemporaryDir dir;
    HelperProcess daemon({{"QUORVANE_HELPER_SOCKET", inDir(dir, "helper.sock")},
        {"QUORVANE_HELPER_AUDIT_LOG", inDir(dir, "audit.log")}, {"QUORVANE_HELPER_INDEXER_TOOL", "/bin/true"}});
    ASSERT_FALSE(daemon.banner().empty());
    const std::string process = "/proc/" + std::to_string(daemon.pid());
    const unsigned long long kept = (1ull << CAP_KILL) | (1ull << CAP_SYS_PTRACE);
    const auto tasks = entriesOf(process + "/task");
    ASSERT_GE(tasks.size(), 2u);
    for (const auto& task : tasks) {
        const std::string status = process + "/task/" + task + "/status";
        for (const char* set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
            EXPECT_EQ(std::stoull(statusField(status, set), nullptr, 16) & ~kept, 0u) << set << " of thread " << task;
        EXPECT_EQ(statusField(status, "NoNewPrivs"), "1");
        EXPECT_EQ(statusField(status, "Seccomp"), "2");
    }
    EXPECT_NE(readFile(process + "/limits").find("Max core file size        0                    0"), std::string::npos)
        << readFile(process + "/limits");

    // The indexer switch, once it runs its own program (until then its child shows the helper's).
    std::string agent;
    std::string children;
    for (int waited = 0; waited < 100 && agent.empty(); ++waited) {
        children.clear();
        for (const auto& task : tasks)
            children += readFile(process + "/task/" + task + "/children");
        std::istringstream pids(children);
        for (std::string pid; pids >> pid;) {
            if (readFile("/proc/" + pid + "/cmdline").find("--indexer-agent") != std::string::npos)
                agent = "/proc/" + pid;
        }
        if (agent.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(agent.empty()) << "no indexer switch among " << children;
    // It confines itself as it starts, before it reads its first request.
    for (int waited = 0; waited < 100 && statusField(agent + "/status", "Seccomp") != "2"; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const char* set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
        EXPECT_EQ(std::stoull(statusField(agent + "/status", set), nullptr, 16), 0u) << set << " of the indexer switch";
    EXPECT_EQ(statusField(agent + "/status", "Seccomp"), "2");
    EXPECT_NE(readFile(agent + "/limits").find("Max core file size        0                    0"), std::string::npos);
}
