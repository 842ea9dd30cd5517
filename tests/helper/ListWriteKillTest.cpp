#include "FillableRuntimeFolder.h"
#include "HelperTestSupport.h"
#include "RawCalls.h"

#include "support/ChildProcess.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>

using namespace helpertest;

namespace {

// A program that has the helper stop and resume processes as the test tells it, over one connection it
// keeps: the program whose stops a helper resumes once it has ended.
class CommandedProgram
{
public:
    explicit CommandedProgram(const std::string& socket)
    {
        if (::pipe2(m_commands, O_CLOEXEC) != 0 || ::pipe2(m_answers, O_CLOEXEC) != 0)
            return;
        const int commands = m_commands[0];
        const int answers = m_answers[1];
        const auto connection = std::make_shared<int>(-1);
        m_child = std::make_unique<ForkedChild>(
            [socket, connection] {
                *connection = connectTo(socket.c_str());
                return true;
            },
            [connection, commands, answers] {
                long id = 0;
                for (int command[2]; ::read(commands, command, sizeof command) == ssize_t(sizeof command);) {
                    const LineBuffer line = signalRequestLine(++id, command[0], command[1]);
                    askAndReport(*connection, line.text, line.size, answers);
                }
            });
    }
    ~CommandedProgram()
    {
        m_child.reset();
        for (const int fd : {m_commands[0], m_commands[1], m_answers[0], m_answers[1]})
            ::close(fd);
    }
    CommandedProgram(const CommandedProgram&) = delete;
    CommandedProgram& operator=(const CommandedProgram&) = delete;

    // Whether the helper answered that it sent `signal` to `pid`.
    bool ask(int signal, pid_t pid)
    {
        const int command[2] = {signal, pid};
        if (!m_child || ::write(m_commands[1], command, sizeof command) != ssize_t(sizeof command))
            return false;
        std::string answer;
        char byte = 0;
        pollfd readable {m_answers[0], POLLIN, 0};
        while (::poll(&readable, 1, 10000) == 1 && ::read(m_answers[0], &byte, 1) == 1 && byte != '\n')
            answer += byte;
        return answer.find("\"ok\":true") != std::string::npos;
    }

private:
    int m_commands[2] = {-1, -1};
    int m_answers[2] = {-1, -1};
    std::unique_ptr<ForkedChild> m_child;
};

enum class Shortage { fullFolder, noDescriptorFree };

struct Tally
{
    int rounds = 0;
    int unreadable = 0; // lists that could not be read after the kill
    int wrong = 0; // lists that missed a process held stopped, or named one resumed and reported so
    int leftStopped = 0; // after the restart, once the program that had them stopped has ended
    int userStopsContinued = 0;
};

// The helper is killed at each step of the writes of its list (before a call on its files, in the middle
// of a write, after it) while its runtime folder is full or every open there fails for want of a
// descriptor. A program has it stop B and A; then it resumes A, which its user stops again at once, and
// stops and resumes C. After the kill, the list on disk must name every process the helper held stopped
// and none it had answered it resumed; the program ends, and the helper started again (in the same full
// folder) must resume B and C, and leave A as its user stopped it.
class ListWriteKillTest : public ::testing::Test
{
protected:
    static constexpr int kSteps = 7;

    void runRounds(Shortage shortage)
    {
        Tally tally;
        for (int step = 1; step <= kSteps; ++step) {
            for (const char* when : {"before", "middle", "after"})
                runRound(shortage, std::to_string(step) + ":" + when, tally);
        }
        std::printf("[          ] %s: %d rounds, %d lists unreadable, %d lists wrong, %d processes left stopped, %d "
                    "user stops continued\n",
            shortage == Shortage::fullFolder ? "full folder" : "no descriptor free", tally.rounds, tally.unreadable,
            tally.wrong, tally.leftStopped, tally.userStopsContinued);
        EXPECT_EQ(tally.rounds, kSteps * 3);
        EXPECT_EQ(tally.unreadable, 0);
        EXPECT_EQ(tally.wrong, 0);
        EXPECT_EQ(tally.leftStopped, 0);
        EXPECT_EQ(tally.userStopsContinued, 0);
    }

