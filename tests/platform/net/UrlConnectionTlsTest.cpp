/*
 * Fetches from a TLS server on the loopback address to check which certificates and which
 * redirects UrlConnection accepts. A test creates the server, adds its authority as a trust anchor
 * where the case needs it, and fetch() runs one connection to its end and returns what the
 * delegate saw. The anchor file is the path the server was given, so the server has to exist
 * first. Anchors are shared by the process, and the fixture clears them after each test so that
 * none carries over.
 */
#include "platform/net/UrlConnection.h"

#include "tests/platform/net/TlsServer.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using platform::UrlConnection;

struct Outcome : platform::UrlConnectionDelegate {
    void connectionDidReceiveResponse(UrlConnection&, const platform::UrlResponse& response) override
    {
        status = response.statusCode;
    }
    void connectionDidReceiveData(UrlConnection&, const platform::Data& chunk) override
    {
        body.append(chunk.begin(), chunk.end());
    }
    void connectionDidFinishLoading(UrlConnection&) override { finished = true; }
    void connectionDidFailWithError(UrlConnection&, const platform::UrlError& error) override { failure = error.code; }

    // A failure counts as soon as the optional is set, whatever code it holds, so a code of zero
    // would end the wait too.
    bool ended() const { return finished || failure; }

    int status { 0 };
    std::string body;
    bool finished { false };
    std::optional<int> failure;
};

class UrlConnectionTlsTest : public testing::Test {
protected:
    void TearDown() override { UrlConnection::clearTrustAnchorsForTesting(); }

    Outcome fetch(const std::string& url, platform::RedirectPolicy redirects = platform::RedirectPolicy::SameScheme)
    {
        Outcome outcome;
        // Declared after the outcome it points to, so the connection goes first when the function
        // ends.
        UrlConnection connection({ .url = url, .redirects = redirects }, &outcome);
        connection.start();
        // Loading the system's trust store is slow with OpenSSL 3 under the
        // sanitizers, hence the generous limit.
        EXPECT_TRUE(test::pumpUntil([&] { return outcome.ended(); }, 60));
        return outcome;
    }

    test::TempDir dir;
};

TEST_F(UrlConnectionTlsTest, ServerSignedByAnUnknownAuthorityIsRefused)
{
    nettest::TlsServer server(dir.file("ca.pem"), "IP:127.0.0.1");
    const Outcome outcome = fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/");

    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.failure, 60); // peer certificate cannot be verified
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(UrlConnectionTlsTest, TestTrustAnchorLetsTheServerThrough)
{
    nettest::TlsServer server(dir.file("ca.pem"), "IP:127.0.0.1");
    UrlConnection::addTrustAnchorsForTesting(dir.file("ca.pem"));
    const Outcome outcome = fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/");

    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.body, "ok");
}

TEST_F(UrlConnectionTlsTest, TrustedCertificateForAnotherHostIsStillRefused)
{
    // The authority is trusted here, so the name check is what must refuse: the certificate names
    // elsewhere.test while the address is 127.0.0.1.
    nettest::TlsServer server(dir.file("ca.pem"), "DNS:elsewhere.test");
    UrlConnection::addTrustAnchorsForTesting(dir.file("ca.pem"));
    const Outcome outcome = fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/");

    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.failure, 60);
}

TEST_F(UrlConnectionTlsTest, ClearedAnchorsAreNoLongerTrusted)
{
    nettest::TlsServer server(dir.file("ca.pem"), "IP:127.0.0.1");
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    UrlConnection::addTrustAnchorsForTesting(dir.file("ca.pem"));
    ASSERT_TRUE(fetch(url).finished);

    UrlConnection::clearTrustAnchorsForTesting();
    // The fetch before it succeeded, so this also shows that a kept connection or session does not
    // carry the old trust along.
    EXPECT_EQ(fetch(url).failure, 60);
}

// The announced 5 bytes are "moved"; closing the connection afterwards means that following the
// redirect to this server takes a new handshake.
std::string redirectTo(const std::string& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";
}

// Another host is another host name as written (no name resolution, so
// 127.0.0.1 and localhost differ) or another port.
TEST_F(UrlConnectionTlsTest, HttpsRedirectIsFollowedOnlyToTheSameSchemeAndHost)
{
    testserver::HttpServer plain;
    plain.route("GET", "/final", testserver::Response::text("plain"));
    nettest::TlsServer other(dir.file("other.pem"), "IP:127.0.0.1,DNS:localhost");
    // The handler needs the port of the very server it is passed to, which is known after
    // construction. It reads this at each request, and the port is filled in before the first
    // fetch.
    std::atomic<std::uint16_t> ownPort { 0 };
    const std::string plainPort = std::to_string(plain.port());
    const std::string otherPort = std::to_string(other.port());
    nettest::TlsServer server(dir.file("ca.pem"), "IP:127.0.0.1,DNS:localhost", [&](const std::string& head) {
        const std::string own = std::to_string(ownPort.load());
        if (head.starts_with("GET /final "))
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfinal");
        if (head.starts_with("GET /relative "))
            return redirectTo("/final");
        if (head.starts_with("GET /absolute "))
            return redirectTo("https://127.0.0.1:" + own + "/final");
        if (head.starts_with("GET /to-http "))
            return redirectTo("http://127.0.0.1:" + plainPort + "/final");
        if (head.starts_with("GET /to-port "))
            return redirectTo("https://127.0.0.1:" + otherPort + "/final");
        // Reached by "/to-localhost", which has no branch of its own.
        return redirectTo("https://localhost:" + own + "/final");
    });
    ownPort = server.port();
    UrlConnection::addTrustAnchorsForTesting(dir.file("ca.pem"));
    // Trusted as well, and its certificate fits both names, so a fetch that stops at the redirect
    // cannot be blamed on the certificate.
    UrlConnection::addTrustAnchorsForTesting(dir.file("other.pem"));

    struct Case {
        const char* path;
        bool followed;
    };
    for (const Case& c : { Case { "/relative", true }, Case { "/absolute", true }, Case { "/to-http", false },
                           Case { "/to-port", false }, Case { "/to-localhost", false } }) {
        SCOPED_TRACE(c.path);
        const int handshakesBefore = server.handshakes();
        const Outcome outcome = fetch("https://127.0.0.1:" + std::to_string(server.port()) + c.path);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.failure, std::nullopt);
        EXPECT_EQ(outcome.status, c.followed ? 200 : 302);
        EXPECT_EQ(outcome.body, c.followed ? "final" : "");
        // A followed redirect takes two handshakes, one for the 302 and one for "/final"; a
        // refused one stops after the first.
        EXPECT_EQ(server.handshakes() - handshakesBefore, c.followed ? 2 : 1);
    }
    EXPECT_EQ(plain.requestCount(), 0u);
    EXPECT_EQ(other.handshakes(), 0);
}

} // namespace
