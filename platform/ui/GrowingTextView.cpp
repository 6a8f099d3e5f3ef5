/*
 * Keeps a text view's height in step with its text. Each text change counts the laid-out lines,
 * clamps them between the two limits and turns the result into a height; only a height that
 * differs is announced to the delegate and then set. The limit setters keep the minimum at one or
 * more and never above the maximum.
 */
#include "platform/ui/GrowingTextView.h"

#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

GrowingTextView::GrowingTextView(const Rect& frame)
    : TextView(frame)
{
}

void GrowingTextView::setMinNumberOfLines(int lines)
{
    m_minLines = std::max(1, lines);
    m_maxLines = std::max(m_maxLines, m_minLines);
}

void GrowingTextView::setMaxNumberOfLines(int lines)
{
    m_maxLines = std::max(1, lines);
    m_minLines = std::min(m_minLines, m_maxLines);
}

double GrowingTextView::heightForLines(int lines) const
{
    // The same whole lines and insets the text view's content is made of.
    const EdgeInsets inset = contentInset();
    return lines * std::ceil(font().lineHeight()) + 2 * kTextInset + inset.top + inset.bottom;
}

int GrowingTextView::lineCount() const
{
    const EdgeInsets inset = contentInset();
    const double width = std::max(0.0, bounds().width() - 2 * kTextInset - inset.left - inset.right);
    gfx::TextLayout layout(text(), font(), { width, 0 });
    return std::max(1, layout.lineCount());
}

void GrowingTextView::textDidChange()
{
    const int lines = lineCount();
    const double height = heightForLines(std::clamp(lines, m_minLines, m_maxLines));
    if (std::abs(height - frame().height()) > 0.01) {
        if (m_growingDelegate)
            m_growingDelegate->growingTextViewWillChangeHeight(*this, height);
        Rect resized = frame();
        resized.size.height = height;
        setFrame(resized);
    }
    // Past the last line that fits, the newest text stays in sight.
    const double hiddenBelow = heightForLines(lines) - bounds().height();
    // The frame is already resized here, so the insets cancel out: five lines with a limit of
    // three scroll by two line heights.
    setContentOffset({ 0, lines > m_maxLines ? std::max(0.0, hiddenBelow) : 0 });
}

} // namespace ui
