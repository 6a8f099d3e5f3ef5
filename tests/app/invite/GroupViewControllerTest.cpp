/*
 * Drives the groups segment against a scripted server and checks what ends up in the local store,
 * in the table and in the toasts. A test seeds the server's groups or the stored ones, shows the
 * screen, lets settle() run the loop until the answers are handled, and compares. Unless the
 * default groups are marked as made beforehand, showing the screen also starts their creation.
 * Creation and deletion answers reach the screen as notifications, so a test can post one of its
 * own before the loop runs and get ahead of the server. Tables of cases share one fixture, so each
 * round first clears what the last one left.
 */
#include "app/invite/GroupViewController.h"

#include "app/invite/InviteAdapter.h"
#include "app/shell/UserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/invite/InvitePickerFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using Groups = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

class GroupViewControllerTest : public invitetest::InvitePickerTest {
protected:
    // A groups segment on show, its first answers not yet handled.
    std::shared_ptr<GroupViewController> show()
    {
        // Returns before the loop runs, so a test can post answers or inspect the screen while its
        // requests are under way, and calls settle() when the server's answers are wanted.
        auto screen = GroupViewController::init();
        ui::ScreenDriver::show(*window, screen);
        return screen;
    }

    // Without this flag the first load would ask for "家人" and "同事", and these would mix with the
    // groups a test expects.
    static void skipDefaults() { platform::UserDefaults::standard().setObjectForKey(true, GroupViewController::kAddGroupKey); }

    // Looks the button up on each call, because a reload may give the row another cell. The row
    // must have a cell: both lookups are dereferenced at once.
    static ui::Button& checkBox(GroupViewController& screen, int row)
    {
        ui::TableViewCell* cell = screen.tableView->cellForRowAtIndexPath({ 0, row });
        return dynamic_cast<ui::Button&>(*cell->contentView().viewWithTag(GroupViewController::kCheckBoxTag));
    }
};

TEST_F(GroupViewControllerTest, TheDefaultGroupsAreCreatedOneAtATimeOnlyOnce)
{
    struct Case {
        const char* name;
        std::function<void(invitetest::GroupRoutes&)> server;
        // A group stored before with the id the server gives "家人".
        bool storedFirst;
        // The names asked of the server, in the order of asking; a refused or failed request
        // counts too.
        Names updates;
        Groups stored;
    };
    // Ids start at 50 after a reset, so "家人" normally gets 50 and "同事" 51. In the refusal case the
    // server already holds "家人" as 7, so "同事" takes 50. Stored groups are expected in name order
    // whatever their ids: 同 (U+540C) comes before 家 (U+5BB6).
    const Case cases[] = {
        { "both created", [](auto&) {}, false, { "家人", "同事" }, { { "51", "同事" }, { "50", "家人" } } },
        { "an id already stored stores nothing", [](auto&) {}, true, { "家人", "同事" }, { { "51", "同事" }, { "50", "旧组" } } },
        { "a refusal drops the name",
          [](auto& s) { s.addGroup({ 7, "家人", {} }); }, false, { "家人", "同事" }, { { "50", "同事" }, { "7", "家人" } } },
        { "a network error stops the chain", [](auto& s) { s.failUpdates(true); }, false, { "家人" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request log runs on from case to case, so only requests from this point are counted.
        const std::size_t since = server.requests().size();
        InviteDataHandle::removeAll();
        platform::UserDefaults::standard().removeObjectForKey(GroupViewController::kAddGroupKey);
        groups.reset();
        // Comes after reset(), which would undo it, and before show(), whose requests must meet
        // it.
        c.server(groups);
        if (c.storedFirst)
            InviteDataHandle::insertWithNameName(50, "旧组");
        auto screen = show();
        ASSERT_TRUE(settle());
        EXPECT_EQ(groupUpdates(since), c.updates);
        EXPECT_EQ(storedGroups(), c.stored);
        // Set in every case, even after a refusal or a network error: a chain that stopped is not
        // taken up again by a later load.
        EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GroupViewController::kAddGroupKey));
    }
    // Later loads create nothing.
    const std::size_t since = server.requests().size();
    // The last case left the server failing updates, but a failed request is counted as well, so
    // an empty list means that none was sent.
    auto again = show();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(groupUpdates(since).empty());
}

