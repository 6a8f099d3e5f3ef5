/*
 * Checks the screen of a single group: how it merges the server's members into the stored ones,
 * renames the group, removes members and switches a member's notice method. Each test stores a
 * group, opens the picker and then the group from it, so the picker's contacts and groups segments
 * are alive behind the screen and can be checked for the updates they should receive. Requests are
 * answered only when the test settles, which lets it look at the screen both before and after an
 * answer. Tests that count requests note how many there were first.
 */
#include "app/invite/GroupManageViewController.h"

#include "app/invite/ContactsViewController.h"
#include "app/invite/InviteAdapter.h"
#include "app/shell/UserInfo.h"
#include "tests/app/invite/GroupScreensFixture.h"

#include <gtest/gtest.h>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Every test starts from a group with id 5, and most look at the server's requests, the stored
// members and the toasts together, since a failed change must leave the stored data alone.
class GroupManageViewControllerTest : public invitetest::GroupScreensTest {
protected:
    // "家 & 人" (id 5): 张三 stored; the server knows him under another name,
    // and 李四 and 赵六 (a number no contact has).
    std::shared_ptr<GroupManageViewController> openFamily(const std::string& name = "家 & 人")
    {
        // The stored members come first and the server's second. They differ on purpose, so that a
        // test can see which side a name or a member came from.
        storeGroup(5, name, { { "张三", kZhang } }, { { "张三丰", kZhang }, { "李四", kLi }, { "赵六", "13900000009" } });
        openPicker();
        return openGroup(name);
    }

    // One button both starts and ends editing: the first press opens the name field, the next one
    // saves, so tests press it in pairs.
    static void tapEdit(GroupManageViewController& screen)
    {
        ui::Driver::sendControlEvent(*screen.editButton, ui::TouchUpInside);
    }

    // The field has to be in editing first. It is emptied before typing, as typed text would
    // otherwise join the old name.
    static void retype(GroupManageViewController& screen, const std::string& text)
    {
        screen.txField->becomeFirstResponder();
        screen.txField->setText({});
        ui::Driver::typeText(*screen.txField, text);
    }

    static ui::Button& remindButton(GroupManageViewController& screen, const std::string& name)
    {
        const auto path = pathOf(screen, name);
        EXPECT_TRUE(path) << name;
        screen.tableView->scrollToRowAtIndexPath(*path, ui::TableViewScrollPosition::Top, false);
        ui::TableViewCell* cell = screen.tableView->cellForRowAtIndexPath(*path);
        return dynamic_cast<ui::Button&>(*cell->contentView().viewWithTag(GroupManageViewController::kRemindButtonTag));
    }

    // "none" stands for a number without a contact row, which keeps a member who is no contact
    // apart from one set to SMS.
    static std::string method(const std::string& number)
    {
        const auto rows = InviteDataHandle::selectContactsPhone_number(number);
        return rows.empty() ? "none" : rows.front().at("notification_method").string();
    }
};

TEST_F(GroupManageViewControllerTest, StoredMembersShowAtOnceAndTheAnswerAddsOnlyUnknownNumbers)
{
    auto screen = openFamily();
    ASSERT_TRUE(screen);
    // Before the members answer is handled.
    screen->view();
    EXPECT_EQ(listed(*screen), (Names { "张三" }));
    EXPECT_TRUE(screen->loadingview);

    // Another group's members, asked for meanwhile, are not merged here.
    groups.addGroup({ 9, "项目A", { { "周杰", "13955556666" } } });
    // A members answer for another group arrives while this screen waits for its own. Both
    // requests are seen on the server, but 周杰 must not turn up in group 5.
    InviteAdapter::sharedInviteAdapter()->getContactsByGroup({ "项目A" });
    ASSERT_TRUE(settle());

    const auto asked = requestsAfter("/contacts/get_contacts_by_group.json");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].queryValue("group_name"), "家 & 人");
    // Members are matched by number: 张三 keeps his stored name although the server calls the same
    // number 张三丰, and just the two unknown numbers are added.
    EXPECT_EQ(members(5), (Members { { "张三", kZhang }, { "李四", kLi }, { "赵六", "13900000009" } }));
    EXPECT_EQ(listed(*screen), (Names { "李四", "张三", "赵六" }));
    EXPECT_FALSE(screen->loadingview);

    // The name row, then the search row, then the letters.
    ui::TableView& table = *screen->tableView;
    EXPECT_EQ(screen->numberOfSectionsInTableView(table), 2 + 2);
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 1), 1);
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(table, 2), "L");
    EXPECT_EQ(screen->txField->text(), "家 & 人");
    EXPECT_FALSE(screen->txField->isEnabled());
    // The place of "Z" among the index titles, 26, is not its section. Sections 0 and 1 are the
    // name and search rows, L is 2, and Z, with 张三 and 赵六, is 3.
    EXPECT_EQ(screen->tableViewSectionForSectionIndexTitleAtIndex(table, "Z", 26), 3);
    ui::ScreenDriver::tapSectionIndex(table, 0);
    EXPECT_EQ(screen->index2(), 1);
    EXPECT_FALSE(screen->tableViewCanEditRowAtIndexPath(table, { 0, 0 }));
    EXPECT_FALSE(screen->tableViewCanEditRowAtIndexPath(table, { 1, 0 }));
}

