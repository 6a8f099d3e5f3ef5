/*
 * Shows short messages that remove themselves. Calling show sizes and places the box once, adds it
 * to the key window, lists it and starts a timer; hide undoes this, whether called by the timer,
 * by a caller or by reset. The shared list holds the owning reference that keeps a toast alive
 * even without a window, while the timer holds only a weak one.
 */
#include "platform/ui/Toast.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kPaddingX = 10;
constexpr double kPaddingY = 8;

Font toastFont()
{
    return Font::system(14);
}

std::vector<std::shared_ptr<Toast>>& shownToasts()
{
    static std::vector<std::shared_ptr<Toast>> toasts;
    return toasts;
}

} // namespace

Toast::Toast(std::string text, ToastPosition position, double offset, double duration)
    : m_text(std::move(text))
    , m_position(position)
    , m_offset(offset)
    , m_duration(duration < 0 ? 0 : duration)
{
    // The view itself stays clear, because drawRect paints a translucent box whose rounded corners
    // let the content behind show.
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Toast::~Toast()
{
    platform::RunLoop::main().cancel(m_timer);
}

std::shared_ptr<Toast> Toast::show(std::string text, ToastPosition position, double offset, double duration)
{
    auto toast = std::make_shared<Toast>(std::move(text), position, offset, duration);
    Window* window = Window::keyWindow();
    toast->place(window ? window->bounds().size : Screen::main().bounds().size);
    if (window)
        window->addSubview(toast);
    shownToasts().push_back(toast);
    std::weak_ptr<View> weak = toast;
    toast->m_timer = platform::RunLoop::main().performAfterDelay(toast->m_duration, [weak] {
        if (auto shown = std::static_pointer_cast<Toast>(weak.lock())) {
            // The timer has already fired, so its id is cleared before hide would cancel it.
            shown->m_timer = 0;
            shown->hide();
        }
    });
    return toast;
}

void Toast::place(Size host)
{
    // For a 100 by 33 box in a 320 by 480 host with offset 70, x is 110; y is 70 for Top, 377 for
    // Bottom and 294 for Center.
    Size s = sizeThatFits({});
    double x = std::round((host.width - s.width) / 2);
    double y = m_offset;
    if (m_position == ToastPosition::Bottom)
        y = host.height - m_offset - s.height;
    else if (m_position == ToastPosition::Center)
        y = std::round((host.height - s.height) / 2) + m_offset;
    setFrame({ x, y, s.width, s.height });
}

void Toast::hide()
{
    // Leaving the superview and the list may release the last references, so this one keeps the
    // toast alive to the end.
    auto self = std::static_pointer_cast<Toast>(weak_from_this().lock());
    platform::RunLoop::main().cancel(std::exchange(m_timer, 0));
    removeFromSuperview();
    std::erase(shownToasts(), self);
}

std::vector<std::shared_ptr<Toast>> Toast::visibleToasts()
{
    return shownToasts();
}

void Toast::reset()
{
    // Walks a copy, since hide erases from the list itself.
    for (auto& toast : std::vector(shownToasts()))
        toast->hide();
}

Size Toast::sizeThatFits(Size) const
{
    Size text = gfx::TextLayout::measure(m_text, toastFont(), { kMaxTextWidth, 0 });
    return { text.width + 2 * kPaddingX, text.height + 2 * kPaddingY };
}

void Toast::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    context.fillRoundedRect(b, 6, Color::fromWhite(0, 0.75));
    context.drawText(m_text, b.insetBy(kPaddingX, kPaddingY), toastFont(), Color::white(), TextAlignment::Center);
}

} // namespace ui
