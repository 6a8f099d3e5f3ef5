#pragma once
// An on/off switch: a tap flips it and sends ValueChanged; setting it in code
// sends nothing. Main thread only.

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
public:
    static constexpr Size kSize { 79, 27 };

    // The switch keeps its own size; only the frame's origin is used.
    explicit Switch(const Rect& frame = {});

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    const Color& onTintColor() const { return m_onTint; }
    void setOnTintColor(const Color& color) { m_onTint = color; }

    Size sizeThatFits(Size) const override { return kSize; }
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    void endTracking(const Touch& touch, const Event& event) override;

private:
    bool m_on { false };
    Color m_onTint { Color::fromRGB255(0, 127, 234) };
};

} // namespace ui
