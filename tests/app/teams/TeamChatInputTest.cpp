/*
 * Tests the input side of the team chat, meaning the bar, the keyboard, the button panel, group
 * mail and device text messages, and the separate screen that sends a group message through the
 * server. A test stores members or messages, opens a screen, drives it with taps and control
 * events, and reads back frames, alerts, toasts, the composer's outbox and the server's requests.
 * Members have to be stored before the chat opens, because opening it adds a default team when
 * there is none. The composer and the device model are shared by the whole process, so the fixture
 * sets them up and puts them back. The second fixture builds on the first and presents its own
 * screen over an empty root.
 */
#include "app/teams/SendSMSViewController.h"
#include "app/teams/TeamInfoViewController.h"

#include "platform/device/DeviceFacts.h"
#include "platform/device/MessageComposer.h"
#include "platform/storage/Bundle.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/app/teams/TeamScreenFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chatinput {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;
using ui::Driver;

constexpr const char* kTeam = "8";
constexpr const char* kTeamName = "A";
constexpr const char* kNotePath = "/group/group_sendnote.json";

// A member row to store. An empty phone or email means a member without one: the mail composer is
// still given the empty address, while the mailto list and the text message recipients leave it
// out.
struct Person {
    std::string id;
    std::string name;
    std::string phone;
    std::string email;
};

// Opens the chat in a navigation controller and wraps the taps its tests share. The tap helpers
// wait for the screen to settle, so frames can be read straight after them.
class TeamChatInputTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        TeamScreenTest::SetUp();
        // Each picture gets the same flat colour, which lets the drawing test recognise a panel
        // button by the pixel value 200, 120, 40.
        for (const char* name :
             { "team_input_back_ground.png", "team_add_button_normal.png", "team_add_button_selected.png",
               "team_send_button_normal.png", "team_send_button_selected.png", "project_menu_button.png",
               "project_menu_button_down.png", "team_meeting_invitation_normal.png", "team_bulk_mail_normal.png",
               "team_mobile_sms_normal.png", "team_enterprise_sms_normal.png", "team_send_image_normal.png",
               "team_camera_normal.png" })
            writeSkinImage(name, ui::Color::fromRGB255(200, 120, 40), { 30, 30 });
        platform::MessageComposer::shared().setCanSendMail(true);
        platform::MessageComposer::shared().setCanSendText(true);
        // Kept so that TearDown can put it back. The tests need an iPhone model by default,
        // because on an iPod the chat refuses to write text messages.
        savedModel = platform::DeviceFacts::hardwareModel();
        platform::DeviceFacts::setHardwareModel("iPhone4,1");
    }

    void TearDown() override
    {
        // Undoes this fixture's own settings before the base class cleans up. The composer is one
        // shared object, so a mail setting left off here would carry over into the next test.
        platform::DeviceFacts::setHardwareModel(savedModel);
        platform::MessageComposer::shared().setCanSendMail(true);
        platform::MessageComposer::shared().setCanSendText(true);
        platform::MessageComposer::shared().setAutomaticResult(std::nullopt);
        TeamScreenTest::TearDown();
    }

    // Writes the team row and one row per person, with the member count taken from the list. It
    // inserts and does not clear, so a test that calls it again for the same team deletes the old
    // rows first.
    static void storeMembers(const std::vector<Person>& people)
    {
        Store::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            kTeam, kTeamName, "7", "1700000000", std::to_string(people.size()), "0", "0", "", "");
        for (const Person& p : people)
            Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                kTeam, p.id, p.name, "研发部", "工程师", "1", p.phone, p.email, "E" + p.id);
    }

    // Adds text messages with the ids m100, m101 and so on, all with the same time. A second call
    // starts at m100 again, so the caller removes the earlier messages beforehand.
    static void storeRows(int count)
    {
        for (int i = 0; i < count; ++i)
            Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
                "1013", "第" + std::to_string(i) + "条", "", "1700000000", "2023-11-14 22:13:20",
                "m" + std::to_string(100 + i), "", "0", "1", kTeam, "李娜", "", "", "", "");
    }

    // Pushes the chat over an empty root screen, which leaves two screens in the stack. The member
    // u42 stored by default is the signed-in user.
    std::shared_ptr<TeamInfoViewController> open()
    {
        if (Store::selectGroupWithGroup_id(kTeam).empty())
            storeMembers({ { "u42", "张伟", "13900000042", "me@example.com" } });
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, kTeamName);
        navigation->pushViewController(chat, false);
        ui::ScreenDriver::settle();
        return chat;
    }

    static double barY(const TeamInfoViewController& chat) { return chat.containerView->frame().y(); }
    static double tableHeight(const TeamInfoViewController& chat) { return chat.tableV->frame().height(); }
    // Compares by identity, so a different recogniser on the table does not count. The result is
    // false as well while the chat has no recogniser of its own.
    static bool recogniserOnTable(const TeamInfoViewController& chat)
    {
        for (const auto& r : chat.tableV->gestureRecognizers())
            if (r == chat.tRecognizer)
                return r != nullptr;
        return false;
    }
    // The panel exists from the time the chat is set up and is merely hidden, so this can be asked
    // right after open().
    static bool panelShown(const TeamInfoViewController& chat) { return !chat.scroll_View->isHidden(); }

    static void tapPlus(TeamInfoViewController& chat)
    {
        // Takes the first button found in the bar, so the plus button has to stay ahead of the
        // send button in the order of views.
        auto* plus = ui::Driver::findFirst<ui::Button>(*chat.containerView);
        ASSERT_NE(plus, nullptr);
        ui::Driver::sendControlEvent(*plus, ui::TouchUpInside);
        ui::ScreenDriver::settle();
    }

    static void tapTable(TeamInfoViewController& chat)
    {
        // A point 20 below the table's top is still inside it when the keyboard or the panel has
        // cut its height to 160.
        ui::Driver::tap(*chat.tableV, { 160, 20 });
        ui::ScreenDriver::settle();
    }

    static void tapTextView(TeamInfoViewController& chat)
    {
        ui::Driver::tapView(*chat.textView);
        ui::ScreenDriver::settle();
    }

    // Finds the button by tag and sends the control event directly. A failed ASSERT here leaves
    // just this helper, and the calling test goes on.
    static void pressPanel(TeamInfoViewController& chat, int tag)
    {
        auto* button = dynamic_cast<ui::Button*>(ui::Driver::findByTag(*chat.scroll_View, tag));
        ASSERT_NE(button, nullptr);
        ui::Driver::sendControlEvent(*button, ui::TouchUpInside);
        ui::ScreenDriver::settle();
    }

    std::shared_ptr<ui::NavigationController> navigation;
    std::string savedModel;
};

