/*
 * Builds a gift shop of two pages that slide sideways: a grid of gift tiles and a sheet for buying
 * one gift. initWithFrame loads the gifts and lays out the grid; the sheet is built when a gift
 * first needs it and refilled after that. A tapped tile reports to giftSelected, which remembers
 * the gift and either opens the sheet or calls the delegate straight away. The panel does no
 * buying or sending itself: it passes the gift and the count to the delegate. Pages are as wide as
 * the main screen, whatever frame the panel gets.
 */
#include "app/assistant/AssistantSendGiftView.h"

#include "app/shell/PictureCheck.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/shell/NSLogEx.h"
#include "platform/core/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The heights belong together: bar 48 plus scroll area 241 makes the grid's 289, and bar 48 plus a
// content of 240 makes the sheet's 288. slidePages gives both pages a height of 287.
constexpr double kBarHeight = 48;
constexpr double kGridHeight = 289;
constexpr double kSheetHeight = 288;
constexpr double kSlidHeight = 287;
constexpr double kScrollHeight = 241;
const ui::Color kGrey { 0.6, 0.6, 0.6, 1 };

double screenWidth()
{
    return ui::Screen::main().bounds().width();
}

std::shared_ptr<gfx::Image> skin(const char* name)
{
    return SkinManager::getImageWithName(name);
}

// takesTouches must be true for a picture that holds buttons or the scroll view, or they would get
// no taps.
std::shared_ptr<ui::ImageView> imageView(const ui::Rect& frame, const char* name, bool takesTouches)
{
    auto view = std::make_shared<ui::ImageView>(frame);
    view->setImage(skin(name));
    view->setUserInteractionEnabled(takesTouches);
    return view;
}

std::shared_ptr<ui::Button> barButton(const ui::Rect& frame, const char* normal, const char* pressed,
                                      const std::string& title)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setBackgroundImage(skin(normal), ui::Normal);
    button->setBackgroundImage(skin(pressed), ui::Highlighted);
    button->setTitle(title, ui::Normal);
    button->setTitle("", ui::Highlighted);
    button->setTitleColor(ui::Color::white(), ui::Normal);
    return button;
}

std::shared_ptr<ui::Label> infoLabel(const ui::Rect& frame, const std::string& text, const ui::Color& colour)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::system(18));
    label->setTextColor(colour);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    return label;
}

// The size of the gift's still picture from its header; empty for none.
gfx::Size stillPictureSize(const AssistantGiftItem& item)
{
    const std::string path = item.stillPicturePath();
    // A missing path and a size that cannot be read both end as an empty size, so callers need not
    // tell them apart.
    const auto size = path.empty() ? std::nullopt : picturecheck::storedSize(path, gfx::ImageKind::Small);
    return size.value_or(gfx::Size {});
}

// Shows the gift's still picture at its own size, decoded on a worker.
void showStillPicture(ui::ImageView& view, const AssistantGiftItem& item)
{
    const std::string path = item.stillPicturePath();
    // The view must already be owned by a shared_ptr, as shared_from_this needs one.
    auto shared = std::static_pointer_cast<ui::ImageView>(view.shared_from_this());
    // The sheet's picture view is reused, so a gift without a still picture has to clear the one
    // shown before.
    if (path.empty())
        shared->setImage(gfx::Image::empty());
    else
        picturecheck::showIn(shared, path, gfx::ImageKind::Small, stillPictureSize(item));
}

} // namespace

// The order counts: initGiftListView makes one tile for each gift in dataArray, so refreshData has
// to fill it first.
std::shared_ptr<AssistantSendGiftView> AssistantSendGiftView::initWithFrame(const ui::Rect& frame,
                                                                            AssistantSendGiftViewDelegate* delegate)
{
    auto panel = std::make_shared<AssistantSendGiftView>(frame);
    panel->delegate = delegate;
    panel->refreshData();
    panel->initGiftListView();
    return panel;
}

