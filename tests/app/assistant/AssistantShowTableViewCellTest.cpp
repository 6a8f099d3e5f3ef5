// The message cell's row heights, text layout, time header, not-sent mark,
// portraits, taps, picture arrivals and reuse.

#include "tests/app/assistant/MessageCellFixture.h"

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

using msgcell_test::kHotelSize;
using msgcell_test::kScreenWidth;
using msgcell_test::kUnsentSize;
using msgcell_test::makeItem;
using msgcell_test::MessageCellTest;
using msgcell_test::rowOf;

namespace {

// It has to wrap onto several lines at a width of 200, or the long rows would fall back to the
// least height and look like the short ones. RowHeightsByKind asserts this before relying on it.
const std::string kLongText = "这是一条很长的消息，它会在两百点宽的气泡里折成好几行，好让高度超过一行的高度。"
                              "再加一句话让它更长一些，看看第三行会不会出现。";

// The measured text height with a floor of 20. Both branches come to the greater of the two: a
// narrow text of height 17 gives 20, and a wide one of height 51 stays at 51.
double paddedHeight(const std::string& text)
{
    const gfx::Size measured = gfx::TextLayout::measure(text, gfx::Font::system(14), { 200, 1000 },
                                                        gfx::LineBreakMode::TruncateTail);
    return measured.width < 50 || measured.height < 20 ? std::max(measured.height, 20.0) : measured.height;
}

} // namespace

// The height is asked of the class with nothing but the row, before any cell exists. Text rows are
// the text plus 40 and at least 80, pictures are the fitted height plus 40, voice rows are 80
// whatever their length, and action rows are the text plus 80.
TEST_F(MessageCellTest, RowHeightsByKind)
{
    const double longText = TextDrawView::getHeightByText(kLongText).height + 40;
    // If the text no longer exceeded the least height of 80, the cases for kinds without a layout
    // of their own could pass without measuring anything.
    ASSERT_GT(longText, 80);
    struct Case {
        int kind;
        std::string text;
        std::vector<std::pair<const char*, const char*>> extra;
        double expected;
    };
    // Kinds 0, -3, 4, 10, 13 and 1010 are expected to measure as plain text. The tall picture fits
    // to a height of 300, hence 340. A named picture that cannot be found falls back to 80, and
    // the one-character action row is 20 + 80 = 100.
    const std::vector<Case> cases {
        { 1, "好", {}, 80 },
        { 1, kLongText, {}, longText },
        { 0, kLongText, {}, longText },
        { -3, kLongText, {}, longText },
        { 4, kLongText, {}, longText },
        { 10, kLongText, {}, longText },
        { 13, kLongText, {}, longText },
        { 1010, kLongText, {}, longText },
        { 2, "", { { "imagePath", "tall.png" } }, 340 },
        { 2, "", { { "imagePath", "no-such.png" } }, 80 },
        { 3, "[音频]", { { "audioTime", "2" } }, 80 },
        { 3, "[音频]", { { "audioTime", "600" } }, 80 },
        { 9991, "好", {}, 100 },
        { 9995, kLongText, {}, paddedHeight(kLongText) + 80 },
        { 9998, kLongText, {}, paddedHeight(kLongText) + 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " text " + c.text);
        EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(rowOf(makeItem(c.kind, c.text, true), c.extra)),
                         c.expected);
    }
}

// The height of a gift row looks for its still in the conversation's picture folder, although
// gifts keep theirs in another one. A rose0.png among the gifts therefore changes nothing, and the
// row keeps its fixed 100.
TEST_F(MessageCellTest, AGiftRowIsLookedUpInTheConversationPicturesAndStays100)
{
    auto gift = makeItem(11, "[玫瑰]", true);
    gift->setFilename("rose");
    documentPicture(AssistantGetGiftData::pictureFolder(), "rose0.png", { 60, 60 });
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(rowOf(gift)), 100);
    // A still picture among the conversation pictures does count.
    documentPicture(AssistantGetSessionData::pictureFolder(), "rose0.png", { 100, 600 });
    // The 100 by 600 picture is halved to 50 by 300 to fit the box, and 300 + 40 gives 340.
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(rowOf(gift)), 340);
}