TEST_F(TeamChatInputTest, TheBarRestsOnTheBottomAndRidesOnTheKeyboard)
{
    auto chat = open();
    EXPECT_DOUBLE_EQ(barY(*chat), 420);
    EXPECT_DOUBLE_EQ(chat->containerView->frame().height(), 40);
    EXPECT_DOUBLE_EQ(tableHeight(*chat), 372) << "set-up's own height until something moves the table";
    EXPECT_FALSE(panelShown(*chat));
    EXPECT_EQ(chat->tRecognizer, nullptr);

    tapTextView(*chat);
    ASSERT_TRUE(ui::Keyboard::isVisible());
    // The bar moves up by the 216 points that the keyboard covers: 420 - 216 = 204. The table
    // loses the same amount from its resting height, 376 - 216 = 160.
    EXPECT_DOUBLE_EQ(barY(*chat), 204);
    EXPECT_DOUBLE_EQ(tableHeight(*chat), 160);
    EXPECT_TRUE(recogniserOnTable(*chat));
    // The latest animation on record is the bar's move. It has to last as long as the keyboard's
    // own, or the two would drift apart on the way, and it starts from the current position so
    // that a move already under way does not jump.
    const auto& move = ui::Animation::records().back();
    EXPECT_DOUBLE_EQ(move.duration, ui::Keyboard::kAnimationDuration);
    EXPECT_TRUE(move.beginsFromCurrentState);

    tapTable(*chat);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_DOUBLE_EQ(barY(*chat), 420);
    EXPECT_DOUBLE_EQ(tableHeight(*chat), 376);
    EXPECT_TRUE(chat->tableV->gestureRecognizers().empty()) << "the tap is gone with the keyboard";
}

