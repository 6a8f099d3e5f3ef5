/*
 * Tests the screen for choosing members, from opening it with recipients to handing back the
 * choice by notification. The picker copies the given recipients into one list and shares that
 * list with the enterprise tree, my department, the search results and the team page, so a toggle
 * in one shows in the others. Confirming posts this list and cancelling drops it. Each test opens
 * the picker above a caller screen that collects the notifications. SetUp rebuilds the database
 * and the team table first, because the team page reads its rows from there.
 */
#include "app/shell/SkinManager.h"
#include "app/application/ModuleScreens.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/picker/ContactsSelectViewController.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TextField.h"
#include "tests/app/contacts/SignedInFixture.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using namespace browsertest;
using contactstest::jsonAnswer;
using contactstest::jsonList;
using contactstest::jsonNode;
using Picker = ContactsSelectViewController;
using ui::Rect;

// The screen that opens the picker: it listens for the choice as the
// reminder editors do.
class CallerScreen : public RootViewController {
public:
    // The callback captures `this`, so the destructor has to remove the observer; otherwise a
    // later notification would call into a destroyed screen.
    CallerScreen()
    {
        platform::NotificationCenter::defaultCenter().addObserver(this, Picker::kGetContactNotification,
            [this](const platform::Notification& n) { received.push_back(Picker::invitedArrayOf(n)); });
    }
    ~CallerScreen() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    // Holds one entry for each notification, with the very pointer that was posted, so tests can
    // compare identity as well as content.
    std::vector<std::shared_ptr<ContactEntityList>> received;
};

class PickerTest : public SignedInBrowserTest {
protected:
    void SetUp() override
    {
        SignedInBrowserTest::SetUp();
        registerModuleScreens();
        // Any database left from before is dropped, so that initData() starts anew. The team table
        // is created after that, as it lives in this database.
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        ProjectTeamDatabaseHandle::createGroupTable();

        caller = std::make_shared<CallerScreen>();
        navigation = ui::NavigationController::initWithRootViewController(caller);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
    }

    void TearDown() override
    {
        // The picker, the stack and the caller go first, so that none of them still holds the
        // shared area or the contact store when those are forgotten.
        picker.reset();
        navigation.reset();
        caller.reset();
        ContactRootViewController::attemptDealloc();
        LocationGetContactsStruct::attemptDealloc();
        ui::Animation::reset();
        SqlDabase::Destroy();
        SignedInBrowserTest::TearDown();
    }

    // Opens the picker above the caller and waits for its first load. With null recipients it
    // starts with an empty selection.
    Picker& open(const std::shared_ptr<const ContactEntityList>& recipients = nullptr)
    {
        picker = Picker::initWithContacts(recipients);
        navigation->pushViewController(picker, true);
        ui::ScreenDriver::settle();
        // There is no enterprise tree when the directory structure is switched off, and then
        // nothing has to load.
        if (picker->m_showTableView) {
            // Not an ASSERT, because those return without a value and this function returns a
            // reference.
            EXPECT_TRUE(settle(*picker->m_showTableView));
        }
        return *picker;
    }

    std::size_t stackSize() const { return ui::ScreenDriver::navigationStack(*navigation).size(); }

    // Taps the first row named `name`, in whichever section it is.
    static void tapRow(ContactsShowTableView& list, const std::string& name)
    {
        // Section 0 is the department section and section n shows m_firstWordKeys[n - 1]. The
        // bound is therefore inclusive: with two keys the sections are 0, 1 and 2.
        for (int section = 0; section <= int(list.m_firstWordKeys.size()); ++section) {
            const std::string key = section == 0 ? ContactsShowTableView::kDepartKey
                                                 : list.m_firstWordKeys[std::size_t(section - 1)];
            const auto found = list.m_dataSourceDicMapping.find(key);
            // A section without a mapping has no rows, so the search goes on with the next one.
            if (found == list.m_dataSourceDicMapping.end())
                continue;
            for (std::size_t row = 0; row < found->second.size(); ++row)
                if (found->second[row]->name() == name)
                    return tap(list, ui::IndexPath { section, int(row) });
        }
        // Records the failure without stopping the test, which then goes on without a tap.
        ADD_FAILURE() << "no row " << name;
    }

