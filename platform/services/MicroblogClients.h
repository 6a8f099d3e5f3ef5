#pragma once
// Stand-ins for the client libraries of the two microblog services the
// sharing screen posts to. They offer only what the screen calls and speak
// HTTP (form posts through the platform's URL loading) to the service
// address, a setting ("kMicroblogServiceAddress" in the user defaults, else
// CORVELA_MICROBLOG_SERVICE): what the service answers is what they report.
// With no service address every log-in, token request and post fails. Every
// call is recorded by name (credentials never). Reports arrive on a later
// pass of the main run loop, never after their client or connection is
// gone. Main thread only.

#include "platform/core/Value.h"
#include "platform/net/UrlConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class MicroblogEngine;

// What the first service's client reports; other reports are not made.
class MicroblogEngineDelegate {
public:
    virtual ~MicroblogEngineDelegate() = default;
    virtual void engineDidLogIn(MicroblogEngine&) { }
    virtual void engineDidFailToLogIn(MicroblogEngine&) { }
    virtual void engineDidCancelAuthorization(MicroblogEngine&) { }
    virtual void engineDidSendWeibo(MicroblogEngine&) { }
    virtual void engineDidFailToSendWeibo(MicroblogEngine&) { }
};

// The service address setting, "" when there is none; it ends with "/".
std::string microblogServiceAddress();
inline constexpr const char* kMicroblogServiceSetting = "kMicroblogServiceAddress";

class MicroblogConnection;

// The first service (OAuth 2.0): the client keeps its own authorization (the
// access token and its end, in the keychain) and asks the service for it
// while "its authorization page" is shown.
class MicroblogEngine : public std::enable_shared_from_this<MicroblogEngine> {
public:
    // The keychain items of its authorization.
    static constexpr const char* kAccessTokenItem = "kMicroblogEngineAccessToken";
    static constexpr const char* kExpiryItem = "kMicroblogEngineExpiry";

    // Every call of every client, oldest first ("logIn", "sendWeibo", ...).
    static std::vector<std::string>& calls();
    // Forgets the calls (test isolation).
    static void reset();

    // REQUIRES: held by a std::shared_ptr before logIn or sendWeibo.
    MicroblogEngine(const std::string& appKey, const std::string& appSecret);
    ~MicroblogEngine();
    MicroblogEngine(const MicroblogEngine&) = delete;
    MicroblogEngine& operator=(const MicroblogEngine&) = delete;

    void setRedirectURI(std::string uri);
    const std::string& redirectURI() const { return m_redirectURI; }
    // The screen the authorization page is shown over; not owned.
    void setRootViewController(const void* screen);
    void setDelegate(MicroblogEngineDelegate* delegate);
    MicroblogEngineDelegate* delegate() const { return m_delegate; }
    void setIsUserExclusive(bool exclusive);
    bool isUserExclusive() const { return m_userExclusive; }

    // An access token is kept.
    bool isLoggedIn();
    // The kept token's end has passed (or is unknown).
    bool isAuthorizeExpired();
    // Shows the authorization page and asks the service for an access
    // token; the outcome comes to the delegate: a token (kept), the
    // service's "access_denied" (cancelled), anything else (failed).
    void logIn();
    bool isAuthorizePageShown() const { return m_pageShown; }
    // Closes the page; a log-in under way reports nothing.
    void closeAuthorizePage();
    // Posts `text` with a picture's bytes or none; sent when the service
    // answers 2xx with the new post's "id".
    void sendWeiBoWithTextImage(const std::string& text, std::optional<Data> picture);

    // Whether the client was made with non-empty credentials.
    bool hasCredentials() const { return m_hasCredentials; }

private:
    void finishLogIn(int status, const std::string& body);

    std::string m_appKey;
    std::string m_appSecret;
    MicroblogEngineDelegate* m_delegate { nullptr };
    std::string m_redirectURI;
    bool m_userExclusive { false };
    bool m_pageShown { false };
    bool m_hasCredentials { false };
    std::shared_ptr<MicroblogConnection> m_logIn;
    std::vector<std::shared_ptr<MicroblogConnection>> m_sends;
};

// What a connection of the second service reports.
class MicroblogConnectionDelegate {
public:
    virtual ~MicroblogConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(MicroblogConnection&) { }
    virtual void connectionDidReceiveData(MicroblogConnection&, const Data&) { }
    virtual void connectionDidFinishLoading(MicroblogConnection&) { }
    virtual void connectionDidFailWithError(MicroblogConnection&, const std::string&) { }
};

// One request to the service under way: it reports the answer's bytes and
// its end, or a failure, to its delegate or to its completion. Neither is
// owned; cancel stops every report.
class MicroblogConnection : public std::enable_shared_from_this<MicroblogConnection>,
                            private UrlConnectionDelegate {
public:
    // The status (0 when no answer came) and the body.
    using Completion = std::function<void(int status, const std::string& body)>;
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

    explicit MicroblogConnection(MicroblogConnectionDelegate* delegate);
    explicit MicroblogConnection(Completion completion);
    ~MicroblogConnection() override;
    MicroblogConnection(const MicroblogConnection&) = delete;
    MicroblogConnection& operator=(const MicroblogConnection&) = delete;

    void cancel();
    MicroblogConnectionDelegate* delegate() const { return m_delegate; }
    // The answer's HTTP status; 0 before one came.
    int statusCode() const { return m_status; }
    // REQUIRES: held by a std::shared_ptr. Posts `form` to `url`; an empty
    // url fails on a later pass.
    void start(const std::string& url, const std::string& form);

private:
    void connectionDidReceiveResponse(UrlConnection&, const UrlResponse& response) override;
    void connectionDidReceiveData(UrlConnection&, const Data& chunk) override;
    void connectionDidFinishLoading(UrlConnection&) override;
    void connectionDidFailWithError(UrlConnection&, const UrlError& error) override;
    void fail(const std::string& reason);

    MicroblogConnectionDelegate* m_delegate { nullptr };
    Completion m_completion;
    bool m_cancelled { false };
    int m_status { 0 };
    std::string m_body;
    std::unique_ptr<UrlConnection> m_connection;
};

// The second service (OAuth 1.0): token answers are URL query texts holding
// "oauth_token" and "oauth_token_secret".
class MicroblogOAuthClient {
public:
    // The answer's text when the service answered 2xx, else none.
    using TokenAnswer = std::function<void(std::optional<std::string>)>;

    static std::vector<std::string>& calls();
    static void reset();

    // Each answers on a later pass while the returned connection is held.
    static std::shared_ptr<MicroblogConnection> getRequestToken(const std::string& consumerKey,
                                                                const std::string& consumerSecret, TokenAnswer answer);
    static std::shared_ptr<MicroblogConnection> getAccessToken(const std::string& consumerKey,
                                                               const std::string& consumerSecret,
                                                               const std::string& requestKey,
                                                               const std::string& requestSecret,
                                                               const std::string& verifier, TokenAnswer answer);
    // Starts a publish whose reports go to `delegate`; the picture file is
    // read now (none when it does not read).
    static std::shared_ptr<MicroblogConnection> publishMsg(const std::string& consumerKey,
                                                           const std::string& consumerSecret,
                                                           const std::string& tokenKey, const std::string& tokenSecret,
                                                           const std::string& text, const std::string& imagePath,
                                                           const std::string& format,
                                                           MicroblogConnectionDelegate* delegate);
};

} // namespace platform
