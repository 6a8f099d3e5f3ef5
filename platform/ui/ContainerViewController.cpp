/*
 * Hosts children's views below a bar in a container view whose layout calls back into this
 * controller. loadView() builds that view with the child shown at the time, and
 * exchangeChildViews() swaps children afterwards.
 */
#include "platform/ui/ContainerViewController.h"

#include <algorithm>

#include "platform/ui/ContainerView.h"
#include "platform/ui/Screen.h"

namespace ui {

ContainerViewController::ContainerViewController(std::shared_ptr<View> bar)
    : m_bar(std::move(bar))
{
}

ContainerViewController::~ContainerViewController()
{
    // The view can outlive the controller, and its layout function holds a raw this.
    if (auto view = m_container.lock())
        view->setLayout({});
    // Children held elsewhere must not keep a pointer to a destroyed parent.
    for (auto& child : m_children)
        setParentOf(*child, nullptr);
}

void ContainerViewController::loadView()
{
    auto view = std::make_shared<ContainerView>(Screen::main().applicationFrame(), [this] { layoutContent(); });
    m_container = view;
    setView(view);
    view->addSubview(m_bar);
    if (ViewController* child = shownChild())
        view->insertSubviewBelow(child->view(), m_bar.get());
    layoutContent();
}

std::vector<ViewController*> ContainerViewController::shownChildViewControllers() const
{
    std::vector<ViewController*> shown = ViewController::shownChildViewControllers();
    if (ViewController* child = shownChild())
        shown.insert(shown.begin(), child);
    return shown;
}

std::vector<std::shared_ptr<ViewController>> ContainerViewController::adoptable(
    const std::vector<std::shared_ptr<ViewController>>& controllers) const
{
    std::vector<std::shared_ptr<ViewController>> children;
    // Keeps the order but drops nulls, repeats, presented controllers and other parents' children:
    // A, null, B, A gives A, B.
    for (auto& c : controllers) {
        bool free = c && (!c->parentViewController() || c->parentViewController() == this);
        if (free && !c->presentingViewController() && std::find(children.begin(), children.end(), c) == children.end())
            children.push_back(c);
    }
    return children;
}

bool ContainerViewController::isOnScreen() const
{
    return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
}

void ContainerViewController::exchangeChildViews(ViewController* incoming, ViewController* outgoing)
{
    // Nothing to swap yet; loadView() will insert whichever child is shown then.
    if (!isViewLoaded())
        return;
    if (incoming)
        view()->insertSubviewBelow(incoming->view(), m_bar.get());
    // A view that has already moved to another parent is left there.
    if (outgoing && outgoing->isViewLoaded() && outgoing->view()->superview() == view().get())
        outgoing->view()->removeFromSuperview();
}

} // namespace ui
