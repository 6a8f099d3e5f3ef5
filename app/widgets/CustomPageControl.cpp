/*
 * Lets the base page control lay out its dots and then replaces their pictures with the two skin
 * images.
 */
#include "app/widgets/CustomPageControl.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<CustomPageControl> CustomPageControl::initWithFrame(const ui::Rect& frame)
{
    return std::make_shared<CustomPageControl>(frame);
}

CustomPageControl::CustomPageControl(const ui::Rect& frame)
    : ui::PageControl(frame)
    , m_activeImage(SkinManager::getImageWithName(kActiveImage))
    , m_inactiveImage(SkinManager::getImageWithName(kInactiveImage))
{
}

void CustomPageControl::setCurrentPage(int page)
{
    ui::PageControl::setCurrentPage(page);
    // Redraws here, so the pictures follow the page whether or not the base setter does so.
    updateDots();
}

void CustomPageControl::updateDots()
{
    // The base control places the dots and hides them for a single page.
    ui::PageControl::updateDots();
    // The position among the subviews is taken as the page number, so the dots must be the first
    // subviews, in page order.
    for (std::size_t i = 0; i < subviews().size(); ++i) {
        if (auto* dot = dynamic_cast<ui::ImageView*>(subviews()[i].get()))
            dot->setImage(int(i) == displayedPage() ? m_activeImage : m_inactiveImage);
    }
}
