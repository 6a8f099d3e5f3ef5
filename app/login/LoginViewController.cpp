/*
 * Runs the sign-in screen: it builds the form, remembers its contents and drives a sign-in through
 * the account adapter. An attempt asks for the enterprise's route, gets a public key if none is
 * stored, sends the credentials and then fetches the policy, whose answer hands over to the
 * application delegate. The answers arrive as notifications, so the state of an attempt lives in
 * member flags that login() resets before it sends. A failed attempt sets m_attemptFailed, and
 * route, key and sign-in answers that come later are then dropped.
 */
#include "app/login/LoginViewController.h"

#include "app/shell/SkinManager.h"
#include "app/account/AccountAdapter.h"
#include "app/login/AppDelegateAdapter.h"
#include "app/more/MoreAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/AppUtility.h"
#include "app/shell/BlockAlertView.h"
#include "app/login/ForgetPassWordViewHandel.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/graphics/Image.h"
#include "platform/security/Keychain.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/Regex.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/Toast.h"

#include <cstdlib>
#include <optional>

namespace {

// Observers are matched by the text of these names, so the spelling has to stay the same as the
// one used where the notification is posted, odd forms included.
constexpr const char* kLoginNotification = "LOGIN_NOTIFICATION";
constexpr const char* kPolicyNotification = "GETPOLICY_NOTIFICATION";
constexpr const char* kRouteNotification = "ROUTE_NOTIFICATION";
constexpr const char* kPublicKeyNotification = "PUBKEY_NOTIFYCATION";
constexpr const char* kForgotNotification = "forgotPassword_notification";
// Not a notification: this is the marker that cancelAutoLogin() stores in m_cancelLogin and
// viewDidAppear() compares with.
constexpr const char* kCancelLogin = "cancelLogin";

const ui::Rect kLogoFrame { 10, 8, 137, 28 };
constexpr double kHelpButtonSize = 36;
// Frames of the form are in the tap catcher's coordinates, which start
// below the bar.
constexpr double kFormTop = 5;
// Three rows of 46 points take 138, which leaves 12 of the 150 for the table's own margins. The
// table does not scroll, so another row needs a larger height and a lower login button.
constexpr double kFormHeight = 150;
constexpr double kRowHeight = 46;
// The button ends at 185 + 51 = 236, and the options row at 246 leaves a gap of 10 below it.
const ui::Rect kLoginButtonFrame { 9, 185, 302, 51 };
constexpr double kOptionsTop = 246;

// Many keys are the Chinese wording itself, so editing such a literal changes which entry is
// looked up, not just the text on the screen.
std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

platform::UserDefaults& loginDefaults()
{
    return platform::UserDefaults::standard();
}

// A missing or unreadable value is not zero. An answer without an errorCode therefore counts as a
// failure, not as a success.
bool isZero(const platform::Dictionary& info, const std::string& key)
{
    auto value = userInfoInt(info, key);
    return value && *value == 0;
}

// A sign-in answer that the server gave but that holds no verdict we could
// read: the server refused the envelope (an error status or its own error
// code), or its answer did not open with this request's key. Both are what a
// server whose key changed answers; time-outs and lost connections are not.
bool mayBeStaleKey(const platform::Dictionary& info)
{
    // For example 500, -1 and -2 give true, while 0, -6 and a missing code give false and lead to
    // no new key request.
    const auto code = userInfoInt(info, "errorCode");
    return code && (*code > 0 || *code == -1 || *code == -2);
}

// An address a route answer may point the application at: absolute http or
// https with a host.
bool isServerAddress(const std::string& address)
{
    // The host needs at least one character and the rest must be free of blanks, so a bare scheme
    // is refused. The whole text has to match, in upper or lower case. If the pattern did not
    // compile, every address is refused.
    static const auto pattern = platform::text::Regex::compile("https?://[^/?#\\s]+([/?#]\\S*)?",
                                                               platform::text::Regex::CaseInsensitive);
    return pattern && pattern->fullMatch(address);
}

// Accepts a host, a colon and one to five digits, with no scheme or path. "push:443" passes;
// "push" and "push:123456" do not.
bool isPushAddress(const std::string& address)
{
    static const auto pattern = platform::text::Regex::compile("[^\\s:/]+:[0-9]{1,5}");
    return pattern && pattern->fullMatch(address);
}

std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, int tag)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setTag(tag);
    return button;
}

// Built on first use and shared by all instances of this screen, so the hooks can be set before a
// controller exists.
LoginViewController::Environment& sharedEnvironment()
{
    static LoginViewController::Environment environment;
    return environment;
}

} // namespace

// Replaces the whole set of hooks. A hook left empty is skipped by the code that would call it, so
// a partial environment is allowed.
void LoginViewController::setEnvironment(Environment environment)
{
    sharedEnvironment() = std::move(environment);
}