    // Walks the list's tree from where it stands into the departments named.
    static void walkInto(ContactsShowTableView& list, const std::vector<std::string>& names)
    {
        // The list may still be loading when this is called, and each tap starts loading another
        // level, so it settles before the first name and after every tap.
        ASSERT_TRUE(settle(list));
        for (const auto& name : names) {
            tapRow(list, name);
            ASSERT_TRUE(settle(list));
        }
    }

    // A null list gives no names, the same as an empty one.
    static std::vector<std::string> names(const std::shared_ptr<ContactEntityList>& list)
    {
        return namesOf(list ? *list : ContactEntityList {});
    }

    // Types the key into the picker's search bar and presses search.
    void search(const std::string& key)
    {
        // The line break at the end of the text acts as the search key. The results are settled
        // before returning, so rows can be tapped right away.
        auto& field = picker->m_searchBar->m_searchBar->textField();
        ui::Driver::typeText(field, key + "\n");
        ASSERT_TRUE(settle(*picker->m_searchBar->m_searchResultTableView));
    }

    // Mind the order: the handler takes the time before the member count, while this helper takes
    // the count first. The count is stored as text and may be empty.
    static void addTeam(const std::string& id, const std::string& name, const std::string& count, const std::string& time)
    {
        ProjectTeamDatabaseHandle::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            id, name, "10001", time, count, "1", "0", "", "");
    }

    std::shared_ptr<CallerScreen> caller;
    std::shared_ptr<ui::NavigationController> navigation;
    // Keeps the picker alive after it has been popped, so references returned by open() can still
    // be read once the choice has been handed back.
    std::shared_ptr<Picker> picker;
};

