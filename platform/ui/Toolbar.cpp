/*
 * Lays a row of bar items out from left to right, with flexible spaces sharing the room left over.
 * setItems builds m_views in step with m_items, one entry per item and null for a flexible space;
 * the layout and viewForItem rely on equal indexes in the two. A press on a built button is passed
 * on to its item.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {

Toolbar::Toolbar(const Rect& frame)
    : View(frame)
{
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    for (auto& view : m_views)
        if (view && view->superview() == this)
            view->removeFromSuperview();
    m_views.clear();
    m_items = std::move(items);
    for (const auto& item : m_items) {
        std::shared_ptr<View> view;
        if (item->customView()) {
            view = item->customView();
        } else if (!item->isFlexibleSpace()) {
            auto button = std::make_shared<Button>(ButtonType::Custom);
            button->setTitle(item->title());
            // Title, enabled state and tag are copied once, so later changes to the item do not
            // reach this button from here.
            button->setTitleColor(Color::white());
            button->titleLabel().setFont(Font::boldSystem(13));
            button->setEnabled(item->isEnabled());
            button->setTag(item->tag());
            button->sizeToFit();
            // The button does not keep its item alive; a press after the item is gone does
            // nothing.
            std::weak_ptr<BarButtonItem> weak = item;
            button->addTarget(nullptr, TouchUpInside, [weak](Control&, ControlEvent) {
                if (auto it = weak.lock())
                    it->press();
            });
            view = button;
        }
        if (view)
            addSubview(view);
        m_views.push_back(std::move(view));
    }
    layoutSubviews();
}

View* Toolbar::viewForItem(const BarButtonItem& item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == &item)
            return m_views[i].get();
    // Null also comes back for a flexible space, which is in the list but has no view.
    return nullptr;
}

void Toolbar::layoutSubviews()
{
    auto widthOf = [&](std::size_t i) {
        if (m_items[i]->width() > 0)
            return m_items[i]->width();
        return m_views[i] ? m_views[i]->frame().width() : 0.0;
    };
    // Neighbouring fixed items keep a gap; a flexible space takes its place.
    auto gapBefore = [&](std::size_t i) {
        return i > 0 && !m_items[i]->isFlexibleSpace() && !m_items[i - 1]->isFlexibleSpace() ? kItemGap : 0.0;
    };
    // The first pass adds up margins, gaps and fixed widths; the second places views by the same
    // rules, so both must use the same helpers.
    double fixed = 2 * kEdgeMargin;
    int flexible = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        fixed += gapBefore(i);
        if (m_items[i]->isFlexibleSpace())
            ++flexible;
        else
            fixed += widthOf(i);
    }
    // In a bar 320 wide with 200 fixed, two flexible spaces get 60 each. When the items need more
    // than the bar has, the share is zero and the row runs on past the right edge.
    const double share = flexible > 0 ? std::max(0.0, bounds().width() - fixed) / flexible : 0;
    double x = kEdgeMargin;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        x += gapBefore(i);
        if (m_items[i]->isFlexibleSpace()) {
            x += share;
            continue;
        }
        const double width = widthOf(i);
        if (View* view = m_views[i].get()) {
            const double height = std::min(view->frame().height(), bounds().height());
            // Centred vertically: a view 30 high in a bar of 44 sits at y 7.
            view->setFrame({ x, (bounds().height() - height) / 2, width, height });
        }
        x += width;
    }
}

void Toolbar::drawRect(gfx::DrawingContext& context, const Rect&)
{
    const Rect b = bounds();
    const Color tint = m_barStyle == BarStyle::Black ? Color::fromWhite(0.1) : m_tintColor;
    context.fillRect(b, tint);
    // Painted over the tint, so the order matters: a faint light upper half, then a dark line one
    // point high along the top edge.
    context.fillRect({ b.x(), b.y(), b.width(), b.height() / 2 }, Color::fromWhite(1, 0.2));
    context.fillRect({ b.x(), b.y(), b.width(), 1 }, Color::fromWhite(0, 0.3));
}

} // namespace ui
