/*
 * Drives text entry from typed characters, through the delegate's questions, to the changed text,
 * and checks the keyboard notifications that beginning and ending editing set off. The fixture
 * puts one text field in the window and logs the notifications in order of arrival. A "will"
 * notification is there as soon as editing changes, but its "did" partner comes only once the run
 * loop has advanced by the 0.25 second animation, so the tests move the clock themselves.
 * Delegates live on the test's stack, and their flags are flipped to allow or refuse a step.
 */
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UiTest.h"

#include <string>
#include <vector>

namespace {

using ui::Keyboard;
using ui::Rect;
using ui::TextField;
using ui::TextRange;

// Takes digits only, keeps a log of what it was asked.
struct DigitsOnly : ui::TextFieldDelegate {
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        TextField&, TextRange range, const std::string& text) override
    {
        // Logged before the verdict, so a refused character leaves an entry too.
        asked.push_back({ range, text });
        // An empty replacement holds no offending character, so it is accepted and deletions get
        // through.
        return text.find_first_not_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldBeginEditing(TextField&) override { return mayBegin; }
    bool textFieldShouldEndEditing(TextField&) override { return mayEnd; }
    void textFieldDidEndEditing(TextField&) override { ++ended; }
    bool textFieldShouldReturn(TextField&) override
    {
        ++returns;
        return true;
    }
    bool textFieldShouldClear(TextField&) override { return mayClear; }

    std::vector<std::pair<TextRange, std::string>> asked;
    // The answers start as yes, so a test sets only the refusal it is about.
    bool mayBegin = true, mayEnd = true, mayClear = true;
    int ended = 0, returns = 0;
};

class TextInputTest : public test::UiTest {
public:
    void SetUp() override
    {
        // The base must run first: the field below is added to the window it provides.
        UiTest::SetUp();
        // The four names share one log, which lets a test check the order between showing and
        // hiding and notice a notification that should not have come.
        for (const char* name : { Keyboard::kWillShowNotification, Keyboard::kDidShowNotification,
                 Keyboard::kWillHideNotification, Keyboard::kDidHideNotification }) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { notes.push_back(n); });
        }
        field = add<TextField>(*window, Rect { 20, 100, 200, 30 });
    }

    // Drops the user info, so a whole sequence can be compared with a plain list of names.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (auto& n : notes)
            out.push_back(n.name);
        return out;
    }

    std::vector<platform::Notification> notes;
    std::shared_ptr<TextField> field;
};

TEST_F(TextInputTest, TypingGoesThroughTheDelegate)
{
    DigitsOnly delegate;
    field->setDelegate(&delegate);
    int changes = 0;
    field->addTarget(nullptr, ui::EditingChanged, [&](ui::Control&, ui::ControlEvent) { ++changes; });

    // Four characters are offered and three get in; the count returned is of those accepted.
    EXPECT_EQ(ui::Driver::typeText(*field, "12a3"), 3u);
    EXPECT_EQ(field->text(), "123");
    EXPECT_EQ(changes, 3);
    ASSERT_EQ(delegate.asked.size(), 4u);
    // A range is a location and a length. Typing at the end replaces nothing, so after "12" it is
    // location 2, length 0.
    EXPECT_EQ(delegate.asked[2].first, (TextRange { 2, 0 }));
    EXPECT_EQ(delegate.asked[2].second, "a");
    EXPECT_EQ(delegate.asked[3].first, (TextRange { 2, 0 })) << "the refused letter left the text";

    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "12");
    // Deleting asks about the character to be removed: the "3" at location 2, length 1.
    EXPECT_EQ(delegate.asked.back().first, (TextRange { 2, 1 }));

    // Ranges count UTF-16 units, as the phone's delegates expect.
    field->setDelegate(nullptr);
    // Set with no delegate attached, since neither character is a digit. The first takes one
    // UTF-16 unit and the emoji two, hence a length of 3.
    field->setText("汉😀");
    EXPECT_EQ(ui::utf16Length(field->text()), 3u);
    field->setDelegate(&delegate);
    ui::Driver::typeText(*field, "7");
    EXPECT_EQ(delegate.asked.back().first, (TextRange { 3, 0 }));
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(delegate.asked.back().first, (TextRange { 3, 1 }));
    EXPECT_TRUE(field->deleteBackward());
    // The emoji goes as a whole: both of its units, from location 1, in one step rather than half
    // a surrogate pair.
    EXPECT_EQ(delegate.asked.back().first, (TextRange { 1, 2 }));
    EXPECT_EQ(field->text(), "汉");
}

TEST_F(TextInputTest, NoTypingUnlessTheFieldMayBeginEditing)
{
    DigitsOnly delegate;
    delegate.mayBegin = false;
    field->setDelegate(&delegate);
    // The delegate's refusal stops typing before it starts, so the keyboard announces nothing
    // either.
    EXPECT_EQ(ui::Driver::typeText(*field, "12"), 0u);
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(field->insertText("1"));
    // With the delegate gone, the refusal below can only come from the field being disabled.
    field->setDelegate(nullptr);
    field->setEnabled(false);
    EXPECT_FALSE(field->becomeFirstResponder());
}

