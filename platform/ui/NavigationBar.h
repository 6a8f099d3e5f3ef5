#pragma once
// The bar at the top of a navigation stack, 44 points high: the top item's
// title (or title view) in the middle, its left item or a back button named
// after the item below on the left, its right item on the right. Draws a
// tinted bar, or a background image stretched over it. Rebuilds its buttons
// whenever the items or the top item change. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class BarButtonItem;
class Button;
class NavigationItem;

enum class BarStyle { Default, Black };

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    // The back button's title when the item below has none.
    static constexpr const char* kDefaultBackTitle = "返回";

    explicit NavigationBar(const Rect& frame = { 0, 0, 320, kHeight });
    ~NavigationBar() override;

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    NavigationItem* topItem() const;
    NavigationItem* backItem() const;

    // Drawn stretched over the bar instead of the tint.
    const std::shared_ptr<Image>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<Image> image) { m_backgroundImage = std::move(image); }
    const Color& tintColor() const { return m_tintColor; }
    void setTintColor(const Color& color) { m_tintColor = color; }
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style) { m_barStyle = style; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    // What the back button does (the navigation controller pops).
    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }

    // The views that show the top item now; null when there is none.
    Button* backButton() const { return m_backButton.get(); }
    View* leftView() const { return m_left.get(); }
    View* rightView() const { return m_right.get(); }
    View* titleView() const { return m_title.get(); }

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    void rebuild();
    void watch(NavigationItem* item, bool on);
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;
    std::shared_ptr<Button> makeButton(const std::string& title, const std::shared_ptr<Image>& image,
        bool bordered, double width) const;

    std::vector<std::shared_ptr<NavigationItem>> m_items;
    std::shared_ptr<Image> m_backgroundImage;
    Color m_tintColor { Color::fromRGB255(109, 132, 162) };
    BarStyle m_barStyle { BarStyle::Default };
    bool m_translucent { false };
    std::function<void()> m_backAction;
    std::shared_ptr<View> m_left;
    std::shared_ptr<Button> m_backButton;
    std::shared_ptr<View> m_right;
    std::shared_ptr<View> m_title;
};

} // namespace ui
