#pragma once
// Shows an image laid out by the content mode, or cycles through frames on
// the run loop's clock. Takes no touches by default, and like the phone's
// layer content its picture may spill over its bounds unless it clips.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
public:
    explicit ImageView(const Rect& frame = {});
    // Sized to the image, at the origin.
    explicit ImageView(std::shared_ptr<Image> image);
    ~ImageView() override;

    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    const std::shared_ptr<Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<Image> image) { m_highlightedImage = std::move(image); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    // Frame animation: the images in turn, all of them every
    // `animationDuration` seconds (default 1/30 s per frame), `repeatCount`
    // times (0 for ever).
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return m_frames; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
    double animationDuration() const;
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    int animationRepeatCount() const { return m_repeatCount; }
    void setAnimationRepeatCount(int count) { m_repeatCount = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer != 0; }

    // What is shown now: the current frame while animating, else the
    // (highlighted) image; may be null.
    std::shared_ptr<Image> displayedImage() const;

    // Where an image of `imageSize` goes in `bounds` under `mode`.
    static Rect contentRect(ContentMode mode, Size imageSize, const Rect& bounds);

    Size sizeThatFits(Size size) const override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    bool drawsOutsideBounds() const override { return true; }

private:
    void advanceFrame();

    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_highlightedImage;
    bool m_highlighted { false };
    std::vector<std::shared_ptr<Image>> m_frames;
    double m_animationDuration { 0 };
    int m_repeatCount { 0 };
    std::size_t m_frameIndex { 0 };
    std::size_t m_framesShown { 0 };
    platform::TimerId m_timer { 0 };
};

} // namespace ui
