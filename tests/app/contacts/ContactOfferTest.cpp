// The call / text / mail offer, reached the way a user reaches it: the
// number button of a directory row, the sheet, then the dialler, the
// alerts, the composers and their toasts.

#include "tests/app/contacts/RowCellFixture.h"

#include "app/contacts/ContactOffer.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/MessageComposer.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Driver.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/MessageComposeViewController.h"

namespace rowcell_test {
namespace {

using platform::MessageComposeResult;

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

// Digits, "+", "*", "," and ";" stay, spaces vanish, and the other bytes, letters included, become
// %XX. A character outside ASCII gives one escape per UTF-8 byte, so "张" turns into three.
TEST(ContactOfferAddress, KeepsDialableCharactersAndEncodesEverythingElse)
{
    struct Case {
        const char* number;
        const char* tel;
        const char* sms;
    };
    // A "%" is encoded like the rest, so "10%2F0" becomes "10%252%460": "%" gives %25, "2" stays,
    // "F" gives %46 and "0" stays. Text that looks escaped is thus not taken as an escape.
    const Case cases[] = {
        { "138 0013 8000", "tel://13800138000", "sms:13800138000" },
        { "+86 10,2;3*4#", "tel://+8610,2;3*4%23", "sms:+8610,2;3*4%23" },
        { "*#06#", "tel://*%2306%23", "sms:*%2306%23" },
        { "12/3?x", "tel://12%2F3%3F%78", "sms:12%2F3%3F%78" },
        { "1@evil.example/", "tel://1%40%65%76%69%6C%2E%65%78%61%6D%70%6C%65%2F", "sms:1%40%65%76%69%6C%2E%65%78%61%6D%70%6C%65%2F" },
        { "10%2F0", "tel://10%252%460", "sms:10%252%460" },
        { "张1", "tel://%E5%BC%A01", "sms:%E5%BC%A01" },
        { "", "tel://", "sms:" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.number);
        EXPECT_EQ(ContactOffer::telAddress(each.number), each.tel);
        EXPECT_EQ(ContactOffer::smsAddress(each.number), each.sms);
        const std::string rest = ContactOffer::telAddress(each.number).substr(6);
        EXPECT_EQ(rest.find_first_of("/?:@"), std::string::npos);
    }
}

class ContactOfferTest : public RowCellFixture {
protected:
    // A standard person row showing `number`; taps its number button.
    void tapNumberOf(const std::string& number)
    {
        ContactShowTableViewCell& cell = show({ { Variant::Standard, entity(1, "李雷", {}, number) } });
        // The button's frame is in the content view's coordinates, so its middle is converted to
        // the window before the tap.
        const ui::Rect button = cell.telephoneCall().frame();
        const ui::Point middle = cell.contentView().convertPointToView(
            { button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2 }, window.get());
        ui::Driver::tap(*window, middle);
    }
    ui::ViewController* composer() { return screen->presentedViewController(); }
    std::vector<std::string> alertTexts()
    {
        // Title, message and button titles in that order, or an empty list without an alert, which
        // lets a case with no expected alert compare against {}.
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        if (!alert)
            return {};
        std::vector<std::string> texts { alert->title(), alert->message() };
        for (const std::string& title : alert->buttonTitles())
            texts.push_back(title);
        return texts;
    }
};

// The two actions come first and cancel last, hence cancel index 2. The tap must stay with the
// button: a row selection would be recorded in screen->selections.
TEST_F(ContactOfferTest, TheSheetOffersCallAndTextOnTheWindow)
{
    tapNumberOf("138 0013 8000");
    ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "打电话", "发短信", localized("CVCancel") }));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackOpaque);
    EXPECT_EQ(sheet->window(), window.get());
    EXPECT_TRUE(screen->selections.empty()) << "the number button does not select the row";
}

