#pragma once
// A row of segments with titles or images, one of them selected. A tap on an
// enabled segment selects it and sends ValueChanged (a momentary control sends
// it and selects nothing); selecting in code sends nothing. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

enum class SegmentedControlStyle { Plain, Bordered, Bar, Bezeled };

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const std::vector<std::string>& titles = {}, const Rect& frame = {});

    std::size_t numberOfSegments() const { return m_segments.size(); }
    // An index past the end appends.
    void insertSegment(std::string title, std::size_t index);
    void insertSegment(std::shared_ptr<Image> image, std::size_t index);
    void removeSegment(std::size_t index);
    void removeAllSegments();

    void setTitle(std::string title, std::size_t index);
    std::string titleForSegment(std::size_t index) const;
    void setImage(std::shared_ptr<Image> image, std::size_t index);
    std::shared_ptr<Image> imageForSegment(std::size_t index) const;
    // 0 shares the width left over equally.
    void setWidth(double width, std::size_t index);
    double widthForSegment(std::size_t index) const;
    void setSegmentEnabled(bool enabled, std::size_t index);
    bool isSegmentEnabled(std::size_t index) const;

    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    SegmentedControlStyle style() const { return m_style; }
    void setStyle(SegmentedControlStyle style) { m_style = style; }
    const Color& tintColor() const { return m_tint; }
    void setTintColor(const Color& color) { m_tint = color; }

    Rect rectForSegment(std::size_t index) const;
    // The segment under `point` (this control's coordinates), or kNoSegment.
    int segmentAtPoint(Point point) const;

    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    void endTracking(const Touch& touch, const Event& event) override;

private:
    struct Segment {
        std::string title;
        std::shared_ptr<Image> image;
        double width { 0 };
        bool enabled { true };
    };

    std::vector<Segment> m_segments;
    int m_selected { kNoSegment };
    bool m_momentary { false };
    SegmentedControlStyle m_style { SegmentedControlStyle::Plain };
    Color m_tint { Color::fromRGB255(90, 120, 160) };
};

} // namespace ui
