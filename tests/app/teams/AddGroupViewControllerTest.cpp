/*
 * Tests the new-team screen against a scripted server: what it sends, what it stores from the
 * answer, and how its member box lays out and deletes chips. Each test goes through open(), which
 * shows the team list, waits for its first answer and opens the screen from it. Members are then
 * handed back, a name typed and done pressed. Results are read from the recorded requests, the
 * team tables, the recorded posts and toasts, and the screen left visible. The tables, posts and
 * requests outlive a single creation, so a test that creates more than one team clears them or
 * counts from a value taken beforehand.
 */
#include "app/teams/AddGroupViewController.h"

#include "app/shell/LoadingView.h"
#include "foundation/ravo_log.h"
#include "app/teams/ProjectTeamViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "tests/app/teams/TeamScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Names = std::vector<std::string>;

// Only the id and the name are set, which is what the chips and the sent member list are checked
// for.
std::shared_ptr<ContactEntityData> person(const std::string& id, const std::string& name)
{
    return ContactEntityData::initWithDict(platform::Dictionary { { "member_id", id }, { "member_name", name } });
}

// The list and the screen opened from it are both real, so a test can also check what the list
// shows once the new-team screen has closed.
class AddGroupViewControllerTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        TeamScreenTest::SetUp();
        // The list starts without teams, so the rows seen after a creation come from the answer to
        // that creation.
        server.route("POST", kListPath, teamsAnswer({}));
    }

    // The team list after its first answer, with the new-team screen opened
    // from it as a person would.
    AddGroupViewController& open()
    {
        list = std::make_shared<ProjectTeamViewController>();
        ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(list));
        // The 1 is a total of recorded posts, not an increase, so a test that calls open() again
        // has to clear the posts first.
        EXPECT_TRUE(settle(ProjectTeamAdapter::kGetGroupsAndMembersNotification, 1));
        list->rightButtonAction();
        ui::ScreenDriver::settle();
        return *added();
    }

    // Null when another screen is in front. The tests use that as the sign that the new-team
    // screen closed, and compare with the screen's address to show that it stayed.
    AddGroupViewController* added() const
    {
        return dynamic_cast<AddGroupViewController*>(ui::ScreenDriver::visibleScreen(*window));
    }

    // Hands members back as the member selection does.
    static void handBack(AddGroupViewController& screen, const std::vector<std::pair<std::string, std::string>>& people)
    {
        ContactEntityList members;
        for (const auto& [id, name] : people)
            members.push_back(person(id, name));
        // The members are set first and showScrollView is called after, so that the chips are laid
        // out from the new selection.
        screen.setSelectArray(std::move(members));
        screen.showScrollView();
    }

    // The field is emptied first, so the typed text is the whole name even when a test types
    // twice.
    static void type(AddGroupViewController& screen, const std::string& text)
    {
        screen.textField->setText({});
        ui::Driver::typeText(*screen.textField, text);
    }

    // Presses done and waits for the create answer to be handled.
    void done(AddGroupViewController& screen)
    {
        // Taken before the press, so the wait below ends on the answer to this press and not on a
        // post recorded earlier. Use this helper only where a request goes out; a refused name or
        // a missing network gives no answer to wait for.
        const std::size_t before = countPosts(ProjectTeamAdapter::kAddGroupNotification);
        screen.rightButtonAction();
        EXPECT_TRUE(settle(ProjectTeamAdapter::kAddGroupNotification, before + 1));
        ui::ScreenDriver::settle();
    }

    // The delete marks of the chips. Marks carry the tags from 1 up to just below kFirstChipTag
    // and chips those from kFirstChipTag on, so the range keeps chips and untagged buttons out.
    // Hidden marks are skipped, which makes the result empty outside delete mode.
    static std::vector<ui::Button*> visibleMarks(AddGroupViewController& screen)
    {
        std::vector<ui::Button*> out;
        for (ui::Button* button : ui::Driver::findAll<ui::Button>(*screen.scroll_View))
            if (button->tag() > 0 && button->tag() < AddGroupViewController::kFirstChipTag && !button->isHidden())
                out.push_back(button);
        return out;
    }

    // Walks the chip tags upwards from kFirstChipTag and stops at the first one missing. The
    // titles are therefore complete only while the tags have no gap: after the second of three
    // chips is deleted, the third must have taken its tag to be found.
    static Names chipTitles(AddGroupViewController& screen)
    {
        Names out;
        for (std::size_t i = 0;; ++i) {
            auto* chip = dynamic_cast<ui::Button*>(
                screen.scroll_View->viewWithTag(AddGroupViewController::kFirstChipTag + static_cast<int>(i)));
            if (!chip)
                return out;
            out.push_back(chip->titleForState(ui::Normal));
        }
    }

    // Null until open() sets it. Held here so that its table can be read after the screen above it
    // has closed.
    std::shared_ptr<ProjectTeamViewController> list;
};

