#pragma once
// The one call / text / mail offer of the directory and call screens: an
// action sheet in the application's window, then the dialler, the text
// composer or the mail composer, with the alerts and result toasts each
// screen words its own way. The owner (a cell or a screen) keeps the offer
// for as long as the sheet or a composer may answer. Main thread only.

#include "platform/device/MessageComposer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/MessageComposeViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ContactOffer : public ui::ActionSheetDelegate,
                     public ui::MessageComposeViewControllerDelegate,
                     public ui::MailComposeViewControllerDelegate {
public:
    enum class Action { Call, Text, Mail };

    // What the user reads. Keys ("CV...") go through the string table; the
    // other texts are shown as they stand.
    struct Texts {
        std::string noteTitleKey { "CVNote" };
        std::string okKey { "CVOK" };
        std::string cancelKey { "CVCancel" };
        std::string cannotCall { "CVNotFindSIMCard" };      // key
        std::string cannotText { "CVNotFindSIMCard" };      // key
        std::string badNumber { "联系人电话号码有问题" };   // key
        std::string textSent { "发送成功" };
        std::string textCancelled { "已取消发送" };
        std::string textFailed { "发送失败" };
        std::string mailSent { "发送成功" };
        std::string mailCancelled { "取消操作" };
        std::string mailSaved { "保存成功" };
        std::string mailFailed { "发送失败" };
        double toastTop { 70 };
        double toastDuration { 2 };
    };

    // The number and the mail address as they are at the moment of a
    // choice (a row shows what it was last drawn with).
    using TextSource = std::function<std::string()>;

    ContactOffer();
    explicit ContactOffer(Texts texts);
    ~ContactOffer() override;
    ContactOffer(const ContactOffer&) = delete;
    ContactOffer& operator=(const ContactOffer&) = delete;

    const Texts& texts() const { return m_texts; }

    // Opens the sheet: one button per action ("打电话", "发短信", "发邮件"),
    // in the order given, then cancel. Nothing without the application's
    // window.
    void offer(std::vector<Action> actions, TextSource number, TextSource mailAddress = {});

    // The steps behind the sheet's buttons, for screens with sheets of their own.
    void call(std::string_view number);
    void sendText(std::string_view number);
    // Without a mail account, `mailUnavailable` runs (the screen's own way
    // to the settings); without one set, nothing happens.
    void sendMail(const std::string& address);
    std::function<void()> mailUnavailable;

    // The directory and call screens' way to the mail settings: an alert
    // that, confirmed, opens the mail application on `address`.
    static constexpr const char* kNoMailAccountText = "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面";
    static void askToOpenMailApplication(const std::string& address);
    // Sets `mailUnavailable` to that question on the address `mailAddress`
    // gives, asked only while `owner` lives.
    void askForMailAccountWhile(std::weak_ptr<void> owner, TextSource mailAddress);
    // A card's own row actions on `value`: 1 calls, 2 texts, 3 mails (asking
    // for a mail account while `owner` lives); any other does nothing.
    void operate(int operation, const std::string& value, std::weak_ptr<void> owner);
    // "mailto:" and the address percent-escaped as UTF-8.
    static std::string mailtoAddress(const std::string& address);

    // The number with its spaces removed.
    static std::string dialable(std::string_view number);
    // "tel://" and "sms:" addresses of a number: spaces removed; digits and
    // "+*,;" kept; every other byte ("#" too) percent-encoded, so that a number from
    // a caller id, the server or the address book cannot add a path, a query
    // or another scheme.
    static std::string telAddress(std::string_view number);
    static std::string smsAddress(std::string_view number);

    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void messageComposeViewControllerDidFinishWithResult(
        ui::MessageComposeViewController& controller, platform::MessageComposeResult result) override;
    void mailComposeControllerDidFinishWithResult(
        ui::MailComposeViewController& controller, platform::MessageComposeResult result) override;

private:
    void alert(const std::string& messageKey) const;
    void toast(const std::string& text) const;
    void present(std::shared_ptr<ui::ViewController> composer);
    void dismissComposer(ui::ViewController& composer);

    Texts m_texts;
    std::vector<Action> m_actions;
    TextSource m_number;
    TextSource m_mailAddress;
    std::weak_ptr<ui::ActionSheet> m_sheet;
    std::weak_ptr<ui::MessageComposeViewController> m_textComposer;
    std::weak_ptr<ui::MailComposeViewController> m_mailComposer;
};
