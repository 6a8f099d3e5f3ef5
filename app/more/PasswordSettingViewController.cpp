/*
 * Lets the user change the account's password and passes an accepted one on to a callback.
 * submit() validates the three fields, copies the texts into a request and sends it; the answer
 * arrives as a notification in updatePasswordReturn(). m_pendingPassword links the two: it holds
 * the new password and, by being set, marks a request as outstanding. It therefore has to be set
 * before sending and is wiped by forgetPending() at each outcome and in the destructor. The
 * callback is shared by all instances of the screen and has to be installed through
 * setPasswordAccepted() to have an effect.
 */
#include "app/more/PasswordSettingViewController.h"

#include "app/account/AccountAdapter.h"
#include "app/more/HelpInformationViewController.h"
#include "app/more/HelpWebViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "logic/account/IAccount.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Utf8.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

#include <openssl/crypto.h>

namespace {

constexpr const char* kPasswordCellId = "PasswordCell";
constexpr double kPasswordFieldTop = 11;
constexpr double kPasswordFieldHeight = 30;
constexpr double kPasswordFieldRightMargin = 10;

struct PasswordRowText {
    const char* caption;
    const char* placeholder;
};
// The order is that of the table rows and has to match the field chosen for each row in
// tableViewCellForRowAtIndexPath().
const PasswordRowText kPasswordRows[] = {
    { "旧  密  码:", "请输入旧密码" },
    { "新  密  码:", "请输入新密码" },
    { "确认密码:", "请再次输入新密码" },
};

std::string passwordText(const char* key) { return platform::Bundle::localizedString(key); }

// Space to tilde, at least one character.
bool isPrintableAsciiPassword(const std::string& text)
{
    if (text.empty())
        return false;
    // Read as unsigned, the bytes of a multi-byte UTF-8 character are 0x80 or more and fail the
    // upper bound; a tab, 0x09, fails the lower one.
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// The bytes are overwritten before clear(), which only sets the length to 0 and may leave them in
// memory. OPENSSL_cleanse is used because a compiler may drop a plain memset on data that isn't
// read again.
void wipePassword(std::string& secret)
{
    if (!secret.empty())
        OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// A static inside the function is built on first use, so the callback can be set during start-up
// whatever the order of initialisation. The reference lets the setter replace it.
std::function<void(const std::string&)>& passwordAccepted()
{
    static std::function<void(const std::string&)> remember;
    return remember;
}

} // namespace

// A later call replaces the earlier callback, and an empty function switches it off, since
// updatePasswordReturn() tests it before calling.
void PasswordSettingViewController::setPasswordAccepted(std::function<void(const std::string&)> remember)
{
    passwordAccepted() = std::move(remember);
}

PasswordSettingViewController::PasswordSettingViewController()
{
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kUpdateNotification, [this](const platform::Notification& n) { updatePasswordReturn(n); });
}

PasswordSettingViewController::~PasswordSettingViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this, kUpdateNotification);
    // The screen may be left while a request is unanswered; the password kept for it is wiped
    // here.
    forgetPending();
}

void PasswordSettingViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const double width = ui::Screen::main().bounds().width();
    view()->setBackgroundColor(ui::Color::clear());
    navigationLeftButton->setHidden(false);
    setNavigationTitle("密码设置");
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle(passwordText("CVDone"), ui::Normal);
    // The handler holds the screen weakly, so the button doesn't keep its own screen alive. During
    // submit() the locked pointer does keep it, even if an answer arrives inside the call and pops
    // the screen.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationRightButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<PasswordSettingViewController>(weak.lock()))
            self->submit();
    });

    // What a cell leaves for the field: the screen less the grouped table's inset on both sides,
    // the field's left offset and the right margin.
    const double fieldWidth = width - 2 * ui::TableView::kGroupedInset - kFieldLeft - kPasswordFieldRightMargin;
    auto makeField = [&](const PasswordRowText& row, ui::ReturnKeyType returnKey) {
        auto field = std::make_shared<ui::TextField>(ui::Rect(kFieldLeft, kPasswordFieldTop, fieldWidth, kPasswordFieldHeight));
        field->setPlaceholder(row.placeholder);
        field->setSecureTextEntry(true);
        field->setKeyboardType(ui::KeyboardType::ASCIICapable);
        field->setReturnKeyType(returnKey);
        field->setFont(ui::Font::system(15));
        field->setDelegate(this);
        // A paste may bring more than the cap: cut after every edit.
        field->addTarget(this, ui::EditingChanged, [](ui::Control& control, ui::ControlEvent) {
            auto& edited = static_cast<ui::TextField&>(control);
            if (platform::text::utf16Length(edited.text()) > kFieldLimit)
                edited.setText(platform::text::cutToUtf16Units(edited.text(), kFieldLimit));
        });
        return field;
    };
    m_oldPasswordField = makeField(kPasswordRows[0], ui::ReturnKeyType::Next);
    m_newPasswordField = makeField(kPasswordRows[1], ui::ReturnKeyType::Next);
    m_confirmField = makeField(kPasswordRows[2], ui::ReturnKeyType::Default);

    m_tableView = std::make_shared<ui::TableView>(ui::Rect(0, kTableTop, width, kTableHeight),
                                                  ui::TableViewStyle::Grouped);
    m_tableView->setScrollEnabled(false);
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setBackgroundView(nullptr);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    view()->addSubview(m_tableView);
    m_tableView->reloadData();
    // Done after the reload because a field gets its superview only when its cell is made.
    m_oldPasswordField->becomeFirstResponder();
}

int PasswordSettingViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(std::size(kPasswordRows));
}

std::shared_ptr<ui::TableViewCell> PasswordSettingViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kPasswordCellId);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kPasswordCellId);
    // A reused cell may still hold another row's field. If the cell of row 0 comes back for row 2,
    // the old-password field is taken out before the confirmation field goes in; otherwise the two
    // would overlap. The members still own the fields, so the typed text survives.
    for (const auto& field : { m_oldPasswordField, m_newPasswordField, m_confirmField }) {
        if (field && field->superview() == &cell->contentView())
            field->removeFromSuperview();
    }
    // Keeps the index inside the three rows: -1 becomes 0 and 5 becomes 2.
    const int row = path.row < 0 ? 0 : path.row > 2 ? 2 : path.row;
    cell->setBackgroundColor(ui::Color::white());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel().setText(kPasswordRows[row].caption);
    cell->textLabel().setFont(ui::Font::system(17));
    cell->textLabel().setBackgroundColor(ui::Color::clear());
    const auto& field = row == 0 ? m_oldPasswordField : row == 1 ? m_newPasswordField : m_confirmField;
    cell->contentView().addSubview(field);
    return cell;
}

// Return leads from the old password to the new one and on to the confirmation, where it closes
// the keyboard. It doesn't submit; only the right navigation button does.
bool PasswordSettingViewController::textFieldShouldReturn(ui::TextField& field)
{
    if (&field == m_oldPasswordField.get())
        m_newPasswordField->becomeFirstResponder();
    else if (&field == m_newPasswordField.get())
        m_confirmField->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

// Gives the message of the first rule broken, or nullopt if all hold. The order matters, since
// later checks rely on earlier ones, and the check for an unchanged password also empties the two
// new-password fields.
std::optional<std::string> PasswordSettingViewController::validationFailure()
{
    const std::string oldPassword = m_oldPasswordField->text();
    const std::string newPassword = m_newPasswordField->text();
    const std::string confirmation = m_confirmField->text();
    // Comes before the comparison, as two empty fields would otherwise be reported as equal
    // passwords.
    if (oldPassword.empty())
        return "请输入旧密码";
    if (oldPassword == newPassword) {
        m_confirmField->setText("");
        m_newPasswordField->setText("");
        return "旧密码不能与新密码相同";
    }
    if (newPassword.empty())
        return "请输入新密码";
    if (confirmation.empty())
        return "请再次输入新密码";
    if (newPassword != confirmation)
        return "两次密码输入不一致,请重新输入";
    // Lengths from 6 to 16 UTF-16 units pass: 5 is stopped by the first check and 17 by the
    // second. The old password has no length rule.
    const std::size_t length = platform::text::utf16Length(newPassword);
    if (length <= 5)
        return "新密码长度应大于6位";
    if (length >= 17)
        return "新密码长度应小于16位";
    // The confirmation equals the new password by now, so testing one covers both.
    if (!Utility::isRightUserCode(confirmation))
        return "密码应为字母或数字或下划线组成";
    if (!isPrintableAsciiPassword(oldPassword) || !isPrintableAsciiPassword(newPassword) || !isPrintableAsciiPassword(confirmation))
        return "密码中有非法字符，请重新输入";
    return std::nullopt;
}

void PasswordSettingViewController::submit()
{
    // A second tap while a request is outstanding does nothing, so the pending password is always
    // that of the one request.
    if (m_pendingPassword)
        return;
    if (auto failure = validationFailure()) {
        showAlert(*failure);
        return;
    }
    // Without a hooks object the network check is left out and the request goes ahead.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared()) {
        if (!hooks->checkNetworkIsOKAndShowTipsAtTop())
            return;
    }
    showWatingView();
    IAccount::UpdateUserPswRequestStruct request {};
    // Raw texts: the command encodes each form value once.
    IAccount::fillText(request.oldpsw, m_oldPasswordField->text());
    IAccount::fillText(request.newpsw, m_confirmField->text());
    // Set before sending: an answer that arrives during the call would be ignored if nothing were
    // pending.
    m_pendingPassword = m_confirmField->text();
    AccountAdapter::sharedAccountAdapter()->updateUserPsw(request, nullptr);
    // The request is a local copy of both passwords, so it is overwritten before its stack space
    // is given up.
    OPENSSL_cleanse(&request, sizeof request);
}

