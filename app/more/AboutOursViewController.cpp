#include "app/more/AboutOursViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/DownloadHelper.h"
#include "app/contacts/ContactOffer.h"
#include "app/proceeding/ProceedingAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/widgets/CustomPageControl.h"
#include "logic/core/Settings.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/security/Crypto.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"

#include <cmath>
#include <cstdint>
#include <span>

namespace {

const ui::Color kAboutButtonColour = ui::Color(0.5765, 0.7686, 0.8078);
constexpr const char* kAboutNoMailMessage = "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面";
constexpr const char* kAboutPictureFailed = "加载二维码图片失败";

void aboutToast(const std::string& text)
{
    ui::Toast::show(text, ui::ToastPosition::Top, 70, 2);
}

std::string aboutText(const platform::Dictionary& info, const char* key)
{
    return userInfoText(info, key);
}

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

// The code picture is drawn within its view's box.
constexpr gfx::Size kAboutPictureBox { 100, 100 };

// Whether a stored picture's header reads (its pixels are a worker's).
bool aboutPictureStored(const std::string& path)
{
    return picturecheck::storedSize(path, gfx::ImageKind::Small).has_value();
}

std::shared_ptr<ui::Button> aboutButton(const ui::Rect& frame, double fontSize)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->titleLabel().setFont(ui::Font::system(fontSize));
    button->setTitleColor(kAboutButtonColour, ui::Normal);
    return button;
}

std::shared_ptr<ui::Label> aboutLabel(const ui::Rect& frame, const std::string& text, double fontSize,
                                      const ui::Color& colour)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(ui::Font::system(fontSize));
    label->setTextColor(colour);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

} // namespace

// The element is accepted and ignored, so a screen made from a menu row is the same as one made
// plainly.
std::shared_ptr<AboutOursViewController> AboutOursViewController::initWithElement(
    const std::optional<platform::XmlElement>&)
{
    return std::make_shared<AboutOursViewController>();
}

AboutOursViewController::~AboutOursViewController()
{
    // The observer registered in viewDidLoad captures a bare this, so it must be gone before the
    // object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A download still running must not reach a released screen.
    if (downloadhelper) {
        // The delegate is taken away before cleanup, so that nothing cleanup sets off can call
        // back into a screen that is being destroyed.
        downloadhelper->setDelegate(nullptr);
        downloadhelper->cleanup();
    }
    // The composer was given a bare this as its delegate. One that is still presented is closed
    // together with the screen, without animation.
    if (emailController && emailController->presentingViewController())
        emailController->dismissViewControllerAnimated(false);
}

