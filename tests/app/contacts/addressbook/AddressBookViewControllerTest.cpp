// The address-book tab inside the contacts area, against the demo
// enterprise: the first display, switching sources and what each keeps,
// the favourites notice, opening persons and coming back, the phone book
// reloading, a directory that may not be browsed, and a memory warning.

#include "app/contacts/addressbook/AddressBookViewController.h"

#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/CustomTabBarController.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenRegistry.h"
#include "tests/app/contacts/addressbook/TabFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace addressbooktest;
using Tab = AddressBookViewController;
using ui::Rect;

// Puts the screen into a real navigation stack: home grid, contacts area, tab bar, and the tab's
// own navigation. Tests call open() first and then work on the returned screen through its public
// members. The settle calls matter, because pushes, tab changes and directory loads finish only
// after the call that starts them.
class AddressBookTabTest : public TabFixture {
protected:
    // The base set-up runs first because the window shown into at the end comes from it.
    void SetUp() override
    {
        TabFixture::SetUp();
        Tab::registerScreen();
        home = std::make_shared<RootViewController>();
        navigation = ui::NavigationController::initWithRootViewController(home);
        ui::ScreenDriver::show(*window, navigation);
    }

    // Undoes SetUp in reverse: the bare tab pointer is cleared before the area that keeps the
    // screen is let go, and the base class cleans up last, once no controller here is held any
    // more.
    void TearDown() override
    {
        tab = nullptr;
        area.reset();
        navigation.reset();
        home.reset();
        ui::ScreenRegistry::unregisterClass(Tab::kClassName);
        TabFixture::TearDown();
    }

    // The area opened from the home grid on its address-book tab, the
    // enterprise root loaded.
    Tab& open()
    {
        area = ContactRootViewController::shareController();
        navigation->pushViewController(area, true);
        ui::ScreenDriver::settle();
        // The tab is chosen only after the push has settled, and a second settle lets its first
        // display run, which is what builds the views the tests look at.
        area->selectItemIndex(2);
        ui::ScreenDriver::settle();
        tab = dynamic_cast<Tab*>(tabNavigation().viewControllers().front().get());
        EXPECT_NE(tab, nullptr);
        // There is no enterprise browser when the directory may not be browsed, so the wait for
        // its root applies only if one exists.
        if (tab && tab->m_showTableView) {
            EXPECT_TRUE(settle(*tab->m_showTableView));
        }
        return *tab;
    }

    // The tab's own stack, separate from the outer one that holds home and area. A cast to a
    // reference throws if index 2 is something else, so a changed tab order shows up at once.
    ui::NavigationController& tabNavigation()
    {
        return dynamic_cast<ui::NavigationController&>(*area->tabBarController()->viewControllers().at(2));
    }

    bool areaBarShown() const { return !area->tabBarController()->tabBarBackGroundView()->isHidden(); }

    // Sends the event a finished tap would send, so the button's registered action runs without
    // any touch position being worked out.
    static void click(const std::shared_ptr<ui::Button>& item) { item->sendActionsForControlEvents(ui::TouchUpInside); }

    // Left to right, which matches the order of the sources: position 0 is the enterprise, then
    // phone contacts, own department and favourites. The pointers are bare and last only as long
    // as the screen keeps its views.
    static std::vector<ui::Button*> items(const Tab& screen)
    {
        return { screen.m_menuLeftBtn.get(), screen.m_menuMiddleBtn.get(), screen.m_menuMiddle2Btn.get(),
                 screen.m_menuRightBtn.get() };
    }

    // The last subview is drawn on top. Selecting a source can add a view, and the search bar has
    // to stay above it.
    static bool searchBarInFront(Tab& screen) { return screen.view()->subviews().back() == screen.m_searchBar; }

