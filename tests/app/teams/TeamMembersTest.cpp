/*
 * Drives the member selection, member list and team management screens in a window, against a test
 * server and the local team tables, and checks what they show, send and store. A test fills the
 * tables with storeTeamRows, shows a screen with push, manageOverChat or openFromNewTeam, and
 * triggers an action that may go out as a request to a routed path. The helper answered then runs
 * the loop until the notification is recorded and no command is left, after which widgets, toasts
 * and tables are read. Routes have to be in place before the action that sends. The navigation
 * controller, the recorded answers and the toasts are shared state, so tests that loop over cases
 * reset or count them between rounds.
 */
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/shell/UserInfo.h"
#include "app/teams/AddGroupViewController.h"
#include "app/teams/ProjectMembersViewController.h"
#include "app/teams/ProjectTeamViewController.h"
#include "app/teams/SelectMemberViewController.h"
#include "app/teams/TeamInfoViewController.h"
#include "app/teams/TeamManageViewController.h"
#include "app/teams/TeamMemberScreens.h"
#include "foundation/ravo_log.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/app/teams/TeamScreenFixture.h"
#include "tests/server/Codec.h"

#include <gtest/gtest.h>

namespace membertest {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;
using ui::ScreenDriver;

constexpr const char* kUpdatePath = "/group/group_update.json";
constexpr const char* kDeletePath = "/group/group_del.json";
constexpr const char* kPersonPath = "/contacts/person_detail.json";
// The same id as the numeric group_id 41 in updateAnswer, so an answer is applied to the rows
// stored under this text.
constexpr const char* kTeam = "41";

// A member as the tables store it and as updateAnswer reports it. The answer takes id, name and
// workState from here; its phone is fixed and its id_code is "E" plus the id, so idCode and phone
// matter for stored rows alone.
struct Row {
    std::string id;
    std::string name;
    // State "1" shows no badge, so a row that doesn't set it looks plain.
    std::string workState { "1" };
    std::string idCode { "" };
    // Filled by default because the directory is asked by phone when idCode is empty.
    std::string phone { "13800000000" };
};

// Asks the reachability stand-in, as the application does.
class NetworkDelegate : public apptest::RecordingAppDelegate {
public:
    // Tests go offline by changing the Reachability status, with no flag to set on the delegate.
    bool checkNetworkIsOK() override { return checkNewWork(false); }
};

// Builds the JSON array the screens send as group_member. It is compared as text, so order and
// spacing count: u42 and 11 give ["u42","11"], and an empty list gives []. Ids are not escaped.
std::string memberIds(const std::vector<std::string>& ids)
{
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        out += (i ? "," : "") + std::string("\"") + ids[i] + "\"";
    return out + "]";
}

// An update answer: the whole team, members under "members" with "user_id".
testserver::Response updateAnswer(const std::string& name, const std::vector<Row>& rows)
{
    // Objects are joined by a comma as soon as the text is no longer empty, so no rows leave an
    // empty array in the answer.
    std::string members;
    for (const Row& r : rows)
        members += (members.empty() ? "" : ",") + std::string(R"({"id":")") + r.id + R"(","name":")" + r.name
            + R"(","main_phone":"139","department":"市场部","station":"经理","wrok_state":")" + r.workState
            + R"(","email":"x@example.com","id_code":"E)" + r.id + R"("})";
    // The creator is fixed to u42 and the owner to 1, so tests that apply this answer store a team
    // created by u42. The name goes in unescaped: "B&C" is fine, a quote would break the JSON.
    return answer(0, R"({"group_id":41,"group_member_count":)" + std::to_string(rows.size())
                         + R"(,"create_time":1,"owner":1,"group_name":")" + name
                         + R"(","create_user":"u42","group_member":[)" + members + "]}");
}

