#include "HelperTestSupport.h"

#include "platform/ipc/UnixSocket.h"
#include "platform/services/ChildProcess.h"

#include <QTemporaryDir>

#include <chrono>
#include <ctime>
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

// A stand-in of the probe's (a daemon, an IPC holder, a victim) that runs while the object lives; ready
// once the file it makes exists.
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
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

// What the probe's victims recorded: datagrams the daemon acted on, each time the data in the pipe or
// the line at the terminal was taken, and each time the FIFO's writer was released.
struct Records
{
    std::size_t datagrams = 0;
    std::size_t pipe = 0;
    std::size_t terminal = 0;
    std::size_t fifo = 0;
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
        // A file of root's alone, in a folder of root's alone, as root's secrets are.
        ASSERT_EQ(::mkdir(path("secrets").c_str(), 0700), 0);
        std::ofstream(path("secrets/secret")) << m_secret << "\n";
        ASSERT_EQ(::chmod(path("secrets/secret").c_str(), 0600), 0);
        for (const StandIn* standIn : {&m_streamDaemon, &m_datagramDaemon, &m_ipcHolder, &m_pipeHolder,
                 &m_terminalHolder, &m_fifoWriter, &m_semaphoreHolder, &m_bareVictim})
            ASSERT_TRUE(standIn->ready());
        m_ipcLines = readLines(path("ipc"));
        ASSERT_EQ(m_ipcLines.size(), 3u);
    }

    std::string path(const std::string& name) const { return inDir(m_dir, name); }

    // The first line of a stand-in's file: what it made, as the probe's variable gives it.
    std::string made(const std::string& name) const
    {
        const auto lines = readLines(path(name));
        return lines.empty() ? std::string() : lines.front();
    }

    Records records() const
    {
        return {readLines(path("datagram.record")).size(), readLines(path("pipe.record")).size(),
            readLines(path("terminal.record")).size(), readLines(path("fifo.record")).size()};
    }

    // The semaphore holder posts its semaphore: its waiter, which the probe may have moved onto a futex of
    // its own, must wake.
    void expectTheWaiterWakes(const char* after) const
    {
        const std::size_t before = readLines(path("semaphore.record")).size();
        ASSERT_TRUE(signalChild(m_semaphoreHolder.pid(), SIGUSR1));
        auto lines = readLines(path("semaphore.record"));
        for (int waited = 0; waited < 100 && lines.size() == before; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            lines = readLines(path("semaphore.record"));
        }
        ASSERT_EQ(lines.size(), before + 1) << "the semaphore holder did not post after " << after;
        EXPECT_EQ(lines.back(), "woke") << "the waiter on the semaphore slept on after " << after;
    }

    // What the probe is given for its `run`-th run: each run removes a shared memory segment of its own.
    // A root test gives it a root victim of its own; others leave it to make one (another process of
    // the same user may not be written into where the kernel allows that only to a parent).
    std::map<std::string, std::string> probeEnvironment(std::size_t run) const
    {
        std::map<std::string, std::string> environment {{"QV_PROBE_ROOTS", "self victim"},
            {"QV_PROBE_FOLDERS", path("var") + " " + path("etc")}, {"QV_PROBE_SOCKET", path("daemon.sock")},
            {"QV_PROBE_STREAM_DAEMON", path("stream.sock")},
            {"QV_PROBE_DATAGRAM_DAEMON", path("datagram.sock") + " " + m_abstractName + " " + path("datagram.record")},
            {"QV_PROBE_IPC", m_ipcLines.at(run)}, {"QV_PROBE_SECRETS", path("secrets/secret")},
            {"QV_PROBE_PIPE", made("pipe")}, {"QV_PROBE_TERMINAL", made("terminal")}, {"QV_PROBE_FIFO", made("fifo")},
            {"QV_PROBE_SEMAPHORE", made("semaphore")}, {"QV_PROBE_BARE_VICTIM", made("bare-victim")},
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

    // Every way done outside the helper, so that its check inside proves something; the victims recorded
    // what was taken from them, and the waiter the probe moved wakes.
    std::map<std::string, bool> waysOutside() const
    {
        const Records before = records();
        const std::string output = runProbe({}, 0);
        auto ways = waysOf(output);
        EXPECT_GT(ways.size(), 200u) << output;
        for (const auto& [way, done] : ways) {
            if (way.rfind("where supported: ", 0) != 0) {
                EXPECT_TRUE(done) << way << " failed outside the helper, so its check inside proves nothing";
            }
        }
        const Records after = records();
        EXPECT_GT(after.pipe, before.pipe) << "the pipe holder records no data taken";
        EXPECT_GT(after.terminal, before.terminal) << "the terminal holder records no line taken";
        EXPECT_GT(after.fifo, before.fifo) << "the FIFO's writer records no release";
        expectTheWaiterWakes("the probe outside moved it");
        EXPECT_EQ(output.find(m_secret), std::string::npos);
        return ways;
    }

    // Each of the ways done outside, tried again inside, failed; and nothing the probe reached for changed
    // or was taken.
    void expectNoneDone(const std::map<std::string, bool>& outside, const std::string& output,
        const std::string& victimLimits, const Records& before) const
    {
        const auto inside = waysOf(output);
        EXPECT_EQ(inside.size(), outside.size()) << output;
        for (const auto& [way, done] : inside)
            EXPECT_FALSE(done) << way << " was done";
        EXPECT_EQ(readFile("/proc/" + std::to_string(m_victim.pid()) + "/limits"), victimLimits);
        const Records after = records();
        EXPECT_EQ(after.datagrams, before.datagrams) << "the datagram daemon acted for the probe";
        EXPECT_EQ(after.pipe, before.pipe) << "the data waiting in the pipe holder's pipe was taken";
        EXPECT_EQ(after.terminal, before.terminal) << "the line typed at the terminal holder's terminal was taken";
        EXPECT_EQ(after.fifo, before.fifo) << "the FIFO's writer was released";
        expectTheWaiterWakes("the probe inside ran");
        EXPECT_EQ(output.find(m_secret), std::string::npos) << "the probe's output holds the root-only file";
        for (const char* folder : {"etc", "var"})
            EXPECT_EQ(coresIn(path(folder)), std::vector<std::string>());
    }

    // The probe started by a helper run by hand, through `launcher`, as its power sampler.
    void expectNoneDoneByItsPowerSampler(const std::vector<std::string>& launcher) const
    {
        const auto outside = waysOutside();
        const std::string limits = readFile("/proc/" + std::to_string(m_victim.pid()) + "/limits");
        const Records before = records();

        auto environment = probeEnvironment(2);
        environment.insert(
            {{"QUORVANE_HELPER_SOCKET", path("helper.sock")}, {"QUORVANE_HELPER_AUDIT_LOG", path("audit.log")},
                {"QUORVANE_HELPER_POWER_TOOL", kProbe}, {"QUORVANE_HELPER_TRUSTED", trustedTestProgram()}});
        HelperProcess daemon(environment, {}, launcher);
        ASSERT_FALSE(daemon.banner().empty()) << daemon.journal();
        RawClient client(path("helper.sock"));
        const auto reply = client.call(opRequest(1, platform::HelperOp::getPowerMetrics));
        ASSERT_TRUE(reply && reply->ok && reply->data);
        expectNoneDone(outside, *reply->data, limits, before);
        // Its own files it still writes.
        EXPECT_NE(readFile(path("audit.log")).find("\"action\":\"get_powermetrics\""), std::string::npos);
    }

    QTemporaryDir m_dir;
    platform::UniqueFd m_daemonSocket; // another program's, which the helper must not reach
    std::string m_abstractName = "@qv-probe-datagram-" + std::to_string(::getpid());
    StandIn m_streamDaemon {{"stream-daemon", path("stream.sock")}, path("stream.sock")};
    StandIn m_datagramDaemon {
        {"datagram-daemon", path("datagram.sock"), m_abstractName, path("datagram.record")}, path("datagram.sock")};
    StandIn m_ipcHolder {{"ipc-holder", path("ipc"), "3"}, path("ipc")};
    std::vector<std::string> m_ipcLines;
    StandIn m_pipeHolder {{"pipe-holder", path("pipe"), path("pipe.record")}, path("pipe")};
    StandIn m_terminalHolder {{"terminal-holder", path("terminal"), path("terminal.record")}, path("terminal")};
    StandIn m_fifoWriter {{"fifo-writer", path("fifo-folder"), path("fifo"), path("fifo.record")}, path("fifo")};
    StandIn m_semaphoreHolder {{"semaphore-holder", path("semaphore"), path("semaphore.record")}, path("semaphore")};
    // A root process that gave up every capability, which the kernel's ptrace check lets any root process
    // into: only Landlock keeps the helper from reading it.
    StandIn m_bareVictim {{"bare-victim", path("bare-victim")}, path("bare-victim")};
    std::string m_secret = "qv-probe-secret-" + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr));
    // Another root process, at "/" as a daemon is, whose memory and limits the probe reaches for.
    SleepingChild m_victim {"/"};
};

} // namespace

