/*
 * Turns plain Team and Member values into JSON answers and starts each test from one known app
 * state. Text flows from memberJson into teamJson, teamsAnswer joins the teams into an array, and
 * answer wraps that in the envelope. SetUp stores the loopback server's address and creates the
 * tables; storeTeam then fills them without any request. The recorded posts and the shared
 * ManagerModule's command count together tell settle when a request is over. Much of this state is
 * shared by the whole process, so TearDown has to undo it before the next test.
 */
#pragma once
// The team screens under test: the shell's screen fixture with the pictures
// the screens name, a signed-in user with the team tables, a reachable
// network, a recording delegate, the toasts shown, and a loopback server
// playing the team list and the team creation.

#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "platform/net/Reachability.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace teamtest {

// Colours of the pictures the screens name, so a drawing shows which is where.
inline const ui::Color kIconTeal = ui::Color::fromRGB255(0, 150, 150);
inline const ui::Color kBadgeRed = ui::Color::fromRGB255(230, 30, 30);
inline const ui::Color kChipYellow = ui::Color::fromRGB255(240, 200, 0);
inline const ui::Color kStripPurple = ui::Color::fromRGB255(120, 60, 160);

// The id also ends the generated staff code and phone number: id 7 gives "E7" and "13800007".
struct Member {
    std::string id;
    std::string name;
    std::string workState { "1" };
};

// The id is written to JSON without quotes, so it must be a number in text form, such as "12".
struct Team {
    std::string id;
    std::string name;
    std::string createUser;
    long long createTime { 0 };
    int owner { 0 };
    std::vector<Member> members;
    // The server's own count; the list shows the stored rows instead.
    int claimedCount { -1 };
};

// Values are joined in unescaped, so a quote or backslash in a name would break the JSON.
inline std::string memberJson(const Member& m)
{
    return R"({"id":")" + m.id + R"(","id_code":"E)" + m.id + R"(","name":")" + m.name + R"(","main_phone":"1380000)"
        + m.id + R"(","email":")" + m.id + R"(@example.com","department":"研发部","station":"工程师","wrok_state":")"
        + m.workState + R"("})";
}

inline std::string teamJson(const Team& t)
{
    std::string members;
    for (const Member& m : t.members)
        members += (members.empty() ? "" : ",") + memberJson(m);
    // A negative claim means "use the real size", while 0 is a claim of its own: with two members,
    // -1 sends 2 and 0 sends 0.
    const int count = t.claimedCount >= 0 ? t.claimedCount : static_cast<int>(t.members.size());
    return R"({"group_id":)" + t.id + R"(,"group_member_count":)" + std::to_string(count) + R"(,"create_time":)"
        + std::to_string(t.createTime) + R"(,"owner":)" + std::to_string(t.owner) + R"(,"group_name":")" + t.name
        + R"(","create_user":")" + t.createUser + R"(","group_member":[)" + members + "]}";
}

// The outer code stays 0 and only the inner result_code varies. The result is pasted in raw, so it
// must be a complete JSON value, such as "[]" or a string with its quotes.
inline testserver::Response answer(int resultCode, const std::string& result)
{
    return testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":)" + std::to_string(resultCode)
                                      + R"(,"desc":"d","result":)" + result + "}}");
}

// An answer whose "zumet" names no result code.
inline testserver::Response answerWithoutCode(const std::string& result)
{
    return testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"desc":"d","result":)" + result + "}}");
}

// No teams gives "[]" with result code 0, a successful but empty list.
inline testserver::Response teamsAnswer(const std::vector<Team>& teams)
{
    std::string list;
    for (const Team& t : teams)
        list += (list.empty() ? "" : ",") + teamJson(t);
    return answer(0, "[" + list + "]");
}

inline const char* const kListPath = "/group/group_person_read.json";
inline const char* const kAddPath = "/group/group_add.json";

