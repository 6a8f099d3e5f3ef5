/*
 * Draws a wheel of twelve spokes that fade around the circle, and ties the view's visibility to
 * whether it is animating. The animating and hides-when-stopped flags together decide the hidden
 * state, so the setters update it along with them.
 */
#include "platform/ui/ActivityIndicator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/DrawingContext.h"

namespace ui {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View({ { 0, 0 }, sizeForStyle(style) })
    , m_style(style)
{
    setUserInteractionEnabled(false);
    // Matches the initial flags: not animating, and hidden when stopped.
    setHidden(true);
}

Size ActivityIndicator::sizeForStyle(ActivityIndicatorStyle style)
{
    return style == ActivityIndicatorStyle::WhiteLarge ? Size { 37, 37 } : Size { 20, 20 };
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style)
{
    m_style = style;
    // The origin stays put, so a change between large and small moves the centre.
    setFrame({ frame().origin, sizeForStyle(style) });
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // A running wheel stays visible; the new setting then takes effect in stopAnimating. On a
    // stopped one, false shows it at once.
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicator::startAnimating()
{
    m_animating = true;
    setHidden(false);
}

void ActivityIndicator::stopAnimating()
{
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicator::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Color spoke = !m_color.isClear()              ? m_color
        : m_style == ActivityIndicatorStyle::Gray ? Color::fromWhite(0.5)
                                                  : Color::white();
    Rect b = bounds();
    double radius = std::min(b.width(), b.height()) / 2;
    double width = std::max(2.0, radius / 4);
    constexpr int kSpokes = 12;
    for (int i = 0; i < kSpokes; ++i) {
        double angle = 2 * std::numbers::pi * i / kSpokes;
        double c = std::cos(angle), s = std::sin(angle);
        Point inner { b.midX() + c * radius * 0.5, b.midY() + s * radius * 0.5 };
        // The outer end stops half a line width short of the edge. At 20 points the radius is 10
        // and the width 2.5, so a spoke runs from 5 to 8.75.
        Point outer { b.midX() + c * (radius - width / 2), b.midY() + s * (radius - width / 2) };
        // Opacity climbs from 0.25 at spoke 0 to the full value at spoke 11; dividing by kSpokes -
        // 1 makes the last one reach it.
        context.strokeLine(inner, outer, width, spoke.withAlpha(spoke.a() * (0.25 + 0.75 * i / (kSpokes - 1))));
    }
}

} // namespace ui
