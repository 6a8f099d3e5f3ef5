#pragma once
// A page control whose dots are pictures of the current skin: one for the
// current page, another for every other page. Main thread only.

#include <memory>

#include "platform/ui/PageControl.h"

class CustomPageControl : public ui::PageControl {
public:
    static constexpr const char* kActiveImage = "active_page_image.png";
    static constexpr const char* kInactiveImage = "inactive_page_image.png";

    // There are no interface archives here: code is the one way to make one.
    static std::shared_ptr<CustomPageControl> initWithFrame(const ui::Rect& frame);
    explicit CustomPageControl(const ui::Rect& frame = {});

    // A new picture shows at the next redraw of the dots.
    const std::shared_ptr<ui::Image>& activeImage() const { return m_activeImage; }
    void setActiveImage(std::shared_ptr<ui::Image> image) { m_activeImage = std::move(image); }
    const std::shared_ptr<ui::Image>& inactiveImage() const { return m_inactiveImage; }
    void setInactiveImage(std::shared_ptr<ui::Image> image) { m_inactiveImage = std::move(image); }

    void setCurrentPage(int page) override;
    // The dot of the displayed page shows activeImage, every other dot
    // inactiveImage.
    void updateDots() override;

private:
    std::shared_ptr<ui::Image> m_activeImage;
    std::shared_ptr<ui::Image> m_inactiveImage;
};
