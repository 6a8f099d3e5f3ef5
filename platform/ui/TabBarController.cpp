/*
 * Keeps a list of child controllers, the tab bar and the selected index in step, and shows the
 * view of one child at a time. A change of tab, by tap or from code, ends in select(), which swaps
 * the views, lays out the content and sends the appearance calls. The selected index points into
 * the list of children or is -1. Delegate and child callbacks can run in the middle of these
 * methods, so they hold shared references to the controller and the children they work on.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"

namespace ui {

TabBarController::TabBarController()
    : TabBarController(std::make_shared<TabBar>())
{
}

// The base class is initialised first, so it gets a copy of the pointer before the member takes it
// over.
TabBarController::TabBarController(std::shared_ptr<TabBar> bar)
    : ContainerViewController(bar)
    , m_tabBar(std::move(bar))
{
    m_tabBar->setSelectAction([this](int index) { tabTapped(index); });
}

TabBarController::~TabBarController()
{
    // The bar is shared and may outlive the controller, whose bare pointer its action holds.
    m_tabBar->setSelectAction({});
}

ViewController* TabBarController::selectedViewController() const
{
    return m_selected < 0 ? nullptr : m_children[std::size_t(m_selected)].get();
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool)
{
    auto keep = weak_from_this().lock();
    std::vector<std::shared_ptr<ViewController>> children = adoptable(controllers);
    std::shared_ptr<ViewController> oldSelected = m_selected < 0 ? nullptr : m_children[std::size_t(m_selected)];
    // The old selection stays selected while it is still a child.
    int stay = -1;
    for (int i = 0; i < int(children.size()); ++i) {
        if (children[std::size_t(i)] == oldSelected)
            stay = i;
    }
    for (auto& c : m_children) {
        if (std::find(children.begin(), children.end(), c) == children.end()) {
            setParentOf(*c, nullptr);
            releaseLater(c);
        }
    }
    for (auto& c : children)
        setParentOf(*c, this);
    // Switch the children with the old selection still in place, so that
    // select() sees it leave.
    std::vector<std::shared_ptr<ViewController>> previous = std::move(m_children);
    // The old list stays in previous until the method returns, so replacing it here destroys no
    // child while the steps below run.
    m_children = std::move(children);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& c : m_children)
        items.push_back(c->tabBarItemPointer());
    // This can change the bar's own selection, which goes by position; select() sets it to the
    // right index at the end.
    m_tabBar->setItems(std::move(items));

    // A selected child that remains is followed to its new place. If it is gone, its old position
    // is used where the new list has one, otherwise the first: position 2 stays 2 in a list of
    // four but becomes 0 in a list of two.
    int target = stay >= 0 ? stay : (m_selected >= 0 && m_selected < int(m_children.size()) ? m_selected : 0);
    if (m_children.empty())
        target = -1;
    // Leaving selection: the old selected screen is no longer in m_children.
    if (oldSelected && stay < 0) {
        bool onScreen = isOnScreen();
        if (onScreen)
            oldSelected->beginAppearanceTransition(false, false);
        exchangeChildViews(nullptr, oldSelected.get());
        if (onScreen)
            oldSelected->endAppearanceTransition();
        // With nothing selected, select() sees a real change even if the target is the same number
        // as before, and does not look up the old index in the new list.
        m_selected = -1;
    } else if (stay >= 0) {
        // The same child stays on show, so select() finds no change and sends no appearance calls.
        m_selected = stay;
    }
    select(target);
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= int(m_children.size()))
        return;
    select(index);
}

void TabBarController::setSelectedViewController(const ViewController* controller)
{
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](auto& c) { return c.get() == controller; });
    if (it != m_children.end())
        select(int(it - m_children.begin()));
}

void TabBarController::select(int index)
{
    // Set even when the index is unchanged, because new items may have moved the bar's selection.
    m_tabBar->setSelectedIndex(index);
    if (index == m_selected) {
        layoutContent();
        return;
    }
    auto keep = weak_from_this().lock();
    std::shared_ptr<ViewController> oldChild = m_selected < 0 ? nullptr : m_children[std::size_t(m_selected)];
    std::shared_ptr<ViewController> newChild = index < 0 ? nullptr : m_children[std::size_t(index)];
    // Updated before the layout, which asks selectedViewController() for the child to size.
    m_selected = index;
    bool onScreen = isOnScreen();
    exchangeChildViews(newChild.get(), oldChild.get());
    layoutContent();
    if (!onScreen)
        return;
    // Both transitions begin before either ends: the old child starts to leave, the new one starts
    // to appear, then the old and the new finish in that order.
    if (oldChild)
        oldChild->beginAppearanceTransition(false, false);
    if (newChild)
        newChild->beginAppearanceTransition(true, false);
    if (oldChild)
        oldChild->endAppearanceTransition();
    if (newChild)
        newChild->endAppearanceTransition();
}

void TabBarController::tabTapped(int index)
{
    if (index < 0 || index >= int(m_children.size()))
        return;
    auto keep = weak_from_this().lock();
    std::shared_ptr<ViewController> child = m_children[std::size_t(index)];
    if (m_delegate && !m_delegate->tabBarControllerShouldSelectViewController(*this, *child))
        return;
    // A tap on the current tab takes a navigation controller back to its root. Another kind of
    // child stays as it is, but the delegate is told in both cases.
    if (index == m_selected) {
        if (auto* nav = dynamic_cast<NavigationController*>(child.get()))
            nav->popToRootViewControllerAnimated(true);
    } else {
        select(index);
    }
    if (m_delegate)
        m_delegate->tabBarControllerDidSelectViewController(*this, *child);
}

bool TabBarController::selectedHidesBottomBar() const
{
    auto* nav = dynamic_cast<NavigationController*>(selectedViewController());
    // With no selection the cast gives null, so the bar is not hidden.
    return nav && nav->hidesBottomBar();
}

void TabBarController::layoutContent()
{
    auto view = container();
    if (!view)
        return;
    Rect b = view->bounds();
    bool hide = selectedHidesBottomBar();
    // Only the bar's own hiding is undone here; a screen may hide it too.
    if (hide != m_barHiddenForPush) {
        m_tabBar->setHidden(hide);
        m_barHiddenForPush = hide;
    }
    // The bar is placed even while hidden, so it is in position when shown again. The child gets
    // the full height while the bar is hidden for it, otherwise it ends at the bar's top edge.
    m_tabBar->setFrame({ 0, b.height() - kTabBarHeight, b.width(), kTabBarHeight });
    if (ViewController* child = selectedViewController(); child && child->isViewLoaded())
        child->view()->setFrame({ 0, 0, b.width(), b.height() - (hide ? 0 : kTabBarHeight) });
}

} // namespace ui
