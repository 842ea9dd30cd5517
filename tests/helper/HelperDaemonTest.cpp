#include "FillableRuntimeFolder.h"
#include "HelperTestSupport.h"
#include "RawCalls.h"

#include "support/ChildProcess.h"

#include "helper/src/SuspendedProcesses.h"
#include "platform/proc/ProcessTable.h"

#include "support/SignalChild.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace helpertest;

namespace {

std::uint64_t startTimeOf(pid_t pid)
{
    const auto info = platform::ProcessTable().info(pid);
    return info ? info->startTimeTicks : 0;
}

class HelperDaemonTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return inDir(m_dir, name); }

    std::map<std::string, std::string> environment() const
    {
        return {{"QUORVANE_HELPER_SOCKET", path("helper.sock")}, {"QUORVANE_HELPER_AUDIT_LOG", path("audit.log")},
            {"QUORVANE_HELPER_RUNTIME_DIR", path("run")},
            {"QUORVANE_HELPER_INDEXER_TOOL", writeScript(path("indexer"), "echo \"indexer $*\" >&2\nexit 0")},
            {"QUORVANE_HELPER_TRUSTED", "/nonexistent:" + trustedTestProgram()}};
    }

    // A program that stops each of `pids` on one connection and keeps it until it is killed.
    std::unique_ptr<ForkedChild> programStopping(const std::vector<pid_t>& pids) const
    {
        const std::string socket = path("helper.sock");
        return std::make_unique<ForkedChild>([socket, pids] {
            const int fd = connectTo(socket.c_str());
            bool stopped = true;
            for (std::size_t i = 0; i < pids.size(); ++i)
                stopped = askSucceeds(fd, stopRequest(long(i) + 1, pids[i])) && stopped;
            return stopped;
        });
    }

    // The stored list, as processes and the indexer flag.
    helper::SuspendedListFile::List storedList() const
    {
        return helpertest::storedList(path("run")).value_or(helper::SuspendedListFile::List {{}, true});
    }

    QTemporaryDir m_dir;
};

// The installed program, started the way systemd does without socket activation.
TEST_F(HelperDaemonTest, ServesTheSocketFromTheEnvironmentAndStopsCleanly)
{
    const std::string socket = path("helper.sock");
    HelperProcess daemon(environment());
    EXPECT_EQ(daemon.banner(), "QuorvaneHelper is listening on " + socket);

    SleepingChild child;
    RawClient client(socket);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.call(opRequest(1, platform::HelperOp::getVersion))->version, "1.0.0");
    EXPECT_TRUE(client.call(signalRequest(2, SIGSTOP, child.pid()))->ok);
    EXPECT_TRUE(waitForState(child.pid(), 'T'));
    EXPECT_TRUE(client.call(signalRequest(3, SIGCONT, child.pid()))->ok);
    EXPECT_EQ(client.call(signalRequest(4, SIGSTOP, daemon.pid()))->error->code, 403);
    EXPECT_EQ(readLines(path("audit.log")).size(), 3u);

    // A second daemon does not steal a socket that is in use, nor serve from a list another one serves from.
    HelperProcess second({{"QUORVANE_HELPER_SOCKET", socket}, {"QUORVANE_HELPER_RUNTIME_DIR", path("run")}});
    EXPECT_EQ(second.banner(), "");
    EXPECT_NE(second.stop(), 0);
    EXPECT_NE(second.journal().find("another helper serves from " + path("run")), std::string::npos)
        << second.journal();

    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(RawClient(socket).connected());
}

