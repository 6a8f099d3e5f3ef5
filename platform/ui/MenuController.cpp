/*
 * Shows a callout of action buttons beside a target rectangle and runs the handler of the chosen
 * one. setMenuVisible filters the items through offered, which asks the first responder about each
 * action; show then builds an EditMenuView with one Button per item and adds it to the target's
 * window. A tap comes back through chooseItem, which filters again, closes the callout and calls
 * the handler. The items, the target and a first responder must be in place before setMenuVisible,
 * or the menu stays closed.
 */
#include "platform/ui/MenuController.h"

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {
namespace {

constexpr double kCornerRadius = 7;
// A square standing on its corner reaches as far sideways as it does outwards, so the half width
// equals the height.
constexpr double kArrowHalfWidth = MenuController::kArrowHeight;
constexpr double kScreenMargin = 4;
// The status bar's band: a callout does not go under it.
constexpr double kTopLimit = 20;

const Font& itemFont()
{
    static const Font font = Font::boldSystem(14);
    return font;
}

Color calloutColor()
{
    return Color::fromWhite(0.1);
}

// The callout: a rounded body with the item buttons and an arrow at the
// target. Its frame holds both.
class EditMenuView : public View {
public:
    EditMenuView(const Rect& frame, bool arrowDown, double arrowX)
        : View(frame)
        , m_arrowDown(arrowDown)
        , m_arrowX(arrowX)
    {
        setBackgroundColor(Color::clear());
    }

    Rect body() const
    {
        const Rect b = bounds();
        return m_arrowDown ? Rect { 0, 0, b.width(), MenuController::kBodyHeight }
                           : Rect { 0, MenuController::kArrowHeight, b.width(), MenuController::kBodyHeight };
    }

    void drawRect(gfx::DrawingContext& context, const Rect&) override
    {
        const Rect box = body();
        context.fillRoundedRect(box, kCornerRadius, calloutColor());
        // The arrow: a square turned by 45 degrees on the body's edge, the
        // half outside the body showing as a triangle.
        const double base = m_arrowDown ? box.maxY() : box.minY();
        // The diagonal is side times the root of 2, twice the arrow height, so exactly one arrow
        // height sticks out of the body.
        const double side = MenuController::kArrowHeight * std::sqrt(2.0);
        context.save();
        context.translate(m_arrowX, base);
        context.rotate(std::numbers::pi / 4);
        context.fillRect({ -side / 2, -side / 2, side, side }, calloutColor());
        context.restore();
        // Hairlines between the items.
        for (std::size_t i = 1; i < subviews().size(); ++i) {
            // The subviews are the buttons in left-to-right order, so each left edge after the
            // first is a boundary between two items.
            const double x = subviews()[i]->frame().minX();
            context.strokeLine({ x, box.minY() + 6 }, { x, box.maxY() - 6 }, 1, Color::fromWhite(1, 0.35));
        }
    }

private:
    bool m_arrowDown;
    double m_arrowX;
};

} // namespace

MenuController& MenuController::sharedMenuController()
{
    static MenuController menu;
    return menu;
}

void MenuController::setTargetRectInView(const Rect& rect, const std::shared_ptr<View>& view)
{
    m_targetRect = rect;
    m_targetView = view;
}

// The pointers lead into m_items and hold only until the items change. Without a first responder
// nothing is offered.
std::vector<const MenuItem*> MenuController::offered() const
{
    std::vector<const MenuItem*> out;
    const Responder* responder = Responder::firstResponder();
    if (!responder)
        return out;
    for (const MenuItem& item : m_items)
        if (responder->canPerformAction(item.action))
            out.push_back(&item);
    return out;
}

void MenuController::setMenuVisible(bool visible, bool animated)
{
    m_animated = animated;
    const auto items = offered();
    m_visible = visible && !m_targetView.expired() && !items.empty();
    if (m_visible)
        show(items);
    else
        hide();
}

void MenuController::show(const std::vector<const MenuItem*>& items)
{
    // Takes down an earlier callout first, so showing twice never leaves two in the window.
    hide();
    auto target = m_targetView.lock();
    // A target outside any window has nowhere to be drawn.
    Window* window = target ? target->window() : nullptr;
    if (!window)
        return;
    const Rect aim = target->convertRectToView(m_targetRect, window);
    std::vector<double> widths;
    double width = 0;
    for (const MenuItem* item : items) {
        widths.push_back(std::ceil(gfx::TextLayout::measure(item->title, itemFont()).width) + 2 * kItemPadding);
        width += widths.back();
    }
    const Rect area = window->bounds();
    width = std::min(width, area.width() - 2 * kScreenMargin);
    const double height = kBodyHeight + kArrowHeight;
    // Above the target as the phone prefers; below when the top has no room
    // or the caller asked for an arrow pointing up.
    bool above = m_arrow != MenuArrowDirection::Up;
    // With a callout 40 high, a target at y 50 would put its top at 10, above the limit of 20, so
    // it goes below the target instead.
    if (above && aim.minY() - height < kTopLimit)
        above = false;
    // Centred on the target, then pushed inside the margins: in a window 320 wide, a callout 100
    // wide for a target centred at 30 would start at -20 and is moved to 4. The max keeps the
    // upper bound from falling under the lower one, which std::clamp requires.
    const double x = std::clamp(aim.midX() - width / 2, kScreenMargin, std::max(kScreenMargin, area.width() - kScreenMargin - width));
    const double y = above ? aim.minY() - height : aim.maxY();
    // The arrow still points at the target after the callout was moved (30 - 4 = 26 in that case),
    // but stays clear of the rounded corners.
    const double arrowX = std::clamp(aim.midX() - x, kCornerRadius + kArrowHalfWidth, width - kCornerRadius - kArrowHalfWidth);
    auto view = std::make_shared<EditMenuView>(Rect { x, y, width, height }, above, arrowX);
    const Rect body = view->body();
    double left = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // When the width was capped, the button crossing the right edge is cut off there.
        auto button = std::make_shared<Button>(Rect { left, body.minY(), std::min(widths[i], width - left), body.height() });
        button->setTitle(items[i]->title, Normal);
        button->setTitleColor(Color::white(), Normal);
        button->setTitleColor(Color::fromWhite(0.7), Highlighted);
        button->titleLabel().setFont(itemFont());
        // The button carries a position, not an item pointer; chooseItem looks it up in a fresh
        // offered() list.
        const int index = static_cast<int>(i);
        button->addTarget(this, TouchUpInside, [index](Control&, ControlEvent) {
            MenuController::sharedMenuController().chooseItem(index);
        });
        view->addSubview(button);
        left += widths[i];
    }
    m_view = view;
    m_shownArrow = above ? MenuArrowDirection::Down : MenuArrowDirection::Up;
    window->addSubview(view);
}