// A case names the button pressed and the one outcome expected: an opened URL, an alert, a
// composer or, for cancel, none of them.
TEST_F(ContactOfferTest, EachChoiceEndsInTheDiallerAnAlertOrTheComposer)
{
    const std::vector<std::string> simAlert { localized("CVNote"), localized("CVNotFindSIMCard"), localized("CVOK") };
    const std::vector<std::string> numberAlert { localized("CVNote"), "联系人电话号码有问题", localized("CVOK") };
    struct Case {
        const char* name;
        const char* number;
        // Index in the sheet: 0 calls, 1 texts, 2 cancels.
        int button;
        const char* model;
        // A scheme the application is told it cannot open, or null to leave the schemes as they
        // are.
        const char* closedScheme;
        std::vector<std::string> opened;
        std::vector<std::string> alert;
        std::vector<std::string> recipients; // of a composer
    };
    // The number check belongs to texting: "12" is dialled, while "1 2", the same two digits once
    // the space is gone, brings the number alert when texted. An iPod or iPad model and a closed
    // scheme share the SIM alert.
    const Case cases[] = {
        { "call", "138 0013 8000", 0, nullptr, nullptr, { "tel://13800138000" }, {}, {} },
        { "call without SIM", "138 0013 8000", 0, nullptr, "tel", {}, simAlert, {} },
        { "short number dials", "12", 0, nullptr, nullptr, { "tel://12" }, {}, {} },
        { "short number text", "1 2", 1, nullptr, nullptr, {}, numberAlert, {} },
        { "text", "138 0013 8000", 1, nullptr, nullptr, {}, {}, { "13800138000" } },
        { "text on an iPod", "138 0013 8000", 1, "iPod5,1", nullptr, {}, simAlert, {} },
        { "text on an iPad", "138 0013 8000", 1, "iPad3,4", nullptr, {}, simAlert, {} },
        { "text without sms", "138 0013 8000", 1, nullptr, "sms", {}, simAlert, {} },
        { "cancel", "138 0013 8000", 2, nullptr, nullptr, {}, {}, {} },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The fixture is set up and torn down around each case, because the list of opened URLs is
        // compared as a whole and the model and schemes are changed along the way.
        SetUp();
        platform::DeviceFacts::setHardwareModel(each.model ? each.model : "iPhone5,2");
        if (each.closedScheme)
            ui::Application::shared().setCanOpenScheme(each.closedScheme, false);
        // The outbox is compared with its size beforehand, so messages from earlier cases do not
        // matter.
        const std::size_t outboxBefore = platform::MessageComposer::shared().outbox().size();
        tapNumberOf(each.number);
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(each.button));
        ui::ScreenDriver::settle();

        EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);
        EXPECT_EQ(ui::Application::shared().openedURLs(), each.opened);
        EXPECT_EQ(alertTexts(), each.alert);
        const auto outbox = platform::MessageComposer::shared().outbox();
        // An empty recipients list stands for no composer, in which case the outbox must not have
        // grown either.
        if (each.recipients.empty()) {
            EXPECT_EQ(composer(), nullptr);
            EXPECT_EQ(outbox.size(), outboxBefore);
        } else {
            EXPECT_NE(dynamic_cast<ui::MessageComposeViewController*>(composer()), nullptr);
            ASSERT_EQ(outbox.size(), outboxBefore + 1);
            EXPECT_EQ(outbox.back().recipients, each.recipients);
            EXPECT_EQ(outbox.back().body, "");
        }
        TearDown();
    }
}

TEST_F(ContactOfferTest, TheComposerGoesAwayAndItsResultIsToastedBelowTheTop)
{
    struct Case {
        MessageComposeResult result;
        const char* toast;
    };
    const Case cases[] = {
        { MessageComposeResult::Sent, "发送成功" },
        { MessageComposeResult::Cancelled, "已取消发送" },
        { MessageComposeResult::Failed, "发送失败" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.toast);
        SetUp();
        tapNumberOf("13800138000");
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(1));
        ui::ScreenDriver::settle();
        auto* sms = dynamic_cast<ui::MessageComposeViewController*>(composer());
        ASSERT_NE(sms, nullptr);
        // The result is handed in under the composer's identifier; then the main run loop is
        // polled and the screen settled before the composer and the toast are looked at.
        ASSERT_TRUE(platform::MessageComposer::shared().finish(sms->identifier(), each.result));
        platform::RunLoop::main().poll();
        ui::ScreenDriver::settle();

        EXPECT_EQ(composer(), nullptr);
        const auto toasts = ui::Toast::visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->text(), each.toast);
        EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Top);
        EXPECT_EQ(toasts[0]->offset(), 70);
        EXPECT_EQ(toasts[0]->duration(), 2);
        TearDown();
    }
}

