/*
 * Checks what views draw by rendering them to pictures and then counting or sampling pixels. A
 * test sets up a view or a small tree of views, renders it with renderToImage or renderToPNG, and
 * compares the ink with fixed colours, with thresholds or with a reference drawing of the same
 * content. Measured sizes, line counts and frames are checked beside the pixels. Frames are in
 * points and pictures in pixels, so a position has to be multiplied by the render scale before it
 * is looked up. Text, font and frame must be set before the render that is to show them.
 */
#include "platform/ui/Render.h"
#include "platform/core/DeviceRoot.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/web/PageDocument.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/platform/ui/UiTest.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using ui::Color;
using ui::Font;
using ui::Image;
using ui::Rect;
using ui::Size;

// The notice has 26 characters and no spaces, so wrapping it has to break between characters.
const std::string kNotice = "企业助理：今天下午三点在三楼会议室开会，请准时参加。";

// Pixels drawn (alpha above zero) anywhere in the picture.
int inkCount(const Image& image)
{
    int count = 0;
    // The comparison adds one for each pixel with any alpha, so faint edge pixels count as much as
    // solid ones. A view with an opaque background would count in full.
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            count += image.pixelAt(x, y).a() > 0;
    return count;
}

// The pixels of `rect` (points) at `scale`.
Rect pixels(const Rect& rect, double scale)
{
    // Only the units change. A rectangle at (20, 120) of 130 by 44 points becomes (40, 240) of 260
    // by 88 pixels at scale 2.
    return { rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale };
}

class RenderTest : public test::UiTest { };

TEST_F(RenderTest, LabelSizedToItsMeasuredTextDrawsAllOfIt)
{
    const struct {
        // A limit of 0 means any number of lines, and a width of 0 leaves the label free to grow
        // sideways. The cases are one unbounded line, free wrapping in 150 points, and at most
        // three lines in 200.
        int lines;
        double width;
        Font font;
    } cases[] = { { 1, 0, Font::system(17) }, { 0, 150, Font::boldSystem(15) }, { 3, 200, Font::system(13) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        auto label = std::make_shared<ui::Label>(Rect { 0, 0, c.width, 0 });
        label->setText(kNotice);
        label->setFont(c.font);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        // Text, font, line limit and break mode all affect the measured size, so they are set
        // before this call.
        label->sizeToFit();
        Size size = label->bounds().size;
        ASSERT_FALSE(size.isEmpty());
        if (c.width > 0) {
            EXPECT_LE(size.width, c.width);
        }
        // The label clips what it draws to its bounds; the same text drawn
        // unclipped leaves exactly as many pixels.
        auto clipped = ui::renderToImage(*label, 2);
        // The extra 40 points leave a margin of 20 on each side of the text. Ink that reaches past
        // the measured size is kept here but clipped in the label, and the two counts then differ.
        auto context = gfx::DrawingContext::createBitmap({ size.width + 40, size.height + 40 }, 2);
        // The layout gets the label's font, width and line limit, with zero for the width of a
        // single line so that it is not constrained.
        gfx::TextLayout(kNotice, c.font, { c.lines == 1 ? 0 : size.width, 0 }, ui::LineBreakMode::WordWrap, c.lines)
            .draw(*context, { 20, 20, size.width, size.height }, Color::black());
        auto free = context->makeImage();
        // Two blank pictures would also have equal counts, so the label must first show some ink.
        EXPECT_GT(inkCount(*clipped), 100);
        EXPECT_EQ(inkCount(*clipped), inkCount(*free));
        EXPECT_EQ(label->visibleLineCount(),
            gfx::TextLayout(kNotice, c.font, { c.lines == 1 ? 0 : size.width, 0 }, ui::LineBreakMode::WordWrap, c.lines)
                .lineCount());
    }
}

TEST_F(RenderTest, WrappedLabelGrowsWithItsText)
{
    auto label = std::make_shared<ui::Label>(Rect { 0, 0, 180, 0 });
    label->setNumberOfLines(0);
    double previous = 0;
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += kNotice;
        label->setText(text);
        // The text is one, two and then three copies of the notice. The width stays at 180 while
        // the height must rise each time.
        Size fit = label->sizeThatFits({ 180, 0 });
        EXPECT_GT(fit.height, previous);
        EXPECT_LE(fit.width, 180);
        previous = fit.height;
    }
    // A frame too short for the text shows the lines that fit, centred.
    label->setFrame({ 0, 0, 180, 50 });
    // `text` now holds three copies of the notice, 78 characters, which need more height than the
    // 50 points given.
    int fitting = label->visibleLineCount();
    EXPECT_GE(fitting, 1);
    EXPECT_LT(fitting, gfx::TextLayout(text, label->font(), { 180, 0 }).lineCount());
    Rect textRect = label->textRectForBounds(label->bounds(), 0);
    EXPECT_LE(textRect.height(), 50);
    // The middle of a frame 50 points high is at 25; half a point is allowed for rounding.
    EXPECT_NEAR(textRect.midY(), 25, 0.5);
}

