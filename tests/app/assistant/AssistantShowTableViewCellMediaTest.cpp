// The message cell's pictures, voice, gifts and action items, and one
// picture of a cell of each kind.

#include "tests/app/assistant/MessageCellFixture.h"
#include "app/shell/PictureCheck.h"
#include "tests/support/TestSupport.h"

#include "platform/core/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Render.h"

#include <cmath>
#include <cstdlib>

using msgcell_test::kHotelSize;
using msgcell_test::kScreenWidth;
using msgcell_test::makeItem;
using msgcell_test::MessageCellTest;
using msgcell_test::rowOf;

namespace {

// Measures on one truncated-tail line box 200 wide in the 14 point system font. The personal
// information test below derives its expected bubble width from this, so font, width and break
// mode here have to agree with what the cell uses.
gfx::Size measured(const std::string& text)
{
    return gfx::TextLayout::measure(text, gfx::Font::system(14), { 200, 1000 }, gfx::LineBreakMode::TruncateTail);
}

} // namespace

// The pictures are scaled into a box of 200 by 300 with their proportions kept, and the bubble
// adds 20 to the drawn width. An own bubble starts at kScreenWidth - 87 - width and is width + 20
// wide, so it ends 67 short of the right edge, mirroring the 67 on the left for the other side.
TEST_F(MessageCellTest, NamedPicturesAreFittedIntoTheBubble)
{
    struct Case {
        const char* name;
        gfx::Size drawn;
    };
    for (const Case& c : { Case { "wide.png", { 200, 150 } }, Case { "tall.png", { 50, 300 } },
             Case { "square.png", { 150, 150 } } }) {
        SCOPED_TRACE(c.name);
        for (bool own : { true, false }) {
            auto cell = laidOut(rowOf(makeItem(2, "", own), { { "imagePath", c.name } }));
            EXPECT_EQ(cell->m_cellButton1->frame().size, c.drawn);
            EXPECT_DOUBLE_EQ(cell->m_cellBackView->frame().size.width, c.drawn.width + 20);
            EXPECT_DOUBLE_EQ(cell->m_cellBackView->frame().origin.x, own ? kScreenWidth - 87 - c.drawn.width : 67);
            EXPECT_TRUE(cell->m_cellButton1->backgroundImageForState(ui::Normal));
            // A picture of kind 2 uses the first button as its surface, so the text view and the
            // second button have to stay out of sight; otherwise they would lie over the picture.
            EXPECT_TRUE(cell->m_contentView->isHidden());
            EXPECT_TRUE(cell->m_cellButton2->isHidden());
        }
    }
    // The ratios compared exactly: 300 x 450 is as wide as high for the box.
    EXPECT_EQ(AssistantShowTableViewCell::fittedPictureSize({ 300, 450 }), (gfx::Size { 200, 300 }));
    // A size of zero has no ratio to compute. It has to come back as zero, not as a result of
    // dividing by zero that would then spread into frames and row heights.
    EXPECT_EQ(AssistantShowTableViewCell::fittedPictureSize({ 0, 0 }), (gfx::Size { 0, 0 }));
}