// Adds the team tables, the navigation stack and the answer recorder that the member list and
// management tests share; SelectMemberTest builds on it.
class TeamMembersTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the delegate put in below is the one left in place when
        // the test starts.
        TeamScreenTest::SetUp();
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(server.publicKeyBase64(), "rsakey");
        // Starts outside the domain, where the selection shows its browser. The layout test
        // switches this value itself.
        defaults.setObjectForKey(platform::Value(false), "kDomainEnter");
        delegate = std::make_shared<NetworkDelegate>();
        ui::Application::shared().setDelegate(delegate);
        registerMemberScreens();
    }

    void TearDown() override
    {
        // The factories are set on the classes, not on an object, so they would outlive this test
        // if they were not emptied here.
        AddGroupViewController::setMemberSelectionFactory({});
        TeamInfoViewController::setTeamScreenFactory(TeamInfoViewController::kProjectMembersScreen, nullptr);
        TeamInfoViewController::setTeamScreenFactory(TeamInfoViewController::kTeamManageScreen, nullptr);
        // The screens leave the window before the base tear-down runs the loop, so a late answer
        // finds none of them on show.
        ui::ViewController::setRootViewController(*window, nullptr);
        // The adapter is the callback of a directory request still under way:
        // it goes once the team fixture has let that answer in and deleted
        // the commands.
        TeamScreenTest::TearDown();
        ContactsAdapter::resetForTesting();
    }

    // Writes one team row and a row for each member, taking the member count from the list.
    // Nothing is cleared first: a test that stores the team again deletes both tables before.
    // Owner "1" gives the management buttons, "0" hides them.
    static void storeTeamRows(const std::string& createUser, const std::string& owner, const std::vector<Row>& rows,
                              const std::string& name = "A")
    {
        Store::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            kTeam, name, createUser, "1", std::to_string(rows.size()), owner, "0", "", "");
        for (const Row& r : rows)
            Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                kTeam, r.id, r.name, "研发部", "工程师", r.workState, r.phone, "m@example.com", r.idCode);
    }

    // The team's chat with its management screen pushed over it.
    std::pair<std::shared_ptr<TeamInfoViewController>, std::shared_ptr<TeamManageViewController>> manageOverChat()
    {
        // The chat is created here and returned as well, because tests read its title after an
        // action on the management screen above it.
        auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, "A");
        // The plain controller at the bottom takes the place of the team list, so the chat is
        // itself a pushed screen that can be popped.
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ScreenDriver::show(*window, navigation);
        navigation->pushViewController(chat, false);
        auto screen = TeamManageViewController::initWithGroupIDGroupName(kTeam, "A");
        navigation->pushViewController(screen, false);
        ScreenDriver::settle();
        return { chat, screen };
    }

    // A plain root standing for the team list, with `screen` pushed on it.
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen)
    {
        // Each call replaces the navigation controller. A screen pushed earlier then lives on only
        // through the pointer its caller kept.
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ScreenDriver::show(*window, navigation);
        navigation->pushViewController(screen, false);
        ScreenDriver::settle();
        return screen;
    }

    // Serves both a screen's allMembers and rows read from the tables, since both carry the id
    // under "member_id". Order is kept, so comparisons check the sorting too.
    static std::vector<std::string> memberIdsOf(const std::vector<platform::Dictionary>& rows)
    {
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(userInfoText(row, "member_id"));
        return out;
    }

    template <class View>
    static View* tagged(ui::TableView& table, int row, int tag)
    {
        // Looks in section 0. The result is null when the table gives no cell, when no view has
        // the tag, or when that view is of another type, so callers assert on it before use.
        ui::TableViewCell* cell = table.cellForRowAtIndexPath({ 0, row });
        return cell ? dynamic_cast<View*>(cell->viewWithTag(tag)) : nullptr;
    }

    // Runs the loop until `count` answers of `name` were posted and no
    // request is under way.
    bool answered(const char* name, std::size_t count)
    {
        // The count runs from the start of the test, as the recorder is not emptied: the second
        // answer is awaited with 2, not with 1 again.
        return test::pumpUntil([&] {
            std::size_t seen = 0;
            for (const auto& post : answers.posts)
                seen += post.name == name;
            // A posted answer is not enough. The command has to be gone too, so that no request is
            // still running when the checks start.
            return seen >= count && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }
    bool waitForUpdate(std::size_t count) { return answered(ProjectTeamAdapter::kUpdateGroupNotification, count); }

    // Keeps the stack alive for the test and gives access to the screen on top.
    std::shared_ptr<ui::NavigationController> navigation;
    // Records these three notifications. Waiting through answered for a name that is not listed
    // here could not succeed.
    test::PostRecorder answers { { ProjectTeamAdapter::kUpdateGroupNotification,
                                   ProjectTeamAdapter::kDisbandTeamNotification,
                                   ContactsAdapter::kPersonDetailNotification } };
};

// Member selection.

class SelectMemberTest : public TeamMembersTest {
protected:
    // The new-team screen with `members` handed back to it, and the
    // selection opened from its add button.
    SelectMemberViewController* openFromNewTeam(const std::vector<std::pair<std::string, std::string>>& members)
    {
        // Replaces the caller screen of an earlier round. The selection returned at the end is a
        // borrowed pointer, not to be used once that screen has been dismissed.
        newTeam = AddGroupViewController::init();
        ScreenDriver::show(*window, newTeam);
        // Without members the caller's selectArray stays unset instead of holding an empty list;
        // the Done test tells the two apart.
        if (!members.empty()) {
            ContactEntityList list;
            for (const auto& [id, name] : members)
                list.push_back(ContactEntityData::initWithDict(
                    platform::Dictionary { { "member_id", id }, { "member_name", name } }));
            newTeam->setSelectArray(std::move(list));
            // Draws the chips for the list just set, so chipTitles has something to read before
            // any choice is made.
            newTeam->showScrollView();
        }
        newTeam->addButtonAction();
        ScreenDriver::settle();
        return presentedSelection(*newTeam);
    }

    static SelectMemberViewController* presentedSelection(ui::ViewController& caller)
    {
        // The selection is presented inside a navigation controller of its own, so it is found at
        // the bottom of that stack and not as the presented screen itself. Null means that no
        // selection is open, which tests also use as an expected result.
        auto* presented = dynamic_cast<ui::NavigationController*>(ScreenDriver::presentedScreen(caller));
        if (!presented || ScreenDriver::navigationStack(*presented).empty())
            return nullptr;
        return dynamic_cast<SelectMemberViewController*>(ScreenDriver::navigationStack(*presented).front());
    }

    // Each call makes a new entity. Lists of entities compare by pointer, so two persons with the
    // same id are not equal.
    static std::shared_ptr<ContactEntityData> person(const std::string& id, const std::string& name)
    {
        return ContactEntityData::initWithDict(platform::Dictionary { { "member_id", id }, { "member_name", name } });
    }

    static Texts chipTitles(AddGroupViewController& screen)
    {
        Texts out;
        // Chips carry consecutive tags from kFirstChipTag on. Reading stops at the first tag
        // without a button, so a chip after a gap would not be reported.
        for (int i = 0;; ++i) {
            auto* chip = dynamic_cast<ui::Button*>(screen.scroll_View->viewWithTag(AddGroupViewController::kFirstChipTag + i));
            if (!chip)
                return out;
            out.push_back(chip->titleForState(ui::Normal));
        }
    }

    // Owns the screen that opened the selection; the raw selection pointers depend on it.
    std::shared_ptr<AddGroupViewController> newTeam;
};

// The comparison with the starting list comes before the check for an empty choice. Nothing to
// nothing is therefore "no change", while 11 to nothing differs and gets the "nobody selected"
// toast. Swapping 11 and 12 leaves the same set, so order alone is no change.
TEST_F(SelectMemberTest, DoneComparesTheChoicesAsSetsBeforeAskingForOne)
{
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> start;
        std::function<void(ContactEntityList&)> choose;
        const char* toast; // nothing: the choice is handed back
    };
    const Case cases[] = {
        { "no members, nothing chosen", {}, [](ContactEntityList&) {}, "当前无修改！" },
        { "the same people in another order", { { "11", "王伟" }, { "12", "李娜" } },
          [](ContactEntityList& l) { std::swap(l[0], l[1]); }, "当前无修改！" },
        { "everyone taken out", { { "11", "王伟" } }, [](ContactEntityList& l) { l.clear(); }, "您没有选择联系人！" },
        { "one more chosen", { { "11", "王伟" } },
          [](ContactEntityList& l) { l.push_back(person("13", "赵敏")); }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The checks read the first toast and the whole list, so toasts of the round before must
        // be gone.
        toasts.clear();
        SelectMemberViewController* selection = openFromNewTeam(c.start);
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->controllerType, SelectMemberViewController::NewTeam);
        EXPECT_EQ(selection->navigationTitleLabel->text(), "选择成员");
        // Edits the selection's list in place, as the directory views do, which hold the same list
        // object.
        c.choose(*selection->selectArray);
        // Copied before Done, because the selection may no longer exist when the result is
        // compared.
        const ContactEntityList chosen = *selection->selectArray;
        selection->rightButtonAction();
        ScreenDriver::settle();
        if (c.toast) {
            EXPECT_EQ(toastTexts(), Texts { c.toast });
            EXPECT_EQ(toasts.front().edge, Utility::Toast::Edge::Top);
            EXPECT_EQ(presentedSelection(*newTeam), selection) << "the screen stays";
            EXPECT_EQ(newTeam->selectArray.has_value(), !c.start.empty()) << "nothing handed back";
        } else {
            EXPECT_TRUE(toasts.empty());
            EXPECT_EQ(ScreenDriver::presentedScreen(*newTeam), nullptr);
            ASSERT_TRUE(newTeam->selectArray);
            EXPECT_EQ(*newTeam->selectArray, chosen) << "the same entities, in the order chosen";
            EXPECT_EQ(chipTitles(*newTeam), (Texts { "王伟", "赵敏" }));
        }
        // For a new team the choice stays on the device: neither outcome sends an update.
        EXPECT_EQ(requestsTo(kUpdatePath), 0u);
        // Takes the old screens out of the window before the next round replaces newTeam.
        ui::ViewController::setRootViewController(*window, nullptr);
    }
}