void AboutOursViewController::viewDidLoad()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double w = screen.width();
    const double h = screen.height();
    setNavigationTitle("关于我们");
    navigationLeftButton->setHidden(false);

    auto logo = std::make_shared<ui::ImageView>(ui::Rect((w - 91) / 2, 55, 91, 91));
    logo->setImage(SkinManager::getImageWithName("corvela_logo_icon.png"));
    view()->addSubview(logo);

    view()->addSubview(aboutLabel(ui::Rect((w - 120) / 2 - 25, 150, 120, 25), kProductName, 16, ui::Color::black()));
    // Name and version share one line. At a width of 320 the name's box runs from 75 to 195 and
    // the version's from 160 to 280; the clear label background keeps the overlap from hiding
    // text.
    betaLabelVS = aboutLabel(ui::Rect((w - 120) / 2 + 60, 150, 120, 25), " " + Utility::getVersion() + " 版本", 16,
                             ui::Color::black());
    view()->addSubview(betaLabelVS);

    const std::string year = Utility::stringFromDateFormat(platform::Clock::now(), "yyyy");
    view()->addSubview(aboutLabel(ui::Rect(0, h - 91, w, 13), "Corvela 版权所有", 12, ui::Color::gray()));
    copyrightLabel = aboutLabel(ui::Rect(0, h - 76, w, 20), "Copyright © 2012-" + year + " Corvela. All Rights Reserved.",
                                12, ui::Color::gray());
    view()->addSubview(copyrightLabel);

    sv = std::make_shared<ui::ScrollView>(ui::Rect(19, 190, kPageWidth, 186));
    sv->setPagingEnabled(true);
    sv->setShowsHorizontalScrollIndicator(false);
    sv->setContentSize({ 2 * kPageWidth, 186 });
    sv->setBackgroundColor(ui::Color::clear());
    sv->setDelegate(this);
    view()->addSubview(sv);
    for (int k = 0; k < 2; ++k) {
        auto card = std::make_shared<ui::ImageView>(ui::Rect(k * kPageWidth, 25, 283, 161));
        card->setImage(SkinManager::getImageWithName("aboutUSWhite.png"));
        sv->addSubview(card);
        auto title = std::make_shared<ui::ImageView>(ui::Rect(k * kPageWidth + 50, 0, 182, 43));
        // Title pictures count from 1, so page 0 takes contact_title1.png and page 1 takes
        // contact_title2.png.
        title->setImage(SkinManager::getImageWithName("contact_title" + std::to_string(k + 1) + ".png"));
        sv->addSubview(title);
    }

    // The buttons belong to this screen's own views, so a strong reference in their handlers would
    // form a cycle and the screen would never be released. self() locks the weak one for the
    // length of a single step, which also keeps the screen alive if that step drops its last other
    // owner.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<AboutOursViewController>(weak.lock()); };
    auto action = [this, self](ui::Button& button, void (AboutOursViewController::*step)()) {
        button.addTarget(this, ui::TouchUpInside, [self, step](ui::Control&, ui::ControlEvent) {
            if (auto screenSelf = self())
                ((*screenSelf).*step)();
        });
    };

    // This frame and those of the three buttons below are in the strip's content coordinates, not
    // the screen's, so they move with the pages.
    downloadImageView = std::make_shared<ui::ImageView>(ui::Rect(91, 40, 100, 100));
    sv->addSubview(downloadImageView);
    urlButton = aboutButton(ui::Rect(20, 140, 240, 20), 14);
    action(*urlButton, &AboutOursViewController::downURLAction);
    sv->addSubview(urlButton);
    teleButton = aboutButton(ui::Rect(332, 70, 200, 25), 15);
    action(*teleButton, &AboutOursViewController::teleAction);
    sv->addSubview(teleButton);
    emailButton = aboutButton(ui::Rect(332, 100, 200, 25), 15);
    action(*emailButton, &AboutOursViewController::emailAction);
    sv->addSubview(emailButton);

    const ui::Rect scrollFrame = sv->frame();
    pageControl = CustomPageControl::initWithFrame(ui::Rect((w - 200) / 2, scrollFrame.maxY() - 30, 200, 30));
    pageControl->setNumberOfPages(2);
    pageControl->setCurrentPage(0);
    pageControl->addTarget(this, ui::ValueChanged, [self](ui::Control&, ui::ControlEvent) {
        if (auto screenSelf = self())
            screenSelf->pageTurn();
    });
    view()->addSubview(pageControl);

    auto& center = platform::NotificationCenter::defaultCenter();
    // Removed before it is added, so that loading the view a second time still leaves one
    // registration and an answer is handled once.
    center.removeObserver(this, ProceedingAdapter::kDownloadNotification);
    center.addObserver(this, ProceedingAdapter::kDownloadNotification,
                       [this](const platform::Notification& n) { getAppInfor(n); });
}

void AboutOursViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Each appearance may repeat its request once more; getAppInfor uses this up when it finds no
    // cache.
    m_askedAgain = false;
    requestData();
}

