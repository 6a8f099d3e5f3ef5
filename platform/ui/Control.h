#pragma once
// Base of the controls: a view that turns touches into control events and
// sends them to the actions registered for them, in the order they were added.
// Targets are not owned; the pointer serves only to remove actions again.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEditingEvents = 0x000F0000u,
    AllEvents = 0xFFFFFFFFu,
};
using ControlEvents = unsigned;

// Bits; Normal is none of them.
enum ControlState : unsigned {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    // Called with the sender and the one event being sent.
    using Action = std::function<void(Control& sender, ControlEvent event)>;

    // A touch that lifts within this distance of the bounds counts as inside.
    static constexpr double kTouchSlop = 70;

    explicit Control(const Rect& frame = {});

    void addTarget(const void* target, ControlEvents events, Action action);
    // Removes `target`'s actions for `events` (every target's with nullptr).
    void removeTarget(const void* target, ControlEvents events = AllEvents);
    std::vector<const void*> allTargets() const;
    ControlEvents allControlEvents() const;
    // Sends each event bit, lowest first, to its actions in order.
    void sendActionsForControlEvents(ControlEvents events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    // The ControlState bits that hold now.
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment);

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    // A single-tap recogniser of an ancestor does not take a control's taps.
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;

protected:
    // Tracking hooks, in this control's coordinates. beginTracking returning
    // false stops tracking this touch.
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch& touch, const Event& event);
    virtual void cancelTracking(const Event& event);
    // Called whenever state() may have changed (to refresh content).
    virtual void stateDidChange() { }

private:
    struct Registration {
        const void* target;
        ControlEvents events;
        Action action;
        bool removed { false };
    };

    bool isInsideSlop(const Touch& touch) const;

    std::vector<std::shared_ptr<Registration>> m_registrations;
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
    bool m_touchInside { false };
    ContentHorizontalAlignment m_horizontalAlignment { ContentHorizontalAlignment::Center };
    ContentVerticalAlignment m_verticalAlignment { ContentVerticalAlignment::Center };
};

} // namespace ui
