/*
 * Tests the icon grid of the main screen: its paging, badges, taps, logout menu and the steps that
 * lead to a caller data download. The fixture builds a grid, makes it the root of a navigation
 * controller and shows that in the test window. Tests that need outside data first install an
 * environment of lambdas, which return fixed values or record calls, and only then build the grid.
 * They drive it with taps or with posts to the default notification center and compare the
 * outcome. The environment is set on the class, not on one grid, so teardown has to empty it.
 */
#include "LoginTestSupport.h"

#include "app/shell/IconView.h"
#include "app/shell/MainViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

namespace logintest {
namespace {

// Builds one dictionary per icon with names taken from its index, so index 2 gives m2.png and t2.
// A count of zero gives an empty array.
platform::Array modules(int count)
{
    platform::Array icons;
    for (int i = 0; i < count; ++i)
        icons.push_back(platform::Dictionary { { "icon", "m" + std::to_string(i) + ".png" }, { "title", "t" + std::to_string(i) } });
    return icons;
}

class MainTest : public ShellTest {
protected:
    void TearDown() override
    {
        // The installed lambdas capture locals of the test body by reference, and those are gone
        // by now. Emptying the environment drops them before the base teardown runs.
        MainViewController::setEnvironment({});
        ShellTest::TearDown();
    }

    // Shows a grid with count icons and adds as many plain screens, so that icon i opens
    // screens[i]. Screens are appended, so a test that calls this again and relies on that pairing
    // has to clear the vector first.
    std::shared_ptr<MainViewController> showGrid(int count)
    {
        auto grid = MainViewController::initWithCustomConfig(modules(count));
        for (int i = 0; i < count; ++i)
            screens.push_back(std::make_shared<ui::ViewController>());
        grid->setViewControllers(screens);
        navigation = ui::NavigationController::initWithRootViewController(grid);
        ui::ScreenDriver::show(*window, navigation);
        // Lets the presentation finish, so callers can check frames and tap at once.
        ui::ScreenDriver::settle();
        return grid;
    }

    // Returns the badge title, or "-" for a hidden badge, so one string comparison covers both
    // states. An index past the last icon throws from at().
    static std::string badge(MainViewController& grid, std::size_t index)
    {
        IconView& icon = *grid.iconViews().at(index);
        return icon.popButton().isHidden() ? std::string("-") : icon.popButton().titleForState(ui::Normal);
    }

