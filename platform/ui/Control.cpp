/*
 * Turns touches into control events and runs the actions registered for them. The touch handlers
 * read the first touch, update the tracking, inside and highlighted flags, and finish in
 * sendActionsForControlEvents, which walks a snapshot of the shared registrations. State and
 * alignment setters store their value and then call stateDidChange, so a subclass can refresh its
 * content. While the control is disabled, the four touch handlers return at once.
 */
#include "platform/ui/Control.h"

#include <algorithm>
#include <bit>

#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

Control::Control(const Rect& frame)
    : View(frame)
{
}

void Control::addTarget(const void* target, ControlEvents events, Action action)
{
    // Calling an empty std::function throws, so an empty action is refused here rather than when
    // an event is sent.
    if (!action || events == 0)
        return;
    m_registrations.push_back(std::make_shared<Registration>(Registration { target, events, std::move(action) }));
}

// Clears the given bits and drops a registration once none are left. An action added for TouchDown
// | TouchUpInside stays for TouchUpInside when only TouchDown is removed.
void Control::removeTarget(const void* target, ControlEvents events)
{
    for (auto& r : m_registrations) {
        if (target && r->target != target)
            continue;
        // Registrations are shared with the snapshot of a send in progress, so both this change
        // and the removed flag take effect there at once.
        r->events &= ~events;
        if (r->events == 0)
            r->removed = true;
    }
    std::erase_if(m_registrations, [](auto& r) { return r->removed; });
}

std::vector<const void*> Control::allTargets() const
{
    std::vector<const void*> targets;
    for (auto& r : m_registrations) {
        // A target registered several times is listed once, at the place of its first
        // registration.
        if (std::find(targets.begin(), targets.end(), r->target) == targets.end())
            targets.push_back(r->target);
    }
    return targets;
}

ControlEvents Control::allControlEvents() const
{
    ControlEvents events = 0;
    for (auto& r : m_registrations)
        events |= r->events;
    return events;
}

void Control::sendActionsForControlEvents(ControlEvents events)
{
    // An action may remove targets or drop the last reference to this control.
    auto keep = weak_from_this().lock();
    // The copy keeps the loop valid when an action adds or removes targets. Actions added during
    // the send wait for the next one.
    auto registrations = m_registrations;
    // Clears the lowest set bit each round: TouchDown | TouchDownRepeat is 3, so TouchDown goes
    // out first, then 2 is left for TouchDownRepeat.
    for (ControlEvents remaining = events; remaining; remaining &= remaining - 1) {
        auto event = static_cast<ControlEvent>(1u << std::countr_zero(remaining));
        for (auto& r : registrations) {
            if (!r->removed && (r->events & event))
                r->action(*this, event);
        }
    }
}

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        m_highlighted = false;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned Control::state() const
{
    unsigned s = Normal;
    if (m_highlighted)
        s |= Highlighted;
    if (!m_enabled)
        s |= Disabled;
    if (m_selected)
        s |= Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
{
    m_horizontalAlignment = alignment;
    setNeedsLayout();
    stateDidChange();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment)
{
    m_verticalAlignment = alignment;
    setNeedsLayout();
    stateDidChange();
}

bool Control::isInsideSlop(const Touch& touch) const
{
    // A negative inset grows the rectangle: a control 100 wide accepts x from -70 to about 170.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(touch.locationInView(this));
}

void Control::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty())
        return;
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    m_touchInside = true;
    m_tracking = beginTracking(touch, event);
    setHighlighted(true);
    sendActionsForControlEvents(touch.tapCount() > 1 ? (TouchDown | TouchDownRepeat) : TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty())
        return;
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    // Read before the update below, since enter and exit are found by comparing the two values. A
    // finger that leaves sends TouchDragOutside and then TouchDragExit, in bit order.
    bool wasInside = m_touchInside;
    m_touchInside = isInsideSlop(touch);
    setHighlighted(m_touchInside);
    if (m_tracking)
        m_tracking = continueTracking(touch, event);
    ControlEvents events = m_touchInside ? TouchDragInside : TouchDragOutside;
    if (wasInside != m_touchInside)
        events |= m_touchInside ? TouchDragEnter : TouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty())
        return;
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    m_touchInside = isInsideSlop(touch);
    if (m_tracking)
        endTracking(touch, event);
    m_tracking = false;
    setHighlighted(false);
    // m_touchInside still holds the result while the actions run and is cleared only afterwards, a
    // write that relies on `keep` if an action released the control.
    sendActionsForControlEvents(m_touchInside ? TouchUpInside : TouchUpOutside);
    m_touchInside = false;
}

void Control::touchesCancelled(const TouchSet&, const Event& event)
{
    if (!m_enabled)
        return;
    auto keep = weak_from_this().lock();
    if (m_tracking)
        cancelTracking(event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel);
}

// Refuses only a recogniser of another view that wants a single tap. The control's own
// recognisers, double taps and other gestures may begin.
bool Control::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const
{
    auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    return recognizer.view() == this || !tap || tap->numberOfTapsRequired() != 1;
}

bool Control::beginTracking(const Touch&, const Event&)
{
    return true;
}

bool Control::continueTracking(const Touch&, const Event&)
{
    return true;
}

void Control::endTracking(const Touch&, const Event&)
{
}

void Control::cancelTracking(const Event&)
{
}

} // namespace ui