TEST_F(PickerTest, ConfirmHandsBackItsOwnListAndCancelHandsBackNothing)
{
    const auto li = node("10000", ContactEntityData::Person, "李四");
    const auto team = node("t1", ContactEntityData::Department, "周报组");
    // `recipients` is null, empty or filled, and `confirm` says which of the two navigation
    // buttons is tapped.
    struct Case {
        const char* name;
        std::shared_ptr<const ContactEntityList> recipients;
        bool confirm;
    };
    const Case cases[] = {
        { "none, confirmed at once", nullptr, true },
        { "empty, confirmed at once", std::make_shared<const ContactEntityList>(), true },
        { "two, confirmed unchanged", std::make_shared<const ContactEntityList>(ContactEntityList { li, team }), true },
        { "two, cancelled", std::make_shared<const ContactEntityList>(ContactEntityList { li, team }), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caller->received.clear();
        // A copy taken before opening, to compare with afterwards; null recipients count as an
        // empty list.
        const ContactEntityList before = c.recipients ? *c.recipients : ContactEntityList {};
        auto& screen = open(c.recipients);
        ASSERT_EQ(stackSize(), 2u);
        EXPECT_EQ(*screen.m_selectContactOrTeamArray, before);
        // Equal content in a different object: the picker works on its own copy, so the caller's
        // list stays as it was until the choice is confirmed.
        EXPECT_NE(screen.m_selectContactOrTeamArray.get(), c.recipients.get());
        EXPECT_EQ(screen.navigationTitleLabel->text(), "选择成员");
        EXPECT_EQ(screen.navigationRightButton->titleForState(ui::Normal), platform::Bundle::localizedString("CVDone"));
        EXPECT_EQ(screen.navigationLeftButton->titleForState(ui::Normal), platform::Bundle::localizedString("CVCancel"));
        EXPECT_EQ(screen.navigationLeftButton->frame().x(), 10);
        EXPECT_EQ(screen.navigationLeftButton->frame().size, screen.navigationRightButton->frame().size);

        if (c.confirm) {
            ui::Driver::tapView(*screen.navigationRightButton);
            ui::ScreenDriver::settle();
            // Checked with ASSERT, since the next lines read received[0].
            ASSERT_EQ(caller->received.size(), 1u);
            // The picker's own list, with the very entries it was given.
            EXPECT_EQ(caller->received[0], screen.m_selectContactOrTeamArray);
            EXPECT_EQ(*caller->received[0], before);
        } else {
            // A choice made on the way is dropped with the picker's copy.
            tapRow(*screen.m_showTableView, "技术中心");
            // Opens the first department and lets walkInto() wait for it before opening the
            // second; a tap on the person there adds him to the two given entries, which makes
            // three.
            walkInto(*screen.m_showTableView, { "研发部" });
            tapRow(*screen.m_showTableView, "王五");
            EXPECT_EQ(screen.m_selectContactOrTeamArray->size(), 3u);
            ui::Driver::tapView(*screen.navigationLeftButton);
            ui::ScreenDriver::settle();
            EXPECT_TRUE(caller->received.empty());
            // The pointer can be followed here because the one cancelled case has recipients.
            EXPECT_EQ(*c.recipients, before);
        }
        EXPECT_EQ(stackSize(), 1u);
        // Drops the popped picker, so that the next round starts without it.
        picker.reset();
    }
    // A notification of another name hands back nothing.
    EXPECT_EQ(Picker::invitedArrayOf(platform::Notification { "other", {}, nullptr }), nullptr);
}

TEST_F(PickerTest, FirstShowingIsTheEnterpriseSourceAndSourcesSwitchWithTheMarker)
{
    auto& screen = open();
    EXPECT_EQ(screen.m_selectedMenuItemIndex(), Picker::ContactsPage);
    EXPECT_EQ(screen.m_selectedContactMenuItemIndex(), Picker::EnterpriseSource);
    EXPECT_EQ(screen.m_searchBar->frame(), (Rect { 0, 44, 320, 40 }));
    // The contact area fills what the bars leave: it starts at 44 + 40 = 84 and is 460 - 44 - 40 -
    // 48 = 328 high, ending at 412 where the bottom bar begins.
    EXPECT_EQ(screen.m_contactView->frame(), (Rect { 0, 84, 320, 460 - 44 - 40 - 48 }));
    EXPECT_EQ(screen.m_bottomBar->frame(), (Rect { 0, 460 - 48, 320, 48 }));
    EXPECT_TRUE(ui::Driver::isVisible(*screen.m_showTableView));
    // The pointers are equal, not just the contents: the tree writes straight into the picker's
    // selection.
    EXPECT_EQ(screen.m_showTableView->m_selectContactsPhoneNoArray, screen.m_selectContactOrTeamArray);
    EXPECT_TRUE(screen.m_showTableView->isInProjectTeam);
    EXPECT_EQ(screen.m_showLocationTableView, nullptr);
    // The search bar has to be the last subview, as it unfolds over the contact area while
    // searching and would otherwise be covered by it.
    EXPECT_EQ(screen.view()->subviews().back(), screen.m_searchBar);
    // Both titles grey while the marker already stands under the enterprise item.
    EXPECT_EQ(screen.m_menuLeftBtn->titleColorForState(ui::Normal), ui::Color::gray());
    EXPECT_EQ(screen.m_menuMiddle2Btn->titleColorForState(ui::Normal), ui::Color::gray());
    const Rect left = screen.m_menuLeftBtn->frame();
    const Rect right = screen.m_menuMiddle2Btn->frame();
    // The marker takes x and width from the item above it, with y 32 and height 3 fixed.
    EXPECT_EQ(screen.m_menuLabel->frame(), (Rect { left.x(), 32, left.width(), 3 }));
    // Each item centred in its half.
    EXPECT_DOUBLE_EQ(left.x() + left.width() / 2, 80);
    EXPECT_DOUBLE_EQ(right.x() + right.width() / 2, 240);
    EXPECT_EQ(screen.m_contactBtn->imageForState(ui::Normal), SkinManager::getImageWithName(Picker::kContactsImageDown));
    EXPECT_EQ(screen.m_groupBtn->imageForState(ui::Normal), SkinManager::getImageWithName(Picker::kTeamsImage));

    // Clears the records of the opening, so that back() is the animation of the marker moving to
    // the other item.
    ui::Animation::reset();
    ui::Driver::tapView(*screen.m_menuMiddle2Btn);
    EXPECT_EQ(screen.m_selectedContactMenuItemIndex(), Picker::MyDepartmentSource);
    EXPECT_EQ(screen.m_menuMiddle2Btn->titleColorForState(ui::Normal), ui::Color::black());
    EXPECT_EQ(screen.m_menuLeftBtn->titleColorForState(ui::Normal), ui::Color::gray());
    ASSERT_FALSE(ui::Animation::records().empty());
    EXPECT_EQ(ui::Animation::records().back().duration, 0.2);
    ui::ScreenDriver::settle();
    EXPECT_EQ(screen.m_menuLabel->frame(), (Rect { right.x(), 32, right.width(), 3 }));
    // This list is made when its source is first chosen; until then the pointer is null.
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    EXPECT_TRUE(screen.m_showLocationTableView->isInProjectTeam);
    EXPECT_FALSE(screen.m_showLocationTableView->isShoutCutProjectTeam);
    EXPECT_TRUE(ui::Driver::isVisible(*screen.m_showLocationTableView));
    EXPECT_FALSE(ui::Driver::isVisible(*screen.m_showTableView));

    // Chosen again: only the search bar comes to the front.
    const auto department = screen.m_showLocationTableView;
    const auto enterprise = screen.m_showTableView;
    // Disturbs the order on purpose, so that the check below can see the search bar being brought
    // forward again.
    screen.view()->bringSubviewToFront(screen.m_contactView.get());
    ui::Animation::reset();
    ui::Driver::tapView(*screen.m_menuMiddle2Btn);
    // The same list and no animation: choosing the current source again neither rebuilds the list
    // nor moves the marker.
    EXPECT_EQ(screen.m_showLocationTableView, department);
    EXPECT_TRUE(ui::Animation::records().empty());
    EXPECT_EQ(screen.view()->subviews().back(), screen.m_searchBar);

    // Back to the enterprise tree, which is kept; my department is made anew.
    ui::Driver::tapView(*screen.m_menuLeftBtn);
    ui::ScreenDriver::settle();
    EXPECT_EQ(screen.m_showLocationTableView, nullptr);
    EXPECT_EQ(screen.m_showTableView, enterprise);
    EXPECT_EQ(screen.m_menuLeftBtn->titleColorForState(ui::Normal), ui::Color::black());
    EXPECT_EQ(screen.m_menuLabel->frame(), (Rect { left.x(), 32, left.width(), 3 }));
    // The local pointer keeps the dropped list alive, so its missing superview can be checked. It
    // also keeps its address taken, which makes the later comparison with the new list meaningful.
    EXPECT_EQ(department->superview(), nullptr);
    ui::Driver::tapView(*screen.m_menuMiddle2Btn);
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    EXPECT_NE(screen.m_showLocationTableView, department);
}

TEST_F(PickerTest, PersonsToggleInTheTreeMyDepartmentAndTheResultsIntoOneList)
{
    auto& screen = open();
    auto& tree = *screen.m_showTableView;
    walkInto(tree, { "技术中心", "研发部" });
    tapRow(tree, "李四");
    // The signed-in user never toggles.
    tapRow(tree, "张三");
    // One name, although two rows were tapped: the row of the signed-in user was ignored.
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "李四" }));

    ui::Driver::tapView(*screen.m_menuMiddle2Btn);
    auto& department = *screen.m_showLocationTableView;
    // My department starts from its own root, so the path has to be walked again although the tree
    // already stands in the same department.
    walkInto(department, { "技术中心", "研发部" });
    tapRow(department, "王五");
    // The row chosen in the tree is chosen here too, and toggles out.
    tapRow(department, "李四");
    // The second tap on the same person, this time in another list, takes him out, because the
    // entry is looked up in the shared selection.
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "王五" }));

    // The results: persons toggle, a department opens.
    server.script("GET", kSearch,
        { testserver::Response::json(jsonAnswer(R"({"result_code":0,"desc":"ok","result":{"contacts":)"
            + jsonList({ jsonNode("1101", "depart", "研发部"), jsonNode("10003", "person", "赵六") })
            + R"(,"pager":{"cur_page":1,"total_count":2,"total_pages":1}}})")) });
    ui::Driver::typeText(screen.m_searchBar->m_searchBar->textField(), "");
    search("赵");
    auto& results = *screen.m_searchBar->m_searchResultTableView;
    // The result list of the search writes into the same selection object as the two sources.
    EXPECT_EQ(results.m_selectContactsPhoneNoArray, screen.m_selectContactOrTeamArray);
    tapRow(results, "赵六");
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "王五", "赵六" }));
    tapRow(results, "研发部");
    // Unchanged, because a department among the results is opened and not chosen. Its members load
    // next, which is why the list is settled again before it is read.
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "王五", "赵六" }));
    ASSERT_TRUE(settle(results));
    ASSERT_FALSE(results.m_dataList.empty());
    // The last entry of m_dataList is the level just opened, here the department with the id from
    // the scripted answer.
    EXPECT_EQ(results.m_dataList.back()->contact_id(), "1101");
    EXPECT_EQ(pathTitles(results).back(), "研发部>");
    tapRow(results, "李四");
    // New choices go to the end, so a person who was taken out earlier comes back in last place.
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "王五", "赵六", "李四" }));
}

