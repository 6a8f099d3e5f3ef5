/*
 * Watches a window for two swipes and keeps the progress in a small set of flag bits.
 * attachToWindow creates the recognisers, whose handlers call back into this object, and the
 * second handler presents the shared console when the first has run before it.
 */
#include "app/shell/ConsoleGesture.h"

#include "app/shell/ConsoleViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

// The weak pointer may have expired along with the window, and a recogniser that is on no view has
// nothing to be removed from.
void detach(const std::weak_ptr<ui::SwipeGestureRecognizer>& weak)
{
    auto recognizer = weak.lock();
    if (recognizer && recognizer->view())
        recognizer->view()->removeGestureRecognizer(recognizer.get());
}

} // namespace

ConsoleGesture::ConsoleGesture(Presenter presenter)
    : m_presenter(std::move(presenter))
{
}

ConsoleGesture::~ConsoleGesture()
{
    detach(m_step1);
    detach(m_step2);
}

void ConsoleGesture::attachToWindow(ui::Window& window)
{
    // Attaching again moves the gesture: without this, the earlier recognisers would go on calling
    // this object, and the destructor could no longer find them.
    detach(m_step1);
    detach(m_step2);

    auto step1 = std::make_shared<ui::SwipeGestureRecognizer>();
    step1->setNumberOfTouchesRequired(3);
    step1->setDirection(ui::SwipeGestureRecognizer::Left);
    // The handler holds a plain pointer to this object, so the destructor has to detach the
    // recogniser.
    step1->addTarget(this, [this](ui::GestureRecognizer&) { handleShowConsoleStep1(); });
    window.addGestureRecognizer(step1);
    m_step1 = step1;

    auto step2 = std::make_shared<ui::SwipeGestureRecognizer>();
    step2->setNumberOfTouchesRequired(2);
    step2->setDirection(ui::SwipeGestureRecognizer::Right);
    step2->addTarget(this, [this](ui::GestureRecognizer&) { handleShowConsoleStep2(); });
    window.addGestureRecognizer(step2);
    m_step2 = step2;
}

void ConsoleGesture::handleShowConsoleStep1()
{
    // Assigned, not or-ed, so a second-step bit left by an earlier lone swipe is cleared.
    m_flag = kArmed;
}

void ConsoleGesture::handleShowConsoleStep2()
{
    // A lone second swipe makes the flags 2 and stops below; after the first swipe they go from 1
    // to 3 and the console opens.
    m_flag |= kSecondStep;
    if (!(m_flag & kArmed))
        return;
    // Cleared before the checks below, so the sequence is used up even when nothing gets
    // presented.
    m_flag = 0;
    auto console = ConsoleViewController::shareSingleton();
    // Already on screen: presenting it a second time would tear it from its place.
    if (console->presentingViewController())
        return;
    if (ui::ViewController* presenter = m_presenter ? m_presenter() : nullptr)
        presenter->presentViewController(console, true);
}
