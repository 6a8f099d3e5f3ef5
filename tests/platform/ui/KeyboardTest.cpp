/*
 * Checks the on-screen keyboard from two sides: the list of keys laid out for an input type and a
 * return key, and the pixels of the rendered window. An input that becomes first responder brings
 * the keyboard into the window, and it goes when the input resigns, so tests that look at pixels
 * or touches focus an input first. Key frames count from the keyboard's own corner and are moved
 * down to the screen before pixels are read there. Layout tests need no focus, as they ask for the
 * keys directly.
 */
#include "platform/ui/Keyboard.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Render.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/platform/ui/UiTest.h"

#include <algorithm>

namespace {

using ui::Color;
using ui::Keyboard;
using ui::Rect;

// The strong red is far from the near-white and grey-blue key faces below, so a pixel cannot be
// taken for the wrong one.
const Color kUnder = Color::fromRGB255(200, 30, 30);
const Color kLetterKey = Color::fromRGB255(250, 250, 251);
const Color kFunctionKey = Color::fromRGB255(136, 143, 156);

class KeyboardTest : public test::UiTest {
public:
    void SetUp() override
    {
        UiTest::SetUp();
        // A red page under everything, so whatever the keyboard does not
        // cover shows red.
        page = add<ui::View>(*window, window->bounds());
        page->setBackgroundColor(kUnder);
        // Ends at y 70, well above the keyboard's top at 264, so the keyboard never covers the
        // input.
        field = add<ui::TextField>(*page, Rect { 10, 40, 300, 30 });
    }

    // Drawn at scale 1, so a point's coordinates are also its pixel's.
    std::shared_ptr<gfx::Image> shot() { return ui::renderToImage(*window, 1); }

    // The key of that title among those drawn for the field now.
    static Keyboard::Key key(const std::vector<Keyboard::Key>& keys, const std::string& title)
    {
        // A missing title is reported but does not stop the test, as EXPECT lets it run on. That
        // is why an empty key is returned instead of reading past the end of the list.
        auto found = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.title == title; });
        EXPECT_NE(found, keys.end()) << title;
        return found == keys.end() ? Keyboard::Key {} : *found;
    }

    // A key's frame on the screen.
    static Rect onScreen(const Rect& keyFrame) { return keyFrame.offsetBy(0, Keyboard::shownFrame().y()); }

    std::shared_ptr<ui::View> page;
    std::shared_ptr<ui::TextField> field;
};

TEST_F(KeyboardTest, FirstResponderShowsTheKeyboardInItsFrameAndItGoesWithIt)
{
    auto before = shot();
    EXPECT_TRUE(test::near(before->pixelAt(160, 400), kUnder));
    EXPECT_EQ(Keyboard::view(), nullptr);

    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_NE(Keyboard::view(), nullptr);
    // The top at 264 and the height of 216 add up to 480, so the keyboard ends at the bottom of
    // the screen.
    EXPECT_EQ(Keyboard::view()->frame(), (Rect { 0, 264, 320, 216 }));
    auto up = shot();
    // Nothing of the page shows through the keyboard's frame, and the page
    // above it is untouched.
    int red = 0;
    // Samples every third pixel both ways, 72 rows of 107, which is enough to find an uncovered
    // strip at least three pixels wide.
    for (int y = 264; y < 480; y += 3)
        for (int x = 0; x < 320; x += 3)
            red += test::near(up->pixelAt(x, y), kUnder, 0.1);
    EXPECT_EQ(red, 0);
    EXPECT_TRUE(test::near(up->pixelAt(160, 250), kUnder));

    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(Keyboard::view(), nullptr);
    EXPECT_TRUE(test::near(shot()->pixelAt(160, 400), kUnder));
}