    // Opens departments of the enterprise tree until one lists persons.
    static ui::IndexPath walkToAPerson(ContactsShowTableView& list)
    {
        // Each round looks at one level: a person there ends the walk, otherwise the first
        // department is opened and the next round reads its rows. Six rounds bound the walk if no
        // person turns up.
        for (int depth = 0; depth < 6; ++depth) {
            const auto& rows = list.m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey);
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i]->type() == ContactEntityData::Person)
                    return { 0, static_cast<int>(i) };
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i]->type() == ContactEntityData::Department) {
                    // The tap replaces the rows this loop runs over, so the loop is left right
                    // after it and the next round fetches the rows again.
                    tap(list, { 0, static_cast<int>(i) });
                    EXPECT_TRUE(settle(list));
                    break;
                }
        }
        ADD_FAILURE() << "no person in the tree";
        return { 0, 0 };
    }

    std::shared_ptr<RootViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ContactRootViewController> area;
    // Not owned: the area's tab navigation keeps the screen alive, so this is valid only between
    // open() and TearDown.
    Tab* tab { nullptr };
};

TEST_F(AddressBookTabTest, FirstDisplayShowsTheEnterpriseTreeUnderItemZero)
{
    Tab& screen = open();
    EXPECT_EQ(screen.m_selectedMenuItemIndex(), Tab::Enterprise);
    const std::vector<std::string> titles { "企业通讯录", "手机通讯录", "我的部门", "常用联系人" };
    const auto buttons = items(screen);
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(buttons[k], nullptr);
        EXPECT_EQ(buttons[k]->titleForState(ui::Normal), titles[k]);
        EXPECT_EQ(buttons[k]->titleColorForState(ui::Normal), k == 0 ? ui::Color::black() : ui::Color::gray());
        EXPECT_EQ(buttons[k]->titleColorForState(ui::Highlighted), ui::Color::black());
        // As wide as its title and centred in its quarter.
        const Rect frame = buttons[k]->frame();
        // Four items share a width of 320, 80 each, so the centres lie at 40, 120, 200 and 280.
        EXPECT_DOUBLE_EQ(frame.x() + frame.width() / 2, 80.0 * static_cast<double>(k) + 40);
        EXPECT_GT(frame.width(), 0);
        EXPECT_EQ(frame.y(), 5);
        EXPECT_EQ(frame.height(), 25);
    }
    ASSERT_NE(screen.m_menuLabel, nullptr);
    const Rect marker = screen.m_menuLabel->frame();
    // The marker takes its place and width from the selected item. With y 32 and height 3 it ends
    // at 35, the bottom edge of the source bar.
    EXPECT_EQ(marker, (Rect { screen.m_menuLeftBtn->frame().x(), 32, screen.m_menuLeftBtn->frame().width(), 3 }));
    EXPECT_EQ(screen.m_sourceBar->frame(), (Rect { 0, 84, 320, 35 }));
    EXPECT_EQ(screen.m_searchBar->frame().y(), 44);
    EXPECT_TRUE(searchBarInFront(screen));

    // One enterprise browser, filling the space above the tab bar.
    ASSERT_NE(screen.m_enterPriseView, nullptr);
    // The source bar ends at 84 + 35 = 119, where the browser begins; 292 more points take it down
    // to 411.
    EXPECT_EQ(screen.m_enterPriseView->frame(), (Rect { 0, 119, 320, 292 }));
    // Counted by type, because a second browser lying exactly over the first would not be noticed
    // from the frames.
    int browsers = 0;
    for (const auto& sub : screen.m_enterPriseView->subviews())
        browsers += dynamic_cast<ContactsShowTableView*>(sub.get()) != nullptr;
    EXPECT_EQ(browsers, 1);
    ASSERT_NE(screen.m_showTableView, nullptr);
    EXPECT_FALSE(screen.m_showTableView->m_dataList.empty());
    EXPECT_FALSE(screen.m_enterPriseView->isHidden());
    // The other sources have no view until they are first selected.
    EXPECT_EQ(screen.m_locationView, nullptr);
    EXPECT_EQ(screen.m_oftenUseView, nullptr);
    EXPECT_TRUE(areaBarShown());
    // The older tab set makes the same screen by its class name.
    EXPECT_NE(std::dynamic_pointer_cast<Tab>(ui::ScreenRegistry::create(Tab::kClassName)), nullptr);
}

