/*
 * Runs a two-step sign-up on two views laid side by side, step 1 on screen and step 2 one screen
 * width to its right. Checked input goes out through an Environment hook, and the answer comes
 * back later as a notification: the first answer slides step 2 in and starts the countdown, the
 * second stores "kActive" and moves on to the home grid. The loading view covers the wait, and the
 * handler of the answer takes it down. Fields, labels and buttons exist only between viewDidLoad
 * and releaseViews, so code that may run outside that span tests them for null. The timer, its id
 * and m_count belong together and are handled by startTimer, stopTimer and handleTimer.
 */
#include "app/register/AccountViewController.h"

#include "app/shell/LoadingView.h"
#include "app/shell/UserDataRemovals.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/widgets/CustomTabBarController.h"
#include "platform/security/Keychain.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/Regex.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <optional>

namespace {

// The first two names are observed only while the view is loaded. The third is observed from
// construction to destruction.
constexpr const char* kActiveOnlineNotification = "ACTIVE_ONLINE_NOTIFICATION";
constexpr const char* kActiveOnlineStep2Notification = "ACTIVE_ONLINE_STEP2_NOTIFICATION";
constexpr const char* kGetPassNotification = "GETPASS_NOTIFICATION";

// The page curl between this screen and the home grid.
constexpr double kFlipSeconds = 0.8;

// Used twice: when the fields are built, and when editing ends on an empty field, because the
// placeholder is cleared as soon as editing begins.
constexpr const char* kNamePlaceholder = " 用户名/昵称";
constexpr const char* kPhonePlaceholder = " 手机号";

const ui::Color kButtonTitleColor = ui::Color::fromRGB255(85, 84, 84);
const ui::Color kTermsTitleColor = ui::Color::fromRGB255(3, 85, 162);

// Screens of the home grid, in icon order, by class name.
struct MainScreen {
    // Key for ScreenRegistry::create. A name for which the registry returns null is left out of
    // the grid, and the entries after it move up.
    const char* className;
    const char* title;
};
constexpr MainScreen kMainScreens[] {
    { "AddressBookViewController", "通讯录" },
    { "ShortcutRootViewController", "快捷提醒" },
    { "AssistantViewController", "Corvela" },
    { "SegmentedViewController", "邀请" },
    { "ProjectTeamViewController", "更多" },
};

// The whole set of mainland mobile ranges, then one per operator.
constexpr const char* kMobilePatterns[] {
    R"(^1(3[0-9]|5[0-35-9]|8[0235-9])\d{8}$)",
    R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)",
    R"(^1(3[0-2]|5[256]|8[56])\d{8}$)",
    R"(^1((33|53|8[09])[0-9]|349)\d{7}$)",
};

// Returns void so that a void handler can report and leave in one statement, as in return
// toast(...).
void toast(const std::string& text)
{
    ui::Toast::show(text, ui::ToastPosition::Top, 70, 1.5);
}

// A missing image is handed on as null instead of being dereferenced, so setBackgroundImage may
// receive null.
std::shared_ptr<gfx::Image> stretchableImage(const char* name)
{
    auto image = gfx::Image::named(name);
    return image ? image->stretchable(5, 5) : image;
}

std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const ui::Font& font)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->titleLabel().setFont(font);
    return button;
}

// The skip and done buttons of both steps.
std::shared_ptr<ui::Button> makeBarButton(const ui::Rect& frame, std::string title, const ui::Font& font)
{
    auto button = makeButton(frame, font);
    button->setTitle(std::move(title));
    button->setTitleColor(kButtonTitleColor);
    button->setBackgroundImage(stretchableImage("button_background1.png"), ui::Normal);
    button->setBackgroundImage(stretchableImage("button_background1_press.png"), ui::Highlighted);
    return button;
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, std::string text, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(std::move(text));
    label->setTextColor(color);
    label->setFont(ui::Font::boldSystem(16));
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::ImageView> makeImage(const ui::Rect& frame, const char* name)
{
    auto image = std::make_shared<ui::ImageView>(frame);
    image->setImage(gfx::Image::named(name));
    return image;
}

// The delegate is a bare pointer that this function does not keep alive. The screen passes itself
// and also holds the field in a member.
std::shared_ptr<ui::TextField> makeField(const ui::Rect& frame, std::string placeholder, ui::TextFieldDelegate* delegate)
{
    auto field = std::make_shared<ui::TextField>(frame);
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setPlaceholder(std::move(placeholder));
    field->setFont(ui::Font::boldSystem(16));
    field->setBackgroundColor(ui::Color::clear());
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setDelegate(delegate);
    return field;
}

// Hands out the slot itself, not a copy, so that shareController can fill and attemptDealloc can
// empty the same pointer.
std::shared_ptr<AccountViewController>& sharedSlot()
{
    // Never destroyed: a screen must not outlive the run loop at exit.
    static auto* slot = new std::shared_ptr<AccountViewController>();
    return *slot;
}

} // namespace

