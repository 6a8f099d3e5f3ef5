/*
 * Builds the share screen, gets the user authorized with the chosen service, then sends the
 * editor's text and the picture. The factory fills the fields, loadView lays out the views from
 * them, and viewDidLoad starts the login of the service given by m_weibotype. Both logins end in
 * showReady, which brings back the send button they hid. A tap runs startPosting, and the delegate
 * callbacks of the service in use run endPosting. The picture is decoded beside all this, so a
 * post can start before its outcome is known.
 */
#include "app/share/WeiBoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"
#include "platform/security/Keychain.h"
#include "platform/services/ServiceSetting.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TextView.h"
#include "platform/text/AsciiCase.h"

#include <json/json.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kLoggedInText = "登录成功！";
constexpr const char* kLogInFailedText = "登录失败！";
constexpr const char* kEngineSentText = "发送成功！";
constexpr const char* kEngineFailedText = "发送失败！";
// These differ from the engine's texts in punctuation: an ASCII exclamation mark here, and none in
// the failure text, where the engine's have a full-width one.
constexpr const char* kPageSentText = "发送成功!";
constexpr const char* kPageFailedText = "发送失败";

// Login outcomes are shown at the bottom edge, outcomes of a post at the top one through
// toastAtTop.
void toastAtBottom(const std::string& text)
{
    Utility::showToast({ text, Utility::Toast::Edge::Bottom, 60, 1.5 });
}

void toastAtTop(const std::string& text)
{
    Utility::showToast({ text, Utility::Toast::Edge::Top, 70, 1.5 });
}

// A setting that is present but empty counts as absent, so the result is empty only if the
// placeholder is.
std::string settingOr(const char* key, const char* variable, const char* placeholder)
{
    std::string value = platform::serviceSetting(key, variable);
    return value.empty() ? std::string(placeholder) : value;
}

// Keeps empty pieces, which queryValue counts on: "a=" split at "=" gives "a" and "", "a=b=c"
// gives three pieces, and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return pieces;
        from = at + 1;
    }
}

// A missing item and an empty one read the same, so callers test for emptiness only.
std::string storedItem(const char* name)
{
    return platform::Keychain::shared().get(name).value_or("");
}

// The token pair of a token answer, or none without both values.
std::optional<std::pair<std::string, std::string>> tokenPair(const std::string& answer)
{
    auto key = WeiBoViewController::queryValue(answer, "oauth_token");
    auto secret = WeiBoViewController::queryValue(answer, "oauth_token_secret");
    // queryValue yields an empty string for "oauth_token=", so presence alone does not prove a
    // usable value.
    if (!key || !secret || key->empty() || secret->empty())
        return std::nullopt;
    return std::pair { *key, *secret };
}

// Serves the request tokens and later the access tokens; both use the same two items, so the
// second pair replaces the first. False when either write fails, and the secret is not written
// once the key has failed.
bool storeTokenPair(const std::pair<std::string, std::string>& pair)
{
    auto& keychain = platform::Keychain::shared();
    return keychain.set(WeiBoViewController::kTokenKeyItem, pair.first)
           && keychain.set(WeiBoViewController::kTokenSecretItem, pair.second);
}

bool isWebAddress(const std::string& url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = platform::text::asciiLowercase(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || url == "about:blank";
}

} // namespace

std::string WeiBoViewController::appKey()
{
    return platform::serviceSetting(kAppKeySetting, "CORVELA_MICROBLOG_APP_KEY");
}

std::string WeiBoViewController::appSecret()
{
    return platform::serviceSetting(kAppSecretSetting, "CORVELA_MICROBLOG_APP_SECRET");
}

std::string WeiBoViewController::redirectURI()
{
    return settingOr(kRedirectSetting, "CORVELA_MICROBLOG_REDIRECT_URI", kPlaceholderRedirect);
}

std::string WeiBoViewController::consumerKey()
{
    return platform::serviceSetting(kConsumerKeySetting, "CORVELA_MICROBLOG_CONSUMER_KEY");
}

std::string WeiBoViewController::consumerSecret()
{
    return platform::serviceSetting(kConsumerSecretSetting, "CORVELA_MICROBLOG_CONSUMER_SECRET");
}

std::string WeiBoViewController::authorizePage()
{
    return settingOr(kAuthorizePageSetting, "CORVELA_MICROBLOG_AUTHORIZE_PAGE", kPlaceholderAuthorizePage);
}