TEST_F(GroupViewControllerTest, AnAnswerToAnotherGroupRequestLeavesTheChainWhereItIs)
{
    auto screen = show();
    // While "家人" is under way, another screen's creation, a reader without
    // a request name, and another screen's request of the same name (a new
    // group or a rename to "家人") are answered.
    for (const char* request :
         { static_cast<const char*>("项目B"), static_cast<const char*>(nullptr), static_cast<const char*>("家人") }) {
        // Looks like a successful creation with id 77. With a null request both identifying keys
        // stay out; otherwise the request id is one the screen's own request does not have.
        platform::Dictionary info { { "errorCode", "0" }, { "errorMessage", "" }, { "resultCode", "0" },
                                    { "groupID", "77" },  { "groupName", "" } };
        if (request) {
            info[InviteAdapter::kRequestGroupNameKey] = request;
            info[InviteAdapter::kRequestIdKey] = "999999";
        }
        platform::NotificationCenter::defaultCenter().post(InviteAdapter::kAddGroupNotification, info);
    }
    // A name leaves this list with the answer to its own request. Had one of the three answers
    // been taken for it, "家人" would be missing here.
    EXPECT_EQ(screen->groupNames, (Names { "家人", "同事" }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(groupUpdates(), (Names { "家人", "同事" }));
    // The 77 of the posted answers must not show up: "家人" is stored under 50, the id from its real
    // answer.
    EXPECT_EQ(storedGroups(), (Groups { { "51", "同事" }, { "50", "家人" } }));
}

TEST_F(GroupViewControllerTest, GroupAnswersNameTheirOwnRequest)
{
    std::vector<std::pair<std::string, std::string>> answered; // request name, group id
    std::map<InviteAdapter::RequestId, std::string> answeredIds; // request id, request name
    // The address of `answered` identifies the observer, and removeObserver takes the same address
    // once the answers are in.
    platform::NotificationCenter::defaultCenter().addObserver(
        &answered, InviteAdapter::kAddGroupNotification, [&](const platform::Notification& n) {
            answered.emplace_back(n.userInfo.at(InviteAdapter::kRequestGroupNameKey).string(),
                                  n.userInfo.at("groupID").string());
            answeredIds[InviteAdapter::answeredRequest(n.userInfo)] = answered.back().first;
            EXPECT_EQ(n.userInfo.count("resultCode"), 1u);
        });
    groups.addGroup({ 8, "甲组", {} });
    groups.addGroup({ 9, "乙组", {} });
    std::map<InviteAdapter::RequestId, std::string> askedIds;
    // Both names exist on the server, so the answers bring the existing ids. "甲组" is asked twice
    // on purpose: its two answers agree in name and group id, and only the request id tells them
    // apart.
    for (const char* name : { "甲组", "乙组", "甲组" })
        askedIds[InviteAdapter::sharedInviteAdapter()->groupUpdate({ name, "" })] = name;
    ASSERT_TRUE(test::pumpUntil([&] { return answered.size() == 3; }));
    platform::NotificationCenter::defaultCenter().removeObserver(&answered);
    // The order of arrival is not part of the check. Sorted, 乙 (U+4E59) stands before 甲 (U+7532).
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, (std::vector<std::pair<std::string, std::string>> {
                            { "乙组", "9" }, { "甲组", "8" }, { "甲组", "8" } }));
    // Each answer carries the id its request was given, the two of one name
    // apart.
    EXPECT_EQ(askedIds.size(), 3u);
    // With three keys in the map no id was given twice, since a repeated one would have
    // overwritten its entry; 0 is not given to a request either.
    EXPECT_EQ(askedIds.count(0), 0u);
    EXPECT_EQ(answeredIds, askedIds);
}

TEST_F(GroupViewControllerTest, TheRefreshStoresOnlyGroupsNotShownWithTheirMembersOnce)
{
    skipDefaults();
    struct Case {
        const char* name;
        bool storedFirst;
        Groups stored;
        Names membersOf5;
        Names membersOf6;
    };
    // Members are expected by name, so 乙's number ending in 2 precedes 甲's ending in 1. A number
    // is stored once per group: the repeated 乙 gives one row, and so do "丁" and "丁二", who share a
    // number. In the second case group 5 is already shown, so 乙 is not added to it.
    const Case cases[] = {
        { "empty list: every group", false, { { "5", "亲戚" }, { "6", "球友" } }, { "13900000002", "13900000001" },
          { "13900000004" } },
        { "shown group left as it is", true, { { "5", "亲戚" }, { "6", "球友" } }, { "13900000001" }, { "13900000004" } },
    };
    // Seeded once for both cases; the rounds differ only in what is stored locally before the
    // screen loads.
    groups.addGroup({ 5, "亲戚", { { "甲", "13900000001" }, { "乙", "13900000002" }, { "乙", "13900000002" } } });
    groups.addGroup({ 6, "球友", { { "丁", "13900000004" }, { "丁二", "13900000004" } } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InviteDataHandle::removeAll();
        InviteDataHandle::deleteGroupPersonTable();
        if (c.storedFirst) {
            InviteDataHandle::insertWithNameName(5, "亲戚");
            InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(5, "13900000001", "甲");
        }
        auto screen = show();
        ASSERT_TRUE(settle());
        EXPECT_EQ(storedGroups(), c.stored);
        EXPECT_EQ(storedMembers(5), c.membersOf5);
        EXPECT_EQ(storedMembers(6), c.membersOf6);
        ASSERT_EQ(screen->listArray.size(), 2u);
        EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 2);
        EXPECT_FALSE(screen->loadingview);
    }
}

TEST_F(GroupViewControllerTest, TicksToggleAndSurviveReloads)
{
    skipDefaults();
    InviteDataHandle::insertWithNameName(5, "亲戚");
    InviteDataHandle::insertWithNameName(6, "球友");
    auto screen = show();
    ASSERT_TRUE(settle());
    ui::Driver::sendControlEvent(checkBox(*screen, 1), ui::TouchUpInside);
    ui::Driver::sendControlEvent(checkBox(*screen, 0), ui::TouchUpInside);
    // Row 1 was tapped once and row 0 twice, which leaves only row 1, "球友", ticked.
    ui::Driver::sendControlEvent(checkBox(*screen, 0), ui::TouchUpInside);
    ASSERT_EQ(screen->selectArray.size(), 1u);
    EXPECT_EQ(screen->selectArray.front().at("name").string(), "球友");
    // Reloads the table, so the images checked next have to come from selectArray and not from the
    // buttons that were tapped.
    screen->selectGroupTable();
    EXPECT_EQ(checkBox(*screen, 1).backgroundImageForState(ui::Normal), SkinManager::getImageWithName("Contact_select.png"));
    EXPECT_EQ(checkBox(*screen, 0).backgroundImageForState(ui::Normal), SkinManager::getImageWithName("Contact_select_no.png"));
    screen->decreaseSelectedGroups();
    EXPECT_TRUE(screen->selectArray.empty());
}

TEST_F(GroupViewControllerTest, ADeletionRemovesTheSwipedGroupEvenAfterAReload)
{
    skipDefaults();
    struct Case {
        const char* name;
        bool refuse;
        bool reloadBetween;
        Groups stored;
        const char* toast;
    };
    // The group swiped is always 6, in row 1. In the second case "一组" pushes it to row 2 before
    // the answer, and a deletion by the remembered row would remove "亲戚" instead.
    const Case cases[] = {
        { "answered 0", false, false, { { "5", "亲戚" } }, GroupViewController::kDeletedText },
        { "a reload in between", false, true, { { "4", "一组" }, { "5", "亲戚" } }, GroupViewController::kDeletedText },
        { "refused", true, false, { { "5", "亲戚" }, { "6", "球友" } }, GroupViewController::kDeleteFailedText },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groups.reset();
        // The server knows only group 6. Group 5 exists in the local store alone and still
        // survives the refresh, which does not remove groups the server leaves out.
        groups.addGroup({ 6, "球友", {} });
        groups.refuseDeletes(c.refuse);
        InviteDataHandle::removeAll();
        InviteDataHandle::deleteGroupPersonTable();
        InviteDataHandle::insertWithNameName(5, "亲戚");
        InviteDataHandle::insertWithNameName(6, "球友");
        InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(6, "13900000004", "丁");
        toasts.clear();
        auto screen = show();
        ASSERT_TRUE(settle());
        // Sends the request only; the answer is handled by the settle() further down, which leaves
        // room for the reload.
        ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*screen->tableView, { 0, 1 }));
        if (c.reloadBetween) {
            // A group sorted first moves the swiped row down before the answer.
            InviteDataHandle::insertWithNameName(4, "一组");
            screen->selectGroupTable();
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(storedGroups(), c.stored);
        // The members go together with their group, and stay when the server refuses.
        EXPECT_EQ(storedMembers(6).empty(), !c.refuse);
        EXPECT_EQ(screen->listArray.size(), c.stored.size());
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back(), c.toast);
    }
}

