#pragma once
// Stand-ins for the client libraries of the two microblog services the
// sharing screen posts to. They offer only what the screen calls, record
// every call (credentials are never recorded), and answer from a script that
// a test or a run sets. Answers that arrive later on the phone arrive on a
// later pass of the main run loop here, and never after their client or
// connection is gone. Main thread only.

#include "platform/core/Value.h"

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

enum class MicroblogLogIn { Succeeded, Failed, Cancelled };

// The first service (OAuth 2.0): the client keeps its own authorization and
// shows its own authorization page while logging in.
class MicroblogEngine : public std::enable_shared_from_this<MicroblogEngine> {
public:
    struct Script {
        bool loggedIn { false };
        bool expired { false };
        MicroblogLogIn logIn { MicroblogLogIn::Succeeded };
        bool sendSucceeds { true };
    };
    // One sent post as the service received it.
    struct Post {
        std::string text;
        std::optional<Data> picture;
    };
    // The script every client follows; the environment variable
    // CORVELA_MICROBLOG_LOGGED_IN=1 starts a run logged in.
    static Script& script();
    // Every call of every client, oldest first ("logIn", "sendWeibo", ...).
    static std::vector<std::string>& calls();
    static std::vector<Post>& posts();
    // Back to a fresh script with nothing recorded (test isolation).
    static void reset();

    // REQUIRES: held by a std::shared_ptr before logIn or sendWeibo.
    MicroblogEngine(const std::string& appKey, const std::string& appSecret);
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

    bool isLoggedIn();
    bool isAuthorizeExpired();
    // Shows the authorization page; the outcome comes to the delegate.
    void logIn();
    bool isAuthorizePageShown() const { return m_pageShown; }
    void closeAuthorizePage();
    // Sends `text` with a picture's bytes or none; the outcome comes to the
    // delegate.
    void sendWeiBoWithTextImage(const std::string& text, std::optional<Data> picture);

    // Whether the client was made with non-empty credentials.
    bool hasCredentials() const { return m_hasCredentials; }

private:
    MicroblogEngineDelegate* m_delegate { nullptr };
    std::string m_redirectURI;
    bool m_userExclusive { false };
    bool m_pageShown { false };
    bool m_hasCredentials { false };
};

class MicroblogConnection;

// What a publish connection of the second service reports.
class MicroblogConnectionDelegate {
public:
    virtual ~MicroblogConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(MicroblogConnection&) { }
    virtual void connectionDidReceiveData(MicroblogConnection&, const Data&) { }
    virtual void connectionDidFinishLoading(MicroblogConnection&) { }
    virtual void connectionDidFailWithError(MicroblogConnection&, const std::string&) { }
};

// A publish under way: it reports the reply's bytes and its end, or a
// failure. Its delegate is not owned; cancel stops every report.
class MicroblogConnection : public std::enable_shared_from_this<MicroblogConnection> {
public:
    explicit MicroblogConnection(MicroblogConnectionDelegate* delegate);
    void cancel() { m_delegate = nullptr; }
    MicroblogConnectionDelegate* delegate() const { return m_delegate; }
    // REQUIRES: held by a std::shared_ptr. Schedules the reports.
    void start(std::optional<std::string> reply);

private:
    MicroblogConnectionDelegate* m_delegate;
};

// The second service (OAuth 1.0): token answers are URL query texts holding
// "oauth_token" and "oauth_token_secret".
class MicroblogOAuthClient {
public:
    struct Script {
        std::string requestToken { "oauth_token=request-key&oauth_token_secret=request-secret" };
        std::string accessToken { "oauth_token=access-key&oauth_token_secret=access-secret" };
        // The reply's bytes, or none for a failed connection.
        std::optional<std::string> publishReply { std::string(R"({"errcode":0,"msg":"ok"})") };
    };
    struct Publish {
        std::string tokenKey;
        std::string text;
        std::string imagePath;
        std::string format;
    };
    struct AccessRequest {
        std::string requestKey;
        std::string verifier;
    };
    static Script& script();
    static std::vector<std::string>& calls();
    static std::vector<Publish>& publishes();
    static std::vector<AccessRequest>& accessRequests();
    static void reset();

    static std::string getRequestToken(const std::string& consumerKey, const std::string& consumerSecret);
    static std::string getAccessToken(const std::string& consumerKey, const std::string& consumerSecret,
                                      const std::string& requestKey, const std::string& requestSecret,
                                      const std::string& verifier);
    // Starts a publish whose reports go to `delegate`.
    static std::shared_ptr<MicroblogConnection> publishMsg(const std::string& consumerKey,
                                                           const std::string& consumerSecret,
                                                           const std::string& tokenKey, const std::string& tokenSecret,
                                                           const std::string& text, const std::string& imagePath,
                                                           const std::string& format,
                                                           MicroblogConnectionDelegate* delegate);
};

} // namespace platform
