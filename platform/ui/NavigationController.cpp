#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

namespace ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : m_bar(std::make_shared<NavigationBar>())
{
    m_bar->setBackAction([this] { popViewControllerAnimated(true); });
    if (root && !root->parentViewController()) {
        setParentOf(*root, this);
        m_stack.push_back(std::move(root));
        m_bar->setItems({ m_stack.back()->navigationItemPointer() });
    }
}

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(
    std::shared_ptr<ViewController> root)
{
    return std::make_shared<NavigationController>(std::move(root));
}

NavigationController::~NavigationController()
{
    m_bar->setBackAction({});
    if (auto container = m_container.lock())
        container->setLayout({});
    for (auto& controller : m_stack)
        setParentOf(*controller, nullptr);
}

ViewController* NavigationController::topViewController() const
{
    return m_stack.empty() ? nullptr : m_stack.back().get();
}

ViewController* NavigationController::visibleViewController() const
{
    if (presentedViewController())
        return presentedViewController();
    return topViewController();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller || controller->parentViewController() || controller->presentingViewController())
        return;
    auto stack = m_stack;
    stack.push_back(std::move(controller));
    changeStack(std::move(stack), animated, "pushViewController");
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    if (m_stack.size() < 2)
        return nullptr;
    auto popped = m_stack.back();
    changeStack({ m_stack.begin(), m_stack.end() - 1 }, animated, "popViewController");
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (m_stack.empty())
        return {};
    return popToViewController(m_stack.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated)
{
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& c) { return c.get() == controller; });
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, m_stack.end());
    changeStack({ m_stack.begin(), it + 1 }, animated, "popViewController");
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    std::vector<std::shared_ptr<ViewController>> stack;
    for (auto& c : controllers) {
        bool mine = !c->parentViewController() || c->parentViewController() == this;
        if (c && mine && !c->presentingViewController() && std::find(stack.begin(), stack.end(), c) == stack.end())
            stack.push_back(c);
    }
    changeStack(std::move(stack), animated, "setViewControllers");
}

void NavigationController::changeStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated,
    const char* name)
{
    auto keep = weak_from_this().lock();
    finishPendingTransition();
    std::shared_ptr<ViewController> oldTop = m_stack.empty() ? nullptr : m_stack.back();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : m_stack) {
        if (std::find(stack.begin(), stack.end(), c) == stack.end()) {
            setParentOf(*c, nullptr);
            removed.push_back(c);
        }
    }
    for (auto& c : stack)
        setParentOf(*c, this);
    m_stack = std::move(stack);
    std::shared_ptr<ViewController> newTop = m_stack.empty() ? nullptr : m_stack.back();

    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : m_stack)
        items.push_back(c->navigationItemPointer());
    m_bar->setItems(std::move(items), animated);

    bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    bool topChanged = newTop != oldTop;
    if (topChanged && isViewLoaded()) {
        if (newTop)
            view()->insertSubviewBelow(newTop->view(), m_bar.get());
        if (oldTop && oldTop->isViewLoaded() && oldTop->view()->superview() == view().get())
            oldTop->view()->removeFromSuperview();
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
    if (TabBarController* tab = tabBarController())
        tab->layoutContent();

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
    return std::any_of(m_stack.begin() + (m_stack.empty() ? 0 : 1), m_stack.end(),
        [](auto& c) { return c->hidesBottomBarWhenPushed(); });
}

Rect NavigationController::contentFrame() const
{
    auto container = m_container.lock();
    Rect b = container ? container->bounds() : Rect {};
    double top = m_barHidden || m_bar->isTranslucent() ? 0 : NavigationBar::kHeight;
    return { 0, top, b.width(), std::max(0.0, b.height() - top) };
}

void NavigationController::layoutContent()
{
    auto container = m_container.lock();
    if (!container)
        return;
    m_bar->setFrame({ 0, 0, container->bounds().width(), NavigationBar::kHeight });
    if (ViewController* top = topViewController(); top && top->isViewLoaded())
        top->view()->setFrame(contentFrame());
}

void NavigationController::loadView()
{
    auto container = std::make_shared<ContainerView>(Screen::main().applicationFrame(), [this] { layoutContent(); });
    m_container = container;
    setView(container);
    container->addSubview(m_bar);
    if (ViewController* top = topViewController())
        container->insertSubviewBelow(top->view(), m_bar.get());
    layoutContent();
}

std::vector<ViewController*> NavigationController::shownChildViewControllers() const
{
    if (ViewController* top = topViewController())
        return { top };
    return {};
}

} // namespace ui
