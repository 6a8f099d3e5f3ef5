/*
 * Exercises leaving a project team from the chat's menu, against a scripted server and the local
 * team store. A test puts a team in place, either through the list's fetch or by writing rows
 * itself, pushes its chat and picks the leave entry. That choice either posts a quit request at
 * once, raises an alert that leads to a successor screen with its own hand-over request, or does
 * nothing. Server routes have to be set before the step that triggers the request. Outcomes are
 * read from hit counts, stored rows, the navigation stack, toasts and recorded notifications.
 */
#include "app/teams/ShowMembersViewController.h"
#include "app/teams/TeamInfoViewController.h"

#include "app/teams/ProjectTeamViewController.h"

#include "app/shell/UserInfo.h"
#include "foundation/ravo_log.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "tests/app/teams/TeamScreenFixture.h"

#include <gtest/gtest.h>

namespace teamleave {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;
using ui::Driver;
using ui::ScreenDriver;

constexpr const char* kQuitPath = "/group/group_quit.json";
constexpr const char* kHandOverPath = "/group/group_create_user_quit.json";
constexpr const char* kDismiss = "DISMISS_VIEW_CONTROLLER_NOTIFICATION_Q";
// The alert's sentence has no closing mark. The toast for pressing Done without a choice is the
// same sentence ending in "！", so this constant can't stand in for it.
constexpr const char* kChooseAlertText = "请选择一个成员来管理项目组";

// Holds the screens and the notification recorder for one test, with helpers that open a chat,
// walk the leaving steps and read back what the successor screen shows.
class TeamLeaveTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        TeamScreenTest::SetUp();
        writeSkinImage("gouxuan.png", ui::Color::fromRGB255(0, 200, 0), { 25, 25 });
        for (const char* name : { "project_menu_button.png", "project_menu_button_down.png" })
            writeSkinImage(name, ui::Color::fromRGB255(120, 120, 120), { 36, 36 });
        registerTeamScreens();
    }

    // The team list as the server gives `teams`, and over it the chat of the
    // first one.
    std::shared_ptr<TeamInfoViewController> openFromList(const std::vector<Team>& teams)
    {
        // The route comes first because showing the list below makes it ask the server for its
        // teams.
        server.route("POST", kListPath, teamsAnswer(teams));
        // A test may open the list several times, so the wait is for one post more than there were
        // before. Waiting for a fixed count of one could end on an earlier round's post.
        const std::size_t before = countPosts(ProjectTeamAdapter::kGetGroupsAndMembersNotification);
        list = std::make_shared<ProjectTeamViewController>();
        navigation = ui::NavigationController::initWithRootViewController(list);
        ScreenDriver::show(*window, navigation);
        // EXPECT, not ASSERT, since gtest's ASSERT macros return without a value and can't be used
        // in a function that returns one.
        EXPECT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification, before + 1));
        return pushChat(teams.front().id, teams.front().name);
    }

    // The chat of a team stored by the test, over a plain screen.
    std::shared_ptr<TeamInfoViewController> openStored(const std::string& id)
    {
        // The plain root leaves `list` unset, so tests that open a chat this way must not read it.
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ScreenDriver::show(*window, navigation);
        return pushChat(id, "A");
    }

    // The caller's shared pointer keeps the chat alive after it is popped, which lets a test still
    // read its loadingview once the user has left the team.
    std::shared_ptr<TeamInfoViewController> pushChat(const std::string& id, const std::string& name)
    {
        auto chat = TeamInfoViewController::initWithGroupIDGroupName(id, name);
        navigation->pushViewController(chat, false);
        ScreenDriver::settle();
        return chat;
    }

    // The creator is "u42" whatever `owner` says, so a case's role comes from `owner` alone. The
    // member count follows the list: { "7", "u42" } stores "2" and the names 成员7 and 成员u42. An
    // empty list stores a team with count "0" and no member rows.
    static void storeTeamRows(const std::string& id, const std::string& owner, const Texts& memberIds)
    {
        Store::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            id, "A", "u42", "1700000000", std::to_string(memberIds.size()), owner, "0", "", "");
        for (const std::string& member : memberIds)
            Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                id, member, "成员" + member, "研发部", "工程师", "1", "13800000000", "m@example.com", "E1");
    }

    // The menu's 退出项目组, wherever the user's role puts it.
    static void chooseLeave(TeamInfoViewController& chat)
    {
        chat.rightButtonAction();
        const auto entries = chat.menuEntries();
        // The entry's position doubles as the sheet's button index, so menuEntries() must keep the
        // order in which the sheet shows its buttons. If ExitTeam came third, button 2 would be
        // pressed.
        const auto at = std::find(entries.begin(), entries.end(), TeamInfoViewController::MenuEntry::ExitTeam);
        // A failed ASSERT ends only this helper. The calling test carries on with the failure
        // recorded.
        ASSERT_NE(at, entries.end());
        ASSERT_TRUE(ScreenDriver::pressSheetButton(static_cast<int>(at - entries.begin())));
    }

    // The successor screen the alert's OK presents over `chat`.
    ShowMembersViewController* confirmAlert(TeamInfoViewController& chat)
    {
        // Button 1 is OK and button 0 is Cancel, the order checked in TheRoleDecidesTheWayOut.
        EXPECT_TRUE(ScreenDriver::pressAlertButton(1));
        ScreenDriver::settle();
        // The successor screen sits inside a navigation controller of its own, so two casts are
        // needed. Either one failing gives null, which callers assert on. The returned pointer
        // owns nothing and must not be used once the screen has been dismissed.
        auto* presented = dynamic_cast<ui::NavigationController*>(ScreenDriver::presentedScreen(chat));
        if (!presented)
            return nullptr;
        return dynamic_cast<ShowMembersViewController*>(presented->topViewController());
    }

    // Chips are tagged from 1 without gaps, so the walk ends at the first tag that has no button.
    // With two candidates it reads tags 1 and 2 and stops at 3; with none it returns an empty
    // list.
    static Texts chipTitles(ShowMembersViewController& screen)
    {
        Texts out;
        for (int tag = 1;; ++tag) {
            auto* chip = dynamic_cast<ui::Button*>(screen.scroll_v->viewWithTag(tag));
            if (!chip)
                return out;
            out.push_back(chip->titleForState(ui::Normal));
        }
    }

    // Marks are told from chips by their high tags, and hidden ones are skipped. Returning every
    // visible mark, not just the first, lets a test notice two shown at once.
    static std::vector<int> shownMarks(ShowMembersViewController& screen)
    {
        std::vector<int> out;
        for (ui::Button* button : Driver::findAll<ui::Button>(*screen.scroll_v))
            if (button->tag() >= ShowMembersViewController::kFirstMarkTag && !button->isHidden())
                out.push_back(button->tag());
        return out;
    }

    static void tapChip(ShowMembersViewController& screen, int tag)
    {
        auto* chip = dynamic_cast<ui::Button*>(screen.scroll_v->viewWithTag(tag));
        ASSERT_NE(chip, nullptr) << tag;
        Driver::sendControlEvent(*chip, ui::TouchUpInside);
    }

    // Counts since the recorder was last cleared; each comparison adds 1 or 0.
    std::size_t leavePosts(const std::string& name) const
    {
        std::size_t n = 0;
        for (const auto& post : leaving.posts)
            n += post.name == name;
        return n;
    }

    // Both conditions matter: enough posts recorded, and no command left in the manager, so that
    // checks don't run while a request is still pending. Further posts don't block the wait, so a
    // test that needs an exact number must check it separately.
    bool settleLeaving(const char* name, std::size_t count)
    {
        return test::pumpUntil([&] {
            return leavePosts(name) >= count && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    // Set only by openFromList.
    std::shared_ptr<ProjectTeamViewController> list;
    std::shared_ptr<ui::NavigationController> navigation;
    // leavePosts and settleLeaving read from this recorder, so a notification that a test waits
    // for has to be among these names.
    test::PostRecorder leaving { { ProjectTeamAdapter::kExitGroupNotification,
                                   ProjectTeamAdapter::kCreateUserExitGroupNotification,
                                   Store::kAddGroupRefreshNotification, kDismiss } };
};

TEST_F(TeamLeaveTest, TheRoleDecidesTheWayOut)
{
    // Leave means one quit request and no alert, Alert means no request yet, and Nothing means
    // neither.
    enum class Way { Leave, Alert, Nothing };
    struct Case {
        const char* name;
        const char* owner;
        Texts members;
        // When false, the team row is deleted after the chat has opened, so the choice is made for
        // a team the store no longer knows.
        bool teamStored;
        Way way;
    };
    // The user is "u42". Owner "0" is a plain member and "1" a manager; other values lead nowhere.
    // A manager leaves directly only if the single member row is their own: one row for "7" still
    // raises the alert, as do no rows at all.
    const Case cases[] = {
        { "a member", "0", { "7", "u42" }, true, Way::Leave },
        { "a manager alone", "1", { "u42" }, true, Way::Leave },
        { "a manager whose only row is another's", "1", { "7" }, true, Way::Alert },
        { "a manager with others", "1", { "u42", "7" }, true, Way::Alert },
        { "a manager with no member rows", "1", {}, true, Way::Alert },
        { "another owner value", "2", { "7", "u42" }, true, Way::Nothing },
        { "a negative owner value", "-1", { "7", "u42" }, true, Way::Nothing },
        { "no team row", "0", { "7", "u42" }, false, Way::Nothing },
    };
    // Incremented before use, so the cases get teams 21 to 28 and none sees rows stored for
    // another.
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string team = std::to_string(++id);
        // Code 1 is a refusal. It keeps the chat on top even after a request was sent, so the
        // stack check at the end of the loop holds for every case.
        server.route("POST", kQuitPath, answer(1, "{}"));
        storeTeamRows(team, c.owner, c.members);
        auto chat = openStored(team);
        if (!c.teamStored)
            Store::deleteGroupWithGroup_id(team);
        // Hits add up over the cases, so each one compares against its own starting count.
        const int before = server.hits("*", kQuitPath);
        chooseLeave(*chat);
        idle();

        EXPECT_EQ(server.hits("*", kQuitPath) - before, c.way == Way::Leave ? 1 : 0);
        ui::AlertView* alert = ScreenDriver::presentedAlert();
        if (c.way == Way::Alert) {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
            EXPECT_EQ(alert->message(), kChooseAlertText);
            EXPECT_EQ(ScreenDriver::alertButtonTitles(),
                      (Texts { platform::Bundle::localizedString("CVCancel"), platform::Bundle::localizedString("CVOK") }));
            // Cancel does nothing.
            ASSERT_TRUE(ScreenDriver::pressAlertButton(0));
            ScreenDriver::settle();
            EXPECT_EQ(ScreenDriver::presentedScreen(*chat), nullptr);
        } else {
            EXPECT_EQ(alert, nullptr);
        }
        if (c.way == Way::Leave) {
            const auto sent = server.lastRequestTo(kQuitPath);
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->fieldValue("group_id"), team);
            EXPECT_EQ(sent->fieldValue("token"), "Team-Screen-Token");
        }
        EXPECT_EQ(chat->loadingview, nullptr) << "the overlay goes with the answer";
        EXPECT_EQ(ScreenDriver::navigationStack(*navigation).back(), chat.get());
    }
}