TEST_F(RenderTest, ALabelThatFitsItsWidthShrinksThenCutsAtTheTail)
{
    // Rows of ink: the height the drawn text takes.
    auto inkRows = [](const Image& image) {
        int rows = 0;
        for (int y = 0; y < image.pixelHeight(); ++y) {
            bool ink = false;
            // The inner loop ends at the first inked pixel, so a row counts once however much ink
            // it holds.
            for (int x = 0; x < image.pixelWidth() && !ink; ++x)
                ink = image.pixelAt(x, y).a() > 0;
            rows += ink;
        }
        return rows;
    };
    const std::string word = "Station";
    // The width of the word at 30 points is the measure for the cases: natural + 2 holds it, and
    // natural * 0.6 calls for roughly 30 * 0.6 = 18 points.
    const double natural = gfx::TextLayout::measure(word, Font::named("Helvetica", 30)).width;
    const struct {
        const char* name;
        std::string text;
        double width;
        bool adjusts;
        // The smallest size shrinking may reach. Four words in 0.6 of one word's width would need
        // about 4.5 points, so that case stops at 12 and is cut. A minimum of 40 lies above the
        // font's 30 and must not enlarge the text.
        double minimum;
        bool shrinks;   // drawn below 30
        bool atMinimum; // drawn at the minimum
        bool cut;
    } cases[] = {
        { "fits", word, natural + 2, true, 10, false, false, false },
        { "shrinks", word, natural * 0.6, true, 10, true, false, false },
        { "shrinks then cuts", word + word + word + word, natural * 0.6, true, 12, true, true, true },
        { "no adjusting", word, natural * 0.6, false, 10, false, false, true },
        { "minimum above the size", word, natural * 0.6, true, 40, false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = std::make_shared<ui::Label>(Rect { 0, 0, c.width, 40 });
        label->setText(c.text);
        label->setFont(Font::named("Helvetica", 30));
        label->setAdjustsFontSizeToFitWidth(c.adjusts);
        label->setMinimumFontSize(c.minimum);
        const Font fitted = label->fittedFont();
        EXPECT_EQ(fitted.name(), label->font().name());
        // Each flag is compared with the measured condition, so a case that shrinks without being
        // meant to fails just like one that does not shrink.
        EXPECT_EQ(fitted.pointSize() < 30, c.shrinks) << fitted.pointSize();
        EXPECT_EQ(fitted.pointSize() == c.minimum, c.atMinimum) << fitted.pointSize();
        // At the minimum the text may still be too wide, so the width checks apply just to sizes
        // found by shrinking.
        if (c.shrinks && !c.atMinimum) {
            EXPECT_LE(gfx::TextLayout::measure(c.text, fitted).width, c.width);
            // One point more must be too wide, which shows that the label did not shrink further
            // than it had to.
            EXPECT_GT(gfx::TextLayout::measure(c.text, fitted.withSize(fitted.pointSize() + 1)).width, c.width);
        }
        // A layout in the fitted font and the label's own bounds tells whether the tail is lost
        // even at that size.
        EXPECT_EQ(gfx::TextLayout(c.text, fitted, label->bounds().size, ui::LineBreakMode::TruncateTail, 1)
                      .isTruncated(),
            c.cut);
        // Drawing uses the fitted size: smaller letters take fewer rows.
        auto full = std::make_shared<ui::Label>(label->frame());
        // The reference has the same frame, text and font but is not told to adjust, so it draws
        // at the full 30 points.
        full->setText(c.text);
        full->setFont(label->font());
        const int drawn = inkRows(*ui::renderToImage(*label, 2));
        const int unshrunk = inkRows(*ui::renderToImage(*full, 2));
        if (c.shrinks)
            EXPECT_LT(drawn, unshrunk);
        else
            EXPECT_EQ(drawn, unshrunk);
    }
}

TEST_F(RenderTest, TextViewDrawsDetectedLinksInBlueAndTheRestInItsColour)
{
    // Mostly blue pixels: the link colour, not the black text's grey edges.
    auto bluePixels = [](const Image& image) {
        int count = 0;
        for (int y = 0; y < image.pixelHeight(); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x) {
                const Color c = image.pixelAt(x, y);
                // A grey pixel has equal red, green and blue, so it cannot have blue above 0.6 and
                // the other two below 0.4 at once.
                count += c.b() > 0.6 && c.r() < 0.4 && c.g() < 0.4;
            }
        return count;
    };
    const struct {
        const char* text;
        unsigned detectors;
        // Editable text must show no links even with all detectors on; the fifth case repeats the
        // first with just this changed.
        bool editable;
        // Whether any blue is expected. An address under the phone detector alone, a number with
        // no detectors, and a text with nothing to detect all stay in the text's colour.
        bool blue;
    } cases[] = {
        { "请回电 13800138000 谢谢", ui::TextView::DataDetectorAll, false, true },
        { "见 http://a.cn 的通知", ui::TextView::DataDetectorLink, false, true },
        { "见 http://a.cn 的通知", ui::TextView::DataDetectorPhoneNumber, false, false },
        { "请回电 13800138000 谢谢", ui::TextView::DataDetectorNone, false, false },
        { "请回电 13800138000 谢谢", ui::TextView::DataDetectorAll, true, false },
        { "今天下午开会", ui::TextView::DataDetectorAll, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto view = std::make_shared<ui::TextView>(Rect { 0, 0, 300, 60 });
        view->setText(c.text);
        view->setDataDetectorTypes(c.detectors);
        view->setEditable(c.editable);
        auto image = ui::renderToImage(*view, 2);
        EXPECT_EQ(bluePixels(*image) > 0, c.blue);
    }
}

TEST_F(RenderTest, MissingImageIsEmptyAndDrawsNothing)
{
    // A missing file gives an image object of size zero, not a null pointer, so callers can ask
    // for its size without a check.
    auto missing = Image::named("no/such/picture.png");
    EXPECT_EQ(missing->size(), (Size { 0, 0 }));
    auto view = std::make_shared<ui::ImageView>(missing);
    // The view takes its frame from the picture, which here is empty. A frame is set next so that
    // there is an area in which something could be drawn.
    EXPECT_EQ(view->frame(), (Rect { 0, 0, 0, 0 }));
    view->setFrame({ 0, 0, 40, 40 });
    EXPECT_EQ(inkCount(*ui::renderToImage(*view, 1)), 0);

    auto button = std::make_shared<ui::Button>(Rect { 0, 0, 40, 40 });
    button->setImage(missing);
    button->setBackgroundImage(Image::fromFile("/nowhere/at/all.png"));
    EXPECT_EQ(inkCount(*ui::renderToImage(*button, 1)), 0);
    // With no title and two empty pictures there is nothing to measure, so the button shrinks to
    // nothing.
    button->sizeToFit();
    EXPECT_EQ(button->bounds().size, (Size { 0, 0 }));
}

// The sample screen: a Chinese notice, two buttons with pictures and titles,
// a text field, on a white page.
TEST_F(RenderTest, SampleScreenShowsTextAndPicturesWhereTheyBelong)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("bundle/skin2"));
    // The bundle folder has to be set before the Image::named calls below, which look up their
    // names in it.
    platform::DeviceRoot::setBundleDirectory(dir.file("bundle"));
    ASSERT_TRUE(Image::filled(Color::fromRGB255(220, 30, 30), { 24, 24 })->writePNG(dir.file("bundle/skin2/call.png")));
    // Just the @2x file is written, while the button asks for skin2/mail.png. The blue pixel
    // checked later shows that the lookup found the file under its scaled name.
    ASSERT_TRUE(
        Image::filled(Color::fromRGB255(30, 90, 220), { 24, 24 }, 2)->writePNG(dir.file("bundle/skin2/mail@2x.png")));
    ASSERT_TRUE(Image::filled(Color::fromRGB255(60, 160, 60), { 10, 10 })->writePNG(dir.file("bundle/skin2/btn.png")));

    // The page begins below the 20-point status bar and ends at 20 + 460 = 480, the bottom of the
    // window.
    auto page = add<ui::View>(*window, Rect { 0, 20, 320, 460 });
    page->setBackgroundColor(Color::white());

    auto notice = add<ui::Label>(*page, Rect { 20, 20, 280, 80 });
    notice->setText(kNotice);
    notice->setNumberOfLines(0);
    notice->setFont(Font::system(16));
    notice->setTextColor(Color::fromRGB255(85, 84, 84));

    auto call = add<ui::Button>(*page, Rect { 20, 120, 130, 44 });
    // The caps of 5 points let the small 10 by 10 picture cover a button of 130 by 44.
    call->setBackgroundImage(Image::named("skin2/btn.png")->stretchable(5, 5));
    call->setImage(Image::named("skin2/call.png"));
    call->setTitle("拨打");
    auto mail = add<ui::Button>(*page, Rect { 170, 120, 130, 44 });
    mail->setImage(Image::named("skin2/mail.png"));
    mail->setTitle("邮件");
    mail->setTitleColor(Color::black());
    // This button gets no title, so its missing picture leaves nothing to draw.
    auto broken = add<ui::Button>(*page, Rect { 20, 180, 60, 44 });
    broken->setImage(Image::named("skin2/missing.png"));

    auto field = add<ui::TextField>(*page, Rect { 20, 240, 280, 36 });
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setFont(Font::system(16));
    field->setPlaceholder("请输入手机号码");

    std::string path = dir.file("sample.png");
    ASSERT_TRUE(ui::renderToPNG(*window, path));
    // With the variable set, the picture is also copied to that folder over any earlier one. The
    // folder must already exist, because copy_file does not create it and throws on failure.
    if (const char* keep = std::getenv("CORVELA_RENDER_DIR"))
        std::filesystem::copy_file(
            path, std::string(keep) + "/sample-screen.png", std::filesystem::copy_options::overwrite_existing);
    auto shot = Image::fromFile(path);
    // The window of 320 by 480 points is rendered at scale 2, giving 640 by 960 pixels.
    ASSERT_EQ(shot->pixelWidth(), 640);
    ASSERT_EQ(shot->pixelHeight(), 960);
    const double s = 2;
    // A null target converts to window coordinates, which the scale then turns into pixels of the
    // screenshot.
    auto inWindow = [&](const ui::View& v) { return pixels(v.convertRectToView(v.bounds(), nullptr), s); };

    // The status bar strip shows the bar; the page is white.
    EXPECT_TRUE(test::near(shot->pixelAt(3, 3), Color::fromWhite(0.82)));
    // Pixel (600, 900) is point (300, 450) in the window, well below the text field, so bare page
    // is expected there.
    EXPECT_TRUE(test::near(shot->pixelAt(600, 900), Color::white()));
    // The notice's text is inside its frame.
    Rect noticeRect = inWindow(*notice);
    EXPECT_GT(test::pixelsDifferingFrom(*shot, noticeRect, Color::white()), 1000);
    // Button pictures sit where the buttons lay them out.
    Rect callImage = pixels(call->imageView().convertRectToView(call->imageView().bounds(), nullptr), s);
    // The 24-point picture keeps its size inside the button: 24 * 2 = 48 pixels each way.
    EXPECT_EQ(callImage.size, (Size { 48, 48 }));
    EXPECT_TRUE(
        test::near(shot->pixelAt(int(callImage.midX()), int(callImage.midY())), Color::fromRGB255(220, 30, 30)));
    Rect mailImage = pixels(mail->imageView().convertRectToView(mail->imageView().bounds(), nullptr), s);
    EXPECT_TRUE(
        test::near(shot->pixelAt(int(mailImage.midX()), int(mailImage.midY())), Color::fromRGB255(30, 90, 220)));
    // The stretched background fills the call button; its title is drawn on it.
    Rect callRect = inWindow(*call);
    // Two pixels in from the corner is one point, which lies in the stretched picture's 5-point
    // cap and clear of the icon and title.
    EXPECT_TRUE(
        test::near(shot->pixelAt(int(callRect.minX()) + 2, int(callRect.minY()) + 2), Color::fromRGB255(60, 160, 60)));
    Rect callTitle = pixels(call->titleLabel().convertRectToView(call->titleLabel().bounds(), nullptr), s);
    EXPECT_GT(test::pixelsDifferingFrom(*shot, callTitle, Color::fromRGB255(60, 160, 60)), 50);
    // The title stands to the right of the picture; one pixel is allowed for rounding.
    EXPECT_GT(callTitle.minX(), callImage.maxX() - 1);
    // The button whose picture is missing draws nothing.
    EXPECT_EQ(test::pixelsDifferingFrom(*shot, inWindow(*broken), Color::white()), 0);
    // The field shows its placeholder.
    EXPECT_GT(test::pixelsDifferingFrom(*shot, inWindow(*field).insetBy(4, 4), Color::white()), 200);

    // The texts come in the order the views were added. The placeholder counts as visible text,
    // and the button without a title adds no entry.
    EXPECT_EQ(
        ui::Driver::visibleTexts(*window), (std::vector<std::string> { kNotice, "拨打", "邮件", "请输入手机号码" }));
}

