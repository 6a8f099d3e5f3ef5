/*
 * Checks a picker whose second column lists the cities of the province chosen in the first. Tests
 * write a small province file into a temporary bundle, make that the device's bundle, then build
 * the picker and drive it with spins and taps. The file must be in place before makePicker,
 * because a new picker already shows its first entries. Results are read from the picker's label
 * and rows and from a delegate that records each call.
 */
#include "app/widgets/CitySelectView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using ui::Rect;

// Cities may be elements of any name; text between them is not a city.
constexpr const char* kSmallFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<PCAroot>
  <Province name="甲省">
    <City name="一市"/> loose text
    <Town name="二市"/>
  </Province>
  <Province name="乙省"><City name="三市"/><City name="四市"/></Province>
  <Province name="丙省"/>
</PCAroot>
)";

// Senders are kept as bare pointers, in call order, and are only compared for identity.
class RecordingDelegate : public CitySelectViewDelegate {
public:
    void selectedCity(const std::string& text) override { chosen.push_back(text); }
    void cancelAction(ui::Control* sender) override { cancels.push_back(sender); }
    std::vector<std::string> chosen;
    std::vector<ui::Control*> cancels;
};

class CityPickerTest : public test::WidgetsTest {
public:
    // A bundle that holds only the province file, with `content`.
    void useFile(const char* content)
    {
        // The source is the bundle in force at this moment, so the copy must come before the
        // switch below. On a second call that bundle is already the temporary one, and copying the
        // folder onto itself would throw; the check prevents this.
        if (!std::filesystem::exists(bundle.file("zh-Hans.lproj")))
            std::filesystem::copy(platform::DeviceRoot::bundleDirectory() + "/zh-Hans.lproj", bundle.file("zh-Hans.lproj"));
        // Null writes no file, while "" writes an empty one, so the two cases stay distinct.
        if (content) {
            // The unnamed stream closes at the end of the statement, so the text is on disk before
            // a picker reads it.
            std::ofstream(bundle.file("PCAXml.xml")) << content;
        }
        platform::DeviceRoot::setBundleDirectory(bundle.path());
    }

    std::shared_ptr<CitySelectView> makePicker()
    {
        // Top edge 480 is the resting place the picker slides back to; tests that need it raised
        // move it to 280, higher by its own height of 200.
        auto picker = CitySelectView::initWithFrame({ 0, 480, 320, 200 });
        picker->setDelegate(&delegate);
        window->addSubview(picker);
        return picker;
    }

    // Gives the province row first, then the city row.
    std::vector<int> selection(CitySelectView& picker)
    {
        return { picker.pView().selectedRowInComponent(0), picker.pView().selectedRowInComponent(1) };
    }

    // Matches the title of the normal state and gives null when no button has it.
    ui::Button* button(CitySelectView& picker, const std::string& title)
    {
        for (auto* button : ui::Driver::findAll<ui::Button>(picker))
            if (button->titleForState(ui::Normal) == title)
                return button;
        return nullptr;
    }

    test::TempDir bundle;
    RecordingDelegate delegate;
};

TEST_F(CityPickerTest, StartsOnTheFirstProvinceAndCity)
{
    useFile(kSmallFile);
    auto picker = makePicker();
    EXPECT_EQ(picker->province(), "甲省");
    EXPECT_EQ(picker->city(), "一市");
    EXPECT_EQ(picker->cityLabel().text(), "甲省一市");
    EXPECT_EQ(picker->provinceArray().size(), 3u);
    // City and Town elements both count, and the loose text between them does not, which makes
    // two.
    EXPECT_EQ(picker->cityArray().size(), 2u);
    EXPECT_EQ(picker->pView().numberOfComponents(), 2);
    EXPECT_EQ(picker->pView().numberOfRowsInComponent(0), 3);
    EXPECT_EQ(picker->pView().numberOfRowsInComponent(1), 2);
    EXPECT_EQ(picker->pView().titleForRow(1, 1), "二市");
    // The wheels fill what is left under the buttons: 47 + 153 = 200, the picker's height.
    EXPECT_EQ(picker->pView().frame(), (Rect { 0, 47, 320, 153 }));
    EXPECT_TRUE(picker->pView().showsSelectionIndicator());
    EXPECT_EQ(picker->cityLabel().frame(), (Rect { 85, 15, 150, 24 }));
    ASSERT_NE(button(*picker, "取消"), nullptr);
    ASSERT_NE(button(*picker, "确定"), nullptr);
    EXPECT_EQ(button(*picker, "取消")->frame(), (Rect { 4.5, 9, 68, 36 }));
    EXPECT_EQ(button(*picker, "确定")->frame(), (Rect { 247, 9, 68, 36 }));
}

