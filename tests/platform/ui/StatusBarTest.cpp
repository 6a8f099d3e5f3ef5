#include "platform/ui/StatusBar.h"

#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using ui::Color;
using ui::Rect;

class StatusBarTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        const char* zone = std::getenv("TZ");
        m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        ui::Application::shared().reset();
        // 2026-03-01 09:41:00 UTC.
        loop().useVirtualClock(1772358060);
    }

    void TearDown() override
    {
        ui::Application::shared().reset();
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        UiTest::TearDown();
    }

    // The picture of the key window, in pixels at scale 2.
    std::shared_ptr<ui::Image> shot() { return ui::renderToImage(*window); }

    // Pixels of the bar between x and x + width points, above its bottom line.
    static Rect strip(double x, double width) { return { x * 2, 0, width * 2, 36 }; }

    static int whitePixels(const ui::Image& image, const Rect& rect)
    {
        int count = 0;
        for (int y = int(rect.minY()); y < int(rect.maxY()); ++y)
            for (int x = int(rect.minX()); x < int(rect.maxX()); ++x)
                count += test::near(image.pixelAt(x, y), Color::white(), 0.1);
        return count;
    }

    std::optional<std::string> m_savedZone;
};

TEST_F(StatusBarTest, TimeIsTheClocksLocalHourAndMinute)
{
    EXPECT_EQ(ui::statusBarTime(0), "0:00");
    EXPECT_EQ(ui::statusBarTime(13 * 3600 + 5 * 60 + 59.9), "13:05");
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(ui::statusBarTime(0), "8:00");
}

TEST_F(StatusBarTest, TheBarShowsSignalCarrierTimeAndBatteryOverTheScreen)
{
    const auto picture = shot();
    ASSERT_EQ(picture->pixelWidth(), 640);
    const Color bar = Color::fromWhite(0.82);
    // Signal and carrier on the left, the time in the middle, the battery on
    // the right; the bar's own colour between them.
    EXPECT_GT(test::pixelsDifferingFrom(*picture, strip(5, 80), bar), 100);
    EXPECT_GT(test::pixelsDifferingFrom(*picture, strip(140, 40), bar), 50);
    EXPECT_GT(test::pixelsDifferingFrom(*picture, strip(285, 30), bar), 100);
    EXPECT_EQ(test::pixelsDifferingFrom(*picture, strip(200, 40), bar), 0);

    // The time follows the run loop's clock.
    loop().advance(3600);
    EXPECT_GT(test::pixelsDifferingFrom(*shot(), strip(140, 40), bar), 0);
    int changed = 0;
    const auto later = shot();
    for (int y = 0; y < 40; ++y)
        for (int x = 280; x < 360; ++x)
            changed += !test::near(picture->pixelAt(x, y), later->pixelAt(x, y));
    EXPECT_GT(changed, 20);
}

TEST_F(StatusBarTest, StyleHiddenBarAndAWindowTallerThanTheScreen)
{
    ui::Application& application = ui::Application::shared();
    application.setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
    auto picture = shot();
    EXPECT_TRUE(test::near(picture->pixelAt(400, 4), Color::black()));
    EXPECT_GT(test::pixelsDifferingFrom(*picture, strip(140, 40), Color::black()), 50);

    // An empty battery has nothing filled inside its outline.
    application.setBatteryLevel(1);
    const int full = whitePixels(*shot(), strip(285, 30));
    application.setBatteryLevel(0);
    EXPECT_LT(whitePixels(*shot(), strip(285, 30)), full - 100);

    application.setStatusBarHidden(true);
    EXPECT_EQ(test::pixelsDifferingFrom(*shot(), strip(0, 320), Color::black()), 0);

    // A window at the status bar's level draws over the bar: no bar on it.
    application.setStatusBarHidden(false);
    auto overlay = std::make_shared<ui::Window>(Rect { 0, 0, 320, 20 });
    overlay->setWindowLevel(2001);
    EXPECT_EQ(test::pixelsDifferingFrom(*ui::renderToImage(*overlay), strip(0, 320), Color::black()), 0);

    // The strip a window has below the screen is not part of the picture.
    auto tall = std::make_shared<ui::Window>(Rect { 0, 0, 320, 500 });
    tall->setBackgroundColor(Color::white());
    picture = ui::renderToImage(*tall);
    EXPECT_EQ(picture->pixelWidth(), 640);
    EXPECT_EQ(picture->pixelHeight(), 960);
}

} // namespace