// The expected widths fit 90 plus 5 for each second, stopped at 140: 2 seconds give 100, 8 give
// 130, and 75 give 140 where the sum would be 465. Height and position stay the same whatever the
// length.
TEST_F(MessageCellTest, VoiceBubblesByLength)
{
    // The picture widths carry the step and the side: 10 to 13 for the other side, 20 to 23 for
    // the own. Taking off 10 or 20 later leaves the step number, so a wrong frame or a frame of
    // the wrong side shows up in the comparison.
    for (int step : { 0, 1, 2, 3 }) {
        skinPicture("sound" + std::to_string(step) + ".png", { 10.0 + step, 10 });
        skinPicture("sound" + std::to_string(step) + "_right.png", { 20.0 + step, 10 });
    }
    // The two still icons differ by one point in width, which is how the check on the image
    // further down tells which of them was picked. The view holding them is 16 wide on both sides.
    skinPicture("Speech_r_sound_icon.png", { 16, 25 });
    skinPicture("Speech_l_sound_icon.png", { 17, 25 });
    struct Case {
        const char* seconds;
        double bubble;
        const char* text;
    };
    // The label is minutes and seconds, padded to two digits each: 75 seconds are 1 minute and 15,
    // 600 are exactly 10 minutes and 0 seconds.
    for (const Case& c : { Case { "2", 100, "00´02˝" }, Case { "4", 110, "00´04˝" }, Case { "8", 130, "00´08˝" },
             Case { "75", 140, "01´15˝" }, Case { "600", 140, "10´00˝" } }) {
        for (bool own : { true, false }) {
            SCOPED_TRACE(std::string(c.seconds) + (own ? " own" : " theirs"));
            auto cell = laidOut(rowOf(makeItem(3, "[音频]", own), { { "audioTime", c.seconds } }));
            const gfx::Rect bubble = cell->m_cellBackView->frame();
            // The own bubble is anchored at its right end. With a width of 100 it starts at
            // kScreenWidth - 167 and so ends at kScreenWidth - 67; a longer recording moves the
            // left end only.
            EXPECT_EQ(bubble, (gfx::Rect { own ? kScreenWidth - 87 - (c.bubble - 20) : 67, 30, c.bubble, 40 }));
            // The duration replaces the message text of the item, so the bracketed word passed to
            // makeItem must not be what the bubble shows.
            EXPECT_EQ(cell->m_contentView->text(), c.text);
            EXPECT_FALSE(cell->m_contentView->isHidden());
            // The whole bubble is the tap target, in front.
            EXPECT_EQ(cell->m_cellButton1->frame(), (gfx::Rect { 0, 0, c.bubble, 40 }));
            // The last subview lies in front. Were the label or the speaker added after the
            // button, they would cover part of the tap area.
            EXPECT_EQ(cell->m_cellBackView->subviews().back().get(), cell->m_cellButton1.get());
            EXPECT_TRUE(cell->m_cellButton1->backgroundImageForState(ui::Highlighted));
            // The speaker where the icon button stood, its seven frames ready.
            EXPECT_EQ(cell->m_cellPictureView->frame(),
                      (gfx::Rect { own ? c.bubble - 36 : 20, (40 - 25) / 2.0, 16, 25 }));
            EXPECT_DOUBLE_EQ(cell->m_cellPictureView->image()->size().width, own ? 16 : 17);
            std::vector<double> widths;
            for (const auto& frame : cell->m_cellPictureView->animationImages())
                widths.push_back(frame->size().width - (own ? 20 : 10));
            // The frames run up to step 3 and back down to 0, seven in all, so that a repeated run
            // joins without a jump.
            EXPECT_EQ(widths, (std::vector<double> { 0, 1, 2, 3, 2, 1, 0 }));
            EXPECT_DOUBLE_EQ(cell->m_cellPictureView->animationDuration(), 1);
            // Laying out a voice row loads the frames but leaves them at rest, unlike a gift row,
            // which is already playing after its layout. The still icon therefore has to be
            // visible.
            EXPECT_FALSE(cell->m_cellPictureView->isAnimating());
            EXPECT_FALSE(cell->m_cellPictureView->isHidden());
        }
    }
}

