#include "HelperTestSupport.h"

#include "platform/ipc/UnixSocket.h"
#include "platform/services/ChildProcess.h"

#include <QTemporaryDir>

#include <map>
#include <sstream>

using namespace helpertest;

namespace {

const std::string kProbe = std::string(QV_BINARY_DIR) + "/tests/qv-confinement-probe";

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
    }

    std::string path(const std::string& name) const { return inDir(m_dir, name); }

    std::map<std::string, std::string> probeEnvironment() const
    {
        return {{"QV_PROBE_ROOTS", "self victim"}, {"QV_PROBE_FOLDERS", path("etc") + " " + path("var")},
            {"QV_PROBE_SOCKET", path("daemon.sock")}};
    }

    QTemporaryDir m_dir;
    platform::UniqueFd m_daemonSocket; // another program's, which the helper must not reach
};

} // namespace

// Every way the probe knows to write outside a process's own files works for it as this test runs it, and
// fails for it when the confined helper starts it (as its power sampler): the helper, and all it starts
// once serving, write nothing but the helper's own files, by any route.
TEST_F(HelperConfinementTest, WhatTheHelperStartsCanWriteNothingOutsideItsFiles)
{
    platform::ChildRun run {.output = platform::ChildRun::Output::standardOutputAndError};
    for (const auto& [name, value] : probeEnvironment())
        run.environment.push_back(name + "=" + value);
    const auto outside = platform::runChildProcess(kProbe, {}, run);
    ASSERT_TRUE(outside.ok());
    const auto free = waysOf(outside.value().output);
    ASSERT_GT(free.size(), 100u) << outside.value().output;
    for (const auto& [way, done] : free) {
        if (way.rfind("where supported: ", 0) != 0) {
            EXPECT_TRUE(done) << way << " failed outside the helper, so its check inside proves nothing";
        }
    }

    // Power readings act on the whole machine, which only a caller at its active session (or root) may ask.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper serves a power reading to root or a user at the machine's active session";
    auto environment = probeEnvironment();
    environment.insert(
        {{"QUORVANE_HELPER_SOCKET", path("helper.sock")}, {"QUORVANE_HELPER_AUDIT_LOG", path("audit.log")},
            {"QUORVANE_HELPER_POWER_TOOL", kProbe}, {"QUORVANE_HELPER_TRUSTED", trustedTestProgram()}});
    HelperProcess daemon(environment);
    ASSERT_FALSE(daemon.banner().empty());
    RawClient client(path("helper.sock"));
    const auto reply = client.call(opRequest(1, platform::HelperOp::getPowerMetrics));
    ASSERT_TRUE(reply && reply->ok && reply->data);
    const auto confined = waysOf(*reply->data);
    EXPECT_EQ(confined.size(), free.size()) << *reply->data;
    for (const auto& [way, done] : confined)
        EXPECT_FALSE(done) << way << " was done by a process the helper started";
    // Its own files it still writes.
    EXPECT_NE(readFile(path("audit.log")).find("\"action\":\"get_powermetrics\""), std::string::npos);
}