std::optional<std::string> WeiBoViewController::queryValue(const std::string& textOrAddress, const std::string& key)
{
    std::string query = textOrAddress;
    const std::size_t mark = query.find('?');
    if (mark != std::string::npos)
        query = query.substr(mark + 1);
    const std::size_t fragment = query.find('#');
    if (fragment != std::string::npos)
        query.erase(fragment);
    for (const std::string& part : split(query, '&')) {
        const std::vector<std::string> pieces = split(part, '=');
        if (pieces.size() == 2 && pieces[0] == key)
            return pieces[1];
    }
    return std::nullopt;
}

// The fields must be set before the view loads: loadView reads the text and the path, viewDidLoad
// the service.
std::shared_ptr<WeiBoViewController> WeiBoViewController::initWithTextImagepathCvrWeiboType(std::string text,
                                                                                           std::string imagePath,
                                                                                           int type)
{
    auto screen = std::make_shared<WeiBoViewController>();
    screen->content = std::move(text);
    screen->contentImagePath = std::move(imagePath);
    screen->m_weibotype = type;
    screen->setHidesBottomBarWhenPushed(true);
    return screen;
}

void WeiBoViewController::registerScreen()
{
    // Opened by class name, the screen takes the conversation's current share text, no picture and
    // service 0; the hook below passes on all three from its caller.
    ui::ScreenRegistry::registerFactory("WeiBoViewController", [] {
        return initWithTextImagepathCvrWeiboType(AssistantSessionViewController::shareText(), {}, kServiceEngine);
    });
    AssistantSessionViewController::setShareScreenFactory(
        [](const std::string& text, const std::string& imagePath, int service) -> std::shared_ptr<ui::ViewController> {
            return initWithTextImagepathCvrWeiboType(text, imagePath, service);
        });
}

// The engine and the web view were given this screen as a plain pointer and are shared objects
// that may outlive it, so they are detached here. The token request's callback holds only a weak
// reference; cancelling it just ends work nobody waits for.
WeiBoViewController::~WeiBoViewController()
{
    if (weiBoEngine)
        weiBoEngine->setDelegate(nullptr);
    if (connection)
        connection->cancel();
    if (tokenRequest)
        tokenRequest->cancel();
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

bool WeiBoViewController::pictureLoads() const
{
    if (contentImagePath.empty())
        return false;
    if (m_pictureDecodes)
        return *m_pictureDecodes;
    // Checks the header without decoding, so a file with a good header and damaged pixels passes
    // here, yet turns false once the worker has reported.
    const auto bytes = platform::Files::read(contentImagePath);
    return bytes
        && gfx::Image::header({ reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size() },
                              gfx::ImageKind::Photo)
                   .problem
        == gfx::ImageProblem::None;
}

void WeiBoViewController::showPicture(double width)
{
    constexpr double kSide = 100;
    // A scale of zero or less is replaced by 1, so the decode is never asked for an empty size. At
    // scale 2 it is asked for 200 by 200 to fill the 100-unit view.
    const double scale = ui::Screen::main().scale() > 0 ? ui::Screen::main().scale() : 1.0;
    // Weak, so that a slow decode does not keep a closed screen alive. shared_from_this needs a
    // screen owned by a shared_ptr, as the factory makes it.
    std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    platform::RunLoop::main().runOnWorkerWithResult(
        [path = contentImagePath, side = kSide * scale] {
            return gfx::Image::decodeFile(path, gfx::ImageKind::Photo, { side, side }, true);
        },
        [weak, width](std::shared_ptr<gfx::Image> picture) {
            auto screen = std::static_pointer_cast<WeiBoViewController>(weak.lock());
            if (!screen)
                return;
            // Recorded before the early return, so that a failed decode also ends pictureDecoding
            // and makes pictureLoads answer false.
            screen->m_pictureDecodes = !picture->isEmpty();
            if (picture->isEmpty()) {
                RAVO_LOG_WARN("share picture does not load; posting the text only");
                return;
            }
            // Flush with the right edge: at a width of 320 the view starts at 220 and ends at 320.
            auto view = std::make_shared<ui::ImageView>(ui::Rect { width - kSide, 144, kSide, kSide });
            view->setImage(picture);
            view->setCornerRadius(3);
            view->setBorderColor(ui::Color::clear());
            view->setBorderWidth(2);
            view->setShadowColor(ui::Color::white());
            view->setShadowOffset({ 0, 2 });
            view->setShadowRadius(2);
            view->setShadowOpacity(0.8);
            view->setRotation(kThumbnailTurn);
            // Under the activity indicator, as when it was laid out at once.
            if (screen->m_IndicatorView && screen->m_IndicatorView->superview() == screen->view().get())
                screen->view()->insertSubviewBelow(view, screen->m_IndicatorView.get());
            else
                screen->view()->addSubview(view);
            screen->m_ImgView = view;
        });
}

void WeiBoViewController::loadView()
{
    // The base must run first: the view, the tagged background and the navigation buttons used
    // below come from it.
    RootViewController::loadView();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    if (auto* background = dynamic_cast<ui::ImageView*>(view()->viewWithTag(kBackgroundViewTag)))
        background->setImage(SkinManager::getImageWithName("Assistant_bg.png"));

    navigationLeftButton->setHidden(false);
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle(kSendTitle, ui::Normal);
    navigationRightButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightBtnClick(); });

    m_TxtView = std::make_shared<ui::TextView>(ui::Rect { 10, 54, width - 20, 120 });
    m_TxtView->setBackgroundColor(ui::Color::white());
    m_TxtView->setFont(ui::Font::boldSystem(14));
    m_TxtView->setBorderColor(ui::Color::gray());
    m_TxtView->setBorderWidth(1.5);
    m_TxtView->setCornerRadius(2);
    m_TxtView->setText(content);
    view()->addSubview(m_TxtView);

    if (!contentImagePath.empty())
        showPicture(width);

    // Created after showPicture was called, which is why the decode's result checks for the
    // indicator before placing the picture beneath it.
    m_IndicatorView = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    m_IndicatorView->setCenter({ width / 2, 120 });
    m_IndicatorView->setHidden(true);
    view()->addSubview(m_IndicatorView);
}