LoginViewController::Environment& LoginViewController::environment()
{
    return sharedEnvironment();
}

LoginViewController::LoginViewController() = default;

LoginViewController::~LoginViewController()
{
    // The observers capture a raw this, so they have to go before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The fields are null if the view was never loaded. They are shared objects that could outlive
    // this screen, so they must stop pointing to it as their delegate.
    if (m_enterpriseTextField)
        m_enterpriseTextField->setDelegate(nullptr);
    if (m_accountTextField)
        m_accountTextField->setDelegate(nullptr);
    if (m_passwordTextField)
        m_passwordTextField->setDelegate(nullptr);
}

// Use this rather than the constructor: a controller built directly has no observers and gets no
// answers. The shared pointer is needed too, because policyReturn() calls shared_from_this().
std::shared_ptr<LoginViewController> LoginViewController::init()
{
    auto controller = std::make_shared<LoginViewController>();
    controller->observe();
    return controller;
}

void LoginViewController::observe()
{
    // The destructor removes every observer of this screen.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kLoginNotification, [this](const platform::Notification& n) { loginReturn(n.userInfo); });
    center.addObserver(this, kPolicyNotification, [this](const platform::Notification& n) { policyReturn(n.userInfo); });
    center.addObserver(this, kRouteNotification, [this](const platform::Notification& n) { routeReturn(n.userInfo); });
    center.addObserver(this, kPublicKeyNotification,
                       [this](const platform::Notification& n) { publicKeyReturn(n.userInfo); });
}

// Has to be called before the screen appears to stop the automatic sign-in. The stored setting and
// its check box stay as they are.
void LoginViewController::cancelAutoLogin()
{
    m_cancelLogin = kCancelLogin;
}

bool LoginViewController::isAutoLoginCancelled() const
{
    return m_cancelLogin == kCancelLogin;
}

// Writes the same Keychain item as storeForm(), so the next storedPassword() gives the new
// password.
void LoginViewController::changePassWord(const std::string& password)
{
    platform::Keychain::shared().set(kPasswordItem, password);
}

// A missing item reads as an empty string, the same as the empty password storeForm() writes when
// remembering is off.
std::string LoginViewController::storedPassword() const
{
    return platform::Keychain::shared().get(kPasswordItem).value_or(std::string());
}