// The height is worked out afresh from the file on each call for the same row. A size remembered
// from an earlier call would leave the row wrong after a download or a replacement.
TEST_F(MessageCellTest, APictureRowMeasuresThePlaceholderUntilItsFileArrives)
{
    auto picture = makeItem(12, "", false);
    picture->setFilename("p1.jpg");
    const auto row = rowOf(picture);
    // The first 20 stands where a caption's height would: an empty caption still counts as one
    // line of at least 20. The other two are the margins that a row with a caption has as well.
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(row), 20 + kHotelSize.height + 20 + 20);
    const std::string folder = AssistantGetSessionData::pictureFolder();
    documentPicture(folder, "p1.jpg", { 400, 300 });
    // The 400 by 300 picture is halved to 200 by 150, so the row is 210 high.
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(row), 20 + 150 + 20 + 20);
    // The file replaced by another picture: the answer follows the file.
    documentPicture(folder, "p1.jpg", { 10, 40 });
    // The 10 by 40 picture is already inside the box and is not enlarged, so the row shrinks to
    // 100.
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(row), 20 + 40 + 20 + 20);
    // A file that is no picture counts as missing.
    ASSERT_TRUE(platform::Files::writeAtomically(folder + "/p1.jpg", "not a picture"));
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(row), 20 + kHotelSize.height + 20 + 20);
}

TEST_F(MessageCellTest, APictureCaptionWrapsWhereItsTextViewWrapsIt)
{
    // One line at the width other messages are measured at, two inside the
    // caption's text view: the row is two lines high and the picture starts
    // below the second.
    const std::string caption = "会议室已经布置好了，请看：";
    const gfx::Font font = gfx::Font::system(14);
    const gfx::Size wide = gfx::TextLayout::measure(caption, font, { 200, 1000 });
    const gfx::Size drawn = gfx::TextLayout::measure(caption, font, { 170 - 2 * ui::TextView::kTextInset, 1000 });
    // Proves that the caption really is one of those that wrap differently at the two widths. If a
    // font change made the heights equal, the checks below could not tell which width the cell
    // used.
    ASSERT_GT(drawn.height, wide.height);
    documentPicture(AssistantGetSessionData::pictureFolder(), "p2.jpg", { 200, 100 });
    for (bool own : { true, false }) {
        SCOPED_TRACE(own);
        auto picture = makeItem(12, caption, own);
        picture->setFilename("p2.jpg");
        auto cell = laidOut(rowOf(picture));
        // The picture of 200 by 100 fits without scaling, so the 100 is its own height and the
        // rest is the caption's height plus the two margins.
        EXPECT_DOUBLE_EQ(height(), drawn.height + 100 + 20 + 20);
        EXPECT_GE(cell->m_cellButton1->frame().origin.y, ui::TextView::kTextInset + drawn.height);
    }
}

// A file name is accepted only as a single plain component. Both pictures made here exist on disk,
// so a name followed out of the folder, or cut down to its last part, would find one and give a
// different height.
TEST_F(MessageCellTest, NamesThatAreNoPlainFileNameCountAsMissing)
{
    // outside.png lies one level above the conversation pictures, exactly where "../outside.png"
    // would lead.
    const std::string documents = std::filesystem::path(AssistantGetSessionData::pictureFolder()).parent_path();
    documentPicture(documents, "outside.png", { 400, 300 });
    documentPicture(AssistantGetSessionData::pictureFolder(), "inside.png", { 40, 40 });
    for (const char* name : { "../outside.png", "..", ".", "", "sub/inside.png" }) {
        SCOPED_TRACE(name);
        auto picture = makeItem(12, "", false);
        picture->setFilename(name);
        laidOut(rowOf(picture));
        EXPECT_DOUBLE_EQ(height(), 20 + kHotelSize.height + 20 + 20);
    }
    // Unlike a plain name whose file is missing, these names are not queued for download, since no
    // file could be stored under them.
    EXPECT_TRUE(queued.empty());
}