// The hooks are looked up again at each use, so a change made through this reference also reaches
// screens that already exist.
AccountViewController::Environment& AccountViewController::environment()
{
    static auto* environment = new Environment();
    return *environment;
}

void AccountViewController::setEnvironment(Environment environment)
{
    // The class name is needed because the parameter hides the function of the same name. The
    // whole set is replaced: a hook not filled in the new value becomes empty, even if it was set
    // before.
    AccountViewController::environment() = std::move(environment);
}

// The result refers to the slot, so it reads null after attemptDealloc. A caller that needs the
// screen for longer must copy the pointer.
const std::shared_ptr<AccountViewController>& AccountViewController::shareController()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<AccountViewController>();
    return slot;
}

// Gives up only the slot's share. While a navigation stack or another owner holds the screen it
// lives on, and the next shareController call creates a second, separate one.
void AccountViewController::attemptDealloc()
{
    sharedSlot().reset();
}

void AccountViewController::registerScriptScreen()
{
    // With any argument other than kNotSignedUpArgument the factory returns null and no screen is
    // made.
    ui::ScreenRegistry::registerScriptFactory(kClassName, [](std::string_view argument) {
        std::shared_ptr<AccountViewController> screen;
        if (argument == kNotSignedUpArgument) {
            screen = std::make_shared<AccountViewController>();
            // Has to be set before the view loads, since viewDidLoad reads it to decide whether to
            // go straight to the home grid.
            screen->m_notSignedUp = true;
        }
        return screen;
    });
}

// Registered here and not in viewDidLoad, so getpass can answer before the view has ever been
// loaded. The handler holds a bare this pointer, which is why the destructor must unregister it.
AccountViewController::AccountViewController()
{
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kGetPassNotification, [this](const platform::Notification& notification) { getpass(notification); });
}

AccountViewController::~AccountViewController()
{
    // Without a name this drops every registration of the screen, including the one made in the
    // constructor.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    stopTimer();
}

// One matching pattern is enough, so a range added to any row is accepted. Each pattern takes
// exactly 11 digits: 186 and eight more digits match the first row through 8[0235-9], while a
// number starting with 154 matches no row and is refused. A pattern that does not compile is
// skipped.
bool AccountViewController::isMobileNumber(std::string_view number)
{
    for (const char* pattern : kMobilePatterns) {
        if (const auto regex = platform::text::Regex::compile(pattern); regex && regex->fullMatch(number))
            return true;
    }
    return false;
}

// A hook that is set decides alone; the inherited check runs only when the hook is empty. Either
// way the user has been told about a missing network, so callers just return.
bool AccountViewController::checkNetworkIsOK() const
{
    const auto& check = environment().checkNetworkIsOK;
    return check ? check() : checkNewWork(true);
}

void AccountViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setTitle("注册");
    setNavigationTitle("注册");
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.size.width;
    const double height = screen.size.height;

    auto background = makeImage({ 0, 44, width, height }, "Assistant_bg.png");
    background->setUserInteractionEnabled(true);
    view()->addSubview(background);

    m_step1View = std::make_shared<ui::View>(ui::Rect { 0, 0, width, height });
    m_step1View->setBackgroundColor(ui::Color::clear());
    // Step 2 waits off screen: on a screen 320 wide it covers x 320 to 640 until activeOnline
    // moves it to 0.
    m_step2View = std::make_shared<ui::View>(ui::Rect { width, 0, width, height });
    m_step2View->setBackgroundColor(ui::Color::clear());
    view()->addSubview(m_step1View);
    view()->addSubview(m_step2View);
    // Both steps must be built before the stored values are read below, because building them
    // creates the text fields.
    buildStep1(width);
    buildStep2(width);

    auto& defaults = platform::UserDefaults::standard();
    // An empty stored value leaves the field alone, so its placeholder stays visible.
    if (const std::string name = defaults.stringForKey("kName"); !name.empty())
        m_nameTextField->setText(name);
    if (const std::string phone = defaults.stringForKey("kPhoneNo"); !phone.empty())
        m_phoneTextField->setText(phone);

    // A reloaded view must not answer each notification twice.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removal goes by name, so the getpass observer from the constructor stays in place.
    center.removeObserver(this, kActiveOnlineNotification);
    center.removeObserver(this, kActiveOnlineStep2Notification);
    center.addObserver(this, kActiveOnlineNotification,
        [this](const platform::Notification& notification) { activeOnline(notification); });
    center.addObserver(this, kActiveOnlineStep2Notification,
        [this](const platform::Notification& notification) { activeOnlineStep2(notification); });

    const auto& isActive = environment().isActive;
    // An empty isActive hook counts as yes. With a script's screen the whole block is skipped and
    // step 1 stays up.
    if (!m_notSignedUp && (!isActive || isActive())) {
        toast("正在检测是否已注册");
        ui::Window* window = ui::Window::keyWindow();
        // Input is off just for the duration of gotoMainView. The same window pointer is used to
        // turn it on again, even if the key window has changed in between.
        if (window)
            window->setUserInteractionEnabled(false);
        gotoMainView();
        if (window)
            window->setUserInteractionEnabled(true);
    }
}

// Most positions are centred from the width. At 320 the boxes of 284 start at (320 - 284) / 2 = 18
// and the text fields at (320 - 260) / 2 = 30, which puts the text 12 points inside its box.
void AccountViewController::buildStep1(double width)
{
    auto skip = makeBarButton({ 5, 7, 60, 32 }, "跳过", ui::Font::boldSystem(14));
    skip->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { cancelAction(); });
    m_step1View->addSubview(skip);

    auto next = makeButton({ (width - 284) / 2, 200, 284, 40 }, ui::Font::boldSystem(18));
    next->setTitle("同意并下一步", ui::Normal);
    next->setTitle("同意并下一步", ui::Highlighted);
    next->setTitleColor(ui::Color::white());
    next->setBackgroundImage(stretchableImage("Corvela_assistant_orang_button.png"), ui::Normal);
    next->setBackgroundImage(stretchableImage("Corvela_assistant_orang_button_press.png"), ui::Highlighted);
    next->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { nextAction(); });
    m_step1View->addSubview(next);

    auto terms = makeButton({ (width + 284) / 2 - 80, 250, 100, 30 }, ui::Font::boldSystem(16));
    terms->setTitle("阅读协议", ui::Normal);
    terms->setTitle("阅读协议", ui::Highlighted);
    terms->setTitleColor(kTermsTitleColor);
    terms->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { termsAction(); });
    m_step1View->addSubview(terms);

    m_step1View->addSubview(makeLabel({ 18, 60, 300, 30 }, "拥有专属助理，只需要两步哦！", ui::Color::darkGray()));

    auto form = makeImage({ (width - 312) / 2, 52, 312, 202 }, "Registration_Input_bg.png");
    form->setUserInteractionEnabled(true);
    m_step1View->addSubview(form);
    // The form is added after the buttons and the heading, so it has to go to the back or it would
    // cover them.
    m_step1View->sendSubviewToBack(form.get());

    // The box image is added before its text field so that the field lies on top of it. The phone
    // row below keeps the same order.
    m_step1View->addSubview(makeImage({ (width - 284) / 2, 95, 284, 44 }, "Registration_Input.png"));
    m_nameTextField = makeField({ (width - 260) / 2, 100, 275, 34 }, kNamePlaceholder, this);
    m_step1View->addSubview(m_nameTextField);

    m_step1View->addSubview(makeImage({ (width - 284) / 2, 145, 284, 44 }, "Registration_Input.png"));
    m_phoneTextField = makeField({ (width - 260) / 2, 150, 275, 34 }, kPhonePlaceholder, this);
    m_phoneTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_step1View->addSubview(m_phoneTextField);
}

