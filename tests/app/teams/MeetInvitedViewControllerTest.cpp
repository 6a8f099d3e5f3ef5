/*
 * Tests the meeting invitation opened from a team's chat, from its form to everything a save
 * leaves behind. A save with a title and a network writes a calendar event, sends an add request
 * and stores a chat line, after which the chat reloads and the form closes. The tests open the
 * form through the chat's own panel button, fill it in, press save and wait with sent() before
 * reading the results. Clock, time zone and locale are pinned, so default times and weekday names
 * can be compared as literal text. The last test covers a separate, nearly empty page that is
 * created by its registered name.
 */
#include "app/teams/MeetInvitedViewController.h"
#include "app/teams/MeetingInvitationViewController.h"
#include "app/teams/TeamInfoViewController.h"

#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/UserInfo.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/storage/Bundle.h"
#include "platform/text/CalendarDate.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/teams/TeamScreenFixture.h"

#include <json/reader.h>
#include <json/value.h>

#include <gtest/gtest.h>

namespace meetinvited {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;
using ui::Driver;
using ui::ScreenDriver;
using platform::EventAuthorization;
using platform::EventStore;

constexpr const char* kTeam = "8";
constexpr const char* kTeamName = "移动办公项目组";
constexpr const char* kAddPath = "/shortcut/add.json";

// Local wall-clock time in the pinned zone.
double at(int year, int month, int day, int hour, int minute)
{
    // The fields must form a real date, since the result is dereferenced unchecked. at(2013, 6, 5,
    // 14, 30) gives 1370413800 in the pinned zone, which is 06:30 UTC.
    return *platform::text::secondsOf({ year, month, day, 0, hour, minute, 0 });
}

// Holds the chat and its navigation for the length of a test, and puts process-wide state such as
// the clock and the calendar permission back afterwards.
class MeetInvitedTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        TeamScreenTest::SetUp();
        // The weekday in the time row, such as 周一, comes from this locale.
        ASSERT_TRUE(platform::text::setCurrentLocale("zh_CN"));
        // Monday 3 June 2013, 10:00.
        platform::RunLoop::main().useVirtualClock(at(2013, 6, 3, 10, 0));
        // The form's icons are read from these files, and the drawing test requires each row to
        // have an image.
        for (const char* name : { "remind_icon_getup.png", "remind_icon_title.png", "remind_icon_message.png",
                                  "project_menu_button.png", "project_menu_button_down.png" })
            writeSkinImage(name, ui::Color::fromRGB255(40, 120, 200), { 25, 25 });
        // This name comes back as the "from" of the stored chat line.
        platform::UserDefaults::standard().setObjectForKey("张三", "kName");
        ShortcutHandle::attemptDealloc();
        ShortcutHandle::storeAttDealloc();
        // The permission is static and one test denies it, so it is set here and again in
        // TearDown.
        EventStore::setAuthorizationStatus(EventAuthorization::Authorized);
        server.route("POST", kAddPath,
                     answer(0, R"({"shortcut_id":901,"shortcut_uuid":"u","shortcut_remind_type":"会议邀请"})"));
        // The team is stored without messages, so a chat line found later was written by the save.
        Store::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            kTeam, kTeamName, "u42", "1370000000", "2", "1", "0", "", "");
    }

    void TearDown() override
    {
        // Presses alerts away until none is left; the denied-calendar test leaves one open.
        while (ScreenDriver::pressAlertButton(0)) { }
        ShortcutHandle::attemptDealloc();
        ShortcutHandle::storeAttDealloc();
        EventStore::setAuthorizationStatus(EventAuthorization::Authorized);
        ShortcutRemindAdapter::resetForTesting();
        TeamScreenTest::TearDown();
        // The real clock returns last, so the base class still tears down under the virtual one.
        platform::RunLoop::main().useRealClock();
    }

    // The chat, and over it the invitation its panel's 会议邀请 opens.
    std::shared_ptr<MeetInvitedViewController> open()
    {
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ScreenDriver::show(*window, navigation);
        chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, kTeamName);
        navigation->pushViewController(chat, false);
        ScreenDriver::settle();
        auto* entry = dynamic_cast<ui::Button*>(Driver::findByTag(*chat->scroll_View, TeamInfoViewController::kPanelFirstTag));
        // The checks here are EXPECT with an explicit return, because ASSERT cannot be used in a
        // function that returns a value. Callers must check the result for null.
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return nullptr;
        Driver::sendControlEvent(*entry, ui::TouchUpInside);
        ScreenDriver::settle();
        auto* presented = dynamic_cast<ui::NavigationController*>(ScreenDriver::presentedScreen(*chat));
        EXPECT_NE(presented, nullptr);
        if (!presented)
            return nullptr;
        EXPECT_EQ(presented->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);
        // Held by the test, so that it can be read after it closed.
        ui::ViewController* top = presented->topViewController();
        // Null also when the top screen is of another type. Sharing ownership keeps the form
        // readable after it has been dismissed.
        return top ? std::dynamic_pointer_cast<MeetInvitedViewController>(top->shared_from_this()) : nullptr;
    }

    static std::string rowText(MeetInvitedViewController& screen, int section, int row)
    {
        auto* cell = dynamic_cast<MyTabelViewCell*>(screen.infoTableView->cellForRowAtIndexPath({ section, row }));
        // The marker keeps a missing cell from passing as a row with empty text.
        return cell ? cell->myDetailTextLabel->text() : "<no cell>";
    }

    static std::string panelTitle(MeetInvitedViewController& screen)
    {
        return screen.myInputBgView->titleLabel() ? screen.myInputBgView->titleLabel()->text() : "";
    }

    // Opens the time panel from its row and turns the picker, but leaves the panel open. The
    // caller has to finish with rightBtnDone to keep the time or leftCancel to drop it.
    static void pickTime(MeetInvitedViewController& screen, double date)
    {
        ASSERT_TRUE(ScreenDriver::tapRow(*screen.infoTableView, { 1, 0 }));
        ScreenDriver::settle();
        screen.myTimePicker->spinToDate({ date });
    }

    // Does not wait for the add request; follow it with sent() where one is expected, or idle()
    // where none is.
    static void save(MeetInvitedViewController& screen)
    {
        Driver::sendControlEvent(*screen.navigationRightButton, ui::TouchUpInside);
        ScreenDriver::settle();
    }

    // Runs the loop until the add request was answered.
    bool sent(int count = 1)
    {
        // The server counts a request before the application has handled the answer, so the
        // command queue must be empty as well. The count is the total for the whole test, not for
        // the last save.
        return test::pumpUntil([&] {
            return server.hits("POST", kAddPath) >= count && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    static std::vector<platform::Event> events()
    {
        // The range is far wider than the June 2013 dates used here, so an event saved at a wrong
        // time in between is still found.
        return ShortcutHandle::shareStore()->eventsMatching(at(2000, 1, 1, 0, 0), at(2100, 1, 1, 0, 0), {});
    }

    // As a member it is constructed before SetUp runs, so the first call of at() already uses this
    // zone.
    test::PinnedTimeZone zone { "Asia/Shanghai" };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<TeamInfoViewController> chat;
    // Records only the post that tells the chat to reload its messages.
    test::PostRecorder refreshes { { Store::kRefreshChatMessagesNotification } };
};

// The full path of a successful save. One picked time, 5 June at 14:30, is followed through the
// row, the event, the request and the chat line, each of which writes it differently.
TEST_F(MeetInvitedTest, APickedTimeAndATitleBecomeAnEventAReminderAndAChatLine)
{
    auto screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationTitleLabel->text(), "会议邀请");
    EXPECT_EQ(rowText(*screen, 0, 0), kTeamName);
    EXPECT_EQ(rowText(*screen, 1, 0), "06/03/周一,08:00") << "today at 08:00 on the first appearance";
    EXPECT_EQ(screen->startDateStr.value_or(""), "2013-06-03 08:00");

    // A note typed first survives picking the time.
    Driver::typeText(*screen->myTextView, "带上周报");
    // The panel's title follows the picker at once, while the row keeps its old time until Done is
    // pressed.
    pickTime(*screen, at(2013, 6, 5, 14, 30));
    EXPECT_EQ(panelTitle(*screen), "2013-06-05 14:30");
    screen->myInputBgView->rightBtnDone();
    ScreenDriver::settle();
    EXPECT_EQ(rowText(*screen, 1, 0), "06/05/周三,14:30");
    EXPECT_EQ(screen->myTextView->text(), "带上周报");

    Driver::typeText(*screen->myTextField, "周例会");
    // Read just before saving, so the operate time in the request and the receive time in the chat
    // line can be compared with it.
    const double savedAt = platform::Clock::now();
    save(*screen);
    ASSERT_TRUE(sent());
    ScreenDriver::settle();

    const auto saved = events();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, "周例会");
    EXPECT_EQ(saved[0].notes, "带上周报");
    EXPECT_EQ(saved[0].startDate, at(2013, 6, 5, 14, 30));
    // The form asks for no end time; the event ends one hour after it starts.
    EXPECT_EQ(saved[0].endDate, at(2013, 6, 5, 15, 30));
    EXPECT_EQ(saved[0].alarmOffsets, std::vector<double> { -60 });
    EXPECT_FALSE(saved[0].hasRecurrenceRules());
    EXPECT_EQ(screen->myShortcut_eventIdentifier, saved[0].eventIdentifier);

    const auto request = server.lastRequestTo(kAddPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fieldValue("shortcut_remind_type"), "会议邀请");
    EXPECT_EQ(request->fieldValue("title"), "周例会");
    EXPECT_EQ(request->fieldValue("repeat_condition"), "不重复");
    EXPECT_EQ(request->fieldValue("repeat_count"), "-1");
    // The start time in milliseconds: 1370413800 seconds for 14:30, times 1000.
    EXPECT_EQ(request->fieldValue("remind_time"), "1370413800000");
    EXPECT_EQ(request->fieldValue("operate_time"), Utility::getIntervalDate(savedAt));
    EXPECT_EQ(request->fieldValue("desc_text"), "带上周报");
    EXPECT_EQ(request->fieldValue("extra_info"), "");
    // The title and the picked time joined by a comma, with the time written as in the panel and
    // not as in the row.
    EXPECT_EQ(request->fieldValue("word"), "周例会,2013-06-05 14:30");
    // 36 characters is the length of a UUID in its usual text form with four hyphens. The value is
    // new for each save, so only its length can be checked.
    EXPECT_EQ(request->fieldValue("shortcut_uuid").size(), 36u);
    EXPECT_EQ(request->fieldValue("contacts_person"), "");
    Json::Value groups;
    // The field holds JSON text inside the form, so it is parsed before it is compared. The team
    // is named as one group, and contacts_person stays empty.
    ASSERT_TRUE(Json::Reader().parse(request->fieldValue("contacts_group"), groups));
    ASSERT_TRUE(groups.isArray());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["group_uuid"].asString(), kTeam);
    EXPECT_EQ(groups[0]["group_name"].asString(), kTeamName);

    const std::string line = "会议邀请设置成功，主题\"周例会\" 提醒时间为:2013-06-05 14:30";
    const auto messages = Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0);
    // Asks for up to ten messages, so a line stored twice would show as a size of 2.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(userInfoText(messages[0], "act_content"), line);
    EXPECT_EQ(userInfoText(messages[0], "msg_is_self"), "1");
    EXPECT_EQ(userInfoText(messages[0], "msg_show_type"), "1");
    EXPECT_EQ(userInfoText(messages[0], "from"), "张三");
    EXPECT_EQ(userInfoText(messages[0], "local_receive_time"), Utility::stringFromDateFormat(savedAt, "yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(userInfoText(messages[0], "msg_id").size(), 18u);
    EXPECT_EQ(refreshes.posts.size(), 1u);
    ASSERT_FALSE(chat->chatArray.empty());
    // The chat was open underneath all along, so its last line can be the new one only if it read
    // the store again.
    EXPECT_EQ(chat->chatArray.back()->chatText, line) << "the chat reloaded";
    EXPECT_EQ(ScreenDriver::presentedScreen(*chat), nullptr) << "the screen closed";
}

// Spaces and line breaks count as blank only when the title holds nothing else. An accepted title
// keeps its outer and inner spaces, unlike a team name.
TEST_F(MeetInvitedTest, ATitleOfBlanksIsRefusedAndOneWithInnerSpacesIsSentAsTyped)
{
    struct Case {
        const char* title;
        bool accepted;
    };
    const Case cases[] = { { "   ", false }, { "\n", false }, { " \n ", false }, { " 周 例 会 ", true } };
    // Running total of accepted saves. The server's hits and the calendar's events both add up
    // over the loop, so each case is compared with this and not with 0 or 1.
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        toasts.clear();
        auto screen = open();
        ASSERT_NE(screen, nullptr);
        screen->myTextField->setText(c.title);
        save(*screen);
        if (c.accepted) {
            ASSERT_TRUE(sent(++requests));
            ScreenDriver::settle();
            EXPECT_EQ(server.lastRequestTo(kAddPath)->fieldValue("title"), c.title);
            EXPECT_EQ(ScreenDriver::presentedScreen(*chat), nullptr);
        } else {
            idle();
            EXPECT_EQ(toastTexts(), Texts { "标题不能为空" });
            ASSERT_FALSE(toasts.empty());
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
            EXPECT_DOUBLE_EQ(toasts[0].offset, 70);
            // After a refusal the save button must work again, so that the person can correct the
            // title and retry.
            EXPECT_TRUE(screen->navigationRightButton->isEnabled());
            EXPECT_EQ(server.hits("POST", kAddPath), requests);
            EXPECT_TRUE(events().size() == static_cast<std::size_t>(requests));
            EXPECT_NE(ScreenDriver::presentedScreen(*chat), nullptr);
        }
        // Takes down the chat and any form still open, and lets pending work run, before the next
        // case builds its own.
        ui::ViewController::setRootViewController(*window, nullptr);
        loop().poll();
    }
}

