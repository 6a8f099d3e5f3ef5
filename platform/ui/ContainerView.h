#pragma once
// The view of a container screen (navigation or tab bar controller): a plain
// view that hands its layout to the container, so that children follow the
// container's size whatever their autoresizing. Main thread only.

#include <functional>

#include "platform/ui/View.h"

namespace ui {

class ContainerView : public View {
public:
    ContainerView(const Rect& frame, std::function<void()> layout);

    // The container clears it when it goes before its view.
    void setLayout(std::function<void()> layout) { m_layout = std::move(layout); }

    void layoutSubviews() override;

private:
    std::function<void()> m_layout;
};

} // namespace ui
