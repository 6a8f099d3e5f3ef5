#include <cstdlib>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using ui::Color;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

// A settings-like screen: a grouped table of two titled sections.
class SettingsScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    void loadView() override
    {
        table = std::make_shared<TableView>(ui::Rect { 0, 0, 320, 416 }, ui::TableViewStyle::Grouped);
        table->setDataSource(this);
        table->setDelegate(this);
        table->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
        setView(table);
    }

    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView&, int section) override { return section == 0 ? 2 : 3; }
    std::string tableViewTitleForHeaderInSection(TableView&, int section) override
    {
        return section == 0 ? "账号设置" : "通用";
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath& path) override
    {
        auto cell = t.dequeueReusableCellWithIdentifier("Setting");
        if (!cell)
            cell = std::make_shared<TableViewCell>(ui::TableViewCellStyle::Value1, "Setting");
        static const char* names[2][3] = { { "修改密码", "个人信息", "" }, { "新消息提醒", "清除缓存", "关于" } };
        cell->textLabel().setText(names[path.section][path.row]);
        cell->detailTextLabel()->setText(path.section == 1 && path.row == 1 ? "12.5 MB" : "");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        if (whiteCells)
            cell->setBackgroundColor(Color::white());
        return cell;
    }

    std::shared_ptr<TableView> table;
    bool whiteCells { false }; // as screens that paint their cells white do
};

// The rows of the number report and resource upload screens: a plain table
// with a clear background on a coloured screen, no separators, each cell's
// background a picture of its part of a rounded box (top, middle, bottom),
// its text label clear.
class BoxedRowsScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 44;

    void loadView() override
    {
        auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 460 });
        root->setBackgroundColor(kScreen);
        table = std::make_shared<TableView>(ui::Rect { 10, 60, 300, 3 * kRowHeight }, ui::TableViewStyle::Plain);
        table->setBackgroundColor(Color::clear());
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        table->setRowHeight(kRowHeight);
        table->setDataSource(this);
        table->setDelegate(this);
        root->addSubview(table);
        setView(root);
    }

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 3; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath& path) override
    {
        auto cell = t.dequeueReusableCellWithIdentifier("Box");
        if (!cell)
            cell = std::make_shared<TableViewCell>(ui::TableViewCellStyle::Default, "Box");
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->textLabel().setText(path.row == 0 ? "骚扰" : path.row == 1 ? "诈骗" : "广告");
        cell->textLabel().setBackgroundColor(Color::clear());
        cell->setBackgroundView(std::make_shared<ui::ImageView>(boxPart(path.row)));
        return cell;
    }

    // A skin picture of one part of a white box with rounded corners,
    // transparent outside them.
    static std::shared_ptr<ui::Image> boxPart(int row)
    {
        auto part = std::make_shared<ui::View>(ui::Rect { 0, 0, 300, kRowHeight });
        part->setBackgroundColor(Color::clear());
        part->setClipsToBounds(true);
        const double y = row == 0 ? 0 : row == 1 ? -10 : -20;
        auto box = std::make_shared<ui::View>(ui::Rect { 0, y, 300, kRowHeight + 20 });
        box->setBackgroundColor(Color::white());
        box->setCornerRadius(row == 1 ? 0 : 8);
        part->addSubview(box);
        return ui::renderToImage(*part, 2);
    }

    static inline const Color kScreen = Color::fromRGB255(40, 90, 160);
    std::shared_ptr<TableView> table;
};

class RenderTest : public test::UiKitTest { };

// How many pixels of the rectangle (points, scale 2) differ from `color`.
int differing(const ui::Image& image, const ui::Rect& rect, const Color& color)
{
    return test::countPixels(image, rect, 2, [&](const Color& c) { return !test::sameColor(c, color); });
}

