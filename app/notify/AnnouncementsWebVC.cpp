/*
 * Shows a web page with a reply bar under it and hands the typed reply to the page's script.
 * Allowed navigations raise a counter, and when a load finishes that counter decides whether the
 * bar is visible. Keyboard notifications move the bar, while text changes resize it. Both paths
 * share `contentSizeH`, the text height the field was last fitted to, and growth is worked out as
 * a difference from it, so code that sets the field's height has to keep it in step. `loadView`
 * must have built the views before the other steps run.
 */
#include "app/notify/AnnouncementsWebVC.h"

#include "app/shell/SkinManager.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "logic/command/LogMask.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPageStatusBar = 20;
// Added to the keyboard's own animation time so that the refit starts after the bar has arrived: a
// 0.25 s animation gives a delay of 0.53 s.
constexpr double kFitDelay = 0.28;
constexpr double kResetAfterKeyboard = 0.58;
constexpr double kResetDelay = 0.3;

void toast(const std::string& text, double offset, double duration)
{
    Utility::showToast({ text, Utility::Toast::Edge::Top, offset, duration });
}

// The page's answer read as an integer: leading blanks, a sign and digits;
// anything else reads as 0.
long long integerOf(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}


} // namespace

// The web view, the text view and the notification centre were given a plain `this`, and the views
// are shared objects that may outlive the screen. Those links are cut here. The null checks cover
// a screen whose `loadView` never ran.
AnnouncementsWebVC::~AnnouncementsWebVC()
{
    if (_announcementWebView) {
        _announcementWebView->stopLoading();
        _announcementWebView->setDelegate(nullptr);
        _announcementWebView->removeFromSuperview();
    }
    if (m_sendMessageTextView)
        m_sendMessageTextView->setDelegate(nullptr);
    if (m_loadingView)
        m_loadingView->removeFromSuperview();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

double AnnouncementsWebVC::screenHeight() const
{
    return ui::Screen::main().bounds().height();
}

double AnnouncementsWebVC::viewHeight() const
{
    return screenHeight() - kPageStatusBar;
}

double AnnouncementsWebVC::textContentHeight() const
{
    return m_sendMessageTextView->text().empty() ? kLineHeight : m_sendMessageTextView->contentSize().height;
}

void AnnouncementsWebVC::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString("CVCorporateAnnouncements"));

    const double width = ui::Screen::main().bounds().width();
    _announcementWebView = std::make_shared<ui::WebView>(
        ui::Rect { 0, kBarHeight, width, screenHeight() - kBarHeight - kPageStatusBar - textViewHight });
    _announcementWebView->setOpaque(false);
    _announcementWebView->setBackgroundColor(ui::Color::clear());
    _announcementWebView->setDataDetectorTypes(ui::DataDetectorLink);
    _announcementWebView->setScalesPageToFit(false);
    _announcementWebView->setDelegate(this);
    view()->addSubview(_announcementWebView);

    m_sendMessageView = std::make_shared<ui::ImageView>(ui::Rect { 0, viewHeight() - textViewHight, width, textViewHight });
    m_sendMessageView->setImage(SkinManager::getImageWithName("Corvela_assistant_Shop_button_bg.png"));
    m_sendMessageView->setBackgroundColor(ui::Color::black());
    m_sendMessageView->setUserInteractionEnabled(true);
    m_sendMessageView->setHidden(true);
    view()->addSubview(m_sendMessageView);

    // The screen owns the buttons, so handlers holding it strongly would form a cycle and keep it
    // alive. The handle is empty if no `shared_ptr` owns the screen at this point, and the buttons
    // would then do nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto screen = [weak] { return std::static_pointer_cast<AnnouncementsWebVC>(weak.lock()); };

    m_dropBtn = std::make_shared<ui::Button>(ui::Rect { 5, 5, 38, 38 });
    m_dropBtn->setImage(SkinManager::getImageWithName("Corvela_assistant_Drop.png"));
    m_dropBtn->setImage(SkinManager::getImageWithName("Corvela_assistant_Drop_press.png"), ui::Highlighted);
    m_dropBtn->setHidden(true);
    m_dropBtn->addTarget(this, ui::TouchUpInside, [screen](ui::Control&, ui::ControlEvent) {
        if (auto self = screen())
            self->hideSendMessageView();
    });
    m_sendMessageView->addSubview(m_dropBtn);

    m_sendMessageTextView = std::make_shared<ui::TextView>(ui::Rect { 10, 5, 235, kLineHeight });
    m_sendMessageTextView->setBackgroundColor(ui::Color::white());
    m_sendMessageTextView->setCornerRadius(5);
    m_sendMessageTextView->setBorderWidth(1);
    m_sendMessageTextView->setFont(ui::Font::named("Helvetica", 16));
    m_sendMessageTextView->setScrollEnabled(true);
    m_sendMessageTextView->setShowsVerticalScrollIndicator(true);
    m_sendMessageTextView->setDelegate(this);
    m_sendMessageView->addSubview(m_sendMessageTextView);

    m_sendMsgBtn = std::make_shared<ui::Button>(ui::Rect { width - 70, 7, 65, 34 });
    m_sendMsgBtn->setTitle("发送");
    auto buttonImage = SkinManager::getImageWithName("Corvela_assistant_Shop_button.png");
    m_sendMsgBtn->setBackgroundImage(buttonImage);
    m_sendMsgBtn->setBackgroundImage(buttonImage, ui::Highlighted);
    m_sendMsgBtn->addTarget(this, ui::TouchUpInside, [screen](ui::Control&, ui::ControlEvent) {
        if (auto self = screen())
            self->sendMessage();
    });
    m_sendMessageView->addSubview(m_sendMsgBtn);

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::Keyboard::kWillShowNotification, [this](const platform::Notification& n) {
        keyboardWillShow(n);
    });
    center.addObserver(this, ui::Keyboard::kWillHideNotification, [this](const platform::Notification& n) {
        keyboardWillHide(n);
    });
}