// The mail offer is made directly, without a row. Its address comes from a function passed to
// offer, and cancelling a mail is worded differently from cancelling a text. When mail cannot be
// sent, the mailUnavailable callback runs in place of a composer.
TEST_F(ContactOfferTest, MailOpensTheComposerOrTheOwnersWayToTheSettings)
{
    struct Case {
        MessageComposeResult result;
        const char* toast;
    };
    const Case cases[] = {
        { MessageComposeResult::Sent, "发送成功" },
        { MessageComposeResult::Cancelled, "取消操作" },
        { MessageComposeResult::Saved, "保存成功" },
        { MessageComposeResult::Failed, "发送失败" },
    };
    ContactOffer offer;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.toast);
        // One screen serves all cases here, so old toasts are removed before the whole list is
        // compared with a single text.
        ui::Toast::reset();
        offer.offer({ ContactOffer::Action::Mail }, {}, [] { return std::string("lilei@corvela.test"); });
        ASSERT_NE(ui::ScreenDriver::presentedSheet(), nullptr);
        EXPECT_EQ(ui::ScreenDriver::presentedSheet()->buttonTitles(),
            (std::vector<std::string> { "发邮件", localized("CVCancel") }));
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
        ui::ScreenDriver::settle();
        auto* mail = dynamic_cast<ui::MailComposeViewController*>(composer());
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(platform::MessageComposer::shared().outbox().back().recipients,
            (std::vector<std::string> { "lilei@corvela.test" }));
        ASSERT_TRUE(platform::MessageComposer::shared().finish(mail->identifier(), each.result));
        platform::RunLoop::main().poll();
        ui::ScreenDriver::settle();
        EXPECT_EQ(composer(), nullptr);
        ASSERT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { each.toast }));
    }

    int settingsOffers = 0;
    offer.mailUnavailable = [&settingsOffers] { ++settingsOffers; };
    platform::MessageComposer::shared().setCanSendMail(false);
    const std::size_t outbox = platform::MessageComposer::shared().outbox().size();
    // Called directly, past the sheet: the callback runs once, and neither a composer nor an
    // outbox entry appears.
    offer.sendMail("lilei@corvela.test");
    EXPECT_EQ(settingsOffers, 1);
    EXPECT_EQ(composer(), nullptr);
    EXPECT_EQ(platform::MessageComposer::shared().outbox().size(), outbox);
}

// The texts given at construction replace the wording for a refused call, a refused text and a
// cancelled text.
TEST_F(ContactOfferTest, ACallerWordsItsOwnAlertsAndToasts)
{
    ContactOffer::Texts texts;
    texts.cannotCall = "没有插入SIM卡";
    texts.cannotText = "当前设备不支持拨号或号码有误";
    texts.textCancelled = "取消操作";
    ContactOffer offer(texts);
    // Both schemes are closed so that call and sendText take their refusal paths.
    ui::Application::shared().setCanOpenScheme("tel", false);
    ui::Application::shared().setCanOpenScheme("sms", false);
    offer.call("13800138000");
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "没有插入SIM卡");
    // The alert is dismissed first, so the next one found is the one sendText raises.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    offer.sendText("13800138000");
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "当前设备不支持拨号或号码有误");
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));

    // Texting has to be possible again, or no composer would open whose cancelling could be
    // toasted.
    ui::Application::shared().setCanOpenScheme("sms", true);
    offer.sendText("13800138000");
    ui::ScreenDriver::settle();
    auto* sms = dynamic_cast<ui::MessageComposeViewController*>(composer());
    ASSERT_NE(sms, nullptr);
    ASSERT_TRUE(platform::MessageComposer::shared().finish(sms->identifier(), MessageComposeResult::Cancelled));
    platform::RunLoop::main().poll();
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "取消操作" }));
}

// The two ways in differ on an empty number: the directory row opens no sheet, while the manager's
// card opens it and lets the number check answer when text is chosen.
TEST_F(ContactOfferTest, ARowWithoutNumberOffersNothingWhileTheCardAlwaysOffers)
{
    tapNumberOf("");
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);

    auto manager = std::make_shared<ContactModel>();
    // Just the name is set, so the main number is still empty.
    manager->strName = "韩梅梅";
    auto& card = show<RelationshipTableViewCell>({ { Variant::Relationship, nullptr, false, manager } });
    card.teleButton().sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_NE(ui::ScreenDriver::presentedSheet(), nullptr);
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(1));
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "联系人电话号码有问题");
}

// The number is read from strMainPhone and loses its spaces on the way to the dialler.
TEST_F(ContactOfferTest, TheCardDialsItsManagersMainNumber)
{
    auto manager = std::make_shared<ContactModel>();
    manager->strMainPhone = "139 0000 1111";
    auto& card = show<RelationshipTableViewCell>({ { Variant::Relationship, nullptr, false, manager } });
    card.teleButton().sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://13900001111" }));
}

} // namespace
} // namespace rowcell_test