// The ampersand and the Chinese characters make the form encoding visible. The answer has three
// members where the test selects two, so a stored count of 3 shows that the rows come from the
// answer. The "2" of the last member is read back as its wrok_state.
const Team kCreated { "77", "ab&c项目", "u42", 1700000500, 1, { { "u42", "张三" }, { "11", "王伟" }, { "12", "李娜", "2" } } };

// Follows one creation from end to end: the log, the request, the toast, the tables, the refresh
// post and the list underneath.
TEST_F(AddGroupViewControllerTest, DoneSendsTheNameWithoutSpacesAndTheIdsThenStoresTheAnswer)
{
    server.route("POST", kAddPath, answer(0, teamJson(kCreated)));
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    AddGroupViewController& screen = open();
    type(screen, " a b&c 项目 ");
    handBack(screen, { { "11", "王伟" }, { "12", "李娜" } });
    // Capturing starts only now, so the captured text holds what sending and answering print and
    // nothing from opening the screen.
    testing::internal::CaptureStdout();
    done(screen);
    const std::string out = testing::internal::GetCapturedStdout();
    ravo_log_shutdown();
    // The answer names people: whole, it goes to the log file only.
    const std::string log = test::logFileText(logs.path());
    // Both labelled lines must be in the log file at debug level with the member data in them, and
    // must be missing from standard output.
    for (const char* label : { "rootDic = ", "groupDic = " }) {
        SCOPED_TRACE(label);
        const std::string line = test::lineHolding(log, label);
        ASSERT_FALSE(line.empty()) << log;
        EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
        EXPECT_NE(line.find("138000012"), std::string::npos) << line;
        EXPECT_EQ(out.find(label), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("138000012"), std::string::npos) << out;

    const auto requests = server.requests();
    const auto sent = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == kAddPath; });
    ASSERT_NE(sent, requests.end());
    // " a b&c 项目 " loses all four of its spaces, the inner ones too, and nothing else.
    EXPECT_EQ(sent->fieldValue("group_name"), "ab&c项目");
    // The ids go out as a JSON array of strings in the order of selection. The creator u42 is not
    // among them, though the answer lists it.
    EXPECT_EQ(sent->fieldValue("group_member"), R"(["11","12"])");
    // Encoded once, where the form is built.
    EXPECT_NE(sent->body.find("group_name=ab%26c%E9%A1%B9%E7%9B%AE&"), std::string::npos) << sent->body;

    EXPECT_EQ(toastTexts(), Names { AddGroupViewController::kCreatedText });
    EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
    EXPECT_EQ(toasts[0].offset, 70);
    const auto team = Store::selectGroupWithGroup_id("77");
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0].at("group_name").string(), "ab&c项目");
    EXPECT_EQ(team[0].at("owner").string(), "1");
    EXPECT_EQ(team[0].at("message_count").string(), "0");
    EXPECT_EQ(Store::selectMemberCountWith("77"), 3);
    EXPECT_EQ(Store::selectMemberWithgroup_idMember_id("77", "12").at(0).at("wrok_state").string(), "2");
    EXPECT_EQ(countPosts(Store::kRefreshGroupNotification), 1u);
    // Closed, and the list under it shows the team.
    EXPECT_EQ(added(), nullptr);
    ASSERT_EQ(list->tableV->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(list->rightButton->isHidden());
    EXPECT_EQ(ui::ScreenDriver::visibleRowTexts(*list->tableV), Names { "ab&c项目" });
}

