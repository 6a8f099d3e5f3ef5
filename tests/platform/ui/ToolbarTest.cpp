/*
 * Checks how a toolbar places its items along a 320-point width and how a titled item turns into a
 * working button. Positions are read from the views the bar makes for its items, which a flexible
 * space does not have.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Toolbar.h"
#include "tests/platform/ui/UiTest.h"

#include <vector>

namespace {

using ui::BarButtonItem;
using ItemList = std::vector<std::shared_ptr<BarButtonItem>>;

std::shared_ptr<BarButtonItem> fixedView(double width)
{
    return std::make_shared<BarButtonItem>(std::make_shared<ui::View>(ui::Rect { 0, 0, width, 30 }));
}

class ToolbarTest : public test::UiTest { };

TEST_F(ToolbarTest, FlexibleSpacesShareWhatTheFixedItemsLeave)
{
    struct Case {
        const char* name;
        ItemList items;
        // Left edges only; flexible spaces have no entry here.
        std::vector<double> xs; // of the fixed items, in order
    };
    // Each case must begin with a fixed item, because the height check below dereferences the
    // first item's view. In the centred case 308 - 68 - 150 - 68 leaves 22, so each space gets 11
    // and the title starts at 6 + 68 + 11 = 85.
    const Case cases[] = {
        // 6 + 60 + (320 - 12 - 120) + 60 + 6
        { "space between two", { fixedView(60), BarButtonItem::flexibleSpace(), fixedView(60) }, { 6, 254 } },
        // Two spaces around a centred item: 6 + 68, 11, 150, 11, 68 + 6.
        { "centred title",
          { fixedView(68), BarButtonItem::flexibleSpace(), fixedView(150), BarButtonItem::flexibleSpace(),
            fixedView(68) },
          { 6, 85, 246 } },
        // Without spaces, neighbours keep a gap of 10.
        { "no spaces", { fixedView(40), fixedView(40) }, { 6, 56 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = add<ui::Toolbar>(*window);
        bar->setItems(c.items);
        std::vector<double> xs;
        for (const auto& item : c.items)
            if (!item->isFlexibleSpace())
                xs.push_back(bar->viewForItem(*item)->frame().minX());
        EXPECT_EQ(xs, c.xs);
        // Items are centred on the bar's height.
        EXPECT_EQ(bar->viewForItem(*c.items.front())->frame().minY(), 7);
        // Takes the bar away so that the next case starts with only its own in the window.
        bar->removeFromSuperview();
    }
}

TEST_F(ToolbarTest, TitledItemsBecomeButtonsThatRunTheirAction)
{
    auto bar = add<ui::Toolbar>(*window);
    int pressed = 0;
    auto item = std::make_shared<BarButtonItem>("完成", ui::BarButtonItemStyle::Bordered,
                                                [&](BarButtonItem&) { ++pressed; });
    auto space = BarButtonItem::flexibleSpace();
    bar->setItems({ space, item });
    EXPECT_EQ(bar->viewForItem(*space), nullptr);
    auto* button = dynamic_cast<ui::Button*>(bar->viewForItem(*item));
    ASSERT_NE(button, nullptr);
    // The space before the item takes up the free width and pushes the button against the right
    // margin.
    EXPECT_EQ(button->frame().maxX(), 320 - ui::Toolbar::kEdgeMargin);
    ui::Driver::tapView(*button);
    EXPECT_EQ(pressed, 1);

    // Replacing the items takes the old views off the bar.
    auto kept = button->shared_from_this();
    // The extra owner taken above keeps the button alive, so its superview can still be asked for
    // after the bar lets go of it.
    bar->setItems({ fixedView(50) });
    EXPECT_EQ(button->superview(), nullptr);
}

} // namespace
