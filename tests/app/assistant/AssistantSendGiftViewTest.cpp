// The gift panel: opening it from the conversation over the dimming view,
// closing and reopening it, the grid of tiles, taps on tiles, the buy sheet's
// quantity, cancel and buy, and the gifts of a list fetched from the server.

#include "app/assistant/AssistantGetGiftData.h"
#include "app/shell/PictureCheck.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantSendGiftView.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/shell/ConsoleBuffer.h"
#include "platform/core/Files.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

#include <fstream>
#include <sstream>

namespace {

using assistantscreen_test::AssistantScreenTest;
using Session = AssistantSessionViewController;
using Panel = AssistantSendGiftView;

// Drives the gift panel from stored gift rows and checks both what it draws and what it reports.
// The tests store gifts before they make a panel, then act through its buttons or call its methods
// directly. Recorder is the panel's delegate and keeps every order of a test as text, such as
// "coffeex78" for 78 of one gift, so expected lists grow with each purchase. Two tests go further:
// one opens the panel from the conversation screen, the other fills the gift cache from the
// loopback server.
struct Recorder : AssistantSendGiftViewDelegate {
    void hiddenSendGiftView() override { ++hides; }
    void sendGift(const std::shared_ptr<AssistantGiftItem>& item) override { sent.push_back(item->m_giftCode); }
    void buyGift(const std::shared_ptr<AssistantGiftItem>& item, int count) override
    {
        bought.push_back(item->m_giftCode + "x" + std::to_string(count));
    }
    int hides { 0 };
    std::vector<std::string> sent;
    std::vector<std::string> bought;
};

// The member order matters, because the tests fill it by position: { "cake", "蛋糕", "10", 3 } is a
// gift priced 10 of which three are owned. The price stays text, as storeGift takes it.
struct Gift {
    std::string code;
    std::string name;
    std::string price;
    int number;
    // Rows that leave out the note get this one, and the tap test looks for the same words on the
    // buy sheet.
    std::string note = "送给助理";
};

// Default stream formatting drops trailing zeros, so a whole number prints without a point and a
// frame compares as "0,175,320,285". A fractional coordinate would show up in the text and fail
// the comparison.
std::string frameOf(const ui::View& view)
{
    const ui::Rect f = view.frame();
    std::ostringstream out;
    out << f.x() << "," << f.y() << "," << f.width() << "," << f.height();
    return out.str();
}

class GiftPanelTest : public AssistantScreenTest {
public:
    void SetUp() override
    {
        AssistantScreenTest::SetUp();
        AssistantGetGiftData::createGiftTable();
        // The opening test expects the gift button to measure 38 by 39, the size of this picture.
        writeSkinImage("gift_icon.png", screentest::kButtonRed, { 38, 39 });
    }

    void TearDown() override
    {
        // Animation records are shared by the whole process, and the tests read the last one or
        // count them, so none may carry over into the next test. The gift cache is released before
        // the base fixture goes.
        ui::Animation::reset();
        AssistantGetGiftData::attemptDealloc();
        AssistantScreenTest::TearDown();
    }

    // Stores the gifts as the gift cache keeps them; a picture of `side`
    // points for each code in `pictured`.
    static void store(const std::vector<Gift>& gifts, const std::vector<std::string>& pictured = {}, double side = 30)
    {
        // The owned count and the note come from the gift; the "2" is the same for all gifts.
        for (const Gift& gift : gifts)
            storeGift(gift.code, gift.name, gift.price, gift.number, "2", gift.note);
        // A failed ASSERT leaves only this helper, not the calling test. The folder has to exist
        // before the pictures are written.
        ASSERT_TRUE(platform::Files::makePrivateDirectory(AssistantGetGiftData::pictureFolder()));
        // A picture's file name is the gift code followed by 0, so "rose" is written as rose0.png.
        for (const std::string& code : pictured)
            writeImage(AssistantGetGiftData::pictureFolder() + "/" + code + "0.png", screentest::kButtonRed,
                       { side, side });
    }

