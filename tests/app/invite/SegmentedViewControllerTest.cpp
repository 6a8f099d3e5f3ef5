/*
 * Runs the invite picker against stored contacts and groups, with the conversation screen replaced
 * by a blank one whose invitees are recorded. A test sets the stored flags and rows first, then
 * calls open(), which builds the picker inside a navigation controller and waits for its first
 * requests. Ticks are placed straight into the selection arrays, and the Next button is pressed
 * through its control event. The outcome is read from the recorded invitees, the toasts, the view
 * tree and the server's record of uploads. Flags and server lists that the picker reads at its
 * start must therefore be in place before open().
 */
#include "app/invite/SegmentedViewController.h"

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/invite/ContactsViewController.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableView.h"
#include "tests/app/invite/InvitePickerFixture.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Names = std::vector<std::string>;

// The order matches the five people stored in SetUp, so kNumbers[0] is 甲 and kNumbers[4] is 戊. The
// allowance cases index this array by position and can choose at most five contacts.
const char* const kNumbers[] = { "13900000001", "13900000002", "13900000003", "13900000004", "13900000005" };

class SegmentedViewControllerTest : public invitetest::InvitePickerTest {
protected:
    // The base fixture comes first, because the people and the defaults written here go into the
    // stores it prepares.
    void SetUp() override
    {
        InvitePickerTest::SetUp();
        addPeople({ { "甲", kNumbers[0] }, { "乙", kNumbers[1] }, { "丙", kNumbers[2] }, { "丁", kNumbers[3] },
                    { "戊", kNumbers[4] } });
        auto& defaults = platform::UserDefaults::standard();
        // With this flag true the picker starts on its list; the upload test sets it to false to
        // get the panel instead.
        defaults.setObjectForKey(true, SegmentedViewController::kIsPutContactKey);
        defaults.setObjectForKey(true, GroupViewController::kAddGroupKey);
        // Each conversation the picker would open adds one entry to `opened`, so its size counts
        // the openings and its last entry holds the latest invitees.
        SegmentedViewController::setConversationFactory([this](const platform::Array& invitees) {
            opened.push_back(invitees);
            return std::make_shared<ui::ViewController>();
        });
    }

    // The picker as the root of a navigation controller, its first answers
    // handled.
    std::shared_ptr<SegmentedViewController> open(bool isRemind = false)
    {
        // Defaults, stored rows and server answers have to be set before this call. A second call
        // in one test replaces `navigation` and shows the new picker in the same window.
        auto picker = SegmentedViewController::initWithIsRemind(isRemind);
        navigation = std::make_shared<ui::NavigationController>(picker);
        ui::ScreenDriver::show(*window, navigation);
        // This is an EXPECT because the fatal ASSERT macros need a function returning void; the
        // picker is returned even if settling failed.
        EXPECT_TRUE(settle());
        return picker;
    }

    // Adds selections without tapping rows. An entry carries the phone number alone, so the names
    // and methods of the invitees have to come from the stored contacts.
    static void choose(SegmentedViewController& picker, std::initializer_list<const char*> numbers)
    {
        for (const char* number : numbers)
            picker.contactsViewController->selectArray.push_back({ { IndexedContactList::kPhoneNumberKey, number } });
    }

    // Goes through the button's event, so the wiring of the button is tested along with the action
    // behind it.
    static void pressNext(SegmentedViewController& picker)
    {
        ui::Driver::sendControlEvent(*picker.nextButton, ui::TouchUpInside);
    }

    // Looks the hint up by its tag on every call, so the result follows the current view tree and
    // is null while no hint is shown.
    ui::View* overlay() const { return window->viewWithTag(SegmentedViewController::kNextViewTag); }

    // A "dropSms" package (unless `alias` says otherwise).
    static Json::Value package(const char* count, const std::string& end, const char* alias = "dropSms")
    {
        Json::Value p(Json::objectValue);
        p["service_alias"] = alias;
        // A null count leaves the key out altogether, which the allowance treats differently from
        // a count of "0".
        if (count)
            p["surplus_count"] = count;
        p["end_use_time"] = end;
        p["package_id"] = "P";
        return p;
    }