TEST_F(RenderTest, ViewsDrawBackgroundAlphaCornersBordersAndClipping)
{
    auto root = std::make_shared<ui::View>(Rect { 0, 0, 100, 100 });
    root->setBackgroundColor(Color::white());
    auto box = add<ui::View>(*root, Rect { 10, 10, 50, 50 });
    box->setBackgroundColor(Color::blue());
    box->setCornerRadius(10);
    box->setBorderWidth(2);
    box->setBorderColor(Color::red());
    // A child's frame is relative to its parent: (30, 30) in the box is (40, 40) in the root. It
    // reaches to 90 while the box ends at 60, so part of it lies outside.
    auto child = add<ui::View>(*box, Rect { 30, 30, 50, 50 });
    child->setBackgroundColor(Color::green());
    auto faint = add<ui::View>(*root, Rect { 70, 0, 30, 30 });
    faint->setBackgroundColor(Color::black());
    faint->setAlpha(0.5);

    auto image = ui::renderToImage(*root, 1);
    // The box's own corner is outside the arc of radius 10, so the root's white shows through. The
    // pixel at (35, 11) below falls in the 2-point border along the top edge.
    EXPECT_TRUE(test::near(image->pixelAt(10, 10), Color::white())) << "rounded corner";
    EXPECT_TRUE(test::near(image->pixelAt(35, 11), Color::red())) << "border on top";
    EXPECT_TRUE(test::near(image->pixelAt(30, 30), Color::blue()));
    EXPECT_TRUE(test::near(image->pixelAt(75, 75), Color::green())) << "unclipped child spills over";
    // Black at half alpha over white gives 0.5.
    EXPECT_TRUE(test::near(image->pixelAt(85, 15), Color::fromWhite(0.5), 0.02));

    box->setClipsToBounds(true);
    image = ui::renderToImage(*root, 1);
    EXPECT_TRUE(test::near(image->pixelAt(75, 75), Color::white()));
    // Clipping takes away just the part outside the box: (45, 45) lies in both box and child and
    // stays green, while (75, 75) turns white.
    EXPECT_TRUE(test::near(image->pixelAt(45, 45), Color::green()));
    faint->setHidden(true);
    EXPECT_TRUE(test::near(ui::renderToImage(*root, 1)->pixelAt(85, 15), Color::white()));

    // A pattern colour tiles from the view's origin.
    auto tile = gfx::DrawingContext::createBitmap({ 2, 1 });
    // The tile is one red and one blue point, so red falls on even and blue on odd columns.
    // Columns 2 and 3 are its first repeat.
    tile->fillRect({ 0, 0, 1, 1 }, Color::red());
    tile->fillRect({ 1, 0, 1, 1 }, Color::blue());
    auto patterned = std::make_shared<ui::View>(Rect { 0, 0, 4, 1 });
    patterned->setBackgroundColor(Color::fromPatternImage(tile->makeImage()));
    auto strip = ui::renderToImage(*patterned, 1);
    EXPECT_TRUE(test::near(strip->pixelAt(2, 0), Color::red()));
    EXPECT_TRUE(test::near(strip->pixelAt(3, 0), Color::blue()));
}