TEST_F(PickerTest, WithoutTheDirectoryStructureMyDepartmentListsItsPeopleAndTeams)
{
    // Set before opening, because the picker reads it while building its enterprise page.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(true), Picker::kDomainEnterKey);
    auto& screen = open();
    // Instead of the tree there is one picture, 246 by 17 points, centred by halving the space
    // left over. In a container 320 wide that gives x = (320 - 246) / 2 = 37.
    EXPECT_EQ(screen.m_showTableView, nullptr);
    ASSERT_EQ(screen.m_enterPriseView->subviews().size(), 1u);
    auto* tip = dynamic_cast<ui::ImageView*>(screen.m_enterPriseView->subviews().front().get());
    ASSERT_NE(tip, nullptr);
    const Rect container = screen.m_enterPriseView->frame();
    EXPECT_EQ(tip->frame(), (Rect { (container.width() - 246) / 2, (container.height() - 17) / 2, 246, 17 }));
    EXPECT_EQ(tip->image(), SkinManager::getImageWithName(Picker::kTipImage));
    // Switching pages has no tree to stop.
    ui::Driver::tapView(*screen.m_groupBtn);
    // Leaving and returning to the contacts page must cope with the missing tree, whose pointer is
    // null here.
    ui::Driver::tapView(*screen.m_contactBtn);

    ui::Driver::tapView(*screen.m_menuMiddle2Btn);
    auto& department = *screen.m_showLocationTableView;
    EXPECT_EQ(department.m_contactShowTableViewTypes, ContactsShowTableView::MyDepartment);
    EXPECT_TRUE(department.isInProjectTeam);
    // With the directory structure this flag is false for my department. It is true here and on
    // the team page, the lists whose type-2 rows are toggled and not opened.
    EXPECT_TRUE(department.isShoutCutProjectTeam);
    // This list shows an overlay while it loads, so the rows are tapped only after it has gone.
    ASSERT_TRUE(test::pumpUntil([&] { return !overlayShown(department); }));
    ui::ScreenDriver::settle();
    tapRow(department, "李四");
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "李四" }));
    // A type-2 entry listed there toggles as well.
    const auto group = node("g1", ContactEntityData::Department, "研发部");
    department.m_dataSourceDicMapping[ContactsShowTableView::kDepartKey] = { group };
    // The rows were replaced behind the table's back, so it has to reload before the tap can find
    // the new one.
    department.m_contactsTableView->reloadData();
    // Section 0 is the department section, whose rows were just set.
    tap(department, { 0, 0 });
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "李四", "研发部" }));
}