TEST_F(SelectMemberTest, CancelLeavesTheCallersListAndOfflineDoneOnlyToasts)
{
    SelectMemberViewController* selection = openFromNewTeam({ { "11", "王伟" } });
    ASSERT_NE(selection, nullptr);
    // A copy, so a change made to the caller's own list would show up in the comparisons below.
    const ContactEntityList before = *newTeam->selectArray;
    // Puts 13 in and takes 11 out. The choice is then neither empty nor equal to the start, so
    // online it would be handed back, and the network alone holds it.
    selection->selectArray->push_back(person("13", "赵敏"));
    selection->selectArray->erase(selection->selectArray->begin());

    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    selection->rightButtonAction();
    ScreenDriver::settle();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, platform::Bundle::localizedString("CVNET_ERROR_MESSAGE"));
    EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
    EXPECT_EQ(presentedSelection(*newTeam), selection);
    EXPECT_EQ(*newTeam->selectArray, before);

    // Still offline: leaving the selection needs no network.
    selection->leftButtonAction();
    ScreenDriver::settle();
    EXPECT_EQ(ScreenDriver::presentedScreen(*newTeam), nullptr);
    EXPECT_EQ(*newTeam->selectArray, before);
    // The chips still show 11 and not 13, so neither the list nor its drawing took over the edit.
    EXPECT_EQ(chipTitles(*newTeam), Texts { "王伟" });
}

TEST_F(SelectMemberTest, TheManagersChoiceIsSentAsTheTeamsWholeList)
{
    storeTeamRows("u42", "1", { { "u42", "阿明" }, { "11", "李娜" }, { "12", "王伟" } });
    // The answer names u42 alone while the tables hold three members, so the last check can tell
    // the answer's list from the stored one.
    server.route("POST", kUpdatePath, updateAnswer("A", { { "u42", "阿明" } }));
    auto manage = push(TeamManageViewController::initWithGroupIDGroupName(kTeam, "A"));
    manage->addMemberButtonAction();
    ScreenDriver::settle();
    SelectMemberViewController* selection = presentedSelection(*manage);
    ASSERT_NE(selection, nullptr);
    // Opened from the management screen the selection has another type than from a new team, and
    // its Done sends an update instead of handing the list back.
    EXPECT_EQ(selection->controllerType, SelectMemberViewController::ManageTeam);
    std::vector<std::string> start;
    for (const auto& entity : *selection->selectArray)
        start.push_back(entity->contact_id().value_or(""));
    // The selection starts from the team's present members, in the order in which the management
    // screen lists them.
    EXPECT_EQ(start, (std::vector<std::string> { "u42", "11", "12" }));

    // The directory views never take the user out: he stays alone.
    selection->selectArray->resize(1);
    selection->rightButtonAction();
    ASSERT_TRUE(waitForUpdate(1));
    ScreenDriver::settle();
    const auto sent = server.lastRequestTo(kUpdatePath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->formValue("group_id"), "41");
    // A change of members leaves the name empty in the request.
    EXPECT_EQ(sent->formValue("group_name"), "");
    // What is sent is the list that remains, not the difference: taking out 11 and 12 sends
    // ["u42"].
    EXPECT_EQ(sent->formValue("group_member"), memberIds({ "u42" }));
    EXPECT_EQ(ScreenDriver::presentedScreen(*manage), nullptr);
    // The management screen takes the answer.
    EXPECT_EQ(memberIdsOf(manage->allMembers), std::vector<std::string> { "u42" });
}

