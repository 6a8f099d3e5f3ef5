// The blacklist tab: its rows, swipe-to-delete against the file, the back
// button with and without the call detail screen's flag, and loads that a
// delete, a newer load or the screen's release overtook.

#include "app/callhistory/BlackListViewController.h"

#include "app/callhistory/BlackListDataHandle.h"
#include "app/shell/SqlBlackListDabase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"

#include <sqlite3.h>

#include <atomic>
#include <future>

namespace blacklist_screen_test {

using Screen = BlackListViewController;
using Numbers = std::vector<std::string>;

// Holds the screen, the navigation stack it is pushed on and a one-shot gate for its loads. The
// load hooks and the area callbacks capture this fixture, so no load may still be inside a hook
// when the fixture goes.
class BlackListViewControllerTest : public screentest::ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        SqlBlackListDabase::Destroy();
        Screen::setFromCallHistory(false);
        Screen::setContactArea({
            [this] { calls.push_back("hideRealTabBar"); },
            [this](int index) { calls.push_back("selectItemIndex:" + std::to_string(index)); },
            [this] { calls.push_back("goBack"); },
        });
    }

    void TearDown() override
    {
        // The gate opens first: a load still waiting on it would keep loadsUnderWay() above zero
        // and the wait below would run out. The hooks are replaced only after that wait, since a
        // running load may be using them.
        openGate();
        EXPECT_TRUE(test::pumpUntil([&] { return !screen || screen->loadsUnderWay() == 0; }));
        Screen::setLoadHooksForTesting({});
        Screen::setContactArea({});
        Screen::setFromCallHistory(false);
        navigation.reset();
        screen.reset();
        ScreenTest::TearDown();
        SqlBlackListDabase::Destroy();
    }

    // Inserts in the order given, and the screen lists the newest first, so the last number
    // becomes row 0. A further call adds to the table that is there. A failed assert leaves this
    // function only, not the test that called it.
    static void seed(const Numbers& numbers)
    {
        BlackListDataHandle::createBlackListTable();
        for (const std::string& number : numbers)
            ASSERT_TRUE(BlackListDataHandle::insertBlackListMemberWithPhoneNumber(number));
    }

    // The screen on a navigation stack above a plain root, its first load in.
    void open()
    {
        screen = std::make_shared<Screen>();
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
        settle();
    }

    void settle() { ASSERT_TRUE(test::pumpUntil([&] { return screen->loadsUnderWay() == 0; })); }

    Numbers rows() { return ui::ScreenDriver::visibleRowTexts(*screen->blackListTableView); }

    // The next load stops on the worker, after its read, until openGate().
    void holdNextLoad()
    {
        Screen::setLoadHooksForTesting({
            [this](Numbers&) {
                // exchange returns the old value: the first load gets false and goes on to wait, a
                // later one gets true and runs straight through. That lets a newer load overtake
                // the held one.
                if (held.exchange(true))
                    return;
                // Set after the read and before the wait, so a test that sees it knows the held
                // load already has its numbers.
                reading = true;
                gate.wait();
            },
            [this] { ++handedOver; },
        });
    }

    void openGate()
    {
        // A promise takes its value once and throws the second time. Tests open the gate
        // themselves and TearDown opens it again, so only the first call may set it.
        if (!gateOpened.exchange(true))
            release.set_value();
    }

    std::shared_ptr<Screen> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    Numbers calls;

    std::promise<void> release;
    // Built from release, and members are initialised in the order they are declared, so the
    // promise has to stay above it.
    std::shared_future<void> gate { release.get_future().share() };
    std::atomic<bool> gateOpened { false };
    std::atomic<bool> held { false };
    std::atomic<bool> reading { false };
    std::atomic<int> handedOver { 0 };
};

TEST_F(BlackListViewControllerTest, ListsTheNumbersNewestFirstInFixedRowsThatCannotBeSelected)
{
    seed({ "17012345678", "+8617198765432" });
    for (const bool statusBarHidden : { false, true }) {
        SCOPED_TRACE(statusBarHidden ? "no status bar" : "status bar");
        ui::Application::shared().setStatusBarHidden(statusBarHidden);
        open();
        ui::TableView& table = *screen->blackListTableView;
        EXPECT_EQ(table.frame(), ui::Rect(0, 44, 320, statusBarHidden ? 387 : 367));
        EXPECT_EQ(rows(), (Numbers { "+8617198765432", "17012345678" }));
        for (int row = 0; row < 2; ++row) {
            const ui::IndexPath path = ui::IndexPath::forRow(row, 0);
            EXPECT_EQ(table.rectForRowAtIndexPath(path).height(), 55);
            ui::TableViewCell* cell = table.cellForRowAtIndexPath(path);
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(cell->detailTextLabel(), nullptr);
            EXPECT_EQ(cell->detailTextLabel()->text(), "拦截来电");
            EXPECT_EQ(cell->reuseIdentifier(), "BlackListCell");
        }
        EXPECT_EQ(screen->navigationTitleLabel->text(), "CVBlacklist");
        EXPECT_FALSE(screen->navigationLeftButton->isHidden());

        ui::ScreenDriver::tapRow(table, ui::IndexPath::forRow(0, 0));
        EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
        EXPECT_EQ(navigation->viewControllers().size(), 2u) << "a tap opens nothing";
    }
}

TEST_F(BlackListViewControllerTest, AnEmptyBlacklistShowsAnEmptyTable)
{
    open();
    EXPECT_EQ(screen->blackListTableView->numberOfRowsInSection(0), 0) << "no file yet";
    // Creates the table without a row, so the second load meets an empty table where the first had
    // no file.
    seed({});
    screen->reloadData();
    settle();
    EXPECT_EQ(screen->blackListTableView->numberOfRowsInSection(0), 0) << "an empty table";
}