    // Uses the frame the conversation gives an opened panel, so layout numbers hold for both. The
    // recorder is passed as a plain pointer; it belongs to the fixture and outlives the panels the
    // tests hold locally.
    std::shared_ptr<Panel> panel()
    {
        return Panel::initWithFrame({ 0, 175, 320, 285 }, &recorder);
    }

    // Looks the gift up by code because the panel sorts its tiles, so the order of storing says
    // nothing about the index. Callers use the result at once and must pass a code they stored.
    static std::shared_ptr<AssistantGiftItem> gift(Panel& shown, const std::string& code)
    {
        for (const auto& item : shown.dataArray)
            if (item->m_giftCode == code)
                return item;
        ADD_FAILURE() << code;
        return nullptr;
    }

    // Works only after a tap or giftSelected has brought up the buy sheet. It uses EXPECT because
    // ASSERT returns without a value and cannot stand in a function that returns a reference.
    static ui::Label& sheetLabel(Panel& shown, int tag)
    {
        auto* label = dynamic_cast<ui::Label*>(shown.m_buyGiftView()->viewWithTag(tag));
        EXPECT_TRUE(label) << tag;
        return *label;
    }

    // The quantity is read from the button's title, so the tests compare what the user sees and
    // not an internal counter.
    static std::string count(Panel& shown) { return shown.m_numTextButton()->titleForState(ui::Normal); }

    // Assistant 7 is stored before rowOf("7") asks for its row. The caller keeps the returned
    // screen for as long as it inspects it.
    std::shared_ptr<Session> open()
    {
        storeAssistant("7", "小薇", 2);
        auto screen = Session::initWithAssistantData(rowOf("7"));
        show(screen);
        return screen;
    }

    Recorder recorder;
};

TEST_F(GiftPanelTest, TheGiftButtonOpensThePanelOverADimmingViewThatSwallowsTouches)
{
    store({ { "rose", "玫瑰", "0", 0 } });
    auto screen = open();
    auto* button = dynamic_cast<ui::Button*>(screen->m_tailView()->viewWithTag(Session::kGiftButtonTag));
    ASSERT_TRUE(button);
    // The button ends five points short of the right edge of the 320 point screen: 277 + 38 = 315.
    EXPECT_EQ(frameOf(*button), "277,25,38,39");
    ui::Driver::sendControlEvent(*button, ui::TouchUpInside);

    // This pointer is kept through the test to show that closing and reopening works on the same
    // panel and does not build a second one.
    const auto opened = screen->m_sendGiftView();
    ASSERT_TRUE(opened);
    EXPECT_EQ(frameOf(*opened), "0,175,320,285");
    const auto& slide = ui::Animation::records().back();
    EXPECT_DOUBLE_EQ(slide.duration, 0.5);
    EXPECT_EQ(slide.curve, ui::AnimationCurve::EaseIn);
    ASSERT_TRUE(screen->giftBGView());
    EXPECT_EQ(screen->giftBGView()->superview(), screen->view().get());
    EXPECT_EQ(opened->superview(), screen->view().get());

    // A tap on the conversation above the panel lands on the dimming view.
    const auto rows = screen->m_sessionDataArray().size();
    // The point lies above the panel's top edge at 175, so the tap cannot land on the panel
    // itself.
    const auto hit = ui::Driver::tap(*window, { 160, 120 });
    EXPECT_EQ(hit.get(), screen->giftBGView().get());
    EXPECT_EQ(screen->m_sessionDataArray().size(), rows);
    EXPECT_EQ(opened->superview(), screen->view().get());

    // Its cancel button closes it: the dimming view goes, the panel waits below.
    auto* cancel = ui::Driver::findFirst<ui::Button>(*opened->m_giftListView());
    ASSERT_TRUE(cancel);
    ui::Driver::sendControlEvent(*cancel, ui::TouchUpInside);
    EXPECT_EQ(screen->giftBGView()->superview(), nullptr);
    // The parked frame is 290 high while the open one is 285, so reopening has to set the height
    // as well as the position.
    EXPECT_EQ(frameOf(*opened), "0,480,320,290");
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.5);

