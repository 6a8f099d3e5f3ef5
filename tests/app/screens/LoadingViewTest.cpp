/*
 * Checks the waiting box, a picture holding a spinner and a caption, in its two forms: centred
 * inside a covering view, and free standing on the screen. The covering view is examined through
 * its members and the child order of its box, the free-standing box through the tags of its
 * children. finishedLoadingViewTitle then turns such a free-standing box into a plain message, and
 * must leave views of another build as they are. The rendering test depends on the fixture's
 * one-colour skin images to tell the box from its surroundings.
 */
#include "app/shell/LoadingView.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/screens/ScreenFixture.h"

namespace {

using screentest::countNear;

class LoadingViewTest : public screentest::ScreenTest { };

// The spinner is child 0 of the box and the caption child 1. A different order makes the reference
// cast throw.
ui::ActivityIndicator& spinnerOf(ui::View& box)
{
    return dynamic_cast<ui::ActivityIndicator&>(*box.subviews().at(0));
}

ui::Label& captionOf(ui::View& box)
{
    return dynamic_cast<ui::Label&>(*box.subviews().at(1));
}

TEST_F(LoadingViewTest, CentresTheWaitingBoxInItsFrame)
{
    auto view = LoadingView::initWithFrame({ 0, 0, 320, 480 });
    EXPECT_EQ(view->frame(), ui::Rect(0, 0, 320, 480));
    EXPECT_TRUE(view->backgroundColor().isClear());
    // The spinner is not kept in this member; it is reached as a child of the box.
    EXPECT_EQ(view->actView, nullptr);
    ASSERT_NE(view->m_bgWaitView, nullptr);
    ui::ImageView& box = *view->m_bgWaitView;
    // Centred in 320 x 480: (320 - 120) / 2 = 100 and (480 - 120) / 2 = 180.
    EXPECT_EQ(box.frame(), ui::Rect(100, 180, 120, 120));
    EXPECT_NE(box.image(), nullptr);
    EXPECT_TRUE(box.backgroundColor().isClear());
    ASSERT_EQ(box.subviews().size(), 2u);

    ui::ActivityIndicator& spinner = spinnerOf(box);
    // (120 - 37) / 2 = 41.5, and the half point is kept here, unlike in the free-standing box,
    // where x is 41.
    EXPECT_EQ(spinner.frame(), ui::Rect(41.5, 23, 37, 37));
    EXPECT_EQ(spinner.style(), ui::ActivityIndicatorStyle::WhiteLarge);
    EXPECT_TRUE(spinner.isAnimating());

    ui::Label& caption = captionOf(box);
    EXPECT_EQ(&caption, view->titleLabel.get());
    EXPECT_EQ(caption.frame(), ui::Rect(0, 65, 120, 50));
    EXPECT_EQ(caption.text(), "加载中...");
    EXPECT_EQ(caption.textColor(), ui::Color::white());
    EXPECT_EQ(caption.font(), ui::Font::system(14));
    EXPECT_EQ(caption.textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(caption.numberOfLines(), 0);
    EXPECT_TRUE(caption.backgroundColor().isClear());

    EXPECT_EQ(LoadingView::initWithFrameTitle({ 0, 0, 200, 100 }, "正在登录")->titleLabel->text(), "正在登录");
    // A frame lower than the box gives a negative offset, (100 - 120) / 2 = -10; it is not clamped
    // to zero.
    EXPECT_EQ(LoadingView::initWithFrameTitle({ 0, 0, 200, 100 }, "x")->m_bgWaitView->frame(),
        ui::Rect(40, -10, 120, 120));
}

TEST_F(LoadingViewTest, SetWaitViewFrameTakesTheSizeOnlyAndCentresTheBoxVertically)
{
    auto view = LoadingView::initWithFrame({ 0, 0, 320, 480 });
    // The origin 10, 20 is dropped. The new height puts the box at (400 - 120) / 2 = 140.
    view->setWaitViewFrame({ 10, 20, 320, 400 });
    EXPECT_EQ(view->frame(), ui::Rect(0, 0, 320, 400));
    EXPECT_EQ(view->m_bgWaitView->frame(), ui::Rect(100, 140, 120, 120));

    // The box keeps its x even when the width changes.
    view->setWaitViewFrame({ 0, 0, 200, 300 });
    // Centring across the new width would give x 40; only y is worked out again, (300 - 120) / 2 =
    // 90.
    EXPECT_EQ(view->m_bgWaitView->frame(), ui::Rect(100, 90, 120, 120));
}

TEST_F(LoadingViewTest, AFreeStandingBoxIsCentredOnTheScreenAndTagged)
{
    auto box = LoadingView::loadingWaitingView("正在上传");
    EXPECT_EQ(box->frame(), ui::Rect(100, 180, 120, 120));
    EXPECT_FALSE(box->isHidden());
    auto* spinner = dynamic_cast<ui::ActivityIndicator*>(box->viewWithTag(LoadingView::kSpinnerTag));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->frame(), ui::Rect(41, 23, 37, 37));
    EXPECT_TRUE(spinner->isAnimating());
    auto* caption = dynamic_cast<ui::Label*>(box->viewWithTag(LoadingView::kCaptionTag));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "正在上传");
}