TEST_F(GroupManageViewControllerTest, OfflineTheStoredMembersShowAndNothingIsSent)
{
    storeGroup(5, "家人", { { "张三", kZhang } }, { { "李四", kLi } });
    openPicker();
    // The network goes off once the picker is open, so the count taken next covers just what this
    // group's screen might send.
    delegate->online = false;
    const std::size_t since = server.requests().size();
    auto screen = openGroup("家人");
    ASSERT_TRUE(screen);
    screen->view();
    EXPECT_FALSE(screen->loadingview);
    // Editing needs the network; a removal asks for it first.
    tapEdit(*screen);
    EXPECT_FALSE(screen->txField->isEnabled());
    EXPECT_EQ(screen->editButton->titleForState(ui::Normal), "编辑");
    ASSERT_TRUE(settle());
    // The swipe itself works, but without a network the member stays both in the table and on
    // screen, and no request goes out.
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*screen->tableView, *pathOf(*screen, "张三")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests().size(), since);
    EXPECT_EQ(members(5), (Members { { "张三", kZhang } }));
    EXPECT_EQ(listed(*screen), (Names { "张三" }));
}

TEST_F(GroupManageViewControllerTest, RenamesAreSentRawAndAFailureRestoresTheSavedName)
{
    struct Case {
        const char* name;
        std::string saved;
        std::string typed; // empty: the text left as it was
        std::function<void(invitetest::GroupRoutes&)> server;
        bool sent;
        std::string shown;  // the field after the answer
        std::string stored; // the local group's name
        const char* toast;  // of the rename's own; none for null
    };
    // The "&" and the spaces in the new name must reach the server unchanged. A change of letter
    // case alone counts as a rename, while saving the same text sends nothing. After a refusal or
    // a transport error the field goes back to the saved name.
    const Case cases[] = {
        { "accepted", "家人", "家 & 人", [](auto&) {}, true, "家 & 人", "家 & 人", "修改成功." },
        { "refused", "家人", "家 & 人", [](auto& s) { s.refuseUpdates(true); }, true, "家人", "家人", "修改失败." },
        { "transport error", "家人", "家 & 人", [](auto& s) { s.failUpdates(true); }, true, "家人", "家人", nullptr },
        { "no change", "家人", "", [](auto&) {}, false, "家人", "家人", nullptr },
        { "letter case", "team", "Team", [](auto&) {}, true, "Team", "Team", "修改成功." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round stores a group with id 5 again, so the tables and the server's groups are
        // cleared first; leftovers would spoil the check that exactly one group is stored.
        InviteDataHandle::removeAll();
        InviteDataHandle::deleteGroupPersonTable();
        groups.reset();
        auto screen = openFamily(c.saved);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(settle());
        // The failure is set up after the group has opened and settled, so it affects the rename
        // and not the loading of the members.
        c.server(groups);
        const std::size_t since = server.requests().size();
        toasts.clear();

        tapEdit(*screen);
        EXPECT_EQ(screen->editButton->titleForState(ui::Normal), "保存");
        EXPECT_TRUE(screen->txField->isEnabled());
        if (!c.typed.empty())
            retype(*screen, c.typed);
        tapEdit(*screen);
        EXPECT_EQ(screen->editButton->titleForState(ui::Normal), "编辑");
        EXPECT_FALSE(screen->txField->isEnabled());
        ASSERT_TRUE(settle());

        const auto sent = requestsAfter("/contacts/group_update.json", since);
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].fieldValue("group_name"), c.typed);
            EXPECT_EQ(sent[0].fieldValue("old_group_name"), c.saved);
        }
        EXPECT_EQ(screen->txField->text(), c.shown);
        EXPECT_EQ(screen->groupName, c.shown);
        EXPECT_EQ(storedGroups(), (std::vector<std::pair<std::string, std::string>> { { "5", c.stored } }));
        // The groups segment lists what is stored.
        EXPECT_EQ(picker->groupViewController->listArray.front().at("name").string(), c.stored);
        // Just the rename's own two texts are looked for, so a toast from elsewhere does not fail
        // the case. With a null `toast`, neither may have been shown.
        for (const char* own : { "修改成功.", "修改失败." }) {
            const bool shown = std::find(toasts.begin(), toasts.end(), own) != toasts.end();
            EXPECT_EQ(shown, c.toast && std::string(c.toast) == own) << own;
        }
        EXPECT_FALSE(screen->loadingview);
        // The picker returns to the top of the stack before the next round opens its group.
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(GroupManageViewControllerTest, ARenameTakesOnlyTheAnswerToItsOwnRequest)
{
    auto screen = openFamily("家人");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settle());
    toasts.clear();
    tapEdit(*screen);
    retype(*screen, "家 & 人");
    tapEdit(*screen);
    ASSERT_TRUE(screen->loadingview);

    // Another screen's request under the same names is refused first.
    platform::Dictionary foreign = errorCodeUserInfo(0, "ok");
    setUserInfoNumber(foreign, "groupID", 5);
    setUserInfoText(foreign, "groupName", "家 & 人");
    setUserInfoNumber(foreign, "resultCode", 1);
    setUserInfoText(foreign, InviteAdapter::kRequestGroupNameKey, "家 & 人");
    // The group, its names and the notification all match the pending rename; the request id alone
    // differs. Had the screen taken this refusal, it would have put back the old name, shown a
    // failure toast and removed the loading view.
    setUserInfoText(foreign, InviteAdapter::kRequestIdKey, "999999999");
    postUserInfo(InviteAdapter::kAddGroupNotification, std::move(foreign));
    EXPECT_TRUE(screen->loadingview);
    EXPECT_EQ(screen->txField->text(), "家 & 人");
    EXPECT_EQ(screen->groupName, "家人");
    EXPECT_TRUE(toasts.empty());

    // Its own answer renames the group.
    ASSERT_TRUE(settle());
    EXPECT_FALSE(screen->loadingview);
    EXPECT_EQ(screen->groupName, "家 & 人");
    EXPECT_EQ(storedGroups(), (std::vector<std::pair<std::string, std::string>> { { "5", "家 & 人" } }));
    EXPECT_EQ(toasts, std::vector<std::string> { "修改成功." });
}

