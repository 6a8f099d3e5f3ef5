/*
 * Builds the views of a source bar and works out their frames, keeping no state: the caller holds
 * the bar, buttons and marker and passes them back in. addItem() fixes a button's place, and the
 * marker takes its x and width from that button's frame, so an item has to be added before the
 * marker can be placed under it.
 */
#include "app/contacts/browser/ContactSourceBar.h"

#include "app/shell/SkinManager.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Animation.h"

namespace contact_source_bar {

namespace {

constexpr double kItemTop = 5;
constexpr double kItemHeight = 25;
constexpr double kItemFontSize = 14;
// With a kMarkerHeight of 3 the marker's lower edge is at 35.
constexpr double kMarkerTop = 32;
constexpr double kTipWidth = 246;
constexpr double kTipHeight = 17;

ui::Color markerBlue()
{
    return ui::Color::fromRGB255(2, 104, 156);
}

} // namespace

std::shared_ptr<ui::ImageView> makeBar(const ui::Rect& frame, const ui::Color& background)
{
    auto bar = std::make_shared<ui::ImageView>(frame);
    bar->setImage(SkinManager::getImageWithName(kImage));
    bar->setBackgroundColor(background);
    bar->setUserInteractionEnabled(true);
    return bar;
}

std::shared_ptr<ui::Button> addItem(ui::ImageView& bar, const std::string& title, int slot, int slots)
{
    // slots must be at least 1. On a bar 320 wide with 4 slots each is 80 wide, so a title 30 wide
    // in slot 2 starts at 160 + 25 = 185.
    const double width = bar.frame().width() / slots;
    const ui::Font font = ui::Font::boldSystem(kItemFontSize);
    const double titleWidth = gfx::TextLayout::measure(title, font, { width, bar.frame().height() }).width;
    auto item = std::make_shared<ui::Button>(
        ui::ButtonType::Custom,
        ui::Rect(static_cast<double>(slot) * width + (width - titleWidth) / 2, kItemTop, titleWidth, kItemHeight));
    item->titleLabel().setFont(font);
    item->setTitle(title, ui::Normal);
    item->setTitleColor(ui::Color::gray(), ui::Normal);
    item->setTitleColor(ui::Color::black(), ui::Highlighted);
    bar.addSubview(item);
    return item;
}

std::shared_ptr<ui::View> addMarker(ui::ImageView& bar, const ui::Button& item)
{
    auto marker = std::make_shared<ui::View>(ui::Rect(item.frame().x(), kMarkerTop, item.frame().width(), kMarkerHeight));
    marker->setBackgroundColor(markerBlue());
    marker->setOpaque(true);
    bar.addSubview(marker);
    return marker;
}

void slideMarker(const std::shared_ptr<ui::View>& marker, const ui::Button& item)
{
    const ui::Rect to(item.frame().x(), kMarkerTop, item.frame().width(), kMarkerHeight);
    // The animation holds the marker weakly, so a bar taken down before the block runs does not
    // have its marker kept alive by it.
    std::weak_ptr<ui::View> weak = marker;
    ui::Animation::animate(kMarkerDuration, [weak, to] {
        if (auto view = weak.lock())
            view->setFrame(to);
    });
}

void addSearchTip(ui::View& container)
{
    const ui::Rect bounds = container.bounds();
    auto tip = std::make_shared<ui::ImageView>(
        ui::Rect((bounds.width() - kTipWidth) / 2, (bounds.height() - kTipHeight) / 2, kTipWidth, kTipHeight));
    tip->setImage(SkinManager::getImageWithName(kTipImage));
    container.addSubview(tip);
}

} // namespace contact_source_bar
