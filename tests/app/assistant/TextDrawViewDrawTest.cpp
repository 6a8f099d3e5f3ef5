// Measuring and drawing of the rich-text view.

#include "tests/app/assistant/TextDrawViewFixture.h"
#include "app/shell/PictureCheck.h"
#include "tests/support/TestSupport.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Render.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace richtext_test {
namespace {

using Measure = TextDrawFixture;

// Checks that the rich-text view measures and draws text by the same rules: lines at least 20
// high, wrapping at a width of 200, and emoticon pictures that can make a line taller.
// `getHeightByText` gives the size without a view, and a view takes that size when it is created.
// Rendering fills each note's `rectArray` with one rectangle per drawn character or picture, so
// tests must render before they read it. The tests on pictures prepare stored or bundled ones
// first, as their sizes enter the measurement.
TEST_F(Measure, EmptyTextAndLineBreak)
{
    // Empty text still takes one line, and each break adds another: n breaks give (n + 1) * 20,
    // with no width.
    EXPECT_EQ(TextDrawView::getHeightByText(""), (gfx::Size { 0, 20 }));
    EXPECT_EQ(TextDrawView::getHeightByText("\n"), (gfx::Size { 0, 40 }));
    EXPECT_EQ(TextDrawView::getHeightByText("\n\n"), (gfx::Size { 0, 60 }));
}

TEST_F(Measure, LongRunWrapsBeforeTheCharacterThatWouldPassTheLimit)
{
    struct Case {
        std::string character;
        char32_t codePoint;
    };
    for (const Case& c : { Case { "中", U'中' }, Case { "w", U'w' }, Case { "1", U'1' } }) {
        double width = TextDrawView::characterWidth(c.codePoint);
        ASSERT_GT(width, 0) << c.character;
        int perLine = static_cast<int>(std::floor(200 / width));
        int count = perLine * 2 + 1; // two full lines and one more character
        std::string text;
        for (int i = 0; i < count; ++i)
            text += c.character;
        gfx::Size size = TextDrawView::getHeightByText(text);
        // The reported width is that of the widest line, not the limit of 200 and not the short
        // last line.
        EXPECT_EQ(size.width, perLine * width) << c.character;
        EXPECT_LE(size.width, 200) << c.character;
        EXPECT_EQ(size.height, 60) << c.character;
    }
}

TEST_F(Measure, CharacterOutsideTheBasicPlaneIsMeasuredWhole)
{
    const std::string face = "\U0001F600";
    // The box is far wider than the text, so this reference width involves no wrapping.
    double whole = gfx::TextLayout::measure(face, gfx::Font::system(14), { 1000000, 20 }).width;
    ASSERT_GT(whole, 0);
    // The character takes four bytes in UTF-8 and two units in UTF-16, so measuring it in pieces
    // would not give this width.
    EXPECT_EQ(TextDrawView::characterWidth(U'\U0001F600'), whole);
    EXPECT_EQ(TextDrawView::getHeightByText(face), (gfx::Size { whole, 20 }));
}

TEST_F(Measure, TallestEmoticonSetsTheLineHeight)
{
    // Side by side the two are 30 + 16 = 46 wide. The height is 30 for their line plus 20 for the
    // empty one after the break.
    storePhiz("[big]", { { 30, 30 } });
    storePhiz("[small]", { { 16, 16 } });
    // One line 30 high, the next starts 20 high again.
    EXPECT_EQ(TextDrawView::getHeightByText("[big][small]\n"), (gfx::Size { 46, 50 }));
    // An emoticon that does not fit starts a new line.
    storePhiz("[wide]", { { 150, 10 } });
    // Two pictures need 300, more than the 200 allowed, so there are two lines. Each is 20 high
    // although the picture is just 10, because a line never gets lower than a text line.
    EXPECT_EQ(TextDrawView::getHeightByText("[wide][wide]"), (gfx::Size { 150, 40 }));
}

TEST_F(Measure, ImageChoiceFallsBackToBundleThenToText)
{
    // One size lies above the line height and one below: 22 raises the line, while 12 is lifted to
    // 20. The second also shows that a .jpg is found.
    bundlePhiz("[png]", { 24, 22 });
    bundlePhiz("[jpg]", { 18, 12 }, ".jpg");
    EXPECT_EQ(TextDrawView::getHeightByText("[png]"), (gfx::Size { 24, 22 }));
    EXPECT_EQ(TextDrawView::getHeightByText("[jpg]"), (gfx::Size { 18, 20 }));
    // Found nowhere: the bracketed code is measured as text.
    double asText = 0;
    // Going byte by byte is enough here because the code is plain ASCII.
    for (char c : std::string("[none]"))
        asText += TextDrawView::characterWidth(static_cast<unsigned char>(c));
    EXPECT_EQ(TextDrawView::getHeightByText("[none]").width, asText);
    // A stored name that is no plain file name counts as missing.
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetPhizData::pictureFolder() + "/sub"));
    // The picture really exists at that path, so the fall back to text can only come from the
    // folder part in the stored name.
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), { 33, 33 })->writePNG(
        AssistantGetPhizData::pictureFolder() + "/sub/p.png"));
    storeNames("[bad]", { platform::Value("sub/p.png") });
    // Without its closing bracket `[bad` cannot be an emoticon code, so its width plus that of the
    // bracket is the width of the whole as text.
    EXPECT_EQ(TextDrawView::getHeightByText("[bad]").width, TextDrawView::getHeightByText("[bad").width
            + TextDrawView::characterWidth(U']'));
}

