#pragma once
// Shows a text in one font and colour, aligned and broken into lines as asked,
// centred vertically in its bounds. Takes no touches by default. Its size
// questions and its drawing use the same text layout. Main thread only.

#include <string>

#include "platform/ui/View.h"

namespace ui {

class Label : public View {
public:
    explicit Label(const Rect& frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    const Color& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const Color& color) { m_highlightedTextColor = color; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; }
    // 0 is as many lines as fit.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines) { m_numberOfLines = lines < 0 ? 0 : lines; }
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode) { m_lineBreakMode = mode; }
    // No shadow while the colour is clear.
    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset) { m_shadowOffset = offset; }

    // With one line, a text wider than the label is drawn smaller, down to
    // the minimum font size, before the line-break mode cuts it.
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { m_adjustsFontSizeToFitWidth = adjusts; }
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size) { m_minimumFontSize = size < 0 ? 0 : size; }
    // The font drawing uses now: the label's font, or a smaller size of it
    // that fits the width (never below the minimum, nor the label's own size).
    Font fittedFont() const;

    // One line: the whole text's width; more: wrapped within `size.width`.
    Size sizeThatFits(Size size) const override;
    // Where the text goes within `bounds`: full width, the height of the
    // lines that fit, centred vertically.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    // How many lines drawing shows now.
    int visibleLineCount() const;

    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    // Draws the text into `rect` (from textRectForBounds); subclasses may
    // inset it.
    virtual void drawTextInRect(gfx::DrawingContext& context, const Rect& rect);

private:
    Color currentTextColor() const;

    std::string m_text;
    Font m_font { Font::system(17) };
    Color m_textColor { Color::black() };
    Color m_highlightedTextColor;
    bool m_highlighted { false };
    bool m_enabled { true };
    TextAlignment m_alignment { TextAlignment::Left };
    int m_numberOfLines { 1 };
    LineBreakMode m_lineBreakMode { LineBreakMode::TruncateTail };
    Color m_shadowColor;
    Size m_shadowOffset { 0, -1 };
    bool m_adjustsFontSizeToFitWidth { false };
    double m_minimumFontSize { 0 };
};

} // namespace ui