void AccountViewController::buildStep2(double width)
{
    auto form = makeImage({ 4, 52, 312, 202 }, "Registration_Input_bg.png");
    m_step2View->addSubview(form);
    m_step2View->sendSubviewToBack(form.get());

    auto skip = makeBarButton({ 5, 7, 60, 32 }, "跳过", ui::Font::system(14));
    skip->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { cancelAction(); });
    m_step2View->addSubview(skip);

    auto done = makeBarButton({ width - 5 - 60, 7, 60, 32 }, platform::Bundle::localizedString("CVDone"),
        ui::Font::system(14));
    done->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { doneAction(); });
    m_step2View->addSubview(done);

    m_step2View->addSubview(makeLabel({ 18, 60, 300, 30 }, "请输入激活验证码：", ui::Color::darkGray()));
    m_step2View->addSubview(makeImage({ (width - 284) / 2, 95, 284, 44 }, "Registration_Input.png"));
    // No placeholder here, and textFieldDidEndEditing restores none for this field.
    m_passNoTextField = makeField({ (width - 260) / 2, 100, 274, 34 }, {}, this);
    m_passNoTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_step2View->addSubview(m_passNoTextField);

    // Lies inside the area of the resend button, which is added later and therefore on top. At
    // width 320 the label spans x 232 to 302 and the button 18 to 302, so the number shows through
    // while handleTimer has the button dimmed to 0.4.
    m_timerRecodorLabel = makeLabel({ (width + 284) / 2 - 70, 143, 70, 50 }, "还剩60秒", ui::Color::blue());
    m_step2View->addSubview(m_timerRecodorLabel);

    m_regetVerificationCodeButton = makeButton({ (width - 284) / 2, 150, 284, 34 }, ui::Font::boldSystem(16));
    m_regetVerificationCodeButton->setTitle("重新获取", ui::Normal);
    m_regetVerificationCodeButton->setTitle("重新获取", ui::Highlighted);
    // All four states share one image, so the picture does not tell a disabled button from an
    // enabled one. The alpha set in handleTimer does.
    for (unsigned state : { ui::Normal, ui::Highlighted, ui::Disabled, ui::Selected }) {
        m_regetVerificationCodeButton->setBackgroundImage(
            stretchableImage("Corvela_assistant_orang_button_press.png"), state);
    }
    // A resend runs the same action as step 1: it reads and checks the name and phone fields
    // again, so these must still be there while step 2 is showing.
    m_regetVerificationCodeButton->addTarget(
        this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { nextAction(); });
    m_step2View->addSubview(m_regetVerificationCodeButton);

    m_step2View->addSubview(makeLabel({ 18, 198.5, 50, 20 }, "提示:", ui::Color::darkGray()));
    auto hint = std::make_shared<ui::TextView>(ui::Rect { 50, 190, 270, 80 });
    hint->setText("激活码将以短信的方式发送到您的  手机上，请注意查收！");
    hint->setEditable(false);
    hint->setScrollEnabled(false);
    hint->setUserInteractionEnabled(false);
    hint->setTextColor(ui::Color::darkGray());
    hint->setFont(ui::Font::boldSystem(16));
    hint->setBackgroundColor(ui::Color::clear());
    m_step2View->addSubview(hint);
}

void AccountViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Resets the number and the text only. The timer is started by activeOnline, once a code has
    // been sent.
    m_count = kCountdownSeconds;
    setCountdownText();
}

void AccountViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // No ticks while another screen, such as the home grid, covers this one.
    stopTimer();
}

void AccountViewController::viewDidUnload()
{
    ViewController::viewDidUnload();
    releaseViews();
}

// Undoes what viewDidLoad set up, so that a later load can build everything anew. The timer goes
// first because its ticks use the label and the button. The getpass observer is left, as it does
// not need the view.
void AccountViewController::releaseViews()
{
    stopTimer();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, kActiveOnlineNotification);
    center.removeObserver(this, kActiveOnlineStep2Notification);
    m_nameTextField.reset();
    m_phoneTextField.reset();
    m_passNoTextField.reset();
    // Must be cleared with the rest: showWatingView takes a non-null pointer to mean that a
    // loading view is already up.
    m_loadingview.reset();
    m_step1View.reset();
    m_step2View.reset();
    m_timerRecodorLabel.reset();
    m_regetVerificationCodeButton.reset();
}