std::string AssistantSendGiftView::unitPriceText(double price)
{
    char text[64];
    // Two decimals, so 3.5 becomes ￥3.50. snprintf cuts the text at the buffer's size instead of
    // writing past it.
    std::snprintf(text, sizeof text, "￥%.2f", price);
    return text;
}

AssistantSendGiftView::AssistantSendGiftView(const ui::Rect& frame)
    : ui::View(frame)
{
}

// An item whose delegate has meanwhile been set to another object keeps it.
AssistantSendGiftView::~AssistantSendGiftView()
{
    // The tiles outlive nothing, but an item held elsewhere must not call back.
    for (const auto& item : dataArray)
        if (item->delegate == this)
            item->delegate = nullptr;
}

// Appends to dataArray without clearing it, and creates no tiles. The item's delegate is a bare
// pointer to this panel, which the destructor takes back.
void AssistantSendGiftView::refreshData()
{
    for (auto& item : AssistantGetGiftData::getGiftList()) {
        item->delegate = this;
        dataArray.push_back(std::move(item));
    }
}

void AssistantSendGiftView::initGiftListView()
{
    const double width = screenWidth();
    m_grid = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kGridHeight });
    addSubview(m_grid);
    auto bar = imageView({ 0, 0, width, kBarHeight }, "Corvela_assistant_Shop_button_bg.png", true);
    m_grid->addSubview(bar);
    auto cancel = barButton({ 5, 7, 65, 34 }, "Corvela_assistant_Shop_button.png",
                            "Corvela_assistant_Shop_button_press.png", platform::Bundle::localizedString("CVCancel"));
    cancel->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { cancelBtnClick(); });
    bar->addSubview(cancel);
    auto background = imageView({ 0, kBarHeight, width, kScrollHeight }, "Corvela_assistant_Shop_bg.png", true);
    m_grid->addSubview(background);
    m_scroll = std::make_shared<ui::ScrollView>(ui::Rect { 0, 0, width, kScrollHeight });
    m_scroll->setBackgroundColor(ui::Color::clear());
    background->addSubview(m_scroll);
    const double side = AssistantGiftItem::kTileSide;
    for (std::size_t i = 0; i < dataArray.size(); ++i) {
        auto tile = dataArray[i]->getTheGiftBtnView();
        // Fills row by row: the remainder gives the column, the quotient the row. With 4 tiles in
        // a row, index 5 would land in column 1 of row 1, both counted from 0.
        tile->setFrame({ static_cast<double>(i % kTilesPerRow) * side, static_cast<double>(i / kTilesPerRow) * side,
                         side, side });
        m_scroll->addSubview(tile);
    }
    // Every row can be scrolled to, however many gifts there are.
    const auto rows = (dataArray.size() + kTilesPerRow - 1) / kTilesPerRow;
    m_scroll->setContentSize({ width, static_cast<double>(rows) * side });
}

// Finds the shared pointer that owns the tapped item, since the delegate and m_selected need
// shared ownership; an item not in dataArray is ignored.
void AssistantSendGiftView::giftSelected(AssistantGiftItem& item)
{
    std::shared_ptr<AssistantGiftItem> chosen;
    for (const auto& gift : dataArray)
        if (gift.get() == &item)
            chosen = gift;
    if (!chosen)
        return;
    m_selected = chosen;
    // A priced gift with none in stock opens the sheet: price 2, number 0. With price 2 and number
    // 3 it is sent at once. A price of 0 skips the sheet and buys one, whatever the number.
    if (chosen->m_number < 1 && chosen->m_price > 0) {
        loadBuyGiftView(*chosen);
        bringSubviewToFront(m_sheet.get());
        // loadBuyGiftView has made sure that the sheet exists. It is placed just right of the
        // screen before the animation starts; on a width of 320 it then slides from 320 to 0 while
        // the grid goes from 0 to -320.
        m_sheet->setFrame({ screenWidth(), 0, screenWidth(), kSlidHeight });
        slidePages(0, -screenWidth());
    } else if (chosen->m_price != 0) {
        if (delegate)
            delegate->sendGift(chosen);
    } else if (delegate) {
        delegate->buyGift(chosen, 1);
    }
}

