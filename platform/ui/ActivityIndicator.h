#pragma once
// The spinning wheel shown while something loads. Stopping hides it (unless
// told otherwise); starting shows it again. Main thread only.

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
public:
    // Sized for the style (37 points large, 20 otherwise), at the origin.
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);

    ActivityIndicatorStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorStyle style);
    // The spokes' colour; clear means the style's colour.
    const Color& color() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    static Size sizeForStyle(ActivityIndicatorStyle style);
    Size sizeThatFits(Size size) const override { return sizeForStyle(m_style); }
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    ActivityIndicatorStyle m_style;
    Color m_color;
    bool m_hidesWhenStopped { true };
    bool m_animating { false };
};

} // namespace ui