TEST_F(SelectMemberTest, AfterARenameTheReturnKeyPutsTheKeyboardAwayAndTheAddButtonTakesTaps)
{
    // Enough members that the bar under the list lies where the keyboard is.
    const std::vector<Row> team { { "u42", "阿明" }, { "11", "李娜" }, { "12", "王伟" }, { "13", "赵敏" } };
    storeTeamRows("u42", "1", team);
    server.route("POST", kUpdatePath, updateAnswer("B", team));
    auto manage = push(TeamManageViewController::initWithGroupIDGroupName(kTeam, "A"));
    // The first tap opens the field for editing and focuses it; the second, after the text is set,
    // saves.
    ui::Driver::tapView(*manage->editeButton);
    ASSERT_TRUE(manage->textField->isFirstResponder());
    manage->textField->setText("B");
    ui::Driver::tapView(*manage->editeButton);
    ASSERT_TRUE(waitForUpdate(1));
    ScreenDriver::settle();
    EXPECT_EQ(manage->editeButton->titleForState(ui::Normal), "编辑");

    // The screen leaves the keyboard up, over the add button.
    ASSERT_TRUE(ui::Keyboard::isVisible());
    // Converted to the window's coordinates, so that it can be compared with the keyboard's frame.
    const ui::Rect button = manage->addButton->convertRectToView(manage->addButton->bounds(), nullptr);
    // Without this overlap the tap below would reach the button and the test would prove nothing
    // about the keyboard.
    ASSERT_TRUE(ui::Keyboard::frame().contains(button.center())) << "the case needs the button under the keyboard";
    ui::Driver::tapView(*manage->addButton);
    ScreenDriver::settle();
    EXPECT_EQ(presentedSelection(*manage), nullptr);

    // The return key puts it away; the button then takes the tap.
    ui::Driver::typeText(*manage->textField, "\n");
    ScreenDriver::settle();
    EXPECT_FALSE(manage->textField->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_EQ(manage->textField->text(), "B");
    // One request from the rename and none from the return key, which ends editing without saving
    // again.
    EXPECT_EQ(requestsTo(kUpdatePath), 1u);
    ui::Driver::tapView(*manage->addButton);
    ScreenDriver::settle();
    EXPECT_NE(presentedSelection(*manage), nullptr);
}

TEST_F(SelectMemberTest, InTheDomainOnlyTheSearchBarAndItsHintShow)
{
    for (bool domain : { false, true }) {
        SCOPED_TRACE(domain);
        // Has to be set before the selection is opened, as it decides which views are built.
        platform::UserDefaults::standard().setObjectForKey(platform::Value(domain), "kDomainEnter");
        SelectMemberViewController* selection = openFromNewTeam({});
        ASSERT_NE(selection, nullptr);
        ASSERT_TRUE(selection->searchBar);
        // The bar covers 44 to 88, and the browser follows from 88 with a height of 372, which
        // ends at 460.
        EXPECT_EQ(selection->searchBar->frame(), (ui::Rect { 0, 44, 320, 44 }));
        // Search results and browser hold the very list that Done reads, so a pick in either one
        // counts without being copied across.
        EXPECT_EQ(selection->searchBar->m_searchResultTableView->m_selectContactsPhoneNoArray, selection->selectArray);
        EXPECT_TRUE(selection->searchBar->m_searchResultTableView->isInProjectTeam);
        EXPECT_EQ(selection->view()->subviews().back(), selection->searchBar) << "the bar lies on top";
        if (domain) {
            EXPECT_EQ(selection->browser, nullptr);
            ASSERT_TRUE(selection->hintLabel);
            EXPECT_EQ(selection->hintLabel->text(), "通 过 搜 索 添 加 联 系 人");
            // Centred across the 320 points: 37 + 246 + 37. Its middle lies at 231.5 + 8.5 = 240.
            EXPECT_EQ(selection->hintLabel->frame(), (ui::Rect { 37, 231.5, 246, 17 }));
        } else {
            ASSERT_TRUE(selection->browser);
            EXPECT_EQ(selection->hintLabel, nullptr);
            EXPECT_EQ(selection->browser->frame(), (ui::Rect { 0, 88, 320, 372 }));
            EXPECT_EQ(selection->browser->m_selectContactsPhoneNoArray, selection->selectArray);
            EXPECT_TRUE(selection->browser->isInProjectTeam);
        }
        ui::ViewController::setRootViewController(*window, nullptr);
    }
}

// Team members.

TEST_F(TeamMembersTest, TheCreatorMovesToTheTopWithTheIconAndTheOthersKeepTheirOrder)
{
    struct Case {
        const char* label;
        std::string creator;
        // The creator is moved, not swapped: with 6 as creator the others slide down to 6, 1, 2,
        // 3, 4, 5, where a swap would give 6, 2, 3, 4, 5, 1. A creator who is no member, such as
        // 99, changes nothing.
        std::vector<std::string> order;
        bool icon;
    };
    const std::vector<Row> rows { { "1", "阿明" }, { "2", "白雪" }, { "3", "陈晨" },
                                  { "4", "丁一" }, { "5", "方芳" }, { "6", "高山" } };
    const Case cases[] = {
        { "creator sorted sixth", "6", { "6", "1", "2", "3", "4", "5" }, true },
        { "creator already first", "1", { "1", "2", "3", "4", "5", "6" }, true },
        { "creator no member", "99", { "1", "2", "3", "4", "5", "6" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        storeTeamRows(c.creator, "1", rows);
        auto screen = push(ProjectMembersViewController::initWithGroupIDGroupName(kTeam, "A"));
        EXPECT_EQ(memberIdsOf(screen->allMembers), c.order);
        // The title is the team name and the member count in full-width brackets.
        EXPECT_EQ(screen->navigationTitleLabel->text(), "A（6）");
        // The icon view is present in the cell even when not shown, so the test looks at its
        // hidden state and not at whether it exists.
        auto* icon = tagged<ui::ImageView>(*screen->tableV, 0, ProjectMembersViewController::kCreatorIconTag);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(!icon->isHidden(), c.icon);
        // The second row never belongs to the creator here, so its icon stays hidden in all three
        // cases.
        auto* second = tagged<ui::ImageView>(*screen->tableV, 1, ProjectMembersViewController::kCreatorIconTag);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->isHidden());
        ui::ViewController::setRootViewController(*window, nullptr);
        // Both tables are emptied because the next round stores the same team id with another
        // creator.
        Store::deleteGroupWithGroup_id(kTeam);
        Store::deleteGroupMembersWithGroup_id(kTeam);
    }
}

TEST_F(TeamMembersTest, RowsShowTheWorkStateBadgeBesideTheName)
{
    // The creator "x" is not a member, so no row is moved and row n holds the member with id n +
    // 1.
    storeTeamRows("x", "1",
                  { { "1", "阿", "2" }, { "2", "白", "1" }, { "3", "陈", "7" }, { "4", "丁", "" }, { "5", "方", "6" },
                    { "6", "高高高高高高高高", "3" } });
    auto screen = push(ProjectMembersViewController::initWithGroupIDGroupName(kTeam, "A"));
    struct Case {
        int row;
        const char* badge; // nothing: hidden
    };
    // States 2, 6 and 3 have a badge text. State 1, the unlisted 7 and an empty state hide the
    // badge.
    const Case cases[] = { { 0, "出差" }, { 1, nullptr }, { 2, nullptr }, { 3, nullptr }, { 4, "婚假" }, { 5, "病假" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto* badge = tagged<ui::ImageView>(*screen->tableV, c.row, ProjectMembersViewController::kBadgeTag);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(!badge->isHidden(), c.badge != nullptr);
        auto* text = dynamic_cast<ui::Label*>(badge->viewWithTag(ProjectMembersViewController::kBadgeTextTag));
        ASSERT_NE(text, nullptr);
        if (c.badge) {
            EXPECT_EQ(text->text(), c.badge);
        }
    }
    // A name 75 points wide or wider: badge at 90, icon at 130.
    auto* longBadge = tagged<ui::ImageView>(*screen->tableV, 5, ProjectMembersViewController::kBadgeTag);
    auto* longIcon = tagged<ui::ImageView>(*screen->tableV, 5, ProjectMembersViewController::kCreatorIconTag);
    // The badge ends at 90 + 35 = 125, which leaves 5 points before the icon at 130.
    EXPECT_EQ(longBadge->frame(), (ui::Rect { 90, 6, 35, 20 }));
    EXPECT_EQ(longIcon->frame().x(), 130);
    // A short name: right after it.
    auto* shortBadge = tagged<ui::ImageView>(*screen->tableV, 0, ProjectMembersViewController::kBadgeTag);
    auto* name = tagged<ui::Label>(*screen->tableV, 0, ProjectMembersViewController::kNameTag);
    EXPECT_LT(shortBadge->frame().x(), 90);
    // The badge follows the name's width by 15 points: a name 20 wide puts it at 35. At a width of
    // 75 this gives 90, where the fixed position takes over.
    EXPECT_DOUBLE_EQ(shortBadge->frame().x(), name->frame().width() + 15);

    ui::ViewController::setRootViewController(*window, nullptr);
    Store::deleteGroupMembersWithGroup_id(kTeam);
    Store::deleteGroupWithGroup_id(kTeam);
    // Stored anew with a single member to check the count in the title.
    storeTeamRows("1", "1", { { "1", "阿" } });
    auto one = push(ProjectMembersViewController::initWithGroupIDGroupName(kTeam, "A"));
    EXPECT_EQ(one->navigationTitleLabel->text(), "A（1）");
}

TEST_F(TeamMembersTest, ATapAsksTheDirectoryAndOpensTheColleaguePage)
{
    // The card always describes person 2, whichever row is tapped, so the page can be seen to show
    // the answer and not the row. Success needs both codes at 0, the outer one and the result_code
    // within.
    const std::string card = R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"成功","person":{"person_id":"2",)"
                             R"("id_code":"E2","name":"白雪","department":"研发部"}}})";
    server.route("GET", kPersonPath, testserver::Response::json(card));
    // One row for each way to choose the search key: the idCode if there is one, otherwise the
    // phone, and an empty key when both are empty.
    storeTeamRows("1", "1",
                  { { "1", "阿明", "2", "ming" }, { "2", "白雪", "1", "", "13911112222" }, { "3", "陈晨", "1", "", "" } });
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    // Capturing begins before the screen is made, so that output from loading the rows is caught
    // as well.
    testing::internal::CaptureStdout();
    auto screen = push(ProjectMembersViewController::initWithGroupIDGroupName(kTeam, "A"));

    struct Case {
        int row;
        const char* key;
    };
    const Case cases[] = { { 0, "ming" }, { 1, "13911112222" }, { 2, "" } };
    // Counts the answers expected so far. Inside this test the name hides the recorder of the
    // fixture, which answered still reads.
    std::size_t answers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        platform::Keychain::shared().set("kToken", "Members-Token-" + std::to_string(c.row));
        ScreenDriver::selectRow(*screen->tableV, { 0, c.row });
        // Checked before the loop runs again, while the request is still open; the view has to
        // leave once the answer is in.
        ASSERT_TRUE(screen->m_loadingView && screen->m_loadingView->superview());
        ASSERT_TRUE(answered(ContactsAdapter::kPersonDetailNotification, ++answers));
        ScreenDriver::settle();
        const auto sent = server.lastRequestTo(kPersonPath);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->fieldValue("search_info"), c.key);
        EXPECT_FALSE(screen->m_loadingView->superview());
        auto* page = dynamic_cast<ContactPersonDetailViewController*>(navigation->topViewController());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->d_contactEntityData());
        EXPECT_EQ(page->d_contactEntityData()->contact_id(), "2");
        EXPECT_EQ(page->d_contactEntityData()->name(), "白雪");
        // True when the page carries the detailed person entity and not just the id and name.
        EXPECT_NE(page->d_contactEntityData()->detailAs<ContactPersonEntity>() != nullptr, false);
        // Goes back to the member list, so the next round taps a row there and finds a new page on
        // top.
        navigation->popViewControllerAnimated(false);
        ScreenDriver::settle();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The log is closed before its file is read below.
    ravo_log_shutdown();
    // The rows and the answer name people: the log file has them at DEBUG,
    // standard output nothing of them.
    const std::string log = test::logFileText(logs.path());
    for (const char* label : { "member = ", "member for detail = ", "detail = " }) {
        SCOPED_TRACE(label);
        const std::string line = test::lineHolding(log, label);
        ASSERT_FALSE(line.empty()) << log;
        EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
        EXPECT_EQ(out.find(label), std::string::npos) << out;
    }
    // The state of the first row, stored as "2", reaches the log as its text.
    EXPECT_NE(test::lineHolding(log, "member for detail = ").find("出差"), std::string::npos);
    EXPECT_EQ(out.find("白雪"), std::string::npos) << out;
    EXPECT_EQ(out.find("13911112222"), std::string::npos) << out;
}

TEST_F(TeamMembersTest, ARefusedDetailToastsAndAStrayAnswerChangesNothing)
{
    // The outer code 0 says that the call went through, the inner result_code 1 that nobody was
    // found; the second one decides the toast.
    server.route("GET", kPersonPath,
                 testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":1,"desc":"无此人"}})"));
    storeTeamRows("1", "1", { { "1", "阿明", "1", "ming" } });
    auto screen = push(ProjectMembersViewController::initWithGroupIDGroupName(kTeam, "A"));

    // Another screen's answer while nothing is waited for.
    ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail({ "", "someone" });
    ASSERT_TRUE(answered(ContactsAdapter::kPersonDetailNotification, 1));
    ScreenDriver::settle();
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(navigation->topViewController(), screen.get());

    ScreenDriver::selectRow(*screen->tableV, { 0, 0 });
    // An answer to another screen's request while this one waits: passed by.
    platform::Dictionary others = userInfoTexts({ { "iErrorCode", "0" }, { "RequstResultCode", "1" } });
    // An id moved by 1000 cannot match the one the screen waits for. The contents are a refusal,
    // so a screen that took it would show a toast and drop its loading view.
    setUserInfoText(others, ContactsAdapter::kRequestIdKey, std::to_string(screen->m_personRequest + 1000));
    postUserInfo(ContactsAdapter::kPersonDetailNotification, std::move(others));
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(screen->m_loadingView->superview());
    // Three posts by now: the stray request, the notification posted by hand and the screen's own
    // answer.
    ASSERT_TRUE(answered(ContactsAdapter::kPersonDetailNotification, 3));
    ScreenDriver::settle();
    EXPECT_EQ(toastTexts(), Texts { "没有查找到联系人信息" });
    EXPECT_EQ(navigation->topViewController(), screen.get());
    EXPECT_FALSE(screen->m_loadingView->superview());
}