// Of the seven rows four remain. A missing, empty or non-text id drops the row. A missing name
// becomes empty, a missing or unreadable count becomes 0, and 99999999999, too large for an int,
// is held at INT_MAX.
TEST_F(PickerTest, TeamRowsLeaveOutRowsWithoutAnIdAndDefaultNameAndCount)
{
    using D = platform::Dictionary;
    const std::vector<D> groups {
        D { { "group_id", "t1" }, { "group_name", "周报组" }, { "group_member_count", "5" } },
        D { { "group_name", "无编号" }, { "group_member_count", "3" } },
        D { { "group_id", "" }, { "group_name", "空编号" } },
        D { { "group_id", "t2" } },
        D { { "group_id", "t3" }, { "group_name", "大组" }, { "group_member_count", "99999999999" } },
        D { { "group_id", "t4" }, { "group_name", "坏数" }, { "group_member_count", "abc" } },
        D { { "group_id", platform::Value(7) }, { "group_name", "数字编号" } },
    };
    const auto rows = Picker::projectTeamRows(groups);
    struct Expected {
        std::string id;
        std::string name;
        int count;
    };
    const std::vector<Expected> expected {
        { "t1", "周报组", 5 }, { "t2", "", 0 }, { "t3", "大组", INT_MAX }, { "t4", "坏数", 0 },
    };
    // Must hold before the loop, which reads both lists by the same index.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->type(), ContactEntityData::Department);
        EXPECT_EQ(rows[i]->contact_id(), expected[i].id);
        EXPECT_EQ(rows[i]->name(), expected[i].name);
        // The member count of a team travels in the field that holds the number of children.
        EXPECT_EQ(rows[i]->sub_children_self(), expected[i].count);
    }
}

