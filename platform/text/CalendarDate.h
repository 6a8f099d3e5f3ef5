#pragma once

// The Gregorian calendar fields of a moment in a time zone, and back.
// Moments are seconds since 1970-01-01 UTC; an empty zone is the process's
// (TZ). Pure functions, any thread.

#include <optional>
#include <string_view>

namespace platform::text {

struct CalendarDate {
  int year { 1970 };
  int month { 1 };    // 1 = January
  int day { 1 };      // day of the month, from 1
  int weekday { 5 };  // 1 = Sunday ... 7 = Saturday; ignored by secondsOf
  int hour { 0 };     // 0-23
  int minute { 0 };
  int second { 0 };
};

// Nothing for a zone ICU does not know.
std::optional<CalendarDate> calendarDateOf(double seconds, std::string_view timeZone = {});

// Fields out of range carry over as on a calendar (day 0 is the last day of
// the month before, hour 24 the next day), so callers can step by days.
// Nothing for a zone ICU does not know.
std::optional<double> secondsOf(const CalendarDate& date, std::string_view timeZone = {});

}  // namespace platform::text