    screen->toSendGift();
    EXPECT_EQ(screen->m_sendGiftView(), opened);
    EXPECT_EQ(frameOf(*opened), "0,175,320,285");

    // Leaving the screen takes the dimming view away; coming back parks the panel.
    screen->viewWillDisappear(false);
    EXPECT_EQ(screen->giftBGView()->superview(), nullptr);
    screen->viewWillAppear(false);
    EXPECT_EQ(frameOf(*opened), "0,480,320,290");
}

// Tiles are 80 points square, four to a row of 320. Index 4 therefore starts the second row at y
// 80, and index 12 starts the fourth at 3 * 80 = 240. Four rows need 4 * 80 = 320 points, more
// than the panel's height of 285, which is why the last row depends on the scroll view's content
// size.
TEST_F(GiftPanelTest, ThirteenGiftsMakeAFourthRowThatCanBeScrolledTo)
{
    std::vector<Gift> gifts;
    for (int i = 0; i < 13; ++i)
        gifts.push_back({ "g" + std::to_string(i), "礼" + std::to_string(i), std::to_string(i + 1), 0 });
    store(gifts);
    auto shown = panel();
    ASSERT_EQ(shown->dataArray.size(), 13u);
    EXPECT_EQ(frameOf(*shown->dataArray[4]->m_showButton()), "0,80,80,80");
    EXPECT_EQ(frameOf(*shown->dataArray[12]->m_showButton()), "0,240,80,80");
    EXPECT_EQ(shown->dataArray[12]->m_showButton()->superview(), shown->giftScrollView().get());
    EXPECT_DOUBLE_EQ(shown->giftScrollView()->contentSize().height, 320);
    EXPECT_DOUBLE_EQ(shown->giftScrollView()->contentSize().width, 320);
}

TEST_F(GiftPanelTest, TilesComeInPriceOrderWithNameAndPriceAndABadgeForPricedGifts)
{
    // Stored out of order on purpose. Sorted as text, "10" would come before "5" and put the cake
    // second; the expected order is by number: 0, 5, 10.
    store({ { "cake", "蛋糕", "10", 3 }, { "coffee", "咖啡", "5", 0 }, { "rose", "玫瑰", "0", 2 } }, { "rose" });
    auto shown = panel();
    struct Case {
        std::string code, label;
        bool badge;
        std::string badgeText;
    };
    // The badge follows the price and not the count: two owned roses show none because they are
    // free, while the coffee shows a badge reading 0. The hidden badge of the rose still carries
    // its title.
    const Case cases[] = {
        { "rose", "玫瑰(免费)", false, "2" },
        { "coffee", "咖啡(5元)", true, "0" },
        { "cake", "蛋糕(10元)", true, "3" },
    };
    ASSERT_EQ(shown->dataArray.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& item = *shown->dataArray[i];
        SCOPED_TRACE(cases[i].code);
        EXPECT_EQ(item.m_giftCode, cases[i].code);
        EXPECT_EQ(item.m_giftLabel()->text(), cases[i].label);
        EXPECT_EQ(!item.m_giftNumBtnView()->isHidden(), cases[i].badge);
        EXPECT_EQ(item.m_giftNumBtnView()->titleForState(ui::Normal), cases[i].badgeText);
    }
    // The stored picture shows once decoded; a gift without one shows an empty picture.
    ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    EXPECT_FALSE(shown->dataArray[0]->m_giftImageView()->image()->isEmpty());
    EXPECT_TRUE(shown->dataArray[1]->m_giftImageView()->image()->isEmpty());
}

