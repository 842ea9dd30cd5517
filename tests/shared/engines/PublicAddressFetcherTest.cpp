/*
 * Tests PublicAddressFetcher against FakeEcho, a loopback HTTP server running on its own thread,
 * whose status and body each test sets between requests. Each request is made in two steps:
 * tryBegin claims the single request slot at a given or current time, and fetch runs the request
 * and returns the parsed address or nothing. Failures feed a back-off that later claims must wait
 * out, and every request is also counted in the shared PrivacyMetricsEngine ledger. The static
 * helpers parseAddress and backoffAfter are checked directly.
 */
#include "engines/PublicAddressFetcher.h"

#include "records/PrivacyMetricsEngine.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A loopback echo service whose answer each test chooses.
class FakeEcho
{
public:
    FakeEcho()
    {
        // Every GET to "/" is counted in requests and answered with whatever status and body the
        // test set last.
        m_server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.status = status;
            res.set_content(body, "text/plain");
        });
        // Binding to a free port before the listening thread starts makes url() valid as soon as
        // the constructor returns, and keeps tests off any fixed port.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FakeEcho()
    {
        // stop() must come before join(), or listen_after_bind never returns and the join blocks
        // forever.
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    std::atomic<int> requests = 0;
    int status = 200;
    std::string body;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(PublicAddressFetcherTest, AcceptsOnlyAddressesAndTrimsThem)
{
    // Surrounding spaces and line endings are trimmed off, and both IPv4 and IPv6 forms are
    // accepted.
    EXPECT_EQ(PublicAddressFetcher::parseAddress("203.0.113.7\n"), "203.0.113.7");
    EXPECT_EQ(PublicAddressFetcher::parseAddress("  2001:db8::42\r\n"), "2001:db8::42");
    EXPECT_FALSE(PublicAddressFetcher::parseAddress("<html>Service Unavailable</html>"));
    // Anything after the address, an octet above 255, an empty body or a body of only whitespace
    // each yields no address.
    EXPECT_FALSE(PublicAddressFetcher::parseAddress("203.0.113.7 extra"));
    EXPECT_FALSE(PublicAddressFetcher::parseAddress("256.1.1.1"));
    EXPECT_FALSE(PublicAddressFetcher::parseAddress(""));
    EXPECT_FALSE(PublicAddressFetcher::parseAddress(" \n"));
}

TEST(PublicAddressFetcherTest, FetchesFromTheServiceAndChecksTheStatus)
{
    FakeEcho echo;
    PublicAddressFetcher fetcher(echo.url());
    echo.body = "198.51.100.23\n";
    ASSERT_TRUE(fetcher.tryBegin());
    EXPECT_EQ(fetcher.fetch(), "198.51.100.23");

    // An error page carrying an address-like body is still an error.
    echo.status = 503;
    ASSERT_TRUE(fetcher.tryBegin());
    EXPECT_FALSE(fetcher.fetch());
    echo.status = 200;
    echo.body = "<html>captive portal</html>";
    // The 503 failure starts a 5 s back-off, so this claim passes a time an hour ahead instead of
    // now.
    ASSERT_TRUE(fetcher.tryBegin(PublicAddressFetcher::Clock::now() + 1h));
    EXPECT_FALSE(fetcher.fetch());
    // The failed requests reached the server too: the 503 and the HTML page each count once.
    EXPECT_EQ(echo.requests, 3);

    // Every request, answered or not, is in the ledger of the program's own network calls.
    int ledgered = 0;
    for (const auto& call : PrivacyMetricsEngine::shared().ownNetworkActivity()) {
        // The ledger records the full URL with the "/" path appended.
        if (call.destination == echo.url() + "/" && call.purpose == "Look up the public IP address")
            ledgered += call.callCount;
    }
    EXPECT_EQ(ledgered, 3);
}

TEST(PublicAddressFetcherTest, OneRequestInFlight)
{
    // Nothing is fetched here, so the first claim is never released.
    PublicAddressFetcher fetcher("http://127.0.0.1:9");
    EXPECT_TRUE(fetcher.tryBegin());
    // While a claim is unfinished, any further claim fails, whatever time it is made for.
    EXPECT_FALSE(fetcher.tryBegin());
    EXPECT_FALSE(fetcher.tryBegin(PublicAddressFetcher::Clock::now() + 1h));
}

TEST(PublicAddressFetcherTest, BacksOffAfterFailuresAndResetsOnSuccess)
{
    // The wait starts at 5 s and doubles per failure (2 gives 10 s, 4 gives 40 s); from 7
    // failures, where 5·2⁶ = 320 s, it is held at 300 s, including for very large counts.
    EXPECT_EQ(PublicAddressFetcher::backoffAfter(0), 0s);
    EXPECT_EQ(PublicAddressFetcher::backoffAfter(1), 5s);
    EXPECT_EQ(PublicAddressFetcher::backoffAfter(2), 10s);
    EXPECT_EQ(PublicAddressFetcher::backoffAfter(4), 40s);
    EXPECT_EQ(PublicAddressFetcher::backoffAfter(7), 300s);
    EXPECT_EQ(PublicAddressFetcher::backoffAfter(1000), 300s);

    FakeEcho echo;
    echo.status = 500;
    PublicAddressFetcher fetcher(echo.url());
    ASSERT_TRUE(fetcher.tryBegin());
    EXPECT_FALSE(fetcher.fetch());
    // Taken after the failed fetch, so it is no earlier than the moment the request ended.
    const auto failedAt = PublicAddressFetcher::Clock::now();
    EXPECT_FALSE(fetcher.tryBegin(failedAt + 1s)); // an offline machine is not asked again at once
    // A request ends at the caller's time it was claimed at, plus the time it took.
    ASSERT_TRUE(fetcher.tryBegin(failedAt + 6s));
    EXPECT_FALSE(fetcher.fetch());
    // The first retry ended at about failedAt + 6 s, so a 10 s wait runs until about failedAt + 16
    // s.
    EXPECT_FALSE(fetcher.tryBegin(failedAt + 15s)); // second failure: 10 s
    echo.status = 200;
    echo.body = "192.0.2.1";
    // 17 s lies past failedAt + 6 s + 10 s plus the short loopback round trip.
    ASSERT_TRUE(fetcher.tryBegin(failedAt + 17s));
    EXPECT_EQ(fetcher.fetch(), "192.0.2.1");
    EXPECT_TRUE(fetcher.tryBegin()); // success clears the back-off
}

TEST(PublicAddressFetcherTest, RefusedConnectionAndBadUrlAreFailures)
{
    // Port 9 (discard) on loopback: nothing listens in the test environment.
    PublicAddressFetcher refused("http://127.0.0.1:9", "/", 500ms);
    ASSERT_TRUE(refused.tryBegin());
    EXPECT_FALSE(refused.fetch());
    // A malformed URL is not refused at construction: tryBegin still succeeds and the failure
    // shows up only at fetch.
    PublicAddressFetcher bad("not a url");
    ASSERT_TRUE(bad.tryBegin());
    EXPECT_FALSE(bad.fetch());
    // The bad URL's failure starts a back-off, so a claim at the current time is refused.
    EXPECT_FALSE(bad.tryBegin());
}
