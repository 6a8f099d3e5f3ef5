/*
 * Paints the whole status bar anew on each call and keeps no state between calls. Colours, carrier
 * name and battery level come from the shared application, and the time comes from the platform
 * clock through statusBarTime(). The signal bars and carrier are placed from the frame's left
 * edge, the battery and its percentage from the right.
 */
#include "platform/ui/StatusBar.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/core/Clock.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Application.h"

namespace ui {

namespace {

constexpr double kSideInset = 5;
constexpr double kBarWidth = 3;
constexpr double kBarGap = 1;
constexpr int kSignalBars = 5;
constexpr double kBatteryWidth = 24;
constexpr double kBatteryHeight = 11;

} // namespace

std::string statusBarTime(double epochSeconds)
{
    // Rounding down before the cast matters for times before the epoch: -0.5 becomes -1, where a
    // plain cast would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[16];
    // The hour has no leading zero and runs to 23, the minute has two digits: 9:05 or 21:05.
    std::snprintf(text, sizeof text, "%d:%02d", local.tm_hour, local.tm_min);
    return text;
}

void drawStatusBar(gfx::DrawingContext& context, const Rect& frame)
{
    const Application& application = Application::shared();
    const bool light = application.statusBarStyle() == StatusBarStyle::Default;
    const Color ink = light ? Color::fromWhite(0.1) : Color::white();
    const Color faint = light ? Color::fromWhite(0.1, 0.25) : Color::fromWhite(1, 0.3);
    context.fillRect(frame, light ? Color::fromWhite(0.82) : Color::black());
    if (light)
        context.strokeLine({ frame.minX(), frame.maxY() - 0.5 }, { frame.maxX(), frame.maxY() - 0.5 }, 1,
                           Color::fromWhite(0.6));

    // Signal: bars rising left to right, all of them filled.
    const double bottom = frame.minY() + frame.height() * 0.75;
    double x = frame.minX() + kSideInset;
    for (int i = 0; i < kSignalBars; ++i) {
        // The heights come out as 3, 5, 7, 9 and 11, all standing on the same bottom line.
        const double height = 3 + 2 * i;
        context.fillRect({ x, bottom - height, kBarWidth, height }, ink);
        x += kBarWidth + kBarGap;
    }

    const Font font = Font::boldSystem(12);
    const double textY = frame.minY() + 3;
    const double textHeight = frame.height() - 4;
    context.drawText(application.carrierName(), { x + 4, textY, 110, textHeight }, font, ink, TextAlignment::Left,
                     LineBreakMode::TruncateTail, 1);
    context.drawText(statusBarTime(platform::Clock::now()), { frame.midX() - 40, textY, 80, textHeight }, font, ink,
                     TextAlignment::Center, LineBreakMode::TruncateTail, 1);

    // Battery: an outline with its nub, filled to the charge, and the
    // percentage beside it.
    const double level = application.batteryLevel();
    // The extra 2 is the width of the nub. In a frame 320 wide the outline starts at 289 and the
    // nub ends at 315, the side inset from the edge.
    const Rect battery { frame.maxX() - kSideInset - 2 - kBatteryWidth,
                         frame.minY() + (frame.height() - kBatteryHeight) / 2, kBatteryWidth, kBatteryHeight };
    context.strokeRect(battery, 2, 1, ink);
    context.fillRect({ battery.maxX(), battery.midY() - 2, 2, 4 }, ink);
    const Rect inside { battery.minX() + 2, battery.minY() + 2, battery.width() - 4, battery.height() - 4 };
    context.fillRect(inside, faint);
    // The level is taken as a fraction from 0 to 1; 0.5 fills 10 of the 20 points inside.
    context.fillRect({ inside.minX(), inside.minY(), inside.width() * level, inside.height() }, ink);
    char percent[8];
    // Rounding to the nearest matters because 0.29 times 100 falls just below 29 in floating point
    // and would be cut to 28.
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(std::lround(level * 100)));
    context.drawText(percent, { battery.minX() - 44, textY, 40, textHeight }, font, ink, TextAlignment::Right,
                     LineBreakMode::TruncateTail, 1);
}

} // namespace ui