// The limit compares the current length plus the inserted length with 100 and ignores what the
// insertion replaces. Pasting 60 over 50 selected characters is refused as 110, though the result
// would have 60; pasting 50 gives exactly 100 and is accepted.
TEST_F(MeetInvitedTest, TheTitleTakesAtMostAHundredUnitsWithoutSubtractingTheReplacedRange)
{
    struct Case {
        const char* name;
        std::string before;
        ui::TextRange range;
        std::string inserted;
        bool accepted;
    };
    const std::string fifty(50, 'a');
    // Lengths are in UTF-16 units, not bytes: 字 counts as one and takes 99 to 100, while the emoji
    // counts as two and would make 101. Deleting inserts nothing, so it passes even at 100.
    const Case cases[] = {
        { "typing into 100", std::string(100, 'a'), { 100, 0 }, "b", false },
        { "typing the 100th", std::string(99, 'a'), { 99, 0 }, "字", true },
        { "two units into 99", std::string(99, 'a'), { 99, 0 }, "\xF0\x9F\x98\x80", false },
        { "pasting 60 over a selection in 50", fifty, { 0, 50 }, std::string(60, 'c'), false },
        { "pasting 50 over a selection in 50", fifty, { 0, 50 }, std::string(50, 'd'), true },
        { "deleting from 100", std::string(100, 'a'), { 99, 1 }, "", true },
    };
    auto screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->myTextField->becomeFirstResponder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->myTextField->setText(c.before);
        EXPECT_EQ(screen->myTextField->replaceCharacters(c.range, c.inserted), c.accepted);
        // Each accepted edit here changes the text, so unchanged text means that the edit was
        // refused.
        EXPECT_EQ(screen->myTextField->text() != c.before, c.accepted);
    }
}

