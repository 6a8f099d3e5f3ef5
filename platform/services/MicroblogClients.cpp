/*
 * Posts forms to one configured service address and turns the answers into reports for a delegate
 * or a one-time completion. MicroblogConnection gathers the answer from a UrlConnection.
 * MicroblogEngine wraps it in completions that read JSON and keeps the token and its end in the
 * shared keychain, while MicroblogOAuthClient hands the connection to its caller and passes
 * answers on unread. A missing address travels as an empty url down to start, which turns it into
 * a failure on a later run loop pass. Engines and connections refer to themselves through shared
 * pointers, so they must be held by one before they start work.
 */
#include "platform/services/MicroblogClients.h"

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Crypto.h"
#include "platform/security/Keychain.h"
#include "platform/services/JsonObject.h"
#include "platform/services/ServiceSetting.h"
#include "platform/text/QueryBuilder.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {

namespace {

// The same cap a picture download has.
constexpr std::size_t kMaxPictureBytes = 10 * 1024 * 1024;

// Null when the text was no object or has no such member. The pointer leads into the object, so it
// is good only as long as that object lives.
const Json::Value* member(const std::optional<Json::Value>& object, std::string_view name)
{
    return object ? object->find(name.data(), name.data() + name.size()) : nullptr;
}

// The status 0 that stands for no answer falls outside the range and counts as a failure.
bool succeeded(int status)
{
    return status >= 200 && status <= 299;
}

// Stays empty without a service address, which start takes as the sign to fail. The path must not
// begin with a slash, as the address already ends with one.
std::string endpoint(const char* path)
{
    const std::string base = microblogServiceAddress();
    return base.empty() ? std::string() : base + path;
}

} // namespace

std::string microblogServiceAddress()
{
    std::string address = serviceSetting(kMicroblogServiceSetting, "CORVELA_MICROBLOG_SERVICE");
    // An empty address must stay empty: with a slash added, endpoint would take it for a real one.
    if (!address.empty() && address.back() != '/')
        address += '/';
    return address;
}

// MicroblogConnection

MicroblogConnection::MicroblogConnection(MicroblogConnectionDelegate* delegate)
    : m_delegate(delegate)
{
}

MicroblogConnection::MicroblogConnection(Completion completion)
    : m_completion(std::move(completion))
{
}

MicroblogConnection::~MicroblogConnection() = default;

// The flag also silences a failure already posted to the run loop. Dropping the completion
// releases whatever it captured; one that is running has been moved out of the member, so it may
// call this.
void MicroblogConnection::cancel()
{
    m_cancelled = true;
    m_delegate = nullptr;
    m_completion = {};
    if (m_connection)
        m_connection->cancel();
}

void MicroblogConnection::start(const std::string& url, const std::string& form)
{
    if (url.empty()) {
        // The failure is posted, not reported at once, so the caller has the connection in hand
        // before any report. The weak pointer lets a connection dropped in the meantime go without
        // one.
        std::weak_ptr<MicroblogConnection> weak = weak_from_this();
        RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                self->fail("no service address");
        });
        return;
    }
    UrlRequest request { url, "POST" };
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body.assign(form.begin(), form.end());
    request.maxBodyBytes = kMaxAnswerBytes;
    // The base is private, so the conversion has to happen inside this class; std::make_unique
    // could not do it.
    UrlConnectionDelegate* reports = this;
    m_connection = std::make_unique<UrlConnection>(std::move(request), reports);
    m_connection->start();
}

void MicroblogConnection::connectionDidReceiveResponse(UrlConnection&, const UrlResponse& response)
{
    m_status = response.statusCode;
    // A new response starts the body afresh, so bytes of an earlier one never mix with it.
    m_body.clear();
    if (m_delegate)
        m_delegate->connectionDidReceiveResponse(*this);
}

void MicroblogConnection::connectionDidReceiveData(UrlConnection&, const Data& chunk)
{
    m_body.append(chunk.begin(), chunk.end());
    if (m_delegate)
        m_delegate->connectionDidReceiveData(*this, chunk);
}

