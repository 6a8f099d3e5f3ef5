#include "platform/ui/SearchBar.h"
#include "platform/ui/Render.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/platform/ui/UiTest.h"

namespace {

using ui::Color;
using ui::Rect;

// The bounds (pixels) of the pixels of `area` darker than `level` (0..1):
// where text or a glyph was drawn on a light field.
Rect darkBounds(const gfx::Image& image, const Rect& area, double level)
{
    return test::markedBounds(image, area, [level](const Color& c) { return (c.r() + c.g() + c.b()) / 3 < level; });
}

class SearchBarDrawingTest : public test::UiTest { };

TEST_F(SearchBarDrawingTest, PlaceholderSitsInTheMiddleAfterTheMagnifier)
{
    const struct {
        double height;
        double fontSize;
    } cases[] = { { 44, 14 }, { 40, 13 }, { 42, 13 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto bar = add<ui::SearchBar>(*window, Rect { 0, 0, 320, c.height });
        bar->setPlaceholder("Name/Phone/vemCode");
        bar->textField().setFont(ui::Font::system(c.fontSize));
        window->layoutIfNeeded();
        const Rect field = bar->textField().frame();
        auto image = ui::renderToImage(*bar, 1);

        // The magnifier: grey ink in the field's left end, nothing else there.
        const Rect glass = darkBounds(*image, { field.minX() + 6, field.minY() + 4, 20, field.height() - 8 }, 0.65);
        ASSERT_FALSE(glass.isEmpty()) << "no magnifier";
        EXPECT_TRUE(test::near(image->pixelAt(int(glass.midX()), int(glass.minY())), ui::SearchBar::kMagnifierColor, 0.2));
        EXPECT_NEAR(glass.midY(), field.midY(), 2.5);

        // The placeholder: after the glass, its ink centred in the field's height.
        const Rect text = darkBounds(*image, { field.minX() + 26, field.minY() + 1, 150, field.height() - 2 }, 0.85);
        ASSERT_FALSE(text.isEmpty()) << "no placeholder";
        EXPECT_GT(text.minX(), glass.maxX());
        EXPECT_GT(text.minY() - field.minY(), 5);
        EXPECT_NEAR(text.midY(), field.midY(), 2.5);
        bar->removeFromSuperview();
    }
}

TEST_F(SearchBarDrawingTest, TypedTextIsCentredLikeThePlaceholder)
{
    auto bar = add<ui::SearchBar>(*window, Rect { 0, 0, 320, 44 });
    bar->setText("王");
    window->layoutIfNeeded();
    const Rect field = bar->textField().frame();
    auto image = ui::renderToImage(*bar, 1);
    const Rect text = darkBounds(*image, { field.minX() + 26, field.minY() + 1, 100, field.height() - 2 }, 0.5);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.midY(), field.midY(), 2.5);
}

// A table with the phone's index: the magnifier first, then letters.
class IndexedRows : public ui::TableViewDataSource {
public:
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override
    {
        return std::make_shared<ui::TableViewCell>();
    }
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override
    {
        return { ui::TableView::kIndexSearch, "A", "O", "Z" };
    }
};

TEST_F(SearchBarDrawingTest, TheIndexSearchEntryIsAMagnifierNotALetterO)
{
    IndexedRows rows;
    auto table = add<ui::TableView>(*window, Rect { 0, 0, 320, 400 }, ui::TableViewStyle::Plain);
    table->setDataSource(&rows);
    table->reloadData();
    window->layoutIfNeeded();
    auto image = ui::renderToImage(*table, 4);
    const double slot = 400.0 / 4;
    const double left = 320 - ui::TableView::kIndexWidth;
    auto entry = [&](int i) {
        return darkBounds(*image, { left * 4, i * slot * 4, ui::TableView::kIndexWidth * 4, slot * 4 }, 0.7);
    };
    const Rect glass = entry(0);
    const Rect letterO = entry(2);
    ASSERT_FALSE(glass.isEmpty());
    ASSERT_FALSE(letterO.isEmpty());
    // The glass has a handle: its bounds' lower right corner holds ink, the
    // lower left none to speak of; an "O" is alike on both sides.
    auto inkIn = [&](const Rect& r) { return test::pixelsDifferingFrom(*image, r, Color::white()); };
    auto corners = [&](const Rect& b) {
        const double w = b.width() / 4, h = b.height() / 4;
        return std::pair { inkIn({ b.maxX() - w, b.maxY() - h, w, h }), inkIn({ b.minX(), b.maxY() - h, w, h }) };
    };
    const auto [glassRight, glassLeft] = corners(glass);
    EXPECT_GT(glassRight, 3 * std::max(1, glassLeft));
    const auto [oRight, oLeft] = corners(letterO);
    EXPECT_LE(std::abs(oRight - oLeft), std::max(4, std::max(oRight, oLeft) / 2));
    table->setDataSource(nullptr);
}

} // namespace