    // A local time `minutes` from now, as the server writes it.
    static std::string localTime(int minutes)
    {
        // The time comes from the platform clock, so it follows the virtual clock when a test has
        // set one.
        const std::time_t at = static_cast<std::time_t>(platform::Clock::now()) + minutes * 60;
        std::tm parts {};
        localtime_r(&at, &parts);
        char text[32];
        // Seconds are written as 00, which rounds down to the minute. The digits are local time
        // although the text ends in Z, so they must be compared with local time and not with UTC.
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:00Z", &parts);
        return text;
    }

    // Typing a search in the contacts segment: the index's 28 entries lie
    // above the keyboard, one after the other; as the keyboard goes the
    // table is as tall as before.
    void expectIndexAboveTheKeyboard(bool isRemind)
    {
        auto picker = open(isRemind);
        ContactsViewController& contacts = *picker->contactsViewController;
        ui::TableView& table = *contacts.tableView;
        // Taken before the keyboard appears, as the reference for the restored height at the end.
        const ui::Rect full = table.frame();
        // The table reaches below where the keyboard comes.
        ASSERT_GT(table.convertRectToView(table.bounds(), nullptr).maxY(), ui::Keyboard::shownFrame().minY());

        ASSERT_TRUE(contacts.searchField->becomeFirstResponder());
        ASSERT_TRUE(ui::Keyboard::isVisible());
        // Carries out pending layout now, so the index frames read below belong to the table as it
        // stands with the keyboard up.
        window->layoutIfNeeded();
        const double keyboardTop = ui::Keyboard::frame().minY();
        const std::vector<ui::Rect> frames = table.sectionIndexEntryFrames();
        // A fatal check, since the loop uses the same index for the frames and for the titles.
        ASSERT_EQ(frames.size(), std::size_t(IndexedContactList::kIndexTitleCount));
        // Starts at the table's top edge and then moves to the bottom of the last entry checked.
        // An entry that overlaps its predecessor, or begins above the table, fails the comparison.
        double above = table.convertRectToView(table.bounds(), nullptr).minY();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(contacts.sectionIndexTitles()[i]);
            // Entry frames are in the table's own coordinates; they are converted so that they can
            // be compared with the keyboard's frame.
            const ui::Rect entry = table.convertRectToView(frames[i], nullptr);
            EXPECT_GT(entry.height(), 0);
            EXPECT_GE(entry.minY(), above);
            EXPECT_LE(entry.maxY(), keyboardTop);
            above = entry.maxY();
        }

        // Cancelling the search has to dismiss the keyboard and also give the table back its exact
        // former frame.
        contacts.cancelButtonAction();
        ASSERT_FALSE(ui::Keyboard::isVisible());
        EXPECT_EQ(table.frame(), full);
    }

    // Held by the fixture so that the navigation controller outlives open().
    std::shared_ptr<ui::NavigationController> navigation;
    // One element per opened conversation, each being the whole array of invitees handed to it.
    std::vector<platform::Array> opened;
};