TEST_F(GroupViewControllerTest, ADeletionAnswerThatDoesNotSayItSucceededKeepsTheGroup)
{
    skipDefaults();
    struct Case {
        const char* name;
        std::optional<const char*> code; // none: the key is absent
        Groups stored;
        const char* toast;
    };
    // Only an explicit "0" counts as success. A plain atoi-style conversion would turn both "" and
    // "ok" into 0 and delete the group, so these cases keep the two apart from a real zero.
    const Case cases[] = {
        { "zero", "0", {}, GroupViewController::kDeletedText },
        { "absent", std::nullopt, { { "6", "球友" } }, GroupViewController::kDeleteFailedText },
        { "empty", "", { { "6", "球友" } }, GroupViewController::kDeleteFailedText },
        { "text", "ok", { { "6", "球友" } }, GroupViewController::kDeleteFailedText },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groups.reset();
        groups.addGroup({ 6, "球友", {} });
        InviteDataHandle::removeAll();
        InviteDataHandle::deleteGroupPersonTable();
        InviteDataHandle::insertWithNameName(6, "球友");
        toasts.clear();
        auto screen = show();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*screen->tableView, { 0, 0 }));
        // Answered here before the server's answer arrives, which then finds
        // no deletion waiting.
        platform::Dictionary info = errorCodeUserInfo(0, "");
        // The general error code is 0 in each case, so the outcome hangs on result_code alone.
        setUserInfoText(info, "group_name", "球友");
        if (c.code)
            setUserInfoText(info, "result_code", *c.code);
        // The server holds group 6 and would confirm the deletion, so a late answer that still
        // found it waiting would remove the group and change the last toast.
        postUserInfo(InviteAdapter::kDeleteGroupNotification, std::move(info));
        ASSERT_TRUE(settle());
        EXPECT_EQ(storedGroups(), c.stored);
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back(), c.toast);
    }
}

} // namespace
