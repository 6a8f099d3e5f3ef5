/*
 * Draws a row of equal slots and reports taps on them through one callback. A tap does not change
 * the selection here; whoever receives the index has to call setSelectedIndex(). Slot rectangles
 * are computed from the bounds and item count on each call and shared by hit testing, badges and
 * drawing. The selected index is -1 or a valid position in the items, which selectedItem() relies
 * on.
 */
#include "platform/ui/TabBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/TabBarItem.h"

namespace ui {
namespace {

constexpr double kImageTop = 4;
constexpr double kImageSide = 30;
constexpr double kTitleHeight = 13;
constexpr double kBadgeHeight = 18;
const Font kTitleFont = Font::boldSystem(10);
const Font kBadgeFont = Font::boldSystem(13);

} // namespace

TabBar::TabBar(const Rect& frame)
    : View(frame)
{
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    setBackgroundColor(Color::fromWhite(0.1));
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items)
{
    m_items = std::move(items);
    // Null items are dropped here so that the other methods can use each item without a check. The
    // indexes count what remains.
    std::erase(m_items, nullptr);
    // The selection is kept by position, not by item, and falls back to the first slot if its
    // position is gone.
    if (m_selected >= int(m_items.size()))
        m_selected = m_items.empty() ? -1 : 0;
}

void TabBar::setSelectedIndex(int index)
{
    m_selected = index >= 0 && index < int(m_items.size()) ? index : -1;
}

TabBarItem* TabBar::selectedItem() const
{
    return m_selected < 0 ? nullptr : m_items[std::size_t(m_selected)].get();
}

Rect TabBar::rectForItem(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return {};
    double width = bounds().width() / double(m_items.size());
    // Each right edge is rounded the same way as the next left edge, so slots neither overlap nor
    // leave gaps. Three items in 320 points meet at 107 and 213 and are 107, 106 and 107 wide.
    return { std::round(index * width), 0, std::round((index + 1) * width) - std::round(index * width),
        bounds().height() };
}

int TabBar::itemIndexAtPoint(Point point) const
{
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (rectForItem(i).contains(point))
            return i;
    }
    return -1;
}

Rect TabBar::badgeRectForItem(int index) const
{
    if (index < 0 || index >= int(m_items.size()) || m_items[std::size_t(index)]->badgeValue().empty())
        return {};
    Rect slot = rectForItem(index);
    double text = gfx::TextLayout::measure(m_items[std::size_t(index)]->badgeValue(), kBadgeFont).width;
    // Short text still gets a badge as wide as it is high. In a slot from 0 to 64, a badge 18 wide
    // starts at 39, while one 30 wide is moved left to 34 to stay inside the slot.
    double width = std::max(kBadgeHeight, text + 10);
    // Over the top right corner of the image.
    double x = std::min(slot.midX() + kImageSide / 2 - 8, slot.maxX() - width);
    return { x, 1, width, kBadgeHeight };
}

void TabBar::touchesEnded(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    int index = itemIndexAtPoint(touches.front()->locationInView(this));
    if (index < 0 || !m_items[std::size_t(index)]->isEnabled() || !m_selectAction)
        return;
    auto keep = weak_from_this().lock();
    // The callback may replace or clear the stored action, so a copy is called; otherwise the
    // function could be destroyed while it runs.
    auto action = m_selectAction;
    action(index);
}

void TabBar::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    if (m_backgroundImage && !m_backgroundImage->size().isEmpty())
        context.drawImage(*m_backgroundImage, b);
    else
        context.fillRect({ b.x(), b.y(), b.width(), b.height() / 2 }, Color::fromWhite(1, 0.08));
    for (int i = 0; i < int(m_items.size()); ++i) {
        const TabBarItem& item = *m_items[std::size_t(i)];
        Rect slot = rectForItem(i);
        bool selected = i == m_selected;
        if (selected && !m_backgroundImage)
            context.fillRoundedRect(slot.insetBy(2, 2), 3, Color::fromWhite(1, 0.15));
        auto image = selected ? item.selectedImage() : item.image();
        if (image && !image->size().isEmpty()) {
            Size s = image->size();
            // Images shrink to fit but are not enlarged. One of 60 by 40 is scaled by 0.5 to 30 by
            // 20 and drawn at y 9. The size check above keeps zero out of these divisions.
            double scale = std::min({ 1.0, kImageSide / s.width, kImageSide / s.height });
            Size shown { s.width * scale, s.height * scale };
            context.drawImage(*image, { slot.midX() - shown.width / 2, kImageTop + (kImageSide - shown.height) / 2,
                                          shown.width, shown.height },
                item.isEnabled() ? 1.0 : 0.5);
        }
        Color titleColor = selected ? Color::white() : Color::fromWhite(0.6);
        // At a height of 49 the title starts at 34, just where the image area ends.
        context.drawText(item.title(), { slot.x(), b.height() - kTitleHeight - 2, slot.width(), kTitleHeight },
            kTitleFont, titleColor, TextAlignment::Center, LineBreakMode::TruncateTail, 1);
        // Drawn after the image and title because the badge lies over the image's corner.
        Rect badge = badgeRectForItem(i);
        if (!badge.isEmpty()) {
            context.fillRoundedRect(badge, kBadgeHeight / 2, Color::fromRGB255(220, 20, 20));
            context.strokeRect(badge, kBadgeHeight / 2, 1.5, Color::white());
            double textHeight = gfx::TextLayout::measure(item.badgeValue(), kBadgeFont).height;
            context.drawText(item.badgeValue(),
                { badge.x(), badge.midY() - textHeight / 2, badge.width(), textHeight }, kBadgeFont, Color::white(),
                TextAlignment::Center, LineBreakMode::Clip, 1);
        }
    }
}

} // namespace ui