// Builds the form once for the life of the view. The text fields and check boxes do not exist
// before this has run, which is why methods that can be called earlier test for them or load the
// view first.
void LoginViewController::loadView()
{
    RootViewController::loadView();
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    navigationTitleLabel->setHidden(true);
    navigationRightButton->setHidden(true);

    auto logo = std::make_shared<ui::ImageView>(kLogoFrame);
    logo->setImage(SkinManager::getImageWithName("main_corvela_logo.png"));
    navigationView->addSubview(logo);

    // Placed from the right edge: at a width of 320 the button starts at 320 - 10 - 36 = 274.
    auto help = makeButton({ width - 10 - kHelpButtonSize, 4, kHelpButtonSize, kHelpButtonSize }, kHelpButtonTag);
    help->setImage(SkinManager::getImageWithName("help_icon.png"));
    help->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightbutton(); });
    navigationView->addSubview(help);

    // Taps beside the form end editing.
    m_control = std::make_shared<ui::Control>(
        ui::Rect { 0, kBarHeight, width, screen.height() - kBarHeight });
    m_control->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { resignKeybord(); });
    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, width, screen.height() - kBarHeight });
    background->setImage(SkinManager::getImageWithName("app_bg.png"));
    // The picture fills the tap catcher, so it must let touches through or taps beside the form
    // would not reach the control. It is added first to lie beneath the form.
    background->setUserInteractionEnabled(false);
    m_control->addSubview(background);
    view()->addSubview(m_control);

    auto makeField = [this](int tag, const char* placeholder) {
        auto field = std::make_shared<ui::TextField>(ui::Rect { 85, 3, 205, 40 });
        field->setTag(tag);
        field->setFont(ui::Font::system(15));
        field->setTextAlignment(ui::TextAlignment::Left);
        field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        field->setPlaceholder(localized(placeholder));
        field->setBackgroundColor(ui::Color::clear());
        // All three fields report to this object, and the delegate methods tell them apart by
        // comparing addresses.
        field->setDelegate(this);
        return field;
    };
    auto makeCaption = [](const char* text) {
        auto label = std::make_shared<ui::Label>(ui::Rect { 0, 3, 80, 40 });
        label->setText(localized(text));
        label->setFont(ui::Font::system(16));
        label->setTextAlignment(ui::TextAlignment::Right);
        label->setBackgroundColor(ui::Color::clear());
        return label;
    };
    m_enterpriseTextField = makeField(kEnterpriseFieldTag, "请输入企业名称");
    m_enterpriseTextField->setKeyboardType(ui::KeyboardType::EmailAddress);
    m_accountTextField = makeField(kAccountFieldTag, "请输入用户名");
    m_accountTextField->setKeyboardType(ui::KeyboardType::EmailAddress);
    m_passwordTextField = makeField(kPasswordFieldTag, "请填写密码");
    m_passwordTextField->setSecureTextEntry(true);
    m_enterpriseLabel = makeCaption("企业名称 :");
    m_accountLabel = makeCaption("用户名称 :");
    m_passwordLabel = makeCaption("密       码 :");

    m_cells.clear();
    // The order here is the order of the rows on the screen, since the table reads m_cells by row
    // index.
    const std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::TextField>> rows[] = {
        { m_enterpriseLabel, m_enterpriseTextField },
        { m_accountLabel, m_accountTextField },
        { m_passwordLabel, m_passwordTextField },
    };
    // The cells are made once and kept, not reused by the table, so the text fields inside them
    // stay the ones the members point to.
    for (const auto& [caption, field] : rows) {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->contentView().addSubview(caption);
        cell->contentView().addSubview(field);
        m_cells.push_back(cell);
    }
    m_itemTable = std::make_shared<ui::TableView>(ui::Rect { 0, kFormTop, width, kFormHeight }, ui::TableViewStyle::Grouped);
    m_itemTable->setBackgroundColor(ui::Color::clear());
    // Without its own background view the clear table lets the picture behind it show through.
    m_itemTable->setBackgroundView(nullptr);
    m_itemTable->setScrollEnabled(false);
    m_itemTable->setDataSource(this);
    m_itemTable->setDelegate(this);
    m_control->addSubview(m_itemTable);

    m_loginButton = makeButton(kLoginButtonFrame, kLoginButtonTag);
    m_loginButton->setBackgroundImage(SkinManager::getImageWithName("login_button.png"), ui::Normal);
    m_loginButton->setBackgroundImage(SkinManager::getImageWithName("login_button_down.png"), ui::Highlighted);
    m_loginButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { login(); });
    m_control->addSubview(m_loginButton);

    auto makeCheckBox = [this](const ui::Rect& frame, int tag, const char* title) {
        auto box = makeButton(frame, tag);
        box->setTitle(localized(title));
        box->setTitleColor(ui::Color::darkGray());
        box->titleLabel().setFont(ui::Font::system(14));
        box->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        m_control->addSubview(box);
        return box;
    };
    const double optionsY = kOptionsTop;
    m_remberPassWordBtn = makeCheckBox({ 10, optionsY, 95, 30 }, kRememberButtonTag, "记住密码");
    m_remberPassWordBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { remindPassWord(); });
    m_autoLoginBtn = makeCheckBox({ 108, optionsY, 125, 30 }, kAutoLoginButtonTag, "下次自动登录");
    m_autoLoginBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { autoLogin(); });

    m_forgetButton = makeButton({ width - 10 - 78, optionsY, 78, 30 }, kForgetButtonTag);
    m_forgetButton->setTitle(localized("忘记密码?"));
    m_forgetButton->setTitleColor(ui::Color::fromRGB255(0, 0, 255));
    m_forgetButton->titleLabel().setFont(ui::Font::system(15));
    m_forgetButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { forget(); });
    m_control->addSubview(m_forgetButton);

    // Results of the forgotten-password request, from now on.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kForgotNotification, [this](const platform::Notification& n) { sendEmailStatus(n.userInfo); });
    // Shows the flags as they are now; viewWillAppear() draws the boxes again once it has read the
    // stored settings.
    showCheckBoxes();
}

int LoginViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_cells.size());
}

// A row outside the list gets an empty cell instead of an access past the end of m_cells.
std::shared_ptr<ui::TableViewCell> LoginViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                       const ui::IndexPath& path)
{
    if (path.row < 0 || path.row >= static_cast<int>(m_cells.size()))
        return std::make_shared<ui::TableViewCell>();
    return m_cells[path.row];
}

double LoginViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return kRowHeight;
}

// Fills the form from what storeForm() saved, on each appearance. Text typed into the two name
// fields but not submitted is replaced by the stored values.
void LoginViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    m_accountTextField->setText(loginDefaults().stringForKey(kUserNameKey));
    m_enterpriseTextField->setText(loginDefaults().stringForKey(kEnterpriseKey));
    m_bIsAutoLogin = loginDefaults().boolForKey(kAutoLoginKey);
    m_bIsPasswordRemeber = loginDefaults().boolForKey(kRememberKey);
    showCheckBoxes();
    // With remembering off the password field is left as it is, not emptied.
    if (m_bIsPasswordRemeber)
        m_passwordTextField->setText(storedPassword());
}

