/*
 * Puts the team list on screen against a scripted server and the stored team tables, then checks
 * the cells, the rows, the toasts and the log. Data takes one of two paths: a refresh notification
 * makes the list read the tables again, while a server answer first rewrites the tables and then
 * reaches the cells. Tests look up a cell's views by tag and read rows straight from the store. A
 * route must be set before the screen is shown, because showing the screen sends the request.
 * Tests that loop over cases empty the tables first, since the store lives as long as the test.
 */
#include "app/teams/ProjectTeamViewController.h"

#include "app/shell/LoadingView.h"
#include "app/teams/AddGroupViewController.h"
#include "foundation/ravo_log.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/app/teams/TeamScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Names = std::vector<std::string>;

// Adds to the shared team fixture the helpers that open the list, reach into its cells and reset
// the tables between cases.
class ProjectTeamViewControllerTest : public TeamScreenTest {
protected:
    // The list on show in a navigation screen, its first answer not handled yet.
    std::shared_ptr<ProjectTeamViewController> show()
    {
        // The caller gets the same object the window shows, so a test can read its views and
        // fields after later notifications.
        auto screen = std::make_shared<ProjectTeamViewController>();
        ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(screen));
        return screen;
    }

    // The list after its first answer, `answer`.
    std::shared_ptr<ProjectTeamViewController> showAnswered(testserver::Response answer)
    {
        // The route has to stand before show(), or the request would go out with no answer
        // prepared for it.
        server.route("POST", kListPath, std::move(answer));
        // Taken before the screen exists, so posts from earlier loop cases cannot satisfy the
        // wait: with 2 posts so far it waits for the third.
        const std::size_t before = countPosts(ProjectTeamAdapter::kGetGroupsAndMembersNotification);
        auto screen = show();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return the screen.
        EXPECT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification, before + 1));
        return screen;
    }

    // Goes through the table's own lookup, so a test reads what the list would draw for that row.
    // The index path is section 0 and then the row.
    static ui::TableViewCell& cell(ProjectTeamViewController& screen, int row)
    {
        ui::TableViewCell* cell = screen.tableV->cellForRowAtIndexPath({ 0, row });
        EXPECT_NE(cell, nullptr);
        return *cell;
    }
    // The cast is to a reference, so a view of another type throws std::bad_cast instead of being
    // read as T.
    template <class T>
    static T& tagged(ui::TableViewCell& cell, int tag)
    {
        return dynamic_cast<T&>(*cell.viewWithTag(tag));
    }

    // Keeps the order in which the store returns the rows, so a comparison with it checks order as
    // well as content.
    static Names storedNames()
    {
        Names out;
        for (const auto& row : Store::selectAllGroups())
            out.push_back(row.at("group_name").string());
        return out;
    }

    // Gives each loop case a fresh start. Messages are deleted team by team, so the ids listed
    // here must cover the teams the cases store; a case that stores messages under another id
    // needs that id added.
    static void clearTables()
    {
        Store::deleteGroups();
        Store::deleteGroupMembers();
        for (const char* id : { "5", "6" })
            Store::deleteMessagesWithGroup_id(id);
    }
};

