/*
 * Draws a pill-shaped switch and flips it when a touch ends inside.
 */
#include "platform/ui/Switch.h"

#include "platform/graphics/DrawingContext.h"

namespace ui {

Switch::Switch(const Rect& frame)
    : Control({ frame.origin, kSize })
{
    setOpaque(false);
}

void Switch::setOn(bool on, bool)
{
    m_on = on;
}

void Switch::endTracking(const Touch&, const Event&)
{
    if (!isTouchInside())
        return;
    // Flipped before sending, so handlers read the new state from isOn().
    m_on = !m_on;
    sendActionsForControlEvents(ValueChanged);
}

void Switch::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    double radius = b.height() / 2;
    context.fillRoundedRect(b, radius, m_on ? m_onTint : Color::fromWhite(0.93));
    context.strokeRect(b, radius, 1, Color::fromWhite(0.6));
    double knob = b.height();
    // The thumb is a square as high as the track. At 79 by 27 it sits at x 0 when off and 52 when
    // on.
    Rect thumb { m_on ? b.maxX() - knob : b.minX(), b.minY(), knob, knob };
    context.fillEllipse(thumb.insetBy(1, 1), Color::white());
    context.strokeRect(thumb.insetBy(1, 1), knob / 2, 1, Color::fromWhite(0.6));
}

} // namespace ui