    std::vector<std::shared_ptr<ui::ViewController>> screens;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(MainTest, IconsFillPagesOfNineAndThePageDotsShowOnlyForSeveralPages)
{
    struct Case {
        int modules;
        int pages;
    };
    // The counts sit on the page limits: no icons still make one page, 9 fill it, 10 start a
    // second, and 19 = 2 * 9 + 1 need a third. Three pages give a content width of 3 * 320 = 960.
    for (Case c : { Case { 0, 1 }, Case { 9, 1 }, Case { 10, 2 }, Case { 19, 3 } }) {
        SCOPED_TRACE(c.modules);
        screens.clear();
        auto grid = showGrid(c.modules);
        EXPECT_EQ(grid->numberOfPages(), c.pages);
        EXPECT_EQ(grid->pageController()->numberOfPages(), c.pages);
        EXPECT_EQ(grid->mainScrollView()->contentSize().width, c.pages * 320);
        EXPECT_EQ(ui::Driver::isVisible(*grid->pageController()), c.pages > 1);
        ASSERT_EQ(grid->iconViews().size(), std::size_t(c.modules));
        // Tags are 10000 plus the icon index. The tap test relies on this when it passes tags
        // directly.
        for (int k = 0; k < c.modules; ++k)
            EXPECT_EQ(grid->iconViews()[k]->tag(), 10000 + k);
    }
    auto grid = showGrid(10);
    // Columns are 104 apart and rows 102. Icon 4 is in the second column and row, at 8 + 104 = 112
    // and 17 + 102 = 119. Icon 9 opens the second page, so it has the first icon's place moved by
    // 320.
    EXPECT_EQ(grid->iconViews()[0]->frame(), (ui::Rect { 8, 17, 96, 96 }));
    EXPECT_EQ(grid->iconViews()[4]->frame(), (ui::Rect { 112, 119, 96, 96 }));
    EXPECT_EQ(grid->iconViews()[9]->frame(), (ui::Rect { 328, 17, 96, 96 }));

    grid->pageController()->setCurrentPage(1);
    // The test raises the event itself after changing the page, and the scroll view must follow to
    // 1 * 320.
    grid->pageController()->sendActionsForControlEvents(ui::ValueChanged);
    ui::ScreenDriver::settle();
    EXPECT_EQ(grid->mainScrollView()->contentOffset().x, 320);
}

TEST_F(MainTest, BadgesShowCountsUpToNinetyNineAndSitOnFixedIcons)
{
    IconView icon({ 0, 0, 96, 96 });
    struct Case {
        long long count;
        const char* shown;
        double width;
    };
    // 99 is the last count shown as a number; from 100 on the text is 99+ and the badge widens
    // from 36 to 45. A width of 0 marks a hidden badge, whose title and frame are not compared.
    for (Case c : { Case { 0, "", 0 }, Case { 1, "1", 36 }, Case { 99, "99", 36 }, Case { 100, "99+", 45 },
                    Case { 250, "99+", 45 } }) {
        icon.setPopNum(c.count);
        EXPECT_EQ(icon.popButton().isHidden(), c.width == 0) << c.count;
        if (c.width) {
            EXPECT_EQ(icon.popButton().titleForState(ui::Normal), c.shown);
            EXPECT_EQ(icon.popButton().frame(), (ui::Rect { 60, -3, c.width, 27 }));
        }
    }

    MainViewController::Environment env;
    long long missed = 3;
    // Captured by reference, so the later change to zero is seen when the grid asks again.
    env.missedCallCount = [&] { return missed; };
    env.assistantUnreadCount = [] { return 120LL; };
    env.teamUnreadCount = [] { return 4LL; };
    env.announcementUnreadCount = [] { return 6LL; };
    MainViewController::setEnvironment(env);
    // The counts belong to fixed positions: missed calls at 1, assistant at 2, team at 4 and
    // announcements at 6. Five icons end at index 4.
    auto grid = showGrid(5); // no icon at the announcement position
    EXPECT_EQ(badge(*grid, 0), "-");
    EXPECT_EQ(badge(*grid, 1), "3");
    EXPECT_EQ(badge(*grid, 2), "99+");
    EXPECT_EQ(badge(*grid, 3), "-");
    EXPECT_EQ(badge(*grid, 4), "4");
    missed = 0;
    // The new count reaches the badge through this post, and a count of zero hides it.
    platform::NotificationCenter::defaultCenter().post("kNOTY_UPDATE_UNACCEPT_CALL_POP_NUM");
    EXPECT_EQ(badge(*grid, 1), "-");
    // Nothing is compared here: the call only has to return when the grid has no icon at index 6.
    grid->setAnnouncementPopNum();

    screens.clear();
    auto seven = showGrid(7);
    EXPECT_EQ(badge(*seven, 6), "6");
}

TEST_F(MainTest, TapsOpenTheirScreensOnlyFromTheTop)
{
    std::vector<int> selected;
    MainViewController::Environment env;
    // The lambda looks up screens when it is called, so it can be installed before showGrid fills
    // the vector. It reads the first two entries, so the grid needs at least two screens.
    env.selectContactItem = [&](ui::ViewController& screen, int item) {
        if (&screen == screens[0].get() || &screen == screens[1].get())
            selected.push_back(item);
    };
    MainViewController::setEnvironment(env);
    auto grid = showGrid(3);
    ui::Driver::tapView(grid->iconViews()[0]->mainButton());
    ui::ScreenDriver::settle();
    EXPECT_EQ(navigation->topViewController(), screens[0].get());
    // Not on top: the tap is ignored.
    grid->modulePressed(10002);
    EXPECT_EQ(navigation->topViewController(), screens[0].get());
    // Popped without animation, so the grid is on top again for the next tap.
    navigation->popViewControllerAnimated(false);
    ui::Driver::tapView(grid->iconViews()[1]->mainButton());
    ui::ScreenDriver::settle();
    EXPECT_EQ(navigation->topViewController(), screens[1].get());
    // Item 2 goes with the first screen opened and item 0 with the second, in tap order.
    EXPECT_EQ(selected, (std::vector<int> { 2, 0 }));
    navigation->popViewControllerAnimated(false);
    grid->modulePressed(10007); // no such screen
    EXPECT_EQ(navigation->topViewController(), grid.get());
}

TEST_F(MainTest, TheMenuLogsOut)
{
    // Stored before the grid is built, and expected in the label between the dash and the suffix.
    defaults().setObjectForKey("acme", "kEenterpriseName");
    auto grid = showGrid(2);
    auto* edition = dynamic_cast<ui::Label*>(grid->view()->viewWithTag(MainViewController::kEditionLabelTag));
    ASSERT_NE(edition, nullptr);
    EXPECT_EQ(edition->text(), "-acme版");
    ui::Driver::tapView(*grid->view()->viewWithTag(MainViewController::kMenuButtonTag));
    ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
    ASSERT_NE(sheet, nullptr);
    // The offset 3 picks the fourth of the other buttons, so this index depends on the order of
    // the menu entries.
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(sheet->firstOtherButtonIndex() + 3));
    EXPECT_EQ(delegate->logouts, 1);

