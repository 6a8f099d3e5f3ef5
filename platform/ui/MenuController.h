#pragma once
// The shared edit menu: a row of items (title and action) shown with an
// arrow at a target rectangle in a view. Only the items whose action the
// first responder can perform now are offered. Shown, it is drawn on the
// target view's window as the phone draws it: a dark rounded callout above
// the target (below it when there is no room), its arrow pointing at the
// target's middle, one button per offered item. A touch on an item runs its
// handler and hides the menu; a touch that begins anywhere else hides it.
// Main thread only.

#include "platform/ui/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

struct MenuItem {
    std::string title;
    std::string action; // asked of the first responder's canPerformAction
    std::function<void()> handler;
};

enum class MenuArrowDirection { Default, Up, Down, Left, Right };

class MenuController {
public:
    static MenuController& sharedMenuController();

    MenuController(const MenuController&) = delete;
    MenuController& operator=(const MenuController&) = delete;

    void setMenuItems(std::vector<MenuItem> items) { m_items = std::move(items); }
    const std::vector<MenuItem>& menuItems() const { return m_items; }

    // `rect` in `view`'s coordinates; the view is not owned.
    void setTargetRectInView(const Rect& rect, const std::shared_ptr<View>& view);
    const Rect& targetRect() const { return m_targetRect; }
    std::shared_ptr<View> targetView() const { return m_targetView.lock(); }

    MenuArrowDirection arrowDirection() const { return m_arrow; }
    void setArrowDirection(MenuArrowDirection arrow) { m_arrow = arrow; }

    // Showing needs a target view and at least one offered item; without
    // them the menu stays hidden.
    void setMenuVisible(bool visible, bool animated = false);
    bool isMenuVisible() const { return m_visible; }
    bool wasAnimated() const { return m_animated; }

    // The titles offered now: items whose action the first responder
    // (through its chain) can perform.
    std::vector<std::string> offeredTitles() const;
    // The user's side: chooses the offered item at `index`. False when the
    // menu is hidden or there is no such item.
    bool chooseItem(int index);

    // Hides the menu and forgets items and target (a new phone for tests).
    void reset();

    // The callout on the window while the menu is shown; else null.
    std::shared_ptr<View> menuView() const { return m_view; }
    // Where the callout's arrow points: Up or Down once shown.
    MenuArrowDirection shownArrow() const { return m_shownArrow; }
    // The touch dispatcher's word: a touch began on `hit` (null: on nothing).
    void touchBegan(const View* hit);

    static constexpr double kBodyHeight = 36;
    static constexpr double kArrowHeight = 9;
    static constexpr double kItemPadding = 14;

private:
    MenuController() = default;
    std::vector<const MenuItem*> offered() const;
    void show(const std::vector<const MenuItem*>& items);
    void hide();

    std::vector<MenuItem> m_items;
    Rect m_targetRect;
    std::weak_ptr<View> m_targetView;
    MenuArrowDirection m_arrow { MenuArrowDirection::Default };
    bool m_visible { false };
    bool m_animated { false };
    std::shared_ptr<View> m_view;
    MenuArrowDirection m_shownArrow { MenuArrowDirection::Default };
};

} // namespace ui