// Sends the request whose answer getAppInfor handles. When the hooks report no network, nothing is
// sent and the cached answer is shown; when there are no hooks at all, the network is taken to be
// there. The empty version passed to loadData matches nothing, so the cache is shown whatever its
// version.
void AboutOursViewController::requestData()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK()) {
        loadData("");
        return;
    }
    showWatingView();
    IProceeding::AppDownloadAppRequestStruct request;
    request.token = getToken();
    // Rounded down to a whole number before it becomes text: 12.9 is sent as "12".
    request.timestamp = std::to_string(static_cast<std::int64_t>(std::floor(platform::Clock::now())));
    ProceedingAdapter::sharedProceedingAdapter()->appDownloadApp(request);
}

void AboutOursViewController::getAppInfor(const platform::Notification& notification)
{
    // Taken down first, before success or failure is known, so that no path leaves it up by
    // accident. A repeated request or a picture download further down puts up a new one.
    removeWaitingView();
    const platform::Dictionary& info = notification.userInfo;
    const std::string code = aboutText(info, "iErrorCode");
    // Compared as text: anything other than exactly "0" counts as a failure, and the screen falls
    // back on the cached answer after showing the server's message.
    if (code != "0") {
        aboutToast(aboutText(info, "strErrorMsg"));
        loadData("");
        return;
    }
    // Phone and mail come in Base64 and get a prefix that teleAction and emailAction take off
    // again. The download address comes as plain text and is shown as it is.
    teleButton->setTitle(kPhonePrefix + decodeText(aboutText(info, "downloadphone")), ui::Normal);
    emailButton->setTitle(kEmailPrefix + decodeText(aboutText(info, "downloademail")), ui::Normal);
    urlButton->setTitle(aboutText(info, "downloadurl"), ui::Normal);

    const std::string version = aboutText(info, "downloadversion");
    const std::optional<platform::Value> cached = platform::PropertyList::readFile(cacheFilePath());
    const bool haveCache = cached && cached->isDictionary() && !cached->dictionary().empty();
    // If the cache cannot be written, every answer would find it empty; the flag stops that from
    // becoming an endless chain of requests.
    if (!haveCache && !m_askedAgain) {
        // Once: the answer below is cached before the second one lands.
        m_askedAgain = true;
        requestData();
    }
    // The stored picture is used only if the cached version equals the new, non-empty one and the
    // file's header reads. With "2.0" cached and "2.1" in the answer the picture is fetched again;
    // with "2.1" in both it is still fetched if the file is missing.
    const bool onDisk = haveCache && !version.empty()
        && aboutText(cached->dictionary(), "downloadversion") == version && aboutPictureStored(imageFilePath());
    if (onDisk)
        picturecheck::showIn(downloadImageView, imageFilePath(), gfx::ImageKind::Small, kAboutPictureBox);
    else
        startImageDownload(aboutText(info, "downloadimg"));
    // Written last, because the comparison above needs the version of the previous answer.
    saveData(info);
}

// Starts fetching the picture unless the address is empty, the same one is already being fetched
// or checked, or picturecheck refuses it. A fetch of a different address replaces the running one,
// so there is at most one current helper.
void AboutOursViewController::startImageDownload(const std::string& address)
{
    if (address.empty())
        return;
    // The same picture already on its way is not asked for twice.
    if (downloadhelper && (downloadhelper->isDownloading() || m_checkingPicture) && m_pictureAddress == address)
        return;
    // An address that brought no picture twice keeps the placeholder.
    if (!picturecheck::beginFetch(address))
        return;
    if (downloadhelper) {
        // An older picture's download is dropped, not left running.
        downloadhelper->setDelegate(nullptr);
        downloadhelper->cleanup();
    }
    // A check of the older picture may still be on the worker. pictureChecked will drop its result
    // without touching this flag, so it has to be cleared here.
    m_checkingPicture = false;
    // Set before start(), since a failure reported from inside start() already reads this address
    // in dataDownloadFailed.
    m_pictureAddress = address;
    showWatingView();
    downloadhelper = DownloadHelper::initWithUrl(address);
    auto self = std::dynamic_pointer_cast<AboutOursViewController>(shared_from_this());
    downloadhelper->setDelegate(std::make_shared<WeakDownloadDelegate<AboutOursViewController>>(self));
    // A helper that cannot fetch the address reports so inside start().
    auto helper = downloadhelper;
    // Called through the local copy, which keeps the helper alive even if a callback during
    // start() replaces the member.
    helper->start();
}