TEST_F(SegmentedViewControllerTest, TheUploadPanelCoversTheSegmentUntilTheContactsAreUploaded)
{
    // Overrides the value from SetUp, and has to come before open() for the panel to be there at
    // the start.
    platform::UserDefaults::standard().setObjectForKey(false, SegmentedViewController::kIsPutContactKey);
    auto picker = open();
    ASSERT_TRUE(picker->initContactsView);
    EXPECT_TRUE(picker->nextButton->isHidden());
    EXPECT_TRUE(picker->contactsViewController->view()->isHidden());
    auto* upload = ui::Driver::findFirst<ui::Button>(*picker->initContactsView);
    ASSERT_TRUE(upload);
    // The upload button acts on touch down, unlike the picker's other buttons, which are driven
    // here with touch up inside.
    ui::Driver::sendControlEvent(*upload, ui::TouchDown);
    // These checks run before settle(): the panel goes, the flag is stored and the network
    // indicator starts at the press, without waiting for the server's answer.
    EXPECT_FALSE(picker->initContactsView);
    EXPECT_FALSE(picker->nextButton->isHidden());
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(SegmentedViewController::kIsPutContactKey));
    EXPECT_TRUE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    ASSERT_TRUE(settle());
    ASSERT_FALSE(routes.uploads().empty());
    // All five people stored in SetUp go up in a single upload.
    EXPECT_EQ(routes.uploads().back().size(), 5u);
    EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());

    // With nothing stored, nothing goes up.
    for (const char* number : kNumbers)
        InviteDataHandle::removeContactWithPhone_number(number);
    // Remembered so that the end of the test can show that no further upload was made.
    const std::size_t uploads = routes.uploads().size();
    // Set back to false so that the true value checked below must come from putContacts() itself,
    // which stores it even when there is nothing to send.
    platform::UserDefaults::standard().setObjectForKey(false, SegmentedViewController::kIsPutContactKey);
    picker->putContactsView();
    picker->putContacts();
    EXPECT_EQ(toasts.back(), SegmentedViewController::kNothingToUploadText);
    EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(SegmentedViewController::kIsPutContactKey));
    // Gives a request that was wrongly started the time to arrive before the uploads are counted
    // again.
    ASSERT_TRUE(settle());
    EXPECT_EQ(routes.uploads().size(), uploads);
}

TEST_F(SegmentedViewControllerTest, TheContactsIndexStaysAboveTheKeyboard)
{
    expectIndexAboveTheKeyboard(false);
}

TEST_F(SegmentedViewControllerTest, TheContactsIndexStaysAboveTheKeyboardInTheRemindMode)
{
    expectIndexAboveTheKeyboard(true);
}

