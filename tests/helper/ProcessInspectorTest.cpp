#include "HelperTestSupport.h"
#include "RawCalls.h"

#include "support/ChildProcess.h"

#include "helper/src/HelperCopy.h"
#include "helper/src/InspectorMessages.h"
#include "helper/src/InspectorService.h"
#include "helper/src/ProcessInspector.h"
#include "platform/proc/ProcessTable.h"

#include <QTemporaryDir>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace helpertest;
using helper::inspector::Answer;
using helper::inspector::Held;
using helper::inspector::Kind;
using helper::inspector::Question;

namespace {

const std::string kHelper = std::string(QV_BINARY_DIR) + "/helper/quorvane-helper";

std::uint64_t startTimeOf(pid_t pid)
{
    const auto info = platform::ProcessTable().info(pid);
    return info ? info->startTimeTicks : 0;
}

std::string ownExecutable()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

std::uint64_t inodeOf(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> descriptorsOf(pid_t pid)
{
    std::vector<std::string> fds;
    if (DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                fds.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return fds;
}

// The inspector started by hand on one channel, so that a test can send it what the helper never would.
class RawInspector
{
public:
    RawInspector()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        m_channel.reset(pair[0]);
        const platform::UniqueFd theirs(::fcntl(pair[1], F_DUPFD_CLOEXEC, 4));
        ::close(pair[1]);
        m_pid = helper::startHelperCopy(
            kHelper, {helper::InspectorService::kArgument, "/proc", "1"}, {{theirs.get(), 3}});
    }
    ~RawInspector()
    {
        m_channel.reset();
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

    // Sends `size` bytes as one message, with the descriptor `passed` along unless -1; the answer, or
    // nothing when none came.
    std::optional<Answer> exchange(const void* bytes, std::size_t size, int passed = -1) const
    {
        iovec part {const_cast<void*>(bytes), size};
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (passed >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &passed, sizeof(int));
        }
        if (::sendmsg(m_channel.get(), &message, MSG_NOSIGNAL) != ssize_t(size))
            return std::nullopt;
        Answer answer;
        const ssize_t n = ::recv(m_channel.get(), &answer, sizeof answer, 0);
        if (n < ssize_t(helper::inspector::kAnswerHeaderBytes))
            return std::nullopt;
        return answer;
    }
    std::optional<Answer> ask(const Question& question, int passed = -1) const
    {
        return exchange(&question, sizeof question, passed);
    }

private:
    platform::UniqueFd m_channel;
    pid_t m_pid = 0;
};

} // namespace

// The inspector parses nothing but whole questions of the kinds it knows: anything else is answered
// EINVAL, a descriptor passed with a message is never taken in, and it answers the next question as
// before.
TEST(ProcessInspectorTest, AnswersOnlyWholeQuestionsAndTakesInNoDescriptor)
{
    RawInspector inspector;
    ASSERT_GT(inspector.pid(), 0);
    const Question own {Kind::executable, ::getpid(), 0, 0};
    const std::string oversized(4096, 'x');
    Question unknown = own;
    std::memcpy(&unknown.kind, "\x07\0\0\0", 4);
    for (const auto& [what, answer] : {std::pair {"an empty message", inspector.exchange("", 0)},
             std::pair {"a question cut short", inspector.exchange(&own, sizeof own - 1)},
             std::pair {"a question with a byte more", inspector.exchange(oversized.data(), sizeof own + 1)},
             std::pair {"an oversized message", inspector.exchange(oversized.data(), oversized.size())},
             std::pair {"a kind it does not know", inspector.ask(unknown)}}) {
        ASSERT_TRUE(answer) << what;
        EXPECT_EQ(answer->error, EINVAL) << what;
        EXPECT_EQ(answer->pathLength, 0u) << what;
    }

    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const auto withDescriptor = inspector.ask(own, pipeEnds[0]);
    ::close(pipeEnds[0]);
    ASSERT_TRUE(withDescriptor);
    // Nobody holds the read end now: the inspector closed what came with the message unread.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(::write(pipeEnds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(pipeEnds[1]);
    EXPECT_EQ(descriptorsOf(inspector.pid()), (std::vector<std::string> {"0", "1", "2", "3"}));

    const auto answer = inspector.ask(own);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, 0);
    EXPECT_EQ(std::string(answer->path, answer->pathLength), ownExecutable());
    EXPECT_EQ(answer->startTime, startTimeOf(::getpid()));
}