// Team 6 is stored second but created 100 seconds after team 5, so it belongs in row 0 and team 5
// in row 1. Both rows come from the tables alone.
TEST_F(ProjectTeamViewControllerTest, RowsShowStoredTeamsNewestFirstWithBadgeCountAndLastMessage)
{
    storeTeam("5", "早的组", "1700000000", "5", 3, "0", "7", "明天开会");
    storeTeam("6", "新的组", "1700000100", "0", 1);
    // Without a network no answer can rewrite the rows just stored. The refresh notification is
    // then what makes the list read them.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    auto screen = show();
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshGroupNotification);

    ASSERT_EQ(screen->tableV->numberOfRowsInSection(0), 2);
    EXPECT_EQ(tagged<ui::Label>(cell(*screen, 0), ProjectTeamViewController::kNameLabelTag).text(), "新的组");
    ui::TableViewCell& older = cell(*screen, 1);
    EXPECT_EQ(tagged<ui::Label>(older, ProjectTeamViewController::kNameLabelTag).text(), "早的组");
    // The stored member rows, not the server's count of 9.
    EXPECT_EQ(tagged<ui::Label>(older, ProjectTeamViewController::kCountLabelTag).text(), "( 3 人)");
    EXPECT_EQ(tagged<ui::Label>(cell(*screen, 0), ProjectTeamViewController::kCountLabelTag).text(), "( 1 人)");
    const auto& name = tagged<ui::Label>(older, ProjectTeamViewController::kNameLabelTag);
    // The count label is placed from the right edge of the name, 2 points on, so a longer name
    // pushes it further along.
    EXPECT_EQ(tagged<ui::Label>(older, ProjectTeamViewController::kCountLabelTag).frame().minX(),
              name.frame().maxX() + 2);
    EXPECT_EQ(tagged<ui::Label>(older, ProjectTeamViewController::kLastMessageLabelTag).text(), "明天开会");
    EXPECT_EQ(tagged<ui::Label>(older, ProjectTeamViewController::kLastMessageLabelTag).frame(),
              ui::Rect(65, 30, 200, 30));

    // One stored message count and the badge it must give. A count of 100 turns into 99+ on a
    // wider badge that keeps its horizontal centre: 37 + 24 / 2 and 33 + 32 / 2 are both 49. A
    // count of 0 hides the badge, yet its title and frame are still set.
    struct Case {
        const char* stored;
        bool shown;
        const char* title;
        ui::Rect frame;
    };
    // In this order on the same cell: the wide badge must shrink back.
    const Case cases[] = {
        { "5", true, "5", { 37, 1, 24, 24 } },
        { "100", true, "99+", { 33, 1, 32, 28 } },
        { "7", true, "7", { 37, 1, 24, 24 } },
        { "0", false, "0", { 37, 1, 24, 24 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store::updateMessageCountWithGroup_idCountMessageFrom("5", c.stored, "明天开会", "李娜");
        platform::NotificationCenter::defaultCenter().post(Store::kRefreshGroupNotification);
        // Looked up again after each refresh, so the check reads the cell that the reloaded table
        // shows.
        auto& badge = tagged<ui::Button>(cell(*screen, 1), ProjectTeamViewController::kBadgeTag);
        EXPECT_EQ(!badge.isHidden(), c.shown);
        EXPECT_EQ(badge.titleForState(ui::Normal), c.title);
        EXPECT_EQ(badge.frame(), c.frame);
    }
}

// The answer is merged into the team rows and not just copied over them. Name, owner and creator
// follow the answer, while unread count, last message and sender survive from the stored row.
// Teams missing from the answer lose their group and member rows, and the member rows of the
// others are replaced.
TEST_F(ProjectTeamViewControllerTest, TheAnswerRewritesTheTeamTablesBeforeTheListIsRead)
{
    // The answer that three of the cases share: team 5, created by user 7, with one member.
    const Team renamed { "5", "新名字", "7", 1700000000, 0, { { "11", "王伟" } } };
    // For each case `before` fills the emptied tables, `answer` is sent as the server's list, and
    // `check` looks at the result once the answer has been handled.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::vector<Team> answer;
        std::function<void(ProjectTeamViewController&)> check;
    };
    const Case cases[] = {
        { "a renamed team keeps its count and last message",
          [] { storeTeam("5", "旧名字", "1700000000", "3", 0, "0", "7", "你好"); }, { renamed },
          [](ProjectTeamViewController& screen) {
              // The count of 3 and the last message are not in the answer, so they can only come
              // from the row stored before it.
              const auto row = Store::selectGroupWithGroup_id("5").at(0);
              EXPECT_EQ(row.at("group_name").string(), "新名字");
              EXPECT_EQ(row.at("message_count").string(), "3");
              EXPECT_EQ(row.at("last_message").string(), "你好");
              EXPECT_EQ(row.at("message_from").string(), "李娜");
              EXPECT_EQ(tagged<ui::Label>(cell(screen, 0), ProjectTeamViewController::kNameLabelTag).text(), "新名字");
          } },
        { "a new manager rewrites owner and creator",
          [] { storeTeam("5", "新名字", "1700000000", "0", 0, "1", "u42"); },
          { { "5", "新名字", "8", 1700000000, 0, {} } },
          [](ProjectTeamViewController&) {
              // The row starts with owner 1 and creator u42. Once the answer names 8 as creator,
              // the owner mark has to fall to 0 along with the change of create_user.
              const auto row = Store::selectGroupWithGroup_id("5").at(0);
              EXPECT_EQ(row.at("owner").string(), "0");
              EXPECT_EQ(row.at("create_user").string(), "8");
          } },
        { "only the creator changed",
          [] { storeTeam("5", "新名字", "1700000000", "0", 0, "0", "7"); },
          { { "5", "新名字", "9", 1700000000, 0, {} } },
          [](ProjectTeamViewController&) {
              // The owner mark is 0 before and after, so a comparison of owners alone would miss
              // this change; the creator must be updated on its own account.
              const auto row = Store::selectGroupWithGroup_id("5").at(0);
              EXPECT_EQ(row.at("owner").string(), "0");
              EXPECT_EQ(row.at("create_user").string(), "9");
          } },
        { "a team not answered goes, its messages stay",
          [] {
              // Team 6 gets two members and one message, but the answer holds team 5 alone. Its
              // group row and both member rows must go, while the message can still be found by
              // its group id.
              storeTeam("5", "新名字", "1700000000", "0", 0);
              storeTeam("6", "散了", "1700000100", "2", 2);
              Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
                  "1006", "再见", "", "1700000200", "", "m-1", "80", "0", "1", "6", "李娜", "", "", "", "");
          },
          { renamed },
          [](ProjectTeamViewController& screen) {
              EXPECT_EQ(storedNames(), Names { "新名字" });
              EXPECT_EQ(Store::selectMemberCountWith("6"), 0);
              EXPECT_EQ(Store::selectMessagesWithGroup_idLimitOffset("6", 10, 0).size(), 1u);
              EXPECT_EQ(screen.tableV->numberOfRowsInSection(0), 1);
          } },
        { "member rows are replaced",
          [] { storeTeam("5", "新名字", "1700000000", "0", 2); }, { renamed },
          [](ProjectTeamViewController& screen) {
              // Two members are stored and one is answered. Exactly one row may remain, so adding
              // to the old rows instead of replacing them would fail here.
              const auto members = Store::selectMembersWithGroup_id("5");
              ASSERT_EQ(members.size(), 1u);
              EXPECT_EQ(members[0].at("member_id").string(), "11");
              EXPECT_EQ(members[0].at("member_name").string(), "王伟");
              EXPECT_EQ(members[0].at("user_name").string(), "E11");
              EXPECT_EQ(tagged<ui::Label>(cell(screen, 0), ProjectTeamViewController::kCountLabelTag).text(),
                        "( 1 人)");
          } },
        { "no teams shows the empty state",
          [] { storeTeam("5", "新名字", "1700000000", "0", 2); }, {},
          [](ProjectTeamViewController& screen) {
              // An empty list is a valid answer and not a failure: it clears the tables. The empty
              // state brings its own create button, so the one in the bar is hidden meanwhile.
              EXPECT_TRUE(storedNames().empty());
              EXPECT_EQ(Store::selectMemberCountWith("5"), 0);
              EXPECT_FALSE(screen.image_view->isHidden());
              EXPECT_FALSE(screen.createButton->isHidden());
              EXPECT_EQ(screen.createButton->titleForState(ui::Normal), "创建项目组");
              EXPECT_TRUE(screen.rightButton->isHidden());
              EXPECT_EQ(screen.tableV->numberOfRowsInSection(0), 0);
              EXPECT_EQ(screen.loadingview, nullptr);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        c.before();
        auto screen = showAnswered(teamsAnswer(c.answer));
        c.check(*screen);
        // The empty answer is left out because its own check expects the opposite: the picture
        // shown and the bar's button hidden.
        if (!c.answer.empty()) {
            EXPECT_TRUE(screen->image_view->isHidden());
            EXPECT_FALSE(screen->rightButton->isHidden());
            EXPECT_EQ(screen->loadingview, nullptr);
        }
    }
}

// The notice waits in the user defaults as a flag with the team's id, text and sender, and the
// next answer uses it up. With no chat open the count goes from 2 to 3 and the notice becomes the
// last message. With a chat open both stay as stored. The flag is cleared either way, so a second
// answer cannot count the notice again.
TEST_F(ProjectTeamViewControllerTest, AnAddedTeamNoticeCountsOnceUnlessAChatIsOpen)
{
    const Team team { "5", "移动办公", "7", 1700000000, 0, {} };
    for (const bool chatOpen : { false, true }) {
        SCOPED_TRACE(chatOpen);
        clearTables();
        storeTeam("5", "移动办公", "1700000000", "2", 0, "0", "7", "旧消息");
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(true, ProjectTeamViewController::kIsAddGroupKey);
        defaults.setObjectForKey(chatOpen, ProjectTeamViewController::kCountFlagKey);
        defaults.setObjectForKey("5", "group_id");
        defaults.setObjectForKey("您已被加入项目组", "content");
        defaults.setObjectForKey("李娜", "from");
        // Read after the set-up, so the difference is what the answer caused: one refresh when the
        // notice is counted, none when a chat is open.
        const std::size_t refreshes = countPosts(Store::kRefreshGroupNotification);
        auto screen = showAnswered(teamsAnswer({ team }));
        const auto row = Store::selectGroupWithGroup_id("5").at(0);
        EXPECT_EQ(row.at("message_count").string(), chatOpen ? "2" : "3");
        EXPECT_EQ(row.at("last_message").string(), chatOpen ? "旧消息" : "您已被加入项目组");
        EXPECT_EQ(row.at("message_from").string(), "李娜");
        EXPECT_EQ(countPosts(Store::kRefreshGroupNotification), refreshes + (chatOpen ? 0 : 1));
        EXPECT_FALSE(defaults.boolForKey(ProjectTeamViewController::kIsAddGroupKey));
        // A later answer counts nothing more.
        platform::NotificationCenter::defaultCenter().post(Store::kAddGroupRefreshNotification);
        // The count is read after the refresh has already been asked for, which relies on the
        // answer being delivered while settle runs and not before.
        ASSERT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification,
                           countPosts(ProjectTeamAdapter::kGetGroupsAndMembersNotification) + 1));
        EXPECT_EQ(Store::selectGroupWithGroup_id("5").at(0).at("message_count").string(), chatOpen ? "2" : "3");
    }
}