// Three things that must not leak into the save or stop it: a cancelled time, the note's
// placeholder and a refused calendar.
TEST_F(MeetInvitedTest, CancelKeepsTheTimeAnUntouchedNoteIsEmptyAndARefusedCalendarStopsNothing)
{
    EventStore::setAuthorizationStatus(EventAuthorization::Denied);
    auto screen = open();
    ASSERT_NE(screen, nullptr);
    pickTime(*screen, at(2013, 6, 5, 14, 30));
    EXPECT_EQ(panelTitle(*screen), "2013-06-05 14:30");
    screen->myInputBgView->leftCancel();
    ScreenDriver::settle();
    EXPECT_EQ(rowText(*screen, 1, 0), "06/03/周一,08:00");
    // The placeholder is real text in the note view, so the save has to tell it apart from a typed
    // note.
    EXPECT_EQ(screen->myTextView->text(), MeetInvitedViewController::kNotePlaceholder);

    // Reopened, the panel starts again from the kept time.
    ASSERT_TRUE(ScreenDriver::tapRow(*screen->infoTableView, { 1, 0 }));
    ScreenDriver::settle();
    // Until the picker is turned the panel shows the time as the row does; the longer form with
    // the year appears only after a turn.
    EXPECT_EQ(panelTitle(*screen), "06/03/周一,08:00");
    EXPECT_EQ(screen->myTimePicker->date().secondsSinceEpoch, at(2013, 6, 3, 8, 0));
    screen->myInputBgView->leftCancel();

    Driver::typeText(*screen->myTextField, "周例会");
    save(*screen);
    // The alert tells of the missing permission, but the request, the chat line and the closing of
    // the form all go ahead without an event.
    ui::AlertView* alert = ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "您未授权Corvela访问您的日历，请到设置-隐私中进行设置");
    ASSERT_TRUE(sent());
    ScreenDriver::settle();
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(screen->myShortcut_eventIdentifier, "");
    const auto request = server.lastRequestTo(kAddPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fieldValue("desc_text"), "") << "not the grey placeholder";
    // The default of 08:00 is sent, not the 14:30 that was picked and cancelled.
    EXPECT_EQ(request->fieldValue("remind_time"), Utility::getIntervalDate(at(2013, 6, 3, 8, 0)));
    EXPECT_EQ(Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0).size(), 1u);
    EXPECT_EQ(ScreenDriver::presentedScreen(*chat), nullptr);
}