    static bool names(const std::optional<helper::SuspendedListFile::List>& list, pid_t pid)
    {
        return list
            && std::any_of(list->first.begin(), list->first.end(), [pid](const auto& p) { return p.pid == pid; });
    }

    static std::string sanitizerOptions()
    {
        // The preloaded library comes before the address sanitizer's runtime, which it would refuse.
        const char* options = std::getenv("ASAN_OPTIONS");
        return std::string(options && *options ? std::string(options) + ":" : "") + "verify_asan_link_order=0";
    }

    void runRound(Shortage shortage, const std::string& killAt, Tally& tally)
    {
        SCOPED_TRACE("killed at " + killAt);
        QTemporaryDir dir;
        const std::string run = inDir(dir, "run");
        std::optional<FillableRuntimeFolder> full;
        if (shortage == Shortage::fullFolder)
            full.emplace(run);
        const auto launcher = full ? full->launcher() : std::vector<std::string> {};
        const std::string armed = inDir(dir, "armed");
        const std::map<std::string, std::string> environment {{"QUORVANE_HELPER_SOCKET", inDir(dir, "helper.sock")},
            {"QUORVANE_HELPER_AUDIT_LOG", inDir(dir, "audit.log")}, {"QUORVANE_HELPER_RUNTIME_DIR", run},
            {"QUORVANE_HELPER_TRUSTED", trustedTestProgram()}};
        auto killed = environment;
        killed.insert({{"LD_PRELOAD", QV_LIST_WRITE_KILL}, {"QV_KILL_AT", killAt}, {"QV_KILL_ARMED", armed},
            {"ASAN_OPTIONS", sanitizerOptions()}});
        if (shortage == Shortage::noDescriptorFree)
            killed.insert({"QV_LIST_OPENS_FAIL", "1"});

        SleepingChild a;
        SleepingChild b;
        SleepingChild c;
        auto helper = std::make_unique<HelperProcess>(killed, std::vector<std::string> {}, launcher);
        ASSERT_FALSE(helper->banner().empty()) << helper->journal();
        auto program = std::make_unique<CommandedProgram>(inDir(dir, "helper.sock"));
        ASSERT_TRUE(program->ask(SIGSTOP, b.pid()));
        ASSERT_TRUE(program->ask(SIGSTOP, a.pid()));
        if (full)
            full->fill();
        std::ofstream(armed).close();
        const bool resumedA = program->ask(SIGCONT, a.pid());
        if (resumedA) {
            signalChild(a.pid(), SIGSTOP);
            ASSERT_TRUE(waitForState(a.pid(), 'T'));
        }
        if (program->ask(SIGSTOP, c.pid()))
            program->ask(SIGCONT, c.pid());
        helper->stop(SIGKILL);

        const auto listed = storedList(full ? full->file() : run);
        const bool stoppedC = processState(c.pid()) == 'T';
        tally.unreadable += listed ? 0 : 1;
        tally.wrong
            += !names(listed, b.pid()) || (stoppedC && !names(listed, c.pid())) || (resumedA && names(listed, a.pid()));

        program.reset();
        HelperProcess again(environment, {}, launcher);
        EXPECT_FALSE(again.banner().empty()) << again.journal();
        waitForState(b.pid(), 'S');
        if (stoppedC)
            waitForState(c.pid(), 'S');
        // As it stops it continues whatever it still lists: A too, were it listed.
        again.stop();
        tally.leftStopped += int(processState(b.pid()) == 'T') + int(processState(c.pid()) == 'T');
        tally.userStopsContinued += resumedA && processState(a.pid()) != 'T' ? 1 : 0;
        ++tally.rounds;
    }
};

TEST_F(ListWriteKillTest, AKillAtAnyStepOfAWriteInAFullFolderLeavesNothingStopped)
{
    QTemporaryDir dir;
    if (FillableRuntimeFolder(inDir(dir, "probe")).unavailable())
        GTEST_SKIP() << "needs a mount namespace of its own (root) for a runtime folder that can be filled";
    runRounds(Shortage::fullFolder);
}

TEST_F(ListWriteKillTest, AKillAtAnyStepOfAWriteWithNoDescriptorFreeLeavesNothingStopped)
{
    runRounds(Shortage::noDescriptorFree);
}

} // namespace
