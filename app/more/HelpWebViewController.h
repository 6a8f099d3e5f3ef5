#pragma once
// The help web page: the address the server handed out at sign-in
// ("kHelpUrl"), or the build's default help page when none forms an http or
// https URL. Nothing loads while offline; a busy overlay covers the page
// while it loads. Only http and https pages load. Presented from the home
// grid's menu; the back button closes it whether it was presented or
// pushed. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <string>

class LoadingView;

class HelpWebViewController : public RootViewController, public ui::WebViewDelegate {
public:
    static constexpr const char* kClassName = "HelpWebViewController";
    // User default and environment variable that replace the build's
    // default help page address.
    static constexpr const char* kDefaultAddressKey = "kDefaultHelpUrl";
    static constexpr const char* kDefaultAddressVariable = "CORVELA_HELP_ADDRESS";

    ~HelpWebViewController() override;

    // The fallback page: the user default, the environment variable, or the
    // build's setting, the first that is not empty.
    static std::string defaultHelpAddress();
    // The page to load: the stored address with the characters a URL cannot
    // hold percent-escaped, or the default when that is no http(s) URL.
    static std::string helpAddress();

    void loadView() override;
    void viewDidLoad() override;
    void leftBtnClick(ui::Button* sender) override;
    void showWatingView();
    void removeWaitingView();

    bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView&, const platform::UrlRequest& request,
                                                         ui::WebViewNavigationType) override;
    void webViewDidFinishLoad(ui::WebView&) override;
    void webViewDidFailLoadWithError(ui::WebView&, const platform::UrlError&) override;

    std::shared_ptr<ui::WebView> _helpWebView;
    std::shared_ptr<LoadingView> m_waitingView;
};
