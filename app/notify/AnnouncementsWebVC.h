#pragma once
// One company announcement shown as the server's web page, with a reply bar
// under it. The reply is handed to the page's own script function, which
// decides whether it was accepted. A navigation counter tells whether the
// page shown is still the announcement itself (the bar shows only then).
// Only http and https pages load. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class TextView;
}

class AnnouncementsWebVC : public RootViewController,
                           private ui::WebViewDelegate,
                           public ui::TextViewDelegate {
public:
    static constexpr int kMaxReplyLength = 500;
    static constexpr double kLineHeight = 38;
    static constexpr double kMaxTextHeight = 126;

    AnnouncementsWebVC() = default;
    ~AnnouncementsWebVC() override;

    void loadView() override;
    void viewDidLoad() override;

    void textViewDidChange(ui::TextView& textView) override;
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void sendMessage();
    void hideSendMessageView();
    void sendMessageTextViewOffSet();

    // Set by the opener before the screen is shown.
    std::string strURL;

    std::shared_ptr<ui::WebView> _announcementWebView;
    std::shared_ptr<ui::View> m_loadingView;
    std::shared_ptr<ui::ImageView> m_sendMessageView;
    std::shared_ptr<ui::TextView> m_sendMessageTextView;
    std::shared_ptr<ui::Button> m_sendMsgBtn;
    std::shared_ptr<ui::Button> m_dropBtn;
    std::shared_ptr<ui::Button> screenBtn;
    ui::Rect keyBord;
    double textViewHight { 48 };
    double contentSizeH { kLineHeight };
    int tempViewCount { 0 };
    bool showTailView { false };

private:
    bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView, const platform::UrlRequest& request,
        ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const platform::UrlError& error) override;

    void removeLoadingView();
    // Grows or shrinks the reply bar and the field by `delta`, keeping the
    // bar's bottom edge.
    void growBar(double delta);
    void resetTextOffset();
    double viewHeight() const;
    double screenHeight() const;
    double textContentHeight() const;
};
