#pragma once
// What a screen shows in the navigation bar while it is on top: a title or a
// title view, left and right bar button items, and the back button the next
// screen shows for it. The bar that shows the item hears of every change.
// Held by std::shared_ptr (the screen owns it); main thread only.

#include <functional>
#include <memory>
#include <string>

namespace ui {

class BarButtonItem;
class View;

class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title)
        : m_title(std::move(title))
    {
    }
    NavigationItem(const NavigationItem&) = delete;
    NavigationItem& operator=(const NavigationItem&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    // Shown instead of the title when set.
    const std::shared_ptr<View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View> view);
    // Replaces the back button when set.
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // The back button of the screen pushed above this one; its title, when
    // set, replaces this item's title there.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides, bool animated = false);

    // The bar showing the item listens here; one listener at a time.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed();

    std::string m_title;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<BarButtonItem> m_left;
    std::shared_ptr<BarButtonItem> m_right;
    std::shared_ptr<BarButtonItem> m_back;
    bool m_hidesBackButton { false };
    std::function<void()> m_changed;
};

} // namespace ui