// Each case gives the server a service list, opens a new picker, ticks contacts with the listed
// methods and presses Next. The allowance is the sum of the counts of the dropSms packages still
// running, and -1 stands for no limit. Contacts whose method is not 1 use it up, and a refusal
// names the allowance in its toast.
TEST_F(SegmentedViewControllerTest, TheSmsAllowanceOfTheLastServiceList)
{
    // On a whole minute, so that an end time of this minute is now exactly.
    platform::RunLoop::main().useVirtualClock(1700000040.0);
    // With the prompt flag set the hint stays away, so a passing Next opens the conversation at
    // once.
    platform::UserDefaults::standard().setObjectForKey(true, SegmentedViewController::kIsPromptKey);
    const std::string later = localTime(60);
    struct Case {
        const char* name;
        std::optional<Json::Value> packages; // none: the list is never answered
        std::vector<int> methods;             // of the chosen contacts, in order
        int allowance;
        bool passes;
    };
    auto list = [](std::initializer_list<Json::Value> items) {
        Json::Value a(Json::arrayValue);
        for (const auto& item : items)
            a.append(item);
        return a;
    };
    // Packages of 1 and 2 give 3, which covers three contacts but not four. With methods 1, 1, 1,
    // 2 one contact counts, so an allowance of 1 is enough. A single -1 lifts the limit even
    // beside a package of 1. The 5 that ends in the current minute is left out, so 1 remains for
    // two contacts and Next is refused. The ten-character end time lies in the past, yet its 2
    // still counts.
    const Case cases[] = {
        { "no list: no check", std::nullopt, { 2, 2, 2, 2, 2 }, -1, true },
        { "no dropSms package: 0", list({ package("9", later, "mail") }), { 2 }, 0, false },
        { "3 passes three", list({ package("1", later), package("2", later) }), { 2, 3, 2 }, 3, true },
        { "3 refuses four", list({ package("1", later), package("2", later) }), { 2, 2, 2, 2 }, 3, false },
        { "method 1 never counts", list({ package("1", later) }), { 1, 1, 1, 2 }, 1, true },
        { "negative: no limit", list({ package("1", later), package("-1", later) }), { 2, 2, 2 }, -1, true },
        { "missing: no limit", list({ package(nullptr, later) }), { 2, 2 }, -1, true },
        { "ending this minute: ignored", list({ package("5", localTime(0)), package("1", later) }), { 2, 2 }, 1, false },
        { "short end time: counted", list({ package("2", "2001-01-01") }), { 2, 2 }, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a list still needs some answer from the server, so it gets an empty one,
        // and the picker's copy is dropped after opening.
        groups.setServices(c.packages.value_or(Json::Value(Json::arrayValue)));
        toasts.clear();
        opened.clear();
        auto picker = open();
        // An empty list is still an answer and would be checked; resetting the optional puts the
        // picker in the state it has before an answer arrives.
        if (!c.packages)
            picker->surplusArray.reset();
        std::vector<const char*> chosen;
        for (std::size_t i = 0; i < c.methods.size(); ++i) {
            // The method is set for each chosen number in every case, so a value left by the case
            // before cannot affect the count.
            setMethod(kNumbers[i], c.methods[i]);
            picker->contactsViewController->selectArray.push_back({ { IndexedContactList::kPhoneNumberKey, kNumbers[i] } });
        }
        pressNext(*picker);
        EXPECT_EQ(picker->surplusCount, c.allowance);
        EXPECT_EQ(opened.size(), c.passes ? 1u : 0u);
        // The gathered invitees are cleared whether Next passed or was refused, so the next press
        // starts from an empty array.
        EXPECT_TRUE(picker->invitedArray.empty());
        if (!c.passes) {
            ASSERT_FALSE(toasts.empty());
            EXPECT_EQ(toasts.back(), "您当前可用短信通知条数不足，可用短信通知条数为" + std::to_string(c.allowance) + "条！");
            // A refusal keeps the ticks, so the user can remove some and press Next again.
            EXPECT_EQ(picker->contactsViewController->selectArray.size(), c.methods.size());
        }
    }
}

// Next is pressed on both segments, with nothing chosen and then with a choice, to show that the
// visible segment decides which selection is used.
TEST_F(SegmentedViewControllerTest, NextGathersTheInviteesOfTheSegmentShown)
{
    platform::UserDefaults::standard().setObjectForKey(true, SegmentedViewController::kIsPromptKey);
    InviteDataHandle::insertWithNameName(5, "亲戚");
    InviteDataHandle::insertWithNameName(6, "球友");
    InviteDataHandle::insertWithNameName(7, "外人");
    // Groups 5 and 6 share kNumbers[1], to test duplicates. Group 7 holds a number that no stored
    // contact has.
    for (const auto& [group, number] : std::vector<std::pair<int, const char*>> {
             { 5, kNumbers[0] }, { 5, kNumbers[1] }, { 6, kNumbers[1] }, { 6, kNumbers[2] }, { 7, "13700000000" } })
        InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(group, number, "某人");
    auto picker = open();

    // Contacts: nothing chosen.
    pressNext(*picker);
    EXPECT_EQ(toasts.back(), SegmentedViewController::kChooseInviteeText);

    // The group controller is looked at only after this press and the settling, when its list has
    // been loaded.
    ui::Driver::sendControlEvent(*picker->segmentedRightBtn, ui::TouchUpInside);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(picker->groupViewController);
    EXPECT_FALSE(picker->addButton->isHidden());
    pressNext(*picker);
    EXPECT_EQ(toasts.back(), SegmentedViewController::kChooseGroupText);

    const auto& rows = picker->groupViewController->listArray;
    // Copies the matching rows of the loaded list into the selection, so a selected group has the
    // same fields as a ticked one.
    auto pick = [&](const char* name) {
        for (const auto& row : rows) {
            if (row.at("name").string() == name)
                picker->groupViewController->selectArray.push_back(row);
        }
    };
    // The group does have a member, but no stored contact has that number, so there is nobody to
    // invite and the toast says so.
    pick("外人");
    pressNext(*picker);
    EXPECT_EQ(toasts.back(), SegmentedViewController::kGroupWithoutContactsText);

    picker->groupViewController->selectArray.clear();
    pick("亲戚");
    pick("球友");
    pressNext(*picker);
    ASSERT_EQ(opened.size(), 1u);
    Names numbers;
    for (const auto& invitee : opened.back())
        numbers.push_back(invitee["phone_number"].string());
    // The two groups list numbers 0, 1 and 1, 2; the shared one appears once, and the order of the
    // groups is kept.
    EXPECT_EQ(numbers, (Names { kNumbers[0], kNumbers[1], kNumbers[2] }));
    for (const char* key : { "user_name", "phone_number", "notification_method", "is_assistant" })
        EXPECT_TRUE(opened.back().front()[key].isString()) << key;

    // The conversation settles the invitation: the groups' ticks go.
    picker->decreaseSelectedContacts();
    EXPECT_TRUE(picker->groupViewController->selectArray.empty());

    // Back on the contacts segment every stored row of a chosen number counts.
    ui::Driver::sendControlEvent(*picker->segmentedLeftBtn, ui::TouchUpInside);
    EXPECT_TRUE(picker->addButton->isHidden());
    InviteDataHandle::insertContactsWithContact_idUser_namePhone_number(9, "甲二", kNumbers[0]);
    choose(*picker, { kNumbers[0] });
    pressNext(*picker);
    ASSERT_EQ(opened.size(), 2u);
    // One ticked number gives two invitees here, 甲 and 甲二, because both stored rows carry it.
    EXPECT_EQ(opened.back().size(), 2u);
    picker->decreaseSelectedContacts();
    EXPECT_TRUE(picker->contactsViewController->selectArray.empty());
}

TEST_F(SegmentedViewControllerTest, TheGroupsSegmentOpensItsScreensOnThePicker)
{
    InviteDataHandle::insertWithNameName(5, "亲戚");
    std::vector<std::pair<int, std::string>> asked;
    // The factory writes into the local `asked`, so it has to be removed before this test returns.
    GroupViewController::setGroupManageFactory([&](int id, const std::string& name) {
        asked.emplace_back(id, name);
        return std::make_shared<ui::ViewController>();
    });
    // The add button's screen is created by its registered name; a plain controller under that
    // name is enough to see that something was presented.
    ui::ScreenRegistry::registerClass<ui::ViewController>("NewGroupViewController");
    auto picker = open();

    // The add button belongs to the groups segment.
    ui::Driver::sendControlEvent(*picker->addButton, ui::TouchUpInside);
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
    ui::Driver::sendControlEvent(*picker->segmentedRightBtn, ui::TouchUpInside);
    ASSERT_TRUE(settle());
    EXPECT_EQ(GroupViewController::shareGroupViewController(), picker->groupViewController);
    ui::ScreenDriver::selectRow(*picker->groupViewController->tableView, { 0, 0 });
    ui::ScreenDriver::settle();
    EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>> { { 5, "亲戚" } }));
    // The picker and the group's management screen on top of it.
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).size(), 2u);
    // Brings the picker back to the top before the add button is tried on the groups segment.
    navigation->popViewControllerAnimated(false);
    ui::Driver::sendControlEvent(*picker->addButton, ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_TRUE(ui::ScreenDriver::presentedScreen(*navigation));

    // The registration and the factory are shared by the whole process, so both are undone for the
    // tests that follow.
    ui::ScreenRegistry::unregisterClass("NewGroupViewController");
    GroupViewController::setGroupManageFactory({});
}