// Any type other than kServicePage uses the engine. rightBtnClick makes the same choice, so the
// engine exists by the time its branch sends.
void WeiBoViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    if (m_weibotype == kServicePage)
        openPage();
    else
        openEngine();
}

void WeiBoViewController::openEngine()
{
    weiBoEngine = std::make_shared<platform::MicroblogEngine>(appKey(), appSecret());
    weiBoEngine->setRedirectURI(redirectURI());
    weiBoEngine->setRootViewController(this);
    // Set before logIn, so that the reports of the login reach this screen.
    weiBoEngine->setDelegate(this);
    weiBoEngine->setIsUserExclusive(false);
    // Both conditions are needed: a user who is logged in with an expired authorization goes
    // through the login again.
    if (weiBoEngine->isLoggedIn() && !weiBoEngine->isAuthorizeExpired())
        return;
    navigationRightButton->setHidden(true);
    weiBoEngine->logIn();
}

// The stored verifier marks a finished authorization, because accessTokenArrived writes it last.
// With it the send button stays visible and no request is made.
void WeiBoViewController::openPage()
{
    if (!storedItem(kVerifierItem).empty())
        return;
    navigationRightButton->setHidden(true);
    std::weak_ptr<WeiBoViewController> weak = std::static_pointer_cast<WeiBoViewController>(shared_from_this());
    tokenRequest = platform::MicroblogOAuthClient::getRequestToken(
        consumerKey(), consumerSecret(), [weak](std::optional<std::string> answer) {
            // A failed request becomes an empty answer, which holds no token pair and so ends in
            // the login failure toast.
            if (auto screen = weak.lock())
                screen->requestTokenArrived(answer.value_or(""));
        });
}

void WeiBoViewController::requestTokenArrived(const std::string& answer)
{
    // Must be cleared before the page loads: while a token request is set, the web view's delegate
    // method ignores a verifier.
    tokenRequest.reset();
    const auto request = tokenPair(answer);
    // The pair is kept in the keychain because the exchange for the access token reads it back
    // from there.
    if (!request || !storeTokenPair(*request)) {
        toastAtBottom(kLogInFailedText);
        return;
    }
    const ui::Rect screen = ui::Screen::main().bounds();
    m_webView = std::make_shared<ui::WebView>(ui::Rect { 0, 44, screen.width(), screen.height() - 44 });
    m_webView->setDelegate(this);
    view()->addSubview(m_webView);
    platform::UrlRequest page;
    // The query is appended with "?", so the configured page address must not carry a query of its
    // own.
    page.url = authorizePage() + "?oauth_token=" + request->first;
    m_webView->loadRequest(page);
}