void AccountViewController::setCountdownText()
{
    if (!m_timerRecodorLabel)
        return;
    // In UTF-8 the three characters take 9 bytes and an int at most 11, so with the terminator 21
    // of the 32 bytes are used at most.
    char text[32];
    std::snprintf(text, sizeof text, "还剩%d秒", m_count);
    m_timerRecodorLabel->setText(text);
}

void AccountViewController::resignAllFields()
{
    for (auto* field : { m_nameTextField.get(), m_phoneTextField.get(), m_passNoTextField.get() }) {
        if (field)
            field->resignFirstResponder();
    }
}

// At most one loading view exists at a time; a second call changes nothing. It starts at y 44 and
// is 44 shorter than the screen, so it ends at the bottom edge and leaves the top strip uncovered.
void AccountViewController::showWatingView()
{
    if (m_loadingview || !isViewLoaded())
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    m_loadingview = LoadingView::initWithFrame({ 0, 44, screen.size.width, screen.size.height - 44 });
    view()->addSubview(m_loadingview);
}

// Also works when no loading view is up, since an answer may arrive without a request from this
// screen.
void AccountViewController::removeWaitingView()
{
    if (m_loadingview)
        m_loadingview->removeFromSuperview();
    m_loadingview.reset();
}

// Serves both the step 1 button and the resend button. The network check comes first, so a user
// without a connection sees that message and none about the input. The isViewLoaded test
// guarantees the fields used below.
void AccountViewController::nextAction()
{
    if (!checkNetworkIsOK() || !isViewLoaded())
        return;
    const std::string& name = m_nameTextField->text();
    const std::string& phone = m_phoneTextField->text();
    if (name.empty())
        return toast("手机号或昵称不能为空");
    if (Utility::AllSpaceString(name))
        return toast("昵称不能全为空格");
    if (phone.empty())
        return toast("手机号或昵称不能为空");
    if (platform::text::utf16Length(phone) != kMaxPhoneLength || !isMobileNumber(phone))
        return toast("您输入的手机号有误，请重新输入");

    // From here the loading view stays until the answer's handler removes it, so the sign-up
    // service has to post its notification on failure as well.
    showWatingView();
    resignAllFields();
    // Prepares the display only. Counting begins when the service confirms that the code was
    // requested.
    m_count = kCountdownSeconds;
    setCountdownText();
    if (const auto& requestCode = environment().requestCode)
        requestCode(name, phone);
}

void AccountViewController::activeOnline(const platform::Notification& notification)
{
    // Comes before every check, so that each early return below leaves a screen the user can work
    // with.
    removeWaitingView();
    if (!checkNetworkIsOK())
        return;
    const auto& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMsg")))
        return;
    // Only the string "0" is success; a missing result_code counts as failure.
    if (userInfoString(info, "result_code").value_or("") != "0")
        return toast(userInfoString(info, "desc").value_or(""));
    if (!m_step1View || !m_step2View)
        return;

    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.size.width;
    const double height = screen.size.height;
    ui::Animation::begin("curldown");
    ui::Animation::setDuration(0.6);
    // At width 320 step 1 goes from x 0 to -320 and step 2 from 320 to 0. After a resend both are
    // already in place, and just the countdown starts again.
    m_step1View->setFrame({ -width, 0, width, height });
    m_step2View->setFrame({ 0, 0, width, height });
    ui::Animation::commit();
    // A second answer may arrive while the countdown runs. Without the stop, the old timer's id
    // would be overwritten and both timers would count down together.
    stopTimer();
    startTimer();
}

void AccountViewController::startTimer()
{
    // The run loop holds only a weak pointer, so a running countdown does not keep the screen
    // alive. The lock in the callback keeps it alive for the length of one tick.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_aTimer = platform::RunLoop::main().scheduleTimer(1.0, [weak] {
        // weak_from_this gives the toolkit's base type, hence the cast. The object is known to be
        // this class because the pointer was taken from it.
        if (auto self = weak.lock())
            static_cast<AccountViewController&>(*self).handleTimer();
    }, true);
}