// A one-character text gets the least inner width of 50, so the bubble is 70 wide. It is centred
// in the row below the 20 points of the time header: a text 20 high gives (60 - 30) / 2 + 20 = 35
// for the top.
TEST_F(MessageCellTest, OwnAndAssistantTextBubbles)
{
    auto own = laidOut(rowOf(makeItem(1, "好", true)));
    ASSERT_TRUE(own->m_textDrawView);
    const gfx::Size text = own->m_textDrawView->frame().size;
    const double rowH = 80;
    EXPECT_EQ(own->m_cellBackView->frame(),
              (gfx::Rect { kScreenWidth - 87 - 50, ((rowH - 20) - text.height - 10) / 2 + 20, 70, text.height + 10 }));
    EXPECT_EQ(own->m_textDrawView->superview(), own->m_cellBackView.get());
    // The text is centred in 60 of the 70 points, leaving the 10 on the right out. For the other
    // side the same 10 are left out on the left, hence the added 10 in the check further down.
    EXPECT_DOUBLE_EQ(own->m_textDrawView->frame().origin.x, (70 - 10 - text.width) / 2);
    EXPECT_TRUE(own->m_contentView->isHidden());
    // The hidden text view still receives the message, although the drawing is done by
    // m_textDrawView.
    EXPECT_EQ(own->m_contentView->text(), "好");

    auto theirs = laidOut(rowOf(makeItem(1, kLongText, false)));
    const gfx::Rect bubble = theirs->m_cellBackView->frame();
    EXPECT_DOUBLE_EQ(bubble.origin.x, 67);
    EXPECT_DOUBLE_EQ(theirs->m_textDrawView->frame().origin.x,
                     10 + (bubble.size.width - 10 - theirs->m_textDrawView->frame().size.width) / 2);
    // Kinds without a layout of their own are text bubbles, remembered as such.
    for (int kind : { 0, 4, 9, 10, 13, 1010 }) {
        auto cell = laidOut(rowOf(makeItem(kind, "好", false)));
        EXPECT_TRUE(cell->m_textDrawView) << kind;
        // A kind of zero is remembered as 1, while positive kinds without a layout keep their own
        // number.
        EXPECT_EQ(cell->cellType, kind > 0 ? kind : 1);
    }
}

// The mark needs an own item with succese 0 and a kind that is no action item. Kind 7, which falls
// back to a text bubble, shows it too.
TEST_F(MessageCellTest, TheNotSentMarkShowsBesideOwnFailedItemsOnly)
{
    struct Case {
        int kind;
        bool own;
        int succese;
        bool shown;
    };
    const std::vector<Case> cases {
        { 1, true, 0, true },
        { 1, true, 1, false },
        { 1, false, 0, false },
        { 2, true, 0, true },
        { 3, true, 0, true },
        { 7, true, 0, true },
        { 11, true, 0, true },
        { 12, true, 0, true },
        { 9991, true, 0, false },
        { 9996, true, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.own ? " own" : " theirs"));
        auto item = makeItem(c.kind, "好", c.own, c.succese);
        item->setFilename("gone.png");
        // Both extra fields go to all the kinds, so one table can serve text, picture and voice
        // rows alike.
        auto cell = laidOut(rowOf(item, { { "imagePath", "small.png" }, { "audioTime", "4" } }));
        // Checked in both directions before the early continue, because a hidden mark has no
        // position worth comparing.
        ASSERT_EQ(!cell->m_unsucceseBtn->isHidden(), c.shown);
        if (!c.shown)
            continue;
        const gfx::Rect mark = cell->m_unsucceseBtn->frame();
        const gfx::Rect bubble = cell->m_cellBackView->frame();
        EXPECT_EQ(mark.size, kUnsentSize);
        // The mark ends 2 points left of the bubble, and the next check puts the two vertical
        // centres level. Both follow the bubble's frame, so the mark has to be placed after the
        // bubble is sized.
        EXPECT_DOUBLE_EQ(mark.origin.x + mark.size.width, bubble.origin.x - 2);
        EXPECT_DOUBLE_EQ(mark.origin.y + mark.size.height / 2, bubble.origin.y + bubble.size.height / 2);
        EXPECT_TRUE(cell->m_unsucceseBtn->backgroundImageForState(ui::Highlighted));
    }
}

// The portrait hangs on the row's lower edge, so a tall text pushes it down. The frame is 59 high
// and ends at the row's bottom; the button starts at rowH - 57, is 52 high and so ends 5 above it.
TEST_F(MessageCellTest, PortraitsSitAtTheBottomOfTheRow)
{
    auto own = laidOut(rowOf(makeItem(1, kLongText, true)));
    const double rowH = height();
    auto* frame = own->contentView().viewWithTag(AssistantShowTableViewCell::kPortraitFrameTag);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->frame(), (gfx::Rect { kScreenWidth - 64, rowH - 59, 57, 59 }));
    EXPECT_EQ(own->m_assistantImageBtn->frame(), (gfx::Rect { kScreenWidth - 62, rowH - 57, 52, 52 }));
    // The own picture is cut to a circle: clear corner, filled middle.
    auto circle = own->m_assistantImageBtn->backgroundImageForState(ui::Normal);
    ASSERT_TRUE(circle && !circle->isEmpty());
    // Pixel (1, 1) lies outside the inscribed circle and must be fully clear, while the middle
    // keeps the picture's colour.
    EXPECT_DOUBLE_EQ(circle->pixelAt(1, 1).a(), 0);
    EXPECT_GT(circle->pixelAt(circle->pixelWidth() / 2, circle->pixelHeight() / 2).a(), 0.9);

    // The same long text gives the same row height on both sides, which is why rowH is used again
    // for this cell.
    auto theirs = laidOut(rowOf(makeItem(1, kLongText, false)));
    EXPECT_EQ(theirs->contentView().viewWithTag(AssistantShowTableViewCell::kPortraitFrameTag)->frame(),
              (gfx::Rect { 5, rowH - 59, 57, 59 }));
    EXPECT_EQ(theirs->m_assistantImageBtn->frame(), (gfx::Rect { 7, rowH - 57, 52, 52 }));
}