TEST_F(AddressBookTabTest, TheTreeKeepsItsPlaceWhilePhoneContactsStartAfresh)
{
    phoneContacts({ { "芳", "王", { { "mobile", "13900139000" } } }, { "雷", "李", { { "mobile", "13500135000" } } } });
    Tab& screen = open();
    // Kept as a reference so the test can tell later that the very same browser came back, and not
    // an equal one built anew.
    ContactsShowTableView& tree = *screen.m_showTableView;
    const auto root = tree.m_dataList;
    tap(tree, { 0, 0 });
    ASSERT_TRUE(settle(tree));
    const auto opened = tree.m_dataList;
    // m_dataList holds the path from the root to the open department, so going one level down
    // makes it longer.
    ASSERT_GT(opened.size(), root.size());

    click(screen.m_menuMiddleBtn);
    EXPECT_EQ(screen.m_selectedMenuItemIndex(), Tab::Location);
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    // Remembered for the comparisons below: tapping the selected item must keep this list, while
    // leaving and coming back must replace it.
    const auto firstPhoneList = screen.m_showLocationTableView;
    EXPECT_EQ(firstPhoneList->superview(), screen.m_locationView.get());
    EXPECT_EQ(firstPhoneList->m_contactShowTableViewTypes, ContactsShowTableView::PhoneContacts);
    EXPECT_TRUE(screen.m_enterPriseView->isHidden());
    EXPECT_EQ(screen.m_menuMiddleBtn->titleColorForState(ui::Normal), ui::Color::black());
    EXPECT_EQ(screen.m_menuLeftBtn->titleColorForState(ui::Normal), ui::Color::gray());
    // The search matches the store's own, current list.
    EXPECT_EQ(screen.m_searchBar->m_searchResultTableView->m_locationContactsDataArray,
              LocationGetContactsStruct::shareLocationGetContactsStruct()->locationContactsDataArray());
    EXPECT_TRUE(searchBarInFront(screen));

    // Tapping the selected item changes nothing.
    click(screen.m_menuMiddleBtn);
    EXPECT_EQ(screen.m_showLocationTableView, firstPhoneList);
    EXPECT_TRUE(searchBarInFront(screen));

    click(screen.m_menuLeftBtn);
    EXPECT_EQ(screen.m_showTableView.get(), &tree);
    // The tree was only hidden, so its open department survives the detour through the phone
    // contacts, whose view is dropped on leaving.
    EXPECT_EQ(tree.m_dataList, opened);
    EXPECT_EQ(screen.m_locationView, nullptr);
    EXPECT_EQ(screen.m_showLocationTableView, nullptr);
    EXPECT_FALSE(screen.m_enterPriseView->isHidden());

    click(screen.m_menuMiddleBtn);
    const auto secondPhoneList = screen.m_showLocationTableView;
    // Scrolled away from the top, so that the offset of 0 further down proves a fresh list and not
    // one that was never moved.
    ui::ScreenDriver::scrollTable(*secondPhoneList->m_contactsTableView, 40);
    click(screen.m_menuRightBtn);
    click(screen.m_menuMiddleBtn);
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    EXPECT_NE(screen.m_showLocationTableView, secondPhoneList);
    EXPECT_NE(screen.m_showLocationTableView, firstPhoneList);
    EXPECT_EQ(screen.m_showLocationTableView->m_contactsTableView->contentOffset().y, 0);
    // Favourites are hidden and kept when another source is chosen, unlike the phone contacts,
    // which are taken down.
    EXPECT_TRUE(screen.m_oftenUseView->isHidden());
    // The marker is compared only after settling, when it has reached the item selected last.
    ui::ScreenDriver::settle();
    const Rect marker = screen.m_menuLabel->frame();
    EXPECT_EQ(marker.x(), screen.m_menuMiddleBtn->frame().x());
    EXPECT_EQ(marker.width(), screen.m_menuMiddleBtn->frame().width());
}