TEST_F(SegmentedViewControllerTest, TheHintShowsOnceTickedAndTheInviteesGoToTheLogOnly)
{
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    // Capturing starts before the picker is used, so that everything printed during both presses
    // can be searched.
    testing::internal::CaptureStdout();
    AssaistantDataHandle::createAssaistantTable();
    SessionDataHandle::createSessionTable();
    AssaistantDataHandle::createAssaistantSessionView();
    // The fourth argument is the status: 阿杰 has 1, and 小薇 has 2, which marks the chief assistant
    // the hint must show.
    AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(3, "阿杰", "李杰", 1, "", "");
    AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(7, "小薇", "王薇", 2, "", "");
    auto picker = open();
    choose(*picker, { kNumbers[0], kNumbers[1] });
    pressNext(*picker);
    ASSERT_TRUE(overlay());
    // The chief assistant's name on its portrait.
    const auto texts = ui::Driver::visibleTexts(*overlay());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "小薇"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "阿杰"), texts.end());
    EXPECT_TRUE(window->viewWithTag(SegmentedViewController::kBackViewTag));
    // The hint holds the conversation back, but the invitees have already been gathered by then.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(picker->invitedArray.size(), 2u);

    // "不再提示", then cancel.
    ui::Driver::sendControlEvent(*picker->promptButton, ui::TouchUpInside);
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(SegmentedViewController::kIsPromptKey));
    // Cancelling removes the hint and empties the gathered invitees while the ticks stay, so the
    // next press gathers the same two again without another choose().
    picker->cancel();
    EXPECT_FALSE(overlay());
    EXPECT_TRUE(picker->invitedArray.empty());

    // The prompt flag is stored now, so the same press goes straight to the conversation.
    pressNext(*picker);
    EXPECT_FALSE(overlay());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back().size(), 2u);
    const std::string out = testing::internal::GetCapturedStdout();
    // The log is closed before its file is read.
    ravo_log_shutdown();
    const std::string log = test::logFileText(logs.path());
    const std::size_t at = log.find("invitedArray = ");
    ASSERT_NE(at, std::string::npos) << log;
    // Cuts out the whole line around the match: from just after the preceding line break, or from
    // 0 when the match is on the first line, up to the next break.
    const std::size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    const std::string line = log.substr(start, log.find('\n', at) - start);
    EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
    EXPECT_NE(line.find(kNumbers[1]), std::string::npos) << line;
    // The phone numbers belong to the log file's DEBUG line; neither they nor the array's name may
    // reach standard output.
    EXPECT_EQ(out.find("invitedArray"), std::string::npos) << out;
    EXPECT_EQ(out.find(kNumbers[1]), std::string::npos) << out;
}