void MicroblogConnection::connectionDidFinishLoading(UrlConnection&)
{
    // The report may make its receiver drop the last reference to this connection; this one keeps
    // it alive until the method returns.
    auto keep = shared_from_this();
    if (m_cancelled)
        return;
    // A 403 with a body or an empty 204 is reported as finished, and an empty 500 as failed. A
    // delegate that cares about the status must therefore look at statusCode itself.
    if (m_delegate) {
        // The service's errors come as answers the screen reads; a status
        // without an answer to read is a failed connection.
        if (succeeded(m_status) || !m_body.empty())
            m_delegate->connectionDidFinishLoading(*this);
        else
            m_delegate->connectionDidFailWithError(*this, "HTTP status " + std::to_string(m_status));
        return;
    }
    // Emptying the member first means the completion runs at most once, and that cancel, called
    // from inside it, does not destroy the function being run.
    if (auto completion = std::exchange(m_completion, {}))
        completion(m_status, m_body);
}

void MicroblogConnection::connectionDidFailWithError(UrlConnection&, const UrlError& error)
{
    fail(error.description);
}

// The shared end of transport failures and of a missing address. Only a delegate learns the
// reason; a completion gets status 0 and an empty body.
void MicroblogConnection::fail(const std::string& reason)
{
    auto keep = shared_from_this();
    if (m_cancelled)
        return;
    if (m_delegate) {
        m_delegate->connectionDidFailWithError(*this, reason);
        return;
    }
    if (auto completion = std::exchange(m_completion, {}))
        completion(0, {});
}

// MicroblogEngine

std::vector<std::string>& MicroblogEngine::calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void MicroblogEngine::reset()
{
    calls().clear();
}

MicroblogEngine::MicroblogEngine(const std::string& appKey, const std::string& appSecret)
    : m_appKey(appKey)
    , m_appSecret(appSecret)
    , m_hasCredentials(!appKey.empty() && !appSecret.empty())
{
    calls().push_back("create");
}

// Ends the requests still under way. Their completions hold the engine weakly, so they do not keep
// it from being destroyed.
MicroblogEngine::~MicroblogEngine()
{
    if (m_logIn)
        m_logIn->cancel();
    for (auto& send : m_sends)
        send->cancel();
}

void MicroblogEngine::setRedirectURI(std::string uri)
{
    calls().push_back("setRedirectURI");
    m_redirectURI = std::move(uri);
}

// Only the call is recorded. The pointer is not kept, so the screen's lifetime does not matter
// here.
void MicroblogEngine::setRootViewController(const void*)
{
    calls().push_back("setRootViewController");
}

void MicroblogEngine::setDelegate(MicroblogEngineDelegate* delegate)
{
    calls().push_back(delegate ? "setDelegate" : "clearDelegate");
    // Not owned: a delegate that goes away before the engine has to be cleared with null first.
    m_delegate = delegate;
}

void MicroblogEngine::setIsUserExclusive(bool exclusive)
{
    calls().push_back("setIsUserExclusive");
    m_userExclusive = exclusive;
}

// A missing and an empty token both count as logged out. The token's end is not looked at, so an
// expired token still answers true; isAuthorizeExpired covers that.
bool MicroblogEngine::isLoggedIn()
{
    calls().push_back("isLoggedIn");
    return !Keychain::shared().get(kAccessTokenItem).value_or("").empty();
}

bool MicroblogEngine::isAuthorizeExpired()
{
    calls().push_back("isAuthorizeExpired");
    const std::string end = Keychain::shared().get(kExpiryItem).value_or("");
    char* stop = nullptr;
    const double until = std::strtod(end.c_str(), &stop);
    // The whole text must be one finite number. "12abc" stops at the "a", and "inf" or "nan" parse
    // but are not finite, so all of these count as expired.
    if (end.empty() || !stop || *stop != '\0' || !std::isfinite(until))
        return true;
    // The very moment of the end already counts as expired.
    return until <= Clock::now();
}