TEST_F(GroupManageViewControllerTest, RemovalsSendTheFieldsNameAndAreRefusedWhileEditing)
{
    auto screen = openFamily("家人");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settle());
    ui::TableView& table = *screen->tableView;
    const std::size_t since = server.requests().size();

    // While editing, neither a removal nor the add screen.
    tapEdit(*screen);
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table, *pathOf(*screen, "李四")));
    ui::Driver::sendControlEvent(*screen->navigationRightButton, ui::TouchUpInside);
    ui::ScreenDriver::settle();
    // One toast is for the swipe and one for the add button.
    EXPECT_EQ(toasts, (Names { GroupManageViewController::kEditingText, GroupManageViewController::kEditingText }));
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
    // Editing ends with the name unchanged, so this press sends no rename and the request count
    // stays as it was.
    tapEdit(*screen);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests().size(), since);

    struct Case {
        const char* name;
        int result;
        Members left;
        const char* toast;
    };
    // The order matters: the refused removal leaves 李四 in the group, so the second case can remove
    // him with the same swipe.
    const Case cases[] = {
        { "refused", 1, { { "张三", kZhang }, { "李四", kLi }, { "赵六", "13900000009" } }, "删除失败." },
        { "removed", 0, { { "张三", kZhang }, { "赵六", "13900000009" } }, "删除成功." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groups.setMemberResult(c.result);
        toasts.clear();
        const std::size_t before = server.requests().size();
        ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table, *pathOf(*screen, "李四")));
        EXPECT_TRUE(screen->loadingview);
        ASSERT_TRUE(settle());
        const auto sent = requestsAfter("/contacts/del_contacts_from_group.json", before);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].fieldValue("group_name"), "家人");
        EXPECT_EQ(sentContacts(sent[0]), (Members { { "李四", kLi } }));
        EXPECT_EQ(members(5), c.left);
        EXPECT_EQ(listed(*screen).size(), c.left.size());
        EXPECT_EQ(toasts, (Names { c.toast }));
        EXPECT_FALSE(screen->loadingview);
    }
}