    defaults().setObjectForKey("", "kEenterpriseName");
    screens.clear();
    auto plain = showGrid(1);
    EXPECT_EQ(plain->view()->viewWithTag(MainViewController::kEditionLabelTag), nullptr);
}

TEST_F(MainTest, CallerDataIsDownloadedWhenStaleAndAFailedDownloadCanBeRetried)
{
    std::vector<std::string> calls;
    bool readable = false;
    MainViewController::Environment env;
    env.canReadCallLog = [&] { return readable; };
    env.directoryExists = [] { return true; };
    // Only the time 200 counts as stale, so of the two status answers below, 100 adds no call and
    // 200 leads on to the address request.
    env.isDbVersionOverdue = [](const std::string& time) { return time == "200"; };
    env.setTemplateVersion = [&](const std::string& v) { calls.push_back("version " + v); };
    env.contactsGetStatus = [&] { calls.push_back("status"); };
    env.contactsGetMyContacts = [&] { calls.push_back("address"); };
    env.writeIncomingShowFile = [&] { calls.push_back("handoff"); };
    env.contactsDownloadMyContacts = [&](const std::string& url) { calls.push_back("download " + url); };
    env.showDownloadOverlay = [&](const std::string& message) { calls.push_back(message); };
    env.hideDownloadOverlay = [&] { calls.push_back("hide"); };
    MainViewController::setEnvironment(env);
    auto grid = showGrid(1);
    auto& center = platform::NotificationCenter::defaultCenter();

    // Without the call log nothing happens.
    center.post("GET_CONTACT_RES_NOTIFICATION", { { "accessiable_db", true } });
    EXPECT_TRUE(calls.empty());
    readable = true;
    center.post("GET_CONTACT_RES_NOTIFICATION", { { "accessiable_db", false } });
    center.post("GET_CONTACT_RES_NOTIFICATION", { { "accessiable_db", true } });
    center.post("GET_CONTACT_STATUS_NOTIFICATION", { { "errorCode", "0" }, { "last_update_time", "100" } });
    center.post("GET_CONTACT_STATUS_NOTIFICATION", { { "errorCode", "0" }, { "last_update_time", "200" } });
    center.post("GET_CONTACTS_NOTIFICATION", { { "errorCode", "0" }, { "file_url", "http://h/db" } });
    // The full order matters: the version is stored before the address is requested, and the
    // overlay message appears before the download starts.
    EXPECT_EQ(calls, (std::vector<std::string> { "status", "handoff", "version 200", "address",
                                                 "正在下载来电数据...", "download http://h/db" }));

    calls.clear();
    center.post("DOWNLOAD_CONTACTS_NOTIFICATION", { { "errorCode", "-2" } });
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "取消", "重试" }));
    // Retry repeats the message and the same address with no new address notification, so the
    // address has to be kept after the first attempt.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(calls, (std::vector<std::string> { "正在下载来电数据...", "download http://h/db" }));
    calls.clear();
    center.post("DOWNLOAD_CONTACTS_NOTIFICATION", { { "errorCode", "-2" } });
    // Cancel hides the overlay and starts no further download.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_EQ(calls, std::vector<std::string> { "hide" });
    center.post("DOWNLOAD_CONTACTS_NOTIFICATION", { { "errorCode", "0" } });
    // This also needs the earlier alert to be gone after its button was pressed.
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(MainTest, CallerDataGoesOnOnlyFromAnAnswerThatWasNotRefusedAndCarriesWhatItNeeds)
{
    std::vector<std::string> calls;
    MainViewController::Environment env;
    env.canReadCallLog = [] { return true; };
    // Here the directory is missing and no staleness hook is set, yet a status with the time 300
    // must still lead to the address request.
    env.directoryExists = [] { return false; };
    env.setTemplateVersion = [&](const std::string& v) { calls.push_back("version " + v); };
    env.contactsGetMyContacts = [&] { calls.push_back("address"); };
    env.contactsDownloadMyContacts = [&](const std::string& url) { calls.push_back("download " + url); };
    MainViewController::setEnvironment(env);
    auto grid = showGrid(1);
    auto& center = platform::NotificationCenter::defaultCenter();

    struct Case {
        const char* what;
        const char* notification;
        platform::Dictionary info;
        std::vector<std::string> calls;
    };
    const char* const status = "GET_CONTACT_STATUS_NOTIFICATION";
    const char* const address = "GET_CONTACTS_NOTIFICATION";
    // A result code of 1 stops the sequence even if a time or address is present, while an absent
    // code does not. A missing time skips only the version, but a missing address leaves nothing
    // to download. The code has a different key in each notification, and errorCode is 0
    // throughout, so it never decides a case.
    const Case cases[] = {
        { "status refused", status,
          { { "errorCode", "0" }, { "RequstResultCode", "1" }, { "last_update_time", "" } }, {} },
        { "status refused with a time", status,
          { { "errorCode", "0" }, { "RequstResultCode", "1" }, { "last_update_time", "300" } }, {} },
        { "status without a code", status, { { "errorCode", "0" }, { "last_update_time", "300" } },
          { "version 300", "address" } },
        { "status without a time", status, { { "errorCode", "0" }, { "RequstResultCode", "0" } },
          { "address" } },
        { "address refused", address,
          { { "errorCode", "0" }, { "result_code", "1" }, { "file_url", "" } }, {} },
        { "address refused with one", address,
          { { "errorCode", "0" }, { "result_code", "1" }, { "file_url", "http://h/db" } }, {} },
        { "address without one", address, { { "errorCode", "0" }, { "result_code", "0" } }, {} },
        { "address without a code", address, { { "errorCode", "0" }, { "file_url", "http://h/db" } },
          { "download http://h/db" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases post to the same grid, so earlier calls are dropped first. The comparison
        // follows the post directly, which needs the handlers to run before post returns.
        calls.clear();
        center.post(c.notification, c.info);
        EXPECT_EQ(calls, c.calls);
    }
}

} // namespace
} // namespace logintest