TEST_F(GiftPanelTest, TilesShowThePriceTheSheetCharges)
{
    struct Case {
        double price;
        std::string label, sheet;
    };
    // The tile writes a price without padding and the sheet writes it with two decimals, so 2.5
    // reads 2.5 on one and 2.50 on the other. The values 3.75 and 0.01 would expose a tile that
    // rounds to one decimal.
    for (const Case& c : { Case { 2.5, "茶(2.5元)", "￥2.50" }, Case { 0.5, "茶(0.5元)", "￥0.50" },
                           Case { 3.75, "茶(3.75元)", "￥3.75" }, Case { 10, "茶(10元)", "￥10.00" },
                           Case { 0.01, "茶(0.01元)", "￥0.01" } }) {
        auto item = AssistantGiftItem::init();
        item->m_giftName = "茶";
        item->m_price = c.price;
        // Builds the tile together with its label, so the name and the price have to be set before
        // this call.
        item->getTheGiftBtnView();
        EXPECT_EQ(item->m_giftLabel()->text(), c.label) << c.price;
        EXPECT_EQ(Panel::unitPriceText(c.price), c.sheet) << c.price;
    }
}

TEST_F(GiftPanelTest, ATapOpensTheSheetSendsAnOwnedPricedGiftAndTakesAFreeOne)
{
    // One gift for each mix of free or priced and owned or not. Only the priced gift that is not
    // owned, the coffee, should lead to the buy sheet.
    store({ { "rose", "玫瑰", "0", 0 }, { "lily", "百合", "0", 4 }, { "coffee", "咖啡", "5", 0 },
            { "cake", "蛋糕", "10", 2 } });
    auto shown = panel();
    struct Case {
        std::string code;
        std::vector<std::string> sent, bought;
    };
    // The recorder is not cleared between taps, so each case lists all orders so far. The lily is
    // free and four are owned, yet it is still taken as a purchase of one and not sent from stock.
    const Case cases[] = {
        { "rose", {}, { "rosex1" } },
        { "lily", {}, { "rosex1", "lilyx1" } },
        { "cake", { "cake" }, { "rosex1", "lilyx1" } },
    };
    for (const Case& c : cases) {
        ui::Driver::sendControlEvent(*gift(*shown, c.code)->m_showButton(), ui::TouchUpInside);
        EXPECT_EQ(recorder.sent, c.sent) << c.code;
        EXPECT_EQ(recorder.bought, c.bought) << c.code;
        EXPECT_EQ(shown->theSelectGiftItem()->m_giftCode, c.code);
    }
    EXPECT_FALSE(shown->m_buyGiftView());

    ui::Driver::sendControlEvent(*gift(*shown, "coffee")->m_showButton(), ui::TouchUpInside);
    // The counts are unchanged from the loop: opening the sheet neither sends nor buys anything
    // until the user confirms.
    EXPECT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.bought.size(), 2u);
    ASSERT_TRUE(shown->m_buyGiftView());
    EXPECT_EQ(shown->subviews().back(), shown->m_buyGiftView());
    EXPECT_EQ(frameOf(*shown->m_buyGiftView()), "0,0,320,287");
    // The grid leaves by exactly one panel width to the left while the sheet takes its place at 0.
    EXPECT_EQ(frameOf(*shown->m_giftListView()), "-320,0,320,287");
    const auto& slide = ui::Animation::records().back();
    EXPECT_DOUBLE_EQ(slide.delay, 0.5);
    EXPECT_DOUBLE_EQ(slide.duration, ui::Animation::kDefaultDuration);
    EXPECT_EQ(slide.curve, ui::AnimationCurve::EaseIn);
    EXPECT_EQ(sheetLabel(*shown, Panel::kBuyPriceTag).text(), "￥5.00");
    EXPECT_EQ(sheetLabel(*shown, Panel::kBuyNoteTag).text(), "送给助理");
    EXPECT_EQ(count(*shown), "1");
}