TEST_F(RenderTest, AViewTurnsAboutItsCentreOverItsShadow)
{
    auto root = std::make_shared<ui::View>(Rect { 0, 0, 100, 100 });
    root->setBackgroundColor(Color::white());
    auto card = add<ui::View>(*root, Rect { 30, 30, 40, 40 });
    card->setBackgroundColor(Color::blue());
    card->setShadowColor(Color::black());
    card->setShadowOffset({ 0, 6 });
    // A radius of zero keeps the shadow's edge sharp, so a single pixel can be compared with an
    // exact shade.
    card->setShadowRadius(0);
    card->setShadowOpacity(0.8);

    auto image = ui::renderToImage(*root, 1);
    EXPECT_TRUE(test::near(image->pixelAt(50, 50), Color::blue()));
    // The card ends at 70 and its shadow, moved down by 6, at 76, so row 73 shows shadow alone.
    // Black at 0.8 over white leaves 1 - 0.8 = 0.2.
    EXPECT_TRUE(test::near(image->pixelAt(50, 73), Color::fromWhite(0.2), 0.03)) << "shadow below the card";
    EXPECT_TRUE(test::near(image->pixelAt(50, 27), Color::white())) << "nothing above it";

    // A quarter turn keeps the square's place; an eighth puts the corners on the axes.
    card->setShadowOpacity(0);
    card->setRotation(M_PI / 4);
    image = ui::renderToImage(*root, 1);
    // The frame still reports the rectangle before the turn; code that needs the turned outline
    // cannot take it from here.
    EXPECT_EQ(card->frame(), (Rect { 30, 30, 40, 40 }));
    EXPECT_TRUE(test::near(image->pixelAt(32, 32), Color::white())) << "the corner turned away";
    // From the centre to a corner is 20 * 1.414, about 28.3 points, so the top corner reaches up
    // to about 21.7 and row 24 is inside it.
    EXPECT_TRUE(test::near(image->pixelAt(50, 24), Color::blue())) << "a corner turned up past the top edge";
    EXPECT_TRUE(test::near(image->pixelAt(50, 50), Color::blue()));
}

} // namespace

