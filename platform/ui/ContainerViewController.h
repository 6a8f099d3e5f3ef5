#pragma once
// The base of the screens that hold other screens (navigation stack, tab bar
// controller): the children, the bar drawn above the shown child's view, the
// container view that hands its layout back, and the moves of a child's view
// in and out. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class ContainerView;

class ContainerViewController : public ViewController {
public:
    void loadView() override;

protected:
    // `bar` stays above the shown child's view.
    explicit ContainerViewController(std::shared_ptr<View> bar);
    ~ContainerViewController() override;

    // The child whose view is shown, or null.
    virtual ViewController* shownChild() const = 0;
    // Places the bar and the shown child's view in the container.
    virtual void layoutContent() = 0;

    std::vector<ViewController*> shownChildViewControllers() const override;

    // The controllers that may become children: each once, and none that is
    // null, in another container or presenting a screen.
    std::vector<std::shared_ptr<ViewController>> adoptable(
        const std::vector<std::shared_ptr<ViewController>>& controllers) const;
    // Appearing or appeared.
    bool isOnScreen() const;
    // Puts `incoming`'s view below the bar and takes `outgoing`'s view out,
    // while this controller's view is loaded.
    void exchangeChildViews(ViewController* incoming, ViewController* outgoing);
    std::shared_ptr<ContainerView> container() const { return m_container.lock(); }

    std::vector<std::shared_ptr<ViewController>> m_children;

private:
    std::shared_ptr<View> m_bar;
    std::weak_ptr<ContainerView> m_container;
};

} // namespace ui
