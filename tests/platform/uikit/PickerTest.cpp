/*
 * Drives the wheel picker, the date picker and the search bar as a host or a user would, then
 * checks what each control holds and what it told its delegate or target. The picker tests share a
 * two-wheel data source that also records selections, so its list shows which actions notify. The
 * date tests pin the time zone before building a picker, because their expected times are
 * wall-clock readings.
 */
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Driver.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/SearchBar.h"
#include "tests/platform/uikit/UiKitTest.h"

#include <algorithm>
#include <vector>

namespace {

using ui::PickerView;

class PickerTest : public test::UiKitTest { };

// Acts as data source and delegate at once. A test changes the public fields directly and then has
// the picker reload.
class Cities : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    int numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int pickerViewNumberOfRowsInComponent(PickerView&, int component) override
    {
        return component == 0 ? int(provinces.size()) : cities;
    }
    std::string pickerViewTitleForRowForComponent(PickerView&, int row, int component) override
    {
        return component == 0 ? provinces[std::size_t(row)] : "city " + std::to_string(row);
    }
    void pickerViewDidSelectRowInComponent(PickerView&, int row, int component) override
    {
        // Stored component first, the reverse of the callback's argument order: row 1 of component
        // 0 becomes { 0, 1 }.
        selections.push_back({ component, row });
    }
    std::vector<std::string> provinces { "北京", "上海", "广东" };
    int cities = 5;
    std::vector<std::pair<int, int>> selections;
};

TEST_F(PickerTest, ComponentsRowsAndSelection)
{
    Cities cities;
    auto picker = std::make_shared<PickerView>();
    picker->setDataSource(&cities);
    picker->setDelegate(&cities);
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 5);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(picker->titleForRow(2, 0), "广东");

    picker->selectRow(4, 1);
    picker->selectRow(9, 1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    // Selecting from code is silent; the spin below is what reaches the delegate.
    EXPECT_TRUE(cities.selections.empty());
    ui::ScreenDriver::spinPicker(*picker, 1, 0);
    EXPECT_EQ(cities.selections, (std::vector<std::pair<int, int>> { { 0, 1 } }));

    // Fewer rows after a reload pull the selection back.
    cities.cities = 2;
    picker->reloadComponent(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    cities.cities = 0;
    picker->reloadAllComponents();
    // -1 means no selection: here the component has no rows, and below, component 7 does not
    // exist.
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_EQ(picker->selectedRowInComponent(7), -1);
}

// Rows half above or below a wheel are cut at its edge: no ink between the
// wheels or around them, at heights where the outer rows straddle the edge.
TEST_F(PickerTest, RowsLeaveNoInkOutsideTheirWheels)
{
    // With rows as high as the 44 point band, row edges lie 22, 66 and 110 points from the centre.
    // At height 162 the wheel ends 75 points from it, cutting the row between 66 and 110.
    for (const double height : { 162.0, 180.0, 200.0 }) {
        SCOPED_TRACE(height);
        Cities cities;
        auto picker = std::make_shared<PickerView>(ui::Rect(0, 0, 320, height));
        picker->setBackgroundColor(ui::Color::clear());
        picker->setDataSource(&cities);
        picker->setDelegate(&cities);
        // Middle rows are selected so that neighbours lie above and below the band, which tests
        // both the top and bottom edges.
        picker->selectRow(1, 0);
        picker->selectRow(2, 1);
        const double scale = 2;
        auto image = ui::renderToImage(*picker, scale);
        ASSERT_TRUE(image);
        std::vector<ui::Rect> wheels;
        for (const auto& [x, w] : picker->columns())
            wheels.push_back({ x + 2, 6, w - 4, height - 12 });
        // Mostly opaque and not light in red: dark text counts, faint or pale pixels do not.
        const auto ink = [](const ui::Color& c) { return c.a() > 0.5 && c.r() < 0.7; };
        int outside = 0;
        int inside = 0;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                // Pixel centres, in points: at scale 2 pixel row 11 is 5.75, outside the wheel,
                // and row 12 is 6.25, inside it.
                const ui::Point at { (x + 0.5) / scale, (y + 0.5) / scale };
                const bool inWheel = std::any_of(wheels.begin(), wheels.end(), [&](const ui::Rect& r) { return r.contains(at); });
                if (ink(image->pixelAt(x, y)))
                    ++(inWheel ? inside : outside);
            }
        }
        // Rules out a blank picture, which would pass the check on outside ink.
        EXPECT_GT(inside, 0) << "the rows are drawn";
        EXPECT_EQ(outside, 0);
    }
}

// The tap is aimed at the window, at y 152, so the picker has to be found under the point. Unlike
// selectRow, a tap that moves the wheel is reported to the delegate.
TEST_F(PickerTest, TappingARowBelowTheBandSpinsToIt)
{
    Cities cities;
    auto picker = std::make_shared<PickerView>();
    picker->setDataSource(&cities);
    picker->setDelegate(&cities);
    window->addSubview(picker);
    // The band is 44 high in the middle of 216; one row below it, left component.
    ui::Driver::tap(*window, { 60, 108 + 44 });
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_EQ(cities.selections, (std::vector<std::pair<int, int>> { { 0, 1 } }));
}

