/*
 * Runs a screen's life: loading its view on first use, sending appearance callbacks, embedding
 * child screens, presenting and dismissing other screens, and giving a window its root screen.
 * Appearance is a small state machine: beginAppearanceTransition moves a screen to Appearing or
 * Disappearing, and endAppearanceTransition settles it and passes the call on to embedded
 * children. Presenting and dismissing first rearrange the views, then begin both screens'
 * transitions, and leave the end calls to a closure run by runTransition, at once or when the
 * animation stops. A file-wide list of live screens serves memory warnings, and another ties
 * windows to their root screens.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/core/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// Every live screen, for memory warnings.
std::vector<ViewController*>& liveControllers()
{
    // Never destroyed: screens held by other process-wide objects may outlive
    // this file's statics at exit.
    static auto* controllers = new std::vector<ViewController*>;
    return *controllers;
}

// Compares addresses only and never dereferences the argument, so it can be asked about a screen
// that is already destroyed.
bool isLive(const ViewController* controller)
{
    auto& live = liveControllers();
    return std::find(live.begin(), live.end(), controller) != live.end();
}

// Root screens of windows, until the window keeps its own.
struct WindowRoot {
    const Window* window;
    std::weak_ptr<View> windowAlive; // empty for a window not held by a shared_ptr
    // True when a shared_ptr held the window at registration. An empty weak_ptr also counts as
    // expired, so without this flag findRoot would drop the entry of a window that was never
    // shared.
    bool tracked;
    std::shared_ptr<ViewController> controller;
};

std::vector<WindowRoot>& windowRoots()
{
    static std::vector<WindowRoot> roots;
    return roots;
}

// Purges the entries of destroyed windows before searching, so a new window allocated at an old
// address doesn't inherit the old root screen. The result points into the vector and is valid only
// until an entry is added or erased.
WindowRoot* findRoot(const Window& window)
{
    auto& roots = windowRoots();
    // A window that was held by a shared_ptr and is gone takes its entry along.
    std::erase_if(roots, [](const WindowRoot& r) { return r.tracked && r.windowAlive.expired(); });
    for (auto& root : roots) {
        if (root.window == &window)
            return &root;
    }
    return nullptr;
}

ViewTransition transitionFor(ModalTransitionStyle style)
{
    switch (style) {
    case ModalTransitionStyle::FlipHorizontal:
        return ViewTransition::FlipFromLeft;
    case ModalTransitionStyle::CrossDissolve:
        return ViewTransition::CrossDissolve;
    case ModalTransitionStyle::PartialCurl:
        return ViewTransition::CurlUp;
    // Leaves the switch for the final return, which also covers a value outside the enumerators.
    case ModalTransitionStyle::CoverVertical:
        break;
    }
    return ViewTransition::PushFromBottom;
}

} // namespace

ViewController::ViewController()
{
    liveControllers().push_back(this);
}

ViewController::~ViewController()
{
    std::erase(liveControllers(), this);
    // Other owners may keep the presented screen alive after this one, so its raw back pointer is
    // cleared.
    if (m_presented && m_presented->m_presenting == this)
        m_presented->m_presenting = nullptr;
    // The view is shared and can outlive this screen. The check leaves the link alone if something
    // else has since taken the view's place in the responder chain.
    if (m_view && m_view->nextResponder() == this)
        m_view->setNextResponder(nullptr);
    if (m_navigationItem)
        m_navigationItem->setChangeHandler({});
}

// Loads the view on first use and again after a memory warning dropped it. While m_loading is set,
// a nested call returns m_view as it stands, possibly null, instead of starting loadView again.
const std::shared_ptr<View>& ViewController::view()
{
    if (!m_view && !m_loading) {
        // Holds a shared screen alive while loadView and viewDidLoad run, since either may release
        // its last outside owner.
        auto keep = weak_from_this().lock();
        m_loading = true;
        loadView();
        // An override of loadView that sets no view falls back to the plain one, so viewDidLoad
        // has a view to work with.
        if (!m_view)
            ViewController::loadView();
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->nextResponder() == this)
        m_view->setNextResponder(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setNextResponder(this);
}

void ViewController::loadView()
{
    auto view = std::make_shared<View>(Screen::main().applicationFrame());
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    setView(std::move(view));
}

// Requires a loaded view. m_view is emptied before the view leaves its superview, so code run by
// the removal already sees the screen as unloaded.
void ViewController::dropView()
{
    auto view = std::move(m_view);
    m_view.reset();
    view->setNextResponder(nullptr);
    view->removeFromSuperview();
}

// Gives up the view only when it is loaded and outside a window, for example while a presented
// screen covers it. The next call to view() builds it again.
void ViewController::didReceiveMemoryWarning()
{
    if (!m_view || m_view->window())
        return;
    dropView();
    viewDidUnload();
}

void ViewController::broadcastMemoryWarning()
{
    // Works on a copy, because handlers may create or destroy screens and so change the live list
    // during the loop.
    auto controllers = liveControllers();
    for (ViewController* controller : controllers) {
        // An earlier screen's handler may have released this one.
        if (isLive(controller))
            controller->didReceiveMemoryWarning();
    }
}

// Creates both items if they don't exist yet, so the title reaches them whichever bar shows the
// screen later.
void ViewController::setTitle(std::string title)
{
    m_title = std::move(title);
    navigationItem().setTitle(m_title);
    tabBarItem().setTitle(m_title);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItemPointer()
{
    if (!m_navigationItem)
        m_navigationItem = std::make_shared<NavigationItem>(m_title);
    return m_navigationItem;
}

NavigationItem& ViewController::navigationItem()
{
    return *navigationItemPointer();
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItemPointer()
{
    if (!m_tabBarItem)
        m_tabBarItem = std::make_shared<TabBarItem>(m_title, nullptr);
    return m_tabBarItem;
}

TabBarItem& ViewController::tabBarItem()
{
    return *tabBarItemPointer();
}

// Null is accepted: the next tabBarItemPointer() call then makes a fresh item from the current
// title.
void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item)
{
    m_tabBarItem = std::move(item);
}

// The search starts at the parent, so a navigation controller asking for its own gets an enclosing
// one or null, not itself.
NavigationController* ViewController::navigationController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* tab = dynamic_cast<TabBarController*>(p))
            return tab;
    }
    return nullptr;
}

// Follows m_parent only, not m_presenting, so a presented screen is the top of its own tree.
// Presenting and dismissing rely on this.
ViewController& ViewController::outermost()
{
    ViewController* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return *top;
}

// The view forwards to this screen, so the chain resumes at the view's superview; going back to
// the view itself would loop. A screen whose view is absent or detached passes on to its parent.
Responder* ViewController::nextResponder() const
{
    if (m_view && m_view->superview())
        return m_view->superview();
    return m_parent;
}

// A repeated call in the same direction is ignored, so viewWillAppear and viewWillDisappear aren't
// sent twice. A call in the other direction takes over even mid-transition: Appearing turns into
// Disappearing and viewDidAppear is never sent for it. The screen is told before its children.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keep = weak_from_this().lock();
    if (appearing) {
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        // Loads the view first, so viewDidLoad comes before viewWillAppear.
        view();
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* child : shownChildViewControllers())
        child->beginAppearanceTransition(appearing, animated);
}

// Settles whatever the last begin call started, with the animated flag stored then. In a settled
// state it returns without callbacks, so callers may end a transition that was never begun.
void ViewController::endAppearanceTransition()
{
    auto keep = weak_from_this().lock();
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    for (ViewController* child : shownChildViewControllers())
        child->endAppearanceTransition();
}

// Children are held weakly, so the caller must own them. Adding a known child again only moves its
// view to the new host, without a second list entry.
void ViewController::addEmbeddedViewController(const std::shared_ptr<ViewController>& child, View* into)
{
    if (!child || child.get() == this)
        return;
    auto keep = weak_from_this().lock();
    std::erase_if(m_embedded, [](const std::weak_ptr<ViewController>& each) { return each.expired(); });
    const bool known = std::any_of(m_embedded.begin(), m_embedded.end(),
        [&child](const std::weak_ptr<ViewController>& each) { return each.lock() == child; });
    if (!known)
        m_embedded.push_back(child);
    View& host = into ? *into : *view();
    host.addSubview(child->view());
    // Lets a late child catch up. If this screen has Appeared, the child gets both calls now; if
    // it is still Appearing, the child only begins, and this screen's own endAppearanceTransition
    // ends it.
    if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared) {
        child->beginAppearanceTransition(true, false);
        if (m_appearance == Appearance::Appeared)
            child->endAppearanceTransition();
    }
}

// Counts a child only if its view is loaded and lies somewhere below m_view. The isViewLoaded test
// comes first because view() would otherwise load the view just to look at it.
std::vector<ViewController*> ViewController::shownChildViewControllers() const
{
    std::vector<ViewController*> shown;
    if (!m_view)
        return shown;
    for (const auto& each : m_embedded) {
        auto child = each.lock();
        if (!child || !child->isViewLoaded())
            continue;
        for (View* v = child->view()->superview(); v; v = v->superview())
            if (v == m_view.get()) {
                shown.push_back(child.get());
                break;
            }
    }
    return shown;
}

// The empty task exists for its capture: it keeps a reference until the main loop is done with it,
// so the screen isn't destroyed while its own code may still be on the call stack.
void ViewController::releaseLater(std::shared_ptr<ViewController> controller)
{
    if (controller)
        platform::RunLoop::main().post([controller = std::move(controller)] { });
}

// Runs `finish` exactly once: now when not animated, otherwise when the animation stops or when
// finishPendingTransition forces it. An earlier transition is completed first, so two never
// overlap on one screen.
void ViewController::runTransition(const char* name, bool animated, double duration, std::function<void()> finish)
{
    finishPendingTransition();
    if (!animated) {
        finish();
        return;
    }
    // The closure is shared by the member and the animation callback. Whichever comes first swaps
    // it out and runs it, and the other finds it empty. The callback doesn't capture this screen,
    // so it can fire after the screen is gone.
    auto pending = std::make_shared<std::function<void()>>(std::move(finish));
    m_pendingTransition = pending;
    Animation::begin(name);
    Animation::setDuration(duration);
    Animation::setDidStop([pending](const std::string&, bool) {
        if (auto f = std::exchange(*pending, nullptr))
            f();
    });
    Animation::commit();
}

void ViewController::finishPendingTransition()
{
    // The member is cleared before the closure runs, so the closure can start a new transition
    // without having it overwritten.
    if (auto pending = std::exchange(m_pendingTransition, nullptr)) {
        if (auto f = std::exchange(*pending, nullptr))
            f();
    }
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
    std::function<void()> completion)
{
    // A screen that is contained or already presented is refused, as is null; the completion isn't
    // called then.
    if (!controller || controller->m_parent || controller->m_presenting)
        return;
    // The presenter is the last screen of the chain, not necessarily this one. If A presents B and
    // a child of A now presents C, outermost() gives A, the loop steps to B, and B presents C.
    ViewController* host = &outermost();
    while (host->m_presented)
        host = host->m_presented.get();
    if (controller.get() == host)
        return;
    auto keepHost = host->weak_from_this().lock();
    host->finishPendingTransition();
    host->m_presented = controller;
    controller->m_presenting = host;

    // The presented view takes the presenter's place in its superview.
    const auto& hostView = host->m_view;
    View* container = hostView ? hostView->superview() : nullptr;
    const auto& shown = controller->view();
    shown->setFrame(hostView ? hostView->frame() : Screen::main().applicationFrame());
    if (container) {
        // Remembered weakly so that dismissPresented can put the presenter's view back in the same
        // container.
        controller->m_presentationHost = container->weak_from_this();
        container->insertSubviewAbove(shown, hostView.get());
    }
    if (animated) {
        Animation::begin("presentModalViewController");
        Animation::setTransition(transitionFor(controller->m_modalTransitionStyle), *shown);
        Animation::commit();
    }
    // Only a presenter on screen hands the screen over.
    if (host->m_appearance == Appearance::Appeared || host->m_appearance == Appearance::Appearing) {
        host->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    // Removed only after the begin calls, so the presenter's viewWillDisappear still finds its
    // view in place.
    if (container)
        host->m_view->removeFromSuperview();

    std::weak_ptr<ViewController> weakHost = host->weak_from_this();
    // The closure owns the presented screen but holds the presenter weakly. If the presenter was
    // off screen no transition was begun, and the end calls do nothing.
    host->runTransition("present", animated, kModalTransitionDuration,
        [weakHost, controller, completion = std::move(completion)] {
            if (auto h = weakHost.lock())
                h->endAppearanceTransition();
            controller->endAppearanceTransition();
            if (completion)
                completion();
        });
}

// Dismisses what this tree presents, or else this tree itself. With A presenting B and B
// presenting C, a call on A removes B and C, while a call on B or on C removes only C. With
// nothing presented it does nothing, and the completion isn't called.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    ViewController& top = outermost();
    ViewController* presenter = top.m_presented ? &top : top.m_presenting;
    if (presenter)
        presenter->dismissPresented(animated, std::move(completion));
}

// Requires m_presented to be set. Deeper screens go first without animation, which puts the
// presented screen's view back in the container before it is taken out here.
void ViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    auto keep = weak_from_this().lock();
    std::shared_ptr<ViewController> presented = m_presented;
    if (presented->m_presented)
        presented->dismissPresented(false, {});
    // Completes a presentation still being animated, so its end calls and completion come before
    // the dismissal starts.
    finishPendingTransition();

    // This view goes back where the presented one is.
    auto container = presented->m_presentationHost.lock();
    if (container && presented->m_view && presented->m_view->superview() == container.get()) {
        // Calls view() rather than reading m_view, because a memory warning may have dropped this
        // view while it was covered.
        container->insertSubviewBelow(view(), presented->m_view.get());
        presented->m_view->removeFromSuperview();
    }
    m_presented.reset();
    presented->m_presenting = nullptr;
    presented->m_presentationHost.reset();

    // A presented screen that never appeared had no screen to give up, so neither side gets
    // appearance calls.
    if (presented->m_appearance != Appearance::Disappeared) {
        presented->beginAppearanceTransition(false, animated);
        beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    runTransition("dismiss", animated, kModalTransitionDuration,
        [weakSelf, presented, completion = std::move(completion)] {
            presented->endAppearanceTransition();
            if (auto self = weakSelf.lock())
                self->endAppearanceTransition();
            if (completion)
                completion();
            // The dismissing code may be running inside the presented screen.
            releaseLater(presented);
        });
}

Rect ViewController::rootViewFrame(const ViewController& controller)
{
    if (controller.m_wantsFullScreenLayout || Application::shared().isStatusBarHidden())
        return Screen::main().bounds();
    return Screen::main().applicationFrame();
}

// Ends the old root's appearance in full before the new root's starts, both without animation.
// Null just removes the current root, and setting the same screen again changes nothing.
void ViewController::setRootViewController(Window& window, std::shared_ptr<ViewController> controller)
{
    std::shared_ptr<ViewController> old;
    if (WindowRoot* root = findRoot(window)) {
        if (root->controller == controller)
            return;
        old = std::move(root->controller);
        // Erased before the old screen's callbacks, so a rootViewController query from them
        // returns null. The erase invalidates `root`, which is why the controller was moved out
        // first.
        std::erase_if(windowRoots(), [&](const WindowRoot& r) { return r.window == &window; });
    }
    if (old) {
        old->beginAppearanceTransition(false, false);
        if (old->m_view && old->m_view->superview() == &window)
            old->m_view->removeFromSuperview();
        old->endAppearanceTransition();
        releaseLater(old);
    }
    if (!controller)
        return;
    std::weak_ptr<View> alive = window.weak_from_this();
    // Registered before its view loads, so the screen can already be found as the window's root
    // from viewDidLoad and viewWillAppear.
    windowRoots().push_back({ &window, alive, !alive.expired(), controller });
    const auto& view = controller->view();
    view->setFrame(rootViewFrame(*controller));
    // Index 0 is the back of the stack, so views already in the window stay in front of the root
    // screen.
    window.insertSubview(view, 0);
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
}

ViewController* ViewController::rootViewController(const Window& window)
{
    WindowRoot* root = findRoot(window);
    return root ? root->controller.get() : nullptr;
}

} // namespace ui