TEST_F(AddressBookTabTest, FavouritesWithoutAReadableCallLogWarnAtEverySelectionAndOpenAnyway)
{
    Tab& screen = open();
    std::vector<std::shared_ptr<ui::Toast>> notices;
    for (int round = 0; round < 2; ++round) {
        // Clears the notice of the round before, so the single one counted below belongs to this
        // selection.
        ui::Toast::reset();
        click(screen.m_menuRightBtn);
        const auto shown = ui::Toast::visibleToasts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front()->text(), "未越狱，无法获取常用联系人!");
        EXPECT_EQ(shown.front()->position(), ui::ToastPosition::Bottom);
        EXPECT_EQ(shown.front()->offset(), 80);
        EXPECT_EQ(shown.front()->duration(), 1.5);
        // Holding the first notice keeps its address in use, so the final comparison cannot
        // mistake a new notice for it.
        notices.push_back(shown.front());
        ASSERT_NE(screen.m_oftenUseView, nullptr);
        EXPECT_FALSE(screen.m_oftenUseView->isHidden());
        // The favourites view opens in its normal place but has no table, as there is no call log
        // to fill it from.
        EXPECT_EQ(screen.m_oftenUseView->tableV, nullptr);
        EXPECT_EQ(screen.m_oftenUseView->frame(), (Rect { 0, 119, 320, 292 }));
        click(screen.m_menuLeftBtn);
        EXPECT_TRUE(screen.m_oftenUseView->isHidden());
    }
    EXPECT_NE(notices[0], notices[1]);
}

TEST_F(AddressBookTabTest, OnlyPersonsOpenedAmongPhoneContactsComeWithoutTheAddButton)
{
    Tab& screen = open();
    struct Case {
        int source;
        std::int32_t type;
        bool throughSearch;
        bool hidden;
    };
    // The selected source alone decides. A plain Person reached by search still loses the button
    // under phone contacts, and keeps it under the enterprise; neither the entity type nor the way
    // in changes that.
    const Case cases[] = {
        { Tab::Enterprise, ContactEntityData::Person, false, false },
        { Tab::Enterprise, ContactEntityData::Person, true, false },
        { Tab::Location, ContactEntityData::DeviceContact, false, true },
        { Tab::Location, ContactEntityData::Person, true, true },
        { Tab::MyDepartment, ContactEntityData::Person, false, false },
        { Tab::OftenUse, ContactEntityData::Person, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + (c.throughSearch ? " search" : ""));
        // Sets the selection directly, without a tap on the item, since only the index matters for
        // the person page.
        screen.setM_selectedMenuItemIndex(c.source);
        auto person = node("p" + std::to_string(c.source), c.type, "王五", "13700137000");
        // A search result takes the route through the search bar's delegate, which must end on the
        // same page with the same settings as a direct call.
        if (c.throughSearch)
            screen.m_searchBar->m_searchBarCommonViewDelegate->gotoPersonContactDetail(person);
        else
            screen.gotoPersonContactDetail(person);
        EXPECT_FALSE(areaBarShown());
        auto* detail = dynamic_cast<ContactPersonDetailViewController*>(tabNavigation().topViewController());
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->m_isHideAddToAddressBookBtn, c.hidden);
        EXPECT_EQ(detail->delegate, &screen);
        ui::ScreenDriver::settle();
        // Popped without animation and then settled, so the next row starts with the address-book
        // screen on top and the area bar shown again.
        tabNavigation().popViewControllerAnimated(false);
        ui::ScreenDriver::settle();
        EXPECT_TRUE(areaBarShown());
    }
}

