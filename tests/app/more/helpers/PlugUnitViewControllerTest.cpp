/*
 * Drives the helper list through the fixture: rows are written as XML text, showList puts them on
 * the screen and the tests read the labels back by tag. A badge follows the row's flag in the user
 * defaults, so flags are set before the list is shown, or changed afterwards to tell a reload from
 * stale rows. The fetch's answer is posted by the test itself as a notification. Tests that open a
 * row look at the top of the navigation stack.
 */
#include "tests/app/more/helpers/HelpersFixture.h"

#include "app/shell/LoadingView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"

namespace helperstest {
namespace {

using List = PlugUnitViewController;

class PlugUnitViewControllerTest : public HelpersTest { };

TEST_F(PlugUnitViewControllerTest, TheElementGivesTheTitleAndOneRowPerHelperWithItsBadge)
{
    // A flag of nullopt is not written at all, which differs from one stored as "0".
    struct Case {
        const char* key;
        std::optional<platform::Value> flag;
        const char* badge;
    };
    // Only the exact text "1" counts as installed. The number 1, "yes" and " 1" with its leading
    // space all give the badge of a helper that is not installed.
    const Case cases[] = {
        { "KeyOne", platform::Value("1"), "已安装" },
        { "KeyZero", platform::Value("0"), "未安装" },
        { "KeyAbsent", std::nullopt, "未安装" },
        { "KeyYes", platform::Value("yes"), "未安装" },
        { "KeyNumber", platform::Value(1), "未安装" },
        { "KeySpaced", platform::Value(" 1"), "未安装" },
    };
    std::string rows;
    for (const Case& each : cases) {
        // Each row has a key of its own, so one case's flag cannot show up in another's badge.
        rows += helperRow(std::string("助手") + each.key, "Nothing", each.key);
        if (each.flag)
            setFlag(each.key, *each.flag);
    }
    auto list = showList(rows);
    EXPECT_EQ(list->navigationTitleLabel->text(), "小助手");
    ASSERT_EQ(list->plugTabView->numberOfRowsInSection(0), int(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(rowLabel(*list, int(i), List::kTitleTag).text(), std::string("助手") + cases[i].key);
        EXPECT_EQ(badge(*list, int(i)), cases[i].badge);
    }

    // The row's parts where the list lays them.
    ui::TableViewCell& cell = *list->plugTabView->cellForRowAtIndexPath({ 0, 0 });
    EXPECT_EQ(cell.contentView().viewWithTag(List::kIconTag)->frame(), (ui::Rect { 10, 5, 32, 29 }));
    // As wide as a new cell (the screen's width) less 147.
    const ui::Rect title = rowLabel(*list, 0, List::kTitleTag).frame();
    EXPECT_EQ(title, (ui::Rect { 47, 5, 320 - 147, 30 }));
    ui::Label& badgeLabel = rowLabel(*list, 0, List::kBadgeTag);
    // The title ends at 47 + 173 = 220, so the badge starts at 225 and ends at 271.
    EXPECT_EQ(badgeLabel.frame(), (ui::Rect { title.maxX() + 5, 10, 46, 20 }));
    EXPECT_EQ(badgeLabel.backgroundColor(), ui::Color::fromRGB255(173, 173, 173));
    EXPECT_DOUBLE_EQ(badgeLabel.cornerRadius(), 5);
    EXPECT_EQ(cell.accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
}

TEST_F(PlugUnitViewControllerTest, WithoutRowsOrWithoutAnElementTheListIsEmpty)
{
    auto emptyList = showList("");
    EXPECT_EQ(emptyList->navigationTitleLabel->text(), "小助手");
    EXPECT_EQ(emptyList->plugTabView->numberOfRowsInSection(0), 0);

    // A list made without an element has no title to show, unlike the empty list above, whose
    // element still names it.
    auto plain = show(std::make_shared<PlugUnitViewController>());
    EXPECT_EQ(plain->navigationTitleLabel->text(), "");
    EXPECT_EQ(plain->plugTabView->numberOfRowsInSection(0), 0);
}

TEST_F(PlugUnitViewControllerTest, NoWaitingOverlayCoversTheList)
{
    // Nothing has ever saved the helper list.
    ASSERT_TRUE(flag("KLittleHelperIsSaved").isNull());
    auto list = showList(helperRow("天气助手", WeahterViewController::kClassName, kWeatherKey));
    EXPECT_EQ(list->loadingview, nullptr);
    EXPECT_TRUE(ui::Driver::findAll<LoadingView>(*window).empty());
    // A finger on the row reaches the row.
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*list->plugTabView, { 0, 0 }));
    // Lets the push finish before the top of the stack is read.
    ui::ScreenDriver::settle();
    EXPECT_NE(dynamic_cast<WeahterViewController*>(top()), nullptr);
}

TEST_F(PlugUnitViewControllerTest, TheFetchAnswerReloadsOrSaysWhatFailed)
{
    // The two toast lists are separate channels: shellToasts is filled through the fixture, toasts
    // is what the screen driver sees.
    struct Case {
        platform::Dictionary info;
        std::vector<std::string> shellToasts;
        std::vector<std::string> toasts;
        const char* badge;
    };
    // The errorCode is judged first: in the second case result_code is "0", yet the message is
    // shown and nothing reloads. A refusal with a desc appends it after a colon; without one the
    // plain sentence stands alone.
    const Case cases[] = {
        { { { "errorCode", "0" }, { "result_code", "0" } }, {}, {}, "已安装" },
        { { { "errorCode", "-1" }, { "errorMsg", "网络断了" }, { "result_code", "0" } }, { "网络断了" }, {}, "未安装" },
        { { { "errorCode", "0" }, { "result_code", "7" }, { "desc", "忙" } }, {}, { "加载数据失败：忙" }, "未安装" },
        { { { "errorCode", "0" }, { "result_code", "7" } }, {}, { "加载数据失败" }, "未安装" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.toasts.empty() ? "" : each.toasts[0]);
        // The case before left the flag at "1". Unless it is removed, the new list would show the
        // installed badge without any reload and the check would prove nothing.
        platform::UserDefaults::standard().removeObjectForKey(kWeatherKey);
        auto list = showList(helperRow("天气助手", "Nothing", kWeatherKey));
        // Installed meanwhile: only a reload shows it.
        setFlag(kWeatherKey, "1");
        // Both records are emptied just before the post, so what they hold afterwards comes from
        // this answer.
        shellToasts.clear();
        ui::Toast::reset();
        platform::NotificationCenter::defaultCenter().post(List::kResultNotification, each.info);
        EXPECT_EQ(shellToasts, each.shellToasts);
        EXPECT_EQ(ui::ScreenDriver::toasts(), each.toasts);
        // The flag is "1" in each case by now, so the old badge means that the rows were not read
        // again.
        EXPECT_EQ(badge(*list, 0), each.badge);
    }
}

TEST_F(PlugUnitViewControllerTest, TappingTheWeatherRowPushesTheHelperMadeWithItsElementAndTheList)
{
    auto list = showList(helperRow("晴雨表", WeahterViewController::kClassName, kWeatherKey));
    ui::ScreenDriver::selectRow(*list->plugTabView, { 0, 0 });
    ui::ScreenDriver::settle();
    auto* weather = dynamic_cast<WeahterViewController*>(top());
    ASSERT_NE(weather, nullptr);
    ASSERT_TRUE(weather->element());
    EXPECT_EQ(weather->element()->stringValue("Title"), "晴雨表");
    EXPECT_EQ(weather->navigationTitleLabel->text(), "晴雨表");
    EXPECT_EQ(weather->superController(), list);
    // The selection must be gone, or the row would still be marked when the user comes back.
    EXPECT_FALSE(list->plugTabView->indexPathForSelectedRow());
}

TEST_F(PlugUnitViewControllerTest, ARowWithoutAKnownClassOpensNothingAndIsDeselected)
{
    // Three ways to have no usable class: the attribute is absent, it names an unknown class, or
    // it is empty. The last row also lacks a title and a key.
    auto list = showList("<Helper Title=\"无类\" InstalledKey=\"k\"/>" + helperRow("未知", "NoSuchHelper", "k")
                         + "<Helper ClassName=\"\"/>");
    for (int row : { 0, 1, 2 }) {
        SCOPED_TRACE(row);
        ui::ScreenDriver::selectRow(*list->plugTabView, { 0, row });
        ui::ScreenDriver::settle();
        // A size of 1 means that only the list itself is on the stack.
        EXPECT_EQ(stack().size(), 1u);
        EXPECT_FALSE(list->plugTabView->indexPathForSelectedRow());
    }
    // Missing attributes show as empty texts.
    EXPECT_EQ(rowLabel(*list, 2, List::kTitleTag).text(), "");
    EXPECT_EQ(badge(*list, 2), "未安装");
}

TEST_F(PlugUnitViewControllerTest, TheMoreMenuOpensTheListWithItsRowAndItsThreeHelpers)
{
    useBundleMenu();
    show(std::make_shared<MoreViewController>());
    // Index 4 is the fifth row of the menu's first section.
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*dynamic_cast<MoreViewController&>(*top()).infoTableView, { 0, 4 }));
    ui::ScreenDriver::settle();
    auto* list = dynamic_cast<PlugUnitViewController*>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->navigationTitleLabel->text(), "小助手");
    ASSERT_EQ(list->plugArray.size(), 3u);
    // The names are written out instead of taken from the classes' constants, so a change on
    // either side, in the bundled menu or in this list, makes the test fail.
    const char* classes[] = { "WeahterViewController", "EventsMgrViewController", "ContactsMgrViewController" };
    const char* keys[] = { "KLittleHelperWeahterIsInstalled", "KLittleHelperProceedingIsInstalled",
                           "KLittleHelperContactIsInstalled" };
    for (std::size_t i = 0; i < 3; ++i) {
        const platform::XmlElement& helper = list->plugArray[i];
        EXPECT_EQ(helper.stringValue("ClassName"), classes[i]);
        EXPECT_EQ(helper.stringValue("InstalledKey"), keys[i]);
        for (const char* attribute : { "Title", "Icon", "Description" })
            EXPECT_FALSE(helper.stringValue(attribute).empty()) << i << " " << attribute;
    }
}

} // namespace
} // namespace helperstest
