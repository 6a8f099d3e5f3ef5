/*
 * Tests the menu screen from its XML file to what a tapped row brings up. A screen test writes a
 * menu, keeps the shown screen in `menu`, drives its table through the screen driver and then
 * reads the navigation stack, the alerts or the toasts. Version checks go through a route on the
 * loopback server, so they pump the loop until an answer shows. The ordering of version strings is
 * tested apart, without a screen.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/more/PersonalInfoViewController.h"

#include "app/more/OftenUseNumberViewController.h"
#include "app/more/RecommendedSoftwareViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {

using namespace morescreens;
using testserver::Response;

// Adds nothing to its base; the distinct type lets a `dynamic_cast` prove that the registered
// class was the one opened.
class RecordingScreen : public ui::ViewController { };

class MoreViewControllerTest : public MoreScreensTest {
protected:
    // Goes through `menu`, so that must be set first; after a test shows another menu this gives
    // the new table.
    ui::TableView& table() { return *menu->infoTableView; }

    // Scrolls the row to the top before asking for its cell, so rows below the visible part can be
    // read too.
    ui::TableViewCell& cell(int section, int row)
    {
        ui::ScreenDriver::scrollTable(table(), table().rectForRowAtIndexPath({ section, row }).minY());
        ui::TableViewCell* found = table().cellForRowAtIndexPath({ section, row });
        EXPECT_NE(found, nullptr) << section << "/" << row;
        return *found;
    }

    // Takes the titles from the cells and not from `itemArr0`, so it checks what is displayed. It
    // leaves the table scrolled towards its last row.
    std::vector<std::string> menuTitles()
    {
        std::vector<std::string> titles;
        for (int row = 0; row < table().numberOfRowsInSection(0); ++row)
            titles.push_back(dynamic_cast<ui::Label&>(*cell(0, row).contentView().viewWithTag(
                                                          MoreViewController::kTitleTag))
                                 .text());
        return titles;
    }

    // Settling covers the push of a screen, but a version answer comes from the server, so those
    // tests wait for it separately.
    void tapMenuRow(int row)
    {
        ui::ScreenDriver::selectRow(table(), { 0, row });
        ui::ScreenDriver::settle();
    }

    // Public numbers made by the registry, in order.
    void recordPublicNumbers()
    {
        // Takes the place of the factory that setup registered under this name. `made` shares
        // ownership, so a popped screen stays alive and its address can still be compared.
        ui::ScreenRegistry::registerFactory(kPublicNumbers, [this] {
            auto screen = std::make_shared<RecordingScreen>();
            made.push_back(screen);
            return screen;
        });
    }

    // The version sits in the nested `result` object, with both codes at 0 for success. An empty
    // argument gives an empty `version_name`, which one case uses. A test may call this repeatedly
    // and relies on the latest answer being served.
    void answerVersion(const std::string& version)
    {
        server.route("GET", "/app/version.json",
                     Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"","result":{"version_name":")"
                                    + version + R"(","desc":""}}})"));
    }

    // Taps the version row (row 2 of versionMenu) and waits for what it shows.
    void checkVersion()
    {
        tapMenuRow(2);
        // Any visible toast ends the wait, so one left from an earlier check must be cleared
        // beforehand or the wait is over before the answer arrives.
        EXPECT_TRUE(test::pumpUntil([] { return ui::ScreenDriver::presentedAlert() || !ui::ScreenDriver::toasts().empty(); }));
    }

    void showVersionMenu()
    {
        // The version row must stay at index 2, where `checkVersion` taps. Its class name stands
        // for an action and not for a screen.
        writeMenu({ { "主题背景", "Nothing" }, { "公共号码", kPublicNumbers }, { "检查更新", "updateVersion" } });
        menu = showMenu();
    }

    std::shared_ptr<MoreViewController> menu;
    std::vector<std::shared_ptr<RecordingScreen>> made;
};

TEST_F(MoreViewControllerTest, BundleMenuListsItsRowsAndLaysThemOut)
{
    // The picture has to be in place before the menu is shown, because the logout cell's
    // background is checked for a non-empty image below.
    writeSkinImage("more_logout_plate.png", screentest::kButtonRed, { 300, 44 });
    useBundleMenu();
    menu = showMenu();
    EXPECT_EQ(menu->navigationTitleLabel->text(), "CVMore");
    EXPECT_FALSE(menu->navigationLeftButton->isHidden());
    ASSERT_EQ(table().numberOfSections(), 2);
    EXPECT_EQ(menuTitles(), (std::vector<std::string> { "主题背景", "公共号码", "密码设置", "个人资料", "小助手",
                                                          "公共资源", "通讯录备份", "推荐软件", "检查更新" }));
    EXPECT_EQ(menu->itemArr0[1].stringValue("ClassName"), kPublicNumbers);
    EXPECT_EQ(menu->itemArr0[6].stringValue("ClassName"), "ContactsBackupViewController");
    EXPECT_EQ(menu->itemArr0[8].stringValue("ClassName"), "updateVersion");
    // The first item carries its themes as child elements; the theme chooser later receives these
    // four.
    EXPECT_EQ(menu->itemArr0[0].children().size(), 4u);

    // The first and the last row must have the same frames, which shows that the layout doesn't
    // depend on the row's position or on scrolling.
    for (int row : { 0, 8 }) {
        ui::View& content = cell(0, row).contentView();
        EXPECT_EQ(content.viewWithTag(MoreViewController::kIconTag)->frame(), ui::Rect(15, 6, 30, 30));
        EXPECT_EQ(content.viewWithTag(MoreViewController::kArrowTag)->frame(), ui::Rect(275, 15, 15, 15));
        EXPECT_EQ(content.viewWithTag(MoreViewController::kTitleTag)->frame(), ui::Rect(55, 8, 200, 25));
    }

    ui::TableViewCell& logout = cell(1, 0);
    EXPECT_EQ(logout.textLabel().text(), "退出登录");
    EXPECT_EQ(logout.textLabel().textColor(), ui::Color::white());
    EXPECT_EQ(logout.textLabel().textAlignment(), ui::TextAlignment::Center);
    auto* plate = dynamic_cast<ui::ImageView*>(logout.backgroundView().get());
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(plate->image(), nullptr);
    EXPECT_FALSE(plate->image()->isEmpty());
}

TEST_F(MoreViewControllerTest, MenuScrollsOnlyWhenItsRowsAreTallerThanTheTable)
{
    useBundleMenu();
    menu = showMenu();
    EXPECT_EQ(table().frame().height(), 416);
    EXPECT_GT(table().contentSize().height, 416);
    EXPECT_TRUE(table().isScrollEnabled());
    // The distance is a scroll distance: a positive y raises the content offset. Here it brings
    // the logout row, alone in section 1, into view.
    ui::Driver::drag(table(), { 0, 200 });
    EXPECT_GT(table().contentOffset().y, 0);
    const auto visible = ui::ScreenDriver::visibleRows(table());
    EXPECT_NE(std::find(visible.begin(), visible.end(), ui::IndexPath { 1, 0 }), visible.end());

    // Two rows and the logout row fit into the table, so the same drag must leave the offset at 0.
    writeMenu({ { "a", std::nullopt }, { "b", std::nullopt } });
    menu = showMenu();
    EXPECT_FALSE(table().isScrollEnabled());
    ui::Driver::drag(table(), { 0, 200 });
    EXPECT_EQ(table().contentOffset().y, 0);
}

TEST_F(MoreViewControllerTest, EnterpriseDomainDropsOnlyTheFirstPasswordRow)
{
    recordPublicNumbers();
    writeMenu({ { "主题背景", std::nullopt }, { "密码设置", "Nothing" }, { "个人资料", "Nothing" },
                { "密码设置", "Nothing" } });
    struct Case {
        // An empty flag means that the key is absent, which must act like false.
        std::optional<bool> flag;
        std::vector<std::string> titles;
    };
    // With the flag on, the rows theme, password, personal data, password lose index 1 only, and
    // the later password row moves from index 3 to 2. Without it all four remain.
    for (const Case& c : { Case { true, { "主题背景", "个人资料", "密码设置" } },
                           Case { false, { "主题背景", "密码设置", "个人资料", "密码设置" } },
                           Case { std::nullopt, { "主题背景", "密码设置", "个人资料", "密码设置" } } }) {
        if (c.flag)
            platform::UserDefaults::standard().setObjectForKey(platform::Value(*c.flag), "kDomainEnter");
        else
            platform::UserDefaults::standard().removeObjectForKey("kDomainEnter");
        menu = showMenu();
        EXPECT_EQ(menuTitles(), c.titles);
        made.clear();
        // Row 1 is personal data in the first case and password in the others, and neither names
        // the public numbers class. It opens that screen all the same, so the row is bound by its
        // position after the filtering.
        tapMenuRow(1);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(top(), made.front().get());
    }
}

TEST_F(MoreViewControllerTest, SecondRowPushesOnePublicNumberScreenAgain)
{
    recordPublicNumbers();
    // The second row's class name is deliberately a different one: the position decides what
    // opens, not the XML.
    writeMenu({ { "主题背景", "Nothing" }, { "公共号码", "SomethingElse" } });
    menu = showMenu();
    tapMenuRow(1);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(top(), made[0].get());
    ui::ScreenDriver::tapBackButton(*navigation);
    ui::ScreenDriver::settle();
    EXPECT_EQ(top(), menu.get());
    // The second tap must not call the factory again. The menu holds the first screen in
    // `publicPhoneInfoVC`, so popping it doesn't destroy it and the same object is pushed once
    // more.
    tapMenuRow(1);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(top(), made[0].get());
    EXPECT_EQ(menu->publicPhoneInfoVC.get(), made[0].get());
}

TEST_F(MoreViewControllerTest, RowsOpenTheirClassWithTheirElement)
{
    useBundleMenu();
    menu = showMenu();
    tapMenuRow(0);
    auto* chooser = dynamic_cast<ThemeBackgroundViewController*>(top());
    ASSERT_NE(chooser, nullptr);
    // The chooser gets the children of the tapped item, in file order, so index 3 holds the fourth
    // theme.
    ASSERT_EQ(chooser->themeArray.size(), 4u);
    EXPECT_EQ(chooser->themeArray[3].stringValue("key"), "skin4");
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();

    // The public numbers are registered.
    tapMenuRow(1);
    EXPECT_NE(dynamic_cast<OftenUseNumberViewController*>(top()), nullptr);
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();

    tapMenuRow(3);
    EXPECT_NE(dynamic_cast<PersonalInfoViewController*>(top()), nullptr);
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();

    // Not registered (yet): nothing opens. Row 4, the little helpers, opens
    // their list (tested with the list).
    for (int row : { 5, 6 }) {
        tapMenuRow(row);
        EXPECT_EQ(stack().size(), 1u) << row;
    }
    tapMenuRow(7);
    EXPECT_NE(dynamic_cast<RecommendedSoftwareViewController*>(top()), nullptr);
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    // Row 6 opened nothing a moment ago. Registering its class while the same menu is showing is
    // enough, so the name is looked up at the tap and not when the menu is built.
    ui::ScreenRegistry::registerClass<RecordingScreen>("ContactsBackupViewController");
    tapMenuRow(6);
    EXPECT_NE(dynamic_cast<RecordingScreen*>(top()), nullptr);
}

TEST_F(MoreViewControllerTest, RowWithoutClassAndVersionRowOpenNothing)
{
    writeMenu({ { "a", std::nullopt }, { "b", std::nullopt }, { "检查更新", "updateVersion" } });
    // The answer equals the running version, so the check ends in a toast and not in an alert.
    answerVersion("1.9");
    menu = showMenu();
    tapMenuRow(0);
    tapMenuRow(2);
    EXPECT_TRUE(test::pumpUntil([] { return !ui::ScreenDriver::toasts().empty(); }));
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(MoreViewControllerTest, FewerThanTwoGroupsGiveEmptySections)
{
    // The number is the expected section count, which follows the number of groups. Rows come from
    // the first two groups at most: the third file has an item in its third group, yet that
    // section stays empty. Text that isn't XML gives no section.
    const std::pair<const char*, int> files[] = {
        { "<root/>", 0 },
        { "<root><Group><Item Title=\"a\" ClassName=\"X\"/></Group></root>", 1 },
        { "<root><Group/><Group/><Group><Item Title=\"x\"/></Group></root>", 3 },
        { "not xml", 0 },
    };
    for (const auto& [xml, sections] : files) {
        writeMenu(std::string(xml));
        menu = showMenu();
        ASSERT_EQ(table().numberOfSections(), sections) << xml;
        for (int s = 1; s < sections; ++s)
            EXPECT_EQ(table().numberOfRowsInSection(s), 0) << xml;
        // Only the second file has a row to tap. Its class `X` isn't registered, so the stack must
        // keep its single screen.
        if (sections > 0 && table().numberOfRowsInSection(0) > 0)
            tapMenuRow(0);
        EXPECT_EQ(stack().size(), 1u) << xml;
    }
    // A missing file must act like an unreadable one.
    std::filesystem::remove(bundle.file("More.xml"));
    menu = showMenu();
    EXPECT_EQ(table().numberOfSections(), 0);
}

TEST(MoreVersionOrderTest, DottedPartsCompareByNumber)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers: 1.10 is above 1.9 because 10 > 9, though plain text order would
    // say the opposite. A missing part counts as zero, so 1.9 equals 1.9.0, and leading zeros
    // don't matter. Parts with letters still have an order, such as 9b after 9a. The last pair
    // doesn't fit into 64 bits, so digits can't simply be converted to a built-in integer.
    for (const Case& c : { Case { "1.9", "1.10", -1 }, Case { "1.10", "1.9", 1 }, Case { "2.0", "1.9", 1 },
                           Case { "1.9", "1.9", 0 }, Case { "1.9", "1.9.0", 0 }, Case { "1.9.1", "1.9", 1 },
                           Case { "01.9", "1.9", 0 }, Case { "1.9b", "1.9a", 1 }, Case { "1.a", "1.9", 1 },
                           Case { "99999999999999999999", "100000000000000000000", -1 } })
        EXPECT_EQ(MoreViewController::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The server's version comes first. An empty one must never count as newer.
    EXPECT_FALSE(MoreViewController::isNewerVersion("", "1.9"));
    EXPECT_TRUE(MoreViewController::isNewerVersion("1.10", "1.9"));
    EXPECT_FALSE(MoreViewController::isNewerVersion("1.9", "1.10"));
}

TEST_F(MoreViewControllerTest, VersionAnswerDecidesBetweenAlertAndToast)
{
    struct Case {
        std::string server;
        std::string running;
        bool newer;
    };
    // 1.10 and 1.9 appear both ways round, so a comparison by text would fail in both cases.
    for (const Case& c : { Case { "2.0", "1.9", true }, Case { "1.10", "1.9", true }, Case { "1.9", "1.10", false },
                           Case { "1.9", "1.9", false }, Case { "", "1.9", false } }) {
        // Rewriting the property list changes the running version for this case; it has to happen
        // before the check reads it.
        ASSERT_TRUE(platform::PropertyList::writeFile(bundle.file("Info.plist"),
                                                      platform::Dictionary { { "CFBundleVersion", c.running } }));
        answerVersion(c.server);
        // Without this the toast of the previous case would end the wait in `checkVersion` at once
        // and spoil the count of one.
        ui::Toast::reset();
        showVersionMenu();
        // The server counts hits over the whole test, so the loop compares the difference.
        const int before = server.hits("GET", "/app/version.json");
        checkVersion();
        EXPECT_EQ(server.hits("GET", "/app/version.json"), before + 1);
        EXPECT_EQ(menu->isUpdate, c.newer) << c.server;
        if (c.newer) {
            ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
            ASSERT_NE(alert, nullptr) << c.server;
            EXPECT_EQ(alert->message(), "有新的版本，确定更新吗？");
            EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "下次再说", "CVOK" }));
            // The first button puts the update off. The check after the loop shows that it opened
            // no page.
            ui::ScreenDriver::pressAlertButton(0);
        } else {
            EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr) << c.server;
            ASSERT_EQ(ui::Toast::visibleToasts().size(), 1u) << c.server;
            const auto& toast = *ui::Toast::visibleToasts().front();
            EXPECT_EQ(toast.text(), "已是最新版本，不需要更新！");
            EXPECT_EQ(toast.position(), ui::ToastPosition::Bottom);
            EXPECT_EQ(toast.offset(), 90);
            EXPECT_EQ(toast.duration(), 3);
        }
    }
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

TEST_F(MoreViewControllerTest, UpdateAlertOpensTheConfiguredPageOnItsSecondButton)
{
    answerVersion("2.0");
    showVersionMenu();
    checkVersion();
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    // The address is stored only after the first update, while the same menu is showing. The
    // second update must use it, so the menu may not keep an address from when it was built. The
    // first one falls back to the default.
    platform::UserDefaults::standard().setObjectForKey(platform::Value("http://127.0.0.1:9/get.html"),
                                                       MoreViewController::kUpdateAddressKey);
    checkVersion();
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              (std::vector<std::string> { MoreViewController::kDefaultUpdateAddress, "http://127.0.0.1:9/get.html" }));
}

TEST_F(MoreViewControllerTest, OfflineVersionCheckShowsOnlyTheNetworkToast)
{
    answerVersion("2.0");
    appDelegate->online = false;
    showVersionMenu();
    tapMenuRow(2);
    // The condition never holds, so the loop runs up to the 0.3 limit and gives an unwanted
    // request or alert time to appear before their absence is checked.
    test::pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "CVNET_ERROR_MESSAGE" }));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(MoreViewControllerTest, AnswerWithoutPendingCheckOnlyUpdatesTheFlag)
{
    showVersionMenu();
    // Posts the answer directly, without a tap on the version row, so no check is pending. The
    // flag must follow the answer, but the user sees nothing.
    platform::NotificationCenter::defaultCenter().post(MoreAdapter::kVersionNotification,
                                                       { { "iErrorCode", platform::Value("0") },
                                                         { "version_name", platform::Value("2.0") } });
    EXPECT_TRUE(menu->isUpdate);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
}

TEST_F(MoreViewControllerTest, FailedCheckShowsTheFailureToastNotTheCurrentVersion)
{
    server.route("GET", "/app/version.json", Response::json(R"({"code":5,"msg":"服务器忙"})"));
    showVersionMenu();
    tapMenuRow(2);
    // `checkVersion` wouldn't do here: it waits for an alert or a screen toast, and a failure
    // shows neither. The server's message reaches the shell's presenter, which the fixture
    // collects in `shellToasts`.
    EXPECT_TRUE(test::pumpUntil([this] { return !shellToasts.empty(); }));
    EXPECT_EQ(shellToasts, (std::vector<std::string> { "服务器忙" }));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
}

TEST_F(MoreViewControllerTest, LogoutConfirmationLogsOutOnItsFirstButtonOnly)
{
    writeMenu({ { "a", std::nullopt } });
    menu = showMenu();
    // Cancel goes first: the count must still be 0 after button 1 and become 1 after button 0. In
    // the opposite order a logout on cancel would be harder to tell apart.
    for (int button : { 1, 0 }) {
        ui::ScreenDriver::selectRow(table(), { 1, 0 });
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "CVNote");
        EXPECT_EQ(alert->message(), "确定要退出登录吗？");
        EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "CVOK", "CVCancel" }));
        ui::ScreenDriver::pressAlertButton(button);
        EXPECT_EQ(appDelegate->logouts, button == 0 ? 1 : 0);
    }
}

} // namespace
