/*
 * Follows a new group from the picker's add button to the server, the local tables and the
 * picker's own list. Done checks the typed name, asks the server to create the group and, once
 * that is granted, sends the chosen people in a second request. The tests step in between these
 * stages by holding or refusing the server's answers and by setting the id it gives next. The
 * picker has to be open before the new-group screen can be, and settle() lets outstanding answers
 * arrive before results are read.
 */
#include "app/invite/NewGroupViewController.h"

#include "tests/app/invite/GroupScreensFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;
using Groups = std::vector<std::pair<std::string, std::string>>;

class NewGroupViewControllerTest : public invitetest::GroupScreensTest {
protected:
    // The picker's add button; the new-group screen it presents.
    std::shared_ptr<NewGroupViewController> openNewGroup()
    {
        ui::Driver::sendControlEvent(*picker->addButton, ui::TouchUpInside);
        ui::ScreenDriver::settle();
        auto* presented = dynamic_cast<ui::NavigationController*>(ui::ScreenDriver::presentedScreen(*navigation));
        // Null when no navigation controller is presented, and likewise from the cast below when
        // its root is another screen, so callers assert the result before using it.
        if (!presented)
            return nullptr;
        return std::dynamic_pointer_cast<NewGroupViewController>(presented->viewControllers().front());
    }

    // A first visit of the picker's groups segment, its default groups still
    // being created, and the new-group screen with 王五 chosen.
    std::shared_ptr<NewGroupViewController> openNewGroupWhileDefaultsAreCreated()
    {
        // The key goes before the new picker is built and its groups segment pressed, so that this
        // picker creates the default groups as on a first visit.
        platform::UserDefaults::standard().removeObjectForKey(GroupViewController::kAddGroupKey);
        picker = SegmentedViewController::initWithIsRemind(false);
        navigation = std::make_shared<ui::NavigationController>(picker);
        ui::ScreenDriver::show(*window, navigation);
        ui::Driver::sendControlEvent(*picker->segmentedRightBtn, ui::TouchUpInside);
        // There is no settle() before this check: groupNames still holding both defaults shows
        // that their creation is unfinished, the state the callers need. Once every answer is in,
        // the list is empty.
        if (picker->groupViewController->groupNames != Names { "家人", "同事" }) {
            // A fatal ASSERT needs a function returning void. This one records the failure and
            // returns null, which the caller's own assertion then stops on.
            ADD_FAILURE() << "the default groups are not listed";
            return nullptr;
        }
        auto screen = openNewGroup();
        if (screen)
            choose(*screen, *screen->tableView, "王五");
        return screen;
    }

    // Gives the field the focus first, so that a test can see done take it away, and empties it,
    // since one screen may be given several names in turn.
    static void enterName(NewGroupViewController& screen, const std::string& name)
    {
        screen.textField->becomeFirstResponder();
        screen.textField->setText({});
        ui::Driver::typeText(*screen.textField, name);
    }

    static void pressDone(NewGroupViewController& screen)
    {
        ui::Driver::sendControlEvent(*screen.navigationRightButton, ui::TouchUpInside);
    }

    // Takes the last subview of the navigation view for the cancel button. The cast to a reference
    // throws if that view is not a control, so a changed layout cannot go unnoticed.
    static void pressCancel(NewGroupViewController& screen)
    {
        ui::Driver::sendControlEvent(dynamic_cast<ui::Control&>(*screen.navigationView->subviews().back()),
                                     ui::TouchUpInside);
    }

    // Reads the names the picker currently shows, not the tables. Set beside storedGroups() it
    // tells whether the list was refreshed after a group was stored.
    Names groupListed() const
    {
        Names out;
        for (const auto& row : picker->groupViewController->listArray)
            out.push_back(row.at("name").string());
        return out;
    }
};

