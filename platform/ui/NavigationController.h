#pragma once
// A stack of screens under a navigation bar: the top screen's view fills the
// room below the 44-point bar (all of it while the bar is hidden). Pushing
// and popping send the appearance calls (the outgoing screen's will-call, the
// incoming screen's will-call, then both did-calls, at the end of the
// animation when animated) while the controller is on screen. Popping always
// takes the top screen, whoever asks; a popped screen stays alive until the
// current pass of the main loop is over. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/ContainerViewController.h"

namespace ui {

class NavigationBar;
class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController&, bool) { }
    virtual void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController&, bool) { }
};

class NavigationController : public ContainerViewController {
public:
    static constexpr double kTransitionDuration = 0.35;

    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    static std::shared_ptr<NavigationController> initWithRootViewController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_children; }
    // Screens already in another container are left out.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    ViewController* topViewController() const;
    // The screen the user sees: what the top screen presents, else the top.
    ViewController* visibleViewController() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Null when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    // Nothing when `controller` is not in the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);

    NavigationBar& navigationBar() { return *m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    NavigationControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(NavigationControllerDelegate* delegate) { m_delegate = delegate; }

    // True while a screen above the root asks for the tab bar to go away.
    bool hidesBottomBar() const;
    // Where the top screen's view goes, in this controller's view.
    Rect contentFrame() const;

protected:
    ViewController* shownChild() const override { return topViewController(); }

private:
    NavigationController(std::shared_ptr<ViewController> root, std::shared_ptr<NavigationBar> bar);
    // Replaces the stack; the one place that moves views and sends the calls.
    void changeStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated, const char* name);
    void layoutContent() override;

    std::shared_ptr<NavigationBar> m_bar;
    bool m_barHidden { false };
    NavigationControllerDelegate* m_delegate { nullptr };
};

} // namespace ui