// Only an answer with code 0 removes the team and member rows and returns to the list. A refusal
// and an HTTP 500 must leave the same untouched state and show the same failure toast.
TEST_F(TeamLeaveTest, AMemberLeavesWhenTheServerAgreesAndKeepsEverythingOtherwise)
{
    struct Case {
        const char* name;
        testserver::Response answer;
        bool left;
    };
    const Case cases[] = {
        { "agreed", answer(0, "{}"), true },
        { "refused", answer(1, "{}"), false },
        { "server error", testserver::Response::json("oops", 500), false },
    };
    // Each case takes two ids: 31 and 32, then 33 and 34, then 35 and 36.
    int id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts and posts are compared exactly below, so whatever the previous case left has to
        // go first.
        toasts.clear();
        leaving.posts.clear();
        const std::string teamId = std::to_string(++id);
        const std::string otherId = std::to_string(++id);
        // The 0 after the creation time gives the user the member's role, which sends the quit
        // request without an alert. The hand-over test passes 1 there.
        const Team team { teamId, "年会筹备组", "7", 1700000000, 0, { { "7", "王伟" }, { "u42", "张三" } } };
        const Team other { otherId, "客户回访小组", "7", 1700000100, 0, { { "7", "王伟" }, { "u42", "张三" } } };
        auto chat = openFromList({ team, other });
        // Gives the team a message, so the check below can show that leaving deletes the group and
        // member rows but not the conversation.
        Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "1013", "大家好", "", "1700000000", "2023-11-14 22:13:20", "m" + teamId, "", "0", "1", teamId, "王伟", "",
            "", "", "");
        server.route("POST", kQuitPath, c.answer);
        // The server's list once the user has left.
        server.route("POST", kListPath, teamsAnswer(c.left ? std::vector<Team> { other } : std::vector<Team> { team, other }));
        // Taken after the opening fetch, so only a refresh caused by leaving can add to it: one
        // hit on success, none otherwise.
        const int listsBefore = server.hits("*", kListPath);

        chooseLeave(*chat);
        // Has to be read before settleLeaving pumps the loop, while the answer is still
        // outstanding.
        EXPECT_NE(chat->loadingview, nullptr) << "waiting for the answer";
        ASSERT_TRUE(settleLeaving(ProjectTeamAdapter::kExitGroupNotification, 1));
        idle();
        ScreenDriver::settle();

        EXPECT_EQ(chat->loadingview, nullptr);
        EXPECT_EQ(Store::selectGroupWithGroup_id(teamId).empty(), c.left);
        EXPECT_EQ(Store::selectMembersWithGroup_id(teamId).empty(), c.left);
        EXPECT_EQ(Store::selectMessagesWithGroup_idLimitOffset(teamId, 10, 0).size(), 1u) << "messages stay";
        EXPECT_FALSE(Store::selectGroupWithGroup_id(otherId).empty());
        if (c.left) {
            EXPECT_EQ(ScreenDriver::navigationStack(*navigation), std::vector<ui::ViewController*> { list.get() });
            EXPECT_EQ(leavePosts(Store::kAddGroupRefreshNotification), 1u);
            EXPECT_EQ(server.hits("*", kListPath), listsBefore + 1) << "the list asks the server again";
            EXPECT_EQ(list->allGroups.size(), 1u);
            EXPECT_EQ(toastTexts(), Texts { "成功退出项目组！" });
        } else {
            EXPECT_EQ(ScreenDriver::navigationStack(*navigation).back(), chat.get());
            EXPECT_EQ(leavePosts(Store::kAddGroupRefreshNotification), 0u);
            EXPECT_EQ(server.hits("*", kListPath), listsBefore);
            EXPECT_EQ(toastTexts(), Texts { "退出项目组失败！" });
        }
        // Takes this case's screens off the window before the next case builds its own, then lets
        // the loop run what is already queued.
        ui::ViewController::setRootViewController(*window, nullptr);
        loop().poll();
    }
}