TEST_F(TextInputTest, ReturnAndClearButtonAskTheDelegate)
{
    DigitsOnly delegate;
    field->setDelegate(&delegate);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // The newline is not inserted but acts as the return key, which is why the text is still "42"
    // further down.
    ui::Driver::typeText(*field, "42\n");
    EXPECT_EQ(delegate.returns, 1);
    EXPECT_TRUE(field->isEditing()) << "no action for end-on-exit, so it stays";
    // An empty handler is enough: having a target for this event is what makes return end the
    // editing.
    field->addTarget(nullptr, ui::EditingDidEndOnExit, [](ui::Control&, ui::ControlEvent) {});
    EXPECT_TRUE(field->pressReturn());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.ended, 1);

    // Typing starts editing again and appends to what was kept, giving "425". The clear button
    // needs both editing and some text.
    ui::Driver::typeText(*field, "5");
    ASSERT_TRUE(field->isClearButtonShown());
    // The tap takes window coordinates, so the button's centre is converted from the field's own.
    ui::Point clear = field->convertPointToView(field->clearButtonRectForBounds(field->bounds()).center(), nullptr);
    delegate.mayClear = false;
    ui::Driver::tap(*window, clear);
    EXPECT_EQ(field->text(), "425");
    delegate.mayClear = true;
    ui::Driver::tap(*window, clear);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isClearButtonShown());
}

TEST(KeyboardUserInfo, ReadersFallBackOnlyWhereAnEntryIsMissingOrNoNumber)
{
    const Rect fallback { 1, 2, 3, 4 };
    EXPECT_EQ(Keyboard::endFrameOf({}, fallback), fallback);
    EXPECT_DOUBLE_EQ(Keyboard::animationDurationOf({}), Keyboard::kAnimationDuration);
    // An explicit fallback of 0 is honoured and not mistaken for a missing one.
    EXPECT_DOUBLE_EQ(Keyboard::animationDurationOf({}, 0), 0);

    platform::Dictionary info { { Keyboard::kFrameEndUserInfoKey, Keyboard::valueFromRect({ 0, 264, 320, 216 }) },
                                { Keyboard::kAnimationDurationUserInfoKey, platform::Value(0.4) } };
    EXPECT_EQ(Keyboard::endFrameOf(info, fallback), (Rect { 0, 264, 320, 216 }));
    EXPECT_DOUBLE_EQ(Keyboard::animationDurationOf(info, 0), 0.4);

    // An entry of another kind: an empty frame, the fallback duration.
    info = { { Keyboard::kFrameEndUserInfoKey, platform::Value("tall") },
             { Keyboard::kAnimationDurationUserInfoKey, platform::Value("slow") } };
    // The two readers differ here: a frame entry of the wrong kind counts as present and reads as
    // empty, while a duration that is no number counts as missing.
    EXPECT_EQ(Keyboard::endFrameOf(info, fallback), Rect {});
    EXPECT_DOUBLE_EQ(Keyboard::animationDurationOf(info), Keyboard::kAnimationDuration);
}

TEST_F(TextInputTest, KeyboardNotificationsCarryFrameAndDuration)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_EQ(names(), (std::vector<std::string> { "UIKeyboardWillShowNotification" }));
    // A reference into the log, to be read before the loop advances: the next notification may
    // reallocate the vector.
    const auto& info = notes[0].userInfo;
    EXPECT_EQ(Keyboard::rectFromValue(info.at("UIKeyboardFrameEndUserInfoKey")), (Rect { 0, 264, 320, 216 }));
    // The keyboard slides up from just below the 480-point screen: 480 - 216 = 264 is where it
    // ends.
    EXPECT_EQ(Keyboard::rectFromValue(info.at("UIKeyboardFrameBeginUserInfoKey")), (Rect { 0, 480, 320, 216 }));
    EXPECT_EQ(info.at("UIKeyboardAnimationDurationUserInfoKey").realValue(), 0.25);
    EXPECT_TRUE(Keyboard::isVisible());

    // Just short of the 0.25 seconds, so only the first notification is there; the next 0.01
    // completes it.
    loop().advance(0.24);
    EXPECT_EQ(notes.size(), 1u);
    loop().advance(0.01);
    EXPECT_EQ(names().back(), "UIKeyboardDidShowNotification");

    // Another input takes over: the keyboard stays up and says so again.
    auto other = add<ui::TextView>(*window, Rect { 20, 150, 200, 80 });
    notes.clear();
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(names(), (std::vector<std::string> { "UIKeyboardWillShowNotification" }));

    notes.clear();
    // Ends the editing of the text view, which took over from the field.
    EXPECT_TRUE(window->endEditing(false));
    EXPECT_FALSE(Keyboard::isVisible());
    ASSERT_EQ(names(), (std::vector<std::string> { "UIKeyboardWillHideNotification" }));
    EXPECT_EQ(
        Keyboard::rectFromValue(notes[0].userInfo.at("UIKeyboardFrameEndUserInfoKey")), (Rect { 0, 480, 320, 216 }));
    EXPECT_EQ(notes[0].userInfo.at("UIKeyboardAnimationDurationUserInfoKey").realValue(), 0.25);
    loop().advance(0.25);
    EXPECT_EQ(names().back(), "UIKeyboardDidHideNotification");
}