// Runs one creation for each kind of answer. Every case ends with the screen closed and one toast,
// the refused one included; what differs is the stored rows, the refresh posts and whether the
// list is fetched again.
TEST_F(AddGroupViewControllerTest, AnswersForStoredTeamsAndRefusals)
{
    // What is expected after the answer: teams counts all stored teams, members those of team 77,
    // and refreshes the posts for this creation alone.
    struct Case {
        const char* name;
        testserver::Response reply;
        bool storedBefore;
        const char* toast;
        int teams;
        int members;
        std::size_t refreshes;
        std::size_t listAsked = 0; // the team list asked for again
    };
    // In the stored-team case member 11 is there beforehand and the answer names u42, 11 and 12,
    // so two rows are added to make 3.
    const Case cases[] = {
        { "no members", answer(0, teamJson({ "77", "空组", "u42", 1, 1, {} })), false,
          AddGroupViewController::kCreatedText, 1, 0, 1 },
        { "a stored team gets only its missing members", answer(0, teamJson(kCreated)), true,
          AddGroupViewController::kCreatedText, 1, 3, 1 },
        { "an answer that names no code is a team made", answerWithoutCode(teamJson(kCreated)), false,
          AddGroupViewController::kCreatedText, 1, 3, 1 },
        { "refused", answer(1, "{}"), false, AddGroupViewController::kRefusedText, 0, 0, 0 },
        // Made, but no team to store: the list is asked for again instead.
        { "a null payload", testserver::Response::json(R"({"code":0,"msg":"ok","zumet":null})"), false,
          AddGroupViewController::kCreatedText, 0, 0, 0, 1 },
        { "an empty team without a code", answerWithoutCode("{}"), false, AddGroupViewController::kCreatedText, 0, 0, 0, 1 },
        { "a team without an id", answer(0, R"({"group_name":"项目","group_member":[]})"), false,
          AddGroupViewController::kCreatedText, 0, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables and recorders are shared by all cases, so each starts by emptying them. The
        // posts must be empty before open(), which waits for a total of 1.
        Store::deleteGroups();
        Store::deleteGroupMembers();
        toasts.clear();
        posts.posts.clear();
        server.route("POST", kAddPath, c.reply);
        // The server keeps its requests through the loop, so each case compares with the count it
        // started from.
        const std::size_t sentBefore = requestsTo(kAddPath);
        AddGroupViewController& screen = open();
        // Cleared again to drop what opening the list posted; otherwise the refresh count would
        // include it.
        posts.posts.clear();
        // Stored after the list's own sync, which keeps only what it was answered.
        if (c.storedBefore) {
            storeTeam("77", "ab&c项目", "1700000500", "4", 0);
            Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                "77", "11", "王伟", "研发部", "工程师", "1", "1", "m", "E11");
        }
        // Taken after open(), so the list's own first request is not mistaken for a repeated one.
        const std::size_t listBefore = requestsTo(kListPath);
        type(screen, "项目");
        done(screen);
        // Waits only where listAsked is 1. With 0 the condition holds at once, and the check below
        // confirms that no further list request was made.
        EXPECT_TRUE(test::pumpUntil([&] { return requestsTo(kListPath) >= listBefore + c.listAsked; }));
        EXPECT_EQ(requestsTo(kListPath), listBefore + c.listAsked);
        EXPECT_EQ(requestsTo(kAddPath), sentBefore + 1);
        ASSERT_TRUE(server.lastRequestTo(kAddPath));
        EXPECT_EQ(server.lastRequestTo(kAddPath)->fieldValue("group_member"), "[]");
        EXPECT_EQ(toastTexts(), Names { c.toast });
        EXPECT_EQ(static_cast<int>(Store::selectAllGroups().size()), c.teams);
        EXPECT_EQ(Store::selectMemberCountWith("77"), c.members);
        // The stored team keeps its message_count of 4, so the answer did not replace the row with
        // a new one starting at 0.
        if (c.storedBefore) {
            EXPECT_EQ(Store::selectGroupWithGroup_id("77").at(0).at("message_count").string(), "4");
        }
        EXPECT_EQ(countPosts(Store::kRefreshGroupNotification), c.refreshes);
        EXPECT_EQ(added(), nullptr);
    }
}

// Covers the two ways a press on done sends nothing: a name that is empty once its spaces are
// gone, and no network.
TEST_F(AddGroupViewControllerTest, ANameOfSpacesIsRefusedOnTheScreen)
{
    AddGroupViewController& screen = open();
    handBack(screen, { { "11", "王伟" } });
    type(screen, "   ");
    // Pressed directly because done() would wait for an answer that never comes. idle() then gives
    // a stray request the chance to show up before the count is checked.
    screen.rightButtonAction();
    idle();
    EXPECT_EQ(requestsTo(kAddPath), 0u);
    EXPECT_EQ(toastTexts(), Names { AddGroupViewController::kEmptyNameText });
    EXPECT_EQ(screen.textField->text(), "");
    EXPECT_EQ(screen.loadingview, nullptr);
    EXPECT_EQ(added(), &screen);
    EXPECT_EQ(chipTitles(screen), Names { "王伟" });

    // Without a network nothing is sent and no overlay shows.
    toasts.clear();
    // The refusal emptied the field, so a valid name is typed again; that leaves the network as
    // the only reason to stop.
    type(screen, "项目");
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    screen.rightButtonAction();
    idle();
    EXPECT_EQ(requestsTo(kAddPath), 0u);
    EXPECT_EQ(screen.loadingview, nullptr);
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(added(), &screen);
}

