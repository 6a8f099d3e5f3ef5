/*
 * Keeps a row of segments with the index of the selected one, and turns a finished touch into a
 * selection and a ValueChanged action. Segment rectangles are not stored: rectForSegment() works
 * them out from the bounds and widths on each call, and hit testing and drawing both use it, so
 * taps land where the segments are painted. Inserting and removing shift the selected index so
 * that it stays with the same segment. The selected index is kNoSegment or a valid position.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace ui {

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles, const Rect& frame)
    : Control(frame)
{
    for (const auto& title : titles)
        m_segments.push_back({ title, nullptr });
    setOpaque(false);
}

void SegmentedControl::insertSegment(std::string title, std::size_t index)
{
    // An index past the end is brought back to the end: 9 in a row of three becomes 3.
    index = std::min(index, m_segments.size());
    m_segments.insert(m_segments.begin() + std::ptrdiff_t(index), Segment { std::move(title), nullptr });
    // With segment 1 selected, inserting at 1 moves the selection to 2, while inserting at 2
    // leaves it alone. kNoSegment is below every index and so stays as it is.
    if (m_selected >= int(index))
        ++m_selected;
}

void SegmentedControl::insertSegment(std::shared_ptr<Image> image, std::size_t index)
{
    insertSegment(std::string(), index);
    // The row has grown by one, so its last index is where a clamped insertion went. Index 9 in a
    // row of three was inserted at 3, and the minimum of 9 and 3 finds it again.
    m_segments[std::min(index, m_segments.size() - 1)].image = std::move(image);
}

void SegmentedControl::removeSegment(std::size_t index)
{
    if (index >= m_segments.size())
        return;
    m_segments.erase(m_segments.begin() + std::ptrdiff_t(index));
    // Removing the selected segment leaves none selected; no neighbour takes over. Removing an
    // earlier one moves the index down by one.
    if (m_selected == int(index))
        m_selected = kNoSegment;
    else if (m_selected > int(index))
        --m_selected;
}

void SegmentedControl::removeAllSegments()
{
    m_segments.clear();
    m_selected = kNoSegment;
}

void SegmentedControl::setTitle(std::string title, std::size_t index)
{
    if (index < m_segments.size())
        m_segments[index].title = std::move(title);
}

std::string SegmentedControl::titleForSegment(std::size_t index) const
{
    return index < m_segments.size() ? m_segments[index].title : std::string();
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, std::size_t index)
{
    if (index < m_segments.size())
        m_segments[index].image = std::move(image);
}

std::shared_ptr<Image> SegmentedControl::imageForSegment(std::size_t index) const
{
    return index < m_segments.size() ? m_segments[index].image : nullptr;
}

void SegmentedControl::setWidth(double width, std::size_t index)
{
    // A negative width becomes 0, which makes the segment share the leftover width.
    if (index < m_segments.size())
        m_segments[index].width = std::max(0.0, width);
}

double SegmentedControl::widthForSegment(std::size_t index) const
{
    return index < m_segments.size() ? m_segments[index].width : 0;
}

void SegmentedControl::setSegmentEnabled(bool enabled, std::size_t index)
{
    if (index < m_segments.size())
        m_segments[index].enabled = enabled;
}

bool SegmentedControl::isSegmentEnabled(std::size_t index) const
{
    return index < m_segments.size() && m_segments[index].enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    m_selected = index >= 0 && index < int(m_segments.size()) ? index : kNoSegment;
}

Rect SegmentedControl::rectForSegment(std::size_t index) const
{
    if (index >= m_segments.size())
        return {};
    double fixed = 0;
    int automatic = 0;
    for (const auto& s : m_segments) {
        fixed += s.width;
        automatic += s.width == 0;
    }
    // In a control 300 wide with widths 60, 0 and 0, each automatic segment gets 120 and the last
    // one starts at 180. Fixed widths that fill the control leave a share of 0, and the test
    // avoids dividing by zero when all widths are fixed.
    double share = automatic ? std::max(0.0, bounds().width() - fixed) / automatic : 0;
    double x = bounds().minX();
    for (std::size_t i = 0; i < index; ++i)
        x += m_segments[i].width ? m_segments[i].width : share;
    double w = m_segments[index].width ? m_segments[index].width : share;
    return { x, bounds().minY(), w, bounds().height() };
}

int SegmentedControl::segmentAtPoint(Point point) const
{
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        if (rectForSegment(i).contains(point))
            return int(i);
    }
    return kNoSegment;
}

void SegmentedControl::endTracking(const Touch& touch, const Event&)
{
    // The place where the touch ends decides, so a finger may slide to another segment before
    // lifting.
    int index = segmentAtPoint(touch.locationInView(this));
    if (index == kNoSegment || !m_segments[std::size_t(index)].enabled)
        return;
    if (m_momentary) {
        // The index is set just while the actions run, so that handlers can read which segment was
        // tapped.
        m_selected = index;
        sendActionsForControlEvents(ValueChanged);
        m_selected = kNoSegment;
    } else if (index != m_selected) {
        // Stored before sending, so handlers read the new index. Tapping the segment already
        // selected sends nothing.
        m_selected = index;
        sendActionsForControlEvents(ValueChanged);
    }
}

void SegmentedControl::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    context.fillRoundedRect(b, 5, Color::white());
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        Rect r = rectForSegment(i);
        const Segment& s = m_segments[i];
        bool selected = int(i) == m_selected;
        if (selected)
            context.fillRect(r, m_tint);
        if (i > 0)
            context.strokeLine({ r.minX(), r.minY() }, { r.minX(), r.maxY() }, 1, m_tint);
        Color ink = selected ? Color::white() : m_tint;
        if (!s.enabled || !isEnabled())
            ink = ink.withAlpha(0.4);
        // An image takes the place of the title and is centred at its own size, without scaling.
        if (s.image && !s.image->isEmpty()) {
            Size size = s.image->size();
            s.image->draw(context, { r.midX() - size.width / 2, r.midY() - size.height / 2, size.width, size.height });
        } else if (!s.title.empty()) {
            Font font = Font::boldSystem(13);
            gfx::TextLayout layout(s.title, font, { r.width() - 4, 0 }, LineBreakMode::TruncateTail, 1);
            Size size = layout.size();
            layout.draw(context, { r.minX() + 2, r.midY() - size.height / 2, r.width() - 4, size.height }, ink,
                TextAlignment::Center);
        }
    }
    // The border comes last so that the fill of a selected segment does not cover it.
    context.strokeRect(b, 5, 1, m_tint);
}

} // namespace ui
