#pragma once
// A label that can change its text with a transition: the new text enters
// from one side while the old one leaves on the other. Headless, the text
// changes at once and the transition is recorded as a view animation.
// Main thread only.

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

#include <string>

class CycleLabel : public ui::Label {
public:
    explicit CycleLabel(const ui::Rect& frame = {});

    // The transition kind and length of animated changes.
    ui::ViewTransition transitionType() const { return m_transition; }
    void setTransitionType(ui::ViewTransition transition) { m_transition = transition; }
    double transitionDuration() const { return m_duration; }
    void setTransitionDuration(double seconds) { m_duration = seconds; }

    using Label::setText;
    void setText(std::string text, bool animated);

private:
    ui::ViewTransition m_transition { ui::ViewTransition::PushFromBottom };
    double m_duration { 0.75 };
};