// Keyboard and panel take the same space, so switching between them must leave the bar and the
// table where they are.
TEST_F(TeamChatInputTest, ThePanelTakesTheKeyboardsPlace)
{
    auto chat = open();
    tapPlus(*chat);
    ASSERT_TRUE(panelShown(*chat));
    EXPECT_DOUBLE_EQ(barY(*chat), 204);
    EXPECT_DOUBLE_EQ(tableHeight(*chat), 160);
    // The panel begins where the bar ends, 204 + 40 = 244, and is as high as the keyboard, ending
    // at 244 + 216 = 460.
    EXPECT_EQ(chat->scroll_View->frame(), (ui::Rect { 0, 244, 320, 216 }));
    EXPECT_TRUE(recogniserOnTable(*chat));

    struct Item {
        int tag;
        double x;
        double y;
        const char* name;
    };
    // The buttons form a grid with columns 73 points apart, at 25, 98, 171 and 244, and rows 80
    // apart, at 15 and 95. The fifth button therefore starts the second row at x 25.
    const Item items[] = { { 50001, 25, 15, "会议邀请" }, { 50002, 98, 15, "群发邮件" }, { 50003, 171, 15, "手机短信" },
                           { 50004, 244, 15, "企业短信" }, { 50005, 25, 95, "发送图片" }, { 50006, 98, 95, "拍摄" } };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        ui::View* button = ui::Driver::findByTag(*chat->scroll_View, item.tag);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame(), (ui::Rect { item.x, item.y, 44, 44 }));
        bool labelled = false;
        // Text and frame must match on the same label. Each label sits directly under its button,
        // so for the first row it starts at 15 + 44 = 59.
        for (auto* label : ui::Driver::findAll<ui::Label>(*chat->scroll_View))
            labelled |= label->text() == item.name && label->frame() == ui::Rect { item.x, item.y + 44, 44, 26 };
        EXPECT_TRUE(labelled);
    }

    // From the keyboard to the panel: the keyboard's going moves nothing.
    tapTable(*chat);
    tapTextView(*chat);
    // Pressed while the keyboard is up, which makes the keyboard go away. If that hiding were
    // treated as the end of input, the bar would drop to 420 with the panel open.
    tapPlus(*chat);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_TRUE(panelShown(*chat));
    EXPECT_DOUBLE_EQ(barY(*chat), 204);
    EXPECT_DOUBLE_EQ(tableHeight(*chat), 160);

    // Plus again brings the keyboard, not the rest.
    tapPlus(*chat);
    EXPECT_TRUE(ui::Keyboard::isVisible());
    EXPECT_FALSE(panelShown(*chat));
    EXPECT_DOUBLE_EQ(barY(*chat), 204);

    tapTable(*chat);
    EXPECT_FALSE(panelShown(*chat));
    EXPECT_DOUBLE_EQ(barY(*chat), 420);
    EXPECT_DOUBLE_EQ(tableHeight(*chat), 376);
    EXPECT_TRUE(chat->tableV->gestureRecognizers().empty());

    // After a whole cycle the bar is back at rest.
    tapTextView(*chat);
    // Gives up the focus directly and not by a tap on the table, so the keyboard's own hiding has
    // to bring the bar down.
    chat->textView->resignFirstResponder();
    ui::ScreenDriver::settle();
    EXPECT_DOUBLE_EQ(barY(*chat), 420);
}

// An empty chat must stay at offset 0, while one with 12 messages is moved to its last message,
// whether the keyboard or the panel opens.
TEST_F(TeamChatInputTest, ShowingTheKeyboardOrThePanelScrollsOnlyAFilledChat)
{
    struct Case {
        int rows;
        bool keyboard;
    };
    for (const Case c : { Case { 0, true }, Case { 0, false }, Case { 12, true }, Case { 12, false } }) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.keyboard ? " keyboard" : " panel"));
        // The chat is opened anew for each case, and the rows of the case before would otherwise
        // still be stored under the same team.
        Store::deleteMessagesWithGroup_id(kTeam);
        storeRows(c.rows);
        auto chat = open();
        // Starts from the top, so an offset at the end must come from opening the keyboard or the
        // panel and not from opening the chat.
        chat->tableV->setContentOffset({ 0, 0 });
        if (c.keyboard)
            tapTextView(*chat);
        else
            tapPlus(*chat);
        ui::TableView& table = *chat->tableV;
        if (c.rows == 0) {
            EXPECT_DOUBLE_EQ(table.contentOffset().y, 0);
        } else {
            // At the bottom, the offset plus the visible height equals the content height. Half a
            // point is allowed for rounding.
            EXPECT_NEAR(table.contentOffset().y + table.frame().height(), table.contentSize().height, 0.5);
        }
        // Puts the keyboard or the panel away before the next case opens its own chat.
        tapTable(*chat);
    }
}

