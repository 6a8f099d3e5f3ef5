/*
 * Lets the user call, text or mail a contact. offer() stores the actions and two text sources and
 * shows a sheet; the index of the pressed button leads back to its action, whose source is asked
 * for its text at that moment. call(), sendText() and sendMail() do the work and can also be
 * entered directly or through operate(). The sheet and composers get a plain pointer to this
 * object but are held weakly, so the destructor has to cut off those still alive. A finished
 * composer reports back here and is closed.
 */
#include "app/contacts/ContactOffer.h"

#include "app/shell/BlockAlertView.h"
#include "app/shell/Utility.h"
#include "platform/storage/Bundle.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr const char* kCallTitle = "打电话";
constexpr const char* kTextTitle = "发短信";
constexpr const char* kMailTitle = "发邮件";

// Null without an application delegate or while it has no window, so both callers test it. The
// pointer owns nothing and is used at once, not stored.
ui::Window* applicationWindow()
{
    auto* delegate = ui::Application::shared().delegate();
    return delegate ? delegate->window().get() : nullptr;
}

std::string localized(const std::string& key)
{
    return platform::Bundle::localizedString(key);
}

// "#" is escaped too: a URL reader takes what follows it for a fragment, and
// "*#06#" would dial "*".
bool keptInAddress(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || byte == '+' || byte == '*' || byte == ',' || byte == ';';
}

std::string address(std::string_view scheme, std::string_view number)
{
    return std::string(scheme) + platform::text::percentEncode(ContactOffer::dialable(number), &keptInAddress);
}

}  // namespace

ContactOffer::ContactOffer()
    : ContactOffer(Texts {})
{
}

ContactOffer::ContactOffer(Texts texts)
    : m_texts(std::move(texts))
{
}

ContactOffer::~ContactOffer()
{
    // A sheet or composer still shown must not call back into a dead owner.
    if (auto sheet = m_sheet.lock(); sheet && sheet->delegate() == this)
        sheet->setDelegate(nullptr);
    if (auto composer = m_textComposer.lock())
        composer->dismissViewControllerAnimated(false);
    if (auto composer = m_mailComposer.lock())
        composer->dismissViewControllerAnimated(false);
}

std::string ContactOffer::dialable(std::string_view number)
{
    std::string out(number);
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

// Without an "@" the whole text is escaped as one piece. With several, the last one splits:
// "a@b@c" gives "a@b" and "c", each escaped by itself.
std::string ContactOffer::mailtoAddress(const std::string& address)
{
    // The "@" stays readable; everything around it is escaped.
    const std::size_t at = address.rfind('@');
    if (at == std::string::npos)
        return "mailto:" + platform::text::percentEncode(address);
    return "mailto:" + platform::text::percentEncode(address.substr(0, at)) + "@"
        + platform::text::percentEncode(address.substr(at + 1));
}

// The address is copied into the handler, which may run long after the caller has returned. Index
// 0 is the first title given, CVOK; any other answer opens nothing.
void ContactOffer::askToOpenMailApplication(const std::string& address)
{
    auto alert = std::make_shared<BlockAlertView>(localized("CVNote"), kNoMailAccountText, localized("CVOK"),
        std::vector<std::string> { localized("CVCancel") });
    alert->showWithOperation([address](long index) {
        if (index == 0)
            ui::Application::shared().openURL(mailtoAddress(address));
    });
}

std::string ContactOffer::telAddress(std::string_view number)
{
    return address("tel://", number);
}

std::string ContactOffer::smsAddress(std::string_view number)
{
    return address("sms:", number);
}

void ContactOffer::offer(std::vector<Action> actions, TextSource number, TextSource mailAddress)
{
    ui::Window* window = applicationWindow();
    // Tested before anything is stored, so a refused offer leaves the earlier actions and sources
    // as they were.
    if (!window || actions.empty())
        return;
    m_actions = std::move(actions);
    m_number = std::move(number);
    m_mailAddress = std::move(mailAddress);
    // Titles follow m_actions one for one, because the click handler uses the button index as an
    // index into m_actions: with { Mail } alone, index 0 is mail.
    std::vector<std::string> titles;
    for (Action action : m_actions)
        titles.push_back(action == Action::Call ? kCallTitle : action == Action::Text ? kTextTitle : kMailTitle);
    auto sheet = std::make_shared<ui::ActionSheet>(std::string(), this, localized(m_texts.cancelKey), std::string(),
        std::move(titles));
    sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
    sheet->showInView(*window);
    window->bringSubviewToFront(sheet.get());
    m_sheet = sheet;
}

void ContactOffer::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (index == sheet.cancelButtonIndex() || index < 0 || std::size_t(index) >= m_actions.size())
        return;
    // The sheet is taken down without animation before the action brings up an alert or a
    // composer. Should the dismissal report the cancel index back here, the test above ends that
    // second pass.
    sheet.dismissWithClickedButtonIndex(sheet.cancelButtonIndex(), false);
    switch (m_actions[std::size_t(index)]) {
    case Action::Call:
        call(m_number ? m_number() : std::string());
        break;
    case Action::Text:
        sendText(m_number ? m_number() : std::string());
        break;
    case Action::Mail:
        sendMail(m_mailAddress ? m_mailAddress() : std::string());
        break;
    }
}

