#pragma once
// Fetches the contents of one URL into memory over the platform's URL
// loading on the main run loop, and tells a delegate the progress, the
// suggested file name, the finished data or a failure. Each helper carries a
// caller-chosen download id so one delegate can tell several helpers apart.
//
// Only http and https are fetched; a download has an idle timeout, a total
// deadline, a lowest rate and a size cap (on the decoded bytes), follows redirects only to the same scheme (and
// from https only to the same host), and only a complete 200 answer counts as data (and, when a destination
// path is set, is written there atomically). An answer without a length is
// accepted; its progress is then unknown and not reported. Each start
// installs the process's shared URL cache (platform::UrlCache), which every
// URL request of the default cache policy uses from then on.
//
// Main thread only. The caller owns the helper (std::shared_ptr) until a final
// callback arrives; a delegate may drop it from inside a callback.

#include "platform/core/Value.h"
#include "platform/net/UrlConnection.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class DownloadHelper;

// Every operation is optional; each receives the helper first.
class DownloadHelperDelegate {
public:
    virtual ~DownloadHelperDelegate() = default;

    virtual void didReceiveData(DownloadHelper& helper, const platform::Data& data) { }
    virtual void didReceiveFilename(DownloadHelper& helper, const std::string& filename) { }
    virtual void dataDownloadFailed(DownloadHelper& helper, const std::string& reason) { }
    // The received fraction, 0.0 to 1.0.
    virtual void dataDownloadAtPercent(DownloadHelper& helper, float fraction) { }
};

class DownloadHelper final : public platform::UrlConnectionDelegate,
                             public std::enable_shared_from_this<DownloadHelper> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // An image or picture; a directory package sets its own larger cap.
    static constexpr std::size_t kDefaultMaxBytes = 10 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeout { 20000 };
    // However steadily it arrives, a download ends after this, or when it
    // brings fewer than kLowestRate bytes a second over a kRateWindow.
    static constexpr std::chrono::milliseconds kTotalDeadline { 60000 };
    static constexpr std::size_t kLowestRate = 1024;
    static constexpr std::chrono::milliseconds kRateWindow { 20000 };
    // The process's shared URL cache that start installs.
    static constexpr std::size_t kSharedCacheMemoryBytes = 1048576;
    static constexpr std::size_t kSharedCacheDiskBytes = 10485760;

    static std::shared_ptr<DownloadHelper> initWithUrl(std::string urlString);
    DownloadHelper(Passkey, std::string urlString);
    ~DownloadHelper() override;

    DownloadHelper(const DownloadHelper&) = delete;
    DownloadHelper& operator=(const DownloadHelper&) = delete;

    // Begins the download. A URL that cannot be fetched fails at once, inside
    // this call.
    void start();
    // Drops data, response, connection, address and download id; the
    // delegate stays.
    void cleanup();

    const std::string& urlString() const { return m_urlString; }
    void setUrlString(std::string urlString) { m_urlString = std::move(urlString); }
    const std::shared_ptr<DownloadHelperDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<DownloadHelperDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::string& downloadID() const { return m_downloadID; }
    void setDownloadID(std::string downloadID) { m_downloadID = std::move(downloadID); }
    // HTTP Basic credentials, given only to an https server that asks for
    // them at the helper's own address.
    void setUsername(std::string username) { m_username = std::move(username); }
    void setPassword(std::string password) { m_password = std::move(password); }

    bool isDownloading() const { return m_isDownloading; }
    const platform::Data& data() const { return m_data; }
    const std::optional<platform::UrlResponse>& response() const { return m_response; }

    // Larger answers fail and deliver nothing.
    std::size_t maxBytes() const { return m_maxBytes; }
    // Whether the last run failed for an answer larger than maxBytes.
    bool answerTooLarge() const { return m_answerTooLarge; }
    // Body bytes the last run brought, kept after it ended (a cut body's too).
    std::size_t bytesBrought() const { return m_bytesBrought; }
    void setMaxBytes(std::size_t maxBytes) { m_maxBytes = maxBytes; }
    // Longest time without progress.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // When not empty, a complete 200 answer is written to this file
    // (replaced atomically, mode 0600) before the data is delivered.
    const std::string& destinationPath() const { return m_destinationPath; }
    void setDestinationPath(std::string path) { m_destinationPath = std::move(path); }

    // The process's shared helper, made on first use.
    static const std::shared_ptr<DownloadHelper>& sharedInstance();
    // Starts the shared helper on `urlString`, unless it is busy: then its
    // delegate hears of a failure with the empty text and the running
    // download goes on.
    static void download(std::string urlString);
    // Stops the shared helper's download, so the next download can start.
    static void cancel();

    // Whether Basic credentials may answer a challenge from `challengeUrl`
    // for a download of `originalUrl`: both https, same host and port.
    static bool mayAnswerBasicChallenge(const std::string& originalUrl, const std::string& challengeUrl);

    // URL loading.
    void connectionDidReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response) override;
    void connectionDidReceiveData(platform::UrlConnection&, const platform::Data& chunk) override;
    void connectionDidFinishLoading(platform::UrlConnection&) override;
    void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError& error) override;

private:
    void connect(const std::string& url, bool withCredentials);
    bool answerChallenge(const platform::UrlResponse& response);
    // Reports `reason` and ends the running download.
    void abandon(const std::string& reason);
    void abandonTooLarge();
    // Cleans up unless the delegate began a new download from its callback.
    void finishRun(std::uint64_t run);
    template <class Call>
    void callback(Call call);

    std::string m_urlString;
    std::unique_ptr<platform::UrlConnection> m_urlconnection;
    std::optional<platform::UrlResponse> m_response;
    platform::Data m_data;
    std::shared_ptr<DownloadHelperDelegate> m_delegate;
    bool m_isDownloading { false };
    std::string m_username;
    std::string m_password;
    std::string m_downloadID;

    std::size_t m_maxBytes { kDefaultMaxBytes };
    std::chrono::milliseconds m_timeout { kDefaultTimeout };
    std::string m_destinationPath;
    std::int64_t m_expectedLength { -1 };
    bool m_sentCredentials { false };
    bool m_answerTooLarge { false };
    std::size_t m_bytesBrought { 0 };
    std::uint64_t m_run { 0 }; // counts starts, so a callback can see a restart
};

// A delegate that reports to an owner it must not keep alive: the owner holds
// the helper. Main thread.
template <class Owner>
class WeakDownloadDelegate final : public DownloadHelperDelegate {
public:
    explicit WeakDownloadDelegate(std::weak_ptr<Owner> owner) : m_owner(std::move(owner)) { }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data) override
    {
        if (auto owner = m_owner.lock())
            owner->didReceiveData(helper, data);
    }
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason) override
    {
        if (auto owner = m_owner.lock())
            owner->dataDownloadFailed(helper, reason);
    }

private:
    std::weak_ptr<Owner> m_owner;
};
