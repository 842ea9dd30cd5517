/*
 * Tests TrustedCallers, which takes a process id and a list of executable paths and answers
 * Trusted, InvalidSignature or ValidationFailed. Per these tests, a path matches by file identity:
 * a symlink to the running file matches, but a copy with the same bytes does not. A file that
 * others may change is rejected through isSafeExecutable, and the file's mode is checked at each
 * call. Spawned helper processes are always killed or reaped before the test ends. splitPathList
 * and peerCredentials get a short check of their own.
 */
#include "platform/security/TrustedCallers.h"
#include "platform/security/PeerCredentials.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::CallerVerdict;
using platform::TrustedCallers;

namespace {

std::string selfExecutable()
{
    // The kernel's link to this test binary, so that the process being checked is the test itself.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST(TrustedCallersTest, RunningExecutableIsMatchedByIdentity)
{
    const std::string self = selfExecutable();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(self.c_str(), &st), 0);
    // The test binary must not be writable by group or others, or the first check would give
    // InvalidSignature.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        ::chmod(self.c_str(), st.st_mode & ~(S_IWGRP | S_IWOTH));

    EXPECT_EQ(TrustedCallers({self}).check(::getpid()), CallerVerdict::Trusted);
    // A symlink to the trusted file names the same file.
    QTemporaryDir dir;
    const std::string link = dir.filePath("quorvane-pro").toStdString();
    std::filesystem::create_symlink(self, link);
    // The missing first entry does not stop the later symlink from matching.
    EXPECT_EQ(TrustedCallers({"/nonexistent", link}).check(::getpid()), CallerVerdict::Trusted);

    // A copy with the same name and bytes is another file.
    const std::string copy = dir.filePath("copy").toStdString();
    std::filesystem::copy_file(self, copy);
    EXPECT_EQ(TrustedCallers({copy}).check(::getpid()), CallerVerdict::InvalidSignature);
    // An empty list trusts nothing.
    EXPECT_EQ(TrustedCallers({}).check(::getpid()), CallerVerdict::InvalidSignature);
}

TEST(TrustedCallersTest, FileOthersCanChangeIsNeverTrusted)
{
    struct stat st
    {
    };
    st.st_mode = S_IFREG | 0755;
    st.st_uid = 0;
    // A root-owned file passes for any checker, and a file owned by uid 1000 passes only when the
    // checker is 1000.
    EXPECT_TRUE(TrustedCallers::isSafeExecutable(st, 1000));
    st.st_uid = 1000;
    EXPECT_TRUE(TrustedCallers::isSafeExecutable(st, 1000)); // the checker's own account
    EXPECT_FALSE(TrustedCallers::isSafeExecutable(st, 0));
    st.st_uid = 0;
    // Group-writable (0775), world-writable (0757) and directory modes are each rejected, even for
    // a root owner.
    st.st_mode = S_IFREG | 0775;
    EXPECT_FALSE(TrustedCallers::isSafeExecutable(st, 0));
    st.st_mode = S_IFREG | 0757;
    EXPECT_FALSE(TrustedCallers::isSafeExecutable(st, 0));
    st.st_mode = S_IFDIR | 0755;
    EXPECT_FALSE(TrustedCallers::isSafeExecutable(st, 0));

    // A program running from a file others may change, made so while it runs. A copy of its own, so
    // that the test program's file, which tests running beside this one check, stays as it is.
    QTemporaryDir dir;
    const std::string program = dir.filePath("sleep").toStdString();
    std::filesystem::copy_file("/bin/sleep", program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    pid_t pid = 0;
    char arg0[] = "sleep";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    const TrustedCallers callers({program});
    // Both verdicts are stored before the kill, so the process is reaped even when an expectation
    // fails.
    const auto before = callers.check(pid);
    ::chmod(program.c_str(), 0757);
    const auto after = callers.check(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(before, CallerVerdict::Trusted);
    EXPECT_EQ(after, CallerVerdict::InvalidSignature);
}

TEST(TrustedCallersTest, ProcessThatIsGoneFailsValidation)
{
    pid_t pid = 0;
    char arg0[] = "true";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ), 0);
    ::waitpid(pid, nullptr, 0);
    const TrustedCallers callers({selfExecutable()});
    EXPECT_EQ(callers.check(pid), CallerVerdict::ValidationFailed);
    EXPECT_EQ(callers.check(0), CallerVerdict::ValidationFailed);
    EXPECT_EQ(callers.check(-1), CallerVerdict::ValidationFailed);
}

TEST(TrustedCallersTest, PathListAndPeerCredentials)
{
    // Empty entries, whether between colons or at the end, are dropped.
    EXPECT_EQ(platform::splitPathList("/a:/b::/c:"), (std::vector<std::string> {"/a", "/b", "/c"}));
    EXPECT_TRUE(platform::splitPathList("").empty());

    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const auto peer = platform::peerCredentials(fds[0]);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_EQ(peer->uid, ::geteuid());
    ::close(fds[0]);
    ::close(fds[1]);
    // An invalid descriptor gives an empty result.
    EXPECT_FALSE(platform::peerCredentials(-1));
}

} // namespace