TEST_F(NewGroupViewControllerTest, NamesAreCheckedInOrderBeforeAnythingIsSent)
{
    // Enough people for the list to scroll.
    std::vector<std::pair<std::string, std::string>> more;
    // Stopping at ten keeps one digit for i, so the numbers have eleven digits, 13900000100 to
    // 13900000109.
    for (int i = 0; i < 10; ++i)
        more.emplace_back("周" + std::to_string(i), "1390000010" + std::to_string(i));
    addPeople(more);
    storeGroup(5, "家人", {}, {});
    openPicker();
    auto screen = openNewGroup();
    ASSERT_TRUE(screen);
    // The four are the initials of the people: L, S, W and Z, the last shared by 张三 and the 周
    // names added above. Two more sections are counted with them, and the search entry of the
    // index leads to the second of those.
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView), 2 + 4);
    EXPECT_EQ(screen->tableViewSectionForSectionIndexTitleAtIndex(*screen->tableView, "{search}", 0), 1);

    struct Case {
        const char* name;
        std::string typed;
        const char* toast;
        bool toTop;
    };
    // The rows follow the order of the checks: empty, ampersand, existing name. Spaces, the
    // six-per-em kind included, do not make a name, and "家 人" collides with the stored "家人"
    // because spaces are ignored in that comparison. They are still sent when the name is
    // accepted, as "A B" shows in the next test.
    const Case cases[] = {
        { "spaces only", "   ", NewGroupViewController::kEmptyNameText, true },
        { "six-per-em spaces and spaces", "\u2006 \u2006", NewGroupViewController::kEmptyNameText, true },
        { "an ampersand after a space", " &x", NewGroupViewController::kAmpersandText, false },
        { "a stored name but for spaces", "家 人", NewGroupViewController::kExistsText, false },
    };
    const std::size_t since = server.requests().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // Scrolled down anew for each case, so that a jump to the top can be seen: only the empty
        // names bring the offset from 80 back to 0.
        screen->tableView->setContentOffset({ 0, 80 });
        enterName(*screen, c.typed);
        pressDone(*screen);
        EXPECT_EQ(toasts, (Names { c.toast }));
        EXPECT_EQ(screen->tableView->contentOffset().y, c.toTop ? 0 : 80);
        EXPECT_EQ(screen->textField->text(), c.typed);
        EXPECT_FALSE(screen->textField->isFirstResponder());
    }
    // Settling first gives a request sent by mistake the time to arrive before its absence is
    // checked.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(requestsAfter("/contacts/group_update.json", since).empty());
    EXPECT_TRUE(ui::ScreenDriver::presentedScreen(*navigation));
}

TEST_F(NewGroupViewControllerTest, TheMembersAnswerIsStoredUnderTheNewIdAfterTheScreenIsGone)
{
    openPicker();
    groups.setNextId(61);
    auto screen = openNewGroup();
    ASSERT_TRUE(screen);
    choose(*screen, *screen->tableView, "王五");
    choose(*screen, *screen->tableView, "李四");
    enterName(*screen, "A B");
    // The test keeps only a weak reference from here on. Holding the shared one would keep the
    // screen alive and the expiry below could not happen.
    std::weak_ptr<NewGroupViewController> watched = screen;
    screen.reset();

    // The members answer waits until the screen has gone.
    groups.holdMemberAdditions(true);
    const std::size_t since = server.requests().size();
    pressDone(*watched.lock());
    // Waits for the group's row and not for settle(), because the members answer is being held
    // back until the screen is gone.
    ASSERT_TRUE(test::pumpUntil([] { return !storedGroups().empty(); }));
    ui::ScreenDriver::settle();
    EXPECT_TRUE(watched.expired());
    // The group is stored, its members are not, and the screen no longer exists. Whatever stores
    // them after the release cannot rely on the screen.
    EXPECT_TRUE(members(61).empty());
    groups.holdMemberAdditions(false);
    ASSERT_TRUE(settle());

    const auto created = requestsAfter("/contacts/group_update.json", since);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].fieldValue("group_name"), "A B");
    EXPECT_EQ(created[0].formValue("old_group_name"), "");
    const auto added = requestsAfter("/contacts/add_contacts_to_group.json", since);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].fieldValue("group_name"), "A B");
    EXPECT_EQ(sentContacts(added[0]), (Members { { "王五", kWang }, { "李四", kLi } }));

    EXPECT_EQ(storedGroups(), (Groups { { "61", "A B" } }));
    // The members are read back with 李四 first, while the request above carried them in the order
    // of choosing.
    EXPECT_EQ(members(61), (Members { { "李四", kLi }, { "王五", kWang } }));
    EXPECT_EQ(groupListed(), (Names { "A B" }));
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
}