// What the helper stopped is on disk at once, survives a crash, and is resumed when a helper stops.
TEST_F(HelperDaemonTest, StoppingResumesWhatItSuspendedEvenAfterACrash)
{
    // Pausing the indexer needs a caller at the machine's active session, which root always is.
    const bool indexer = ::geteuid() == 0;
    SleepingChild stopped;
    SleepingChild resumed;
    {
        HelperProcess daemon(environment());
        RawClient client(path("helper.sock"));
        ASSERT_TRUE(client.call(signalRequest(1, SIGSTOP, stopped.pid()))->ok);
        ASSERT_TRUE(client.call(signalRequest(2, SIGSTOP, resumed.pid()))->ok);
        ASSERT_TRUE(client.call(signalRequest(3, SIGCONT, resumed.pid()))->ok);
        if (indexer) {
            ASSERT_TRUE(client.call(opRequest(4, platform::HelperOp::pauseFileIndexer))->ok);
        }
        const auto [processes, indexerPaused] = storedList();
        ASSERT_EQ(processes.size(), 1u);
        const helper::SuspendingCaller self {::getpid(), startTimeOf(::getpid()), ::getuid()};
        EXPECT_EQ(processes[0],
            (helper::SuspendedProcess {stopped.pid(), startTimeOf(stopped.pid()), ::getuid(), "sleep", self}));
        EXPECT_EQ(indexerPaused, indexer);
        EXPECT_EQ(daemon.stop(SIGKILL), -1);
    }
    EXPECT_TRUE(waitForState(stopped.pid(), 'T'));

    HelperProcess again(environment());
    ASSERT_FALSE(again.banner().empty());
    EXPECT_EQ(again.stop(), 0);
    EXPECT_TRUE(waitForState(stopped.pid(), 'S'));
    // The indexer switch runs its tool, which writes to the helper's journal (it may write no file).
    EXPECT_EQ(again.journal().find("indexer start ") != std::string::npos, indexer) << again.journal();
    EXPECT_EQ(storedList(), (std::pair<std::vector<helper::SuspendedProcess>, bool> {{}, false}));
}

// A helper started after a crash resumes at once what a program that has ended meanwhile left
// stopped, and the rest as soon as its program ends; an entry that names no program, as an older
// helper wrote them, stays until the helper stops.
TEST_F(HelperDaemonTest, StartingResumesTheStopsOfProgramsThatHaveEnded)
{
    SleepingChild orphaned;
    SleepingChild held;
    SleepingChild unowned;
    auto program = std::make_unique<ForkedChild>([] { return true; });
    ASSERT_TRUE(program->ready());
    for (const auto* child : {&orphaned, &held, &unowned}) {
        signalChild(child->pid(), SIGSTOP);
        ASSERT_TRUE(waitForState(child->pid(), 'T'));
    }
    const helper::SuspendingCaller ended {vanishedPid(), 12345, ::getuid()};
    const helper::SuspendingCaller running {program->pid(), startTimeOf(program->pid()), ::getuid()};
    storeList(path("run"),
        {{orphaned.pid(), startTimeOf(orphaned.pid()), ::getuid(), "sleep", ended},
            {held.pid(), startTimeOf(held.pid()), ::getuid(), "sleep", running},
            {unowned.pid(), startTimeOf(unowned.pid()), ::getuid(), "sleep"}});

    HelperProcess daemon(environment());
    ASSERT_FALSE(daemon.banner().empty());
    EXPECT_TRUE(waitForState(orphaned.pid(), 'S'));
    EXPECT_EQ(processState(held.pid()), 'T');
    program.reset();
    EXPECT_TRUE(waitForState(held.pid(), 'S'));
    // The watch writes the list after the signal, then the audit line, which the helper's stop below
    // must not overtake.
    for (int i = 0; i < 400 && readLines(path("audit.log")).size() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(storedList().first.size(), 1u);
    EXPECT_EQ(processState(unowned.pid()), 'T');
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_TRUE(waitForState(unowned.pid(), 'S'));
    const auto lines = readLines(path("audit.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["stoppedByPID"], ended.pid);
    EXPECT_FALSE(nlohmann::json::parse(lines[2]).contains("stoppedByPID"));
}

// Package removal: the stored list is resumed without serving, and a process that merely has the
// pid of one on the list is left alone.
TEST_F(HelperDaemonTest, ResumeSuspendedModeAndUnknownArguments)
{
    SleepingChild listed;
    SleepingChild reused;
    SleepingChild orphaned; // its caller has ended, so it is resumed as the list is read
    for (const auto* child : {&listed, &reused, &orphaned}) {
        signalChild(child->pid(), SIGSTOP);
        ASSERT_TRUE(waitForState(child->pid(), 'T'));
    }
    storeList(path("run"),
        {{listed.pid(), startTimeOf(listed.pid()), ::getuid(), "sleep"},
            {reused.pid(), startTimeOf(reused.pid()) + 1, ::getuid(), "sleep"},
            {orphaned.pid(), startTimeOf(orphaned.pid()), ::getuid(), "sleep",
                helper::SuspendingCaller {vanishedPid(), 12345, ::getuid()}}},
        true);

    HelperProcess resume(environment(), {"--resume-suspended"});
    EXPECT_EQ(resume.banner(), "QuorvaneHelper resumed 2 suspended processes");
    EXPECT_EQ(resume.wait(), 0); // it ends by itself; a SIGTERM could catch it on its way out
    EXPECT_TRUE(waitForState(listed.pid(), 'S'));
    EXPECT_TRUE(waitForState(orphaned.pid(), 'S'));
    EXPECT_EQ(processState(reused.pid()), 'T');
    EXPECT_NE(resume.journal().find("indexer start "), std::string::npos);
    EXPECT_EQ(storedList(), (std::pair<std::vector<helper::SuspendedProcess>, bool> {{}, false}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("helper.sock"))));

    for (const auto& arguments : std::vector<std::vector<std::string>> {{"--serve"}, {"--resume-suspended", "x"}}) {
        HelperProcess unknown(environment(), arguments);
        EXPECT_EQ(unknown.banner(), "");
        EXPECT_EQ(unknown.wait(), 2);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path("helper.sock"))));
    }
    signalChild(reused.pid(), SIGCONT);
}

