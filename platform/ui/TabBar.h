#pragma once
// The bar of tabs at the bottom of a tab bar controller, 49 points high: one
// equal slot per item with its image and title, the selected slot lit, and a
// red badge where an item has a badge value. A tap on a slot reports its
// index. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class TabBarItem;

class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    explicit TabBar(const Rect& frame = { 0, 431, 320, kHeight });

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
    // -1 for none.
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    TabBarItem* selectedItem() const;

    const std::shared_ptr<Image>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<Image> image) { m_backgroundImage = std::move(image); }

    // Called with the index of a tapped, enabled item.
    void setSelectAction(std::function<void(int)> action) { m_selectAction = std::move(action); }

    Rect rectForItem(int index) const;
    // -1 outside every slot.
    int itemIndexAtPoint(Point point) const;
    // The badge's rectangle in the slot of `index` (empty without a badge).
    Rect badgeRectForItem(int index) const;

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    std::vector<std::shared_ptr<TabBarItem>> m_items;
    int m_selected { -1 };
    std::shared_ptr<Image> m_backgroundImage;
    std::function<void(int)> m_selectAction;
};

} // namespace ui
