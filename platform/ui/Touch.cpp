/*
 * Keeps a finger's current and previous place in the root view's coordinates and converts them
 * when asked, so an answer reflects where the asked view lies at that moment, not when the finger
 * moved.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Touch::Touch(View& root, Point location, int tapCount, double timestamp)
    : m_root(root.weak_from_this())
    , m_location(location)
    , m_previousLocation(location)
    , m_tapCount(tapCount)
    , m_timestamp(timestamp)
{
}

Point Touch::convert(Point rootPoint, const View* view) const
{
    auto root = m_root.lock();
    if (!view || !root)
        return rootPoint;
    return view->convertPointFromView(rootPoint, root.get());
}

Point Touch::locationInView(const View* view) const
{
    return convert(m_location, view);
}

Point Touch::previousLocationInView(const View* view) const
{
    return convert(m_previousLocation, view);
}

void Touch::moveTo(Point location, double timestamp)
{
    // Saved before m_location is overwritten, or both would hold the new place.
    m_previousLocation = m_location;
    m_location = location;
    m_timestamp = timestamp;
}

} // namespace ui
