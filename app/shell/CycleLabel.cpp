/*
 * Sets a label's text either directly or inside a view transition of the stored kind and length.
 */
#include "app/shell/CycleLabel.h"

CycleLabel::CycleLabel(const ui::Rect& frame)
    : Label(frame)
{
}

void CycleLabel::setText(std::string text, bool animated)
{
    if (!animated) {
        Label::setText(std::move(text));
        return;
    }
    // The block holds text by reference, so it must run before this method returns.
    ui::Animation::transition(*this, m_duration, m_transition, [this, &text] { Label::setText(std::move(text)); });
}
