#pragma once
// Posts a text, optionally with one picture, to one of the two microblog
// services, after the user has authorized the application with it. Service
// 0's client keeps its own authorization and shows its own page; service 1
// is authorized in a web page shown here (its token requests answer on
// later passes), and its tokens stay in the keychain. While a post is under way the button is disabled, the indicator
// runs and the screen keeps itself alive. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/services/MicroblogClients.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ActivityIndicator;
class ImageView;
class TextView;
}

class WeiBoViewController : public RootViewController,
                            public ui::WebViewDelegate,
                            public platform::MicroblogEngineDelegate,
                            public platform::MicroblogConnectionDelegate {
public:
    static constexpr int kServiceEngine = 0; // logs in through its own client
    static constexpr int kServicePage = 1;   // authorized in a page shown here
    // The keychain items of service 1's authorization.
    static constexpr const char* kTokenKeyItem = "kQQAppTokenKey";
    static constexpr const char* kTokenSecretItem = "kQQAppTokenSecret";
    static constexpr const char* kVerifierItem = "kQQAppoAuthVerifier";
    static constexpr double kThumbnailTurn = 0.43611112;
    static constexpr const char* kSendTitle = "发送";

    // Settings: the user default of that name, else the environment
    // variable. Credentials have no built-in value; the addresses default to
    // placeholders on 127.0.0.1.
    static constexpr const char* kAppKeySetting = "kMicroblogAppKey";
    static constexpr const char* kAppSecretSetting = "kMicroblogAppSecret";
    static constexpr const char* kRedirectSetting = "kMicroblogRedirectURI";
    static constexpr const char* kConsumerKeySetting = "kMicroblogConsumerKey";
    static constexpr const char* kConsumerSecretSetting = "kMicroblogConsumerSecret";
    static constexpr const char* kAuthorizePageSetting = "kMicroblogAuthorizePage";
    static constexpr const char* kPlaceholderRedirect = "http://127.0.0.1/microblog/callback";
    static constexpr const char* kPlaceholderAuthorizePage = "http://127.0.0.1/cgi-bin/authorize";
    static std::string appKey();
    static std::string appSecret();
    static std::string redirectURI();
    static std::string consumerKey();
    static std::string consumerSecret();
    static std::string authorizePage();

    // The value of `key` in a query text ("a=1&b=2", or an address whose
    // query follows "?"): parts split at "&", each counted only when it
    // splits at "=" into exactly two pieces. None when no part counts.
    static std::optional<std::string> queryValue(const std::string& textOrAddress, const std::string& key);

    static std::shared_ptr<WeiBoViewController> initWithTextImagepathCvrWeiboType(std::string text,
                                                                                  std::string imagePath, int type);
    // Fills the conversation's share hook and registers the class name.
    static void registerScreen();

    // REQUIRES: use the factory; public only for std::make_shared.
    WeiBoViewController() = default;
    ~WeiBoViewController() override;
    WeiBoViewController(const WeiBoViewController&) = delete;
    WeiBoViewController& operator=(const WeiBoViewController&) = delete;

    void loadView() override;
    void viewDidLoad() override;
    void leftBtnClick(ui::Button* sender) override;
    // "发送".
    void rightBtnClick();

    bool isPosting() const { return m_posting; }

    // The authorization page.
    bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& view, const platform::UrlRequest& request,
                                                         ui::WebViewNavigationType type) override;
    // Service 0's reports.
    void engineDidLogIn(platform::MicroblogEngine&) override;
    void engineDidFailToLogIn(platform::MicroblogEngine&) override;
    void engineDidCancelAuthorization(platform::MicroblogEngine&) override;
    void engineDidSendWeibo(platform::MicroblogEngine&) override;
    void engineDidFailToSendWeibo(platform::MicroblogEngine&) override;
    // Service 1's post.
    void connectionDidReceiveResponse(platform::MicroblogConnection&) override;
    void connectionDidReceiveData(platform::MicroblogConnection&, const platform::Data& data) override;
    void connectionDidFinishLoading(platform::MicroblogConnection&) override;
    void connectionDidFailWithError(platform::MicroblogConnection&, const std::string& reason) override;

    int m_weibotype { kServiceEngine };
    std::string content;
    std::string contentImagePath;
    std::shared_ptr<ui::TextView> m_TxtView;
    std::shared_ptr<ui::ImageView> m_ImgView; // once the picture decoded
    // The picture's decode is still under way (tests wait for it).
    bool pictureDecoding() const { return !contentImagePath.empty() && !m_pictureDecodes; }
    std::shared_ptr<ui::ActivityIndicator> m_IndicatorView;
    std::shared_ptr<platform::MicroblogEngine> weiBoEngine;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<platform::MicroblogConnection> connection;
    std::string responseData;
    // Service 1's token request under way.
    std::shared_ptr<platform::MicroblogConnection> tokenRequest;

private:
    void openEngine();
    void openPage();
    void requestTokenArrived(const std::string& answer);
    void accessTokenArrived(const std::string& answer, const std::string& verifier);
    void showReady(const char* toast);
    void startPosting();
    void endPosting();
    void close();
    // Whether the picture of the image path loads: its decode's outcome
    // once the worker told it, until then what its header says.
    bool pictureLoads() const;
    // Decodes the picture on a worker and shows it leaning over the editor.
    void showPicture(double width);

    bool m_posting { false };
    std::optional<bool> m_pictureDecodes;
    // Held while a post is under way, whoever else lets go.
    std::shared_ptr<ui::ViewController> m_keepAlive;
};