TEST_F(GiftPanelTest, TheQuantityStaysWithinOneAndEightyAndASecondGiftStartsAgain)
{
    store({ { "coffee", "咖啡", "5", 0, "热咖啡" }, { "cake", "蛋糕", "10", 0, "生日蛋糕" } }, { "coffee" }, 30);
    // A size different from the coffee's 30 points, so that the test can tell a changed picture
    // from a changed frame.
    writeImage(AssistantGetGiftData::pictureFolder() + "/cake0.png", screentest::kButtonRed, { 50, 50 });
    auto shown = panel();
    shown->giftSelected(*gift(*shown, "coffee"));
    auto* picture = shown->m_buyGiftView()->viewWithTag(Panel::kBuyPictureTag);
    ASSERT_TRUE(picture);
    // The first picture is centred in the panel: (320 - 30) / 2 = 145.
    EXPECT_EQ(frameOf(*picture), "145,30,30,30");

    shown->numTextMinus();
    EXPECT_EQ(count(*shown), "1");
    for (int i = 0; i < 100; ++i)
        shown->numTextAdd();
    // From 1, 79 presses reach 80 and the other 21 are dropped. They are not remembered either,
    // because two presses of minus then give 78.
    EXPECT_EQ(count(*shown), "80");
    shown->numTextMinus();
    shown->numTextMinus();
    EXPECT_EQ(count(*shown), "78");
    shown->buyBtnClick();
    EXPECT_EQ(recorder.bought, (std::vector<std::string> { "coffeex78" }));

    // The second gift is chosen while the sheet still exists, so the price, the note and the
    // quantity all have to be replaced, not just set on a new sheet.
    shown->giftSelected(*gift(*shown, "cake"));
    EXPECT_EQ(count(*shown), "1");
    EXPECT_EQ(sheetLabel(*shown, Panel::kBuyPriceTag).text(), "￥10.00");
    EXPECT_EQ(sheetLabel(*shown, Panel::kBuyNoteTag).text(), "生日蛋糕");
    // The new picture shows in the frame the first one had.
    auto* second = dynamic_cast<ui::ImageView*>(shown->m_buyGiftView()->viewWithTag(Panel::kBuyPictureTag));
    ASSERT_EQ(second, picture);
    // A frame worked out anew for the 50 point picture would start at (320 - 50) / 2 = 135.
    EXPECT_EQ(frameOf(*second), "145,30,30,30");
    ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    EXPECT_DOUBLE_EQ(second->image()->size().width, 50);
    shown->numTextAdd();
    shown->buyBtnClick();
    EXPECT_EQ(recorder.bought, (std::vector<std::string> { "coffeex78", "cakex2" }));
}

TEST_F(GiftPanelTest, CancelLogsTwiceAndSlidesBackWhileTheSheetAwayDoesNotPlaceTheGrid)
{
    store({ { "coffee", "咖啡", "5", 0 } });
    auto shown = panel();
    shown->giftSelected(*gift(*shown, "coffee"));
    // Cleared after the sheet has opened, so that only the lines written by cancelling are
    // counted.
    ConsoleBuffer::shareSingleton().clearConsole();
    shown->cancelBtnClick1();
    const std::string log = ConsoleBuffer::shareSingleton().text();
    std::size_t lines = 0;
    // The search goes on one character after each hit, so a run of eight dashes would count twice.
    // A total of two therefore means two separate runs of exactly seven.
    for (auto at = log.find("-------"); at != std::string::npos; at = log.find("-------", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_EQ(frameOf(*shown->m_buyGiftView()), "320,0,320,287");
    EXPECT_EQ(frameOf(*shown->m_giftListView()), "0,0,320,287");
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().delay, 0.5);

    // Sliding away after a payment: the grid starts where it is.
    shown->giftSelected(*gift(*shown, "coffee"));
    // Puts the grid at a position between its two resting places, as if caught halfway, before the
    // sheet is sent away.
    shown->m_giftListView()->setFrame({ -100, 0, 320, 287 });
    const auto before = ui::Animation::records().size();
    ConsoleBuffer::shareSingleton().clearConsole();
    shown->hiddenBuyGiftView();
    EXPECT_EQ(ConsoleBuffer::shareSingleton().text().find("-------"), std::string::npos);
    // Exactly one new animation brings both views home; unlike cancelling, this way writes no
    // dashes to the console.
    ASSERT_EQ(ui::Animation::records().size(), before + 1);
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().delay, 0.5);
    EXPECT_EQ(frameOf(*shown->m_buyGiftView()), "320,0,320,287");
    EXPECT_EQ(frameOf(*shown->m_giftListView()), "0,0,320,287");
}

