#include "platform/net/UrlConnection.h"

#include "tests/platform/net/TlsServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::UrlConnection;

struct Outcome : platform::UrlConnectionDelegate {
    void connectionDidReceiveData(UrlConnection&, const platform::Data& chunk) override
    {
        body.append(chunk.begin(), chunk.end());
    }
    void connectionDidFinishLoading(UrlConnection&) override { finished = true; }
    void connectionDidFailWithError(UrlConnection&, const platform::UrlError& error) override { failure = error.code; }

    bool ended() const { return finished || failure; }

    std::string body;
    bool finished { false };
    std::optional<int> failure;
};

class UrlConnectionTlsTest : public testing::Test {
protected:
    void TearDown() override { UrlConnection::clearTrustAnchorsForTesting(); }

    Outcome fetch(const std::string& url)
    {
        Outcome outcome;
        UrlConnection connection({ .url = url }, &outcome);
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
    EXPECT_EQ(fetch(url).failure, 60);
}

} // namespace
