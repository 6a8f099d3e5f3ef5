#include "platform/services/MicroblogClients.h"

#include "platform/core/RunLoop.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

MicroblogEngine::Script freshEngineScript()
{
    MicroblogEngine::Script script;
    const char* loggedIn = std::getenv("CORVELA_MICROBLOG_LOGGED_IN");
    script.loggedIn = loggedIn && std::strcmp(loggedIn, "1") == 0;
    return script;
}

} // namespace

MicroblogEngine::Script& MicroblogEngine::script()
{
    static Script script = freshEngineScript();
    return script;
}

std::vector<std::string>& MicroblogEngine::calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<MicroblogEngine::Post>& MicroblogEngine::posts()
{
    static std::vector<Post> posts;
    return posts;
}

void MicroblogEngine::reset()
{
    script() = freshEngineScript();
    calls().clear();
    posts().clear();
}

MicroblogEngine::MicroblogEngine(const std::string& appKey, const std::string& appSecret)
    : m_hasCredentials(!appKey.empty() && !appSecret.empty())
{
    calls().push_back("create");
}

void MicroblogEngine::setRedirectURI(std::string uri)
{
    calls().push_back("setRedirectURI");
    m_redirectURI = std::move(uri);
}

void MicroblogEngine::setRootViewController(const void*)
{
    calls().push_back("setRootViewController");
}

void MicroblogEngine::setDelegate(MicroblogEngineDelegate* delegate)
{
    calls().push_back(delegate ? "setDelegate" : "clearDelegate");
    m_delegate = delegate;
}

void MicroblogEngine::setIsUserExclusive(bool exclusive)
{
    calls().push_back("setIsUserExclusive");
    m_userExclusive = exclusive;
}

bool MicroblogEngine::isLoggedIn()
{
    calls().push_back("isLoggedIn");
    return script().loggedIn;
}

bool MicroblogEngine::isAuthorizeExpired()
{
    calls().push_back("isAuthorizeExpired");
    return script().expired;
}

void MicroblogEngine::logIn()
{
    calls().push_back("logIn");
    m_pageShown = true;
    std::weak_ptr<MicroblogEngine> weak = weak_from_this();
    const MicroblogLogIn outcome = script().logIn;
    RunLoop::main().post([weak, outcome] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_pageShown = false;
        if (outcome == MicroblogLogIn::Succeeded) {
            script().loggedIn = true;
            script().expired = false;
        }
        MicroblogEngineDelegate* delegate = self->m_delegate;
        if (!delegate)
            return;
        switch (outcome) {
        case MicroblogLogIn::Succeeded:
            delegate->engineDidLogIn(*self);
            break;
        case MicroblogLogIn::Failed:
            delegate->engineDidFailToLogIn(*self);
            break;
        case MicroblogLogIn::Cancelled:
            delegate->engineDidCancelAuthorization(*self);
            break;
        }
    });
}

void MicroblogEngine::closeAuthorizePage()
{
    calls().push_back("closeAuthorizePage");
    m_pageShown = false;
}

void MicroblogEngine::sendWeiBoWithTextImage(const std::string& text, std::optional<Data> picture)
{
    calls().push_back("sendWeibo");
    posts().push_back({ text, std::move(picture) });
    std::weak_ptr<MicroblogEngine> weak = weak_from_this();
    const bool succeeds = script().sendSucceeds;
    RunLoop::main().post([weak, succeeds] {
        auto self = weak.lock();
        if (!self || !self->m_delegate)
            return;
        if (succeeds)
            self->m_delegate->engineDidSendWeibo(*self);
        else
            self->m_delegate->engineDidFailToSendWeibo(*self);
    });
}

MicroblogConnection::MicroblogConnection(MicroblogConnectionDelegate* delegate)
    : m_delegate(delegate)
{
}

void MicroblogConnection::start(std::optional<std::string> reply)
{
    std::weak_ptr<MicroblogConnection> weak = weak_from_this();
    RunLoop::main().post([weak, reply = std::move(reply)] {
        auto self = weak.lock();
        if (!self || !self->m_delegate)
            return;
        if (!reply) {
            self->m_delegate->connectionDidFailWithError(*self, "the connection failed");
            return;
        }
        self->m_delegate->connectionDidReceiveResponse(*self);
        // The bytes come in two pieces, as a reply may.
        const std::size_t half = reply->size() / 2;
        for (auto [from, to] : { std::pair { std::size_t(0), half }, std::pair { half, reply->size() } }) {
            if (!self->m_delegate)
                return;
            if (to > from)
                self->m_delegate->connectionDidReceiveData(*self, Data(reply->begin() + from, reply->begin() + to));
        }
        if (self->m_delegate)
            self->m_delegate->connectionDidFinishLoading(*self);
    });
}

MicroblogOAuthClient::Script& MicroblogOAuthClient::script()
{
    static Script script;
    return script;
}

std::vector<std::string>& MicroblogOAuthClient::calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<MicroblogOAuthClient::Publish>& MicroblogOAuthClient::publishes()
{
    static std::vector<Publish> publishes;
    return publishes;
}

std::vector<MicroblogOAuthClient::AccessRequest>& MicroblogOAuthClient::accessRequests()
{
    static std::vector<AccessRequest> requests;
    return requests;
}

void MicroblogOAuthClient::reset()
{
    script() = Script {};
    calls().clear();
    publishes().clear();
    accessRequests().clear();
}

std::string MicroblogOAuthClient::getRequestToken(const std::string&, const std::string&)
{
    calls().push_back("getRequestToken");
    return script().requestToken;
}

std::string MicroblogOAuthClient::getAccessToken(const std::string&, const std::string&, const std::string& requestKey,
                                                 const std::string&, const std::string& verifier)
{
    calls().push_back("getAccessToken");
    accessRequests().push_back({ requestKey, verifier });
    return script().accessToken;
}

std::shared_ptr<MicroblogConnection> MicroblogOAuthClient::publishMsg(const std::string&, const std::string&,
                                                                      const std::string& tokenKey, const std::string&,
                                                                      const std::string& text,
                                                                      const std::string& imagePath,
                                                                      const std::string& format,
                                                                      MicroblogConnectionDelegate* delegate)
{
    calls().push_back("publishMsg");
    publishes().push_back({ tokenKey, text, imagePath, format });
    auto connection = std::make_shared<MicroblogConnection>(delegate);
    connection->start(script().publishReply);
    return connection;
}

} // namespace platform