// A gift's filename is the stem of its pictures: rose0.png is the still, and rose1.png onwards are
// the frames. The item's url holds the number of frames as text, not an address.
TEST_F(MessageCellTest, AGiftPlaysItsFramesTwice)
{
    const std::string folder = AssistantGetGiftData::pictureFolder();
    documentPicture(folder, "rose0.png", { 60, 60 });
    // Widths of 10, 20 and 30 identify the frames, so the comparison below checks their order as
    // well as their number.
    for (int i = 1; i <= 3; ++i)
        documentPicture(folder, "rose" + std::to_string(i) + ".png", { 10.0 * i, 10 });
    struct Case {
        const char* url;
        std::vector<double> frames;
    };
    // A count larger than the files present gives the frames that exist, and a count of zero or
    // one that is no number gives none. None of these may keep the row from showing its still
    // picture.
    const std::vector<Case> cases {
        { "3", { 10, 20, 30 } },
        { "5", { 10, 20, 30 } }, // frames 4 and 5 are not there
        { "0", {} },
        { "many", {} },
        { "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto gift = makeItem(11, "[玫瑰]", true);
        gift->setFilename("rose");
        gift->setUrl(c.url);
        // The frames are decoded on a worker; the row is laid out again then.
        laidOut(rowOf(gift));
        // The first layout starts the decoding, and its cell may lack the frames. Waiting until no
        // decode is pending makes the second layout below find them; without the wait the result
        // would depend on the worker's speed.
        ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
        auto cell = laidOut(rowOf(gift));
        // The gift bubble has a fixed size of 80 by 75, so the own one starts at kScreenWidth -
        // 147 and again ends 67 before the right edge.
        EXPECT_EQ(cell->m_cellBackView->frame(), (gfx::Rect { kScreenWidth - 147, 25, 80, 75 }));
        EXPECT_EQ(cell->m_cellPictureView->frame(), (gfx::Rect { 8, 6, 60, 60 }));
        EXPECT_EQ(cell->m_cellButton1->frame(), cell->m_cellPictureView->frame());
        EXPECT_EQ(cell->m_cellBackView->subviews().back().get(), cell->m_cellButton1.get());
        std::vector<double> widths;
        for (const auto& frame : cell->m_cellPictureView->animationImages())
            widths.push_back(frame->size().width);
        EXPECT_EQ(widths, c.frames);
        EXPECT_EQ(cell->m_cellPictureView->animationRepeatCount(), 2);
        // The still picture is set in all the cases, including those without frames, where it is
        // the whole of what the row can show.
        EXPECT_EQ(cell->m_cellPictureView->image()->size(), (gfx::Size { 60, 60 }));
    }

    auto gift = makeItem(11, "[玫瑰]", false);
    gift->setFilename("rose");
    gift->setUrl("3");
    // One layout is enough here because the loop above has already had the same rose frames
    // decoded.
    auto cell = laidOut(rowOf(gift));
    EXPECT_DOUBLE_EQ(cell->m_cellBackView->frame().origin.x, 67);
    EXPECT_TRUE(cell->m_cellPictureView->isAnimating());
    // The virtual clock is moved to 1.5 and then to 2.1. The animation is running at the first
    // point and over at the second, which fits two passes of about a second; a single pass would
    // already have ended at 1.5.
    platform::RunLoop::main().advance(1.5);
    EXPECT_TRUE(cell->m_cellPictureView->isAnimating());
    platform::RunLoop::main().advance(0.6);
    EXPECT_FALSE(cell->m_cellPictureView->isAnimating());
}

// Laying out a row whose file is absent puts its item into queued. The rule kept here is that a
// later reload, once the file exists, shows the picture and asks for nothing more.
TEST_F(MessageCellTest, AMissingPictureShowsThePlaceholderAndIsQueuedOnce)
{
    auto picture = makeItem(12, "", false);
    picture->setFilename("p2.jpg");
    auto cell = laidOut(rowOf(picture));
    ASSERT_EQ(queued.size(), 1u);
    // This compares pointers, so the queue must hold the row's own item and not a copy with equal
    // fields.
    EXPECT_EQ(queued[0], picture);
    EXPECT_EQ(cell->m_cellButton1->frame().size, kHotelSize);

    documentPicture(AssistantGetSessionData::pictureFolder(), "p2.jpg", { 40, 40 });
    cell->reloadCell(rows[0]);
    EXPECT_EQ(queued.size(), 1u);
    // A picture smaller than the box keeps its own size: 40 by 40 is not stretched to 200 by 300.
    EXPECT_EQ(cell->m_cellButton1->frame().size, (gfx::Size { 40, 40 }));
}

// The bubble takes the wider of picture and caption, then adds 20. The picture itself keeps its
// size inside the widened bubble.
TEST_F(MessageCellTest, APictureBubbleFollowsAWiderCaption)
{
    documentPicture(AssistantGetSessionData::pictureFolder(), "p3.png", { 40, 40 });
    const std::string caption = "会议室的白板照片，请大家查看";
    // The caption wraps inside its text view's insets.
    const double captionWidth
        = gfx::TextLayout::measure(caption, gfx::Font::system(14), { 170 - 2 * ui::TextView::kTextInset, 1000 }).width;
    // Guards the test's own data: a caption no wider than the 40 point picture would leave the
    // bubble's width to the picture, and the first case would prove nothing.
    ASSERT_GT(captionWidth, 60);
    struct Case {
        std::string text;
        double inner;
    };
    // The caption's width is cut to whole points before the padding is added, hence the trunc. An
    // empty caption leaves the picture's 40, giving a bubble of 60.
    for (const Case& c : { Case { caption, std::trunc(captionWidth) }, Case { "", 40 } }) {
        for (bool own : { true, false }) {
            SCOPED_TRACE(c.text + (own ? " own" : " theirs"));
            auto picture = makeItem(12, c.text, own);
            picture->setFilename("p3.png");
            auto cell = laidOut(rowOf(picture));
            const gfx::Rect bubble = cell->m_cellBackView->frame();
            EXPECT_DOUBLE_EQ(bubble.size.width, c.inner + 20);
            EXPECT_DOUBLE_EQ(bubble.origin.x, own ? kScreenWidth - 87 - c.inner : 67);
            EXPECT_EQ(cell->m_contentView->text(), c.text);
            EXPECT_EQ(cell->m_cellButton1->frame().size, (gfx::Size { 40, 40 }));
        }
    }
}

// The kinds from 9991 to 9998 differ in the number and titles of their buttons but share one
// layout. A one-character text keeps the bubble at its least width of 170, so the button positions
// can be given as fixed numbers.
TEST_F(MessageCellTest, ActionItemsLayTheirButtonsUnderTheText)
{
    const std::string cancel = platform::Bundle::localizedString("CVCancel");
    ASSERT_FALSE(cancel.empty());
    // A lookup that fails may hand back the key itself. The titles below would then be compared
    // with a key instead of a translation, so this stops the test first.
    ASSERT_NE(cancel, "CVCancel");
    struct Case {
        int kind;
        bool two;
        std::string first;
        std::string second;
    };
    const std::vector<Case> cases {
        { 9991, false, "完善个人信息", "" },
        { 9992, false, "激活", "" },
        { 9993, true, "短信", cancel },
        { 9994, false, "待办事项", "" },
        { 9995, false, "已设提醒", "" },
        { 9996, true, "接受", "拒绝" },
        { 9997, true, "修改", cancel },
        { 9998, true, "接受", "拒绝" },
    };
    for (const Case& c : cases) {
        for (bool own : { true, false }) {
            SCOPED_TRACE(std::to_string(c.kind) + (own ? " own" : " theirs"));
            auto cell = laidOut(rowOf(makeItem(c.kind, "好", own)));
            const double rowH = height();
            const gfx::Rect bubble = cell->m_cellBackView->frame();
            const gfx::Rect text = cell->m_contentView->frame();
            EXPECT_DOUBLE_EQ(bubble.size.width, 170);
            // Here 170 is the whole bubble, padding included, so 67 is taken off and not the 87
            // used where the inner width is given. The right end is the same in both.
            EXPECT_DOUBLE_EQ(bubble.origin.x, own ? kScreenWidth - 67 - 170 : 67);
            EXPECT_EQ(text.origin, (gfx::Point { own ? -2.0 : 5.0, -2 }));
            EXPECT_DOUBLE_EQ(text.size.width, 170);
            EXPECT_EQ(cell->m_cellButton2->isHidden(), !c.two);
            EXPECT_EQ(cell->m_cellButton1->titleForState(ui::Normal), c.first);
            const gfx::Rect b1 = cell->m_cellButton1->frame();
            // The buttons are placed up from the row's bottom, at rowH - 60; a row of 100 puts
            // them at 40. Kind 9995 instead has a fixed 35 from the top, whatever the row's
            // height.
            const double buttonsY = c.kind == 9995 ? 20 + 15 : (rowH - 20) - 40;
            EXPECT_DOUBLE_EQ(b1.origin.y, buttonsY);
            if (c.two) {
                EXPECT_EQ(cell->m_cellButton2->titleForState(ui::Normal), c.second);
                // Two buttons of 50 stand 10 apart, since 25 + 50 = 75 and the next starts at 85.
                // A single button is 100 wide and starts at 35, which centres it on the text's
                // 170.
                EXPECT_EQ(b1, (gfx::Rect { text.origin.x + 25, buttonsY, 50, 30 }));
                EXPECT_EQ(cell->m_cellButton2->frame(), (gfx::Rect { text.origin.x + 85, buttonsY, 50, 30 }));
            } else {
                EXPECT_EQ(b1, (gfx::Rect { text.origin.x + 35, buttonsY, 100, 30 }));
            }
            // Bottom of the first button against the bubble's bottom.
            const double below = b1.origin.y + b1.size.height - bubble.size.height;
            // For this kind the button reaches 5 points below the bubble's lower edge. For 9995 it
            // ends exactly on it, so that bubble is 35 + 30 = 65 high.
            if (c.kind == 9992) {
                EXPECT_DOUBLE_EQ(below, 5);
            }
            if (c.kind == 9995) {
                EXPECT_DOUBLE_EQ(below, 0);
            }
            EXPECT_DOUBLE_EQ(cell->m_cellButton1->titleLabel().font().pointSize(), own ? 10 : 16);
            if (!own) {
                EXPECT_EQ(cell->m_cellButton1->titleColorForState(ui::Normal), gfx::Color::black());
            }
        }
    }
}

TEST_F(MessageCellTest, ThePersonalInformationNoticeWidensWithItsText)
{
    std::string text = "请完善您的个人信息以便同事找到";
    const gfx::Size size = measured(text);
    // Only a text wider than 150 gets past the least width, because 150 + 20 is just 170. With a
    // shorter one both cases would expect the same number.
    ASSERT_GT(size.width, 150);
    for (const auto& [message, width] : { std::pair { std::string("好"), 170.0 }, std::pair { text, size.width + 20 } }) {
        auto cell = laidOut(rowOf(makeItem(9991, message, true)));
        EXPECT_DOUBLE_EQ(cell->m_cellBackView->frame().size.width, width) << message;
        // The right end stays put while the bubble widens to the left, so the start has to follow
        // the width.
        EXPECT_DOUBLE_EQ(cell->m_cellBackView->frame().origin.x, kScreenWidth - 67 - width);
    }
}

TEST_F(MessageCellTest, EveryKindDrawsToAPicture)
{
    useRealBundle();
    documentPicture(AssistantGetSessionData::pictureFolder(), "shot.png", { 120, 80 });
    documentPicture(AssistantGetGiftData::pictureFolder(), "rose0.png", { 60, 60 });
    struct Case {
        const char* name;
        int kind;
        bool own;
        std::vector<std::pair<const char*, const char*>> extra;
    };
    const std::vector<Case> cases {
        { "text", 1, true, {} },
        { "named-picture", 2, false, { { "imagePath", "hotelImage.png" } } },
        { "voice", 3, true, { { "audioTime", "12" } } },
        { "gift", 11, false, {} },
        { "picture", 12, true, {} },
        { "action", 9996, false, {} },
    };
    test::TempDir out;
    // With the variable set, the pictures are written to that folder and outlive the test for
    // someone to look at. Without it, getenv gives null and they go to the temporary folder.
    const char* keep = std::getenv("CORVELA_RENDER_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is a succese of 0, so the own rows among these are also drawn with
        // their not-sent mark.
        auto item = makeItem(c.kind, "明天上午十点开会，电话13800000000", c.own, 0);
        item->setFilename(c.kind == 11 ? "rose" : "shot.png");
        auto cell = laidOut(rowOf(item, c.extra));
        // The cell is given the row's real size and laid out once more before drawing. The size of
        // the picture follows from this frame, as the pixel checks below expect.
        cell->setFrame({ 0, 0, kScreenWidth, height() });
        cell->layoutIfNeeded();
        const std::string path = (keep ? std::string(keep) : out.path()) + "/message-cell-" + c.name + ".png";
        ASSERT_TRUE(ui::renderToPNG(*cell, path, 2));
        auto drawn = gfx::Image::fromFile(path);
        ASSERT_TRUE(drawn && !drawn->isEmpty());
        EXPECT_EQ(drawn->pixelWidth(), static_cast<int>(kScreenWidth * 2));
        EXPECT_EQ(drawn->pixelHeight(), static_cast<int>(height() * 2));
        // The bubble picture is drawn where the bubble stands.
        const gfx::Rect bubble = cell->m_cellBackView->frame();
        // Samples a point 12 in from the bubble's left edge at half its height. Frames are in
        // points and the picture is drawn at scale 2, so both coordinates are doubled.
        const gfx::Color inside = drawn->pixelAt(static_cast<int>((bubble.origin.x + 12) * 2),
                                                 static_cast<int>((bubble.origin.y + bubble.size.height / 2) * 2));
        EXPECT_NE(inside, gfx::Color::white());
        EXPECT_GT(inside.a(), 0);
    }
}
