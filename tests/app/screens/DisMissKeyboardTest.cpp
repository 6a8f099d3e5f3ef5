/*
 * Checks the bar with a hide button that dismissKeyBoard attaches to a text view as its input
 * accessory view. The tests hang text views in the fixture's key window, let the shared instance
 * build their bars and then press the bar buttons through the driver. The instance holds one
 * target, the text view it was given last, so a press acts on that view whichever bar the button
 * sits in. The fixture drops the shared instance before and after each test, so no target carries
 * over.
 */
#include "app/shell/DisMissKeyboard.h"

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "tests/app/screens/ScreenFixture.h"

namespace {

using screentest::countNear;

class DisMissKeyboardTest : public screentest::ScreenTest {
protected:
    // With a height of 80, views placed at y 40 and y 140 do not overlap: the first ends at 120.
    std::shared_ptr<ui::TextView> addTextView(double y)
    {
        auto view = std::make_shared<ui::TextView>(ui::Rect { 10, y, 300, 80 });
        window->addSubview(view);
        return view;
    }

    // Relies on the child order of the bar: the background picture at 0, the button at 1. Both
    // at() and the reference cast throw on a mismatch, so a rearranged bar fails the test.
    static ui::Button& buttonOf(ui::View& bar) { return dynamic_cast<ui::Button&>(*bar.subviews().at(1)); }
};

TEST_F(DisMissKeyboardTest, BuildsABarWithTheHideKeyboardButton)
{
    auto text = addTextView(40);
    DisMissKeyboard::instance()->dismissKeyBoard(text);
    auto bar = text->inputAccessoryView();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, DisMissKeyboard::instance()->topView());
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, 320, 47));
    // Fatal, because the unchecked [0] below needs the children to be there.
    ASSERT_EQ(bar->subviews().size(), 2u);

    auto& background = dynamic_cast<ui::ImageView&>(*bar->subviews()[0]);
    EXPECT_EQ(background.frame(), ui::Rect(0, 0, 320, 47));
    EXPECT_NE(background.image(), nullptr);

    ui::Button& button = buttonOf(*bar);
    // The button ends at x 315, five points short of the bar's right edge, and at y 42 inside the
    // height of 47.
    EXPECT_EQ(button.frame(), ui::Rect(240, 12, 75, 30));
    EXPECT_EQ(button.buttonType(), ui::ButtonType::Custom);
    EXPECT_EQ(button.titleForState(ui::Normal), "隐藏键盘");
    EXPECT_EQ(button.titleForState(ui::Selected), "隐藏键盘");
    EXPECT_EQ(button.titleColorForState(ui::Normal), ui::Color::black());
    EXPECT_EQ(button.titleLabel().font(), ui::Font::system(13));
    EXPECT_NE(button.backgroundImageForState(ui::Normal), nullptr);
}

TEST_F(DisMissKeyboardTest, TwoCallsLeaveOnlyTheNewestBar)
{
    auto text = addTextView(40);
    auto keyboard = DisMissKeyboard::instance();
    keyboard->dismissKeyBoard(text);
    auto first = text->inputAccessoryView();
    keyboard->dismissKeyBoard(text);
    auto second = text->inputAccessoryView();
    EXPECT_NE(first, second);
    EXPECT_EQ(keyboard->topView(), second);
    // The replaced bar must no longer hang in any view.
    EXPECT_EQ(first->superview(), nullptr);
}

TEST_F(DisMissKeyboardTest, EveryBarClosesTheKeyboardOfTheTextViewGivenLast)
{
    auto keyboard = DisMissKeyboard::instance();
    auto older = addTextView(40);
    auto newer = addTextView(140);
    keyboard->dismissKeyBoard(older);
    keyboard->dismissKeyBoard(newer);

    ASSERT_TRUE(newer->becomeFirstResponder());
    ASSERT_TRUE(newer->isEditing());
    // The press goes to the bar of `older`, yet it is `newer` that must stop editing.
    ui::Driver::sendControlEvent(buttonOf(*older->inputAccessoryView()), ui::TouchUpInside);
    EXPECT_FALSE(newer->isEditing());
    EXPECT_FALSE(newer->isFirstResponder());

    ASSERT_TRUE(newer->becomeFirstResponder());
    ui::Driver::tapView(buttonOf(*newer->inputAccessoryView()));
    EXPECT_FALSE(newer->isEditing());
}

TEST_F(DisMissKeyboardTest, ANewInstanceAfterDeallocAndOldBarsDoNothing)
{
    auto text = addTextView(40);
    auto first = DisMissKeyboard::instance();
    EXPECT_EQ(first, DisMissKeyboard::instance());
    first->dismissKeyBoard(text);
    std::weak_ptr<DisMissKeyboard> weak = first;
    // The test's own reference has to go first; otherwise the weak pointer could not expire,
    // whatever attemptDealloc releases.
    first.reset();
    DisMissKeyboard::attemptDealloc();
    EXPECT_TRUE(weak.expired());
    EXPECT_NE(DisMissKeyboard::instance(), nullptr);

    ASSERT_TRUE(text->becomeFirstResponder());
    // The text view still carries the bar of the released instance, and the new instance has been
    // given no text view, so the press must leave the editing alone.
    ui::Driver::sendControlEvent(buttonOf(*text->inputAccessoryView()), ui::TouchUpInside);
    EXPECT_TRUE(text->isEditing());

    // A text view that is gone is simply not there to close.
    auto gone = std::make_shared<ui::TextView>();
    DisMissKeyboard::instance()->dismissKeyBoard(gone);
    gone.reset();
    DisMissKeyboard::instance()->dismissKeyBoard();
}

TEST_F(DisMissKeyboardTest, RendersTheBarWithItsButtonAndTitle)
{
    auto text = addTextView(40);
    DisMissKeyboard::instance()->dismissKeyBoard(text);
    auto picture = render(*text->inputAccessoryView(), "keyboard-bar.png");
    // At scale 2 this strip holds 460 x 94 = 43240 pixels, so 40000 demands nearly all of it. It
    // stops ten points before the button.
    EXPECT_GT(countNear(*picture, { 0, 0, 230, 47 }, screentest::kKeyboardBarGrey), 40000);
    EXPECT_GT(countNear(*picture, { 240, 12, 75, 30 }, screentest::kKeyboardButtonCream), 2000);
    EXPECT_GT(countNear(*picture, { 240, 12, 75, 30 }, ui::Color::black(), 2), 50);
}

} // namespace
