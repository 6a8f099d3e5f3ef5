/*
 * Checks the stock controls: button, switch, segmented control, page control, activity indicator
 * and image view. Each test adds a control to the fixture's window, changes it through setters or
 * simulated taps, and reads back its state, its subviews and their frames. Several tests also
 * count ValueChanged events, to tell a user's action from a change made by code or a tap without
 * effect. The expected frames follow from the sizes given in each test, and the image animation
 * runs on the test loop's clock.
 */
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "tests/platform/ui/UiTest.h"

namespace {

using ui::Color;
using ui::Image;
using ui::Point;
using ui::Rect;

class ControlsTest : public test::UiTest {
public:
    // Counts ValueChanged events of `control`.
    int* countChanges(ui::Control& control)
    {
        // The fixture and the handler share ownership of the count, so the returned plain pointer
        // stays valid for the whole test, whatever happens to the control.
        auto counter = std::make_shared<int>(0);
        counters.push_back(counter);
        control.addTarget(this, ui::ValueChanged, [counter](ui::Control&, ui::ControlEvent) { ++*counter; });
        return counter.get();
    }
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(ControlsTest, ButtonShowsTheValuesOfItsState)
{
    auto red = Image::filled(Color::red(), { 10, 10 });
    auto blue = Image::filled(Color::blue(), { 12, 12 });
    auto button = add<ui::Button>(*window, Rect { 10, 10, 100, 40 });
    button->setTitle("关注");
    button->setTitle("已关注", ui::Selected);
    button->setTitleColor(Color::black(), ui::Highlighted);
    button->setImage(red);
    button->setImage(blue, ui::Highlighted);

    EXPECT_EQ(button->currentTitle(), "关注");
    EXPECT_EQ(button->titleForState(ui::Highlighted), "关注") << "falls back to normal";
    // A title colour was set for Highlighted alone, so Selected falls back to the normal colour,
    // white by default.
    EXPECT_EQ(button->titleColorForState(ui::Selected), Color::white());
    button->setSelected(true);
    EXPECT_EQ(ui::Driver::shownText(*button), "已关注");
    EXPECT_EQ(button->titleLabel().text(), "已关注");
    button->setSelected(false);

    std::string titleOnDown;
    std::shared_ptr<Image> imageOnDown;
    // The pressed look is gone again when tapView returns, so the handler copies title and image
    // while the button is down. Highlighted must already be in force when TouchDown is sent.
    button->addTarget(nullptr, ui::TouchDown, [&](ui::Control&, ui::ControlEvent) {
        titleOnDown = button->titleLabel().text();
        imageOnDown = button->imageView().image();
        EXPECT_EQ(button->state(), unsigned(ui::Highlighted));
    });
    ui::Driver::tapView(*button);
    EXPECT_EQ(imageOnDown, blue);
    EXPECT_EQ(titleOnDown, "关注");
    EXPECT_EQ(button->imageView().image(), red);
    // The image view takes the size of the image it shows, so it is back from 12 by 12 to 10 by
    // 10.
    EXPECT_EQ(button->imageView().frame().size, red->size());

    button->setEnabled(false);
    // Compares the whole state, so no selected or highlighted flag may remain beside Disabled.
    EXPECT_EQ(button->state(), unsigned(ui::Disabled));
}

TEST_F(ControlsTest, ButtonLayoutFollowsAlignmentAndInsets)
{
    auto button = add<ui::Button>(*window, Rect { 0, 0, 100, 40 });
    button->setImage(Image::filled(Color::red(), { 20, 20 }));
    // Centred by default: (100 - 20) / 2 = 40 across and (40 - 20) / 2 = 10 down.
    EXPECT_EQ(button->imageView().frame(), (Rect { 40, 10, 20, 20 }));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    // The second inset is the left one, which moves the left-aligned image to x = 6.
    button->setImageEdgeInsets({ 0, 6, 0, 0 });
    EXPECT_EQ(button->imageView().frame(), (Rect { 6, 10, 20, 20 }));
    button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Bottom);
    // The third inset is the bottom one: 40 - 4 - 20 puts the image at y = 16.
    button->setContentEdgeInsets({ 0, 0, 4, 0 });
    EXPECT_EQ(button->imageView().frame(), (Rect { 6, 16, 20, 20 }));
    button->setTitle("好");
    // The image's own inset does not push the title, which starts at the image width, 20, and not
    // at 26.
    EXPECT_EQ(button->titleLabel().frame().minX(), 20);
    // A badge added later lies above the button's own parts.
    auto badge = add<ui::ImageView>(*button, Image::filled(Color::blue(), { 8, 8 }));
    EXPECT_EQ(button->subviews().back(), badge);
}

TEST_F(ControlsTest, SwitchFlipsOnTap)
{
    auto toggle = add<ui::Switch>(*window, Rect { 100, 100, 10, 10 });
    // The width and height passed in are ignored; a switch has a fixed size.
    EXPECT_EQ(toggle->frame().size, ui::Switch::kSize);
    int* changes = countChanges(*toggle);
    ui::Driver::tapView(*toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(*changes, 1);
    toggle->setOn(false, true);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(*changes, 1) << "code sends no event";
}

TEST_F(ControlsTest, SegmentedControlSelectsTheTappedSegment)
{
    auto segments = add<ui::SegmentedControl>(
        *window, std::vector<std::string> { "通讯录", "群组", "最近" }, Rect { 10, 10, 300, 30 });
    int* changes = countChanges(*segments);
    EXPECT_EQ(segments->selectedSegmentIndex(), ui::SegmentedControl::kNoSegment);
    // Three segments share 300 points, 100 each. The control starts at x = 10, so 160 is 150
    // inside it, in segment 1.
    ui::Driver::tap(*window, { 160, 20 });
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    ui::Driver::tap(*window, { 160, 20 });
    EXPECT_EQ(*changes, 1) << "no change, no event";
    segments->setSegmentEnabled(false, 2);
    // Lands in segment 2, which is disabled, so the selection stays.
    ui::Driver::tap(*window, { 300, 20 });
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);

    // A fixed width of 200 leaves 100 for the other two segments, 50 each.
    segments->setWidth(200, 0);
    EXPECT_EQ(segments->rectForSegment(1), (Rect { 200, 0, 50, 30 }));
    segments->insertSegment("新", 0);
    // The selection follows its segment: inserting one in front moves the index from 1 to 2.
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    EXPECT_EQ(segments->titleForSegment(0), "新");

    segments->setMomentary(true);
    // Starts at a value that is no segment index, so a handler that is not called shows up.
    int seen = -2;
    segments->addTarget(nullptr, ui::ValueChanged,
        [&](ui::Control& c, ui::ControlEvent) { seen = static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex(); });
    ui::Driver::tap(*window, { 15, 20 });
    EXPECT_EQ(seen, 0);
    // In momentary mode the tapped index can be read during the event and is cleared afterwards.
    EXPECT_EQ(segments->selectedSegmentIndex(), ui::SegmentedControl::kNoSegment);
}

TEST_F(ControlsTest, PageControlDotsAreImageViewsAndTapsStepOnePage)
{
    auto pages = add<ui::PageControl>(*window, Rect { 60, 400, 200, 36 });
    int* changes = countChanges(*pages);
    pages->setNumberOfPages(5);
    ASSERT_EQ(pages->subviews().size(), 5u);
    // The dots' frames are read below, so pending layout has to run first.
    window->layoutIfNeeded();
    auto dot = [&](int i) { return std::dynamic_pointer_cast<ui::ImageView>(pages->subviews()[i]); };
    ASSERT_TRUE(dot(0));
    // Compares image identity: the current page's dot has one image, and the others share a second
    // one.
    EXPECT_NE(dot(0)->image(), dot(1)->image());
    EXPECT_EQ(dot(1)->image(), dot(4)->image());
    EXPECT_EQ(dot(2)->frame().midX(), 100);

    // The control spans x = 60 to 260. A tap near the right end steps forward, one near the left
    // end steps back, whichever dot lies there.
    ui::Driver::tap(*window, { 250, 418 });
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_NE(dot(1)->image(), dot(0)->image());
    EXPECT_EQ(dot(0)->image(), dot(2)->image());
    ui::Driver::tap(*window, { 70, 418 });
    ui::Driver::tap(*window, { 70, 418 });
    EXPECT_EQ(pages->currentPage(), 0);
    EXPECT_EQ(*changes, 2) << "no event at the first page";
    // Too large a page is held to the last index, 4 of 5 pages.
    pages->setCurrentPage(9);
    EXPECT_EQ(pages->currentPage(), 4);

    pages->setHidesForSinglePage(true);
    pages->setNumberOfPages(1);
    EXPECT_EQ(pages->subviews().size(), 1u);
    // The single dot still exists as a subview and is merely hidden.
    EXPECT_TRUE(pages->subviews()[0]->isHidden());
}

TEST_F(ControlsTest, ActivityIndicatorHidesWhenStopped)
{
    auto spinner = add<ui::ActivityIndicator>(*window, ui::ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame().size, (ui::Size { 37, 37 }));
    // Hidden from the start, because it is not yet animating.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Takes effect at once, showing the indicator although it is stopped.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ControlsTest, ImageViewAnimatesFramesOnTheRunLoopClock)
{
    std::vector<std::shared_ptr<Image>> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(Image::filled(Color::fromWhite(i / 3.0), { 4, 4 }));
    auto still = Image::filled(Color::red(), { 4, 4 });
    auto view = add<ui::ImageView>(*window, still);
    view->setAnimationImages(frames);
    // The duration covers one round of all three frames, so each shows for 0.1 seconds and two
    // rounds take 0.6.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    EXPECT_EQ(view->displayedImage(), still);
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), frames[0]);
    loop().advance(0.1);
    EXPECT_EQ(view->displayedImage(), frames[1]);
    loop().advance(0.1);
    EXPECT_EQ(view->displayedImage(), frames[2]);
    loop().advance(0.1);
    // At 0.3 seconds the second round starts again with the first frame.
    EXPECT_EQ(view->displayedImage(), frames[0]);
    loop().advance(0.3);
    EXPECT_FALSE(view->isAnimating()) << "two rounds and done";
    EXPECT_EQ(view->displayedImage(), still);
}

TEST_F(ControlsTest, ContentModesPlaceTheImage)
{
    using M = ui::ContentMode;
    // For the 20 by 20 image, fitting scales by 50 / 20 = 2.5 and filling by 100 / 20 = 5. Filling
    // gives 100 by 100, so y is (50 - 100) / 2 = -25. The modes that name a position keep the
    // image's size.
    const Rect bounds { 0, 0, 100, 50 };
    const struct {
        M mode;
        Rect expected;
    } cases[] = {
        { M::ScaleToFill, { 0, 0, 100, 50 } },
        { M::ScaleAspectFit, { 25, 0, 50, 50 } },
        { M::ScaleAspectFill, { 0, -25, 100, 100 } },
        { M::Center, { 40, 15, 20, 20 } },
        { M::TopLeft, { 0, 0, 20, 20 } },
        { M::BottomRight, { 80, 30, 20, 20 } },
        { M::Right, { 80, 15, 20, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::ImageView::contentRect(c.mode, { 20, 20 }, bounds), c.expected) << int(c.mode);
}

} // namespace