TEST_F(SegmentedViewControllerTest, ReturnModeHandsTheInviteesBackWithoutAnAllowanceCheck)
{
    // An allowance of 0 with a distant end time would refuse even one invitee, so a successful
    // Next shows that the check was skipped.
    groups.setServices([] {
        Json::Value a(Json::arrayValue);
        a.append(package("0", "2999-01-01T00:00:00Z"));
        return a;
    }());
    // The picker needs a screen beneath it here, because this mode ends by going back to it.
    auto root = std::make_shared<ui::ViewController>();
    navigation = std::make_shared<ui::NavigationController>(root);
    ui::ScreenDriver::show(*window, navigation);
    auto picker = SegmentedViewController::initWithIsRemind(true);
    navigation->pushViewController(picker, false);
    ui::ScreenDriver::settle();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(picker->navigationLeftButton->isHidden());
    // The recorder has to exist before Next is pressed, or the notification would go by
    // unrecorded.
    test::PostRecorder handed { { SegmentedViewController::kGetContactNotification } };
    choose(*picker, { kNumbers[0] });
    pressNext(*picker);
    ui::ScreenDriver::settle();
    ASSERT_EQ(handed.posts.size(), 1u);
    const auto& invitees = handed.posts.front().userInfo.at("invitedArray").array();
    ASSERT_EQ(invitees.size(), 1u);
    EXPECT_EQ(invitees.front()["phone_number"].string(), kNumbers[0]);
    EXPECT_TRUE(toasts.empty() || toasts.back().find("短信") == std::string::npos);
    EXPECT_TRUE(opened.empty());
    // Back to the root alone: the picker took itself off the stack after handing over the
    // invitees.
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).size(), 1u);
}

} // namespace