void AccountViewController::stopTimer()
{
    if (m_aTimer)
        platform::RunLoop::main().cancel(m_aTimer);
    // Zero means no timer. This makes a repeated stop harmless and is what isCountingDown tests.
    m_aTimer = 0;
}

// The text is written before the count drops: the first tick shows 60 and leaves 59, the 59th
// shows 2 and leaves 1. The 60th writes 1, reaches 0, stops the timer and hides the label at once,
// so 2 is the last number seen and the button comes back after 60 seconds.
void AccountViewController::handleTimer()
{
    if (m_timerRecodorLabel)
        m_timerRecodorLabel->setHidden(false);
    if (m_regetVerificationCodeButton) {
        m_regetVerificationCodeButton->setEnabled(false);
        m_regetVerificationCodeButton->setAlpha(0.4);
    }
    setCountdownText();
    --m_count;
    if (m_count <= 0) {
        stopTimer();
        if (m_timerRecodorLabel)
            m_timerRecodorLabel->setHidden(true);
        if (m_regetVerificationCodeButton) {
            m_regetVerificationCodeButton->setEnabled(true);
            m_regetVerificationCodeButton->setAlpha(1.0);
        }
    }
}

void AccountViewController::doneAction()
{
    if (!m_passNoTextField)
        return;
    const std::string code = m_passNoTextField->text();
    if (code.empty())
        return toast("未输入验证码");
    // Stored before the service has checked it, so a value in "kPass" does not prove a finished
    // sign-up; "kActive" does that.
    platform::Keychain::shared().set("kPass", code);
    showWatingView();
    resignAllFields();
    if (const auto& verifyCode = environment().verifyCode)
        verifyCode(code);
}

void AccountViewController::activeOnlineStep2(const platform::Notification& notification)
{
    removeWaitingView();
    const auto& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMsg")))
        return;
    // Unlike step 1, this shows a fixed message and not the service's "desc" text.
    if (userInfoString(info, "result_code").value_or("") != "0")
        return toast("验证失败！");
    // Written only after a confirmed code, and before the connection is opened and the home grid
    // is shown.
    platform::UserDefaults::standard().setObjectForKey(platform::Value("1"), "kActive");
    if (const auto& connectToHost = environment().connectToHost)
        connectToHost();
    gotoMainView();
}

// Moves on only if the notification carries a non-empty password and no tab bar controller has
// been set.
void AccountViewController::getpass(const platform::Notification& notification)
{
    if (!userInfoString(notification.userInfo, "active_pass").value_or("").empty() && !m_tabBarController)
        gotoMainView();
}

void AccountViewController::termsAction()
{
    if (!checkNetworkIsOK())
        return;
    const auto& makeWebPage = environment().makeWebPage;
    // Null while the screen is not inside a navigation stack; then there is nowhere to push the
    // page.
    auto* navigation = navigationController();
    if (!makeWebPage || !navigation)
        return;
    auto page = makeWebPage(environment().termsAddress);
    if (!page)
        return;
    page->setTitle("Corvela服务条款");
    navigation->pushViewController(std::move(page), true);
}

// Skipping leaves "kActive" as it was, so the account does not count as signed up because of it.
void AccountViewController::cancelAction()
{
    gotoMainView();
}

// Each call creates a fresh set of screens and a new grid; nothing from an earlier call is reused.
void AccountViewController::gotoMainView()
{
    std::vector<std::shared_ptr<ui::ViewController>> screens;
    for (const auto& [className, title] : kMainScreens) {
        auto screen = ui::ScreenRegistry::create(className);
        if (!screen)
            continue;
        screen->setTitle(title);
        screen->setHidesBottomBarWhenPushed(true);
        screens.push_back(std::move(screen));
    }
    const auto& makeHomeGrid = environment().makeHomeGrid;
    // An empty hook and a null result are treated alike: nothing is pushed, but the session data
    // is still requested below.
    auto grid = makeHomeGrid ? makeHomeGrid(std::move(screens)) : nullptr;
    if (grid)
        Utility::pushControllerFromControllerAnimationTransitionDuration(
            std::move(grid), *this, ui::ViewTransition::CurlUp, kFlipSeconds);
    if (const auto& requestSessionData = environment().requestSessionData)
        requestSessionData();
}