TEST_F(AddressBookTabTest, BackFromAColleagueReturnsToHisDepartment)
{
    Tab& screen = open();
    ContactsShowTableView& tree = *screen.m_showTableView;
    const ui::IndexPath row = walkToAPerson(tree);
    // The last entry of the path is the department whose rows are listed, here the one the person
    // belongs to.
    const auto department = tree.m_dataList.back();
    ASSERT_EQ(department->type(), ContactEntityData::Department);
    tap(tree, row);
    ASSERT_TRUE(settle(tree));
    ui::ScreenDriver::settle();
    auto* detail = dynamic_cast<ContactPersonDetailViewController*>(tabNavigation().topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->m_isHideAddToAddressBookBtn);
    EXPECT_FALSE(areaBarShown());
    // Opening a person does not extend the path; that is why going back finds the same department
    // still open.
    EXPECT_EQ(tree.m_dataList.back(), department);

    // Uses the navigation's back button if one can be tapped. Otherwise the page's own left-button
    // handler runs, and the comma expression turns that branch into true because the handler gives
    // no result to check.
    ASSERT_TRUE(ui::ScreenDriver::tapBackButton(tabNavigation()) || (detail->leftBtnClick(nullptr), true));
    ui::ScreenDriver::settle();
    EXPECT_EQ(tabNavigation().topViewController(), &screen);
    EXPECT_EQ(tree.m_dataList.back(), department);
    EXPECT_TRUE(areaBarShown());
}

TEST_F(AddressBookTabTest, APhoneBookReloadWaitsOnMyDepartmentAndReloadsIt)
{
    Tab& screen = open();
    click(screen.m_menuMiddle2Btn);
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    // My department is held in the same member as the phone list. Which source it serves shows
    // only in its parent view and its type.
    ContactsShowTableView& mine = *screen.m_showLocationTableView;
    EXPECT_EQ(mine.superview(), screen.m_myDepartmentView.get());
    EXPECT_EQ(mine.m_contactShowTableViewTypes, ContactsShowTableView::EnterpriseTree);
    ASSERT_TRUE(settle(mine));
    // The overlay of the first load must be gone; otherwise the check after the notification would
    // pass without the notification doing anything.
    ASSERT_FALSE(overlayShown(mine));

    auto& center = platform::NotificationCenter::defaultCenter();
    // The notifications are posted by hand with no real reload, so each step can be checked on its
    // own: the first puts the overlay up, the second takes it away.
    center.post(LocationGetContactsStruct::kWillChangeNotification);
    EXPECT_TRUE(overlayShown(mine));
    center.post(LocationGetContactsStruct::kChangedNotification);
    EXPECT_FALSE(overlayShown(mine));

    // Nothing to wait on once the source is gone.
    click(screen.m_menuLeftBtn);
    // Posted with no list left to cover: the handler has to cope with the empty member and must
    // not bring the list back.
    center.post(LocationGetContactsStruct::kWillChangeNotification);
    EXPECT_EQ(screen.m_showLocationTableView, nullptr);
}