void AnnouncementsWebVC::viewDidLoad()
{
    RootViewController::viewDidLoad();
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK())
        return;
    // The overlay goes up before the request, so that even an early refusal or failure finds it
    // and can take it down.
    if (!m_loadingView)
        m_loadingView = LoadingView::loadingWaitingView("加载中…");
    view()->addSubview(m_loadingView);
    m_loadingView->setHidden(false);
    _announcementWebView->loadRequest({ strURL });
}

void AnnouncementsWebVC::removeLoadingView()
{
    if (m_loadingView)
        m_loadingView->removeFromSuperview();
    m_loadingView.reset();
}

// Counts the navigations it allows. A refused address returns before the counter is touched, so a
// blocked link leaves the count, and with it the bar, as it was.
bool AnnouncementsWebVC::webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
    const platform::UrlRequest& request, ui::WebViewNavigationType)
{
    NSLOGEX("%s", logic::maskSecrets(request.url).c_str());
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->checkNetworkIsOK();
    if (!CorvelaWebViewController::isAllowedAddress(request.url)) {
        // Nothing will finish: the overlay goes when no page is on its way.
        if (!webView.isLoading())
            removeLoadingView();
        return false;
    }
    // At 1 the bar is hidden and the web view takes its room until the page has finished.
    // `sendMessage` lowers the count beforehand, so a load set off by the page's reply script can
    // arrive here as 1 again.
    if (++tempViewCount == 1) {
        m_sendMessageView->setHidden(true);
        ui::Rect frame = _announcementWebView->frame();
        frame.size.height = screenHeight() - kBarHeight - kPageStatusBar;
        _announcementWebView->setFrame(frame);
    }
    return true;
}

void AnnouncementsWebVC::webViewDidFinishLoad(ui::WebView&)
{
    ui::Rect frame = _announcementWebView->frame();
    // Following a link from the first page makes the count 2, so the bar stays hidden and the web
    // view keeps the full height.
    if (tempViewCount == 1) {
        frame.size.height = screenHeight() - kBarHeight - kPageStatusBar - textViewHight;
        m_sendMessageView->setHidden(false);
    } else {
        frame.size.height = screenHeight() - kBarHeight - kPageStatusBar;
        m_sendMessageView->setHidden(true);
    }
    _announcementWebView->setFrame(frame);
    removeLoadingView();
}

void AnnouncementsWebVC::webViewDidFailLoadWithError(ui::WebView&, const platform::UrlError&)
{
    removeLoadingView();
}

// With a delta of 19, a bar 48 high at y 284 becomes 67 high at y 265, and the field goes from 38
// to 57. `contentSizeH` is not touched here; the caller updates it.
void AnnouncementsWebVC::growBar(double delta)
{
    ui::Rect bar = m_sendMessageView->frame();
    bar.origin.y -= delta;
    bar.size.height += delta;
    m_sendMessageView->setFrame(bar);
    ui::Rect field = m_sendMessageTextView->frame();
    field.size.height += delta;
    m_sendMessageTextView->setFrame(field);
}