// Clears settings first and then resets whatever part of the view is loaded, so it can also be
// called with no view. "kName" and "kPhoneNo" are not cleared, which lets the fields be filled
// from them again.
void AccountViewController::resumeRegister()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value("0"), "kActive");
    platform::Keychain::shared().set("kPass", "");
    for (const char* key : { "KLittleHelperProceedingIsInstalled", "KLittleHelperContactIsInstalled",
             "KLittleHelperWeahterIsInstalled" })
        defaults.setObjectForKey(platform::Value("0"), key);
    defaults.removeObjectForKey("KLittleHelperWeahter");
    defaults.setObjectForKey(platform::Value(""), "kQQAppTokenKey");
    defaults.setObjectForKey(platform::Value(""), "THE_FIRST_TIME");
    defaults.setObjectForKey(platform::Value(false), "isPutContact");
    defaults.setObjectForKey(platform::Value(false), "addGroup");
    defaults.synchronize();

    if (m_nameTextField)
        m_nameTextField->setText(defaults.stringForKey("kName"));
    if (m_phoneTextField)
        m_phoneTextField->setText(defaults.stringForKey("kPhoneNo"));
    if (m_passNoTextField)
        m_passNoTextField->setText({});

    if (m_step1View && m_step2View) {
        const double width = ui::Screen::main().bounds().size.width;
        // The reverse of the slide in activeOnline, without animation: step 1 back to x 0, step 2
        // to x = width, both keeping their size.
        m_step1View->setFrame({ { 0, 0 }, m_step1View->frame().size });
        m_step2View->setFrame({ { width, 0 }, m_step2View->frame().size });
    }

    if (m_tabBarController)
        Utility::popControllerAnimationTransitionDuration(*m_tabBarController, ui::ViewTransition::CurlDown,
                                                          kFlipSeconds);
}

void AccountViewController::clearLocationData()
{
    // The areas that keep a user's data registered their removals; this
    // screen knows none of them.
    UserDataRemovals::runAll();
}

void AccountViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    // Closes the keyboard when a touch reaches the screen itself.
    resignAllFields();
}

bool AccountViewController::textFieldShouldBeginEditing(ui::TextField& field)
{
    // textFieldDidEndEditing puts the placeholder back if the field is still empty.
    field.setPlaceholder({});
    return true;
}

// Works out the length after the edit and refuses it if over the limit. With 19 units in the name
// field, adding two gives 21 > 20 and is refused. Lengths are in UTF-16 units, so a common Chinese
// character counts as one although it takes three bytes in UTF-8.
bool AccountViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    const std::size_t current = platform::text::utf16Length(field.text());
    // An empty replacement is a deletion, counted as one unit. The test for zero keeps the
    // unsigned value from wrapping round to a huge length.
    const std::size_t length = replacement.empty() ? (current > 0 ? current - 1 : 0)
                                                   : current + platform::text::utf16Length(replacement);
    if (&field == m_nameTextField.get())
        return length <= kMaxNameLength;
    if (&field == m_phoneTextField.get())
        return length <= kMaxPhoneLength;
    // The verification code field has no length limit here.
    return true;
}

// Looks at both step 1 fields whichever one is ending, so an over-long value in either blocks the
// end of editing.
bool AccountViewController::textFieldShouldEndEditing(ui::TextField& field)
{
    if (m_nameTextField && platform::text::utf16Length(m_nameTextField->text()) > kMaxNameLength)
        return false;
    if (m_phoneTextField && platform::text::utf16Length(m_phoneTextField->text()) > kMaxPhoneLength)
        return false;
    return true;
}

void AccountViewController::textFieldDidEndEditing(ui::TextField& field)
{
    // A field with text needs no placeholder, so only an empty one goes on to the two cases below.
    if (!field.text().empty())
        return;
    if (&field == m_nameTextField.get())
        field.setPlaceholder(kNamePlaceholder);
    else if (&field == m_phoneTextField.get())
        field.setPlaceholder(kPhonePlaceholder);
}

bool AccountViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}