void PasswordSettingViewController::updatePasswordReturn(const platform::Notification& notification)
{
    // Only the answer to this screen's own request.
    if (!m_pendingPassword)
        return;
    // Runs before the outcomes are told apart, so the button comes back after each of them and the
    // user can try again.
    removeWaitingView();
    const auto& info = notification.userInfo;
    // A network error ends the attempt with no alert from this screen; the typed texts stay in the
    // fields.
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "strErrorMsg"))) {
        forgetPending();
        return;
    }
    if (userInfoText(info, "result_code") == "0") {
        // The next automatic sign-in uses it: only an accepted password.
        if (passwordAccepted())
            passwordAccepted()(*m_pendingPassword);
        // Must follow the callback, which still reads the pending password.
        forgetPending();
        ui::Toast::show("密码修改成功!", ui::ToastPosition::Bottom, 70, 1.5);
        leave();
        return;
    }
    forgetPending();
    showAlert(userInfoText(info, "desc"));
}

// Wipes before the reset, because destroying a string doesn't overwrite its bytes. It may be
// called with nothing pending.
void PasswordSettingViewController::forgetPending()
{
    if (m_pendingPassword)
        wipePassword(*m_pendingPassword);
    m_pendingPassword.reset();
}

void PasswordSettingViewController::showAlert(const std::string& message)
{
    ui::AlertView::initWithTitle(passwordText("CVNote"), message, nullptr, passwordText("CVOK"))->show();
}

// The screen may be destroyed as this returns, when keep goes, so a caller must not touch any
// member afterwards; updatePasswordReturn() returns at once.
void PasswordSettingViewController::leave()
{
    // Popping may drop the last owner.
    auto keep = shared_from_this();
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void PasswordSettingViewController::showWatingView()
{
    // Hidden even if the waiting view is up already. That view starts below the bar, so it leaves
    // the bar's left button uncovered.
    navigationRightButton->setHidden(true);
    if (m_waitingView)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    m_waitingView = LoadingView::initWithFrame(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight));
    view()->addSubview(m_waitingView);
}

void PasswordSettingViewController::removeWaitingView()
{
    navigationRightButton->setHidden(false);
    if (!m_waitingView)
        return;
    m_waitingView->removeFromSuperview();
    m_waitingView.reset();
}

// Has to run before one of these screens is opened by its class name; the two help screens are
// registered here as well.
void registerPasswordAndHelpScreens()
{
    ui::ScreenRegistry::registerClass<PasswordSettingViewController>(PasswordSettingViewController::kClassName);
    ui::ScreenRegistry::registerClass<HelpInformationViewController>(HelpInformationViewController::kClassName);
    ui::ScreenRegistry::registerClass<HelpWebViewController>(HelpWebViewController::kClassName);
}
