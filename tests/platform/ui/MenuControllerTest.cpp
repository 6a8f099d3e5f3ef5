/*
 * Checks the shared edit menu in two steps: its state alone, with views in no window, and then the
 * callout it draws in a window. An item is offered when the first responder can perform its
 * action, so items, target and focus must all be in place before the menu is made visible.
 * Choosing an item, by index or by touch, runs its handler and hides the menu. The menu is a
 * single object used by all these tests, so the base fixture clears it and the focus after each
 * one.
 */
#include "platform/ui/MenuController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Render.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

// A responder that can perform the actions it is given.
class Performer : public ui::View {
public:
    explicit Performer(std::vector<std::string> actions) : m_actions(std::move(actions)) { }
    // The menu asks the first responder, so this view has to be able to become it.
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action) const override
    {
        // The whole name must match: "copy" does not stand for "copyAction".
        return std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end();
    }

private:
    std::vector<std::string> m_actions;
};

class MenuControllerTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Nothing may have the focus by now, hence the check for null.
        if (ui::Responder* first = ui::Responder::firstResponder())
            ui::Responder::forceResign(*first);
        // The items hold lambdas that refer to the finished test's variables, so none of them may
        // remain in the shared menu.
        menu.reset();
    }

    ui::MenuController& menu { ui::MenuController::sharedMenuController() };
};

} // namespace

TEST_F(MenuControllerTest, OffersOnlyWhatTheFirstResponderCanPerformAndRunsTheChoice)
{
    auto target = std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 60 });
    auto performer = std::make_shared<Performer>(std::vector<std::string> { "copyAction" });
    std::vector<std::string> ran;
    // Each item has a title, the action the responder is asked about, and the handler that runs
    // when it is chosen.
    menu.setMenuItems({ { "拷贝", "copyAction", [&] { ran.push_back("copy"); } },
                        { "粘贴", "pasteAction", [&] { ran.push_back("paste"); } } });
    menu.setTargetRectInView({ 40, 33, 20, 20 }, target);

    // Nobody to ask: nothing to offer, nothing shown.
    menu.setMenuVisible(true, true);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.chooseItem(0));

    ASSERT_TRUE(performer->becomeFirstResponder());
    menu.setMenuVisible(true, true);
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_TRUE(menu.wasAnimated());
    EXPECT_EQ(menu.offeredTitles(), (std::vector<std::string> { "拷贝" }));
    EXPECT_EQ(menu.targetRect(), (ui::Rect { 40, 33, 20, 20 }));
    EXPECT_EQ(menu.targetView(), target);
    // The index counts the items on offer, not those set. Paste was left out, so only index 0
    // exists and 1 is refused without running anything.
    EXPECT_FALSE(menu.chooseItem(1));
    EXPECT_TRUE(menu.chooseItem(0));
    EXPECT_EQ(ran, (std::vector<std::string> { "copy" }));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.chooseItem(0)) << "a hidden menu offers nothing";

    // A target view that has gone cannot carry the menu.
    target.reset();
    menu.setMenuVisible(true);
    EXPECT_FALSE(menu.isMenuVisible());
}

namespace {

// Pixels of `image` (one pixel per point) within `rect` that `match`.
int countPixels(const ui::Image& image, const ui::Rect& rect, const std::function<bool(const ui::Color&)>& match)
{
    int count = 0;
    // The edges are cut to whole pixels and the far ones left out, so 10 to 20 covers rows 10 to
    // 19. Nothing is clipped to the image, so the rectangle should lie inside it.
    for (int y = int(rect.minY()); y < int(rect.maxY()); ++y)
        for (int x = int(rect.minX()); x < int(rect.maxX()); ++x)
            count += match(image.pixelAt(x, y));
    return count;
}

class DrawnMenuTest : public MenuControllerTest {
protected:
    void SetUp() override
    {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        performer = std::make_shared<Performer>(std::vector<std::string> { "copyAction", "pasteAction" });
        window->addSubview(performer);
        ASSERT_TRUE(performer->becomeFirstResponder());
        // The handlers write to the fixture through its pointer. That holds because TearDown
        // resets the menu before the fixture is destroyed.
        menu.setMenuItems({ { "拷贝", "copyAction", [this] { ran.push_back("copy"); } },
                            { "粘贴", "pasteAction", [this] { ran.push_back("paste"); } } });
    }