TEST_F(TeamChatInputTest, TheBarGrowsUpwardsToFourLinesAndShrinksBack)
{
    auto chat = open();
    tapTextView(*chat);
    ui::GrowingTextView& text = *chat->textView;
    // Growing must move the bar's top edge and not this bottom edge, which rests on the keyboard.
    const double bottom = chat->containerView->frame().maxY();
    // The bar is 6 points higher than the text it holds, and four lines is the most it grows to.
    const double fourLines = text.heightForLines(4) + 6;

    ui::Driver::typeText(text, "一\n二\n三\n四\n五");
    EXPECT_EQ(text.lineCount(), 5);
    EXPECT_DOUBLE_EQ(chat->containerView->frame().height(), fourLines);
    EXPECT_DOUBLE_EQ(chat->containerView->frame().maxY(), bottom);
    EXPECT_GT(text.contentOffset().y, 0) << "the fifth line scrolls into sight";

    // The typed text has nine characters, five signs and four line breaks. Six deletions take away
    // the last three signs and the three breaks before them, which leaves two lines.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(text.deleteBackward());
    EXPECT_EQ(text.lineCount(), 2);
    EXPECT_DOUBLE_EQ(chat->containerView->frame().height(), text.heightForLines(2) + 6);
    // A shorter bar with the same bottom has its top further down than it was at four lines.
    EXPECT_GT(chat->containerView->frame().y(), bottom - fourLines);
    EXPECT_DOUBLE_EQ(chat->containerView->frame().maxY(), bottom);
}

TEST_F(TeamChatInputTest, GroupMailAddressesEveryMemberOrFallsBackToOneMailtoAddress)
{
    storeMembers({ { "1", "a", "", "" }, { "2", "b", "", "" }, { "3", "c", "", "" } });
    auto chat = open();
    const std::size_t before = platform::MessageComposer::shared().outbox().size();
    tapPlus(*chat);
    pressPanel(*chat, 50002);
    auto outbox = platform::MessageComposer::shared().outbox();
    ASSERT_EQ(outbox.size(), before + 1);
    // None of the three members has an address, and the composer still gets one entry for each of
    // them.
    EXPECT_EQ(outbox.back().recipients, (Texts { "", "", "" }));
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*chat), chat->mailViewController.get());
    EXPECT_TRUE(panelShown(*chat)) << "the panel stays behind the composer";

    // The identifier picks out this one message, so the test can end its composer as if the user
    // had sent it.
    const std::uint64_t id = outbox.back().identifier;
    ASSERT_TRUE(platform::MessageComposer::shared().finish(id, platform::MessageComposeResult::Sent));
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*chat), nullptr);
    EXPECT_TRUE(toasts.empty()) << "the mail's result is not reported";
}

// With mail unavailable, the chat shows an alert whose first button opens a mailto address. Each
// member address has to stay a single recipient in it.
TEST_F(TeamChatInputTest, WithoutMailTheAlertOpensOneEncodedRecipientPerAddress)
{
    // In a mailto address a raw question mark starts the header fields, so the first member's text
    // would add a copy recipient unless it is encoded. The second member has no address.
    storeMembers({ { "1", "a", "", "x@y.com?cc=z@w.com" }, { "2", "b", "", "" }, { "3", "c", "", "li@example.com" } });
    platform::MessageComposer::shared().setCanSendMail(false);
    auto chat = open();
    chat->showMailViewController();
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), TeamInfoViewController::kNoMailMessage);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ui::ScreenDriver::settle();

    const auto& opened = ui::Application::shared().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    const std::string url = opened.front();
    ASSERT_EQ(url.rfind("mailto:", 0), 0u);
    // Drops the seven characters of "mailto:", leaving the recipient list.
    const std::string list = url.substr(7);
    EXPECT_EQ(list.find_first_of("?&="), std::string::npos) << url;
    // Commas separate recipients, so two usable addresses give exactly one comma.
    const std::size_t comma = list.find(',');
    ASSERT_NE(comma, std::string::npos);
    EXPECT_EQ(list.find(',', comma + 1), std::string::npos) << "the empty address stays out: " << url;
    // Compared after decoding, so the test accepts any valid way of writing the escapes.
    EXPECT_EQ(platform::text::percentDecode(list.substr(0, comma)).value_or(""), "x@y.com?cc=z@w.com");
    EXPECT_EQ(platform::text::percentDecode(list.substr(comma + 1)).value_or(""), "li@example.com");

    // Button 1 opens nothing.
    chat->showMailViewController();
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 1u);
}