namespace {

// The lowest row (points from the top) with a dark pixel; -1 for none.
double lowestInk(const Image& image, double scale)
{
    // The search runs upwards from the bottom and returns the lower edge of the first dark row,
    // hence y + 1. It tests red alone and ignores alpha, so it suits dark text on a light ground.
    for (int y = image.pixelHeight() - 1; y >= 0; --y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.pixelAt(x, y).r() < 0.5)
                return (y + 1) / scale;
    return -1;
}

} // namespace

// A text view scrolls as far as its last line and no further, whatever the
// script its lines are in; one whose text fits does not scroll at all.
TEST_F(RenderTest, TextViewScrollsExactlyToItsLastLine)
{
    const struct {
        const char* name;
        std::string line;
        Font font;
    } cases[] = {
        { "latin", "Line of text", Font::named("Helvetica", 18) },
        { "chinese", "今天下午开会", Font::named("Helvetica", 18) },
        { "mixed", "会议 10:00 三楼", Font::system(14) },
        { "chinese small", "请准时参加", Font::system(12) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line height rounded up to a whole point; half of it is the slack allowed under the
        // last line.
        const double pitch = std::ceil(c.font.lineHeight());
        auto view = std::make_shared<ui::TextView>(Rect { 0, 0, 200, 120 });
        view->setEditable(false);
        view->setFont(c.font);

        view->setText(c.line + "\n" + c.line);
        view->layoutIfNeeded();
        // Content no higher than the view leaves nothing to scroll.
        EXPECT_LE(view->contentSize().height, view->bounds().height()) << "two lines fit";

        std::string text = c.line;
        // One line is there already, so 23 more make 24, far more than 120 points can hold.
        for (int i = 1; i < 24; ++i)
            text += "\n" + c.line;
        view->setText(text);
        view->layoutIfNeeded();
        const double height = view->bounds().height();
        ASSERT_GT(view->contentSize().height, height);
        // The furthest offset is the content height less the view's height: content of 500 points
        // in a view of 120 would scroll by 380.
        view->setContentOffset({ 0, view->contentSize().height - height });
        const double scale = 2;
        auto image = ui::renderToImage(*view, scale);
        // The last line ends in the bottom inset's reach: not cut off below
        // it, no blank line's height left under it.
        const double bottom = lowestInk(*image, scale);
        EXPECT_LE(bottom, height - ui::TextView::kTextInset + 1);
        // A spare blank line under the text would raise the last ink by a whole pitch, more than
        // the half allowed here.
        EXPECT_GT(bottom, height - ui::TextView::kTextInset - pitch / 2);
    }
}

namespace {

// Pixels of `image` near `color` (ink of a text drawn in it, not its grey edges).
int pixelsNear(const Image& image, const Color& color, double tolerance = 0.12)
{
    int count = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const Color c = image.pixelAt(x, y);
            // All three channels must be within the tolerance. Alpha is not looked at, so a clear
            // pixel is judged by its colour values alone.
            count += std::abs(c.r() - color.r()) < tolerance && std::abs(c.g() - color.g()) < tolerance
                && std::abs(c.b() - color.b()) < tolerance;
        }
    return count;
}

// The rows (pixels) that hold ink of `color` in an underline's shape: a run of
// at least `length` such pixels side by side.
int straightRuns(const Image& image, const Color& color, int length)
{
    int rows = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        int run = 0;
        bool found = false;
        for (int x = 0; x < image.pixelWidth() && !found; ++x) {
            const Color c = image.pixelAt(x, y);
            const bool near = std::abs(c.r() - color.r()) < 0.15 && std::abs(c.g() - color.g()) < 0.15
                && std::abs(c.b() - color.b()) < 0.15;
            // Any other pixel sets the run back to zero, so separate strokes in a row do not add
            // up to a line.
            run = near ? run + 1 : 0;
            found = run >= length;
        }
        // A row counts once, because the scan of it stops at the first run that is long enough.
        rows += found;
    }
    return rows;
}

} // namespace

