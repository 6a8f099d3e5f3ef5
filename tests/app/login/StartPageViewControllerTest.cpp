/*
 * Walks the login guide through its five pages by simulated taps and scrolling, and checks that
 * the scroll offset, the page control and the shell delegate agree at each stop. The fixture shows
 * the guide on the test window and lets it settle before handing it over. One page is 320 points
 * wide, so page n sits at offset n * 320.
 */
#include "LoginTestSupport.h"

#include "app/login/StartPageViewController.h"
#include "app/widgets/CustomPageControl.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"

namespace logintest {
namespace {

class StartPageTest : public ShellTest {
protected:
    std::shared_ptr<StartPageViewController> showGuide()
    {
        auto guide = StartPageViewController::init();
        ui::ScreenDriver::show(*window, guide);
        ui::ScreenDriver::settle();
        return guide;
    }
};

TEST_F(StartPageTest, TapsTurnThePagesAndOnlyTheLastButtonLeaves)
{
    auto guide = showGuide();
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    // Five pages of 320 points: 5 * 320 = 1600.
    EXPECT_EQ(guide->scrollView()->contentSize().width, 1600);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        ui::View* button = guide->view()->viewWithTag(StartPageViewController::kFirstButtonTag + page);
        ASSERT_NE(button, nullptr);
        ui::Driver::tapView(*button);
        ui::ScreenDriver::settle();
        EXPECT_EQ(guide->scrollView()->contentOffset().x, (page + 1) * 320);
        EXPECT_EQ(guide->pageControl()->currentPage(), page + 1);
        EXPECT_EQ(delegate->mainViews, 0);
    }
    // The fifth button ends the guide instead of turning a page, so it stays out of the loop
    // above.
    ui::Driver::tapView(*guide->view()->viewWithTag(StartPageViewController::kFirstButtonTag + 4));
    EXPECT_EQ(delegate->mainViews, 1);
    EXPECT_FALSE(delegate->statusBarHiddenAtMainView);
}

TEST_F(StartPageTest, ThePageControlFollowsScrollingAndChoosesPages)
{
    auto guide = showGuide();
    guide->scrollView()->setContentOffset({ 2 * 320, 0 });
    EXPECT_EQ(guide->pageControl()->currentPage(), 2);
    // Between two pages the lower one shows.
    guide->scrollView()->setContentOffset({ 3 * 320 - 1, 0 });
    EXPECT_EQ(guide->pageControl()->currentPage(), 2);
    guide->pageControl()->setCurrentPage(4);
    // Sends by hand the event that a finger on the control would cause; the scroll view is
    // expected to follow it.
    guide->pageControl()->sendActionsForControlEvents(ui::ValueChanged);
    ui::ScreenDriver::settle();
    EXPECT_EQ(guide->scrollView()->contentOffset().x, 4 * 320);
}

TEST_F(StartPageTest, TheStartButtonIsCentredOnTheLastPageOfATallScreen)
{
    // Set before the guide is built, so that its layout sees the tall screen.
    ui::Screen::main().setSize({ 320, 568 });
    auto guide = showGuide();
    ui::View* start = guide->view()->viewWithTag(StartPageViewController::kFirstButtonTag + 4);
    ASSERT_NE(start, nullptr);
    // Centred both ways: 58 + 204 + 58 = 320 across, and 257 + 54 / 2 = 284, half of 568, down.
    EXPECT_EQ(start->frame(), (ui::Rect { 4 * 320 + 58, 257, 204, 54 }));
    EXPECT_EQ(guide->view()->viewWithTag(StartPageViewController::kFirstButtonTag)->frame(),
              (ui::Rect { 0, 0, 320, 548 }));
}

} // namespace
} // namespace logintest