TEST_F(TeamChatInputTest, DeviceSmsGoesToTheOtherMembersNumbers)
{
    // Held in a named string because the cases keep pointers into its text, which has to outlive
    // them.
    const std::string notFound = platform::Bundle::localizedString("CVNotFindSIMCard");
    struct Case {
        const char* name;
        std::vector<Person> people;
        const char* machine;
        bool smsOpens;
        Texts recipients; // a composer with these, or none
        const char* shown; // the toast or alert message instead
    };
    // In the first case u42 is the user and is left out, as is the member without a number, so two
    // numbers remain. In the second nobody remains. The last two cases have a number to write to
    // but no means of sending, one because of the device model and the other because the sms
    // scheme cannot be opened, and both give the same message.
    const Case cases[] = {
        { "two of three",
          { { "u42", "我", "13900000042", "" }, { "1", "甲", "13800000001", "" }, { "2", "乙", "13800000002", "" },
            { "3", "丙", "", "" } },
          "iPhone4,1", true, { "13800000001", "13800000002" }, "" },
        { "only the user", { { "u42", "我", "13900000042", "" }, { "3", "丙", "", "" } }, "iPhone4,1", true, {},
          TeamInfoViewController::kNoRecipientText },
        { "an iPod", { { "1", "甲", "13800000001", "" } }, "iPod5,1", true, {}, notFound.c_str() },
        { "no sms", { { "1", "甲", "13800000001", "" } }, "iPhone4,1", false, {}, notFound.c_str() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases store their people under the same team, so the earlier team and member rows
        // have to go first.
        Store::deleteGroups();
        Store::deleteGroupMembers();
        storeMembers(c.people);
        platform::DeviceFacts::setHardwareModel(c.machine);
        ui::Application::shared().setCanOpenScheme("sms", c.smsOpens);
        toasts.clear();
        const std::size_t before = platform::MessageComposer::shared().outbox().size();

        auto chat = open();
        chat->showMessageComposeViewController();
        ui::ScreenDriver::settle();
        const auto outbox = platform::MessageComposer::shared().outbox();
        if (!c.recipients.empty()) {
            ASSERT_EQ(outbox.size(), before + 1);
            EXPECT_EQ(outbox.back().recipients, c.recipients);
            ui::ViewController* root = ui::ViewController::rootViewController(*window);
            ASSERT_NE(root, nullptr);
            EXPECT_NE(ui::ScreenDriver::presentedScreen(*root), nullptr) << "the root screen presents it";
        } else {
            EXPECT_EQ(outbox.size(), before);
            auto* alert = ui::ScreenDriver::presentedAlert();
            // An alert's message is taken when there is one, otherwise the latest toast, otherwise
            // an empty string. That way a case need not say which of the two it expects.
            const std::string shown = alert ? alert->message() : toastTexts().empty() ? "" : toastTexts().back();
            EXPECT_EQ(shown, c.shown);
            if (alert) {
                EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), Texts { platform::Bundle::localizedString("CVOK") });
                // Closes the alert, so the next case does not find it still presented.
                ui::ScreenDriver::pressAlertButton(0);
            }
        }
        // Takes back the sms scheme setting before the next case or test runs.
        ui::Application::shared().reset();
    }
}