TEST_F(AddGroupViewControllerTest, TheMemberBoxFitsItsChips)
{
    AddGroupViewController& screen = open();
    // No members: no chip area, the strip 52 points below the box's top.
    EXPECT_EQ(screen.scroll_View->frame().height(), 0);
    EXPECT_EQ(screen.addIV->frame().minY(), 52);
    EXPECT_EQ(screen.members_v->frame(), ui::Rect(10, 118, 300, 100));

    std::vector<std::pair<std::string, std::string>> many;
    // Thirty names need more rows than the chip area may show, so its frame stops at the maximum
    // while the content grows past it and scrolls. The box goes from 100 points high when empty to
    // 305.
    for (int i = 0; i < 30; ++i)
        many.emplace_back(std::to_string(100 + i), "成员名字" + std::to_string(i));
    handBack(screen, many);
    EXPECT_EQ(screen.scroll_View->frame().height(), AddGroupViewController::kMaxChipAreaHeight);
    EXPECT_GT(screen.scroll_View->contentSize().height, AddGroupViewController::kMaxChipAreaHeight);
    EXPECT_EQ(screen.members_v->frame().height(), 305);
    EXPECT_EQ(chipTitles(screen).size(), 30u);
    const auto* first = screen.scroll_View->viewWithTag(AddGroupViewController::kFirstChipTag);
    // Where the layout operation's own description puts the first name.
    EXPECT_EQ(first->frame().origin, (ui::Point{7, 5}));
    EXPECT_EQ(first->frame().height(), 37);
}

TEST_F(AddGroupViewControllerTest, DeleteModeRemovesTappedMembersUntilATouchOutside)
{
    AddGroupViewController& screen = open();
    handBack(screen, { { "11", "王伟" }, { "12", "李娜" }, { "13", "赵六" } });
    EXPECT_TRUE(visibleMarks(screen).empty());
    screen.deleteButtonAction();
    ASSERT_EQ(visibleMarks(screen).size(), 3u);

    // Marks are numbered from 1 in chip order, so tag 2 belongs to 李娜.
    auto* second = dynamic_cast<ui::Button*>(screen.scroll_View->viewWithTag(2));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(ui::Driver::tapView(*second));
    EXPECT_EQ(chipTitles(screen), (Names { "王伟", "赵六" }));
    EXPECT_EQ(visibleMarks(screen).size(), 2u);
    // Removing a member does not end delete mode, so several can be tapped away in a row.
    EXPECT_TRUE(screen.isDelContact());

    // A touch beside the box, above the keyboard the name field keeps up.
    ui::Driver::tap(*window, { 4, 250 });
    EXPECT_FALSE(screen.isDelContact());
    EXPECT_TRUE(visibleMarks(screen).empty());

    // Deleting the last chip leaves no chip area.
    screen.deleteButtonAction();
    // The marks are renumbered after each removal, so tag 1 is first 王伟 and then 赵六.
    for (int left = 2; left > 0; --left)
        ASSERT_TRUE(ui::Driver::tapView(*screen.scroll_View->viewWithTag(1)));
    EXPECT_TRUE(chipTitles(screen).empty());
    EXPECT_EQ(screen.addIV->frame().minY(), 52);
}

TEST_F(AddGroupViewControllerTest, TheScreenDrawsItsBarNameStripAndChips)
{
    AddGroupViewController& screen = open();
    type(screen, "移动办公");
    handBack(screen, { { "11", "王伟" }, { "12", "李娜" } });
    ui::ScreenDriver::settle();
    const auto picture = render(*window, "team-new.png");
    // The bound is half of the 320 by 40 area, which leaves room for the title and buttons drawn
    // over the bar.
    EXPECT_GT(screentest::countNear(*picture, { 0, 20, 320, 40 }, screentest::kBarBlue), 320 * 20);
    EXPECT_GT(screentest::countNear(*picture, { 0, 64, 320, 44 }, kStripPurple), 320 * 20);
    // The first chip, inside the box below its title strip.
    EXPECT_GT(screentest::countNear(*picture, { 15, 20 + 118 + 50 + 7, 40, 37 }, kChipYellow), 200);
}

} // namespace