TEST_F(NewGroupViewControllerTest, WithoutPicksOrAfterACancelNoMembersAreSent)
{
    openPicker();
    struct Case {
        const char* name;
        bool pick;
        bool cancel; // pressed while the creation is under way
    };
    // Both cases end alike, with a stored group and no members request. Cancelling after done does
    // not withdraw the creation; it only keeps the picks from being sent.
    const Case cases[] = {
        { "no picks", false, false },
        { "cancelled with picks", true, true },
    };
    int next = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from empty tables and a reselected groups list, so one name is all
        // that may be stored and listed at its end.
        InviteDataHandle::removeAll();
        picker->groupViewController->selectGroupTable();
        groups.setNextId(next);
        auto screen = openNewGroup();
        ASSERT_TRUE(screen);
        if (c.pick)
            choose(*screen, *screen->tableView, "王五");
        enterName(*screen, c.name);
        const std::size_t since = server.requests().size();
        pressDone(*screen);
        // Shows that the creation is still under way, so the cancel that follows comes in the
        // middle of it.
        EXPECT_TRUE(screen->loadingview);
        if (c.cancel)
            pressCancel(*screen);
        ASSERT_TRUE(settle());
        ui::ScreenDriver::settle();
        EXPECT_EQ(requestsAfter("/contacts/group_update.json", since).size(), 1u);
        EXPECT_TRUE(requestsAfter("/contacts/add_contacts_to_group.json", since).empty());
        EXPECT_EQ(storedGroups(), (Groups { { std::to_string(next), c.name } }));
        EXPECT_EQ(groupListed(), (Names { c.name }));
        EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
        // The test still holds the screen, which lets its loading view be checked after it has
        // been closed.
        EXPECT_FALSE(screen->loadingview);
        // A fresh id for each round (70, then 71) ties the stored row to the creation just made.
        ++next;
    }
}

TEST_F(NewGroupViewControllerTest, RefusedMembersLeaveTheGroupWithoutThem)
{
    openPicker();
    groups.setNextId(80);
    // Applies to adding members alone; the creation before it is granted.
    groups.setMemberResult(1);
    auto screen = openNewGroup();
    ASSERT_TRUE(screen);
    choose(*screen, *screen->tableView, "孙七");
    enterName(*screen, "球友");
    pressDone(*screen);
    screen.reset();
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    EXPECT_EQ(toasts, (Names { NewGroupViewController::kAddFailedText }));
    // A refused addition does not undo the creation: the group stays, without members.
    EXPECT_EQ(storedGroups(), (Groups { { "80", "球友" } }));
    EXPECT_TRUE(members(80).empty());
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
}

TEST_F(NewGroupViewControllerTest, OfflineNothingIsSent)
{
    openPicker();
    auto screen = openNewGroup();
    ASSERT_TRUE(screen);
    // The connection is cut only once the screen is open, and the name is a valid one, so being
    // offline is all that can stop the request.
    delegate->online = false;
    enterName(*screen, "球友");
    const std::size_t since = server.requests().size();
    pressDone(*screen);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests().size(), since);
    EXPECT_FALSE(screen->loadingview);
    EXPECT_TRUE(ui::ScreenDriver::presentedScreen(*navigation));
}

TEST_F(NewGroupViewControllerTest, ARefusedCreationKeepsNameAndPicks)
{
    openPicker();
    // This group exists on the server but not in the local tables. The local name check therefore
    // lets "A B" through, and the refusal comes from the server.
    groups.addGroup({ 9, "A B", {} });
    auto screen = openNewGroup();
    ASSERT_TRUE(screen);
    choose(*screen, *screen->tableView, "孙七");
    enterName(*screen, "A B");
    pressDone(*screen);
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    EXPECT_EQ(toasts, (Names { NewGroupViewController::kCreateFailedText }));
    EXPECT_TRUE(ui::ScreenDriver::presentedScreen(*navigation));
    EXPECT_EQ(screen->textField->text(), "A B");
    EXPECT_EQ(screen->selectArray.size(), 1u);
    EXPECT_FALSE(screen->loadingview);
    EXPECT_TRUE(storedGroups().empty());
    // Members are sent only after a creation is granted, so the refusal leaves no second request.
    EXPECT_TRUE(requestsAfter("/contacts/add_contacts_to_group.json").empty());
}