void MenuController::hide()
{
    // Moving out empties m_view before the view is removed, so a repeated hide finds nothing to
    // remove.
    if (auto view = std::move(m_view))
        view->removeFromSuperview();
    m_shownArrow = MenuArrowDirection::Default;
}

void MenuController::touchBegan(const View* hit)
{
    if (!m_visible)
        return;
    // Touches on the callout or its buttons leave it up, so that the button can still get its
    // touch up; a touch elsewhere, or on no view, closes it.
    if (hit && m_view && (hit == m_view.get() || hit->isDescendantOf(m_view.get())))
        return;
    m_visible = false;
    hide();
}

std::vector<std::string> MenuController::offeredTitles() const
{
    std::vector<std::string> titles;
    for (const MenuItem* item : offered())
        titles.push_back(item->title);
    return titles;
}

bool MenuController::chooseItem(int index)
{
    if (!m_visible)
        return false;
    const auto items = offered();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return false;
    // The handler may set new items: keep it alive past that.
    const std::function<void()> handler = items[index]->handler;
    // Closed before the handler runs, so a menu the handler opens again is not hidden afterwards.
    m_visible = false;
    hide();
    if (handler)
        handler();
    return true;
}

// The one instance lives as long as the program, so items, target and arrow direction would
// otherwise carry over to the next user of the menu.
void MenuController::reset()
{
    m_items.clear();
    m_targetRect = {};
    m_targetView.reset();
    m_arrow = MenuArrowDirection::Default;
    m_visible = false;
    m_animated = false;
    hide();
}

} // namespace ui