TEST_F(GroupManageViewControllerTest, TheNoticeButtonSwitchesProductUsersAndAlwaysReloadsThePickersContacts)
{
    auto screen = openFamily();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settle());
    ContactsViewController& contacts = *picker->contactsViewController;
    // The picture of 王五's method in a cell the contacts segment fills now.
    const auto wangsMethodPicture = [&] {
        auto cell = contacts.tableViewCellForRowAtIndexPath(*contacts.tableView, *pathOf(contacts, "王五"));
        auto& button = dynamic_cast<ui::Button&>(*cell->contentView().viewWithTag(ContactsViewController::kRemindButtonTag));
        return button.backgroundImageForState(ui::Normal);
    };

    struct Case {
        const char* name;
        const char* member;
        const char* number;
        std::string method; // stored after the tap
        Names toasts;
    };
    // The cases build on each other: the second starts from the "2" that the first stored. 李四 is a
    // contact but no product user, so he gets a toast; 赵六 has no contact row, so nothing is stored
    // and no toast appears.
    const Case cases[] = {
        // The look-up stored product users with notices.
        { "a product user to SMS", "张三", kZhang, "2", {} },
        { "and back to notices", "张三", kZhang, "1", {} },
        { "not a product user", "李四", kLi, "2", { GroupManageViewController::kNotUserText } },
        { "not a stored contact", "赵六", "13900000009", "none", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // The segment has read 王五 by SMS; then his method changes in the
        // table behind its back, which only a reload shows.
        setMethod(kWang, 2);
        contacts.reloadTableView();
        ASSERT_EQ(wangsMethodPicture(), SkinManager::getImageWithName("Email.png"));
        // The table now says in-app while the segment still holds SMS. The picture checked after
        // the tap can change only through a reload, which is expected even when the tap switched
        // nothing.
        setMethod(kWang, 1);

        ui::Driver::sendControlEvent(remindButton(*screen, c.member), ui::TouchUpInside);
        EXPECT_EQ(method(c.number), c.method);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(wangsMethodPicture(), SkinManager::getImageWithName("assistant_icon.png"));
    }
    EXPECT_EQ(remindButton(*screen, "张三").backgroundImageForState(ui::Normal),
              SkinManager::getImageWithName("assistant_icon.png"));
    // Without a contact row there is no method to show, so the button has no picture.
    EXPECT_FALSE(remindButton(*screen, "赵六").backgroundImageForState(ui::Normal));
}

TEST_F(GroupManageViewControllerTest, BackAnnouncesItselfAndTheGroupsSegmentRedraws)
{
    auto screen = openFamily();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settle());
    test::PostRecorder back { { GroupViewController::kBackButtonRefreshNotification } };
    // The name is changed just in the segment's list in memory, so it becomes visible only if
    // going back makes the table draw its rows again.
    picker->groupViewController->listArray.front()["name"] = std::string("改过的名字");
    ui::Driver::sendControlEvent(*screen->navigationLeftButton, ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_EQ(back.names(), (Names { GroupViewController::kBackButtonRefreshNotification }));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    const auto shown = ui::Driver::visibleTexts(*picker->groupViewController->tableView);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "改过的名字"), shown.end());
}

} // namespace