TEST_F(NewGroupViewControllerTest, DoneDoesNothingWhileTheCreationIsUnderWay)
{
    openPicker();
    groups.setNextId(90);
    auto screen = openNewGroup();
    ASSERT_TRUE(screen);
    choose(*screen, *screen->tableView, "王五");
    enterName(*screen, "球友");
    const std::size_t since = server.requests().size();
    pressDone(*screen);
    EXPECT_FALSE(screen->navigationRightButton->isEnabled());
    // Two more presses while the first creation is unanswered; one creation and one members
    // request are expected from all three.
    pressDone(*screen);
    pressDone(*screen);
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    EXPECT_EQ(requestsAfter("/contacts/group_update.json", since).size(), 1u);
    EXPECT_EQ(requestsAfter("/contacts/add_contacts_to_group.json", since).size(), 1u);
    EXPECT_EQ(storedGroups(), (Groups { { "90", "球友" } }));
    EXPECT_EQ(members(90), (Members { { "王五", kWang } }));
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));

    // A refused creation gives done back: the user can try again.
    groups.refuseUpdates(true);
    screen = openNewGroup();
    ASSERT_TRUE(screen);
    enterName(*screen, "羽毛球");
    pressDone(*screen);
    EXPECT_FALSE(screen->navigationRightButton->isEnabled());
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    EXPECT_TRUE(screen->navigationRightButton->isEnabled());
    EXPECT_EQ(toasts, (Names { NewGroupViewController::kCreateFailedText }));
    groups.refuseUpdates(false);
    // Pressed again without retyping, since the refused screen kept its name.
    pressDone(*screen);
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    auto stored = storedGroups();
    // Sorted so that the comparison does not depend on the order in which the rows are read.
    std::sort(stored.begin(), stored.end());
    // The refused attempt used up no id: the server goes from 90 straight to 91.
    EXPECT_EQ(stored, (Groups { { "90", "球友" }, { "91", "羽毛球" } }));
}

TEST_F(NewGroupViewControllerTest, ANewGroupNamedLikeADefaultGroupUnderWayTakesOnlyItsOwnAnswer)
{
    // The default "家人" is not answered before the new group of that name
    // is asked for.
    groups.holdUpdates(true);
    auto screen = openNewGroupWhileDefaultsAreCreated();
    ASSERT_TRUE(screen);
    enterName(*screen, "家人");
    pressDone(*screen);
    // The new request is out while the default group's answer is still held, so two creations of
    // the same name are pending together.
    ASSERT_TRUE(screen->loadingview);
    groups.holdUpdates(false);
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    // The server keeps one "家人": whichever request it took first made it,
    // the other was refused. Locally it is stored once, under the server's
    // id, with the members the server holds for it.
    std::vector<std::string> familyIds;
    for (const auto& [id, name] : storedGroups())
        if (name == "家人")
            familyIds.push_back(id);
    ASSERT_EQ(familyIds.size(), 1u);
    // Tells which request won. 王五 was picked on the screen, so the server's "家人" has a member only
    // if the new group's request made it; the default group brings none and leaves this empty.
    Members onServer;
    for (const auto& group : groups.stored()) {
        if (group.name != "家人")
            continue;
        EXPECT_EQ(familyIds[0], std::to_string(group.id));
        onServer = group.members;
    }
    EXPECT_EQ(members(std::stoi(familyIds[0])), onServer);
    // The screen heard its own answer: made and closed, or refused and open.
    const bool made = !onServer.empty();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*navigation) != nullptr, !made);
    EXPECT_EQ(toasts, made ? Names {} : Names { NewGroupViewController::kCreateFailedText });
    // The refused request has to be cleared from the pending names as well, or a default group
    // would remain listed as under way.
    EXPECT_TRUE(picker->groupViewController->groupNames.empty());
}

TEST_F(NewGroupViewControllerTest, WhileTheDefaultGroupsAreCreatedEachScreenTakesItsOwnAnswer)
{
    auto screen = openNewGroupWhileDefaultsAreCreated();
    ASSERT_TRUE(screen);
    enterName(*screen, "A B");
    pressDone(*screen);
    ASSERT_TRUE(settle());
    ui::ScreenDriver::settle();
    const auto stored = storedGroups();
    // The two default groups and "A B".
    ASSERT_EQ(stored.size(), 3u);
    std::map<std::string, std::string> ids;
    for (const auto& [id, name] : stored)
        ids[name] = id;
    // The map is keyed by name, so three entries mean three different names; a group stored twice
    // would leave fewer.
    ASSERT_EQ(ids.size(), 3u);
    // The picks must go under the id given to "A B". An answer taken from a default group would
    // put 王五 under the wrong one.
    EXPECT_EQ(members(std::stoi(ids.at("A B"))), (Members { { "王五", kWang } }));
    // Compares every group on the server with its local row by name, so two swapped ids would
    // show; a name missing locally makes at() throw.
    for (const auto& group : groups.stored())
        EXPECT_EQ(ids.at(group.name), std::to_string(group.id)) << group.name;
    EXPECT_FALSE(ui::ScreenDriver::presentedScreen(*navigation));
}

} // namespace