TEST_F(GiftPanelTest, AnItemIgnoresNegativeCountsAndReadsMissingValuesAsEmpty)
{
    auto item = AssistantGiftItem::init();
    // Values are read by position: the second is the name, the third the code and the sixth the
    // owned count. The list ends there, so the picture path has no value and becomes empty.
    item->reloadItemByDataArray({ "1", "玫瑰", "rose", "", "5", "3" });
    EXPECT_EQ(item->m_giftNote, "");
    EXPECT_EQ(item->m_imagePath, "");
    EXPECT_EQ(item->m_number, 3);
    item->getTheGiftBtnView();
    // A negative count changes neither the field nor the badge. The tile was built first so that
    // there is a badge to compare.
    item->setM_number(-1);
    EXPECT_EQ(item->m_number, 3);
    EXPECT_EQ(item->m_giftNumBtnView()->titleForState(ui::Normal), "3");
    item->setM_number(7);
    EXPECT_EQ(item->m_giftNumBtnView()->titleForState(ui::Normal), "7");

    auto empty = AssistantGiftItem::init();
    empty->reloadItemByDataArray({ "1" });
    EXPECT_EQ(empty->m_giftName, "");
    EXPECT_EQ(empty->m_giftCode, "");
    EXPECT_EQ(empty->m_number, 0);
    EXPECT_TRUE(empty->m_images.empty());
    // No code, no picture file to read.
    EXPECT_EQ(empty->stillPicturePath(), "");
    // Even an item without name and code gives a tile that takes taps. Its missing price counts as
    // zero, hence the free label with nothing in front.
    EXPECT_TRUE(empty->getTheGiftBtnView()->isUserInteractionEnabled());
    EXPECT_EQ(empty->m_giftLabel()->text(), "(免费)");
}

TEST_F(GiftPanelTest, APanelMadeAfterTheServersListShowsItsGiftsWithPictures)
{
    const std::string png = bundle.file("served.png");
    writeImage(png, screentest::kButtonRed, { 40, 40 });
    std::ifstream in(png, std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    server.route("GET", "/pictures/rose.png", testserver::Response::text(bytes));
    server.route("GET", "/pictures/rose_1.png", testserver::Response::text(bytes));
    const std::string base = server.baseUrl() + "pictures/";
    server.route("*", "/gift/restore.json",
                 testserver::Response::json(R"({"code":0,"msg":"","gifts":{"gift":[{"alias":"rose","name":"玫瑰",)"
                                            R"("num":"1","price":"5","file_url":")" + base + R"(rose.png","memo":"花",)"
                                            R"("gif_images":{"gif_image":[")" + base + R"(rose_1.png"]}}]}})"));
    auto cache = AssistantGetGiftData::shareAssistantGetGiftData();
    // Listens before the request goes out, so the notification cannot be missed.
    test::PostRecorder answered({ AssistantAdapter::kGiftRestoreNotification });
    cache->requestGiftData();
    // Both conditions are needed: the notification tells that the list was answered, and the empty
    // download list that the pictures are in. The empty list alone could also mean that nothing
    // had started yet.
    ASSERT_TRUE(test::pumpUntil([&] { return !answered.posts.empty() && cache->m_downloadingList().empty(); }));
    EXPECT_EQ(server.hits("GET", "/gift/restore.json"), 1);

    auto shown = panel();
    ASSERT_EQ(shown->dataArray.size(), 1u);
    const auto& rose = *shown->dataArray[0];
    EXPECT_EQ(rose.m_giftLabel()->text(), "玫瑰(5元)");
    EXPECT_EQ(rose.m_giftNumBtnView()->titleForState(ui::Normal), "1");
    ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    ASSERT_FALSE(rose.m_giftImageView()->image()->isEmpty());
    // The served picture is 40 points wide, so this width shows that the tile draws the downloaded
    // file.
    EXPECT_DOUBLE_EQ(rose.m_giftImageView()->image()->size().width, 40);
}

} // namespace
