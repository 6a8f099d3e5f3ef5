#pragma once
// A bar of items, left to right: custom views, titled buttons and flexible
// spaces, which share the width the other items leave. The items are laid
// out again when they are set or the bar changes size. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"

namespace ui {


class Toolbar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 6;
    static constexpr double kItemGap = 10;

    explicit Toolbar(const Rect& frame = { 0, 0, 320, kHeight });

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style) { m_barStyle = style; }
    const Color& tintColor() const { return m_tintColor; }
    void setTintColor(const Color& color) { m_tintColor = color; }
    // The view standing for the item (its custom view or the bar's button);
    // null for a flexible space or an item not on the bar.
    View* viewForItem(const BarButtonItem& item) const;

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::vector<std::shared_ptr<View>> m_views; // per item; null for spaces
    BarStyle m_barStyle { BarStyle::Default };
    Color m_tintColor { Color::fromWhite(0.7) };
};

} // namespace ui