// Returns true only when the cache already holds the given, non-empty version, and then leaves the
// views alone. Otherwise it shows whatever is cached and returns false, which is also the result
// when there is no usable cache. With "2.1" cached, loadData("2.1") returns true, while
// loadData("") fills the screen and returns false.
bool AboutOursViewController::loadData(const std::string& version)
{
    const std::optional<platform::Value> cached = platform::PropertyList::readFile(cacheFilePath());
    if (!cached || !cached->isDictionary() || cached->dictionary().empty())
        return false;
    const platform::Dictionary& info = cached->dictionary();
    if (!version.empty() && aboutText(info, "downloadversion") == version)
        return true;
    showInformation(info);
    return false;
}

void AboutOursViewController::showInformation(const platform::Dictionary& info)
{
    // Works from the disk alone and starts no download; without a readable stored picture the
    // image view keeps what it has.
    if (aboutPictureStored(imageFilePath()))
        picturecheck::showIn(downloadImageView, imageFilePath(), gfx::ImageKind::Small, kAboutPictureBox);
    teleButton->setTitle(kPhonePrefix + decodeText(aboutText(info, "downloadphone")), ui::Normal);
    emailButton->setTitle(kEmailPrefix + decodeText(aboutText(info, "downloademail")), ui::Normal);
    urlButton->setTitle(aboutText(info, "downloadurl"), ui::Normal);
}

bool AboutOursViewController::saveData(const platform::Dictionary& info)
{
    // Mode 0600 lets only the owner read and write the file. A failed write is logged and
    // returned, and what is on the screen does not depend on it.
    const bool saved = platform::PropertyList::writeFile(cacheFilePath(), platform::Value(info), 0600,
                                                         platform::Files::Parent::MakePrivate);
    if (!saved)
        NSLOGEX("cannot write %s", cacheFilePath().c_str());
    return saved;
}

std::string AboutOursViewController::cacheFilePath()
{
    return Utility::getDocumentsDirectory() + "/" + kFolder + "/" + kCacheName + ".xml";
}

// Creates the folder on each call, with access for the owner only, so a caller can write to the
// path straight away. cacheFilePath, by contrast, only puts the text together.
std::string AboutOursViewController::imageFilePath()
{
    const std::string folder = platform::DeviceRoot::documentsDirectory() + "/" + kFolder;
    platform::Files::makeDirectories(folder, 0700);
    return folder + "/" + kImageName;
}

void AboutOursViewController::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    // A helper that startImageDownload has replaced can still deliver; its bytes are ignored.
    if (&helper != downloadhelper.get())
        return;
    // Decoded once on a worker; only a picture replaces the cached one, so an
    // error page keeps the old file.
    m_checkingPicture = true;
    // The check may outlast the screen, so the worker's callback holds the screen weakly and does
    // nothing once it is gone.
    std::weak_ptr<AboutOursViewController> weak
        = std::dynamic_pointer_cast<AboutOursViewController>(shared_from_this());
    // The callback also holds the helper itself. While it does, no new helper can be created at
    // the same memory address, so the pointer comparison in pictureChecked cannot mistake a newer
    // download for this one.
    picturecheck::checkOnWorker(data, "about picture",
                                [weak, keep = downloadhelper](const picturecheck::Checked& checked, const platform::Data& bytes) {
                                    if (auto screen = weak.lock())
                                        screen->pictureChecked(keep, bytes, checked.image);
                                },
                                gfx::ImageKind::Small, kAboutPictureBox);
}