// A transport error and a refusal both still post the notification, so the list falls back to its
// stored rows and drops the overlay. An expired sign-in posts nothing: it raises an alert through
// the delegate, and the overlay stays over an empty list.
TEST_F(ProjectTeamViewControllerTest, FailedAnswersShowTheStoredListAndLeaveTheTablesAlone)
{
    // `posted` says whether the list's notification goes out, and `bottomToast` whether the error
    // text is shown. Only the transport error sets both.
    struct Case {
        const char* name;
        testserver::Response answer;
        bool posted;
        bool bottomToast;
    };
    const Case cases[] = {
        { "transport error", testserver::Response::text("down", 500), true, true },
        { "refused", answer(1, "[]"), true, false },
        { "sign-in expired", answer(2, "[]"), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        toasts.clear();
        storeTeam("5", "留着", "1700000000", "4", 2, "0", "7", "你好");
        // The delegate's count is compared as a difference, so alerts raised earlier do not
        // matter.
        const int alerts = delegate->alerts;
        server.route("POST", kListPath, c.answer);
        const std::size_t before = countPosts(ProjectTeamAdapter::kGetGroupsAndMembersNotification);
        auto screen = show();
        // Uses idle() and not settle(), because the expired sign-in has no notification to wait
        // for.
        idle();
        ASSERT_EQ(countPosts(ProjectTeamAdapter::kGetGroupsAndMembersNotification), before + (c.posted ? 1 : 0));
        EXPECT_EQ(Store::selectMemberCountWith("5"), 2);
        EXPECT_EQ(Store::selectGroupWithGroup_id("5").at(0).at("message_count").string(), "4");
        if (c.posted) {
            EXPECT_EQ(screen->tableV->numberOfRowsInSection(0), 1);
            EXPECT_EQ(screen->loadingview, nullptr);
        } else {
            EXPECT_EQ(delegate->alerts, alerts + 1);
            EXPECT_NE(screen->loadingview, nullptr);
            EXPECT_EQ(screen->tableV->numberOfRowsInSection(0), 0);
        }
        if (c.bottomToast) {
            ASSERT_EQ(toasts.size(), 1u);
            // The toast must repeat the errorMessage carried by the latest recorded post, whatever
            // its wording is, as long as it is not empty.
            const std::string message = posts.posts.back().userInfo.at("errorMessage").string();
            EXPECT_FALSE(message.empty());
            EXPECT_EQ(toasts[0].text, message);
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
            EXPECT_EQ(toasts[0].offset, 60);
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

TEST_F(ProjectTeamViewControllerTest, ARequestThatCannotBeSentStillReachesTheList)
{
    storeTeam("5", "留着", "1700000000", "0", 0);
    // An opening bracket in a URL's host begins an IPv6 literal. This one is not closed, so no
    // valid address can be made from the setting.
    platform::UserDefaults::standard().setObjectForKey("http://[bad", "kAddress");
    auto screen = show();
    // The failure has to arrive through the same notification as an answer, since that is what
    // removes the overlay and loads the stored row.
    ASSERT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification, 1));
    EXPECT_EQ(screen->loadingview, nullptr);
    EXPECT_EQ(screen->tableV->numberOfRowsInSection(0), 1);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
}

TEST_F(ProjectTeamViewControllerTest, WithoutANetworkNothingIsSentAndNoOverlayShows)
{
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    server.route("POST", kListPath, teamsAnswer({}));
    auto screen = show();
    platform::NotificationCenter::defaultCenter().post(Store::kAddGroupRefreshNotification);
    idle();
    EXPECT_EQ(requestsTo(kListPath), 0u);
    EXPECT_EQ(screen->loadingview, nullptr);
    // One toast for showing the screen and one for the refresh notification: each attempt without
    // a network reports itself.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].text, platform::Bundle::localizedString("CVNET_ERROR_MESSAGE"));
    EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
    EXPECT_EQ(toasts[0].offset, 70);
    // Before any reload the create button shows and the empty state does not.
    EXPECT_FALSE(screen->rightButton->isHidden());
    EXPECT_TRUE(screen->image_view->isHidden());

    // Back online, the refresh notification asks again.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
    platform::NotificationCenter::defaultCenter().post(Store::kAddGroupRefreshNotification);
    // Checked before anything is pumped, so the overlay must appear as soon as the request is
    // made, not when the answer comes.
    EXPECT_NE(screen->loadingview, nullptr);
    // The overlay leaves the top 44 points free and runs to the bottom of a 480 point window: 44 +
    // 436 = 480.
    EXPECT_EQ(screen->loadingview->frame(), ui::Rect(0, 44, 320, 436));
    // Waiting for a total of 1 also means that the two attempts without a network posted nothing.
    ASSERT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification, 1));
    EXPECT_EQ(requestsTo(kListPath), 1u);
}