// Watches each load for the verifier that the service adds to its redirect address. Loads without
// one go on as usual; the one that carries it is stopped and starts the exchange for the access
// token.
bool WeiBoViewController::webViewShouldStartLoadWithRequestNavigationType(ui::WebView&,
                                                                          const platform::UrlRequest& request,
                                                                          ui::WebViewNavigationType)
{
    if (!isWebAddress(request.url)) {
        RAVO_LOG_WARN("authorization page: a load that is not a web address refused");
        return false;
    }
    const std::optional<std::string> verifier = queryValue(request.url, "oauth_verifier");
    if (!verifier || verifier->empty()) {
        navigationRightButton->setHidden(true);
        // A page that reports an error closes the screen. A missing checkType compares unequal to
        // "error" and changes nothing.
        if (queryValue(request.url, "checkType") == std::optional<std::string>("error"))
            close();
        return true;
    }
    // An exchange is already under way, so a repeated redirect is dropped and does not start a
    // second one.
    if (tokenRequest)
        return false;
    std::weak_ptr<WeiBoViewController> weak = std::static_pointer_cast<WeiBoViewController>(shared_from_this());
    // Travels with the request instead of being stored now, as it may be kept only once the access
    // token is.
    const std::string given = *verifier;
    tokenRequest = platform::MicroblogOAuthClient::getAccessToken(
        consumerKey(), consumerSecret(), storedItem(kTokenKeyItem), storedItem(kTokenSecretItem), given,
        [weak, given](std::optional<std::string> answer) {
            if (auto screen = weak.lock())
                screen->accessTokenArrived(answer.value_or(""), given);
        });
    return false;
}

void WeiBoViewController::accessTokenArrived(const std::string& answer, const std::string& verifier)
{
    // Cleared on failure too; the web view then stays, and a new redirect with a verifier can
    // start another exchange.
    tokenRequest.reset();
    const auto access = tokenPair(answer);
    // Without a usable access token nothing is kept: a stored verifier
    // would open every later share as ready.
    if (!access || !storeTokenPair(*access) || !platform::Keychain::shared().set(kVerifierItem, verifier)) {
        toastAtBottom(kLogInFailedText);
        return;
    }
    if (m_webView) {
        // The page goes after this pass: it may be inside a call of its own.
        auto page = std::move(m_webView);
        // Detached before stopLoading, so that stopping cannot call back into this screen.
        page->setDelegate(nullptr);
        page->stopLoading();
        page->removeFromSuperview();
        // The empty task exists only for its capture, which keeps the web view alive until the run
        // loop has run it.
        platform::RunLoop::main().post([page] { });
    }
    showReady(kLoggedInText);
}

void WeiBoViewController::showReady(const char* toast)
{
    toastAtBottom(toast);
    // Undoes the hiding done by openEngine, openPage and the page's loads.
    navigationRightButton->setHidden(false);
    navigationRightButton->setEnabled(true);
}

void WeiBoViewController::engineDidLogIn(platform::MicroblogEngine&)
{
    showReady(kLoggedInText);
}

void WeiBoViewController::engineDidFailToLogIn(platform::MicroblogEngine&)
{
    toastAtBottom(kLogInFailedText);
}

void WeiBoViewController::engineDidCancelAuthorization(platform::MicroblogEngine&)
{
    close();
}

void WeiBoViewController::rightBtnClick()
{
    if (m_posting)
        return;
    // Without hooks the post goes ahead unchecked. On false the delegate has already shown its
    // toast, so none is added here.
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK())
        return;
    // Done before the request is handed over, so that even an immediate report finds the posting
    // state set and can end it.
    startPosting();
    // Sends what the user has edited; the text given to the factory is only the fallback.
    const std::string text = m_TxtView ? m_TxtView->text() : content;
    const bool withPicture = pictureLoads();
    if (m_weibotype == kServicePage) {
        responseData.clear();
        connection = platform::MicroblogOAuthClient::publishMsg(
            consumerKey(), consumerSecret(), storedItem(kTokenKeyItem), storedItem(kTokenSecretItem), text,
            withPicture ? contentImagePath : std::string(), "json", this);
        return;
    }
    std::optional<platform::Data> picture;
    if (withPicture) {
        // If the file can no longer be read, the picture stays unset and the text is sent alone.
        if (auto bytes = platform::Files::read(contentImagePath))
            picture = platform::Data(bytes->begin(), bytes->end());
    }
    weiBoEngine->sendWeiBoWithTextImage(text, std::move(picture));
}