// Second half of didReceiveData, run with the worker's result. The waiting view is touched only
// after the helper has proved current, because otherwise it belongs to the newer download.
void AboutOursViewController::pictureChecked(const std::shared_ptr<DownloadHelper>& helper,
                                             const platform::Data& data, const std::shared_ptr<ui::Image>& image)
{
    // A newer download took the helper's place meanwhile.
    if (helper != downloadhelper)
        return;
    m_checkingPicture = false;
    removeWaitingView();
    // Nothing is stored unless the bytes decoded to a picture, and nothing new is shown unless
    // storing worked. In both failures the earlier picture stays in view.
    if (!image || !picturecheck::store(imageFilePath(), data, m_pictureAddress, kAboutPictureBox, image)) {
        aboutToast(kAboutPictureFailed);
        return;
    }
    downloadImageView->setImage(image);
}

void AboutOursViewController::dataDownloadFailed(DownloadHelper& helper, const std::string&)
{
    if (&helper != downloadhelper.get())
        return;
    // Reported under the address, which is also what beginFetch is asked about before the next
    // attempt.
    picturecheck::fetchFailed(m_pictureAddress, helper.answerTooLarge());
    removeWaitingView();
    aboutToast(kAboutPictureFailed);
}

void AboutOursViewController::showWatingView()
{
    // The request and the picture download share one waiting view: a second call while it is up
    // does nothing, and the first removal takes it down for both.
    if (loadingview)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    // Starts kBarHeight below the top, so the bar with the back button is not covered while
    // waiting.
    loadingview = LoadingView::initWithFrame(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight));
    view()->addSubview(loadingview);
}

void AboutOursViewController::removeWaitingView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    loadingview.reset();
}

// Text that is not strict Base64, or whose bytes are not valid UTF-8, becomes empty, so a button
// then shows its prefix alone. For example "MTIz" gives "123".
std::string AboutOursViewController::decodeText(const std::string& base64)
{
    const std::optional<std::string> bytes = platform::Crypto::base64DecodeStrict(base64);
    if (!bytes || !platform::text::isValidUtf8(*bytes))
        return "";
    return *bytes;
}

// Takes off the first three UTF-16 units, so kPhonePrefix and kEmailPrefix must both be exactly
// that long. "abc123" gives "123"; a title of three units or fewer gives an empty text.
std::string AboutOursViewController::withoutPrefix(const std::string& title)
{
    const std::size_t units = platform::text::utf16Length(title);
    if (units <= 3)
        return "";
    return platform::text::substringUtf16(title, 3, units - 3);
}

std::string AboutOursViewController::mailtoAddress(const std::string& address)
{
    // Split at the last @, because that sign must stay as it is while the parts around it are
    // encoded: a@b@c is taken as a@b and c. Text without any @ is encoded whole.
    const std::size_t at = address.rfind('@');
    if (at == std::string::npos)
        return "mailto:" + platform::text::percentEncode(address);
    return "mailto:" + platform::text::percentEncode(address.substr(0, at)) + "@"
        + platform::text::percentEncode(address.substr(at + 1));
}

void AboutOursViewController::teleAction()
{
    // The number is read back from the button's title, so the one dialled is the one on display.
    const std::string address = ContactOffer::telAddress(withoutPrefix(teleButton->currentTitle()));
    if (!ui::Application::shared().canOpenURL(address)) {
        ShowAlertEx(localized("CVNote"), "没有插入SIM卡", localized("CVOK"), {});
        return;
    }
    // Made on the first call and kept in the member, so that the load can go on after this method
    // returns and later calls reuse the same view.
    if (!phoneWebView) {
        // Off the screen: it only hands the number to the phone.
        phoneWebView = std::make_shared<ui::WebView>(ui::Rect(0, 0, 0, 0));
        phoneWebView->setHidden(true);
        view()->addSubview(phoneWebView);
    }
    platform::UrlRequest request;
    request.url = address;
    phoneWebView->loadRequest(request);
}