void MicroblogEngine::logIn()
{
    calls().push_back("logIn");
    // A second log-in replaces the first, whose outcome is then never reported.
    if (m_logIn)
        m_logIn->cancel();
    m_pageShown = true;
    // The engine owns the connection and the connection owns this completion, so a strong pointer
    // here would keep both alive forever.
    std::weak_ptr<MicroblogEngine> weak = weak_from_this();
    m_logIn = std::make_shared<MicroblogConnection>([weak](int status, const std::string& body) {
        if (auto self = weak.lock())
            self->finishLogIn(status, body);
    });
    const std::string form = text::QueryBuilder { { "client_id", m_appKey }, { "client_secret", m_appSecret },
                                                  { "redirect_uri", m_redirectURI },
                                                  { "grant_type", "authorization_code" } }
                                 .str();
    // Without both credentials the url is left empty, so the log-in fails on a later pass without
    // a request being sent.
    m_logIn->start(m_hasCredentials ? endpoint("oauth2/access_token") : std::string(), form);
}

void MicroblogEngine::finishLogIn(int status, const std::string& body)
{
    // The delegate may let go of the engine during its report, and the engine is still needed
    // until the end.
    auto keep = shared_from_this();
    // The connection calling this holds itself alive, so `body`, which may be its member, outlives
    // the reset. Clearing the state before the report lets the delegate start a new log-in from
    // inside it.
    m_logIn.reset();
    m_pageShown = false;
    const auto answer = services::readJsonObject(body);
    const Json::Value* token = member(answer, "access_token");
    const Json::Value* lifetime = member(answer, "expires_in");
    bool stored = false;
    // A lifetime sent as text, such as "3600", is refused, as is one of zero or less; the log-in
    // then counts as failed.
    if (succeeded(status) && token && token->isString() && !token->asString().empty() && lifetime
        && lifetime->isNumeric() && lifetime->asDouble() > 0) {
        auto& keychain = Keychain::shared();
        // The cap comes before the cast, because a huge lifetime would not fit a long long. With
        // the clock at 1000.5 and a lifetime of 3600 the stored end is "4600".
        const long long until = static_cast<long long>(Clock::now() + std::min(lifetime->asDouble(), 1e9));
        // The log-in is reported as done only when both items were stored; the end is not written
        // if the token could not be.
        stored = keychain.set(kAccessTokenItem, token->asString()) && keychain.set(kExpiryItem, std::to_string(until));
    }
    // Without a delegate the token is still kept; only the report is left out.
    MicroblogEngineDelegate* delegate = m_delegate;
    if (!delegate)
        return;
    // Read whatever the HTTP status was, since OAuth errors usually come with a 4xx. After a
    // transport failure there is no object, so this is null and the log-in is reported as failed.
    const Json::Value* error = member(answer, "error");
    if (stored)
        delegate->engineDidLogIn(*this);
    else if (error && error->isString() && error->asString() == "access_denied")
        delegate->engineDidCancelAuthorization(*this);
    else
        delegate->engineDidFailToLogIn(*this);
}

void MicroblogEngine::closeAuthorizePage()
{
    calls().push_back("closeAuthorizePage");
    m_pageShown = false;
    // The move empties the member, so the engine holds no request by the time this one is
    // cancelled.
    if (auto request = std::move(m_logIn))
        request->cancel();
}

// Several posts can be under way at once; each has its own connection in m_sends and removes it
// when it ends.
void MicroblogEngine::sendWeiBoWithTextImage(const std::string& text, std::optional<Data> picture)
{
    calls().push_back("sendWeibo");
    std::weak_ptr<MicroblogEngine> weak = weak_from_this();
    // The connection's own place in the list, known once it is made.
    auto slot = std::make_shared<const MicroblogConnection*>(nullptr);
    auto send = std::make_shared<MicroblogConnection>([weak, slot](int status, const std::string& body) {
        auto self = weak.lock();
        if (!self)
            return;
        // Done before the report, so the finished post is off the list even when there is no
        // delegate. The connection stays alive through its own reference until the completion
        // returns.
        std::erase_if(self->m_sends, [&](const auto& s) { return s.get() == *slot; });
        const auto answer = services::readJsonObject(body);
        const Json::Value* id = member(answer, "id");
        // The id may be a number or a non-empty text. A 2xx answer without one is reported as a
        // failure.
        const bool sent = succeeded(status) && id && (id->isNumeric() || (id->isString() && !id->asString().empty()));
        if (!self->m_delegate)
            return;
        if (sent)
            self->m_delegate->engineDidSendWeibo(*self);
        else
            self->m_delegate->engineDidFailToSendWeibo(*self);
    });
    // With no token kept the field is sent empty, and the service's answer decides the outcome.
    text::QueryBuilder form { { "access_token", Keychain::shared().get(kAccessTokenItem).value_or("") },
                              { "status", text } };
    // The limit applies to the raw bytes; Base64 makes them about a third longer. An empty or
    // larger picture is left out and the text is posted without it.
    if (picture && !picture->empty() && picture->size() <= kMaxPictureBytes)
        form.add("pic", Crypto::base64Encode(std::string_view(reinterpret_cast<const char*>(picture->data()), picture->size())));
    *slot = send.get();
    // Listed before the start, because the list is what keeps the connection alive after this
    // method returns.
    m_sends.push_back(send);
    send->start(endpoint("2/statuses/update.json"), form.str());
}

