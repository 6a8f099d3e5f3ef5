#pragma once
// One web page inside the application, under the common bar with a back
// button and the title the creator set. Only http and https pages load: a
// page from outside (a link in a conversation, a link inside the page) can
// never open a local file or another application's scheme. The back button
// closes the screen whether it was pushed or presented. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/net/UrlConnection.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <optional>
#include <string>

class CorvelaWebViewController : public RootViewController, private ui::WebViewDelegate {
public:
    static std::shared_ptr<CorvelaWebViewController> initWithWebViewURLString(std::string address);
    static std::shared_ptr<CorvelaWebViewController> initWithWebViewURLRequest(platform::UrlRequest request);

    void loadView() override;
    void viewDidLoad() override;
    // Pops this screen, or dismisses it when it was presented.
    void leftBtnClick(ui::Button* sender) override;

    // True for the schemes the page may load: http and https.
    static bool isAllowedAddress(const std::string& address);

    std::shared_ptr<ui::WebView> m_webView;
    std::optional<std::string> m_loadURLString;
    std::optional<platform::UrlRequest> m_loadURLRequest;

    // REQUIRES: use the init functions; public only for std::make_shared.
    CorvelaWebViewController() = default;

private:
    bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView, const platform::UrlRequest& request,
        ui::WebViewNavigationType type) override;
};
