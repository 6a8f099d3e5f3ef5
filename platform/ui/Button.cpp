/*
 * Keeps title, colours and images in maps keyed by control state and copies the values for the
 * current state into a label and an image view. Setters and state changes go through refresh(),
 * which updates both subviews and then lays them out. Layout places image and title as one pair
 * inside the content rectangle, and only then shifts each by its own insets. The background is not
 * a subview but is painted in drawRect().
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace ui {
namespace {

// Moves and sizes `r` within its room by the insets, as the alignment says.
Rect applyInsets(Rect r, const EdgeInsets& in, ContentHorizontalAlignment h, ContentVerticalAlignment v)
{
    // Centred content moves by half the difference of the insets: left 10 and right 0 shift it by
    // 5, equal insets not at all. Only Fill changes the size, which stops at 0 when the insets
    // exceed it.
    switch (h) {
    case ContentHorizontalAlignment::Center:
        r.origin.x += (in.left - in.right) / 2;
        break;
    case ContentHorizontalAlignment::Left:
        r.origin.x += in.left;
        break;
    case ContentHorizontalAlignment::Right:
        r.origin.x -= in.right;
        break;
    case ContentHorizontalAlignment::Fill:
        r.origin.x += in.left;
        r.size.width = std::max(0.0, r.size.width - in.left - in.right);
        break;
    }
    switch (v) {
    case ContentVerticalAlignment::Center:
        r.origin.y += (in.top - in.bottom) / 2;
        break;
    case ContentVerticalAlignment::Top:
        r.origin.y += in.top;
        break;
    case ContentVerticalAlignment::Bottom:
        r.origin.y -= in.bottom;
        break;
    case ContentVerticalAlignment::Fill:
        r.origin.y += in.top;
        r.size.height = std::max(0.0, r.size.height - in.top - in.bottom);
        break;
    }
    return r;
}

double alignedY(ContentVerticalAlignment v, const Rect& content, double height)
{
    switch (v) {
    // Fill starts at the top like Top; placePair() has already stretched the title to the full
    // height, while an image keeps its own height.
    case ContentVerticalAlignment::Top:
    case ContentVerticalAlignment::Fill:
        return content.minY();
    case ContentVerticalAlignment::Bottom:
        return content.maxY() - height;
    case ContentVerticalAlignment::Center:
        break;
    }
    // For content from 0 to 44 and a height of 20, this gives 22 - 10 = 12.
    return content.midY() - height / 2;
}

} // namespace

Button::Button(ButtonType type, const Rect& frame)
    : Control(frame)
    , m_type(type)
    , m_imageView(std::make_shared<ImageView>())
    , m_titleLabel(std::make_shared<Label>())
{
    m_titleLabel->setFont(Font::boldSystem(15));
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    m_titleLabel->setBackgroundColor(Color::clear());
    if (type == ButtonType::RoundedRect) {
        m_titleColors[Normal] = Color::fromRGB255(50, 79, 133);
        m_titleColors[Highlighted] = Color::white();
    } else {
        m_titleColors[Normal] = Color::white();
    }
    // Image first, then title, so the title lies above the image where they overlap.
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    // Inside the constructor the virtual layout calls reach Button's own versions; a subclass's
    // overrides take effect from the next layout on.
    refresh();
}

// Tries the exact state, then Normal, then the fallback. A stored null or empty value counts as
// found, so setting a null image for one state hides the normal image in that state.
template <class T> T Button::lookup(const PerState<T>& values, unsigned state, T fallback)
{
    if (auto it = values.find(state); it != values.end())
        return it->second;
    if (auto it = values.find(Normal); it != values.end())
        return it->second;
    return fallback;
}

void Button::setTitle(std::string title, unsigned state)
{
    m_titles[state] = std::move(title);
    refresh();
}

std::string Button::titleForState(unsigned state) const
{
    return lookup(m_titles, state, std::string());
}

void Button::setTitleColor(const Color& color, unsigned state)
{
    m_titleColors[state] = color;
    refresh();
}

Color Button::titleColorForState(unsigned state) const
{
    return lookup(m_titleColors, state, Color::white());
}

void Button::setTitleShadowColor(const Color& color, unsigned state)
{
    m_shadowColors[state] = color;
    refresh();
}

Color Button::titleShadowColorForState(unsigned state) const
{
    return lookup(m_shadowColors, state, Color::clear());
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state)
{
    m_images[state] = std::move(image);
    refresh();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const
{
    return lookup(m_images, state, std::shared_ptr<Image>());
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    m_backgrounds[state] = std::move(image);
    refresh();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const
{
    return lookup(m_backgrounds, state, std::shared_ptr<Image>());
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    m_contentInsets = insets;
    refresh();
}

// Title and image insets move their own part after the pair is placed, so changing one leaves the
// other part where it was.
void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleInsets = insets;
    refresh();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageInsets = insets;
    refresh();
}

// The subviews hold copies of the per-state values, so these must be fetched again for the new
// state.
void Button::stateDidChange()
{
    refresh();
}

void Button::refresh()
{
    unsigned s = state();
    m_titleLabel->setText(titleForState(s));
    m_titleLabel->setTextColor(titleColorForState(s));
    m_titleLabel->setShadowColor(titleShadowColorForState(s));
    m_titleLabel->setHidden(m_titleLabel->text().empty());
    m_imageView->setImage(imageForState(s));
    m_imageView->setHidden(!m_imageView->image() || m_imageView->image()->isEmpty());
    // Must come last: the title is measured from the label's text, which was set above.
    layoutSubviews();
}

Size Button::titleSize(double maxWidth) const
{
    const Label& label = *m_titleLabel;
    if (label.text().empty())
        return {};
    int lines = label.numberOfLines();
    // A single line is measured with width 0 instead of maxWidth, and the result is cut to
    // maxWidth below. A negative maxWidth gives width 0.
    Size size = gfx::TextLayout::measure(
        label.text(), label.font(), { lines == 1 ? 0 : maxWidth, 0 }, label.lineBreakMode(), lines);
    size.width = std::min(size.width, std::max(0.0, maxWidth));
    return size;
}

Size Button::imageSize() const
{
    auto image = currentImage();
    return image ? image->size() : Size {};
}

Rect Button::contentRectForBounds(const Rect& bounds) const
{
    return bounds.inset(m_contentInsets);
}

void Button::placePair(const Rect& content, Rect& image, Rect& title) const
{
    Size i = imageSize();
    i.width = std::min(i.width, content.width());
    i.height = std::min(i.height, std::max(0.0, content.height()));
    // The image takes its width first and the title gets what remains.
    Size t = titleSize(content.width() - i.width);
    auto h = contentHorizontalAlignment();
    auto v = contentVerticalAlignment();
    double pair = i.width + t.width;
    // With content from 0 to 100, an image 20 wide and a title 50 wide, the pair is 70: centred it
    // starts at 15 and the title at 35; right-aligned it starts at 30.
    double x = content.midX() - pair / 2;
    if (h == ContentHorizontalAlignment::Left || h == ContentHorizontalAlignment::Fill)
        x = content.minX();
    else if (h == ContentHorizontalAlignment::Right)
        x = content.maxX() - pair;
    // The title takes all the width the image leaves, 80 in the same example.
    if (h == ContentHorizontalAlignment::Fill)
        t.width = std::max(0.0, content.width() - i.width);
    if (v == ContentVerticalAlignment::Fill)
        t.height = content.height();
    image = { x, alignedY(v, content, i.height), i.width, i.height };
    title = { x + i.width, alignedY(v, content, t.height), t.width, t.height };
}

Rect Button::titleRectForContentRect(const Rect& content) const
{
    // The whole pair is computed and one half dropped, so an overridden image rectangle does not
    // move the title, nor the reverse.
    Rect image, title;
    placePair(content, image, title);
    return applyInsets(title, m_titleInsets, contentHorizontalAlignment(), contentVerticalAlignment());
}

Rect Button::imageRectForContentRect(const Rect& content) const
{
    Rect image, title;
    placePair(content, image, title);
    return applyInsets(image, m_imageInsets, contentHorizontalAlignment(), contentVerticalAlignment());
}

Size Button::sizeThatFits(Size) const
{
    // The suggested size is ignored, and image and title insets are not counted. An image of 20, a
    // title of 50 and content insets of 5 on each side need 80; a background 100 wide raises that
    // to 100.
    Size i = imageSize();
    // A width so large that it does not limit the title in practice.
    Size t = titleSize(1e6);
    Size size { i.width + t.width + m_contentInsets.left + m_contentInsets.right,
        std::max(i.height, t.height) + m_contentInsets.top + m_contentInsets.bottom };
    if (auto background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    return size;
}

void Button::layoutSubviews()
{
    // Both rectangles come from virtual methods, so a subclass can rearrange the parts without
    // replacing this method.
    Rect content = contentRectForBounds(bounds());
    m_imageView->setFrame(imageRectForContentRect(content));
    m_titleLabel->setFrame(titleRectForContentRect(content));
}

void Button::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    // A background image replaces the rounded shape entirely. Without one, only RoundedRect paints
    // anything here.
    if (auto background = currentBackgroundImage()) {
        background->draw(context, b);
        return;
    }
    if (m_type == ButtonType::RoundedRect) {
        Color fill = isHighlighted() ? Color::fromRGB255(5, 140, 245) : Color::white();
        context.fillRoundedRect(b.insetBy(0.5, 0.5), 9, fill);
        context.strokeRect(b, 9, 1, Color::fromWhite(0.55));
    }
}

} // namespace ui