TEST_F(KeyboardTest, LetterKeysSpaceAndReturnAreDrawnWhereTheyLie)
{
    // Set before the field takes focus, and the same type is passed to keys() below; otherwise the
    // frames would not belong to the keys in the picture.
    field->setReturnKeyType(ui::ReturnKeyType::Send);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto image = shot();
    const auto keys = Keyboard::keys(ui::KeyboardType::Default, ui::ReturnKeyType::Send);

    // Three rows of letters: 10, 9 and 7 keys.
    const int letters = int(std::count_if(keys.begin(), keys.end(), [](const auto& k) {
        // The size is in bytes, so a Chinese title, which takes several, is never counted as a
        // letter.
        return k.title.size() == 1 && k.title[0] >= 'A' && k.title[0] <= 'Z';
    }));
    EXPECT_EQ(letters, 26);

    // Every key lies inside the keyboard, none over another.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].title);
        // The box starts at zero and not at 264, since these frames have not been moved to the
        // screen yet.
        EXPECT_TRUE(Rect({ 0, 0, 320, 216 }).contains(keys[i].frame));
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].frame.intersects(keys[j].frame)) << keys[j].title;
    }

    // A letter key: its face near its corner, black ink (the letter) in it,
    // and the keyboard's background in the gap to its neighbour.
    const Rect q = onScreen(key(keys, "Q").frame);
    EXPECT_TRUE(test::near(image->pixelAt(int(q.minX()) + 4, int(q.minY()) + 8), kLetterKey));
    // The inset keeps the key's edges out of the count, so the differing pixels come from the
    // letter itself.
    EXPECT_GT(test::pixelsDifferingFrom(*image, q.insetBy(4, 6), kLetterKey), 10);
    const Rect w = onScreen(key(keys, "W").frame);
    const Color gap = image->pixelAt(int((q.maxX() + w.minX()) / 2), int(q.midY()));
    EXPECT_FALSE(test::near(gap, kLetterKey, 0.1));

    // Space and the return key named for the return type, with their titles.
    const Rect space = onScreen(key(keys, "空格").frame);
    EXPECT_GT(space.width(), 4 * w.width());
    EXPECT_GT(test::pixelsDifferingFrom(*image, space.insetBy(6, 6), kLetterKey), 10);
    const Rect send = onScreen(key(keys, "发送").frame);
    // The return key has the darker function face, while space above is drawn like a letter.
    EXPECT_TRUE(test::near(image->pixelAt(int(send.minX()) + 4, int(send.minY()) + 8), kFunctionKey));
    EXPECT_GT(test::pixelsDifferingFrom(*image, send.insetBy(6, 6), kFunctionKey), 10);
    // The results are not needed: the lookup itself fails the test if the key is not there.
    key(keys, "shift");
    key(keys, "delete");
}