// Follows one hand-over through choosing, a refusal and a repeated success, on a single successor
// screen.
TEST_F(TeamLeaveTest, AManagerHandsTheTeamToTheChosenMember)
{
    test::TempDir logs;
    // Logging starts before the successor screen opens, because opening it is what writes the
    // candidates to the log.
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    // The user's own row sorts first (阿 before 李 and 王).
    const Team team { "41", "移动办公项目组", "u42", 1700000000, 1,
                      { { "u42", "阿明" }, { "11", "李娜" }, { "12", "王伟" } } };
    auto chat = openFromList({ team });
    // Guards the chip check below. With the user's row known to be first in the store, chips that
    // start at 李娜 show that the row was left out, not merely sorted elsewhere.
    ASSERT_EQ(userInfoText(Store::selectMembersWithGroup_id("41").front(), "member_id"), "u42");

    chooseLeave(*chat);
    ASSERT_NE(ScreenDriver::presentedAlert(), nullptr);
    // The capture spans only the opening of the successor screen, the step whose output is
    // examined.
    testing::internal::CaptureStdout();
    ShowMembersViewController* screen = confirmAlert(*chat);
    const std::string out = testing::internal::GetCapturedStdout();
    // The log is closed before its file is read further down.
    ravo_log_shutdown();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->group_id, "41");
    EXPECT_EQ(screen->navigationTitleLabel->text(), "项目组成员");
    EXPECT_EQ(screen->titleL->text(), "请指派一名成员来管理此项目组:");
    EXPECT_EQ(chipTitles(*screen), (Texts { "李娜", "王伟" }));
    EXPECT_TRUE(shownMarks(*screen).empty());
    // The candidates name people: the log file has them, standard output not.
    const std::string line = test::lineHolding(test::logFileText(logs.path()), "members = ");
    EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
    EXPECT_NE(line.find("李娜"), std::string::npos) << line;
    EXPECT_EQ(out.find("李娜"), std::string::npos) << out;
    EXPECT_EQ(out.find("members = "), std::string::npos) << out;

    // One check mark, moving with the taps.
    tapChip(*screen, 2);
    // A mark's tag follows its chip's: chip 2 shows 60002 and chip 1 shows 60001.
    EXPECT_EQ(shownMarks(*screen), std::vector<int> { 60002 });
    tapChip(*screen, 1);
    // The second tap on the same chip must keep the choice, not switch it off.
    tapChip(*screen, 1);
    EXPECT_EQ(shownMarks(*screen), std::vector<int> { 60001 });
    ASSERT_TRUE(screen->selectedMember);
    EXPECT_EQ(userInfoText(*screen->selectedMember, "member_id"), "11");

    // Refused: the screen and the choice stay.
    server.route("POST", kHandOverPath, answer(1, "{}"));
    screen->rightButtonAction();
    ASSERT_TRUE(settleLeaving(ProjectTeamAdapter::kCreateUserExitGroupNotification, 1));
    ScreenDriver::settle();
    EXPECT_EQ(toastTexts(), Texts { "退出项目组失败！" });
    // What the chat presents is the wrapping navigation controller, so that is what gets compared,
    // not the screen itself.
    EXPECT_EQ(ScreenDriver::presentedScreen(*chat), screen->navigationController());
    EXPECT_EQ(shownMarks(*screen), std::vector<int> { 60001 });
    EXPECT_FALSE(Store::selectGroupWithGroup_id("41").empty());

    // Two presses send twice; the first success closes the chat and this
    // screen together, and the list shows the team no more.
    toasts.clear();
    server.route("POST", kHandOverPath, answer(0, "{}"));
    server.route("POST", kListPath, teamsAnswer({}));
    screen->rightButtonAction();
    // Pressed again without pumping the loop in between, so the second request goes out before the
    // first answer has been handled.
    screen->rightButtonAction();
    // The recorder was not cleared after the refusal, so the target is 1 refused plus 2 agreed, or
    // 3. The hit count below adds up the same way.
    ASSERT_TRUE(settleLeaving(ProjectTeamAdapter::kCreateUserExitGroupNotification, 3));
    ScreenDriver::settle();
    EXPECT_EQ(server.hits("*", kHandOverPath), 3);
    const auto sent = server.lastRequestTo(kHandOverPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->fieldValue("group_id"), "41");
    EXPECT_EQ(sent->fieldValue("create_user"), "11");
    EXPECT_TRUE(Store::selectGroupWithGroup_id("41").empty());
    EXPECT_TRUE(Store::selectMembersWithGroup_id("41").empty());
    EXPECT_EQ(ScreenDriver::navigationStack(*navigation), std::vector<ui::ViewController*> { list.get() });
    EXPECT_EQ(ScreenDriver::presentedScreen(*navigation), nullptr);
    EXPECT_EQ(ScreenDriver::presentedScreen(*list), nullptr);
    EXPECT_TRUE(list->allGroups.empty());
    ASSERT_FALSE(toasts.empty());
    // Only the first toast is pinned; what the second answer may add is left open.
    EXPECT_EQ(toasts.front().text, "成功退出项目组！");
    idle();
}