TEST_F(PickerTest, TeamPageHidesTheSearchAndTogglesTeamsInTheSameList)
{
    // The dates decide the order on the page, newest first. The team without an id has the latest
    // date and would head the list if it were not left out.
    addTeam("t1", "周报组", "5", "2026-01-02");
    addTeam("", "无编号", "3", "2026-01-03");
    addTeam("t2", "发布组", "", "2026-01-01");
    auto& screen = open();
    ui::Driver::tapView(*screen.m_groupBtn);
    EXPECT_EQ(screen.m_selectedMenuItemIndex(), Picker::TeamsPage);
    EXPECT_TRUE(screen.m_searchBar->isHidden());
    EXPECT_TRUE(screen.m_contactView->isHidden());
    ASSERT_NE(screen.m_groupView, nullptr);
    // With the search bar hidden the page starts right under the navigation bar and is 460 - 44 -
    // 48 = 368 high, 40 more than the contact area.
    EXPECT_EQ(screen.m_groupView->frame(), (Rect { 0, 44, 320, 460 - 44 - 48 }));
    EXPECT_EQ(screen.m_contactBtn->imageForState(ui::Normal), SkinManager::getImageWithName(Picker::kContactsImage));
    EXPECT_EQ(screen.m_groupBtn->imageForState(ui::Normal), SkinManager::getImageWithName(Picker::kTeamsImageDown));
    auto& teams = *screen.m_groupTableView;
    EXPECT_TRUE(teams.isShoutCutProjectTeam);
    EXPECT_EQ(namesOf(teams.m_contactsDataArray), (std::vector<std::string> { "周报组", "发布组" }));
    EXPECT_EQ(*teams.m_locationContactsDataArray, teams.m_contactsDataArray);
    // Opening the team page also hands its teams to the search as local entries, which matters for
    // the search made later in this test.
    EXPECT_EQ(screen.m_searchBar->m_searchResultTableView->m_locationContactsDataArray, teams.m_locationContactsDataArray);

    tapRow(teams, "发布组");
    tapRow(teams, "周报组");
    tapRow(teams, "发布组");
    // The team tapped twice is out again, and the one tapped once remains.
    EXPECT_EQ(names(screen.m_selectContactOrTeamArray), (std::vector<std::string> { "周报组" }));

    // Back on the contacts page the search bar shows and the team page goes.
    const auto page = screen.m_groupView;
    ui::Driver::tapView(*screen.m_contactBtn);
    EXPECT_FALSE(screen.m_searchBar->isHidden());
    EXPECT_FALSE(screen.m_contactView->isHidden());
    EXPECT_EQ(screen.m_searchBar->m_searchBarCommonViewTypes(), 1u);
    // The page is thrown away on leaving; the local pointer taken before is what still keeps it
    // for the check of its superview.
    EXPECT_EQ(screen.m_groupView, nullptr);
    EXPECT_EQ(page->superview(), nullptr);
    EXPECT_EQ(screen.m_contactBtn->imageForState(ui::Normal), SkinManager::getImageWithName(Picker::kContactsImageDown));

    // The search still lists only the server's entries, though its local
    // list now holds the teams.
    ui::Driver::typeText(screen.m_searchBar->m_searchBar->textField(), "");
    search("周");
    auto& results = *screen.m_searchBar->m_searchResultTableView;
    EXPECT_TRUE(results.localSearchData.empty());
    // No local section appears, so the teams held by the search do not show up among the results.
    EXPECT_EQ(std::count(results.m_firstWordKeys.begin(), results.m_firstWordKeys.end(), ContactsShowTableView::kLocalKey), 0);

    // Chosen again, the team page is read anew from the table.
    ui::Driver::tapView(*screen.m_searchBar->m_searchBar->cancelButton());
    // Added after the page was first shown and with the newest date, so it has to come first if
    // the table is really read again.
    addTeam("t3", "新组", "1", "2026-01-05");
    ui::Driver::tapView(*screen.m_groupBtn);
    EXPECT_EQ(namesOf(screen.m_groupTableView->m_contactsDataArray),
        (std::vector<std::string> { "新组", "周报组", "发布组" }));
}