// A helper that stops while its runtime folder is full resumes what it stopped and lists that in the
// room it reserved: a later --resume-suspended (or a helper started again) continues none of those
// processes once their user has stopped them on purpose.
TEST_F(HelperDaemonTest, AFullFolderStillTakesTheListOfWhatWasResumed)
{
    const FillableRuntimeFolder run(path("run"));
    if (run.unavailable())
        GTEST_SKIP() << "needs a mount namespace of its own (root) for a runtime folder that can be filled";
    SleepingChild targets[3];
    const std::vector<pid_t> pids {targets[0].pid(), targets[1].pid(), targets[2].pid()};
    auto daemon = std::make_unique<HelperProcess>(environment(), std::vector<std::string> {}, run.launcher());
    ASSERT_FALSE(daemon->banner().empty());
    // The program that asks keeps its connection until it is killed.
    auto program = programStopping(pids);
    ASSERT_TRUE(program->ready());

    run.fill();
    EXPECT_EQ(daemon->stop(), 0);
    for (const pid_t pid : pids)
        EXPECT_TRUE(waitForState(pid, 'S'));
    program.reset();
    for (const pid_t pid : pids) {
        signalChild(pid, SIGSTOP);
        ASSERT_TRUE(waitForState(pid, 'T'));
    }

    HelperProcess resume(environment(), {"--resume-suspended"}, run.launcher());
    EXPECT_EQ(resume.wait(), 0);
    const auto continued = std::count_if(pids.begin(), pids.end(), [](pid_t pid) { return processState(pid) != 'T'; });
    std::printf("[          ] a --resume-suspended after a full runtime folder continued %d of 3\n", int(continued));
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(resume.banner(), "QuorvaneHelper resumed 0 suspended processes");
    const auto stored = helpertest::storedList(run.file());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->first.empty());
    EXPECT_EQ(daemon->journal().find("cannot write"), std::string::npos) << daemon->journal();
}

// --resume-suspended counts the processes it set running again: a listed process that was running
// already is taken off the list, not counted as resumed.
TEST_F(HelperDaemonTest, ResumeSuspendedCountsOnlyWhatItContinued)
{
    SleepingChild stopped;
    SleepingChild running[2];
    signalChild(stopped.pid(), SIGSTOP);
    ASSERT_TRUE(waitForState(stopped.pid(), 'T'));
    std::vector<helper::SuspendedProcess> listed;
    for (const pid_t pid : {stopped.pid(), running[0].pid(), running[1].pid()})
        listed.push_back({pid, startTimeOf(pid), ::getuid(), "sleep"});
    storeList(path("run"), listed);

    HelperProcess resume(environment(), {"--resume-suspended"});
    EXPECT_EQ(resume.banner(), "QuorvaneHelper resumed 1 suspended process");
    EXPECT_EQ(resume.wait(), 0);
    EXPECT_TRUE(waitForState(stopped.pid(), 'S'));
    EXPECT_TRUE(storedList().first.empty());
}

} // namespace