// Team management.

TEST_F(TeamMembersTest, TheListAndTheBarFollowTheMemberCountAndTheOwner)
{
    std::vector<Row> twenty;
    // Ids 100 to 119, more rows than the table can show at once, so its frame reaches the full
    // height.
    for (int i = 0; i < 20; ++i)
        twenty.push_back({ std::to_string(100 + i), "成员" + std::to_string(i) });
    storeTeamRows("100", "1", twenty);
    auto owner = push(TeamManageViewController::initWithGroupIDGroupName(kTeam, "A"));
    EXPECT_EQ(owner->navigationTitleLabel->text(), "管理项目组");
    // The table runs from 88 to 416 and the bar takes the 44 points below it, down to 460.
    EXPECT_EQ(owner->tableV->frame(), (ui::Rect { 0, 88, 320, 328 }));
    EXPECT_EQ(owner->tabBV->frame(), (ui::Rect { 0, 416, 320, 44 }));
    for (ui::View* button : { static_cast<ui::View*>(owner->editeButton.get()),
                              static_cast<ui::View*>(owner->addButton.get()),
                              static_cast<ui::View*>(owner->disbandButton.get()) })
        EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(owner->textField->text(), "A");

    // Sets the owner value to "0" and keeps 100 as creator, so the change of layout comes from the
    // owner value and not from who created the team.
    Store::updateGroupOwerWithGroup_idGroup_owerCreate_user(kTeam, "0", "100");
    auto member = push(TeamManageViewController::initWithGroupIDGroupName(kTeam, "A"));
    for (ui::View* button : { static_cast<ui::View*>(member->editeButton.get()),
                              static_cast<ui::View*>(member->addButton.get()),
                              static_cast<ui::View*>(member->disbandButton.get()) })
        EXPECT_TRUE(button->isHidden());
    // Without the bar the table takes its 44 points as well: 328 + 44 = 372.
    EXPECT_EQ(member->tableV->frame(), (ui::Rect { 0, 88, 320, 372 }));
}