TEST_F(TextInputTest, ShowingThenHidingAtOnceCancelsTheDidShow)
{
    field->becomeFirstResponder();
    field->resignFirstResponder();
    // Long enough for both animations, so a "did show" still pending would have turned up in the
    // log.
    loop().advance(1);
    EXPECT_EQ(names(),
        (std::vector<std::string> {
            "UIKeyboardWillShowNotification", "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification" }));
}

TEST_F(TextInputTest, EndingEditingByForceOverrulesTheDelegate)
{
    DigitsOnly delegate;
    delegate.mayEnd = false;
    field->setDelegate(&delegate);
    field->becomeFirstResponder();
    EXPECT_FALSE(field->resignFirstResponder());
    // Without force the window asks the delegate as well, and reports that editing goes on.
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(field->isEditing());
    // Force overrules the answer, yet the delegate is still told that editing ended.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.ended, 1);
    EXPECT_FALSE(Keyboard::isVisible());

    // Removing a field that is being edited ends its editing too.
    field->becomeFirstResponder();
    // The delegate still answers no here, so removal does not depend on its consent.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(ui::Responder::firstResponder(), nullptr);

    // A field destroyed while editing leaves no first responder and no keyboard.
    auto doomed = std::make_shared<TextField>();
    doomed->becomeFirstResponder();
    ASSERT_TRUE(Keyboard::isVisible());
    // Drops the only owner, so the field is destroyed while it is first responder.
    doomed.reset();
    EXPECT_EQ(ui::Responder::firstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(TextInputTest, TappingAFieldStartsEditingAndShowsWhatItHolds)
{
    field->setPlaceholder("请输入");
    EXPECT_EQ(ui::Driver::shownText(*field), "请输入");
    ui::Driver::tapView(*field);
    EXPECT_TRUE(field->isEditing());
    ui::Driver::typeText(*field, "abc");
    // Masks only what is shown, one dot for each of the three characters; the stored text stays
    // readable.
    field->setSecureTextEntry(true);
    EXPECT_EQ(ui::Driver::shownText(*field), "●●●");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(TextInputTest, TextViewTypingGoesThroughItsDelegateAndGrowsTheContent)
{
    struct NoNewLines : ui::TextViewDelegate {
        bool textViewShouldChangeTextInRangeReplacementText(ui::TextView&, TextRange, const std::string& t) override
        {
            return t != "\n";
        }
        void textViewDidChange(ui::TextView&) override { ++changes; }
        int changes = 0;
    } delegate;
    auto text = add<ui::TextView>(*window, Rect { 0, 0, 200, 60 });
    text->setDelegate(&delegate);
    double emptyHeight = text->contentSize().height;
    // Nine characters are typed and the newline is refused, leaving eight accepted and eight
    // change calls.
    EXPECT_EQ(ui::Driver::typeText(*text, "第一行\n还是第一行"), 8u);
    EXPECT_EQ(text->text(), "第一行还是第一行");
    EXPECT_EQ(delegate.changes, 8);
    double oneLine = text->contentSize().height;
    // An empty text already has its caret's line.
    EXPECT_EQ(oneLine, emptyHeight);
    ui::Driver::typeText(*text, "，这一行要长得多，长到要换行好几次才放得下。");
    EXPECT_GT(text->contentSize().height, oneLine);

    auto fixed = add<ui::TextView>(*window, Rect { 0, 100, 200, 60 });
    fixed->setEditable(false);
    EXPECT_FALSE(fixed->becomeFirstResponder());
    EXPECT_EQ(ui::Driver::typeText(*fixed, "x"), 0u);
}

// The conversation's message box: "Helvetica" 18 in a 197-point view holds
// one line in 38 points of content and five in 126, 22 points a line.
TEST_F(TextInputTest, TextViewContentGrowsByWholeLinesOfItsFont)
{
    auto text = add<ui::TextView>(*window, Rect { 48, 5, 197, 38 });
    text->setFont(ui::Font::named("Helvetica", 18));
    // Each height is 16 points plus 22 a line: one line gives 38, two give 60, six give 148. The
    // last text has no newline, so its second line comes from wrapping alone.
    const std::pair<const char*, double> cases[] = {
        { "", 38 },
        { "a", 38 },
        { "一行", 38 },
        { "1\n2", 60 },
        { "1\n2\n3\n4\n5", 126 },
        { "1\n2\n3\n4\n5\n6", 148 },
        { "1\n", 60 }, // the caret's empty line counts
        // Wrapped at the view's width less its insets.
        { "一二三四五六七八九十一二三四五六七八九十", 60 },
    };
    for (const auto& [typed, height] : cases) {
        text->setText(typed);
        EXPECT_EQ(text->contentSize().height, height) << typed;
    }
}

} // namespace