TEST_F(MeetInvitedTest, WithoutANetworkNothingIsSavedAndTheScreenStays)
{
    auto screen = open();
    ASSERT_NE(screen, nullptr);
    Driver::typeText(*screen->myTextField, "周例会");
    // Switched off only after the form is open, so that the save alone meets the missing network.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    save(*screen);
    idle();
    EXPECT_EQ(toasts.size(), 1u) << "the network toast";
    EXPECT_EQ(server.hits("POST", kAddPath), 0);
    EXPECT_TRUE(events().empty());
    // Neither the event nor the chat line may be written ahead of the network check, or a retry
    // would leave them twice.
    EXPECT_TRUE(Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0).empty());
    EXPECT_TRUE(screen->navigationRightButton->isEnabled());
    EXPECT_NE(ScreenDriver::presentedScreen(*chat), nullptr);
}

TEST_F(MeetInvitedTest, TheFormIsDrawnWithItsIconsCaptionsAndInputs)
{
    auto screen = open();
    ASSERT_NE(screen, nullptr);
    const Texts captions { "参会组: ", "提醒时间 :", "备忘标题 :", "备忘信息 :" };
    // Section 0 holds the team and section 1 the time, the title and the note. The order matches
    // the captions, which are looked up by the same index.
    const std::vector<ui::IndexPath> paths { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 1, 2 } };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto* cell = dynamic_cast<MyTabelViewCell*>(screen->infoTableView->cellForRowAtIndexPath(paths[i]));
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->myTextLabel->text(), captions[i]);
        EXPECT_EQ(cell->myDetailTextLabel->frame(), (ui::Rect { 130, 0, 170, 38 }));
        EXPECT_EQ(cell->myImageView->frame(), MyTabelViewCell::kImageFrame) << "only the detail label moves";
        EXPECT_NE(cell->myImageView->image(), nullptr) << i;
    }
    // The title and note inputs must sit inside the cells of their own rows, so that they scroll
    // with the table.
    EXPECT_EQ(screen->myTextField->superview(),
              &screen->infoTableView->cellForRowAtIndexPath({ 1, 1 })->contentView());
    EXPECT_EQ(screen->myTextView->superview(),
              &screen->infoTableView->cellForRowAtIndexPath({ 1, 2 })->contentView());
    Driver::typeText(*screen->myTextField, "周例会");
    // Editing ends before the picture is drawn, so it shows the form at rest.
    ASSERT_TRUE(screen->myTextField->resignFirstResponder());
    render(*window, "team-meeting.png");
}