TEST_F(TeamMembersTest, RenamingSendsTheRawNameAndStoresTheAnswer)
{
    storeTeamRows("u42", "1", { { "11", "李娜" }, { "u42", "阿明" } });
    const auto [chat, screen] = manageOverChat();
    // Stored second, yet listed first: the management screen moves the creator up as the member
    // list does.
    EXPECT_EQ(memberIdsOf(screen->allMembers), (std::vector<std::string> { "u42", "11" }));

    // Empty: a toast, and the field stays in editing.
    screen->editeAction();
    // The button's title tells the mode: this one while editing, "编辑" while viewing. The same
    // action switches between them and saves.
    EXPECT_EQ(screen->editeButton->titleForState(ui::Normal), "保存");
    EXPECT_TRUE(screen->textField->isUserInteractionEnabled());
    screen->textField->setText("");
    screen->editeAction();
    EXPECT_EQ(toastTexts(), Texts { "名称不可为空" });
    EXPECT_EQ(screen->editeButton->titleForState(ui::Normal), "保存");
    EXPECT_TRUE(screen->textField->isUserInteractionEnabled());
    // Unchanged: back to viewing, nothing sent.
    screen->textField->setText("A");
    screen->editeAction();
    EXPECT_EQ(screen->editeButton->titleForState(ui::Normal), "编辑");
    EXPECT_FALSE(screen->textField->isUserInteractionEnabled());
    EXPECT_EQ(requestsTo(kUpdatePath), 0u);

    // The answer swaps 11 for 12, so the later checks can tell the members it brings from those
    // that were sent.
    server.route("POST", kUpdatePath, updateAnswer("B&C", { { "u42", "阿明" }, { "12", "王伟", "2" } }));
    toasts.clear();
    screen->editeAction();
    ui::Driver::typeText(*screen->textField, "&C");
    // Sets the exact text, whatever the typing before it left in the field.
    screen->textField->setText("B&C");
    screen->editeAction();
    EXPECT_TRUE(screen->loadingview);
    ASSERT_TRUE(waitForUpdate(1));
    ScreenDriver::settle();
    auto sent = server.lastRequestTo(kUpdatePath);
    ASSERT_TRUE(sent);
    // The ampersand arrives as part of the value; taken as a separator between form fields it
    // would cut the name to "B".
    EXPECT_EQ(sent->formValue("group_name"), "B&C");
    EXPECT_EQ(sent->formValue("group_member"), memberIds({ "u42", "11" }));
    EXPECT_EQ(toastTexts(), Texts { "项目组修改成功!" });
    EXPECT_FALSE(screen->loadingview);
    EXPECT_EQ(userInfoText(Store::selectGroupWithGroup_id(kTeam).front(), "group_name"), "B&C");
    const auto stored = Store::selectMembersWithGroup_id(kTeam);
    // The stored members are replaced by the answer's and not merged with them: 11 is gone and 12
    // is in.
    EXPECT_EQ(memberIdsOf(stored), (std::vector<std::string> { "u42", "12" }));
    for (const auto& row : stored)
        EXPECT_EQ(userInfoText(row, "group_id"), kTeam);
    EXPECT_EQ(memberIdsOf(screen->allMembers), (std::vector<std::string> { "u42", "12" }));
    EXPECT_EQ(chat->navigationTitleLabel->text(), "B&C");
    // The screen keeps the name it was opened with, even though field, table and chat show the new
    // one. The next save is compared with this old name.
    EXPECT_EQ(screen->group_name, "A");

    // Saving the new name unchanged sends again: the screen still holds A.
    screen->editeAction();
    // The second call saves. "B&C" differs from the "A" the screen holds, so a second request goes
    // out although nothing was typed.
    screen->editeAction();
    ASSERT_TRUE(waitForUpdate(2));
    EXPECT_EQ(requestsTo(kUpdatePath), 2u);
}