TEST_F(BlackListViewControllerTest, ASwipeDeletesTheNumberFromTheFileAndEveryRowShowingIt)
{
    seed({ "111", "222", "111" });
    open();
    ASSERT_EQ(rows(), (Numbers { "111", "222", "111" }));

    // The delete goes by number, not by row: row 2 shows "111", so row 0 goes with it and one row
    // of three is left.
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*screen->blackListTableView, ui::IndexPath::forRow(2, 0)));
    EXPECT_EQ(rows(), (Numbers { "222" }));
    EXPECT_EQ(screen->blackListMutableArray, (Numbers { "222" }));
    EXPECT_EQ(BlackListDataHandle::getBlackListMembersWithPhoneNumbers(), (Numbers { "222" }));

    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*screen->blackListTableView, ui::IndexPath::forRow(0, 0)));
    EXPECT_TRUE(rows().empty());
    screen->viewWillAppear(false);
    settle();
    EXPECT_TRUE(rows().empty()) << "empty when it comes back";
}

TEST_F(BlackListViewControllerTest, ADeleteTheFileRefusesLeavesTheRow)
{
    seed({ "111" });
    open();
    sqlite3* db = nullptr;
    // The table is dropped through a second connection behind the screen's back, so the row for
    // "111" is still there to swipe while the delete has no table to work on.
    ASSERT_EQ(sqlite3_open((platform::DeviceRoot::dataDirectory() + "/myblacklist.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE BlackList", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ui::ScreenDriver::swipeToDelete(*screen->blackListTableView, ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(rows(), (Numbers { "111" }));
}

TEST_F(BlackListViewControllerTest, TheBackButtonLeavesTheAreaOrReturnsToTheCallList)
{
    struct Case {
        const char* name;
        bool fromCallHistory;
        bool areaWired;
        Numbers calls;
        std::size_t stackAfter;
    };
    const Case cases[] {
        { "opened from its tab", false, true, { "goBack" }, 2 },
        { "after an add on the call detail", true, true, { "hideRealTabBar", "selectItemIndex:0" }, 2 },
        { "outside the area", false, false, {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The case outside the area has to stay last, because nothing in the loop sets the
        // callbacks again. Without them the screen pops itself and the stack goes from 2 to 1;
        // with them it stays at 2, since these callbacks only record.
        if (!c.areaWired)
            Screen::setContactArea({});
        Screen::setFromCallHistory(c.fromCallHistory);
        open();
        ui::Driver::tapView(*screen->navigationLeftButton);
        ui::ScreenDriver::settle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(Screen::getFromCallHistory());
        EXPECT_EQ(navigation->viewControllers().size(), c.stackAfter);
    }
}

TEST_F(BlackListViewControllerTest, ALoadReadBeforeADeleteNeverBringsTheNumberBack)
{
    seed({ "111", "222" });
    open();
    holdNextLoad();
    screen->reloadData();
    // Waits until the held load has read both numbers. A delete made before that read would
    // already be in its result and the test would prove nothing.
    ASSERT_TRUE(test::pumpUntil([&] { return reading.load(); }));

    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*screen->blackListTableView, ui::IndexPath::forRow(0, 0)));
    openGate();
    settle();
    // The held load did hand over its result, read while "222" was still in the file, and the row
    // stays away. open() ran before the hooks were set, so its load is not counted.
    EXPECT_EQ(handedOver.load(), 1);
    EXPECT_EQ(rows(), (Numbers { "111" }));
}

TEST_F(BlackListViewControllerTest, AnOlderLoadNeverReplacesANewerOne)
{
    seed({ "111" });
    open();
    holdNextLoad();
    screen->reloadData();
    ASSERT_TRUE(test::pumpUntil([&] { return reading.load(); }));
    seed({ "222" });
    screen->reloadData();
    // The count of 1 is the second load, as the first is still at the gate with only "111" read.
    // Once released, the first brings the count to 2 and must not take "222" away.
    ASSERT_TRUE(test::pumpUntil([&] { return handedOver.load() == 1; }));
    EXPECT_EQ(rows(), (Numbers { "222", "111" }));

    openGate();
    settle();
    EXPECT_EQ(handedOver.load(), 2);
    EXPECT_EQ(rows(), (Numbers { "222", "111" }));
}

TEST_F(BlackListViewControllerTest, AScreenReleasedWhileItsLoadRunsIsLeftAlone)
{
    seed({ "111" });
    // The hooks are set before the screen exists, because here its very first load is the one to
    // hold. open() would wait for that load to end, so its steps are not used.
    holdNextLoad();
    screen = std::make_shared<Screen>();
    navigation = ui::NavigationController::initWithRootViewController(screen);
    ui::ScreenDriver::show(*window, navigation);
    ASSERT_TRUE(test::pumpUntil([&] { return reading.load(); }));

    std::weak_ptr<Screen> gone = screen;
    // The window, the stack and the test each hold the screen. Once they have let go it has to
    // expire, which shows that the waiting load does not keep it alive.
    ui::ViewController::setRootViewController(*window, nullptr);
    navigation.reset();
    screen.reset();
    loop().poll();
    ASSERT_TRUE(gone.expired());

    openGate();
    // TearDown does not wait for loads when screen is null, so the test itself waits for the
    // handover before the hooks and the fixture go.
    EXPECT_TRUE(test::pumpUntil([&] { return handedOver.load() == 1; }));
}

} // namespace blacklist_screen_test