void AboutOursViewController::emailAction()
{
    const std::string address = withoutPrefix(emailButton->currentTitle());
    if (ui::MailComposeViewController::canSendMail()) {
        // Kept in the member so that the destructor can close it and the result callback can
        // recognise it.
        emailController = ui::MailComposeViewController::compose({ address }, "", "", this);
        presentViewController(emailController, true);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = std::make_shared<BlockAlertView>(localized("CVNote"), kAboutNoMailMessage, localized("CVOK"),
                                                  std::vector<std::string> { localized("CVCancel") });
    // The alert may be answered after the screen has gone, hence the weak reference. The address
    // is copied, so a new answer that changes the button's title meanwhile does not change where
    // the mail goes. Any index other than 0 does nothing.
    alert->showWithOperation([weak, address](long index) {
        auto screenSelf = std::dynamic_pointer_cast<AboutOursViewController>(weak.lock());
        if (screenSelf && index == 0)
            screenSelf->launchMailAppOnDevice(address);
    });
}

void AboutOursViewController::launchMailAppOnDevice(const std::string& address)
{
    ui::Application::shared().openURL(mailtoAddress(address));
}

void AboutOursViewController::mailComposeControllerDidFinishWithResult(ui::MailComposeViewController& controller,
                                                                       platform::MessageComposeResult result)
{
    controller.dismissViewControllerAnimated(true);
    // The reset may release the composer, so controller must not be used below this point; the
    // switch needs only the result.
    if (&controller == emailController.get())
        emailController.reset();
    switch (result) {
    case platform::MessageComposeResult::Cancelled:
        aboutToast("取消操作");
        break;
    case platform::MessageComposeResult::Saved:
        aboutToast("保存成功");
        break;
    case platform::MessageComposeResult::Sent:
        aboutToast("发送成功");
        break;
    case platform::MessageComposeResult::Failed:
        aboutToast("发送失败");
        break;
    }
}

void AboutOursViewController::downURLAction()
{
    // This title is the bare address with no prefix to take off; an empty one opens nothing.
    const std::string address = urlButton->currentTitle();
    if (address.empty())
        return;
    platform::UrlRequest request;
    request.url = address;
    presentViewController(CorvelaWebViewController::initWithWebViewURLRequest(request), true);
}

void AboutOursViewController::pageTurn()
{
    // The animation block holds the strip itself rather than this screen, so it needs nothing from
    // the screen once started.
    auto scroll = sv;
    const double x = pageControl->currentPage() * kPageWidth;
    ui::Animation::animate(0.3, 0, ui::AnimationCurve::EaseInOut, [scroll, x] { scroll->setContentOffset({ x, 0 }); });
}

void AboutOursViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Rounded down, so 1.9 pages is still page 1. The strip has its delegate before viewDidLoad
    // creates the dots, hence the check.
    if (pageControl)
        pageControl->setCurrentPage(static_cast<int>(std::floor(scrollView.contentOffset().x / kPageWidth)));
}

void AboutOursViewController::leave()
{
    // Popping or dismissing may drop the last owner.
    auto keep = shared_from_this();
    ui::NavigationController* navigation = navigationController();
    // Popping works only from the top of a stack with another screen beneath. As the sole screen
    // of a stack this one falls through and is dismissed, either directly or by way of its
    // navigation controller.
    if (navigation && navigation->topViewController() == this && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    if (presentingViewController())
        dismissViewControllerAnimated(true);
    else if (navigation && navigation->presentingViewController())
        navigation->dismissViewControllerAnimated(true);
}

void AboutOursViewController::leftBtnClick(ui::Button*)
{
    leave();
}

void registerAboutScreens()
{
    // The home grid's menu makes it plainly, the More menu with its row.
    ui::ScreenRegistry::registerClass<AboutOursViewController>(AboutOursViewController::kClassName);
    ElementScreens::registerFactory(AboutOursViewController::kClassName,
                                    [](const platform::XmlElement& element) -> std::shared_ptr<ui::ViewController> {
                                        return AboutOursViewController::initWithElement(element);
                                    });
}