// An update answer that names no code reads as done; when it brings no team
// (or a team without members) the name shown, the stored name, the chat's
// title and the stored members stay as they were, or as typed.
TEST_F(TeamMembersTest, AnUpdateAnsweredWithoutATeamKeepsTheNameAndTheMembers)
{
    // The three ways an update is started. Each is run against every reply below, nine rounds in
    // all.
    enum Action { Rename, Removal, Addition };
    struct Case {
        const char* name;
        testserver::Response reply;
    };
    const Case replies[] = {
        { "a null payload", testserver::Response::json(R"({"code":0,"msg":"ok","zumet":null})") },
        { "an empty team", testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"desc":"d","result":{}}})") },
        { "a team without members",
          testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"desc":"d","result":{"group_id":41,"group_name":""}}})") },
    };
    for (const Action action : { Rename, Removal, Addition }) {
        for (const Case& c : replies) {
            SCOPED_TRACE(std::string(c.name) + (action == Rename ? ", rename" : action == Removal ? ", removal" : ", addition"));
            // Starts each round from the same three members, whatever the round before has stored.
            Store::deleteGroupWithGroup_id(kTeam);
            Store::deleteGroupMembersWithGroup_id(kTeam);
            storeTeamRows("u42", "1", { { "u42", "阿明" }, { "11", "李娜" }, { "12", "王伟" } });
            const auto [chat, screen] = manageOverChat();
            server.route("POST", kUpdatePath, c.reply);
            toasts.clear();
            // The recorder still holds the posts of earlier rounds, so this round waits for one
            // more than were there before.
            std::size_t before = 0;
            for (const auto& post : answers.posts)
                before += post.name == ProjectTeamAdapter::kUpdateGroupNotification;
            // A rename leaves the typed name in field, table and chat title, since the reply
            // brings none to replace it. The other two actions keep "A".
            std::string shown = "A";
            if (action == Rename) {
                screen->editeAction();
                screen->textField->setText("B&C");
                screen->editeAction();
                shown = "B&C";
            } else if (action == Removal) {
                // Row 2 is member 12, who must still be in the table after the answer.
                ASSERT_TRUE(ScreenDriver::swipeToDelete(*screen->tableV, { 0, 2 }));
            } else {
                // As the member selection sends an addition: the whole list, no name.
                IProjectTeam::updateGroupRequestStruct request;
                request.group_id = kTeam;
                // 13 is in no table. A reply without members must not lead to its being stored.
                request.group_member = memberIds({ "u42", "11", "12", "13" });
                ProjectTeamAdapter::sharedProjectTeamAdapter()->updateGroup(request);
            }
            ASSERT_TRUE(waitForUpdate(before + 1));
            ScreenDriver::settle();
            EXPECT_EQ(toastTexts(), Texts { "项目组修改成功!" });
            EXPECT_EQ(screen->textField->text(), shown);
            EXPECT_EQ(userInfoText(Store::selectGroupWithGroup_id(kTeam).front(), "group_name"), shown);
            EXPECT_EQ(chat->navigationTitleLabel->text(), shown);
            EXPECT_EQ(memberIdsOf(Store::selectMembersWithGroup_id(kTeam)), (std::vector<std::string> { "u42", "11", "12" }));
            ui::ViewController::setRootViewController(*window, nullptr);
        }
    }
}