TEST_F(LoadingViewTest, FinishingABoxHidesTheSpinnerAndSpreadsTheCaption)
{
    struct Case {
        const char* name;
        // An absent title is a case of its own and ends as an empty caption, so the text from the
        // loading phase must not stay.
        std::optional<std::string> title;
        std::string shown;
    };
    for (const Case& c : { Case { "with text", "上传成功", "上传成功" }, Case { "without text", std::nullopt, "" } }) {
        SCOPED_TRACE(c.name);
        auto box = LoadingView::loadingWaitingView("正在上传");
        LoadingView::finishedLoadingViewTitle(box.get(), c.title);
        // The spinner is hidden but not removed, so its tag still finds it.
        EXPECT_TRUE(box->viewWithTag(LoadingView::kSpinnerTag)->isHidden());
        auto* caption = dynamic_cast<ui::Label*>(box->viewWithTag(LoadingView::kCaptionTag));
        // With the spinner hidden, the caption grows from its strip in the lower part to the whole
        // box.
        EXPECT_EQ(caption->frame(), ui::Rect(0, 0, 120, 120));
        EXPECT_EQ(caption->text(), c.shown);
    }
}

TEST_F(LoadingViewTest, FinishingLeavesOtherViewsUnchanged)
{
    // A null box must be accepted; the check is that the call returns.
    LoadingView::finishedLoadingViewTitle(nullptr, "x");

    auto spinning = [] {
        auto spinner = std::make_shared<ui::ActivityIndicator>();
        spinner->startAnimating();
        return spinner;
    };
    // The children have the right types and order, but the parent is a plain view and not an image
    // view.
    auto plain = std::make_shared<ui::View>(ui::Rect { 0, 0, 120, 120 });
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 65, 120, 50 });
    plain->addSubview(spinning());
    plain->addSubview(label);
    LoadingView::finishedLoadingViewTitle(plain.get(), "x");
    EXPECT_FALSE(plain->subviews()[0]->isHidden());
    EXPECT_EQ(label->text(), "");

    // Here the parent is an image view, but the caption is missing.
    auto single = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, 120, 120 });
    single->addSubview(spinning());
    LoadingView::finishedLoadingViewTitle(single.get(), "x");
    EXPECT_FALSE(single->subviews()[0]->isHidden());
}

TEST_F(LoadingViewTest, AMissingBoxPictureStillShowsSpinnerAndCaption)
{
    // The picture has to go before the view is built. The fixture writes it anew for each test, so
    // the removal does not spread.
    std::filesystem::remove(bundle.file("skin2/waitingBG.png"));
    auto view = LoadingView::initWithFrame({ 0, 0, 320, 480 });
    ASSERT_NE(view->m_bgWaitView->image(), nullptr);
    EXPECT_TRUE(view->m_bgWaitView->image()->isEmpty()); // drawn as nothing
    EXPECT_EQ(view->titleLabel->text(), "加载中...");
    EXPECT_TRUE(spinnerOf(*view->m_bgWaitView).isAnimating());
}

TEST_F(LoadingViewTest, RendersTheBoxWithItsCaptionOverTheCoveredArea)
{
    // The covering view is clear, so the white host shows wherever the box does not lie. The
    // checks on white below depend on that.
    auto host = std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 480 });
    host->setBackgroundColor(ui::Color::white());
    host->addSubview(LoadingView::initWithFrameTitle({ 0, 0, 320, 480 }, "正在登录"));

    auto picture = render(*host, "loading-view.png");
    const ui::Rect box { 100, 180, 120, 120 };
    // The dark box, the white caption in its lower part, white around it.
    EXPECT_GT(countNear(*picture, { 100, 180, 120, 20 }, screentest::kWaitingGrey), 9000);
    // This is the caption's strip in host coordinates: the box starts at y 180 and the caption 65
    // below that, at 245.
    EXPECT_GT(countNear(*picture, { 100, 245, 120, 50 }, ui::Color::white()), 100);
    // Equality, not a bound: nothing may be painted in the area, which ends ten points above the
    // box.
    EXPECT_EQ(countNear(*picture, { 0, 0, 320, 170 }, ui::Color::white()), screentest::pixelCount({ 0, 0, 320, 170 }));
    // The box covers 240 x 240 = 57600 pixels, so fewer than 14400 may be white. A box that was
    // not drawn would leave them all white.
    EXPECT_LT(countNear(*picture, box, ui::Color::white()), screentest::pixelCount(box) / 4);
}

} // namespace