TEST_F(KeyboardTest, ReturnKeyTitleFollowsTheInput)
{
    const struct {
        ui::ReturnKeyType type;
        const char* title;
    } cases[] = { { ui::ReturnKeyType::Default, "换行" }, { ui::ReturnKeyType::Search, "搜索" },
        { ui::ReturnKeyType::Done, "完成" }, { ui::ReturnKeyType::Next, "下一项" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto keys = Keyboard::keys(ui::KeyboardType::Default, c.type);
        // The return key comes last in the list, so it is found without knowing its title.
        EXPECT_EQ(keys.back().title, c.title);
    }
}

TEST_F(KeyboardTest, EachTypeDrawsItsOwnLayout)
{
    using Type = ui::KeyboardType;
    const auto titlesOf = [](const std::vector<Keyboard::Key>& keys) {
        std::vector<std::string> titles;
        for (const auto& k : keys)
            titles.push_back(k.title);
        return titles;
    };
    const auto has = [](const std::vector<std::string>& titles, const std::string& title) {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    };
    // Neither list is complete. They name the keys that tell a layout from its neighbours, such as
    // "@" for email and "/" for addresses.
    const struct {
        Type type;
        std::vector<std::string> with;
        std::vector<std::string> without;
    } cases[] = {
        { Type::Default, { "Q", "M", "空格", "123" }, { "@", "/", "1" } },
        { Type::ASCIICapable, { "Q", "M", "空格" }, { "@", "/" } },
        { Type::NamePhonePad, { "Q", "M", "空格" }, { "@", "/" } },
        { Type::EmailAddress, { "Q", "M", "空格", "@", "." }, { "/", ".com" } },
        { Type::URL, { "Q", "M", ".", "/", ".com" }, { "空格", "@" } },
        { Type::NumbersAndPunctuation, { "1", "0", "-", "@", "?", "空格", "ABC", "#+=" }, { "Q", "M", "shift" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        const auto keys = Keyboard::keys(c.type, ui::ReturnKeyType::Done);
        const auto titles = titlesOf(keys);
        for (const auto& title : c.with)
            EXPECT_TRUE(has(titles, title)) << title;
        for (const auto& title : c.without)
            EXPECT_FALSE(has(titles, title)) << title;
        EXPECT_EQ(keys.back().title, "完成");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(Rect({ 0, 0, 320, 216 }).contains(keys[i].frame)) << keys[i].title;
            // Layouts with extra keys must find the room without squeezing any key below 20
            // points.
            EXPECT_GE(keys[i].frame.width(), 20) << keys[i].title;
            // Starts after i, so each pair is compared once and no key with itself.
            for (std::size_t j = i + 1; j < keys.size(); ++j)
                EXPECT_FALSE(keys[i].frame.intersects(keys[j].frame)) << keys[i].title << " " << keys[j].title;
        }
    }
}

TEST_F(KeyboardTest, TheEmailKeyboardHasAtAndDotBesideTheSpaceBar)
{
    field->setKeyboardType(ui::KeyboardType::EmailAddress);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto image = shot();
    const auto keys = Keyboard::keys(ui::KeyboardType::EmailAddress, ui::ReturnKeyType::Default);
    const Rect space = onScreen(key(keys, "空格").frame);
    const Rect at = onScreen(key(keys, "@").frame);
    const Rect dot = onScreen(key(keys, ".").frame);
    const Rect enter = onScreen(key(keys, "换行").frame);
    // On the bottom row, in the phone's order, each as wide as a letter key.
    for (const Rect& r : { at, dot })
        EXPECT_EQ(r.y(), space.y());
    // Strictly less, so the keys may not even touch.
    EXPECT_LT(space.maxX(), at.minX());
    EXPECT_LT(at.maxX(), dot.minX());
    EXPECT_LT(dot.maxX(), enter.minX());
    EXPECT_EQ(at.width(), onScreen(key(keys, "Q").frame).width());
    // Each drawn as a letter key with its sign in it.
    for (const Rect& r : { at, dot }) {
        EXPECT_TRUE(test::near(image->pixelAt(int(r.minX()) + 4, int(r.minY()) + 8), kLetterKey));
        // A lower bound than for letters, because a dot has very little ink.
        EXPECT_GT(test::pixelsDifferingFrom(*image, r.insetBy(4, 6), kLetterKey), 3);
    }
}

TEST_F(KeyboardTest, NumberPadIsAGridOfDigits)
{
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto image = shot();
    const auto keys = Keyboard::keys(ui::KeyboardType::NumberPad, ui::ReturnKeyType::Default);
    // Ten digits and two further keys.
    ASSERT_EQ(keys.size(), 12u);
    for (const char* digit : { "1", "5", "9", "0" }) {
        SCOPED_TRACE(digit);
        const Rect k = onScreen(key(keys, digit).frame);
        // With keys wider than 100 points, no more than three fit side by side in 320.
        EXPECT_GT(k.width(), 100);
        EXPECT_TRUE(test::near(image->pixelAt(int(k.minX()) + 3, int(k.minY()) + 3), kLetterKey));
        EXPECT_GT(test::pixelsDifferingFrom(*image, k.insetBy(20, 8), kLetterKey), 10);
    }
    // The line between "1" and "2" is not a key's face.
    const Rect one = onScreen(key(keys, "1").frame);
    EXPECT_FALSE(test::near(image->pixelAt(int(one.maxX()), int(one.midY())), kLetterKey, 0.1));
}

TEST_F(KeyboardTest, TouchesOnTheKeyboardReachNothingUnderIt)
{
    // Lies at 300 to 400, wholly within the area the keyboard will cover.
    auto button = add<ui::Button>(*page, Rect { 0, 300, 320, 100 });
    int taps = 0;
    button->addTarget(this, ui::TouchUpInside, [&](ui::Control&, ui::ControlEvent) { ++taps; });
    // Shows first that the button does work at this point, so that an unchanged count later can
    // only be the keyboard's doing.
    ui::Driver::tap(*window, { 160, 350 });
    EXPECT_EQ(taps, 1);

    ASSERT_TRUE(field->becomeFirstResponder());
    auto hit = ui::Driver::tap(*window, { 160, 350 });
    // The hit is the keyboard view as a whole, not the button beneath it, and the tap neither
    // takes the focus from the field nor enters text.
    EXPECT_EQ(hit.get(), Keyboard::view());
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "");
}

TEST_F(KeyboardTest, StaysAboveViewsAddedLaterButUnderAnAlert)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    // As large as the window and added after the keyboard, so it would hide it if the order of
    // adding alone decided.
    auto cover = add<ui::View>(*window, window->bounds());
    cover->setBackgroundColor(Color::fromRGB255(30, 200, 30));
    EXPECT_EQ(window->subviews().back().get(), Keyboard::view());

    auto alert = std::make_shared<ui::AlertView>("提示", "内容", nullptr, "确定");
    alert->show();
    EXPECT_EQ(window->subviews().back().get(), alert.get());
    // Added while both are up, it has to go in beneath them: the order from back to front ends
    // with this view, the keyboard and the alert.
    auto another = add<ui::View>(*window, Rect { 0, 0, 10, 10 });
    EXPECT_EQ(window->subviews().back().get(), alert.get());
    const auto& subviews = window->subviews();
    const auto keyboardAt = std::find_if(subviews.begin(), subviews.end(), [](auto& v) { return v.get() == Keyboard::view(); });
    const auto anotherAt = std::find_if(subviews.begin(), subviews.end(), [&](auto& v) { return v == another; });
    // Both iterators point into the same list, which runs from back to front, so the smaller one
    // lies lower.
    EXPECT_LT(anotherAt, keyboardAt);
    alert->pressButtonAtIndex(0);
}

TEST_F(KeyboardTest, MovingBetweenInputsKeepsOneKeyboardOfTheNewType)
{
    auto other = add<ui::TextView>(*page, Rect { 10, 100, 300, 60 });
    other->setKeyboardType(ui::KeyboardType::PhonePad);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The field is not asked to resign first; the focus moves straight from one input to the
    // other.
    ASSERT_TRUE(other->becomeFirstResponder());
    int keyboards = 0;
    for (const auto& view : window->subviews())
        keyboards += view.get() == Keyboard::view();
    EXPECT_EQ(keyboards, 1);
    // The page and one keyboard. The count above finds only the current keyboard view, so an old
    // one left behind would show up here instead.
    EXPECT_EQ(window->subviews().size(), 2u);
    auto image = shot();
    // The phone pad's "+*#" key sits bottom left.
    const auto keys = Keyboard::keys(ui::KeyboardType::PhonePad, ui::ReturnKeyType::Default);
    EXPECT_EQ(key(keys, "+*#").frame.x(), 0);
    // This point is 16 points below the keyboard's top and 40 from the left, in the pad's upper
    // left corner.
    EXPECT_TRUE(test::near(image->pixelAt(40, 280), kLetterKey));
}

} // namespace