// Pixels whose ink covers them well enough to read their colour.
struct Ink {
    int blue { 0 };
    int black { 0 };
    int other { 0 };
};

Ink inkIn(const gfx::Image& image, const gfx::Rect& rect)
{
    Ink ink;
    // Both edges are cut down to whole pixels and the far one is excluded, so rectangles that
    // touch never count a pixel twice. Coordinates match pixels because the images are rendered at
    // scale 1.
    for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height); ++y) {
        for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width); ++x) {
            gfx::Color c = image.pixelAt(x, y);
            if (c.a() < 0.5)
                continue;
            // Blue needs a strong blue channel with the other two nearly dark, black needs all
            // three dark. A shade in between lands in `other`, which the drawing test expects to
            // be zero.
            if (c.b() > 0.8 && c.r() < 0.2 && c.g() < 0.2)
                ++ink.blue;
            else if (c.b() < 0.2 && c.r() < 0.2 && c.g() < 0.2)
                ++ink.black;
            else
                ++ink.other;
        }
    }
    return ink;
}

// A word ("2℃~10℃", no spaces, no Chinese) that would pass the line's end
// goes whole to the next line, in measuring and in drawing alike; a word
// longer than a line still breaks where a character would pass it.
TEST_F(Measure, AWordThatFitsALineIsNotSplit)
{
    const std::string range = "2℃~10℃";
    double rangeWidth = 0;
    // The degree sign takes several bytes, so the text is walked by code point: six characters in
    // all.
    for (std::size_t at = 0; at < range.size();) {
        auto decoded = platform::text::decodeUtf8(range, at);
        rangeWidth += TextDrawView::characterWidth(decoded.codePoint);
        at += decoded.size;
    }
    const double han = TextDrawView::characterWidth(U'中');
    // Enough Chinese that the range's first characters would still fit, not all of it.
    int count = 0;
    // Fills the line until about half the range would still fit. With 14 per Chinese character and
    // a range of 60, it stops at 12: 168 + 30 is below 200, while 168 + 60 = 228 is not.
    while ((count + 1) * han + rangeWidth / 2 < 200)
        ++count;
    // Makes sure the range really does not fit behind the Chinese text; otherwise nothing would
    // wrap and the test would prove nothing.
    ASSERT_GT(count * han + rangeWidth, 200);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "中";
    text += range;
    // The two lines are the Chinese text and the whole range, so the width is the larger of the
    // two.
    EXPECT_EQ(TextDrawView::getHeightByText(text), (gfx::Size { std::max(count * han, rangeWidth), 40 }));

    auto view = TextDrawView::initWithFrameAndTextStrText({ 0, 0, 1, 1 }, text);
    ui::renderToImage(*view, 1);
    ASSERT_EQ(view->noteArray.size(), 1u);
    const auto& rects = view->noteArray.front().rectArray;
    ASSERT_EQ(rects.size(), std::size_t(count) + 6);
    // The Chinese characters stay on the first line, and all six of the range start at 20, the top
    // of the second.
    for (std::size_t i = 0; i < rects.size(); ++i)
        EXPECT_EQ(ShowNote::getCGRectFromString(rects[i]).origin.y, i < std::size_t(count) ? 0 : 20) << i;

    // The weather notice's second line keeps its range whole.
    const std::string notice = "晴转多云\t北风3级\t2℃~10℃";
    auto weather = TextDrawView::initWithFrameAndTextStrText({ 0, 0, 1, 1 }, notice);
    ui::renderToImage(*weather, 1);
    // Every character of the range on one line.
    std::vector<double> tops;
    // The notice may be split into several notes, so text and rectangles are walked together, one
    // code point per rectangle. This pairing holds because the notice has no line break, which
    // would get no rectangle.
    for (const ShowNote& note : weather->noteArray) {
        const std::string& shown = note.textValue;
        std::size_t at = 0;
        for (const std::string& rect : note.rectArray) {
            auto decoded = platform::text::decodeUtf8(shown, at);
            // In a note without the range `find` gives npos, which `at` never reaches, so that
            // note adds nothing.
            if (at >= shown.find("2℃"))
                tops.push_back(ShowNote::getCGRectFromString(rect).origin.y);
            at += decoded.size;
        }
    }
    ASSERT_EQ(tops.size(), 6u);
    for (double top : tops)
        EXPECT_EQ(top, tops.front());

    // Longer than a line: it starts right after the space and breaks where the
    // next character would pass the line's end.
    std::string longWord;
    for (int i = 0; i < 60; ++i)
        longWord += "m";
    auto wide = TextDrawView::initWithFrameAndTextStrText({ 0, 0, 1, 1 }, "中 " + longWord);
    ui::renderToImage(*wide, 1);
    // Rectangles of all notes are joined, so the indices below do not depend on how the text was
    // split.
    std::vector<std::string> wideRects;
    for (const ShowNote& note : wide->noteArray)
        wideRects.insert(wideRects.end(), note.rectArray.begin(), note.rectArray.end());
    // One Chinese character, the space and 60 letters. Index 2 is therefore the first letter,
    // which must still be on the first line.
    ASSERT_EQ(wideRects.size(), 62u);
    EXPECT_EQ(ShowNote::getCGRectFromString(wideRects[2]).origin.y, 0);
    // More than two lines of 20, so the long word itself was broken and not merely moved down as a
    // whole.
    EXPECT_GT(wide->bounds().size.height, 40);
    EXPECT_LE(wide->bounds().size.width, 200);
}

