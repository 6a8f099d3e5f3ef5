/*
 * Picks one image, the current animation frame or a still one, and draws it in the rectangle the
 * content mode gives. A repeating run loop timer moves the frame index on; a non-zero timer id is
 * what marks the view as animating, so every stop must clear it.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace ui {

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : ImageView(Rect { { 0, 0 }, image ? image->size() : Size {} })
{
    m_image = std::move(image);
}

ImageView::~ImageView()
{
    stopAnimating();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images)
{
    // Stopped before the frames change, so advanceFrame never takes a remainder by an empty list.
    stopAnimating();
    m_frames = std::move(images);
}

double ImageView::animationDuration() const
{
    if (m_animationDuration > 0)
        return m_animationDuration;
    // Twelve frames last 0.4 seconds by default.
    return m_frames.size() / 30.0;
}

void ImageView::startAnimating()
{
    if (m_frames.empty() || isAnimating())
        return;
    m_frameIndex = 0;
    // Frame 0 shows at once and counts as shown: three frames repeated twice stop on the tick that
    // ends the sixth showing's interval.
    m_framesShown = 1;
    std::weak_ptr<View> weak = weak_from_this();
    double interval = animationDuration() / m_frames.size();
    m_timer = platform::RunLoop::main().scheduleTimer(
        interval,
        [weak] {
            if (auto self = std::static_pointer_cast<ImageView>(weak.lock()))
                self->advanceFrame();
        },
        true);
}

void ImageView::advanceFrame()
{
    if (m_repeatCount > 0 && m_framesShown >= m_frames.size() * std::size_t(m_repeatCount)) {
        stopAnimating();
        return;
    }
    m_frameIndex = (m_frameIndex + 1) % m_frames.size();
    ++m_framesShown;
}

void ImageView::stopAnimating()
{
    if (m_timer)
        platform::RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

std::shared_ptr<Image> ImageView::displayedImage() const
{
    if (isAnimating() && m_frameIndex < m_frames.size())
        return m_frames[m_frameIndex];
    if (m_highlighted && m_highlightedImage)
        return m_highlightedImage;
    return m_image;
}

Rect ImageView::contentRect(ContentMode mode, Size image, const Rect& b)
{
    if (image.isEmpty())
        return {};
    double w = image.width, h = image.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200 by 100 image in a 100 by 100 box has scales 0.5 and 1: fit takes 0.5 and gives 100
        // by 50 at y 25, fill takes 1 and gives 200 by 100 at x -50.
        double sx = b.width() / w, sy = b.height() / h;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        w *= s;
        h *= s;
        return { b.midX() - w / 2, b.midY() - h / 2, w, h };
    }
    default:
        break;
    }
    // The other modes keep the image's size; an axis the mode does not name stays centred, so Top
    // is centred across.
    double x = b.midX() - w / 2, y = b.midY() - h / 2;
    if (mode == ContentMode::Left || mode == ContentMode::TopLeft || mode == ContentMode::BottomLeft)
        x = b.minX();
    if (mode == ContentMode::Right || mode == ContentMode::TopRight || mode == ContentMode::BottomRight)
        x = b.maxX() - w;
    if (mode == ContentMode::Top || mode == ContentMode::TopLeft || mode == ContentMode::TopRight)
        y = b.minY();
    if (mode == ContentMode::Bottom || mode == ContentMode::BottomLeft || mode == ContentMode::BottomRight)
        y = b.maxY() - h;
    return { x, y, w, h };
}

Size ImageView::sizeThatFits(Size) const
{
    auto image = displayedImage();
    return image ? image->size() : Size {};
}

void ImageView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    if (auto image = displayedImage())
        image->draw(context, contentRect(contentMode(), image->size(), bounds()));
}

} // namespace ui