// A pid is answered for only as the process meant: one that has ended has no executable, and one
// started at another time (a pid passed on to a later process) neither runs the executable asked about
// nor holds the socket.
TEST(ProcessInspectorTest, APidThatEndedOrPassedOnIsNotTakenForTheProcessMeant)
{
    RawInspector raw;
    ASSERT_GT(raw.pid(), 0);
    const std::uint64_t started = startTimeOf(::getpid());
    const auto other = raw.ask({Kind::executable, ::getpid(), started + 1, 0});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->error, ESRCH);
    const auto meant = raw.ask({Kind::executable, ::getpid(), started, 0});
    ASSERT_TRUE(meant);
    EXPECT_EQ(meant->error, 0);

    const auto inspector = helper::ProcessInspector::start(kHelper, "/proc");
    ASSERT_TRUE(inspector);
    const pid_t ended = vanishedPid();
    errno = 0;
    EXPECT_FALSE(inspector->executable(ended));
    EXPECT_NE(errno, platform::kInspectionUnavailable);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const platform::UniqueFd mine(pair[0]);
    const platform::UniqueFd peer(pair[1]);
    const auto meantHolding = inspector->socketHeldWithin(inodeOf(mine.get()), ::getpid(), started);
    EXPECT_EQ(meantHolding.held, std::optional<bool>(true));
    ASSERT_TRUE(meantHolding.executable);
    EXPECT_EQ(meantHolding.executable->path, ownExecutable());
    const auto laterHolding = inspector->socketHeldWithin(inodeOf(mine.get()), ::getpid(), started + 1);
    EXPECT_EQ(laterHolding.held, std::optional<bool>(false));
    EXPECT_FALSE(laterHolding.executable);
    const auto endedHolding = inspector->socketHeldWithin(inodeOf(mine.get()), ended, 0);
    EXPECT_EQ(endedHolding.held, std::optional<bool>(false));
    EXPECT_FALSE(endedHolding.executable);
    const auto executable = inspector->executable(::getpid());
    ASSERT_TRUE(executable);
    EXPECT_EQ(executable->path, ownExecutable());
}

// An inspector that has gone answers nothing: each question says so (never "not held" or "no such
// process"), and the helper is told once.
TEST(ProcessInspectorTest, AQuestionAfterTheInspectorEndedFailsAndTellsTheHelperOnce)
{
    const auto inspector = helper::ProcessInspector::start(kHelper, "/proc");
    ASSERT_TRUE(inspector);
    std::atomic<int> told {0};
    inspector->onGone([&told] { ++told; });
    ASSERT_TRUE(inspector->executable(::getpid()));
    ASSERT_TRUE(signalChild(inspector->pid(), SIGKILL));
    errno = 0;
    EXPECT_FALSE(inspector->executable(::getpid()));
    EXPECT_EQ(errno, platform::kInspectionUnavailable);
    const auto holding = inspector->socketHeldWithin(1, ::getpid(), 0);
    EXPECT_FALSE(holding.held);
    EXPECT_FALSE(holding.executable);
    EXPECT_FALSE(inspector->executable(::getpid()));
    EXPECT_EQ(told.load(), 1);
    EXPECT_TRUE(inspector->gone());
}

// A helper whose inspector was killed can no longer judge a caller: it stops, resumes what it held and
// exits 1, so that systemd starts it again whole.
TEST(ProcessInspectorTest, AHelperWhoseInspectorEndedStopsAndResumesWhatItHeld)
{
    QTemporaryDir dir;
    const std::string socket = inDir(dir, "helper.sock");
    HelperProcess daemon({{"QUORVANE_HELPER_SOCKET", socket}, {"QUORVANE_HELPER_AUDIT_LOG", inDir(dir, "audit.log")},
        {"QUORVANE_HELPER_INDEXER_TOOL", "/bin/true"}, {"QUORVANE_HELPER_TRUSTED", trustedTestProgram()}});
    ASSERT_FALSE(daemon.banner().empty());
    SleepingChild target;
    ForkedChild program([socket, pid = target.pid()] {
        const int fd = connectTo(socket.c_str());
        return askSucceeds(fd, stopRequest(1, pid));
    });
    ASSERT_TRUE(program.ready());
    ASSERT_TRUE(waitForState(target.pid(), 'T'));

    pid_t inspector = 0;
    for (const auto& child : platform::ProcessTable().list()) {
        if (child.ppid == daemon.pid()
            && readFile("/proc/" + std::to_string(child.pid) + "/cmdline").find("--process-inspector")
                != std::string::npos)
            inspector = child.pid;
    }
    ASSERT_GT(inspector, 0);
    ASSERT_TRUE(signalChild(inspector, SIGKILL));
    // The next caller finds it gone; the helper serves it no more. It judges the caller as it accepts
    // the connection, and may have closed it before the request is written: the write may fail.
    RawClient client(socket);
    ASSERT_TRUE(client.connected());
    platform::writeLine(client.fd(), platform::encodeHelperRequest(signalRequest(1, SIGCONT, target.pid())), 5s);
    const auto reply = client.reply();
    EXPECT_FALSE(reply && reply->ok);
    EXPECT_EQ(daemon.wait(), 1);
    EXPECT_TRUE(waitForState(target.pid(), 'S'));
    EXPECT_NE(daemon.journal().find("process inspector has ended"), std::string::npos) << daemon.journal();
}