using Draw = TextDrawFixture;

TEST_F(Draw, RectanglesFollowTheMeasurementAndColoursFollowTheKind)
{
    const std::string text = "Tel 12345, mail a@b.cn or www.x.cn [choumei] 你好\n世界 2℃~10℃ and a rather long line that wraps";
    auto view = TextDrawView::initWithFrameAndTextStrText({ 7, 9, 1, 1 }, text);
    EXPECT_EQ(view->frame().origin, (gfx::Point { 7, 9 }));
    // The 1 by 1 size passed in is replaced by the measured size, while the origin is kept.
    EXPECT_EQ(view->frame().size, TextDrawView::getHeightByText(text));

    auto image = ui::renderToImage(*view, 1);
    ASSERT_TRUE(image);
    // Keeps the picture for viewing when the variable is set; the checks do not depend on it.
    if (const char* keep = std::getenv("CORVELA_RENDER_DIR"))
        image->writePNG(std::string(keep) + "/richtext-kinds.png");

    // Indexed by `noteType`; the kinds checked at the end are 1 to 5, so slot 0 is not looked at.
    int kinds[6] = {};
    double lowest = 0;
    for (const ShowNote& note : view->noteArray) {
        // Characters drawn: every one but the line breaks; "[choumei]" as text.
        std::string shown = note.noteType == ShowNote::Emoticon ? "[" + note.textValue + "]" : note.textValue;
        std::size_t characters = 0;
        for (std::size_t at = 0; at < shown.size(); at += platform::text::decodeUtf8(shown, at).size)
            characters += shown[at] != '\n';
        // Must stop the test on a mismatch: the loop below takes one character per rectangle and
        // would otherwise run past the end of the text.
        ASSERT_EQ(note.rectArray.size(), characters) << shown;
        std::size_t at = 0;
        for (const std::string& rectText : note.rectArray) {
            // Line breaks have no rectangle, so they are stepped over to keep text and rectangles
            // in step.
            while (shown[at] == '\n')
                ++at;
            auto decoded = platform::text::decodeUtf8(shown, at);
            at += decoded.size;
            gfx::Rect rect = ShowNote::getCGRectFromString(rectText);
            EXPECT_EQ(rect.size.height, 20) << shown;
            EXPECT_EQ(rect.size.width, TextDrawView::characterWidth(decoded.codePoint)) << shown;
            EXPECT_LE(rect.origin.x + rect.size.width, view->bounds().size.width) << shown;
            lowest = std::max(lowest, rect.origin.y + rect.size.height);
            Ink ink = inkIn(*image, rect);
            // A space has a rectangle, already checked above, but leaves no ink to look at.
            if (decoded.codePoint == U' ')
                continue;
            bool blue = note.noteType == ShowNote::Web || note.noteType == ShowNote::Phone
                || note.noteType == ShowNote::Mail;
            EXPECT_GT(blue ? ink.blue : ink.black, 0) << shown << " " << rectText;
            // The other colour must be absent too, which shows that a character's ink does not
            // spill into its neighbour's rectangle at a change of kind.
            EXPECT_EQ(blue ? ink.black : ink.blue, 0) << shown << " " << rectText;
            EXPECT_EQ(ink.other, 0) << shown << " " << rectText;
        }
        ++kinds[note.noteType];
    }
    // The lowest rectangle ends exactly at the view's bottom edge, so drawing used as many lines
    // as measuring predicted.
    EXPECT_EQ(lowest, view->bounds().size.height);
    for (int kind = 1; kind <= 5; ++kind)
        EXPECT_GT(kinds[kind], 0) << "kind " << kind;
}

