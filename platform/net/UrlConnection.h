#pragma once
// One HTTP(S) exchange driven by the main run loop, reporting to a delegate:
// the final response (status and headers), the body in chunks, then finish or
// failure. Callbacks arrive on the main loop on a later pass, never from
// inside the call that caused them. Main thread only.

#include "platform/core/Value.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class UrlConnection;

enum class RedirectPolicy {
    // A 3xx answer is the final answer.
    None,
    // Followed only to the same scheme, and from https only to the same host
    // (as written, case aside; no name resolution) and port. A redirect that
    // would send the body again (a 307 or 308 after a POST, any redirect of
    // another method with a body) is not followed. A redirect that is not
    // followed is the final answer, without its body.
    SameScheme,
};

enum class UrlCachePolicy {
    // The process's shared URL cache (UrlCache), when one is installed, with
    // the rules of a private HTTP cache.
    UseSharedCache,
    // The answer comes from the server, and is not kept either: for answers
    // that carry personal data or requests that change state on the server.
    IgnoreLocalCache,
};

inline constexpr std::size_t kDefaultMaxBodyBytes = 10 * 1024 * 1024;

struct UrlRequest {
    std::string url;               // characters a URL cannot hold are percent-encoded before sending
    std::string method { "GET" };  // "GET", "POST", "PUT", "DELETE", "HEAD", ...
    std::vector<std::pair<std::string, std::string>> headers {};
    Data body {};                  // sent when not empty, except with GET and HEAD
    // Longest time without progress (no response yet, or no new data) before
    // the exchange fails; zero means the process default (20 s).
    std::chrono::milliseconds timeout { 0 };
    // The most body bytes the answer may bring, counted after content
    // decoding; a larger answer fails with kUrlErrorTooLarge, and nothing
    // past the cap is delivered or kept.
    std::size_t maxBodyBytes { kDefaultMaxBodyBytes };
    RedirectPolicy redirects { RedirectPolicy::SameScheme };
    UrlCachePolicy cachePolicy { UrlCachePolicy::UseSharedCache };
    // Longest time for the whole exchange, however steady its progress;
    // zero means none. Timed out like the idle timeout (code 28).
    std::chrono::milliseconds deadline { 0 };
    // The fewest bytes a second the exchange must bring, averaged over each
    // rateWindow from its start (fields and body alike); zero means none. A
    // slower one times out (code 28), so a trickle cannot hold it for ever.
    std::size_t lowestRate { 0 };
    std::chrono::milliseconds rateWindow { 20000 };
};

struct UrlResponse {
    int statusCode { 0 };
    // One entry per field name in arrival order; repeated fields are joined
    // with ", ".
    std::vector<std::pair<std::string, std::string>> headers {};
    std::string url; // after redirects

    // Case-insensitive; nullptr when absent.
    const std::string* header(std::string_view name) const;
};

inline constexpr const char* kUrlErrorDomain = "platform.url";
// libcurl's "maximum file size exceeded".
inline constexpr int kUrlErrorTooLarge = 63;

struct UrlError {
    int code { 0 };          // never 0; libcurl's error numbers, 28 for a timeout
    std::string domain { kUrlErrorDomain };
    std::string description;
    std::string failingUrl;
};

class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;

    // Once, for the final response; interim ones (100 Continue, followed
    // redirects) are not reported.
    virtual void connectionDidReceiveResponse(UrlConnection&, const UrlResponse&) {}
    virtual void connectionDidReceiveData(UrlConnection&, const Data& chunk) {}
    virtual void connectionDidFinishLoading(UrlConnection&) {}
    virtual void connectionDidFailWithError(UrlConnection&, const UrlError&) {}
};

class UrlConnection {
public:
    // The delegate is not owned and must outlive the connection or cancel it.
    UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate);
    // Cancels. Safe inside the connection's own callbacks.
    ~UrlConnection();

    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // REQUIRES: not started before. A request that cannot be sent (bad URL,
    // unsupported scheme) fails on a later pass like any other failure.
    void start();
    // No callback arrives after this. Idempotent.
    void cancel();

    const UrlRequest& request() const { return m_request; }

    // Test hooks, process-wide. A timeout of zero restores the default.
    static void setDefaultTimeoutForTesting(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds defaultTimeout();
    // Certificates (PEM file) trusted in addition to the system's; server
    // verification itself always stays on.
    static void addTrustAnchorsForTesting(std::string pemFile);
    static void clearTrustAnchorsForTesting();
    // The most body bytes any one exchange kept since the last reset.
    static std::size_t largestBodyForTesting();
    static void resetLargestBodyForTesting();

private:
    struct Transfer;

    UrlRequest m_request;
    UrlConnectionDelegate* m_delegate { nullptr };
    std::shared_ptr<Transfer> m_transfer;
};

} // namespace platform