TEST_F(MessageCellTest, TimeHeaderNamesRecentDays)
{
    // The virtual now is 2023-11-15 06:13:20 in the pinned zone.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "2023-11-15 09:30:15", "今天 09:30" },
        { "2023-11-14 09:30:15", "昨天 09:30" },
        { "2023-11-13 09:30:15", "前天 09:30" },
        { "2023-11-11 09:30:15", "2023-11-11 09:30" },
        { "2024-02-01 09:30:15", "今天 09:30" },
        { "ab", "ab" },
        { "", "" },
        { "yesterday 09:30:15", "yesterday 09:30" },
        { "2023-11", "2023" },
    };
    // Days are compared by calendar date, so 09:30 counts as today although now is 06:13, and a
    // later date reads as today as well. The seconds go by cutting three characters, whatever they
    // are: "2023-11" becomes "2023". A text as short as "ab" is left whole.
    for (const auto& [recorded, shown] : cases)
        EXPECT_EQ(AssistantShowTableViewCell::headerText(recorded), shown) << recorded;

    auto cell = laidOut(rowOf(makeItem(1, "好", true)));
    EXPECT_EQ(cell->m_groupTitleLabel->text(), "今天 09:30");
    const gfx::Rect background = cell->m_groupTitleLabelBgView->frame();
    EXPECT_DOUBLE_EQ(background.origin.y, 3);
    EXPECT_DOUBLE_EQ(background.size.height, 17);
    // Twice the left margin plus the width gives the screen's width, so the background is centred
    // however wide its text is.
    EXPECT_DOUBLE_EQ(background.origin.x * 2 + background.size.width, kScreenWidth);
    EXPECT_EQ(cell->m_groupTitleLabel->frame(), (gfx::Rect { 0, 0, background.size.width, 17 }));
}

TEST_F(MessageCellTest, TapsReachTheDelegate)
{
    auto own = laidOut(rowOf(makeItem(1, "好", true, 0)));
    own->m_assistantImageBtn->sendActionsForControlEvents(ui::TouchUpInside);
    own->m_unsucceseBtn->sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_TRUE(own->m_textDrawView && own->m_textDrawView->delegate);
    // Stands in for the text view reporting a tap on its note number 3, which the cell has to pass
    // on with the number unchanged.
    own->m_textDrawView->delegate->viewNoteClick(3);

    auto theirs = laidOut(rowOf(makeItem(9996, "邀请", false)));
    theirs->m_assistantImageBtn->sendActionsForControlEvents(ui::TouchUpInside);
    theirs->m_cellButton1->sendActionsForControlEvents(ui::TouchUpInside);
    theirs->m_cellButton2->sendActionsForControlEvents(ui::TouchUpInside);

    EXPECT_EQ(portraitTaps, (std::vector<bool> { true, false }));
    using Tap = std::tuple<int, int, AssistantShowTableViewCell*>;
    // A tap is reported as kind, button number and cell. The two action buttons are 0 and 1, and
    // the not-sent mark uses the same path with number 3.
    EXPECT_EQ(buttonTaps, (std::vector<Tap> { { 1, 3, own.get() }, { 9996, 0, theirs.get() }, { 9996, 1, theirs.get() } }));
    EXPECT_EQ(noteTaps, (std::vector<std::uint32_t> { 3 }));
}