void LoginViewController::viewDidAppear(bool animated)
{
    RootViewController::viewDidAppear(animated);
    // Runs after viewWillAppear() has filled the fields. login() checks them as it does for a tap,
    // so an empty stored password ends in a message and no request.
    if (m_bIsAutoLogin && m_cancelLogin != kCancelLogin)
        login();
}

void LoginViewController::showCheckBoxes()
{
    // The buttons exist only after loadView(); before that the flags are enough, because
    // loadView() draws them.
    if (!m_remberPassWordBtn)
        return;
    // Mind the names: "checked_down.png" is the ticked box and "checked_on.png" the empty one.
    auto image = [](bool on) { return SkinManager::getImageWithName(on ? "checked_down.png" : "checked_on.png"); };
    m_remberPassWordBtn->setImage(image(m_bIsPasswordRemeber), ui::Normal);
    m_autoLoginBtn->setImage(image(m_bIsAutoLogin), ui::Normal);
}

// Together with remindPassWord() this keeps one rule: automatic sign-in is never on while
// remembering is off. From both off, a tap here turns both on; switching it off again leaves the
// password remembered.
void LoginViewController::autoLogin()
{
    if (m_bIsAutoLogin) {
        m_bIsAutoLogin = false;
        loginDefaults().setObjectForKey(false, kAutoLoginKey);
    } else {
        // Signing in by itself needs the password.
        m_bIsAutoLogin = true;
        m_bIsPasswordRemeber = true;
        loginDefaults().setObjectForKey(true, kAutoLoginKey);
        loginDefaults().setObjectForKey(true, kRememberKey);
    }
    loginDefaults().synchronize();
    showCheckBoxes();
}

void LoginViewController::remindPassWord()
{
    // Forgetting the password has to switch automatic sign-in off as well. The stored password
    // itself is only overwritten at the next storeForm().
    if (m_bIsPasswordRemeber) {
        m_bIsPasswordRemeber = false;
        m_bIsAutoLogin = false;
        loginDefaults().setObjectForKey(false, kRememberKey);
        loginDefaults().setObjectForKey(false, kAutoLoginKey);
    } else {
        m_bIsPasswordRemeber = true;
        loginDefaults().setObjectForKey(true, kRememberKey);
    }
    loginDefaults().synchronize();
    showCheckBoxes();
}

void LoginViewController::forget()
{
    addForgetView();
}

void LoginViewController::rightbutton()
{
    auto help = ui::ScreenRegistry::create("HelpInformationViewController");
    ui::NavigationController* navigation = navigationController();
    // If the help screen cannot be created, or this screen is not inside a navigation controller,
    // the tap does nothing.
    if (help && navigation)
        navigation->pushViewController(help, true);
}

// Ending the edit of a name field runs textFieldDidEndEditing(), so a tap beside the form can
// change the password field too.
void LoginViewController::resignKeybord()
{
    for (const auto& field : { m_enterpriseTextField, m_accountTextField, m_passwordTextField })
        field->resignFirstResponder();
}

bool LoginViewController::textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field,
                                                                                   ui::TextRange range,
                                                                                   const std::string& replacement)
{
    // The edit is tried on a copy and accepted or refused as a whole: a paste that is too long is
    // not shortened. A range that does not fit the text is refused.
    std::string result = field.text();
    if (!ui::replaceTextRange(result, range, replacement))
        return false;
    const std::size_t limit = &field == m_passwordTextField.get() ? kMaxPasswordLength : kMaxNameLength;
    // The length is counted in UTF-16 units, so a character outside the basic plane, such as an
    // emoji, counts as two.
    return ui::utf16Length(result) <= limit;
}

bool LoginViewController::textFieldShouldClear(ui::TextField& field)
{
    // The password belongs to the pair of enterprise and account, so clearing either name clears
    // it as well.
    if (&field == m_accountTextField.get() || &field == m_enterpriseTextField.get())
        m_passwordTextField->setText({});
    return true;
}

void LoginViewController::textFieldDidEndEditing(ui::TextField& field)
{
    if (&field != m_accountTextField.get() && &field != m_enterpriseTextField.get())
        return;
    // Emptied first, then filled again only if both names equal the stored pair. If "anna" is
    // stored and the field now says "ben", the password stays empty, so one account's password is
    // not sent with another's name.
    m_passwordTextField->setText({});
    if (m_accountTextField->text() == loginDefaults().stringForKey(kUserNameKey)
        && m_enterpriseTextField->text() == loginDefaults().stringForKey(kEnterpriseKey))
        m_passwordTextField->setText(storedPassword());
}

bool LoginViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