TEST_F(PickerTest, DatePickerKeepsWithinItsLimitsAndReportsSpins)
{
    test::PinnedTimeZone zone("UTC");
    ui::DatePicker picker;
    EXPECT_EQ(picker.date().secondsSinceEpoch, test::kVirtualEpoch);
    // A limit set past the current date moves the date at once, here up an hour to 23:13:20.
    picker.setMinimumDate(platform::Date { test::kVirtualEpoch + 3600 });
    EXPECT_EQ(picker.date().secondsSinceEpoch, test::kVirtualEpoch + 3600);
    picker.setMaximumDate(platform::Date { test::kVirtualEpoch + 7200 });
    picker.setDate(platform::Date { test::kVirtualEpoch + 99999 });
    EXPECT_EQ(picker.date().secondsSinceEpoch, test::kVirtualEpoch + 7200);

    int changes = 0;
    picker.addTarget(nullptr, ui::ValueChanged, [&](ui::Control&, ui::ControlEvent) { ++changes; });
    picker.setMinuteInterval(15);
    // The epoch is 22:13:20; 23:33:37 lands on the quarter 23:30:00.
    picker.spinToDate(platform::Date { test::kVirtualEpoch + 3600 + 20 * 60 + 17 });
    // That is 1:16:40 after 22:13:20, so the odd seconds go along with the odd minutes.
    EXPECT_EQ(picker.date().secondsSinceEpoch, test::kVirtualEpoch + 3600 + 16 * 60 + 40);
    EXPECT_EQ(changes, 1);
    // Spinning to the date already held changes nothing, so no event is sent.
    picker.spinToDate(picker.date());
    EXPECT_EQ(changes, 1);
    picker.setDatePickerMode(ui::DatePickerMode::Date);
    EXPECT_EQ(picker.displayText(picker.date()), "2023-11-14");
}

// Rounding goes to the nearest step of the local wheel, not down: 18:37 past the hour in Kathmandu
// is closer to 30 than to 0. The date moves from 1217 to 1900 seconds after the epoch.
TEST_F(PickerTest, DatePickerRoundsOnTheLocalMinuteWheel)
{
    struct Case {
        const char* zone;
        int interval;
        double spunTo;   // seconds after the epoch (22:13:20 UTC)
        double landsOn;  // seconds after the epoch
        const char* shown;
    };
    const Case cases[] = {
        // 23:33:37 UTC lands on the quarter 23:30.
        { "UTC", 15, 3600 + 20 * 60 + 17, 3600 + 16 * 60 + 40, "23:30" },
        // 04:18:37 in Kathmandu (+05:45) lands on its half hour 04:30, which is
        // 22:45 UTC, not on UTC's half hour 22:30.
        { "Asia/Kathmandu", 30, 20 * 60 + 17, 31 * 60 + 40, "04:30" },
    };
    for (const Case& c : cases) {
        test::PinnedTimeZone zone(c.zone);
        ui::DatePicker picker;
        picker.setDatePickerMode(ui::DatePickerMode::Time);
        picker.setMinuteInterval(c.interval);
        picker.spinToDate(platform::Date { test::kVirtualEpoch + c.spunTo });
        EXPECT_EQ(picker.date().secondsSinceEpoch, test::kVirtualEpoch + c.landsOn) << c.zone;
        EXPECT_EQ(picker.displayText(picker.date()), c.shown) << c.zone;
    }
}

class SearchLog : public ui::SearchBarDelegate {
public:
    bool searchBarShouldChangeTextInRangeReplacementText(ui::SearchBar&, ui::TextRange, const std::string& text) override
    {
        // Refuses a replacement that is exactly "!", which lets the typing test show that a vetoed
        // character changes no text and sends no change event.
        return text != "!";
    }
    void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override { events.push_back("text " + text); }
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override { events.push_back("search " + bar.text()); }
    void searchBarCancelButtonClicked(ui::SearchBar&) override { events.push_back("cancel"); }
    std::vector<std::string> events;
};

TEST_F(PickerTest, SearchBarReportsTypingSearchAndCancel)
{
    SearchLog delegate;
    auto bar = std::make_shared<ui::SearchBar>();
    bar->setDelegate(&delegate);
    bar->setPlaceholder("搜索");
    window->addSubview(bar);
    EXPECT_EQ(bar->cancelButton(), nullptr);
    bar->setShowsCancelButton(true);
    ASSERT_NE(bar->cancelButton(), nullptr);
    EXPECT_LT(bar->textField().frame().maxX(), bar->cancelButton()->frame().minX());

    // Three of the four characters are accepted: "!" is refused, and the newline counts but
    // triggers the search instead of entering the text.
    EXPECT_EQ(ui::Driver::typeText(bar->textField(), "z!h\n"), 3u);
    EXPECT_EQ(bar->text(), "zh");
    ui::Driver::tapView(*bar->cancelButton());
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "text z", "text zh", "search zh", "cancel" }));

    // Out of editing the cancel button takes no taps until a host enables it.
    bar->resignFirstResponder();
    EXPECT_EQ(bar->buttons(), std::vector<ui::Button*> { bar->cancelButton() });
    EXPECT_FALSE(bar->cancelButton()->isEnabled());
    ui::Driver::tapView(*bar->cancelButton());
    EXPECT_EQ(delegate.events.size(), 4u);
    bar->cancelButton()->setEnabled(true);
    ui::Driver::tapView(*bar->cancelButton());
    EXPECT_EQ(delegate.events.back(), "cancel");
    EXPECT_EQ(delegate.events.size(), 5u);
    // The window still holds the bar when this local delegate is destroyed, so the bar's pointer
    // to it is cleared first.
    bar->setDelegate(nullptr);
}

} // namespace