TEST_F(TeamMembersTest, ASwipeRemovesAMemberButNeverTheCreator)
{
    struct Case {
        const char* label;
        std::string creator;
        int row;
        bool offered;
    };
    // Who may be removed depends on the creator and not on the position. With u42 as creator row 0
    // is u42 and is not offered; with 99 it is an ordinary member and is.
    const Case cases[] = {
        { "creator's row 0", "u42", 0, false },
        { "row 0 of a team whose creator is no member", "99", 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        storeTeamRows(c.creator, "1", { { "11", "李娜" }, { "u42", "阿明" } });
        auto screen = push(TeamManageViewController::initWithGroupIDGroupName(kTeam, "A"));
        auto* icon = tagged<ui::ImageView>(*screen->tableV, 0, TeamManageViewController::kManagerIconTag);
        ASSERT_NE(icon, nullptr);
        // Icon and delete exclude each other on row 0: the row that shows the manager's icon is
        // the one that cannot be removed.
        EXPECT_EQ(!icon->isHidden(), !c.offered);
        EXPECT_EQ(screen->tableViewEditingStyleForRowAtIndexPath(*screen->tableV, { 0, c.row })
                      == ui::TableViewCellEditingStyle::Delete,
                  c.offered);
        ui::ViewController::setRootViewController(*window, nullptr);
        Store::deleteGroupWithGroup_id(kTeam);
        Store::deleteGroupMembersWithGroup_id(kTeam);
    }

    storeTeamRows("u42", "1", { { "u42", "阿明" }, { "11", "李娜" }, { "12", "王伟" } });
    auto screen = push(TeamManageViewController::initWithGroupIDGroupName(kTeam, "A"));
    // Offline: the bottom toast and no delete.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    // False because the screen offers no delete while offline; the toast is all that happens.
    EXPECT_FALSE(ScreenDriver::swipeToDelete(*screen->tableV, { 0, 2 }));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().edge, Utility::Toast::Edge::Bottom);
    EXPECT_EQ(screen->allMembers.size(), 3u);
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
    toasts.clear();

    // A transport error: both toasts; the member stays in the table.
    server.route("POST", kUpdatePath, testserver::Response::json(R"({"code":7,"msg":"服务异常"})"));
    ASSERT_TRUE(ScreenDriver::swipeToDelete(*screen->tableV, { 0, 2 }));
    EXPECT_TRUE(screen->m_waitingView);
    // The row leaves the list at once, before any answer. The stored rows are left alone, so after
    // the failure the table still has three members.
    EXPECT_EQ(screen->tableV->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(waitForUpdate(1));
    ScreenDriver::settle();
    const auto sent = server.lastRequestTo(kUpdatePath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->formValue("group_name"), "");
    // A removal sends the members that stay, in list order, with an empty name.
    EXPECT_EQ(sent->formValue("group_member"), memberIds({ "u42", "11" }));
    // A failed removal gives two toasts in this order: the general one about the update, then the
    // one about the delete.
    ASSERT_EQ(toastTexts(), (Texts { "项目组修改失败!", "删除失败" }));
    EXPECT_EQ(toasts[1].edge, Utility::Toast::Edge::Bottom);
    EXPECT_EQ(toasts[1].offset, 70);
    EXPECT_EQ(toasts[1].duration, 2);
    EXPECT_FALSE(screen->m_waitingView);
    EXPECT_EQ(Store::selectMembersWithGroup_id(kTeam).size(), 3u);
}

TEST_F(TeamMembersTest, DisbandingLandsOnTheTeamListOrKeepsTheScreen)
{
    storeTeamRows("u42", "1", { { "u42", "阿明" }, { "11", "李娜" } });
    // Kept by the test so that the stack can be compared with it at the end.
    auto list = std::make_shared<ui::ViewController>();
    navigation = ui::NavigationController::initWithRootViewController(list);
    ScreenDriver::show(*window, navigation);
    auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, "A");
    navigation->pushViewController(chat, false);
    ScreenDriver::settle();
    // Through the chat's menu, as the manager does.
    chat->rightButtonAction();
    ASSERT_NE(ScreenDriver::presentedSheet(), nullptr);
    // Button 1 of the sheet opens the management screen, button 0 the members.
    ASSERT_TRUE(ScreenDriver::pressSheetButton(1));
    ScreenDriver::settle();
    // Borrowed from the navigation stack. It may be used after the refused attempt, where the
    // screen stays, but not after the successful one, which pops it.
    auto* screen = dynamic_cast<TeamManageViewController*>(navigation->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->group_id, kTeam);

    // A result of 1 refuses the request: the team stays stored and the screen stays open for
    // another try.
    server.route("POST", kDeletePath, answer(1, "{}"));
    screen->disbandTeamAction();
    ASSERT_NE(ScreenDriver::presentedAlert(), nullptr);
    // Button 1 confirms. The request goes out after this and not from disbandTeamAction itself.
    ASSERT_TRUE(ScreenDriver::pressAlertButton(1));
    ASSERT_TRUE(answered(ProjectTeamAdapter::kDisbandTeamNotification, 1));
    ScreenDriver::settle();
    EXPECT_EQ(toastTexts(), Texts { "解散项目组失败!" });
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_FALSE(Store::selectGroupWithGroup_id(kTeam).empty());
    // The loading view has to be gone again, as the same screen is used for the second attempt.
    EXPECT_FALSE(screen->loadingview);

    server.route("POST", kDeletePath, answer(0, "{}"));
    screen->disbandTeamAction();
    ASSERT_TRUE(ScreenDriver::pressAlertButton(1));
    ASSERT_TRUE(answered(ProjectTeamAdapter::kDisbandTeamNotification, 2));
    ScreenDriver::settle();
    EXPECT_EQ(toastTexts(), (Texts { "解散项目组失败!", "成功解散项目组!" }));
    EXPECT_EQ(server.hits("POST", kDeletePath), 2);
    // Chat and management screen are both popped, because neither has a team to show any more.
    EXPECT_EQ(ScreenDriver::navigationStack(*navigation), std::vector<ui::ViewController*> { list.get() });
    EXPECT_TRUE(Store::selectGroupWithGroup_id(kTeam).empty());
    // The member rows go together with the team row, so none are left under the id.
    EXPECT_TRUE(Store::selectMembersWithGroup_id(kTeam).empty());
}

TEST_F(TeamMembersTest, TheChatsMenuOpensTheMembers)
{
    // Stored with owner "0": opening the members does not need the rights of the manager.
    storeTeamRows("u42", "0", { { "u42", "阿明" }, { "11", "李娜" } });
    auto chat = push(TeamInfoViewController::initWithGroupIDGroupName(kTeam, "A"));
    chat->rightButtonAction();
    ASSERT_TRUE(ScreenDriver::pressSheetButton(0));
    ScreenDriver::settle();
    auto* members = dynamic_cast<ProjectMembersViewController*>(navigation->topViewController());
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->navigationTitleLabel->text(), "A（2）");
    // Going back leads to the same chat object that opened the list, not to a new one.
    ASSERT_TRUE(ScreenDriver::tapBackButton(*navigation));
    ScreenDriver::settle();
    EXPECT_EQ(navigation->topViewController(), chat.get());
}

} // namespace membertest