TEST_F(TeamChatInputTest, DeviceSmsResultsAreToastedForTwoSeconds)
{
    storeMembers({ { "1", "甲", "13800000001", "" } });
    const std::pair<platform::MessageComposeResult, const char*> results[] = {
        { platform::MessageComposeResult::Sent, "发送成功" },
        { platform::MessageComposeResult::Cancelled, "已取消发送" },
        { platform::MessageComposeResult::Failed, "发送失败" },
    };
    // One chat serves all three results, so each finished message must leave it able to open
    // another composer.
    auto chat = open();
    ui::ViewController* root = ui::ViewController::rootViewController(*window);
    for (const auto& [result, text] : results) {
        SCOPED_TRACE(text);
        toasts.clear();
        chat->showMessageComposeViewController();
        ui::ScreenDriver::settle();
        // Read again on each pass, since the newest entry is the composer that was just opened.
        const auto outbox = platform::MessageComposer::shared().outbox();
        ASSERT_FALSE(outbox.empty());
        ASSERT_TRUE(platform::MessageComposer::shared().finish(outbox.back().identifier, result));
        ui::ScreenDriver::settle();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].text, text);
        EXPECT_DOUBLE_EQ(toasts[0].duration, 2);
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
        EXPECT_DOUBLE_EQ(toasts[0].offset, 70);
        // The composer was presented by the root screen, so that is where its closing is checked.
        EXPECT_EQ(ui::ScreenDriver::presentedScreen(*root), nullptr);
    }
}

// The panel's fourth button leads to the server message screen, which comes in its own navigation
// controller and already knows the team.
TEST_F(TeamChatInputTest, ThePanelOpensTheServerSmsScreenAndOtherScreensWhenRegistered)
{
    auto chat = open();
    tapPlus(*chat);
    pressPanel(*chat, 50004);
    auto* presented = dynamic_cast<ui::NavigationController*>(ui::ScreenDriver::presentedScreen(*chat));
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);
    auto stack = ui::ScreenDriver::navigationStack(*presented);
    ASSERT_EQ(stack.size(), 1u);
    auto* sms = dynamic_cast<SendSMSViewController*>(stack.front());
    ASSERT_NE(sms, nullptr);
    EXPECT_EQ(sms->group_id, kTeam);
    EXPECT_EQ(sms->group_name, kTeamName);
    // Dismissed first, so the push below happens on a chat with nothing presented over it.
    presented->dismissViewControllerAnimated(false);
    ui::ScreenDriver::settle();

    // A team screen made elsewhere is pushed with the team's id and name.
    std::string madeFor;
    TeamInfoViewController::setTeamScreenFactory(TeamInfoViewController::kProjectMembersScreen,
                                                 [&](const std::string& id, const std::string& name) {
                                                     madeFor = id + "/" + name;
                                                     return std::make_shared<ui::ViewController>();
                                                 });
    chat->showProjectMembers();
    ui::ScreenDriver::settle();
    // The factory is static and its lambda writes to the local `madeFor`, so it is removed before
    // that variable goes out of scope.
    TeamInfoViewController::setTeamScreenFactory(TeamInfoViewController::kProjectMembersScreen, nullptr);
    EXPECT_EQ(madeFor, std::string(kTeam) + "/" + kTeamName);
    // The three screens are the empty root, the chat and the one the factory made.
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).size(), 3u);
}

TEST_F(TeamChatInputTest, TheChatIsDrawnWithTheKeyboardAndWithThePanel)
{
    storeRows(3);
    auto chat = open();
    tapTextView(*chat);
    ui::Driver::typeText(*chat->textView, "下午三点在302开会");
    const auto typing = render(*window, "team-chat-keyboard.png");
    // Pixels per point: a picture 640 pixels wide gives 2, so the point x 200 is read at pixel
    // 400.
    const double k = typing->pixelWidth() / 320.0;
    const auto at = [k](const ui::Image& image, double x, double y) {
        return image.pixelAt(static_cast<int>(x * k), static_cast<int>(y * k));
    };
    // The text view's white inside the bar, which sits on the keyboard.
    EXPECT_TRUE(screentest::near(at(*typing, 200, 20 + 204 + 30), ui::Color::white()));

    // Goes straight from the keyboard to the panel, with the typed text still in the bar.
    tapPlus(*chat);
    const auto panel = render(*window, "team-chat-panel.png");
    // The panel's grey between its buttons, and a button where the first one is.
    EXPECT_TRUE(screentest::near(at(*panel, 300, 20 + 244 + 200), ui::Color::fromRGB255(93, 93, 93)));
    // The middle of the first button: 25 + 22 = 47 across and 15 + 22 = 37 down. The panel starts
    // at 244, and the chat's own coordinates begin 20 points below the window's top.
    EXPECT_TRUE(screentest::near(at(*panel, 47, 20 + 244 + 37), ui::Color::fromRGB255(200, 120, 40)));
}

// The server group SMS screen.

