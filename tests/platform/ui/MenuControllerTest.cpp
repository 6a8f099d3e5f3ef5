#include "platform/ui/MenuController.h"

#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// A responder that can perform the actions it is given.
class Performer : public ui::View {
public:
    explicit Performer(std::vector<std::string> actions) : m_actions(std::move(actions)) { }
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action) const override
    {
        return std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end();
    }

private:
    std::vector<std::string> m_actions;
};

class MenuControllerTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (ui::Responder* first = ui::Responder::firstResponder())
            ui::Responder::forceResign(*first);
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
