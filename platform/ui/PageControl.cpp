/*
 * Shows one dot per page, each an image view among the control's subviews, and lets a touch step
 * to the next or previous page. m_current is the chosen page and m_displayed the lit one; they
 * differ only after a touch while updates are deferred. Changes to either end in updateDots.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

std::shared_ptr<Image> dotImage(double alpha)
{
    auto context
        = gfx::DrawingContext::createBitmap({ PageControl::kDotSize, PageControl::kDotSize }, Screen::main().scale());
    context->fillEllipse({ 0, 0, PageControl::kDotSize, PageControl::kDotSize }, Color::white().withAlpha(alpha));
    return context->makeImage();
}

} // namespace

PageControl::PageControl(const Rect& frame)
    : Control(frame)
{
}

// Adds or removes dots at the end until there is one per page; a negative count means none. The
// current page is pulled into range: page 4 becomes 2 when 3 pages remain, and 0 when none do.
void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    while (int(subviews().size()) < m_pages)
        addSubview(std::make_shared<ImageView>(Rect { 0, 0, kDotSize, kDotSize }));
    while (int(subviews().size()) > m_pages)
        subviews().back()->removeFromSuperview();
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    m_displayed = m_current;
    updateDots();
    setNeedsLayout();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    m_displayed = m_current;
    updateDots();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    updateDots();
}

void PageControl::updateCurrentPageDisplay()
{
    m_displayed = m_current;
    updateDots();
}

Size PageControl::sizeForNumberOfPages(int pages) const
{
    if (pages <= 0)
        return { 0, 36 };
    // Leaves a gap as wide as the one between dots at both ends: 3 pages need 4 spacings less one
    // dot.
    return { (pages - 1) * kDotSpacing + kDotSize + 2 * (kDotSpacing - kDotSize), 36 };
}

void PageControl::updateDots()
{
    // Drawn once, on the first call, and then shared by all page controls.
    static const auto lit = dotImage(1.0);
    static const auto dim = dotImage(0.35);
    bool hideAll = m_hidesForSinglePage && m_pages <= 1;
    for (std::size_t i = 0; i < subviews().size(); ++i) {
        auto dot = std::dynamic_pointer_cast<ImageView>(subviews()[i]);
        if (!dot)
            continue;
        dot->setImage(int(i) == m_displayed ? lit : dim);
        dot->setHidden(hideAll);
    }
}

void PageControl::layoutSubviews()
{
    Rect b = bounds();
    double width = (m_pages - 1) * kDotSpacing + kDotSize;
    double x = b.midX() - width / 2;
    for (std::size_t i = 0; i < subviews().size(); ++i) {
        auto& dot = subviews()[i];
        dot->setFrame({ x + i * kDotSpacing, b.midY() - kDotSize / 2, kDotSize, kDotSize });
    }
}

void PageControl::endTracking(const Touch& touch, const Event&)
{
    if (!isTouchInside() || m_pages <= 1)
        return;
    // The left half steps back; the right half, middle included, steps on. A step past either end
    // is clamped to the same page and sends nothing.
    int page = m_current + (touch.locationInView(this).x < bounds().midX() ? -1 : 1);
    page = std::clamp(page, 0, m_pages - 1);
    if (page == m_current)
        return;
    m_current = page;
    // When deferred, the old dot stays lit until updateCurrentPageDisplay or a setter brings it up
    // to date.
    if (!m_defers)
        m_displayed = page;
    updateDots();
    sendActionsForControlEvents(ValueChanged);
}

} // namespace ui
