/*
 * Runs the layout function given by its container, and does nothing once that function has been
 * cleared.
 */
#include "platform/ui/ContainerView.h"

namespace ui {

ContainerView::ContainerView(const Rect& frame, std::function<void()> layout)
    : View(frame)
    , m_layout(std::move(layout))
{
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

void ContainerView::layoutSubviews()
{
    if (m_layout)
        m_layout();
}

} // namespace ui
