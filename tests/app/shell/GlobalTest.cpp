/*
 * Checks the shell's shared object: its lifetime, the HTML page it builds around a GIF, its date
 * conversions and the bar heights it works out. Each test reaches the object through Instance(),
 * and TearDown destroys it so that no state passes to the next test. The date tests depend on the
 * base fixture, which pins the time zone to Asia/Shanghai. The height tests also reset the screen
 * and the application first, because the heights follow the state of both.
 */
#include "app/shell/Global.h"

#include "ShellFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace {

using shelltest::ShellTest;

class GlobalTest : public ShellTest {
protected:
    void TearDown() override
    {
        Global::destroy();
        ShellTest::TearDown();
    }
};

TEST_F(GlobalTest, OneObjectUntilDestroyed)
{
    // Holding the first object keeps its memory in use, so the object made after destroy() cannot
    // land at the same address and pass for the old one.
    const std::shared_ptr<Global> first = Global::Instance();
    EXPECT_EQ(Global::Instance(), first);
    Global::destroy();
    EXPECT_NE(Global::Instance(), first);
}

TEST_F(GlobalTest, GifPageHoldsOneOffsetImage)
{
    const std::string page = Global::Instance()->getHTMLStringWithGifURLWithPosition("http://10.0.0.5/a.gif", { 12, 34.5 });
    // Searching backwards from position 0 can only match at the very start, so this checks a
    // prefix without scanning the page.
    EXPECT_EQ(page.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"", 0), 0u);
    // The margins are printed with six decimals, so 34.5 becomes 34.500000.
    EXPECT_NE(page.find("<body style=\"margin-left:12.000000px;margin-top:34.500000px\">"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"http://10.0.0.5/a.gif\" />"), std::string::npos);
    EXPECT_EQ(Global::Instance()->getHTMLStringWithGifURLWithPosition(std::nullopt, {}), "");
}

TEST_F(GlobalTest, GifAddressCannotLeaveItsAttribute)
{
    const std::string page = Global::Instance()->getHTMLStringWithGifURLWithPosition(
        "x.gif\" onerror=\"alert(1)\"><script>&", { 0, 0 });
    // Quotes, angle brackets and the ampersand arrive as entities, so the src value ends only at
    // the quote the page itself writes.
    EXPECT_NE(page.find("<img src=\"x.gif&quot; onerror=&quot;alert(1)&quot;&gt;&lt;script&gt;&amp;\" />"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST_F(GlobalTest, CompactDatesGetSeparators)
{
    // Separators go in only when a space or a T follows the eight digits. The T turns into a space
    // and the time after it stays as it was, so "20130305T140709" ends in "140709" without colons.
    // Eight digits alone come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "20130305 14:07", "2013-03-05 14:07" },
        { "20130305T140709", "2013-03-05 140709" },
        { "20130305 ", "2013-03-05 " },
        { "20130305", "20130305" },
        { "", "" },
    };
    for (const auto& [compact, spaced] : cases)
        EXPECT_EQ(Global::stringDateFromString(compact), spaced) << compact;

    // The virtual epoch is 22:13:20 UTC on 14 November, which is 06:13:20 on the 15th in Shanghai,
    // eight hours ahead.
    EXPECT_EQ(Global::stringFromDate(test::kVirtualEpoch), "2023-11-15");
    // A date without a time means local midnight: 00:00 in Shanghai is 16:00 UTC the day before,
    // which is 1699977600.
    EXPECT_EQ(Global::dateFromString("2023-11-15"), 1699977600.0);
    EXPECT_EQ(Global::stringFromDateFormat(test::kVirtualEpoch, "yyyy/MM/dd HH:mm"), "2023/11/15 06:13");
    EXPECT_EQ(Global::dateFromStringFormat("2023/11/15", "yyyy/MM/dd"), 1699977600.0);
}

} // namespace

namespace {

class GlobalHeightsTest : public GlobalTest {
protected:
    void SetUp() override
    {
        GlobalTest::SetUp();
        ui::Screen::main().reset();
        ui::Application::shared().reset();
    }
    void TearDown() override
    {
        ui::Application::shared().reset();
        GlobalTest::TearDown();
    }
};

TEST_F(GlobalHeightsTest, HeightsOfTheStatusBarTheViewBelowItAndANavigationBar)
{
    const Global& global = *Global::Instance();
    EXPECT_EQ(global.getStatuBarHeight(), 20);
    // The view gets what the status bar leaves of the screen: 480 - 20 = 460. Once the bar is
    // hidden its height counts as 0 and the view takes all 480, while the navigation bar stays at
    // 44.
    EXPECT_EQ(global.getViewHeight(), 460);
    EXPECT_EQ(global.getNavigationBarHeight(), 44);

    ui::Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(global.getStatuBarHeight(), 0);
    EXPECT_EQ(global.getViewHeight(), 480);
    EXPECT_EQ(global.getNavigationBarHeight(), 44);
}

} // namespace
