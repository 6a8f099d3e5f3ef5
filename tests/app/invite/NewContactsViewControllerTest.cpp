/*
 * Adds people to an existing invite group through the screen that the group's members screen
 * presents, with the fixture's server answering. Names are chosen in the list, done sends them in
 * one request, and the answer decides what the local tables, the toasts and the screens show.
 * SetUp has to follow the user's path in order: the group is stored before its members screen
 * opens, and the add screen is reached only through that screen's right button. Requests are
 * counted from a mark taken before done is pressed.
 */
#include "app/invite/NewContactsViewController.h"

#include "app/invite/InviteAdapter.h"
#include "app/shell/UserInfo.h"
#include "tests/app/invite/GroupScreensFixture.h"

#include <gtest/gtest.h>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

class NewContactsViewControllerTest : public invitetest::GroupScreensTest {
protected:
    // The members screen of "家人" (id 5, 张三 a member), then its add
    // screen; a second stored contact shares 张三's number.
    void SetUp() override
    {
        GroupScreensTest::SetUp();
        storeGroup(5, "家人", { { "张三", kZhang } }, { { "张三", kZhang } });
        openPicker();
        // Two stored contacts now have this number, but only 张三 is in the group. 张小三 missing from
        // the list therefore shows that people are left out by number and not by name.
        InviteDataHandle::insertContactsWithContact_idUser_namePhone_number(9, "张小三", kZhang);
        members = openGroup("家人");
        ASSERT_TRUE(members);
        ASSERT_TRUE(settle());
        ui::Driver::sendControlEvent(*members->navigationRightButton, ui::TouchUpInside);
        ui::ScreenDriver::settle();
        auto* presented = dynamic_cast<ui::NavigationController*>(ui::ScreenDriver::presentedScreen(*navigation));
        ASSERT_TRUE(presented);
        // The add screen is presented inside a navigation controller of its own, as its root.
        adding = std::dynamic_pointer_cast<NewContactsViewController>(presented->viewControllers().front());
        ASSERT_TRUE(adding);
    }

    void pressDone() { ui::Driver::sendControlEvent(*adding->navigationRightButton, ui::TouchUpInside); }

    // Display names of the group's member rows in the order stored.
    static Names storedOrder(int groupId)
    {
        Names out;
        // Rows are read by their integer primary key, so they come in the order they were
        // inserted, which differs from the order the screens list them in.
        for (const auto& [index, row] : GlobalDB::shareDB().Query(
                 "SELECT display_name FROM InviteGroupPerson WHERE group_id = ? ORDER BY id", { std::to_string(groupId) }))
            out.push_back(row.at(0));
        return out;
    }

    std::shared_ptr<GroupManageViewController> members;
    std::shared_ptr<NewContactsViewController> adding;
};

