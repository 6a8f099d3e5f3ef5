#pragma once
// The About screen: the product's logo, name and running version, the
// rights lines, and two swipeable cards with the download information (QR
// picture and address) and the service phone and mail address from the
// server. The last good answer and its picture are cached in "AboutUsInfor"
// so the cards fill without a network. Tapping the phone dials, the mail
// address opens a composer, the address opens the in-application web page.
// Presented from the home grid's menu or pushed from the More menu; the back
// button leaves either way. The QR picture is decoded on a worker and cached
// only when it decodes; its address is fetched at most twice while the
// application runs unless it was stored (picturecheck). Main thread only.

#include "app/shell/DownloadHelper.h"
#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>
#include <string>

class CustomPageControl;
class LoadingView;

namespace ui {
class ImageView;
class Label;
class WebView;
}

class AboutOursViewController : public RootViewController,
                                public ui::ScrollViewDelegate,
                                public ui::MailComposeViewControllerDelegate {
public:
    static constexpr const char* kClassName = "AboutOursViewController";
    static constexpr const char* kFolder = "AboutUsInfor";
    static constexpr const char* kCacheName = "AboutUs";
    static constexpr const char* kImageName = "erweimaimage.png";
    static constexpr const char* kProductName = "Corvela企业版";
    static constexpr const char* kPhonePrefix = "电话:";
    static constexpr const char* kEmailPrefix = "邮箱:";
    static constexpr double kPageWidth = 282;

    // The element is not read.
    static std::shared_ptr<AboutOursViewController> initWithElement(
        const std::optional<platform::XmlElement>& element);

    AboutOursViewController() = default;
    ~AboutOursViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void requestData();
    void getAppInfor(const platform::Notification& notification);
    // Shows the cache unless its version is `version`: true when it is.
    bool loadData(const std::string& version);
    bool saveData(const platform::Dictionary& info);
    // The cache property list in the data folder.
    static std::string cacheFilePath();
    // The QR picture in the documents folder; its folder is made private.
    static std::string imageFilePath();

    void showWatingView();
    void removeWaitingView();

    void teleAction();
    void emailAction();
    void downURLAction();
    void launchMailAppOnDevice(const std::string& address);
    void pageTurn();
    void leftBtnClick(ui::Button* sender) override;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void mailComposeControllerDidFinishWithResult(ui::MailComposeViewController& controller,
                                                  platform::MessageComposeResult result) override;

    // The QR picture's download.
    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);

    // Base64 of UTF-8 text, decoded; "" for anything else.
    static std::string decodeText(const std::string& base64);
    // "mailto:" with the address percent-encoded around its "@".
    static std::string mailtoAddress(const std::string& address);
    // The text without its first three characters ("" when shorter).
    static std::string withoutPrefix(const std::string& title);

    std::shared_ptr<ui::ScrollView> sv;
    std::shared_ptr<CustomPageControl> pageControl;
    std::shared_ptr<ui::Label> betaLabelVS;
    std::shared_ptr<ui::Label> copyrightLabel;
    std::shared_ptr<ui::ImageView> downloadImageView;
    std::shared_ptr<ui::Button> urlButton;
    std::shared_ptr<ui::Button> teleButton;
    std::shared_ptr<ui::Button> emailButton;
    std::shared_ptr<ui::WebView> phoneWebView;
    std::shared_ptr<ui::MailComposeViewController> emailController;
    std::shared_ptr<LoadingView> loadingview;
    std::shared_ptr<DownloadHelper> downloadhelper;

private:
    void showInformation(const platform::Dictionary& info);
    void startImageDownload(const std::string& address);
    // The worker's verdict on the picture `helper` brought.
    void pictureChecked(const std::shared_ptr<DownloadHelper>& helper, const platform::Data& data,
                        const std::shared_ptr<ui::Image>& image);
    void leave();

    bool m_checkingPicture { false }; // downloadhelper's picture is being decoded
    std::string m_pictureAddress;     // downloadhelper's address

    // A cache miss after a good answer asks once more, at most once per
    // appearance (an unwritable cache never makes a loop of requests).
    bool m_askedAgain { false };
};

void registerAboutScreens();