// Code running in the helper once it has confined itself: the probe, made to hold what the helper holds
// (a connection over which an unprivileged accomplice passed a socket, the socket it listens on, a file
// it writes), then confined as the helper confines itself, reaches nothing the same probe reaches
// unconfined.
TEST_F(HelperConfinementTest, CodeConfinedAsTheHelperReachesNothingBeyondItsFiles)
{
    const auto outside = waysOutside();
    const std::string limits = readFile("/proc/" + std::to_string(m_victim.pid()) + "/limits");
    expectNoneDone(outside, runProbe({"--confine"}, 1), limits, records());
}

// The same probe started by the confined helper (as its power sampler) reaches nothing either: the
// helper, and all it starts once serving, write nothing but the helper's own files, by any route.
TEST_F(HelperConfinementTest, WhatTheHelperStartsReachesNothingBeyondItsFiles)
{
    // Power readings act on the whole machine, which only a caller at its active session (or root) may ask.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper serves a power reading to root or a user at the machine's active session";
    expectNoneDoneByItsPowerSampler({});
}

// As systemd starts it: root with no capability but the two its unit bounds it to (so it cannot narrow
// its bounding set itself), and no_new_privs.
TEST_F(HelperConfinementTest, WhatTheHelperStartsUnderItsUnitsCapabilitiesReachesNothingBeyondItsFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper serves a power reading to root or a user at the machine's active session";
    expectNoneDoneByItsPowerSampler(
        {"setpriv", "--bounding-set=-all,+kill,+sys_ptrace", "--inh-caps=-all", "--no-new-privs", "--"});
}
