#pragma once
// Wheels for a date, a time, both, or a count-down duration. The date stays
// within the minimum and maximum when those are set. Setting the date in
// code sends nothing; a user spinning the wheels moves the date to whole
// minutes on the minute interval and sends ValueChanged. Dates are shown in
// the process's local time zone. Main thread only.

#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "platform/ui/Control.h"

namespace ui {

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

class DatePicker : public Control {
public:
    static constexpr double kHeight = 216;

    // Shows the run loop clock's date to begin with.
    explicit DatePicker(const Rect& frame = { 0, 0, 320, kHeight });

    DatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(DatePickerMode mode) { m_mode = mode; }
    platform::Date date() const { return m_date; }
    void setDate(platform::Date date, bool animated = false);
    const std::optional<platform::Date>& minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<platform::Date> date);
    const std::optional<platform::Date>& maximumDate() const { return m_maximum; }
    void setMaximumDate(std::optional<platform::Date> date);
    // 1 to 30 minutes, a divisor of 60; others are ignored.
    int minuteInterval() const { return m_minuteInterval; }
    void setMinuteInterval(int minutes);
    // Seconds, for the count-down mode.
    double countDownDuration() const { return m_countDown; }
    void setCountDownDuration(double seconds) { m_countDown = seconds < 0 ? 0 : seconds; }

    // What a finger spinning the wheels does.
    void spinToDate(platform::Date date);
    // The wheels' text for a date in the current mode, e.g. "2023-11-15"
    // (Date), "09:30" (Time), "11-15 09:30" (DateAndTime).
    std::string displayText(platform::Date date) const;

    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    platform::Date clamped(platform::Date date) const;

    DatePickerMode m_mode { DatePickerMode::DateAndTime };
    platform::Date m_date;
    std::optional<platform::Date> m_minimum;
    std::optional<platform::Date> m_maximum;
    int m_minuteInterval { 1 };
    double m_countDown { 0 };
};

} // namespace ui