    // The callout's button titled `title`, or null.
    ui::Button* item(const std::string& title) const
    {
        // There is no callout view while the menu is hidden, so a null result can mean a hidden
        // menu as well as a missing title.
        if (!menu.menuView())
            return nullptr;
        for (auto* button : ui::Driver::findAll<ui::Button>(*menu.menuView()))
            if (button->currentTitle() == title)
                return button;
        return nullptr;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Performer> performer;
    std::vector<std::string> ran;
};

} // namespace

TEST_F(DrawnMenuTest, TheCalloutIsDrawnAboveItsTargetAndTakesTouchesOnItsItems)
{
    auto target = std::make_shared<ui::View>(ui::Rect { 20, 200, 280, 60 });
    window->addSubview(target);
    // In the window this is 60 to 80 across and 233 to 253 down, so its top is at 233 and its
    // centre at 70, the numbers expected below.
    menu.setTargetRectInView({ 40, 33, 20, 20 }, target);
    // The direction is where the arrow points, so Down puts the callout above the target.
    menu.setArrowDirection(ui::MenuArrowDirection::Down);
    menu.setMenuVisible(true, true);
    ASSERT_TRUE(menu.menuView());
    EXPECT_EQ(menu.menuView()->superview(), window.get());
    EXPECT_EQ(menu.shownArrow(), ui::MenuArrowDirection::Down);
    const ui::Rect callout = menu.menuView()->frame();
    // Its arrow's tip touches the target's top, centred over it.
    EXPECT_DOUBLE_EQ(callout.maxY(), 233);
    EXPECT_LT(callout.minX(), 70);
    EXPECT_GT(callout.maxX(), 70);
    ASSERT_TRUE(item("拷贝"));
    ASSERT_TRUE(item("粘贴"));

    // Dark where the body is, with white title ink inside it.
    auto image = ui::renderToImage(*window, 1);
    // Leaves out the arrow, which hangs below the body here and fills only part of its own strip.
    const ui::Rect body { callout.minX(), callout.minY(), callout.width(), ui::MenuController::kBodyHeight };
    const int dark = countPixels(*image, body, [](const ui::Color& c) { return c.r() < 0.2 && c.g() < 0.2 && c.b() < 0.2; });
    const int light = countPixels(*image, body, [](const ui::Color& c) { return c.r() > 0.8 && c.g() > 0.8 && c.b() > 0.8; });
    // More than half, not all, since the titles take up some of the pixels.
    EXPECT_GT(dark, int(body.width() * body.height() / 2));
    EXPECT_GT(light, 10);

    // A touch on the second item runs it and takes the callout away.
    ui::Driver::tapView(*item("粘贴"));
    EXPECT_EQ(ran, (std::vector<std::string> { "paste" }));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.menuView());
    // Searches the whole window, so it also shows that the callout's buttons have left the view
    // tree.
    EXPECT_TRUE(ui::Driver::findAll<ui::Button>(*window).empty());
}

TEST_F(DrawnMenuTest, ATouchElsewhereHidesItAndATargetAtTheTopGetsItBelow)
{
    auto target = std::make_shared<ui::View>(ui::Rect { 0, 30, 320, 60 });
    window->addSubview(target);
    // In the window this is 290 to 320 across and 30 to 50 down. Only 30 points are free above it,
    // and a callout centred on 305 would run past the right edge at 320 unless moved left.
    menu.setTargetRectInView({ 290, 0, 30, 20 }, target);
    menu.setMenuVisible(true);
    ASSERT_TRUE(menu.menuView());
    // No direction was asked for, so the menu chose this one itself; the arrow points up at the
    // target's bottom edge at 50.
    EXPECT_EQ(menu.shownArrow(), ui::MenuArrowDirection::Up);
    const ui::Rect callout = menu.menuView()->frame();
    EXPECT_DOUBLE_EQ(callout.minY(), 50);
    EXPECT_LE(callout.maxX(), 320) << "kept on the screen";

    // Well below both the callout and the target view, which ends at 90. The touch closes the menu
    // without running a handler.
    ui::Driver::tap(*window, { 100, 400 });
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.menuView());
    EXPECT_TRUE(ran.empty());
}