TEST_F(CityPickerTest, ChoosingAProvinceResetsTheCityColumn)
{
    useFile(kSmallFile);
    auto picker = makePicker();
    ui::ScreenDriver::spinPicker(picker->pView(), 1, 1);
    EXPECT_EQ(picker->cityLabel().text(), "甲省二市");

    // The arguments are row, then column. The city column stood on row 1, and the new province has
    // a row 1 too, so landing on row 0 proves a reset and not a kept position.
    ui::ScreenDriver::spinPicker(picker->pView(), 1, 0);
    EXPECT_EQ(selection(*picker), (std::vector<int> { 1, 0 }));
    EXPECT_EQ(picker->pView().numberOfRowsInComponent(1), 2);
    EXPECT_EQ(picker->pView().titleForRow(0, 1), "三市");
    EXPECT_EQ(picker->cityLabel().text(), "乙省三市");
    ui::ScreenDriver::spinPicker(picker->pView(), 1, 1);
    EXPECT_EQ(picker->city(), "四市");
    EXPECT_EQ(picker->cityLabel().text(), "乙省四市");

    // A province without cities leaves the city empty.
    ui::ScreenDriver::spinPicker(picker->pView(), 2, 0);
    // With no city the label is the province name alone.
    EXPECT_EQ(picker->pView().numberOfRowsInComponent(1), 0);
    EXPECT_EQ(picker->city(), "");
    EXPECT_EQ(picker->cityLabel().text(), "丙省");
}

TEST_F(CityPickerTest, PreselectingAChoice)
{
    useFile(kSmallFile);
    auto picker = makePicker();
    picker->setLocalSubLocal("乙省", "四市");
    EXPECT_EQ(selection(*picker), (std::vector<int> { 1, 1 }));
    EXPECT_EQ(picker->cityLabel().text(), "乙省四市");
    EXPECT_EQ(picker->pView().titleForRow(1, 1), "四市");

    // Optional fields let a case leave the city out altogether, which differs from passing an
    // empty name.
    struct Case {
        std::optional<std::string> province;
        std::optional<std::string> city;
    };
    // The cases are an unknown province, an unknown city in a known province, and no city. Each
    // leaves the rows, the label and the city list at the last full match, while province()
    // already returns the name passed in. So province() and the label can differ after a failed
    // match.
    for (const Case& c : { Case { "丁省", "一市" }, Case { "乙省", "九市" }, Case { "甲省", std::nullopt } }) {
        picker->setLocalSubLocal(c.province, c.city);
        EXPECT_EQ(picker->province(), *c.province);
        EXPECT_EQ(selection(*picker), (std::vector<int> { 1, 1 })) << *c.province;
        EXPECT_EQ(picker->cityLabel().text(), "乙省四市") << *c.province;
        EXPECT_EQ(picker->cityArray().size(), 2u);
        EXPECT_EQ(picker->pView().titleForRow(0, 1), "三市");
    }
    // A missing province keeps the name from the last case. It stands outside the loop because the
    // loop dereferences the province.
    picker->setLocalSubLocal(std::nullopt, "一市");
    EXPECT_EQ(picker->province(), "甲省");
    EXPECT_EQ(picker->cityLabel().text(), "乙省四市");
}