class SendSMSTest : public TeamChatInputTest {
protected:
    // Stores five members before the screen is made, since its label shows their number. The
    // screen is presented over an empty root, whose presented controller later tells whether it is
    // still open.
    void SetUp() override
    {
        TeamChatInputTest::SetUp();
        writeSkinImage("big_button.png", ui::Color::fromRGB255(0, 120, 200), { 40, 40 });
        storeMembers({ { "u42", "我", "", "" }, { "1", "甲", "", "" }, { "2", "乙", "", "" }, { "3", "丙", "", "" },
                       { "4", "丁", "", "" } });
        root = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, root);
        screen = SendSMSViewController::initWithGroup_idGroup_name(kTeam, kTeamName);
        smsNavigation = ui::NavigationController::initWithRootViewController(screen);
        root->presentViewController(smsNavigation, false);
        ui::ScreenDriver::settle();
    }

    // Prepares the server's reply to the group message. The result code decides which toast the
    // screen shows.
    void answerWith(int resultCode) { server.route("POST", kNotePath, answer(resultCode, "{}")); }

    // Taps before typing, because starting to edit is what removes the placeholder from the text
    // view.
    void type(const std::string& text)
    {
        ui::Driver::tapView(*screen->text_v);
        ui::Driver::typeText(*screen->text_v, text);
    }

    // Presses send and waits for one more answer than before. Use it just where a notification
    // will come: a press that sends nothing would leave it waiting.
    void press()
    {
        ui::Driver::sendControlEvent(*screen->sendBt, ui::TouchUpInside);
        settle(ProjectTeamAdapter::kGroupNoteNotification, ++expectedAnswers);
        ui::ScreenDriver::settle();
    }

    bool stillOpen() const { return root->presentedViewController() != nullptr; }

    std::shared_ptr<SendSMSViewController> screen;
    std::shared_ptr<ui::NavigationController> root;
    std::shared_ptr<ui::NavigationController> smsNavigation;
    // Counts the answers awaited so far in this test. gtest makes a new fixture object for each
    // test, so it starts from 0 every time.
    std::size_t expectedAnswers { 0 };
    test::PostRecorder notes { { ProjectTeamAdapter::kGroupNoteNotification } };

    std::size_t settleCount() const { return notes.posts.size(); }
    // Hides the shared settle inside this fixture and ignores the name it is given, since `notes`
    // records a single notification. It waits for that many posts and also for the command count
    // to reach 0, so no request is still running when a test reads the result.
    bool settle(const char*, std::size_t count)
    {
        return test::pumpUntil([&] {
            return notes.posts.size() >= count && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }
};

TEST_F(SendSMSTest, TheScreenNamesTheTeamAndHalvesItsTextWhileEditing)
{
    EXPECT_EQ(screen->recipientsLabel->text(), "A( 5人 )");
    EXPECT_EQ(screen->text_v->text(), SendSMSViewController::kPlaceholder);
    EXPECT_EQ(screen->text_v->frame(), (ui::Rect { 15, 111, 290, 200 }));

    // Editing clears the placeholder and cuts the text view's height from 200 to 100, with its top
    // left at 111.
    ui::Driver::tapView(*screen->text_v);
    EXPECT_EQ(screen->text_v->text(), "");
    EXPECT_EQ(screen->text_v->frame(), (ui::Rect { 15, 111, 290, 100 }));

    // A touch beside the text, above the keyboard.
    ui::Driver::tap(*window, { 5, 200 });
    EXPECT_EQ(screen->text_v->frame(), (ui::Rect { 15, 111, 290, 200 }));
    EXPECT_FALSE(screen->text_v->isFirstResponder());
    EXPECT_EQ(screen->text_v->text(), SendSMSViewController::kPlaceholder) << "an empty edit gets it back";
}

TEST_F(SendSMSTest, TheScreenIsDrawn)
{
    const auto picture = render(*window, "team-group-sms.png");
    // Turns points into pixels as in the chat's drawing test. The text view covers x 15 to 305 and
    // y 111 to 311, so the first point, 290 and 300, lies just inside its lower right corner.
    const double k = picture->pixelWidth() / 320.0;
    // The white text view and the send button's picture below it.
    EXPECT_TRUE(screentest::near(picture->pixelAt(static_cast<int>(290 * k), static_cast<int>((20 + 300) * k)),
                                 ui::Color::white()));
    EXPECT_TRUE(screentest::near(picture->pixelAt(static_cast<int>(20 * k), static_cast<int>((20 + 340) * k)),
                                 ui::Color::fromRGB255(0, 120, 200)));
}

TEST_F(SendSMSTest, NothingTypedSendsNothing)
{
    // Sent directly and not through press(), which would wait for an answer that does not come
    // here.
    ui::Driver::sendControlEvent(*screen->sendBt, ui::TouchUpInside);
    idle();
    EXPECT_EQ(toastTexts(), Texts { SendSMSViewController::kEmptyText });
    EXPECT_EQ(requestsTo(kNotePath), 0u);
    // The button must stay usable, so the user can type something and press again.
    EXPECT_TRUE(screen->sendBt->isUserInteractionEnabled());
}

TEST_F(SendSMSTest, TheTextReachesTheServerAsTypedWithoutThePlaceholder)
{
    struct Case {
        std::string typed;
        std::string sent;
    };
    // The first case has the placeholder in the middle of the typed text, and it has to be cut out
    // with the rest joined up. The second is full of characters with a meaning in form data, such
    // as &, =, + and %, which must arrive unchanged.
    const Case cases[] = {
        { std::string("明天") + SendSMSViewController::kPlaceholder + "开会", "明天开会" },
        { "x&y=z+1 %", "x&y=z+1 %" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answerWith(3);
        // Set directly and not typed, so the placeholder inside the text is not cleared by the
        // start of editing.
        screen->text_v->setText(c.typed);
        const std::size_t before = server.requests().size();
        press();
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().path, kNotePath);
        EXPECT_EQ(requests.back().fieldValue("note_content"), c.sent);
        EXPECT_EQ(requests.back().fieldValue("group_id"), kTeam);
        if (!stillOpen()) {
            // Each answer closes the screen: open it again for the next case.
            screen = SendSMSViewController::initWithGroup_idGroup_name(kTeam, kTeamName);
            smsNavigation = ui::NavigationController::initWithRootViewController(screen);
            root->presentViewController(smsNavigation, false);
            ui::ScreenDriver::settle();
        }
    }
}

// Codes 0, 5 and 3 each have their own text, and an answer closes the screen even when it reports
// a failure.
TEST_F(SendSMSTest, EachServerAnswerIsToastedAndClosesTheScreen)
{
    const std::pair<int, const char*> cases[] = {
        { 0, SendSMSViewController::kSentText },
        { 5, SendSMSViewController::kAllowanceUsedText },
        { 3, SendSMSViewController::kFailedText },
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        // The first pass uses the screen from SetUp. The later ones build a new screen, because
        // the answer before has closed it.
        if (!stillOpen()) {
            screen = SendSMSViewController::initWithGroup_idGroup_name(kTeam, kTeamName);
            smsNavigation = ui::NavigationController::initWithRootViewController(screen);
            root->presentViewController(smsNavigation, false);
            ui::ScreenDriver::settle();
        }
        toasts.clear();
        answerWith(code);
        type("周五例会");
        press();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].text, text);
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
        EXPECT_DOUBLE_EQ(toasts[0].offset, 70);
        EXPECT_FALSE(stillOpen());
    }
}

TEST_F(SendSMSTest, ATransportFailureKeepsTheScreenAndLetsTheUserPressAgain)
{
    testserver::Response reset;
    reset.action = testserver::Response::Action::Reset;
    // The scripted reset meets the first request. The second press then gets the routed answer
    // with code 0.
    server.script("POST", kNotePath, { reset });
    answerWith(0);
    type("周五例会");
    // This returns for a broken connection too, because the failure is posted under the same
    // notification as an answer.
    press();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
    EXPECT_DOUBLE_EQ(toasts[0].offset, 60);
    EXPECT_FALSE(toasts[0].text.empty());
    EXPECT_TRUE(stillOpen());
    EXPECT_TRUE(screen->sendBt->isUserInteractionEnabled());

    // Pressed again without typing, so the text must have survived the failure. The server has
    // then seen two requests, and the second one closes the screen.
    press();
    EXPECT_EQ(requestsTo(kNotePath), 2u);
    EXPECT_EQ(toastTexts().back(), SendSMSViewController::kSentText);
    EXPECT_FALSE(stillOpen());
}

} // namespace chatinput