bool LoginViewController::CheckPassWord(const std::string& password)
{
    // The whole text must match: 5 or 17 characters fail, 6 and 16 pass. A dot does not match a
    // line break.
    static const auto pattern = platform::text::Regex::compile(".{6,16}");
    return pattern && pattern->fullMatch(password);
}

// True means the caller shows the answer's own strErrorMsg. For -1 and -6 it is false, and the
// caller uses its localized text instead.
bool LoginViewController::checkUseDefauleErrorMsg(int errorCode)
{
    return errorCode != -1 && errorCode != -6;
}

bool LoginViewController::chackNewWork()
{
    return checkNewWork(false);
}

void LoginViewController::showWatingviewAction()
{
    // The member doubles as the flag that a waiting view is up, so repeated calls do not stack
    // views that a single removal would leave behind.
    if (m_loadingView)
        return;
    m_loadingView = LoadingView::initWithFrame(ui::Screen::main().bounds());
    view()->addSubview(m_loadingView);
}

void LoginViewController::removeWaitingView()
{
    if (!m_loadingView)
        return;
    m_loadingView->removeFromSuperview();
    m_loadingView.reset();
}

void LoginViewController::showAlert(const std::string& message)
{
    ShowAlertEx(localized("CVNote"), message, localized("CVOK"), [](long) { });
}

void LoginViewController::failAttempt(const std::string& message)
{
    // Set before anything else, so that answers still on their way cannot carry on with the
    // attempt or raise a second alert. login() clears it.
    m_attemptFailed = true;
    removeWaitingView();
    showAlert(message);
}

// Starts an attempt. With a stored route and key the credentials go out at once; with only a route
// the key is requested first; with neither, everything waits for routeReturn(). The route is
// requested in all three cases.
void LoginViewController::login()
{
    // Loads the view if that has not happened yet, because the fields read below are created in
    // loadView().
    view();
    if (!chackNewWork())
        return;
    const std::string enterprise = m_enterpriseTextField->text();
    const std::string user = m_accountTextField->text();
    const std::string password = m_passwordTextField->text();
    if (enterprise.empty()) {
        ui::Toast::show(localized("企业名不能为空!"));
        return;
    }
    if (user.empty() || password.empty()) {
        ui::Toast::show(localized("用户名或密码不能为空!"));
        return;
    }
    if (!CheckPassWord(password)) {
        ui::Toast::show(localized("密码需为6-16位"));
        return;
    }

    showWatingviewAction();
    // These resets must come before the first request, since sendCredentials() can fail at once
    // and set m_attemptFailed again.
    m_attemptFailed = false;
    m_bNeedReloginIfAddressChange = false;
    m_keyRefreshed = false;
    m_keyRefreshPending = false;
    // Store the form first: the answers read the enterprise back from it.
    storeForm();

    const auto address = AppUtility::getRouteAddress(enterprise);
    const auto routeEnterprise = AppUtility::getRouteEnterprise(enterprise);
    // Both are needed: the address tells where to send, and the route's enterprise name, not the
    // typed one, goes into the request as its domain.
    if (address && routeEnterprise) {
        AppUtility::setAddressForlogic(enterprise);
        if (AppUtility::isHavePublicKey(enterprise)) {
            AppUtility::setPublicKeyForlogicByDomain(enterprise);
            // True means that the credentials went out with stored data. Route and key failures
            // are then ignored, and the sign-in answer decides.
            m_bIsLoginingNow = true;
            sendCredentials(*routeEnterprise);
        } else {
            m_bIsLoginingNow = false;
            requestPublicKey();
        }
    } else {
        m_bIsLoginingNow = false;
    }

    // Asked even if stored data was used, so that a changed server address is noticed and can
    // serve a second try.
    IAccount::RouteRequestStruct route {};
    IAccount::fillText(route.domain, enterprise);
    AccountAdapter::sharedAccountAdapter()->route(route, nullptr);
}

void LoginViewController::storeForm()
{
    loginDefaults().setObjectForKey(m_accountTextField->text(), kUserNameKey);
    loginDefaults().setObjectForKey(m_enterpriseTextField->text(), kEnterpriseKey);
    if (m_bIsPasswordRemeber) {
        platform::Keychain::shared().set(kPasswordItem, m_passwordTextField->text());
        loginDefaults().setObjectForKey(true, kRememberKey);
    } else {
        // Overwrites a password remembered earlier, so switching the box off also removes the old
        // one at the next sign-in.
        platform::Keychain::shared().set(kPasswordItem, "");
        loginDefaults().setObjectForKey(false, kRememberKey);
    }
    loginDefaults().setObjectForKey(m_bIsAutoLogin, kAutoLoginKey);
    loginDefaults().synchronize();
}