TEST_F(PickerTest, SearchHidesAndShowsTheContactsAreaTabBarMakingTheArea)
{
    // Makes sure that no area exists, so the one found afterwards can only come from the search.
    ContactRootViewController::attemptDealloc();
    auto& screen = open();
    // Typing nothing just focuses the field, which is enough to begin editing and hide the tab
    // bar.
    ui::Driver::typeText(screen.m_searchBar->m_searchBar->textField(), "");
    // The area the search made is the one that now marks its bar hidden.
    auto area = ContactRootViewController::shareController();
    // A newly made area does not have its bar hidden, so the flag shows that this object was there
    // when editing began.
    EXPECT_TRUE(area->isHiddenTabBar());
    // Member selection keeps the picker's own bar in place.
    EXPECT_EQ(screen.navigationView()->frame().y(), 0);
    ui::Driver::tapView(*screen.m_searchBar->m_searchBar->cancelButton());
    EXPECT_FALSE(area->isHiddenTabBar());
    // Cancelling shows the bar of the same area again and does not replace it.
    EXPECT_EQ(ContactRootViewController::shareController(), area);
}

TEST_F(PickerTest, MemoryWarningDropsTheViewsAndKeepsTheSelection)
{
    addTeam("t1", "周报组", "5", "2026-01-02");
    auto& screen = open();
    ui::Driver::tapView(*screen.m_groupBtn);
    tapRow(*screen.m_groupTableView, "周报组");
    // A second reference to the selection, used to check that the object itself, not a copy,
    // survives the loss of the views.
    const auto selection = screen.m_selectContactOrTeamArray;

    // Out of sight under another screen, the views go.
    navigation->pushViewController(std::make_shared<RootViewController>(), false);
    ui::ScreenDriver::settle();
    ui::ViewController::broadcastMemoryWarning();
    EXPECT_FALSE(screen.isViewLoaded());
    // These members have to be cleared along with the view, or they would keep the old subviews
    // alive and stand beside the ones built later.
    EXPECT_EQ(screen.m_searchBar, nullptr);
    EXPECT_EQ(screen.m_groupView, nullptr);
    EXPECT_EQ(screen.m_groupTableView, nullptr);
    EXPECT_EQ(screen.m_contactView, nullptr);
    EXPECT_EQ(screen.m_showTableView, nullptr);

    // Shown again: the contacts page, the same selection everywhere.
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    ASSERT_TRUE(screen.isViewLoaded());
    // The picker was on the team page before the warning. A rebuilt view starts on the contacts
    // page with the enterprise source, so only the selection is carried over.
    EXPECT_EQ(screen.m_selectedMenuItemIndex(), Picker::ContactsPage);
    EXPECT_EQ(screen.m_selectedContactMenuItemIndex(), Picker::EnterpriseSource);
    EXPECT_FALSE(screen.m_searchBar->isHidden());
    EXPECT_TRUE(ui::Driver::isVisible(*screen.m_showTableView));
    EXPECT_EQ(screen.m_selectContactOrTeamArray, selection);
    EXPECT_EQ(names(selection), (std::vector<std::string> { "周报组" }));
    // The rebuilt lists are joined to the old selection again; with a list of their own, later
    // toggles would not reach the confirmed choice.
    EXPECT_EQ(screen.m_showTableView->m_selectContactsPhoneNoArray, selection);
    EXPECT_EQ(screen.m_searchBar->m_searchResultTableView->m_selectContactsPhoneNoArray, selection);
    // The new tree began loading when the picker was shown again, so it is settled before TearDown
    // takes the screen apart.
    ASSERT_TRUE(settle(*screen.m_showTableView));
}

TEST_F(PickerTest, RegisteredByClassNameWithAnEmptySelection)
{
    Picker::registerScreen();
    // The registry makes the screen by name and passes no recipients, so the picker has to create
    // its selection itself: empty, but not null.
    auto made = std::dynamic_pointer_cast<Picker>(ui::ScreenRegistry::create(Picker::kClassName));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->m_selectContactOrTeamArray->empty());
}

} // namespace
