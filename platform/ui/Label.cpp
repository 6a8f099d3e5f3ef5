#include "platform/ui/Label.h"

#include "platform/graphics/DrawingContext.h"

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

Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const
{
    gfx::TextLayout layout(m_text, m_font, bounds.size, m_lineBreakMode, numberOfLines);
    double height = layout.size().height;
    return { bounds.x(), bounds.y() + (bounds.height() - height) / 2, bounds.width(), height };
}

int Label::visibleLineCount() const
{
    return gfx::TextLayout(m_text, m_font, bounds().size, m_lineBreakMode, m_numberOfLines).lineCount();
}

Color Label::currentTextColor() const
{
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
        m_text, m_font, { rect.width(), std::max(rect.height(), 1.0) }, m_lineBreakMode, m_numberOfLines);
    if (!m_shadowColor.isClear())
        layout.draw(context, rect.offsetBy(m_shadowOffset.width, m_shadowOffset.height), m_shadowColor, m_alignment);
    layout.draw(context, rect, currentTextColor(), m_alignment);
}

} // namespace ui