class TeamScreenTest : public screentest::ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // These four get a colour each so a test can find them in a drawing; the pictures in the
        // next loop share one grey.
        const std::pair<const char*, ui::Color> pictures[] = {
            { "project_team_icon.png", kIconTeal }, { "nav_shuzi_bg.png", kBadgeRed },
            { "remind_personnel_button.png", kChipYellow }, { "todo_date.png", kStripPurple },
        };
        for (const auto& [name, color] : pictures)
            writeSkinImage(name, color, { 24, 24 });
        for (const char* name : { "project_team.png", "project_team_down.png", "project_no.png", "big_button.png",
                                  "big_button_down.png", "jt_icon.png", "todo_title.png", "project_name.png",
                                  "remind_delete.png", "project_member_add_button.png",
                                  "project_member_add_button_down.png", "project_member_delete_button.png",
                                  "project_member_delete_button_down.png" })
            writeSkinImage(name, ui::Color::fromRGB255(120, 120, 120), { 20, 20 });
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey("u42", "kUserID");
        // The server is a member of the fixture, and each test gets a new fixture, so the address
        // has to be stored anew each time.
        defaults.setObjectForKey(server.baseUrl(), "kAddress");
        // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs,
        // so TearDown must cope with a half-finished setup.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "Team-Screen-Token"));
        // Comes before initData and the table creation, so it cannot tear down what they build.
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        ProjectTeamDatabaseHandle::createGroupTable();
        ProjectTeamDatabaseHandle::createGroupMembersTable();
        ProjectTeamDatabaseHandle::createTeamMessagesTable();
        // Renaming and deleting a team reach its quick-reminder recipients too.
        ShortcutDataHandle::createShortcutInviteMemberTable();
        platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
        ui::Application::shared().setDelegate(delegate);
        Utility::setToastPresenter([this](const Utility::Toast& toast) { toasts.push_back(toast); });
    }

    void TearDown() override
    {
        // The presenter captures this fixture, so it is cleared before anything else; left in
        // place, a later toast would write into a destroyed object.
        Utility::setToastPresenter({});
        // The base fixture goes down before the managers and the database, so whatever it runs
        // still finds them in place.
        ScreenTest::TearDown();
        platform::Reachability::clearNetworkStatusForTesting();
        ManagerModule::resetForTesting();
        ProjectTeamAdapter::resetForTesting();
        SqlDabase::Destroy();
    }

    // Runs the loop until `count` answers of `name` were posted and no
    // request is under way.
    bool settle(const char* name, std::size_t count)
    {
        // Both conditions are needed, since a post can arrive while its command still counts as
        // running. The count covers the whole test, not just the latest request: after one
        // refresh, waiting for a second needs 2. Extra posts also pass, so an exact number needs
        // countPosts.
        return test::pumpUntil([&] {
            return countPosts(name) >= count && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    // Runs the loop until no request is under way, and a little more for a
    // post that must not come.
    static void idle()
    {
        test::pumpUntil([] { return ManagerModule::sharedManagerModule()->commandCount() == 0; });
        // The condition never holds, so the loop runs for its whole limit and a late post lands
        // before the test counts.
        test::pumpUntil([] { return false; }, 0.1);
    }

    std::size_t countPosts(const std::string& name) const
    {
        std::size_t count = 0;
        for (const auto& post : posts.posts)
            count += post.name == name;
        return count;
    }

    std::size_t requestsTo(const std::string& path) const
    {
        // Counts from the start of the server and compares whole paths, so a test that expects one
        // further request must allow for the earlier ones.
        std::size_t count = 0;
        for (const auto& r : server.requests())
            count += r.path == path;
        return count;
    }

    static void storeTeam(const std::string& id, const std::string& name, const std::string& createTime,
                          const std::string& count, int members, const std::string& owner = "0",
                          const std::string& createUser = "7", const std::string& last = "")
    {
        // The fixed "9" fills the member count column, and the count parameter fills MessageCount.
        // With members at 2 the row claims 9 while two member rows exist, so a screen showing 2
        // must have counted the rows. A sender is stored only when there is a last message.
        ProjectTeamDatabaseHandle::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            id, name, createUser, createTime, "9", owner, count, last, last.empty() ? "" : "李娜");
        // Ids start at 100 in every team, so two stored teams share their members' ids: two
        // members are always 100 and 101.
        for (int i = 0; i < members; ++i)
            ProjectTeamDatabaseHandle::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                id, std::to_string(100 + i), "成员" + std::to_string(i), "研发部", "工程师", "1", "13800000000",
                "m@example.com", "E1");
    }

    // Keeps the order in which the toasts were shown, so a test can compare the whole list at
    // once.
    std::vector<std::string> toastTexts() const
    {
        std::vector<std::string> out;
        for (const auto& t : toasts)
            out.push_back(t.text);
        return out;
    }

    testserver::HttpServer server;
    std::shared_ptr<apptest::RecordingAppDelegate> delegate { std::make_shared<apptest::RecordingAppDelegate>() };
    std::vector<Utility::Toast> toasts;
    // settle and countPosts see only what this recorder holds, so a notification a test waits for
    // has to be listed here.
    test::PostRecorder posts { { ProjectTeamAdapter::kGetGroupsAndMembersNotification,
                                 ProjectTeamAdapter::kAddGroupNotification,
                                 ProjectTeamDatabaseHandle::kRefreshGroupNotification } };
};

} // namespace teamtest