TEST_F(MeetInvitedTest, TheEmptyPageIsReachedByNameAndOnlyClosesItself)
{
    auto root = std::make_shared<ui::ViewController>();
    ScreenDriver::show(*window, root);
    // The page is created by class name, so the names have to be registered first.
    registerTeamScreens();
    auto page = ui::ScreenRegistry::create(MeetingInvitationViewController::kClassName);
    // A plain pointer for reading the page's bar; page keeps the object alive to the end of the
    // test, even after it is dismissed.
    auto* screen = dynamic_cast<MeetingInvitationViewController*>(page.get());
    ASSERT_NE(screen, nullptr);
    root->presentViewController(std::make_shared<ui::NavigationController>(page), false);
    ScreenDriver::settle();
    EXPECT_EQ(screen->navigationTitleLabel->text(), "会议邀请");
    EXPECT_EQ(screen->navigationLeftButton->titleForState(ui::Normal), "返回");
    EXPECT_EQ(screen->navigationRightButton->titleForState(ui::Normal), "新增");
    EXPECT_FALSE(screen->navigationRightButton->isHidden());
    Driver::sendControlEvent(*screen->navigationRightButton, ui::TouchUpInside);
    ScreenDriver::settle();
    EXPECT_NE(ScreenDriver::presentedScreen(*root), nullptr) << "新增 does nothing";
    // Pressed after 新增, which left the page open, so the closing seen below is the work of 返回
    // alone.
    Driver::sendControlEvent(*screen->navigationLeftButton, ui::TouchUpInside);
    ScreenDriver::settle();
    EXPECT_EQ(ScreenDriver::presentedScreen(*root), nullptr);
}

} // namespace meetinvited
