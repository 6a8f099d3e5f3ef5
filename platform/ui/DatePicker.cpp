/*
 * Keeps one date within optional limits and draws it as the middle row of a wheel with its
 * neighbours above and below. Setters and spinToDate pass the date through clamped, but only
 * spinToDate compares the result with the old date and sends ValueChanged. The mode decides the
 * rounding, the text format and the step between rows. The count-down duration is held apart from
 * the date.
 */
#include "platform/ui/DatePicker.h"

#include <cmath>
#include <cstdio>

#include "platform/graphics/DrawingContext.h"
#include "platform/text/CalendarDate.h"
#include "platform/text/DateFormatter.h"

namespace ui {

DatePicker::DatePicker(const Rect& frame)
    : Control(frame)
    , m_date(platform::Date::now())
{
    setBackgroundColor(Color::fromRGB255(40, 42, 54));
}

// The minimum wins when the limits cross: with a minimum of 10 and a maximum of 5, a date of 7
// becomes 10 and the maximum is ignored.
platform::Date DatePicker::clamped(platform::Date date) const
{
    if (m_minimum && date < *m_minimum)
        date = *m_minimum;
    if (m_maximum && date > *m_maximum && (!m_minimum || *m_maximum >= *m_minimum))
        date = *m_maximum;
    return date;
}

void DatePicker::setDate(platform::Date date, bool)
{
    m_date = clamped(date);
}

void DatePicker::setMinimumDate(std::optional<platform::Date> date)
{
    m_minimum = date;
    m_date = clamped(m_date);
}

void DatePicker::setMaximumDate(std::optional<platform::Date> date)
{
    m_maximum = date;
    m_date = clamped(m_date);
}

void DatePicker::setMinuteInterval(int minutes)
{
    // Only divisors of 60 let the steps meet the hour evenly: 15 is taken, while 7 leaves a
    // remainder of 4 and the old interval stays.
    if (minutes >= 1 && minutes <= 30 && 60 % minutes == 0)
        m_minuteInterval = minutes;
}

void DatePicker::spinToDate(platform::Date date)
{
    if (m_mode != DatePickerMode::Date) {
        // Whole minutes on the interval of the local minute wheel: zones a
        // quarter or three quarters off the hour round on their own minutes.
        if (std::optional<platform::text::CalendarDate> local = platform::text::calendarDateOf(date.secondsSinceEpoch)) {
            local->second = 0;
            // Rounds to the nearest step, halves upward. With an interval of 15, minute 52 becomes
            // 45 and minute 53 becomes 60, which secondsOf receives as it is.
            local->minute = int(std::lround(double(local->minute) / m_minuteInterval)) * m_minuteInterval;
            if (std::optional<double> rounded = platform::text::secondsOf(*local))
                date.secondsSinceEpoch = *rounded;
        }
    }
    // Clamping follows rounding, so a limit that lies off the interval is kept exactly. Spinning
    // past a limit the date already sits on changes nothing and sends nothing.
    platform::Date next = clamped(date);
    if (next == m_date)
        return;
    m_date = next;
    sendActionsForControlEvents(ValueChanged);
}

std::string DatePicker::displayText(platform::Date date) const
{
    if (m_mode == DatePickerMode::CountDownTimer) {
        // The duration is used here and `date` is ignored: 3900 seconds are 65 minutes, shown as
        // "1:05".
        long minutes = long(m_countDown / 60);
        char text[32];
        std::snprintf(text, sizeof text, "%ld:%02ld", minutes / 60, minutes % 60);
        return text;
    }
    const char* pattern = m_mode == DatePickerMode::Date ? "yyyy-MM-dd" : m_mode == DatePickerMode::Time ? "HH:mm" : "MM-dd HH:mm";
    return platform::text::formatDate(std::floor(date.secondsSinceEpoch), pattern, "en_US_POSIX");
}

void DatePicker::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    Rect wheel { 9, 6, std::max(0.0, b.width() - 18), std::max(0.0, b.height() - 12) };
    context.fillRect(wheel, Color::white());
    Font font = Font::boldSystem(20);
    constexpr double kRow = 44;
    double step = m_mode == DatePickerMode::Date ? 86400.0 : 60.0 * m_minuteInterval;
    // At a height of 216 the middle row starts at 86, and the five rows start at -2, 42, 86, 130
    // and 174.
    double bandTop = (b.height() - kRow) / 2;
    for (int delta = -2; delta <= 2; ++delta) {
        platform::Date shown { m_date.secondsSinceEpoch + delta * step };
        // Neighbours beyond a limit are left blank, while the current date is drawn regardless.
        if (delta != 0 && clamped(shown) != shown)
            continue;
        std::string text = delta == 0 || m_mode != DatePickerMode::CountDownTimer ? displayText(shown) : std::string {};
        double h = gfx::TextLayout::measure(text, font).height;
        context.drawText(text, { wheel.x(), bandTop + delta * kRow + (kRow - h) / 2, wheel.width(), h }, font,
            delta == 0 ? Color::black() : Color::fromWhite(0.45), TextAlignment::Center, LineBreakMode::Clip, 1);
    }
    // Filled last, so the translucent band tints the middle row over its text.
    context.fillRect({ 0, bandTop, b.width(), kRow }, Color::fromRGB255(120, 140, 220, 0.35));
}

} // namespace ui