void LoginViewController::sendCredentials(const std::string& domain)
{
    // Several answers can lead here in one attempt. If the key answer has already sent the
    // credentials, a route answer that follows does not send them again.
    if (m_credentialsPending)
        return;
    const std::string user = m_accountTextField->text();
    const std::string password = m_passwordTextField->text();
    const std::string token = AppUtility::getAppleToken();
    IAccount::VerifyCredentialsRequestStruct request {};
    // A value cut to its field would sign in as someone or somewhere else.
    if (domain.size() >= sizeof request.domain || user.size() >= sizeof request.user_name
        || password.size() >= sizeof request.user_password) {
        failAttempt(localized("登录失败"));
        return;
    }
    IAccount::fillText(request.user_name, user);
    IAccount::fillText(request.user_password, password);
    IAccount::fillText(request.domain, domain);
    IAccount::fillText(request.itoken, token);
    // Set before the call, so that an answer delivered during the call can clear it. loginReturn()
    // does that.
    m_credentialsPending = true;
    AccountAdapter::sharedAccountAdapter()->verifyCredentials(request, nullptr);
}

void LoginViewController::requestPublicKey()
{
    // login() and routeReturn() may both ask while the key is still missing; the second request is
    // dropped and the one answer serves both.
    if (m_publicKeyPending)
        return;
    m_publicKeyPending = true;
    AccountAdapter::sharedAccountAdapter()->getPublicKey(nullptr);
}

// Checks the route answer, stores what changed for the enterprise, and carries on with the key or
// the credentials unless login() already sent them.
void LoginViewController::routeReturn(const platform::Dictionary& info)
{
    if (m_attemptFailed)
        return;
    const std::string address = userInfoText(info, "address");
    const std::string alive = userInfoText(info, "alive_address");
    const std::string keyAddress = userInfoText(info, "public_key");
    const std::string orgName = userInfoText(info, "org_name");
    const bool success = isZero(info, "errorCode") && userInfoResultCode(info) == 0;
    // Never send the credentials to where an unusable answer points.
    const bool unusable = success
        && (!isServerAddress(address) || !isServerAddress(keyAddress) || !isPushAddress(alive) || orgName.empty());
    if (!success || unusable) {
        RAVO_LOG_DETRC("获取route失败:%s", unusable ? "unusable address" : userInfoText(info, "desc").c_str());
        // The credentials are already out with the stored route, so a failed lookup does not end
        // the attempt.
        if (m_bIsLoginingNow)
            return;
        const bool ownText =
            unusable || !checkUseDefauleErrorMsg(static_cast<int>(userInfoInt(info, "errorCode").value_or(0)));
        // A missing errorCode counts as 0 here, so the answer's strErrorMsg is shown. Codes -1 and
        // -6 and unusable addresses get the localized text.
        failAttempt(ownText ? localized("路由获取失败, 无法登录") : userInfoText(info, "strErrorMsg"));
        return;
    }

    const std::string domain = loginDefaults().stringForKey(kEnterpriseKey);
    if (domain.empty())
        return;
    // One difference is enough to store all four values again, so that the address, push address,
    // name and key address of an enterprise come from the same answer.
    const bool changed = AppUtility::IsRouteAddressChangeUrl(domain, address)
        || AppUtility::IsRouteAliveAddressChangeUrl(domain, alive)
        || AppUtility::IsRouteEnterpriseChangeNewEnterName(domain, orgName);
    if (changed) {
        // Lets loginReturn() send the credentials once more if they were refused, since they may
        // have gone to the old address.
        m_bNeedReloginIfAddressChange = true;
        AppUtility::setRouteAddressDomain(address, domain);
        AppUtility::setRouteAliveAddressDomain(alive, domain);
        AppUtility::setRouteEnterpriseDomain(orgName, domain);
        AppUtility::setPublicKeyAddressDomain(keyAddress, domain);
        AppUtility::setAddressForlogic(domain);
        AppUtility::setPublicKeyAddressForlogic(keyAddress);
    }
    // Only the stored route was to be updated. Sending from here as well would sign in twice.
    if (m_bIsLoginingNow) {
        RAVO_LOG_DETRC("bIsLoginingNow is true");
        return;
    }
    if (!AppUtility::isHavePublicKey(domain)) {
        requestPublicKey();
        return;
    }
    AppUtility::setPublicKeyForlogicByDomain(domain);
    sendCredentials(orgName);
}