void WeiBoViewController::startPosting()
{
    m_posting = true;
    // The screen owns itself from here on. Each of the four callbacks that end a post must give
    // this reference up, or the screen would never be destroyed.
    m_keepAlive = shared_from_this();
    navigationRightButton->setEnabled(false);
    m_IndicatorView->setHidden(false);
    m_IndicatorView->startAnimating();
}

// Leaves m_keepAlive alone: the callbacks take it over first, because releasing it here could
// destroy the screen in the middle of a callback.
void WeiBoViewController::endPosting()
{
    m_posting = false;
    navigationRightButton->setHidden(false);
    navigationRightButton->setEnabled(true);
    m_IndicatorView->stopAnimating();
    m_IndicatorView->setHidden(true);
}

void WeiBoViewController::engineDidSendWeibo(platform::MicroblogEngine&)
{
    // Moved into a local, so the self-reference is gone from the member but the screen lives until
    // this function returns, even after close() has popped it.
    auto keep = std::move(m_keepAlive);
    endPosting();
    toastAtTop(kEngineSentText);
    close();
}

void WeiBoViewController::engineDidFailToSendWeibo(platform::MicroblogEngine&)
{
    auto keep = std::move(m_keepAlive);
    endPosting();
    toastAtTop(kEngineFailedText);
}

void WeiBoViewController::connectionDidReceiveResponse(platform::MicroblogConnection&)
{
    // Each response starts its body anew; the pieces that follow are appended until the connection
    // finishes.
    responseData.clear();
}

void WeiBoViewController::connectionDidReceiveData(platform::MicroblogConnection&, const platform::Data& data)
{
    responseData.append(data.begin(), data.end());
}

// With status 200, errcode 0 is a success and errcode 5 with msg "x" shows "发送失败:x". With status
// 500, errcode 0 gives the plain failure text, while errcode 5 with a non-empty msg still shows
// that message. A reply that is not JSON, or an errcode given as the string "0", is a plain
// failure.
void WeiBoViewController::connectionDidFinishLoading(platform::MicroblogConnection& finished)
{
    auto keep = std::move(m_keepAlive);
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const bool parsed = reader->parse(responseData.data(), responseData.data() + responseData.size(), &reply, &errors);
    // Only a numeric "errcode" of 0 with a 2xx status is a success; an
    // error status fails whatever its body says.
    const bool numeric = parsed && reply.isObject() && reply.isMember("errcode") && reply["errcode"].isNumeric();
    // Read now, since the connection is released further down and must not be touched after that.
    const int status = finished.statusCode();
    const bool statusOk = status >= 200 && status <= 299;
    // Compared as a double, so a fractional or very large code needs no conversion to int, which
    // jsoncpp refuses by throwing when out of range.
    const bool refused = numeric && reply["errcode"].asDouble() != 0;
    const Json::Value* message = reply.isObject() && reply.isMember("msg") ? &reply["msg"] : nullptr;
    bool sent = false;
    if (!numeric || (!statusOk && !(refused && message && message->isString() && !message->asString().empty()))) {
        toastAtTop(kPageFailedText);
    } else if (refused) {
        toastAtTop(std::string("发送失败:") + (message && message->isString() ? message->asString() : std::string()));
    } else {
        toastAtTop(kPageSentText);
        sent = true;
    }
    endPosting();
    connection.reset();
    // After a failure the screen stays open with its text, and the button is enabled for another
    // try.
    if (sent)
        close();
}

void WeiBoViewController::connectionDidFailWithError(platform::MicroblogConnection&, const std::string&)
{
    auto keep = std::move(m_keepAlive);
    toastAtTop(kPageFailedText);
    endPosting();
    connection.reset();
}

// Does not cancel a running post: m_keepAlive holds the screen until the service reports, even
// after it has left the navigation stack.
void WeiBoViewController::leftBtnClick(ui::Button* sender)
{
    if (m_TxtView)
        m_TxtView->setHidden(true);
    if (m_ImgView)
        m_ImgView->setHidden(true);
    if (weiBoEngine && weiBoEngine->isAuthorizePageShown())
        weiBoEngine->closeAuthorizePage();
    RootViewController::leftBtnClick(sender);
}

// A post can finish after the user has gone back or with another screen on top. Popping without
// this check would then remove the wrong screen.
void WeiBoViewController::close()
{
    ui::NavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this)
        navigation->popViewControllerAnimated(true);
}