TEST_F(RenderTest, ANavigationStackWithAGroupedTableDrawsBarHeadersAndCells)
{
    auto settings = std::make_shared<SettingsScreen>();
    settings->setTitle("设置");
    auto nav = ui::NavigationController::initWithRootViewController(settings);
    ui::ScreenDriver::show(*window, nav);

    test::TempDir dir;
    std::string path = dir.file("settings.png");
    ASSERT_TRUE(ui::renderToPNG(*window, path));
    // Set CORVELA_RENDER_DIR to keep the picture for a person to look at.
    if (const char* keep = std::getenv("CORVELA_RENDER_DIR"))
        ui::renderToPNG(*window, std::string(keep) + "/uikit-settings.png");
    auto image = ui::Image::fromFile(path);
    ASSERT_EQ(image->pixelWidth(), 640);
    ASSERT_EQ(image->pixelHeight(), 960);

    Color bar = nav->navigationBar().tintColor();
    // The bar's lower half is its tint, except where the title is written.
    ui::Rect barLower { 0, 20 + 23, 320, 20 };
    int titlePixels = differing(*image, barLower, bar);
    EXPECT_GT(titlePixels, 0);
    EXPECT_LT(titlePixels, 320 * 20 * 4 / 4);
    // Left of the centred title the bar is all tint.
    EXPECT_EQ(differing(*image, { 0, 20 + 23, 100, 20 }, bar), 0);

    TableView& table = *settings->table;
    ui::Rect header = table.rectForHeaderInSection(1);
    ui::Rect firstRow = table.rectForRowAtIndexPath({ 1, 0 });
    auto onScreen = [&](ui::Rect r) { return r.offsetBy(0, 20 + 44); };
    // Header text on the grouped background; cell text on white.
    const Color background = Color::fromRGB255(197, 204, 212);
    EXPECT_GT(differing(*image, onScreen(table.rectForHeaderInSection(0)), background), 50);
    EXPECT_GT(differing(*image, onScreen(header), background), 50);
    // Below the last group there is only background.
    double end = table.rectForSection(1).maxY();
    EXPECT_EQ(differing(*image, onScreen({ 0, end + 10, 320, 60 }), background), 0);
    ui::Rect textArea { firstRow.x() + 10, firstRow.y() + 8, 120, firstRow.height() - 16 };
    EXPECT_GT(differing(*image, onScreen(textArea), Color::white()), 50);
    // The margin left of a group is plain background.
    EXPECT_EQ(differing(*image, onScreen({ 0, firstRow.y(), 8, firstRow.height() }), background), 0);
    EXPECT_EQ(ui::ScreenDriver::visibleRowTexts(table),
        (std::vector<std::string> { "修改密码", "个人信息", "新消息提醒", "清除缓存", "关于" }));
}

TEST_F(RenderTest, AGroupsRoundedCornersShowTheTableBackgroundNotWhite)
{
    for (const bool whiteCells : { false, true }) {
        SCOPED_TRACE(whiteCells ? "cells painted white" : "default cells");
        auto settings = std::make_shared<SettingsScreen>();
        settings->whiteCells = whiteCells;
        ui::ScreenDriver::show(*window, settings);
        auto image = ui::renderToImage(*window, 2);
        ASSERT_TRUE(image);
        TableView& table = *settings->table;
        const Color background = Color::fromRGB255(197, 204, 212);
        auto onScreen = [&](ui::Rect r) { return r.offsetBy(0, 20); };
        for (int section : { 0, 1 }) {
            const ui::Rect first = table.rectForRowAtIndexPath({ section, 0 });
            const ui::Rect last = table.rectForRowAtIndexPath({ section, table.numberOfRowsInSection(section) - 1 });
            // One point square at each outer corner of the group, outside its rounding.
            const ui::Rect corners[] = { { first.minX(), first.minY(), 1, 1 }, { first.maxX() - 1, first.minY(), 1, 1 },
                                         { last.minX(), last.maxY() - 1, 1, 1 }, { last.maxX() - 1, last.maxY() - 1, 1, 1 } };
            for (const ui::Rect& corner : corners)
                EXPECT_EQ(differing(*image, onScreen(corner), background), 0)
                    << "section " << section << " corner " << corner.x() << "," << corner.y();
            // The middle of a row is the group's white.
            EXPECT_EQ(differing(*image, onScreen({ first.midX() + 40, first.minY() + 2, 4, 4 }), Color::white()), 0);
        }
    }
}

TEST_F(RenderTest, RoundedBoxPicturesBehindPlainCellsShowTheScreenAtTheirCorners)
{
    auto screen = std::make_shared<BoxedRowsScreen>();
    ui::ScreenDriver::show(*window, screen);
    auto image = ui::renderToImage(*window, 2);
    ASSERT_TRUE(image);
    TableView& table = *screen->table;
    // The table's rows in the window: the screen starts under the status bar.
    auto onScreen = [&](ui::Rect r) { return r.offsetBy(table.frame().x(), table.frame().y() + 20); };
    const ui::Rect first = table.rectForRowAtIndexPath({ 0, 0 });
    const ui::Rect last = table.rectForRowAtIndexPath({ 0, 2 });
    const ui::Rect corners[] = { { first.minX(), first.minY(), 1, 1 }, { first.maxX() - 1, first.minY(), 1, 1 },
                                 { last.minX(), last.maxY() - 1, 1, 1 }, { last.maxX() - 1, last.maxY() - 1, 1, 1 } };
    for (const ui::Rect& corner : corners)
        EXPECT_EQ(differing(*image, onScreen(corner), BoxedRowsScreen::kScreen), 0)
            << "corner " << corner.x() << "," << corner.y();
    // The boxes themselves are white beside their texts, and the straight
    // edges of the middle row reach the corners of its cell.
    EXPECT_EQ(differing(*image, onScreen({ first.maxX() - 40, first.midY(), 4, 4 }), Color::white()), 0);
    const ui::Rect middle = table.rectForRowAtIndexPath({ 0, 1 });
    EXPECT_EQ(differing(*image, onScreen({ middle.minX(), middle.minY(), 1, 1 }), Color::white()), 0);
}

} // namespace