void LoginViewController::publicKeyReturn(const platform::Dictionary& info)
{
    m_publicKeyPending = false;
    if (m_attemptFailed)
        return;
    const std::string domain = loginDefaults().stringForKey(kEnterpriseKey);
    const std::string key = userInfoText(info, "public_key");
    // An empty key is treated as a failure even if errorCode is 0, so it never replaces a stored
    // key.
    if (isZero(info, "errorCode") && !key.empty()) {
        m_keyRefreshPending = false;
        AppUtility::setPublicKeyDomain(key, domain);
        AppUtility::setPublicKeyForlogicByDomain(domain);
        sendCredentials(AppUtility::getRouteEnterprise(domain).value_or(std::string()));
        RAVO_LOG_DETRC("obtain publickey success.");
        return;
    }
    RAVO_LOG_DETRC("obtain publickey failed.");
    // Read before it is cleared, because the test below needs to know whether this answer was the
    // refresh asked for by loginReturn().
    const bool refreshing = m_keyRefreshPending;
    m_keyRefreshPending = false;
    // Nobody waits for this key if the credentials went out with a stored one. A failed refresh is
    // different: loginReturn() left the outcome to it, so it has to end the attempt or the waiting
    // view would stay.
    if (m_bIsLoginingNow && !refreshing)
        return;
    const bool ownText = !checkUseDefauleErrorMsg(static_cast<int>(userInfoInt(info, "errorCode").value_or(0)));
    failAttempt(ownText ? localized("登录安全加密数据获取失败, 无法登录") : userInfoText(info, "strErrorMsg"));
}

void LoginViewController::loginReturn(const platform::Dictionary& info)
{
    // Cleared first: the retries below go through sendCredentials(), which would otherwise return
    // without sending and leave the waiting view up.
    m_credentialsPending = false;
    if (m_attemptFailed)
        return;
    const long long resultCode = userInfoResultCode(info);
    if (isZero(info, "errorCode") && resultCode == 0) {
        doAfterLoginSuccessful();
        return;
    }
    // Tested before the retries, because neither a new key nor a new address would change this
    // verdict.
    if (resultCode == 3000 || resultCode == 3001) {
        Utility::clearAppData();
        // The account is gone: no secret of it stays on the device.
        platform::Keychain::shared().remove(kPasswordItem);
        platform::Keychain::shared().remove("kToken");
        failAttempt(localized(resultCode == 3000 ? "账号无效" : "停止服务"));
        return;
    }
    // m_keyRefreshed limits this to once per attempt. If the second answer is no better, the code
    // goes on to the address retry and then to the message.
    if (mayBeStaleKey(info) && !m_keyRefreshed) {
        // The server may have a new key: fetch it once, and the key's answer
        // sends the credentials once more.
        RAVO_LOG_DETRC("sign-in answer unreadable with the stored key; fetching the key again");
        m_keyRefreshed = true;
        m_keyRefreshPending = true;
        // Asked where the enterprise's route says its key is.
        if (auto address = AppUtility::getPublicKeyAddress(loginDefaults().stringForKey(kEnterpriseKey)))
            AppUtility::setPublicKeyAddressForlogic(*address);
        requestPublicKey();
        return;
    }
    if (m_bNeedReloginIfAddressChange) {
        // Cleared before sending, so a second refusal reaches the error message instead of
        // looping.
        m_bNeedReloginIfAddressChange = false;
        const std::string enterprise = m_enterpriseTextField->text();
        sendCredentials(AppUtility::getRouteEnterprise(enterprise).value_or(std::string()));
        return;
    }
    // The server's description comes first, then the general error text, then a fixed one, so the
    // alert is never blank.
    std::string message = userInfoText(info, "desc");
    if (message.empty())
        message = userInfoText(info, "strErrorMsg");
    if (message.empty())
        message = localized("登录失败");
    failAttempt(message);
}

// Prepares the application for the signed-in enterprise and asks for its policy. The waiting view
// stays up, because the sign-in is complete only when policyReturn() accepts the answer.
void LoginViewController::doAfterLoginSuccessful()
{
    Environment& env = environment();
    if (env.closeDirectory)
        env.closeDirectory();
    if (env.clearCallerLookupCaches)
        env.clearCallerLookupCaches();
    if (env.writeIncomingShowFileIfDownloadDb)
        env.writeIncomingShowFileIfDownloadDb();
    const std::string enterprise = m_enterpriseTextField->text();
    if (!enterprise.empty() && env.setEnterpriseName)
        env.setEnterpriseName(enterprise);
    if (env.contactsGetKey)
        env.contactsGetKey();
    AccountAdapter::sharedAccountAdapter()->getPolicy(nullptr);
    MoreAdapter::sharedMoreAdapter()->getHelp();
    AppDelegateAdapter::getBroadcast();
}