// MicroblogOAuthClient

std::vector<std::string>& MicroblogOAuthClient::calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void MicroblogOAuthClient::reset()
{
    calls().clear();
}

namespace {

// Turns each status outside 2xx, including the 0 of a failed connection, into no answer. A 2xx
// body is passed on as it is, even when empty. The returned pointer is the only lasting owner of
// the connection, so dropping it ends the request without an answer.
std::shared_ptr<MicroblogConnection> tokenRequest(const char* path, const std::string& form,
                                                  MicroblogOAuthClient::TokenAnswer answer)
{
    auto connection = std::make_shared<MicroblogConnection>(
        [answer = std::move(answer)](int status, const std::string& body) {
            if (succeeded(status))
                answer(body);
            else
                answer(std::nullopt);
        });
    connection->start(endpoint(path), form);
    return connection;
}

} // namespace

std::shared_ptr<MicroblogConnection> MicroblogOAuthClient::getRequestToken(const std::string& consumerKey,
                                                                           const std::string& consumerSecret,
                                                                           TokenAnswer answer)
{
    calls().push_back("getRequestToken");
    return tokenRequest("oauth/request_token",
                        text::QueryBuilder { { "oauth_consumer_key", consumerKey },
                                             { "oauth_consumer_secret", consumerSecret } }
                            .str(),
                        std::move(answer));
}

// The second step of the exchange: the request token, its secret and the verifier are sent
// together for an access token, along the same path as getRequestToken.
std::shared_ptr<MicroblogConnection> MicroblogOAuthClient::getAccessToken(const std::string& consumerKey,
                                                                          const std::string& consumerSecret,
                                                                          const std::string& requestKey,
                                                                          const std::string& requestSecret,
                                                                          const std::string& verifier,
                                                                          TokenAnswer answer)
{
    calls().push_back("getAccessToken");
    return tokenRequest("oauth/access_token",
                        text::QueryBuilder { { "oauth_consumer_key", consumerKey },
                                             { "oauth_consumer_secret", consumerSecret },
                                             { "oauth_token", requestKey },
                                             { "oauth_token_secret", requestSecret },
                                             { "oauth_verifier", verifier } }
                            .str(),
                        std::move(answer));
}

std::shared_ptr<MicroblogConnection> MicroblogOAuthClient::publishMsg(const std::string& consumerKey,
                                                                      const std::string& consumerSecret,
                                                                      const std::string& tokenKey,
                                                                      const std::string& tokenSecret,
                                                                      const std::string& text,
                                                                      const std::string& imagePath,
                                                                      const std::string& format,
                                                                      MicroblogConnectionDelegate* delegate)
{
    calls().push_back("publishMsg");
    text::QueryBuilder form { { "oauth_consumer_key", consumerKey }, { "oauth_consumer_secret", consumerSecret },
                              { "oauth_token", tokenKey },           { "oauth_token_secret", tokenSecret },
                              { "content", text },                   { "format", format } };
    // An empty file or one over the limit is treated like an unreadable one: the field is left out
    // and the post goes ahead.
    if (!imagePath.empty())
        if (auto bytes = Files::read(imagePath); bytes && !bytes->empty() && bytes->size() <= kMaxPictureBytes)
            form.add("pic", Crypto::base64Encode(*bytes));
    // The delegate receives the connection's reports directly, with no check of the answer in
    // between. It is not owned, so it must outlive the connection or cancel it first.
    auto connection = std::make_shared<MicroblogConnection>(delegate);
    connection->start(endpoint("t/add_pic"), form.str());
    return connection;
}

} // namespace platform