// The first call builds the sheet and later calls only refill it through the tags, with the count
// back at 1. A new part that depends on the gift needs a tag and a line in the refill branch as
// well.
void AssistantSendGiftView::loadBuyGiftView(const AssistantGiftItem& item)
{
    if (m_sheet) {
        if (auto* picture = dynamic_cast<ui::ImageView*>(m_sheet->viewWithTag(kBuyPictureTag)))
            showStillPicture(*picture, item);
        if (auto* price = dynamic_cast<ui::Label*>(m_sheet->viewWithTag(kBuyPriceTag)))
            price->setText(unitPriceText(item.m_price));
        setShownCount(1);
        if (auto* note = dynamic_cast<ui::Label*>(m_sheet->viewWithTag(kBuyNoteTag)))
            note->setText(item.m_giftNote);
        return;
    }
    const double width = screenWidth();
    m_sheet = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kSheetHeight });
    m_sheet->setBackgroundColor(ui::Color::clear());
    addSubview(m_sheet);

    // Reaches past the sheet by 3 on the left and 2 on the right. Its buttons are placed relative
    // to the bar, so x 5 in it is x 2 on the sheet.
    auto bar = imageView({ -3, 0, width + 5, kBarHeight }, "Corvela_assistant_Shop_button_bg.png", true);
    m_sheet->addSubview(bar);
    auto cancel = barButton({ 5, 7, 65, 34 }, "Corvela_assistant_Shop_button.png",
                            "Corvela_assistant_Shop_button_press.png", platform::Bundle::localizedString("CVCancel"));
    // Returns to the grid, while the grid's own cancel button asks the delegate to hide the whole
    // panel.
    cancel->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { cancelBtnClick1(); });
    bar->addSubview(cancel);
    m_buy = barButton({ width - 70, 7, 64, 34 }, "Corvela_assistant_Shop_button_Yellow.png",
                      "Corvela_assistant_Shop_button_Yellow_press.png", "购买");
    m_buy->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { buyBtnClick(); });
    bar->addSubview(m_buy);

    auto content = std::make_shared<ui::View>(ui::Rect { 0, kBarHeight, width, 240 });
    content->setBackgroundColor(ui::Color::fromPatternImage(skin("Corvela_assistant_Shop_bg.png")));
    content->addSubview(imageView({ 0, 0, width, 240 }, "Corvela_assistant_Shop_bg.png", false));
    m_sheet->addSubview(content);

    const gfx::Size size = stillPictureSize(item);
    // Centres the picture in the 90 high strip above the information box. On a width of 320 a 60
    // by 40 picture gets x (320 - 60) / 2 = 130 and y (90 - 40) / 2 = 25.
    auto picture = std::make_shared<ui::ImageView>(
        ui::Rect { (width - size.width) / 2, (90 - size.height) / 2, size.width, size.height });
    showStillPicture(*picture, item);
    picture->setTag(kBuyPictureTag);
    content->addSubview(picture);

    auto box = imageView({ 9.5, 92, 301, 130 }, "Corvela_assistant_Information_bg.png", true);
    content->addSubview(box);
    box->addSubview(infoLabel({ 10, 15, 80, 20 }, "单       价:", kGrey));
    auto price = infoLabel({ 100, 15, 80, 20 }, unitPriceText(item.m_price), ui::Color(1, 0, 0, 1));
    price->setTextAlignment(ui::TextAlignment::Left);
    price->setTag(kBuyPriceTag);
    box->addSubview(price);
    box->addSubview(infoLabel({ 10, 50, 80, 21 }, "购买数量:", kGrey));

    auto stepper = [](const ui::Rect& frame, const char* image) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        button->setImage(skin(image), ui::Normal);
        button->setTitleColor(kGrey, ui::Normal);
        button->titleLabel().setFont(ui::Font::boldSystem(18));
        return button;
    };
    // Minus, count and plus stand in one line with gaps of 1: 105 to 126, 127 to 176 and 177 to
    // 198.
    auto minus = stepper({ 105, 50, 21, 21 }, "-.png");
    minus->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { numTextMinus(); });
    box->addSubview(minus);
    m_count = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 127, 50, 49, 21 });
    // Behind the title, so that the count shows over it.
    m_count->setBackgroundImage(skin("Corvela_assistant_Shop_Digital_bg.png"), ui::Normal);
    m_count->setBackgroundImage(skin("Corvela_assistant_Shop_Digital_bg.png"), ui::Highlighted);
    m_count->setTitleColor(ui::Color::black(), ui::Normal);
    m_count->titleLabel().setFont(ui::Font::system(18));
    m_count->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    box->addSubview(m_count);
    // Must follow the creation of m_count, because setShownCount does nothing without it.
    setShownCount(1);
    auto plus = stepper({ 177, 50, 21, 21 }, "+.png");
    plus->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { numTextAdd(); });
    box->addSubview(plus);

    auto note = infoLabel({ 10, 86, 291, 20 }, item.m_giftNote, ui::Color(1.0, 0.8, 0, 1));
    note->setNumberOfLines(0);
    note->setTag(kBuyNoteTag);
    box->addSubview(note);
}