TEST_F(AddressBookTabTest, PhoneContactsShowTheStoresListsAfterEveryReload)
{
    phoneContacts({ { "芳", "王", { { "mobile", "13900139000" } } }, { "雷", "李", { { "mobile", "13500135000" } } } });
    Tab& screen = open();
    const auto store = LocationGetContactsStruct::shareLocationGetContactsStruct();
    // Also asks that no load is running, so a wait does not end on a list that is about to be
    // replaced. Sorting makes the result independent of the store's own order.
    const auto storeHolds = [&](const std::vector<std::string>& names) {
        std::vector<std::string> held;
        for (const auto& entry : *store->locationContactsDataArray())
            held.push_back(entry->name().value_or(""));
        std::sort(held.begin(), held.end());
        return !store->isLoading() && held == names;
    };
    // Collects the names from all sections of the visible list and sorts them by character code,
    // not by pronunciation. This is why the expected lists run 李雷, 赵敏, 陈静.
    const auto shown = [&] {
        std::vector<std::string> names;
        for (const auto& [key, group] : screen.m_showLocationTableView->m_dataSourceDicMapping)
            for (const auto& entry : group)
                names.push_back(entry->name().value_or(""));
        std::sort(names.begin(), names.end());
        return names;
    };
    // The store must have finished its own load before the item is tapped, so the first list shown
    // is already complete.
    ASSERT_TRUE(test::pumpUntil([&] { return storeHolds({ "李雷", "王芳" }); }));
    click(screen.m_menuMiddleBtn);
    ASSERT_EQ(shown(), (std::vector<std::string> { "李雷", "王芳" }));

    // A restore adds 陈静 and 王芳 is deleted on the phone; the store reloads
    // while the tab is covered, then again while it shows.
    for (const bool covered : { true, false }) {
        SCOPED_TRACE(covered ? "covered" : "shown");
        if (covered) {
            contactstest::storeInDeviceBook({ { "静", "陈", { { "mobile", "15000150004" } } } });
            // A book of its own, edited and saved apart from the store, so the store learns of the
            // deletion only by reloading.
            auto book = platform::AddressBook::createForDevice();
            for (const auto& person : book->copyAllPeople())
                if (person->firstName == "芳")
                    book->removeRecord(person->recordId);
            ASSERT_TRUE(book->save());
        } else {
            contactstest::storeInDeviceBook({ { "敏", "赵", { { "mobile", "18600186006" } } } });
        }
        // Covered means hidden while the reload runs. The list has to follow even then, because it
        // is shown again below without a new selection.
        screen.view()->setHidden(covered);
        store->reloadLocationGetContactsStruct();
        const std::vector<std::string> now = covered ? std::vector<std::string> { "李雷", "陈静" }
                                                     : std::vector<std::string> { "李雷", "赵敏", "陈静" };
        ASSERT_TRUE(test::pumpUntil([&] { return storeHolds(now); }));
        ui::ScreenDriver::settle();
        screen.view()->setHidden(false);
        EXPECT_EQ(shown(), now);
        int rows = 0;
        ui::TableView& table = *screen.m_showLocationTableView->m_contactsTableView;
        for (int section = 0; section < table.numberOfSections(); ++section)
            rows += table.numberOfRowsInSection(section);
        // The mapping alone could be current while the table still shows old rows, so the rows of
        // all sections are counted too.
        EXPECT_EQ(rows, static_cast<int>(now.size()));
    }
}

TEST_F(AddressBookTabTest, MyDepartmentsPathBarShowsItsEnd)
{
    // The user and his department as the sign-in leaves them in the store,
    // and the department's chain as the store has it once it was asked for.
    storeSignedInUser();
    Tab& screen = open();
    // A separate browser whose only job is to make the store ask for the department's chain. Once
    // its overlay is gone the chain is there for the list opened below.
    auto& asked = place(ContactsShowTableView::initWithContactsMyDepartmentView(Rect(0, 0, 320, 400)));
    ASSERT_TRUE(test::pumpUntil([&] { return !overlayShown(asked); }));
    click(screen.m_menuMiddle2Btn);
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    ContactsShowTableView& mine = *screen.m_showLocationTableView;
    ASSERT_TRUE(settle(mine));
    ASSERT_EQ(pathTitles(mine).back(), "研发部>");
    const ui::ScrollView& bar = *mine.m_scrollerView;
    // Required for the rest to mean anything: with a path that fits into the bar, its start and
    // its end would be the same position.
    ASSERT_GT(bar.contentSize().width, bar.bounds().width());
    // Scrolled to its end: the last button, the user's department, shows
    // whole, and the bar stays there once the screen has been laid out and
    // drawn.
    ui::ScreenDriver::settle();
    screen.view()->layoutIfNeeded();
    // Layout and drawing each get a chance to move the bar back, so the offset is read only after
    // both.
    ui::renderToImage(*window, 1);
    // The largest offset a bar can have: content 400 wide in a bar 320 wide would stop at 80.
    EXPECT_EQ(bar.contentOffset().x, bar.contentSize().width - bar.bounds().width());
    const ui::Rect last = mine.m_rootBtnArray.back()->frame();
    // The bounds move along with the offset, so the button's frame can be compared with them
    // directly; both edges inside means it is not cut off.
    EXPECT_GE(last.minX(), bar.bounds().minX());
    EXPECT_LE(last.maxX(), bar.bounds().maxX());
}