void ContactOffer::call(std::string_view number)
{
    ui::Application& application = ui::Application::shared();
    const std::string url = telAddress(number);
    if (application.canOpenURL(url))
        application.openURL(url);
    else
        alert(m_texts.cannotCall);
}

void ContactOffer::sendText(std::string_view number)
{
    const std::string recipient = dialable(number);
    // Characters, not bytes: a short number is a wrong one.
    if (ui::characterCount(recipient) < 3) {
        alert(m_texts.badNumber);
        return;
    }
    // Passing the machine test does not yet mean that texts can be sent, hence the second question
    // about the sms: address.
    if (!Utility::isIphoneMachine() || !ui::Application::shared().canOpenURL(smsAddress(recipient))) {
        alert(m_texts.cannotText);
        return;
    }
    auto composer = ui::MessageComposeViewController::compose({ recipient }, std::string(), this);
    // The member is weak: present() gets the owning pointer, and without a root controller to take
    // the composer that pointer is dropped there.
    m_textComposer = composer;
    present(std::move(composer));
}

// Replaces any earlier mailUnavailable. The address is asked for when the question comes up, and
// an owner that has gone, or an empty weak pointer, silences it.
void ContactOffer::askForMailAccountWhile(std::weak_ptr<void> owner, TextSource mailAddress)
{
    mailUnavailable = [owner = std::move(owner), mailAddress = std::move(mailAddress)] {
        if (owner.lock())
            askToOpenMailApplication(mailAddress ? mailAddress() : std::string());
    };
}

void ContactOffer::operate(int operation, const std::string& value, std::weak_ptr<void> owner)
{
    switch (operation) {
    case 1:
        call(value);
        break;
    case 2:
        sendText(value);
        break;
    case 3:
        // Has to come before sendMail(), which runs mailUnavailable during the call when no
        // account can send.
        askForMailAccountWhile(std::move(owner), [value] { return value; });
        sendMail(value);
        break;
    default:
        break;
    }
}

void ContactOffer::sendMail(const std::string& address)
{
    if (!ui::MailComposeViewController::canSendMail()) {
        if (mailUnavailable)
            mailUnavailable();
        return;
    }
    auto composer = ui::MailComposeViewController::compose({ address }, std::string(), std::string(), this);
    m_mailComposer = composer;
    present(std::move(composer));
}

void ContactOffer::messageComposeViewControllerDidFinishWithResult(
    ui::MessageComposeViewController& controller, platform::MessageComposeResult result)
{
    dismissComposer(controller);
    switch (result) {
    case platform::MessageComposeResult::Sent:
        toast(m_texts.textSent);
        break;
    case platform::MessageComposeResult::Cancelled:
        toast(m_texts.textCancelled);
        break;
    case platform::MessageComposeResult::Failed:
        toast(m_texts.textFailed);
        break;
    // A saved text message gets no toast; Texts has no wording for it.
    case platform::MessageComposeResult::Saved:
        break;
    }
}

void ContactOffer::mailComposeControllerDidFinishWithResult(
    ui::MailComposeViewController& controller, platform::MessageComposeResult result)
{
    dismissComposer(controller);
    switch (result) {
    case platform::MessageComposeResult::Sent:
        toast(m_texts.mailSent);
        break;
    case platform::MessageComposeResult::Cancelled:
        toast(m_texts.mailCancelled);
        break;
    case platform::MessageComposeResult::Saved:
        toast(m_texts.mailSaved);
        break;
    case platform::MessageComposeResult::Failed:
        toast(m_texts.mailFailed);
        break;
    }
}

// The argument is a string table key, while toast() shows its text unchanged, so the two kinds of
// Texts members must not be swapped.
void ContactOffer::alert(const std::string& messageKey) const
{
    ui::AlertView::initWithTitle(localized(m_texts.noteTitleKey), localized(messageKey), nullptr,
        localized(m_texts.okKey))
        ->show();
}

void ContactOffer::toast(const std::string& text) const
{
    ui::Toast::show(text, ui::ToastPosition::Top, m_texts.toastTop, m_texts.toastDuration);
}

void ContactOffer::present(std::shared_ptr<ui::ViewController> composer)
{
    ui::Window* window = applicationWindow();
    ui::ViewController* root = window ? ui::ViewController::rootViewController(*window) : nullptr;
    if (root)
        root->presentViewController(std::move(composer), true);
}

void ContactOffer::dismissComposer(ui::ViewController& composer)
{
    composer.dismissViewControllerAnimated(true);
}