// A manager without any member rows still reaches the successor screen, where there is nobody to
// pick.
TEST_F(TeamLeaveTest, WithoutCandidatesDoneAsksForAChoiceAndCancelSendsNothing)
{
    storeTeamRows("51", "1", {});
    auto chat = openStored("51");
    chooseLeave(*chat);
    ShowMembersViewController* screen = confirmAlert(*chat);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(chipTitles(*screen).empty());
    // With no chips the box shrinks to 5, the same space that ManyCandidatesScrollInsideTheBox
    // finds below the last chip.
    EXPECT_DOUBLE_EQ(screen->scroll_v->frame().height(), 5);

    // Done without a choice only shows a toast and the screen stays, so Cancel can still be
    // pressed after it.
    screen->rightButtonAction();
    EXPECT_EQ(toastTexts(), Texts { "请选择一个成员来管理项目组！" });
    screen->leftButtonAction();
    ScreenDriver::settle();
    idle();
    EXPECT_EQ(ScreenDriver::presentedScreen(*chat), nullptr);
    EXPECT_EQ(server.hits("*", kHandOverPath), 0);
    EXPECT_FALSE(Store::selectGroupWithGroup_id("51").empty());
}

TEST_F(TeamLeaveTest, ManyCandidatesScrollInsideTheBox)
{
    Texts ids { "u42" };
    // Adds "100" to "139". With the user's own row that makes 41 stored members but 40 chips, as
    // the user is no candidate.
    for (int i = 0; i < 40; ++i)
        ids.push_back(std::to_string(100 + i));
    storeTeamRows("61", "1", ids);
    auto chat = openStored("61");
    chooseLeave(*chat);
    ShowMembersViewController* screen = confirmAlert(*chat);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(chipTitles(*screen).size(), 40u);
    EXPECT_DOUBLE_EQ(screen->scroll_v->frame().y(), 89);
    // The box stops growing at its maximum while the content goes on past it, and that difference
    // is what makes it scroll.
    EXPECT_DOUBLE_EQ(screen->scroll_v->frame().height(), ShowMembersViewController::kMaxBoxHeight);
    EXPECT_GT(screen->scroll_v->contentSize().height, ShowMembersViewController::kMaxBoxHeight);
    // Tags start at 1, so 40 is the last chip; its lower edge plus 5 must be the content's height.
    auto* last = screen->scroll_v->viewWithTag(40);
    ASSERT_NE(last, nullptr);
    EXPECT_DOUBLE_EQ(screen->scroll_v->contentSize().height, last->frame().maxY() + 5);
    render(*window, "team-successor.png");
}