// A page's text shows in the colour the page gives it, and links as links.
TEST_F(RenderTest, WebViewDrawsThePagesTextColoursAndItsLinks)
{
    const Color gray = Color::fromHex(0x808080);
    // The link colour comes from the page document itself, so a change to it there does not break
    // this test.
    const Color linkBlue = ui::PageDocument::linkColor();
    const Color red = Color::fromHex(0xCC0000);
    auto web = std::make_shared<ui::WebView>(Rect { 0, 0, 300, 200 });
    // The same web view is used for all four pages. The loop is polled between loading and drawing
    // so that work the load has posted can run before the picture is taken.
    auto show = [&](const std::string& html) {
        web->loadHTMLString(html);
        loop().poll();
        loop().poll();
        return ui::renderToImage(*web, 2);
    };

    auto plain = show("<html><body><p>一月十五日起分批体检，请留意通知。</p></body></html>");
    EXPECT_GT(pixelsNear(*plain, Color::black()), 100);

    // Tags in capitals and attribute values without quotes must be understood too; the grey comes
    // from the body's text attribute, not from a style.
    auto grayPage = show("<HTML><BODY style=font-size:14px  text=gray><p style='word-break:break-all'>"
                         "一月十五日起分批体检，请留意通知。</p></BODY></HTML>");
    EXPECT_GT(pixelsNear(*grayPage, gray, 0.05), 100);
    // Grey text on white has edges lighter than the grey itself, so any near-black pixel would
    // mean the attribute was ignored.
    EXPECT_EQ(pixelsNear(*grayPage, Color::black(), 0.05), 0) << "no black text left";

    auto styled = show("<body><p>通知：<span style=\"color: #c00\">明天停电</span></p></body>");
    // The short form #c00 doubles each digit to #CC0000, the red set above. Black must remain as
    // well, since the colour applies to the span and not to the words before it.
    EXPECT_GT(pixelsNear(*styled, red, 0.08), 50);
    EXPECT_GT(pixelsNear(*styled, Color::black(), 0.05), 50);

    // A link in the link blue, underlined: a straight line of blue as wide as
    // a few characters; plain text has none.
    auto linked = show("<body><p>详见 <a href=\"http://a.cn/x\">办事指南全文</a></p></body>");
    EXPECT_GT(pixelsNear(*linked, linkBlue, 0.1), 50);
    // At scale 2, 60 pixels are 30 points, so one character of ordinary size cannot make such a
    // run and a hit means an underline.
    EXPECT_GT(straightRuns(*linked, linkBlue, 60), 0);
    EXPECT_EQ(straightRuns(*styled, red, 60), 0) << "a coloured text is not underlined";
}