TEST_F(Draw, EmoticonPicturesAreDrawnAtTheirSizeAndBreakLinesAsMeasured)
{
    storePhiz("[big]", { { 30, 30 } });
    bundlePhiz("[small]", { 16, 16 });
    auto view = TextDrawView::initWithFrameAndTextStrText({}, "ab[big][small]\nc");
    EXPECT_EQ(view->frame().size.height, 50);
    // The stored picture is decoded on a worker; the place is kept meanwhile.
    ui::renderToImage(*view, 1);
    // The picture is drawn only once its decoding has finished, so the view is rendered a second
    // time after the wait, and that image is the one examined.
    ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    auto image = ui::renderToImage(*view, 1);
    if (const char* keep = std::getenv("CORVELA_RENDER_DIR"))
        image->writePNG(std::string(keep) + "/richtext-emoticons.png");

    // Note 0 is the plain text `ab`, so the two emoticons are notes 1 and 2.
    const ShowNote& big = view->noteArray[1];
    const ShowNote& small = view->noteArray[2];
    ASSERT_EQ(big.rectArray.size(), 1u);
    ASSERT_EQ(small.rectArray.size(), 1u);
    gfx::Rect bigRect = ShowNote::getCGRectFromString(big.rectArray[0]);
    gfx::Rect smallRect = ShowNote::getCGRectFromString(small.rectArray[0]);
    double ab = TextDrawView::characterWidth(U'a') + TextDrawView::characterWidth(U'b');
    EXPECT_EQ(bigRect.origin, (gfx::Point { ab, 0 }));
    EXPECT_EQ(bigRect.size, (gfx::Size { 30, 30 }));
    // Both pictures start at the top of the line; the smaller one is not lowered to the foot of
    // the taller.
    EXPECT_EQ(smallRect.origin, (gfx::Point { ab + 30, 0 }));
    EXPECT_EQ(smallRect.size, (gfx::Size { 16, 16 }));
    // The line after the emoticons starts below the tallest one.
    gfx::Rect c = ShowNote::getCGRectFromString(view->noteArray.back().rectArray.back());
    EXPECT_EQ(c.origin, (gfx::Point { 0, 30 }));
    // The pictures themselves are there.
    EXPECT_TRUE(gfx::Color(image->pixelAt(int(ab) + 15, 15)).r() > 0.9);
    // The sample points are the pictures' middles: 15 into the 30 wide one, then 30 + 8 = 38 for
    // the 16 wide one behind it. The stored picture shows red and the bundled one green.
    EXPECT_TRUE(gfx::Color(image->pixelAt(int(ab) + 38, 8)).g() > 0.9);
}

TEST_F(Draw, DrawingAgainLeavesOneSetOfRectangles)
{
    auto view = TextDrawView::initWithFrameAndTextStrText({}, "call 12345 now");
    ui::renderToImage(*view, 1);
    // Copies are taken because the second rendering works on the same notes.
    std::vector<std::vector<std::string>> first;
    for (const ShowNote& note : view->noteArray)
        first.push_back(note.rectArray);
    ui::renderToImage(*view, 1);
    // If drawing added to the rectangles without clearing them first, each list would be twice as
    // long here.
    for (std::size_t i = 0; i < view->noteArray.size(); ++i)
        EXPECT_EQ(view->noteArray[i].rectArray, first[i]);
}

} // namespace
} // namespace richtext_test

namespace richtext_test {
namespace {

TEST(BundleEmoticons, EverySeededCodeHasAPictureOneLineHigh)
{
    // The application's own bundle, as the tests are given it.
    for (const std::string& code : AssistantGetPhizData::seedCodes()) {
        // The picture is looked up directly and asserted before its size is read, so a code
        // without a picture is named in the failure.
        auto image = TextDrawView::phizImage(code);
        ASSERT_TRUE(image) << code;
        EXPECT_EQ(image->size(), (gfx::Size { 20, 20 })) << code;
        // A picture exactly one line high leaves the line height as it is for plain text.
        EXPECT_EQ(TextDrawView::getHeightByText(code), (gfx::Size { 20, 20 })) << code;
    }
}

} // namespace
} // namespace richtext_test