// The two ways out are stopped by different checks: quitting by the reachability status, handing
// over by the app delegate. Each half therefore sets up its own kind of offline.
TEST_F(TeamLeaveTest, WithoutANetworkNothingIsSent)
{
    // Reports no network and counts how often it was asked, which shows that the hand-over
    // consulted it and did not stop for some other reason.
    struct OfflineDelegate : apptest::RecordingAppDelegate {
        bool checkNetworkIsOKAndShowTipsAtTop() override
        {
            ++asked;
            return false;
        }
        int asked { 0 };
    };

    storeTeamRows("71", "0", { "7", "u42" });
    auto chat = openStored("71");
    // Switched off only after the chat is open, so that leaving is the step that meets the missing
    // network.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    chooseLeave(*chat);
    idle();
    EXPECT_EQ(server.hits("*", kQuitPath), 0);
    EXPECT_EQ(chat->loadingview, nullptr);
    EXPECT_EQ(toasts.size(), 1u) << "the network toast";

    // Reachability is restored first, so in this half the delegate alone can hold the request
    // back.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
    storeTeamRows("72", "1", { "u42", "7" });
    auto managed = openStored("72");
    chooseLeave(*managed);
    ShowMembersViewController* screen = confirmAlert(*managed);
    ASSERT_NE(screen, nullptr);
    // A member must be chosen, or Done would stop at the toast asking for one and never reach the
    // network check.
    tapChip(*screen, 1);
    auto offline = std::make_shared<OfflineDelegate>();
    ui::Application::shared().setDelegate(offline);
    screen->rightButtonAction();
    idle();
    // The fixture's delegate goes back before the checks. The local pointer keeps the offline one
    // alive, so its count can still be read.
    ui::Application::shared().setDelegate(delegate);
    EXPECT_EQ(offline->asked, 1);
    EXPECT_EQ(server.hits("*", kHandOverPath), 0);
    EXPECT_FALSE(Store::selectGroupWithGroup_id("72").empty());
}

} // namespace teamleave