// The member's details belong in the log file on a debug line and must not be echoed to standard
// output.
TEST_F(ProjectTeamViewControllerTest, TheAnswerGoesToTheLogFileOnlyAsOneDebugLine)
{
    test::TempDir logs;
    // Logging starts before the screen is shown, so the handling of its first answer falls within
    // it.
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    testing::internal::CaptureStdout();
    auto screen = showAnswered(teamsAnswer({ { "5", "移动办公", "7", 1700000000, 0, { { "11", "王伟" } } } }));
    const std::string out = testing::internal::GetCapturedStdout();
    // Closed before the file is read back, so the text searched below is complete.
    ravo_log_shutdown();
    const std::string log = test::logFileText(logs.path());
    const std::size_t at = log.find("groupsDictionary = ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("groupsDictionary = ", at + 1), std::string::npos);
    // Cuts out the whole line around the match: from just after the newline before it, or from 0
    // when it is on the first line, up to the next newline. With a newline at 40 the line starts
    // at 41.
    const std::size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    const std::string line = log.substr(start, log.find('\n', at) - start);
    EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
    EXPECT_NE(line.find("138000011"), std::string::npos) << line;
    // The digits that must be in the log line are looked for in the captured output too, so a
    // console copy fails even without the groupsDictionary label.
    EXPECT_EQ(out.find("138000011"), std::string::npos) << out;
    EXPECT_EQ(out.find("groupsDictionary"), std::string::npos) << out;
}

TEST_F(ProjectTeamViewControllerTest, SelectingATeamClearsItsUnreadStateAtOnce)
{
    storeTeam("5", "移动办公", "1700000000", "5", 0, "0", "7", "明天开会");
    // The answer repeats the stored team, so the merge keeps its 5 unread messages and there is a
    // badge to clear.
    server.route("POST", kListPath, teamsAnswer({ { "5", "移动办公", "7", 1700000000, 0, {} } }));
    auto screen = show();
    ASSERT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification, 1));
    std::vector<std::pair<std::string, std::string>> opened;
    // Takes the place of the chat screen: it notes the id and name it was asked for and builds
    // nothing.
    ProjectTeamViewController::setTeamChatFactory([&](const std::string& id, const std::string& name) {
        opened.emplace_back(id, name);
        return nullptr;
    });
    // The same cell is read before and after the selection without a new lookup, so the change has
    // to reach the cell already on show.
    ui::TableViewCell& row = cell(*screen, 0);
    ASSERT_FALSE(tagged<ui::Button>(row, ProjectTeamViewController::kBadgeTag).isHidden());
    ui::ScreenDriver::selectRow(*screen->tableV, { 0, 0 });
    // Removed before the checks, because the factory is static and its lambda refers to the local
    // `opened`, which ends with this test.
    ProjectTeamViewController::setTeamChatFactory({});
    EXPECT_TRUE(tagged<ui::Button>(row, ProjectTeamViewController::kBadgeTag).isHidden());
    EXPECT_TRUE(tagged<ui::Label>(row, ProjectTeamViewController::kLastMessageLabelTag).isHidden());
    const auto stored = Store::selectGroupWithGroup_id("5").at(0);
    EXPECT_EQ(stored.at("message_count").string(), "0");
    EXPECT_EQ(stored.at("last_message").string(), "");
    EXPECT_EQ(stored.at("message_from").string(), "");
    // This is the flag that marks a chat as open, and it keeps an added-team notice from being
    // counted.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(ProjectTeamViewController::kCountFlagKey));
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>> { { "5", "移动办公" } }));
}