// The button's title is the only place where the count is kept, so it is parsed back from the
// text. Before the sheet is first built the result is 0.
int AssistantSendGiftView::shownCount() const
{
    return m_count ? static_cast<int>(std::strtol(m_count->titleForState(ui::Normal).c_str(), nullptr, 10)) : 0;
}

void AssistantSendGiftView::setShownCount(int count)
{
    if (m_count)
        m_count->setTitle(std::to_string(count), ui::Normal);
}

// Stops at 1, so the buttons cannot bring the count to 0.
void AssistantSendGiftView::numTextMinus()
{
    const int count = shownCount();
    if (count > 1)
        setShownCount(count - 1);
}

// Stops at kMostCount; a tap at that limit changes nothing.
void AssistantSendGiftView::numTextAdd()
{
    const int count = shownCount();
    if (count < kMostCount)
        setShownCount(count + 1);
}

// Passes on the gift remembered by giftSelected with the count now shown. The sheet stays open
// until cancelBtnClick1 or hiddenBuyGiftView slides it away.
void AssistantSendGiftView::buyBtnClick()
{
    if (delegate && m_selected)
        delegate->buyGift(m_selected, shownCount());
}

void AssistantSendGiftView::cancelBtnClick1()
{
    NSLOGEX("-------%.6f", platform::Clock::now());
    // Sets the grid just left of the screen before the animation, so that it slides in from there
    // as the sheet leaves to the right.
    m_grid->setFrame({ -screenWidth(), 0, screenWidth(), kSlidHeight });
    NSLOGEX("-------%.6f", platform::Clock::now());
    slidePages(screenWidth(), 0);
}

void AssistantSendGiftView::cancelBtnClick()
{
    if (delegate)
        delegate->hiddenSendGiftView();
}

// Goes back to the grid from outside the panel; if no sheet was ever built, only the grid is
// moved.
void AssistantSendGiftView::hiddenBuyGiftView()
{
    slidePages(screenWidth(), 0);
}

// Takes the x positions at which the two pages should end. The frames must be set between begin
// and commit to be animated; a start position has to be set before this call.
void AssistantSendGiftView::slidePages(double sheetX, double gridX)
{
    const double width = screenWidth();
    ui::Animation::begin();
    ui::Animation::setDelay(kPageSlideDelay);
    ui::Animation::setCurve(ui::AnimationCurve::EaseIn);
    if (m_sheet)
        m_sheet->setFrame({ sheetX, 0, width, kSlidHeight });
    m_grid->setFrame({ gridX, 0, width, kSlidHeight });
    ui::Animation::commit();
}