TEST_F(NewContactsViewControllerTest, MembersNumbersAreLeftOutAndTheChoiceIsSentInOrder)
{
    // Both contacts with a member's number are left out.
    EXPECT_EQ(listed(*adding), (Names { "李四", "孙七", "王五" }));
    EXPECT_EQ(adding->groupName, "家人");

    struct Step {
        const char* name;
        Names choose;
        int result;
        std::optional<int> count;
        Names toasts;
        Names stored; // the group's members in the order stored
        bool open;    // the screen still shown
    };
    // The steps build on one another: 王五 and 李四, chosen in the second, stay chosen for the third
    // and fourth, which pick nobody and still send both. An answer with result 0 but a count of 0
    // fails just like result 1; result 0 without a set count succeeds.
    const Step steps[] = {
        { "nothing chosen", {}, 0, std::nullopt, { NewContactsViewController::kChooseText }, { "张三" }, true },
        { "nothing added", { "王五", "李四" }, 0, 0, { NewContactsViewController::kAddFailedText }, { "张三" }, true },
        { "refused", {}, 1, std::nullopt, { NewContactsViewController::kAddFailedText }, { "张三" }, true },
        { "added", {}, 0, std::nullopt, {}, { "张三", "王五", "李四" }, false },
    };
    test::PostRecorder reloads { { GroupManageViewController::kReloadTableViewNotification } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        toasts.clear();
        shownToasts.clear();
        groups.setMemberResult(step.result, step.count);
        for (const std::string& name : step.choose)
            choose(*adding, *adding->tableView, name);
        const std::size_t since = server.requests().size();
        pressDone();
        ASSERT_TRUE(settle());
        ui::ScreenDriver::settle();
        EXPECT_EQ(toasts, step.toasts);
        EXPECT_EQ(storedOrder(5), step.stored);
        EXPECT_EQ(ui::ScreenDriver::presentedScreen(*navigation) != nullptr, step.open);
        EXPECT_FALSE(adding->loadingview);
        const auto sent = requestsAfter("/contacts/add_contacts_to_group.json", since);
        // An empty list of names is not enough to tell that nothing is sent, because the last two
        // steps have one too and send the earlier choice. The expected toast singles out the first
        // step.
        if (step.choose.empty() && step.toasts == Names { NewContactsViewController::kChooseText }) {
            EXPECT_TRUE(sent.empty());
            ASSERT_EQ(shownToasts.size(), 1u);
            EXPECT_EQ(shownToasts[0].edge, Utility::Toast::Edge::Top);
            EXPECT_EQ(shownToasts[0].offset, 60);
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].fieldValue("group_name"), "家人");
        // Sent in the order of choosing, 王五 first, although the screen lists 李四 above him.
        EXPECT_EQ(sentContacts(sent[0]), (Members { { "王五", kWang }, { "李四", kLi } }));
        // A failure keeps the choice.
        EXPECT_EQ(adding->selectArray.size(), 2u);
    }
    // One post over four steps: neither the empty choice nor the two failures ask the members
    // screen to reload.
    ASSERT_EQ(reloads.posts.size(), 1u);
    EXPECT_EQ(reloads.posts[0].userInfo.at("gid").string(), "5");
    // The members screen goes by name (Li, Wang, Zhang), while the table holds 张三, 王五, 李四.
    EXPECT_EQ(listed(*members), (Names { "李四", "王五", "张三" }));
}

TEST_F(NewContactsViewControllerTest, AddingTakesOnlyTheAnswerToItsOwnRequest)
{
    toasts.clear();
    choose(*adding, *adding->tableView, "王五");
    pressDone();
    // Nothing has been settled since done was pressed, so the screen is still waiting when the
    // foreign answer is posted.
    ASSERT_TRUE(adding->loadingview);

    // The new-group screen's addition to a group of this name is refused first.
    platform::Dictionary foreign = errorCodeUserInfo(0, "ok");
    setUserInfoNumber(foreign, "result_code", 1);
    setUserInfoNumber(foreign, "membersCount", 0);
    setUserInfoText(foreign, InviteAdapter::kRequestGroupNameKey, "家人");
    // The group name matches and the result is a failure; the request id is what sets this answer
    // apart. Matched by name alone, it would end the loading view and show the failure toast.
    setUserInfoText(foreign, InviteAdapter::kRequestIdKey, "999999999");
    postUserInfo(InviteAdapter::kAddMembersNotification, std::move(foreign));
    EXPECT_TRUE(adding->loadingview);
    EXPECT_TRUE(toasts.empty());
    EXPECT_NE(ui::ScreenDriver::presentedScreen(*navigation), nullptr);

    // Its own answer stores the member and closes the screen.
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(storedOrder(5), (Names { "张三", "王五" }));
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*navigation), nullptr);
}

TEST_F(NewContactsViewControllerTest, ChoosingTheSameRecordAgainInASearchUnchecksIt)
{
    choose(*adding, *adding->tableView, "王五");
    type(*adding, "wang");
    EXPECT_EQ(listed(*adding), (Names { "王五" }));
    // In the full list 王五 was the third row, in the search he is the first. The choice has to be
    // kept by record, since a remembered row would leave him checked.
    choose(*adding, *adding->tableView, "王五");
    EXPECT_TRUE(adding->selectArray.empty());
    // Cancel sends nothing.
    const std::size_t since = server.requests().size();
    // Cancel is reached as the last subview of the navigation view.
    ui::Driver::sendControlEvent(dynamic_cast<ui::Control&>(*adding->navigationView->subviews().back()), ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
    EXPECT_EQ(server.requests().size(), since);
}

} // namespace