void AnnouncementsWebVC::keyboardWillShow(const platform::Notification& notification)
{
    keyBord = ui::Keyboard::endFrameOf(notification.userInfo, ui::Keyboard::shownFrame());
    const double width = ui::Screen::main().bounds().width();
    // A clear button over the page catches taps outside the bar and closes the keyboard. A second
    // show without a hide in between, as when the keyboard changes height, reuses it with a new
    // frame.
    if (!screenBtn) {
        screenBtn = std::make_shared<ui::Button>();
        screenBtn->setBackgroundColor(ui::Color::clear());
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        screenBtn->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
            if (auto self = std::static_pointer_cast<AnnouncementsWebVC>(weak.lock()))
                self->hideSendMessageView();
        });
        view()->addSubview(screenBtn);
    }
    screenBtn->setFrame({ 0, kBarHeight, width, screenHeight() - kBarHeight - keyBord.height() - 70 });
    showTailView = true;
    contentSizeH = kLineHeight;
    m_sendMsgBtn->setHidden(false);
    m_sendMessageTextView->setFrame({ 48, 5, 197, kLineHeight });

    // Starts again from the one-line size, because the growth below is added to the frame and a
    // repeated notification would otherwise add it twice.
    m_sendMessageView->setFrame({ 0, viewHeight(), width, textViewHight });
    const double content = textContentHeight();
    // Growth beyond one line, capped at 126 - 38 = 88. Text 57.5 high gives 19: the field becomes
    // 57, the bar 67, and `contentSizeH` takes the same 57.
    const double growth = content >= kMaxTextHeight ? kMaxTextHeight - kLineHeight : std::trunc(content - kLineHeight);
    contentSizeH += growth;
    growBar(growth);
    m_dropBtn->setHidden(false);

    const double duration = ui::Keyboard::animationDurationOf(notification.userInfo);
    const double keyboardTop = viewHeight() - keyBord.height();
    ui::Animation::animate(duration, 0, ui::AnimationCurve::EaseIn, [this, keyboardTop] {
        ui::Rect bar = m_sendMessageView->frame();
        // Sets the bar's lower edge on the keyboard's top. A 568-point screen with a 216-point
        // keyboard gives a `keyboardTop` of 332, so a one-line bar lands at 284.
        bar.origin.y = keyboardTop - bar.height();
        m_sendMessageView->setFrame(bar);
        const double end = keyboardTop - 49;
        // Lets the end of the page scroll clear of the bar. With the same screen and keyboard the
        // web view ends at 500 and `end` is 283, so the inset is 217.
        _announcementWebView->scrollView()->setContentInset(
            { 0, 0, std::max(0.0, _announcementWebView->frame().maxY() - end), 0 });
    });
    const double bottom = std::max(0.0, m_sendMessageTextView->contentSize().height - m_sendMessageTextView->bounds().height());
    m_sendMessageTextView->setContentOffset({ 0, bottom });
    // The screen stays alive until its delayed step has run.
    auto self = std::static_pointer_cast<AnnouncementsWebVC>(shared_from_this());
    platform::RunLoop::main().performAfterDelay(duration + kFitDelay, [self] { self->sendMessageTextViewOffSet(); });
}

// Goes back to the one-line layout even when the field holds a long reply. The text stays and is
// scrolled to its last line: content 95 high gives an offset of 57.
void AnnouncementsWebVC::keyboardWillHide(const platform::Notification& notification)
{
    if (screenBtn) {
        screenBtn->removeFromSuperview();
        screenBtn.reset();
    }
    showTailView = false;
    m_sendMessageTextView->setFrame({ 10, 5, 235, kLineHeight });
    const double bottom = std::max(0.0, m_sendMessageTextView->contentSize().height - kLineHeight);
    m_sendMessageTextView->setContentOffset({ 0, bottom });
    // Shrinks the bar from the top before the animation moves it down: 136 high at y 196 becomes
    // 48 high at y 284, with the lower edge still at 332.
    ui::Rect bar = m_sendMessageView->frame();
    m_sendMessageView->setFrame({ bar.minX(), bar.maxY() - textViewHight, bar.width(), textViewHight });
    contentSizeH = kLineHeight;
    m_dropBtn->setHidden(true);
    view()->bringSubviewToFront(navigationView.get());

    const double width = ui::Screen::main().bounds().width();
    ui::Animation::animate(ui::Keyboard::animationDurationOf(notification.userInfo), 0, ui::AnimationCurve::EaseInOut, [this, width] {
        m_sendMessageView->setFrame({ 0, viewHeight() - textViewHight, width, textViewHight });
        _announcementWebView->scrollView()->setContentInset({});
    });
}