TEST_F(ProjectTeamViewControllerTest, BothCreateButtonsOpenTheNewTeamScreenWithTheKeyboardUp)
{
    auto screen = showAnswered(teamsAnswer({}));
    for (ui::Button* button : { screen->createButton.get(), screen->rightButton.get() }) {
        // After an empty answer the bar's button is hidden. Showing each button by hand lets one
        // loop tap both.
        button->setHidden(false);
        ASSERT_TRUE(ui::Driver::tapView(*button));
        auto* added = dynamic_cast<AddGroupViewController*>(ui::ScreenDriver::presentedScreen(*screen->navigationController()));
        ASSERT_NE(added, nullptr);
        // The new team screen is presented on its own and not inside a navigation controller.
        EXPECT_EQ(added->navigationController(), nullptr);
        EXPECT_TRUE(added->textField->isFirstResponder());
        // Closes the screen and lets the dismissal finish, so the next pass finds the screen its
        // own button opened.
        added->leftButtonAction();
        ui::ScreenDriver::settle();
    }
}

TEST_F(ProjectTeamViewControllerTest, TheListDrawsItsBarRowsAndBadges)
{
    storeTeam("5", "移动办公项目组", "1700000000", "5", 4);
    storeTeam("6", "年会筹备组", "1700000100", "0", 3);
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    auto screen = show();
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshGroupNotification);
    ui::ScreenDriver::settle();
    const auto picture = render(*window, "team-list.png");
    // The bar, each row's icon, and the second row's badge.
    EXPECT_GT(screentest::countNear(*picture, { 0, 20, 320, 40 }, screentest::kBarBlue), 320 * 40);
    // Rows start at 64 and the second at 124, so each is 60 high. A 45 point icon placed 7.5 down
    // is centred: 7.5 + 45 + 7.5 = 60.
    EXPECT_GT(screentest::countNear(*picture, { 10, 64 + 7.5, 45, 45 }, kIconTeal), 1000);
    EXPECT_GT(screentest::countNear(*picture, { 10, 124 + 7.5, 45, 45 }, kIconTeal), 1000);
    EXPECT_GT(screentest::countNear(*picture, { 37, 124 + 1, 24, 24 }, kBadgeRed), 300);
    // Row 0 is the newer team 6 with a count of 0, so the spot where a badge would be must hold no
    // red at all.
    EXPECT_EQ(screentest::countNear(*picture, { 37, 64 + 1, 24, 24 }, kBadgeRed), 0);
}

} // namespace