void LoginViewController::policyReturn(const platform::Dictionary& info)
{
    Environment& env = environment();
    // This part runs whatever the policy answer says. An existing directory is asked for its
    // status; without one, the accessible resources are requested.
    if (env.canReadCallLog && env.canReadCallLog()) {
        if (env.directoryExists && env.directoryExists()) {
            if (env.contactsGetStatus)
                env.contactsGetStatus();
        } else if (env.contactsGetAccessiableResources) {
            env.contactsGetAccessiableResources();
        }
    }

    // Three outcomes: a failed request gets the fixed text, result code 0 hands over to the
    // delegate and returns, and any other result shows the server's description.
    std::string message;
    if (!isZero(info, "errorCode")) {
        message = localized("获取企业配置信息失败");
    } else if (userInfoResultCode(info) == 0) {
        // Keep this screen alive while the delegate replaces it (the
        // waiting view goes with it).
        auto keep = shared_from_this();
        if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
            hooks->loginSuccessful(info);
        return;
    } else {
        // A refusal without its own text, or a record the answer did not
        // fill, fails with the policy's failure text.
        message = userInfoText(info, "desc");
        if (message.empty())
            message = localized("获取企业配置信息失败");
    }
    // A missing errorCode is logged as 0, so a 0 here does not prove that the request succeeded.
    RAVO_LOG_ERROR("errorCode:%d,%s", static_cast<int>(userInfoInt(info, "errorCode").value_or(0)),
                   userInfoText(info, "strErrorMsg").c_str());
    RAVO_LOG_ERROR("result_code:%d,%s", static_cast<int>(userInfoResultCode(info)),
                   userInfoText(info, "desc").c_str());
    failAttempt(message);
}

// Stacks the dimming layer, the panel and the close button in that order, so the layer covers the
// form but not the panel. Parts that already exist are used again.
void LoginViewController::addForgetView()
{
    view();
    const ui::Rect screen = ui::Screen::main().bounds();
    if (!m_alphaView) {
        m_alphaView = std::make_shared<ui::View>(screen);
        m_alphaView->setBackgroundColor(ui::Color::black());
        m_alphaView->setAlpha(0.5);
    }
    // The layer lies inside the tap catcher, which starts below the bar, so the bar is not dimmed.
    m_control->addSubview(m_alphaView);
    if (!m_forgetPassWordView)
        m_forgetPassWordView = ForgetPassWordViewHandel::initWithFrame({ (screen.width() - 264) / 2, 40, 264, 291 });
    m_control->addSubview(m_forgetPassWordView);
    if (!m_cancelForgetViewBtn) {
        const ui::Rect panel = m_forgetPassWordView->frame();
        // Centres the button on the panel's top right corner. At a width of 320 the panel starts
        // at 28 and ends at 292; the button runs from 273 to 312 across and from 21 to 60 down,
        // around the corner at (292, 40).
        m_cancelForgetViewBtn = makeButton({ panel.width() + 9, panel.minY() - 19, 39, 39 }, kCloseForgetButtonTag);
        m_cancelForgetViewBtn->setImage(SkinManager::getImageWithName("password_delete.png"), ui::Normal);
        auto down = SkinManager::getImageWithName("password_delete_down.png");
        m_cancelForgetViewBtn->setImage(down, ui::Highlighted);
        m_cancelForgetViewBtn->setImage(down, ui::Selected);
        m_cancelForgetViewBtn->addTarget(this, ui::TouchUpInside,
                                         [this](ui::Control&, ui::ControlEvent) { cancelForgotView(); });
    }
    m_control->addSubview(m_cancelForgetViewBtn);
}

void LoginViewController::cancelForgotView()
{
    // The button may be the sender of this call: keep it until we return.
    auto keepButton = m_cancelForgetViewBtn;
    // The casts give the three parts one type for the list. Parts may be null, so closing a panel
    // that is not open does no harm.
    for (const std::shared_ptr<ui::View>& part :
         { std::static_pointer_cast<ui::View>(m_cancelForgetViewBtn),
           std::static_pointer_cast<ui::View>(m_forgetPassWordView), m_alphaView }) {
        if (part)
            part->removeFromSuperview();
    }
    // Dropping the parts makes the next addForgetView() build a new panel instead of showing the
    // old one with its typed address.
    m_cancelForgetViewBtn.reset();
    m_forgetPassWordView.reset();
    m_alphaView.reset();
}

// Only a success closes the panel. After a network error or a refusal it stays open with the
// address, so the user can try again.
void LoginViewController::sendEmailStatus(const platform::Dictionary& info)
{
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "strErrorMsg"))) {
        ui::Toast::show(localized("确认邮件发送失败!"));
        return;
    }
    // The result code is compared as text, so a missing one is not taken for success and falls
    // through to the server's description.
    if (userInfoText(info, "result_code") == "0") {
        ui::Toast::show(localized("密码已发送到企业邮箱，请注意查收"));
        cancelForgotView();
        return;
    }
    ui::Toast::show(userInfoText(info, "desc"));
}
