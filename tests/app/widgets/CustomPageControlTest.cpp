/*
 * Checks a page control whose dots are image views: which picture each dot shows, when a replaced
 * picture reaches the dots and when a lone dot is hidden. The tests build their own controls and
 * mostly read the dots back through the fixture, which spells them as a string such as "Aiii".
 */
#include "app/widgets/CustomPageControl.h"
#include "platform/ui/ImageView.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <vector>

namespace {

class PageControlTest : public test::WidgetsTest {
public:
    // Per dot: 'A' for the active picture, 'i' for the inactive one.
    std::string dots(CustomPageControl& control)
    {
        std::string shown;
        for (const auto& view : control.subviews()) {
            // The reference cast throws if a subview is no image view, so a foreign subview fails
            // the test.
            auto& dot = dynamic_cast<ui::ImageView&>(*view);
            shown += dot.image() == control.activeImage() ? 'A' : dot.image() == control.inactiveImage() ? 'i' : '?';
        }
        return shown;
    }
};

TEST_F(PageControlTest, SkinPicturesByDefault)
{
    auto control = CustomPageControl::initWithFrame({ 60, 430, 200, 30 });
    ASSERT_NE(control->activeImage(), nullptr);
    ASSERT_NE(control->inactiveImage(), nullptr);
    EXPECT_EQ(control->activeImage(), SkinManager::getImageWithName("active_page_image.png"));
    EXPECT_EQ(control->inactiveImage(), SkinManager::getImageWithName("inactive_page_image.png"));
    EXPECT_NE(control->activeImage(), control->inactiveImage());
}

TEST_F(PageControlTest, OnlyTheCurrentDotIsActive)
{
    auto control = CustomPageControl::initWithFrame({ 60, 430, 200, 30 });
    control->setNumberOfPages(4);
    EXPECT_EQ(dots(*control), "Aiii");
    control->setCurrentPage(2);
    EXPECT_EQ(control->currentPage(), 2);
    EXPECT_EQ(dots(*control), "iiAi");
    control->setCurrentPage(2);
    EXPECT_EQ(dots(*control), "iiAi");
    // Four pages end at index 3, so 9 is clamped to 3 and the last dot lights up.
    control->setCurrentPage(9);
    EXPECT_EQ(control->currentPage(), 3);
    EXPECT_EQ(dots(*control), "iiiA");
}

TEST_F(PageControlTest, ReplacedPicturesShowAtTheNextRedraw)
{
    auto control = CustomPageControl::initWithFrame({ 60, 430, 200, 30 });
    control->setNumberOfPages(3);
    auto lit = ui::Image::filled(ui::Color::red(), { 7, 7 });
    auto dim = ui::Image::filled(ui::Color::gray(), { 7, 7 });
    control->setActiveImage(lit);
    control->setInactiveImage(dim);
    auto& first = dynamic_cast<ui::ImageView&>(*control->subviews()[0]);
    // Storing new pictures leaves the dots alone; the page change below redraws them, the first
    // one included.
    EXPECT_NE(first.image(), lit);
    control->setCurrentPage(1);
    EXPECT_EQ(dots(*control), "iAi");
    EXPECT_EQ(first.image(), dim);
}

TEST_F(PageControlTest, OnePageHidesWhenAsked)
{
    auto control = CustomPageControl::initWithFrame({ 60, 430, 200, 30 });
    control->setHidesForSinglePage(true);
    control->setNumberOfPages(1);
    ASSERT_EQ(control->subviews().size(), 1u);
    EXPECT_TRUE(control->subviews()[0]->isHidden());
    EXPECT_EQ(dots(*control), "A");
    // A second page brings the first dot back without another call to setHidesForSinglePage.
    control->setNumberOfPages(2);
    EXPECT_FALSE(control->subviews()[0]->isHidden());
}

} // namespace
