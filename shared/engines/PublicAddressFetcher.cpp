/*
 * Lets one caller at a time claim a request slot under a mutex, sends one blocking GET for the
 * address, and dates the next allowed attempt from the result. tryBegin must succeed before fetch
 * is called. fetch frees the slot through finish on success, on failure and on a thrown exception,
 * and finish either clears the failure count or grows it into a back-off.
 */
#include "PublicAddressFetcher.h"

#include "records/PrivacyMetricsEngine.h"

#include <arpa/inet.h>
#include <httplib.h>

PublicAddressFetcher::PublicAddressFetcher(std::string baseUrl, std::string path, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl))
    , m_path(std::move(path))
    , m_timeout(timeout)
{
}

bool PublicAddressFetcher::tryBegin(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // m_notBefore starts at the clock's epoch and goes back to it after a success, so only a
    // back-off after a failure holds a caller off.
    if (m_inFlight || now < m_notBefore)
        return false;
    m_inFlight = true;
    m_claimedAt = now;
    m_claimedOnSteadyClock = Clock::now();
    return true;
}

std::optional<std::string> PublicAddressFetcher::fetch()
{
    std::optional<std::string> address;
    // The call is recorded before it is sent, so failed and throwing requests are counted too.
    PrivacyMetricsEngine::shared().recordOwnNetworkCall(m_baseUrl + m_path, "Look up the public IP address");
    try {
        httplib::Client client(m_baseUrl);
        client.set_connection_timeout(m_timeout);
        client.set_read_timeout(m_timeout);
        client.set_write_timeout(m_timeout);
        if (auto response = client.Get(m_path); response && response->status == 200)
            address = parseAddress(response->body);
    } catch (const std::exception&) {
        // A malformed address makes the client throw; that is a failed fetch like any other.
    }
    finish(address.has_value());
    return address;
}

void PublicAddressFetcher::finish(bool succeeded)
{
    std::lock_guard lock(m_mutex);
    // Moves the steady time the request took onto the caller's timeline: a request claimed at
    // caller time T that takes 2 s ends at T + 2 s.
    const Clock::time_point now = m_claimedAt + (Clock::now() - m_claimedOnSteadyClock);
    m_inFlight = false;
    m_failures = succeeded ? 0 : m_failures + 1;
    m_notBefore = succeeded ? Clock::time_point {} : now + backoffAfter(m_failures);
}

std::chrono::seconds PublicAddressFetcher::backoffAfter(int failures)
{
    if (failures <= 0)
        return std::chrono::seconds(0);
    constexpr long first = 5;
    constexpr long longest = 300;
    const int doublings = std::min(failures - 1, 10);
    // Failures 1, 2 and 3 give 5, 10 and 20 s; the sixth gives 160 s, and the seventh and every
    // later one give 300 s. Capping the shift at 10 keeps large counts from overflowing it.
    return std::chrono::seconds(std::min(first << doublings, longest));
}

std::optional<std::string> PublicAddressFetcher::parseAddress(std::string_view body)
{
    constexpr std::string_view space = " \t\r\n";
    const std::size_t start = body.find_first_not_of(space);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::string text(body.substr(start, body.find_last_not_of(space) - start + 1));
    // Sixteen bytes hold an IPv6 address, the larger of the two forms; inet_pton returns 1 only
    // for a complete, valid address.
    unsigned char buffer[16];
    if (::inet_pton(AF_INET, text.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, text.c_str(), buffer) == 1)
        return text;
    return std::nullopt;
}
