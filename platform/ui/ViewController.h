#pragma once
// A screen: owns a lazily loaded view and hears of its life in the phone's
// order (loadView, viewDidLoad, will/did appear, will/did disappear, and
// viewDidUnload when a memory warning takes the view of a screen not shown).
// Containers (navigation, tab bar) and modal presentation send the appearance
// calls; a screen they drop stays alive until the current pass of the main
// loop is over, so a screen may pop or dismiss itself from its own handler.
// Held by std::shared_ptr; parents and presenters are not owning pointers
// upwards. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/Types.h"

namespace ui {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class View;
class Window;

enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    static constexpr double kModalTransitionDuration = 0.4;

    ViewController();
    ~ViewController() override;

    // The view, loaded on first use through loadView and viewDidLoad.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // Installs a view (normally from loadView); the screen becomes its next
    // responder.
    void setView(std::shared_ptr<View> view);

    // Lifecycle, for screens to override. The default loadView makes a plain
    // view over the application frame that follows its superview's size.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }
    virtual void viewDidUnload() { }
    // Releases the view when it is loaded but in no window, then calls
    // viewDidUnload.
    virtual void didReceiveMemoryWarning();
    // Sends didReceiveMemoryWarning to every live screen.
    static void broadcastMemoryWarning();

    // Portrait only unless a screen says otherwise.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
    {
        return orientation == InterfaceOrientation::Portrait;
    }

    // Setting the title also titles the navigation item and the tab bar item.
    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }
    bool wantsFullScreenLayout() const { return m_wantsFullScreenLayout; }
    void setWantsFullScreenLayout(bool fullScreen) { m_wantsFullScreenLayout = fullScreen; }

    // Made on first use.
    NavigationItem& navigationItem();
    const std::shared_ptr<NavigationItem>& navigationItemPointer();
    TabBarItem& tabBarItem();
    const std::shared_ptr<TabBarItem>& tabBarItemPointer();
    void setTabBarItem(std::shared_ptr<TabBarItem> item);

    // The container this screen is a child of, and the nearest navigation
    // and tab bar controllers up that chain of containers (a presented
    // screen outside any container has neither).
    ViewController* parentViewController() const { return m_parent; }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation. The outermost container of this screen presents;
    // when it already presents a screen, the top of that chain presents.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
        std::function<void()> completion = {});
    void presentModalViewController(std::shared_ptr<ViewController> controller, bool animated)
    {
        presentViewController(std::move(controller), animated);
    }
    // Asked of a presenter: dismisses what it presents (and anything above).
    // Asked of a presented screen or a screen inside a presented container:
    // its presenter dismisses it. Otherwise nothing happens.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
    ViewController* presentedViewController() const { return m_presented.get(); }
    ViewController* modalViewController() const { return m_presented.get(); }
    ViewController* presentingViewController() const { return m_presenting; }
    ModalTransitionStyle modalTransitionStyle() const { return m_modalTransitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_modalTransitionStyle = style; }

    // Appearance calls as containers send them: begin sends the will-call
    // (loading the view first), end the matching did-call; repeated or
    // unmatched calls do nothing. A container passes them on to the children
    // it shows.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // A screen whose view this screen places inside its own view (a panel
    // built as a screen of its own). Its view goes into `into` (this screen's
    // view when null). When this screen is on screen, the child hears the
    // appearance calls at once, as a view coming into a window does; later
    // it follows this screen's appearance calls while its view lies inside
    // this screen's view. Not owned.
    void addEmbeddedViewController(const std::shared_ptr<ViewController>& child, View* into = nullptr);
    Appearance appearance() const { return m_appearance; }
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }

    // The view's superview, so that unhandled touches go on up.
    Responder* nextResponder() const override;

    // A window's root screen: its view fills the application frame (the
    // whole screen for full-screen layout or a hidden status bar) below
    // whatever else the window holds, and it appears. A null controller
    // takes the old one off. Stand-in until the window keeps its own.
    static void setRootViewController(Window& window, std::shared_ptr<ViewController> controller);
    static ViewController* rootViewController(const Window& window);
    // Where a window's root screen is placed.
    static Rect rootViewFrame(const ViewController& controller);

protected:
    // The children whose views a container shows now; by default the
    // embedded screens whose views lie inside this screen's view.
    virtual std::vector<ViewController*> shownChildViewControllers() const;
    // Containers adopt and let go of their children.
    static void setParentOf(ViewController& child, ViewController* parent) { child.m_parent = parent; }
    // Keeps `controller` alive until a later pass of the main loop.
    static void releaseLater(std::shared_ptr<ViewController> controller);
    // Runs `finish` now, or when animated once an animation named `name` of
    // `duration` has run on the main loop's clock. A new transition of this
    // controller first finishes the one still running.
    void runTransition(const char* name, bool animated, double duration, std::function<void()> finish);
    void finishPendingTransition();

private:
    ViewController& outermost();
    void dismissPresented(bool animated, std::function<void()> completion);
    void dropView();

    std::shared_ptr<View> m_view;
    std::string m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    std::shared_ptr<TabBarItem> m_tabBarItem;
    bool m_hidesBottomBarWhenPushed { false };
    bool m_wantsFullScreenLayout { false };
    bool m_loading { false };
    ViewController* m_parent { nullptr };
    std::shared_ptr<ViewController> m_presented;
    ViewController* m_presenting { nullptr };
    // Where the presenter's view goes back to when this presented screen leaves.
    std::weak_ptr<View> m_presentationHost;
    ModalTransitionStyle m_modalTransitionStyle { ModalTransitionStyle::CoverVertical };
    Appearance m_appearance { Appearance::Disappeared };
    bool m_appearanceAnimated { false };
    std::shared_ptr<std::function<void()>> m_pendingTransition;
    std::vector<std::weak_ptr<ViewController>> m_embedded;
};

// The phone's class test: true when `object` is a T (or derives from it).
template <class T, class U>
bool isKindOfClass(const U* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

template <class T, class U>
bool isKindOfClass(const std::shared_ptr<U>& object)
{
    return dynamic_cast<const T*>(object.get()) != nullptr;
}

} // namespace ui