// Fits the field and bar to the text after an edit, and once more from the delayed step after the
// keyboard has come up. The length limit counts UTF-16 units, so a character outside the Basic
// Multilingual Plane uses two of the 500.
void AnnouncementsWebVC::textViewDidChange(ui::TextView& textView)
{
    // Length rule first: a cleaned text over the limit is cut.
    std::string cleaned = Utility::stringByTrimmingIllegalCharacter(textView.text());
    if (platform::text::utf16Length(cleaned) > std::size_t(kMaxReplyLength)) {
        textView.setText(platform::text::cutToUtf16Units(cleaned, kMaxReplyLength));
        toast("放送文本字数不能超于" + std::to_string(kMaxReplyLength) + "个字符", 60, 1.5);
    }

    const bool empty = textView.text().empty();
    const double content = textView.contentSize().height;
    // Truncated so that fractions do not move the bar. From 57, a content height of 57.4 gives 0
    // and nothing changes, while 76.4 gives 19.
    const double delta = std::trunc((empty ? kLineHeight : content) - contentSizeH);
    if (content < kMaxTextHeight) {
        if (delta != 0) {
            growBar(delta);
            contentSizeH = empty ? kLineHeight : content;
        }
        if (empty) {
            contentSizeH = kLineHeight;
            textView.setContentSize({ textView.contentSize().width, kLineHeight });
        }
        if (textView.contentSize().height <= textView.bounds().height()) {
            textView.setContentOffset({ 0, 0 });
            textView.setContentSize(textView.bounds().size);
        }
    } else {
        // From here the field scrolls instead of growing. The step is what remains up to 126, so
        // from 114 the bar grows by 12 and further typing then adds 0.
        growBar(kMaxTextHeight - contentSizeH);
        contentSizeH = kMaxTextHeight;
        textView.setContentOffset({ 0, std::max(0.0, content - textView.bounds().height()) });
    }
    if (screenBtn) {
        ui::Rect area = screenBtn->frame();
        area.size.height = screenHeight() - kBarHeight - keyBord.height() - std::min(content, kMaxTextHeight) - 30;
        screenBtn->setFrame(area);
    }
}

void AnnouncementsWebVC::sendMessageTextViewOffSet()
{
    if (m_sendMessageTextView)
        textViewDidChange(*m_sendMessageTextView);
}

void AnnouncementsWebVC::sendMessage()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOKAndShowTipsAtTop())
        return;
    std::string reply = m_sendMessageTextView->text();
    // Spaces and line breaks go from the whole text, not just its ends: "a b" is sent as "ab".
    // Both are single ASCII bytes that never occur inside a longer UTF-8 sequence, so erasing by
    // byte leaves other characters whole.
    reply.erase(std::remove_if(reply.begin(), reply.end(), [](char c) { return c == '\n' || c == ' '; }), reply.end());
    if (reply.empty()) {
        toast("内容不能为空", 70, 2);
        return;
    }
    // Done before the script runs: if the script makes the page load again, that navigation brings
    // the count from 0 back to 1 and the bar returns.
    --tempViewCount;
    const std::string script = "getResult('" + Utility::URLEncodedString(reply) + "');";
    const std::string result = _announcementWebView->stringByEvaluatingJavaScriptFromString(script);
    // An answer of "1" counts as accepted, while "0", an empty answer or a word such as "false"
    // counts as refused. The typed text is then still in the field for another try.
    if (integerOf(result) == 0) {
        toast("提交失败", 70, 2);
        return;
    }
    ui::ScrollView& page = *_announcementWebView->scrollView();
    const double pageBottom = std::max(0.0, page.contentSize().height - page.bounds().height());
    ui::Animation::animate(0.3, 0, ui::AnimationCurve::EaseIn, [&page, pageBottom] { page.setContentOffset({ 0, pageBottom }); });
    m_sendMessageTextView->resignFirstResponder();
    m_sendMessageTextView->setText("");
    toast("提交成功", 70, 2);
    ui::Rect field = m_sendMessageTextView->frame();
    m_sendMessageTextView->setFrame({ field.minX(), 5, field.width(), kLineHeight });
    ui::Rect bar = m_sendMessageView->frame();
    m_sendMessageView->setFrame({ bar.minX(), bar.maxY() - textViewHight, bar.width(), textViewHight });
    resetTextOffset();
}

// Expects the field to be one line high already, since it copies the field's bounds into the
// content size and records 38 as the current height. With a taller field, the next difference
// would start from the wrong height.
void AnnouncementsWebVC::resetTextOffset()
{
    m_sendMessageTextView->setContentOffset({ 0, 0 });
    m_sendMessageTextView->setContentSize(m_sendMessageTextView->bounds().size);
    contentSizeH = kLineHeight;
}

// With the keyboard up, the longer delay gives `keyboardWillHide` time to put the field back to
// one line before the reset. The strong handle keeps the screen alive until then.
void AnnouncementsWebVC::hideSendMessageView()
{
    double delay = kResetDelay;
    if (showTailView) {
        m_sendMessageTextView->resignFirstResponder();
        delay = kResetAfterKeyboard;
    }
    auto self = std::static_pointer_cast<AnnouncementsWebVC>(shared_from_this());
    platform::RunLoop::main().performAfterDelay(delay, [self] { self->resetTextOffset(); });
}