TEST_F(CityPickerTest, DoneHandsBackTheLabelAndSlidesAway)
{
    useFile(kSmallFile);
    auto picker = makePicker();
    // Raised first, so the later frame check at 480 shows a real move.
    picker->setFrame({ 0, 280, 320, 200 });
    picker->setLocalSubLocal("乙省", "三市");
    ui::Driver::tapView(*button(*picker, "确定"));
    // The delegate gets province and city as one joined string, the same text as the label.
    EXPECT_EQ(delegate.chosen, (std::vector<std::string> { "乙省三市" }));
    EXPECT_TRUE(picker->hidden());
    EXPECT_EQ(picker->frame(), (Rect { 0, 480, 320, 200 }));
    // The picker is hidden but stays in the window.
    EXPECT_EQ(picker->superview(), window.get());
    const auto& slide = ui::Animation::records().back();
    EXPECT_EQ(slide.name, "View Flip");
    EXPECT_DOUBLE_EQ(slide.duration, 0.3);
}

TEST_F(CityPickerTest, CancelPassesItsSender)
{
    useFile(kSmallFile);
    auto picker = makePicker();
    picker->setFrame({ 0, 280, 320, 200 });
    auto* cancel = button(*picker, "取消");
    ui::Driver::tapView(*cancel);
    picker->setHidden(false);
    picker->hiddenSelf();
    // The button passes itself as the sender, while hiddenSelf passes null, so a delegate must
    // accept a null sender.
    EXPECT_EQ(delegate.cancels, (std::vector<ui::Control*> { cancel, nullptr }));
    EXPECT_TRUE(delegate.chosen.empty());
    EXPECT_TRUE(picker->hidden());
    EXPECT_EQ(picker->frame().y(), 480);
}

// isHidden stays false after either call, and the frame does not move, so setHidden starts no
// slide. The other tests read visibility through hidden().
TEST_F(CityPickerTest, TheFlagNeverChangesVisibility)
{
    useFile(kSmallFile);
    auto picker = makePicker();
    picker->setHidden(true);
    EXPECT_FALSE(picker->isHidden());
    picker->setHidden(false);
    EXPECT_FALSE(picker->isHidden());
    EXPECT_EQ(picker->frame().y(), 480);
}

TEST_F(CityPickerTest, UnusableFileGivesAnEmptyPicker)
{
    // The fourth case holds a valid province under another root element, so the root's name
    // matters too.
    const char* cases[] = {
        nullptr, // missing
        "",
        "<PCAroot>",
        "<Other><Province name=\"甲省\"><City name=\"一市\"/></Province></Other>",
        "<PCAroot></PCAroot>",
    };
    for (const char* content : cases) {
        SCOPED_TRACE(content ? content : "(missing)");
        // Clears the file of the round before, since useFile writes nothing for null; removing a
        // file that is not there is no error.
        std::filesystem::remove(bundle.file("PCAXml.xml"));
        useFile(content);
        auto picker = makePicker();
        EXPECT_TRUE(picker->provinceArray().empty());
        EXPECT_EQ(picker->pView().numberOfRowsInComponent(0), 0);
        EXPECT_EQ(picker->pView().numberOfRowsInComponent(1), 0);
        EXPECT_EQ(picker->cityLabel().text(), "");
        // Preselecting, spinning and confirming must all get through with no rows to act on.
        picker->setLocalSubLocal("甲省", "一市");
        ui::ScreenDriver::spinPicker(picker->pView(), 0, 0);
        picker->doneButtonAction(nullptr);
        picker->removeFromSuperview();
    }
    // Confirming reports an empty string each time instead of staying silent, which makes one
    // entry per case.
    EXPECT_EQ(delegate.chosen, std::vector<std::string>(std::size(cases), ""));
}

// Calls no useFile, so it reads the bundle's own province file; editing that data can change both
// expected values.
TEST_F(CityPickerTest, ShippedFileStartsWithTheCapital)
{
    auto picker = makePicker();
    EXPECT_EQ(picker->provinceArray().size(), 34u);
    EXPECT_EQ(picker->cityLabel().text(), "北京市东城区");
}

} // namespace