TEST_F(AddressBookTabTest, ADirectoryThatMayNotBeBrowsedShowsATipAndTheReportingLines)
{
    // Set before the tab opens, because the first display decides between the browser and the tip.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(true), Tab::kDomainEnterKey);
    Tab& screen = open();
    EXPECT_EQ(screen.m_showTableView, nullptr);
    ASSERT_EQ(screen.m_enterPriseView->subviews().size(), 1u);
    auto* tip = dynamic_cast<ui::ImageView*>(screen.m_enterPriseView->subviews().front().get());
    ASSERT_NE(tip, nullptr);
    // The tip is centred in the 320 by 292 area: 37 + 246 / 2 = 160 and 137.5 + 17 / 2 = 146.
    EXPECT_EQ(tip->frame(), (Rect { 37, 137.5, 246, 17 }));
    EXPECT_NE(tip->image(), nullptr);
    // The signed-in user as the login leaves him in the directory store.
    auto self = node("10001", ContactEntityData::Person, "张三");
    self->setUser_name("zhangsan");
    self->setDetail(ContactPersonEntity::initWithContactData(*self));
    // Must be in place before the item is tapped, since the list starts from the signed-in user to
    // find his superiors and colleagues.
    store()->setSelfEntityData(self);
    click(screen.m_menuMiddle2Btn);
    ASSERT_NE(screen.m_showLocationTableView, nullptr);
    ContactsShowTableView& mine = *screen.m_showLocationTableView;
    // With browsing allowed the same item shows an EnterpriseTree; here it falls back to the list
    // of reporting lines.
    EXPECT_EQ(mine.m_contactShowTableViewTypes, ContactsShowTableView::MyDepartment);
    // The lines arrive after the tap, and the section keys stay empty until then.
    ASSERT_TRUE(test::pumpUntil([&] { return !mine.m_firstWordKeys.empty(); }));
    const auto& keys = mine.m_firstWordKeys;
    EXPECT_NE(std::find(keys.begin(), keys.end(), platform::Bundle::localizedString("CVSuperiors")), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), platform::Bundle::localizedString("CVColleagues")), keys.end());

    // Leaving does not trip over the missing browser: back to the home grid.
    screen.leftBtnClick(nullptr);
    ui::ScreenDriver::settle();
    EXPECT_EQ(navigation->topViewController(), home.get());
}

TEST_F(AddressBookTabTest, AMemoryWarningWhileAnotherTabShowsDropsTheViewsUntilTheNextShowing)
{
    Tab& screen = open();
    // Leaves a source other than the first selected and its view built, so the return to the
    // enterprise and the loss of the favourites view can both be seen below.
    click(screen.m_menuRightBtn);
    // The warning has to arrive while the screen is off display, so another tab is brought to the
    // front first.
    area->selectItemIndex(0);
    ui::ScreenDriver::settle();
    ui::ViewController::broadcastMemoryWarning();
    // Only the views go. The controller itself lives on in its tab, which is why the same
    // reference can still be used here and after the next showing.
    EXPECT_FALSE(screen.isViewLoaded());
    // The members have different types, so each is reduced to a yes or no before the loop checks
    // them. One left set would keep a view of the old screen alive.
    for (bool dropped : { screen.m_searchBar == nullptr, screen.m_menuLeftBtn == nullptr, screen.m_menuLabel == nullptr,
                          screen.m_enterPriseView == nullptr, screen.m_showTableView == nullptr,
                          screen.m_oftenUseView == nullptr })
        EXPECT_TRUE(dropped);
    // Reloads no longer reach the dropped views.
    platform::NotificationCenter::defaultCenter().post(LocationGetContactsStruct::kWillChangeNotification);

    area->selectItemIndex(2);
    ui::ScreenDriver::settle();
    ASSERT_TRUE(screen.isViewLoaded());
    ASSERT_NE(screen.m_showTableView, nullptr);
    // The rebuilt screen does not restore the favourites selected before the warning; it starts
    // again as on a first display, with only the enterprise view made.
    EXPECT_EQ(screen.m_selectedMenuItemIndex(), Tab::Enterprise);
    EXPECT_NE(screen.m_searchBar, nullptr);
    EXPECT_EQ(screen.m_oftenUseView, nullptr);
    EXPECT_TRUE(searchBarInFront(screen));
}

} // namespace
