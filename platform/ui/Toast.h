#pragma once
// A short text in a dark rounded box over the key window, centred across it,
// a given distance from the top or the bottom edge, that vanishes by itself
// after its duration on the main run loop's clock. Shown toasts are listed
// (oldest first) and keep themselves alive. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

enum class ToastPosition { Top, Bottom, Center };

class Toast : public View {
public:
    static constexpr double kDefaultDuration = 1.5;
    static constexpr double kMaxTextWidth = 260;

    // Top: the box's top edge `offset` points below the top of the window;
    // Bottom: its bottom edge `offset` points above the bottom; Center: the
    // middle, moved down by `offset`.
    static std::shared_ptr<Toast> show(std::string text, ToastPosition position = ToastPosition::Top,
        double offset = 70, double duration = kDefaultDuration);

    Toast(std::string text, ToastPosition position, double offset, double duration);
    ~Toast() override;

    const std::string& text() const { return m_text; }
    ToastPosition position() const { return m_position; }
    double offset() const { return m_offset; }
    double duration() const { return m_duration; }
    bool isShown() const { return m_timer != 0; }
    // Takes the toast away at once.
    void hide();

    static std::vector<std::shared_ptr<Toast>> visibleToasts();
    // Takes every toast away (test isolation).
    static void reset();

    Size sizeThatFits(Size size) const override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    void place(Size host);

    std::string m_text;
    ToastPosition m_position;
    double m_offset;
    double m_duration;
    platform::TimerId m_timer { 0 };
};

} // namespace ui
