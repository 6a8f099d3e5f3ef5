/*
 * Measures and draws a label's text through gfx::TextLayout. Drawing starts in drawRect, which
 * gets the centred rectangle from textRectForBounds and hands it to drawTextInRect; both steps are
 * virtual, so a subclass can replace either. The rectangle, the line count and the drawing take
 * their font from fittedFont and so agree on its size, while sizeThatFits measures with the
 * unshrunk font. Nothing is cached: the text is laid out again from the current fields on each
 * call.
 */
#include "platform/ui/Label.h"

#include "platform/graphics/DrawingContext.h"

#include <algorithm>
#include <cmath>

namespace ui {

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Size Label::sizeThatFits(Size size) const
{
    double width = m_numberOfLines == 1 ? 0 : size.width;
    return gfx::TextLayout::measure(m_text, m_font, { width, 0 }, m_lineBreakMode, m_numberOfLines);
}

Font Label::fittedFont() const
{
    const double width = bounds().width();
    if (!m_adjustsFontSizeToFitWidth || m_numberOfLines != 1 || m_text.empty() || width <= 0)
        return m_font;
    // Measured without a width limit, so the result is the natural width and not one already cut
    // to the label.
    const auto fits = [&](double size) {
        return gfx::TextLayout::measure(m_text, m_font.withSize(size), {}, m_lineBreakMode, 1).width <= width;
    };
    const double largest = m_font.pointSize();
    // A minimum of 0 counts as 1 point, and one above the label's own size is lowered to it, so
    // low never starts above high.
    const double smallest = std::min(std::max(m_minimumFontSize, 1.0), largest);
    if (fits(largest))
        return m_font;
    if (!fits(smallest))
        return m_font.withSize(smallest);
    // Half-point steps: the largest that fits.
    double low = smallest, high = largest;
    // low always fits and high never does.
    while (high - low > 0.5) {
        const double middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    // Rounds down, so the text still fits: 13.3 gives floor(26.6) / 2 = 13. With a minimum of
    // 10.3, rounding could give 10, hence the max.
    return m_font.withSize(std::max(smallest, std::floor(low * 2) / 2));
}

Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const
{
    gfx::TextLayout layout(m_text, fittedFont(), bounds.size, m_lineBreakMode, numberOfLines);
    double height = layout.size().height;
    return { bounds.x(), bounds.y() + (bounds.height() - height) / 2, bounds.width(), height };
}

int Label::visibleLineCount() const
{
    return gfx::TextLayout(m_text, fittedFont(), bounds().size, m_lineBreakMode, m_numberOfLines).lineCount();
}

Color Label::currentTextColor() const
{
    // Highlighting wins over disabling: the highlighted colour is not dimmed.
    if (m_highlighted && !m_highlightedTextColor.isClear())
        return m_highlightedTextColor;
    if (!m_enabled)
        return m_textColor.withAlpha(m_textColor.a() * 0.56);
    return m_textColor;
}

void Label::drawRect(gfx::DrawingContext& context, const Rect&)
{
    drawTextInRect(context, textRectForBounds(bounds(), m_numberOfLines));
}

void Label::drawTextInRect(gfx::DrawingContext& context, const Rect& rect)
{
    if (m_text.empty())
        return;
    // The layout gets the height the lines need, so the same lines come out.
    gfx::TextLayout layout(
        m_text, fittedFont(), { rect.width(), std::max(rect.height(), 1.0) }, m_lineBreakMode, m_numberOfLines);
    // The shadow goes first so that the text covers it.
    if (!m_shadowColor.isClear())
        layout.draw(context, rect.offsetBy(m_shadowOffset.width, m_shadowOffset.height), m_shadowColor, m_alignment);
    layout.draw(context, rect, currentTextColor(), m_alignment);
}

} // namespace ui