// The fixture is the table's data source and notes in asked the rows it is asked for. Two rows
// share the id m1, so a single arrival must reload both and leave the row between them alone.
TEST_F(MessageCellTest, ADownloadedPictureReloadsTheRowsShowingIt)
{
    auto first = makeItem(12, "", false);
    first->setMessage_id("m1");
    first->setFilename("a.png");
    auto second = makeItem(1, "好", false);
    second->setMessage_id("m2");
    auto third = makeItem(12, "", true);
    third->setMessage_id("m1");
    third->setFilename("a.png");
    rows = { rowOf(first), rowOf(second), rowOf(third) };
    table->setDataSource(this);
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_EQ(asked.size(), 3u);

    // asked is emptied first, so what comes back are the rows requested because of this one
    // notification. The layout is needed because the table fetches its reloaded rows then.
    auto arrive = [this](platform::Dictionary info) {
        asked.clear();
        platform::NotificationCenter::defaultCenter().post(AssistantGetSessionData::kPictureNotification, std::move(info));
        table->layoutIfNeeded();
        return asked;
    };
    // A separate object that shares only the message id with a row. The match must go by id, since
    // the notification need not carry the very item the row holds.
    auto sameId = makeItem(12, "", false);
    sameId->setMessage_id("m2");
    // The m2 row is a plain text row and is reloaded all the same, so the kind plays no part in
    // the match.
    EXPECT_EQ(arrive({ { "SessionItem", platform::Value(sameId) } }), (std::vector<ui::IndexPath> { { 0, 1 } }));
    sameId->setMessage_id("m1");
    auto both = arrive({ { "SessionItem", platform::Value(sameId) } });
    // Which of the two cells hears the notification first is not part of the rule, so the order is
    // evened out before comparing.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<ui::IndexPath> { { 0, 0 }, { 0, 2 } }));

    sameId->setMessage_id("m3");
    EXPECT_TRUE(arrive({ { "SessionItem", platform::Value(sameId) } }).empty());
    // A notification without the item, with a string in its place, or with the item under another
    // key must be passed over quietly, not read as an item.
    EXPECT_TRUE(arrive({}).empty());
    EXPECT_TRUE(arrive({ { "SessionItem", platform::Value(std::string("m1")) } }).empty());
    EXPECT_TRUE(arrive({ { "dataDetail", platform::Value(sameId) } }).empty());
}

// The cell listens for picture arrivals, so its registration has to end with it. Otherwise the
// post below would call into a cell that no longer exists, or the table would be asked for a row
// again.
TEST_F(MessageCellTest, ADestroyedCellHearsNoMorePictures)
{
    auto item = makeItem(12, "", false);
    item->setFilename("a.png");
    auto cell = laidOut(rowOf(item));
    // With no rows left the table has nothing to fetch for itself, so an entry in asked could come
    // only from the notification.
    rows.clear();
    table->setDataSource(this);
    cell.reset();
    platform::NotificationCenter::defaultCenter().post(
        AssistantGetSessionData::kPictureNotification, { { "SessionItem", platform::Value(item) } });
    table->layoutIfNeeded();
    EXPECT_TRUE(asked.empty());
}

TEST_F(MessageCellTest, AReusedCellKeepsNothingOfItsLastRow)
{
    auto cell = laidOut(rowOf(makeItem(1, "好", true)));
    ASSERT_TRUE(cell->m_textDrawView);
    // A weak pointer shows that the old text view is really released. If the bubble still held it
    // as a subview it would stay alive, even with the cell's own pointer cleared.
    std::weak_ptr<TextDrawView> before = cell->m_textDrawView;
    rows = { rowOf(makeItem(2, "", true), { { "imagePath", "small.png" } }) };
    cell->reloadCell(rows[0]);
    EXPECT_FALSE(cell->m_textDrawView);
    EXPECT_TRUE(before.expired());
    // The text view is added anew for text rows, so one left behind would be drawn under the
    // picture and pile up with each reuse.
    for (const auto& view : cell->m_cellBackView->subviews())
        EXPECT_FALSE(dynamic_cast<TextDrawView*>(view.get()));
    EXPECT_EQ(cell->cellType, 2);
    EXPECT_FALSE(cell->m_cellButton1->isHidden());

    // A cell without a row hides all its parts, the portrait frame included. That view is fetched
    // by its tag, as the tests do elsewhere.
    cell->reloadCell(std::nullopt);
    for (ui::View* view : { static_cast<ui::View*>(cell->m_contentView.get()), static_cast<ui::View*>(cell->m_cellBackView.get()),
             static_cast<ui::View*>(cell->m_cellButton1.get()), static_cast<ui::View*>(cell->m_cellButton2.get()),
             static_cast<ui::View*>(cell->m_assistantImageBtn.get()), static_cast<ui::View*>(cell->m_groupTitleLabel.get()),
             static_cast<ui::View*>(cell->m_cellPictureView.get()), static_cast<ui::View*>(cell->m_unsucceseBtn.get()),
             cell->contentView().viewWithTag(AssistantShowTableViewCell::kPortraitFrameTag) })
        EXPECT_TRUE(view->isHidden());
}
