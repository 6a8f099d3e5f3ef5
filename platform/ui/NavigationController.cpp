/*
 * Keeps a stack of screens and the navigation bar in step. Push, pop and set each work out the
 * stack they want and hand it to changeStack, which updates parents, bar items and views and sends
 * the will-calls. The did-calls and the release of removed screens wait in a closure given to
 * runTransition. Layout depends on the bar's state and on the container view's bounds.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"

namespace ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : NavigationController(std::move(root), std::make_shared<NavigationBar>())
{
}

// Taking the bar as a parameter lets the base class and m_bar share one object. The base is
// initialised first, so moving the pointer into m_bar afterwards is fine.
NavigationController::NavigationController(std::shared_ptr<ViewController> root, std::shared_ptr<NavigationBar> bar)
    : ContainerViewController(bar)
    , m_bar(std::move(bar))
{
    m_bar->setBackAction([this] { popViewControllerAnimated(true); });
    // A root that already has a parent is ignored and the stack starts empty. The stack is filled
    // directly, not through changeStack, because weak_from_this is still empty in a constructor.
    if (root && !root->parentViewController()) {
        setParentOf(*root, this);
        m_children.push_back(std::move(root));
        m_bar->setItems({ m_children.back()->navigationItemPointer() });
    }
}

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(
    std::shared_ptr<ViewController> root)
{
    return std::make_shared<NavigationController>(std::move(root));
}

NavigationController::~NavigationController()
{
    // The bar is shared and may outlive the controller, while its back action captures this.
    m_bar->setBackAction({});
}

ViewController* NavigationController::topViewController() const
{
    return m_children.empty() ? nullptr : m_children.back().get();
}

ViewController* NavigationController::visibleViewController() const
{
    if (presentedViewController())
        return presentedViewController();
    return topViewController();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // A null screen, one already in a container or one being presented is dropped silently.
    if (!controller || controller->parentViewController() || controller->presentingViewController())
        return;
    auto stack = m_children;
    stack.push_back(std::move(controller));
    changeStack(std::move(stack), animated, "pushViewController");
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // The root is never popped.
    if (m_children.size() < 2)
        return nullptr;
    auto popped = m_children.back();
    changeStack({ m_children.begin(), m_children.end() - 1 }, animated, "popViewController");
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (m_children.empty())
        return {};
    return popToViewController(m_children.front().get(), animated);
}

// The target stays on the stack and the screens above it are returned, lowest first: with A, B, C,
// D, going to B returns C, D and leaves A, B. A target that is missing or already on top gives an
// empty list and changes nothing.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated)
{
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](auto& c) { return c.get() == controller; });
    if (it == m_children.end() || it + 1 == m_children.end())
        return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, m_children.end());
    changeStack({ m_children.begin(), it + 1 }, animated, "popViewController");
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    changeStack(adoptable(controllers), animated, "setViewControllers");
}

void NavigationController::changeStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated,
    const char* name)
{
    // Delegate and appearance calls may drop the last outside pointer to this controller, so it is
    // held until the method returns.
    auto keep = weak_from_this().lock();
    // An earlier transition has to end first, so that its did-calls come before the will-calls of
    // this change.
    finishPendingTransition();
    std::shared_ptr<ViewController> oldTop = m_children.empty() ? nullptr : m_children.back();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : m_children) {
        if (std::find(stack.begin(), stack.end(), c) == stack.end()) {
            setParentOf(*c, nullptr);
            removed.push_back(c);
        }
    }
    for (auto& c : stack)
        setParentOf(*c, this);
    m_children = std::move(stack);
    std::shared_ptr<ViewController> newTop = m_children.empty() ? nullptr : m_children.back();

    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : m_children)
        items.push_back(c->navigationItemPointer());
    m_bar->setItems(std::move(items), animated);

    bool onScreen = isOnScreen();
    // The stack can change below an unchanged top: going from A, B to A, X, B updates parents and
    // the back button, but swaps no views and sends no appearance calls.
    bool topChanged = newTop != oldTop;
    if (topChanged && isViewLoaded()) {
        exchangeChildViews(newTop.get(), oldTop.get());
        layoutContent();
    }
    if (topChanged && onScreen) {
        if (newTop && m_delegate)
            m_delegate->navigationControllerWillShowViewControllerAnimated(*this, *newTop, animated);
        if (oldTop)
            oldTop->beginAppearanceTransition(false, animated);
        if (newTop)
            newTop->beginAppearanceTransition(true, animated);
    }
    // hidesBottomBar depends on the stack just stored, so the tab controller lays out again.
    if (TabBarController* tab = tabBarController())
        tab->layoutContent();

    // The closure owns both top screens, so they live until their did-calls are sent, but holds
    // the controller weakly. notify is fixed now, so did-calls go out exactly when the will-calls
    // did.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto finish = [weakSelf, oldTop, newTop, removed, animated, notify = topChanged && onScreen] {
        if (notify) {
            if (oldTop)
                oldTop->endAppearanceTransition();
            if (newTop)
                newTop->endAppearanceTransition();
            auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
            if (self && newTop && self->m_delegate)
                self->m_delegate->navigationControllerDidShowViewControllerAnimated(*self, *newTop, animated);
        }
        // The code that popped may be running inside a popped screen.
        for (auto& c : removed)
            releaseLater(c);
    };
    runTransition(name, animated && topChanged && onScreen, kTransitionDuration, std::move(finish));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    m_bar->setHidden(hidden);
    if (isViewLoaded())
        layoutContent();
}

bool NavigationController::hidesBottomBar() const
{
    // The root's own flag is skipped, and the offset of 0 keeps an empty stack from starting past
    // its end. A hiding screen counts even when others lie above it.
    return std::any_of(m_children.begin() + (m_children.empty() ? 0 : 1), m_children.end(),
        [](auto& c) { return c->hidesBottomBarWhenPushed(); });
}

// A 320 by 480 view gives y 44 and height 436 under an opaque bar, or the full 480 when the bar is
// hidden or translucent. A view shorter than the bar gives height 0.
Rect NavigationController::contentFrame() const
{
    auto view = container();
    Rect b = view ? view->bounds() : Rect {};
    double top = m_barHidden || m_bar->isTranslucent() ? 0 : NavigationBar::kHeight;
    return { 0, top, b.width(), std::max(0.0, b.height() - top) };
}

void NavigationController::layoutContent()
{
    auto view = container();
    if (!view)
        return;
    m_bar->setFrame({ 0, 0, view->bounds().width(), NavigationBar::kHeight });
    // Checks for a loaded view first, so that layout does not itself cause the top screen's view
    // to load.
    if (ViewController* top = topViewController(); top && top->isViewLoaded())
        top->view()->setFrame(contentFrame());
}

} // namespace ui
