/*
 * Checks the conversion between seconds since 1970 and calendar fields in both directions, for the
 * zone set by TZ and for a named one. Tests that rely on the default zone pin it first, because
 * their results would otherwise depend on the machine. An unknown zone gives no value in either
 * direction.
 */
#include "platform/text/CalendarDate.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using platform::text::CalendarDate;
using platform::text::calendarDateOf;
using platform::text::secondsOf;

namespace {

// The same instant is 15:30 in UTC, eight hours behind Shanghai.
constexpr double kTue20241231At2330Shanghai = 1735659000;

void expectDate(const std::optional<CalendarDate>& d, CalendarDate want)
{
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->year, want.year);
  EXPECT_EQ(d->month, want.month);
  EXPECT_EQ(d->day, want.day);
  EXPECT_EQ(d->weekday, want.weekday);
  EXPECT_EQ(d->hour, want.hour);
  EXPECT_EQ(d->minute, want.minute);
  EXPECT_EQ(d->second, want.second);
}

TEST(CalendarDateTest, FieldsInZone)
{
  test::PinnedTimeZone pinned("Asia/Shanghai");
  // Weekdays count from Sunday as 1, so Tuesday is 3 and the Thursday of 1970-01-01 is 5.
  expectDate(calendarDateOf(kTue20241231At2330Shanghai), { 2024, 12, 31, 3, 23, 30, 0 });
  expectDate(calendarDateOf(kTue20241231At2330Shanghai + 3600 + 59), { 2025, 1, 1, 4, 0, 30, 59 });
  expectDate(calendarDateOf(kTue20241231At2330Shanghai, "UTC"), { 2024, 12, 31, 3, 15, 30, 0 });
  expectDate(calendarDateOf(0, "UTC"), { 1970, 1, 1, 5, 0, 0, 0 });
}

TEST(CalendarDateTest, DefaultZoneFollowsTz)
{
  test::PinnedTimeZone pinned("Asia/Shanghai");
  EXPECT_EQ(calendarDateOf(kTue20241231At2330Shanghai)->hour, 23);
  test::PinnedTimeZone london("Europe/London");
  EXPECT_EQ(calendarDateOf(kTue20241231At2330Shanghai)->hour, 15);
}

TEST(CalendarDateTest, SecondsOfRoundTripsAndCarries)
{
  test::PinnedTimeZone pinned("Asia/Shanghai");
  // The weekday is passed as 0 although the day is a Tuesday, so it plays no part in the result.
  EXPECT_EQ(secondsOf({ 2024, 12, 31, 0, 23, 30, 0 }), kTue20241231At2330Shanghai);
  // Out-of-range fields carry: day 0 of January is 31 December, hour 24 the next day.
  EXPECT_EQ(secondsOf({ 2025, 1, 0, 0, 23, 30, 0 }), kTue20241231At2330Shanghai);
  // Hour 47 is 24 + 23, which lands on 23:30 of the following day.
  EXPECT_EQ(secondsOf({ 2024, 12, 30, 0, 47, 30, 0 }), kTue20241231At2330Shanghai);
  EXPECT_EQ(secondsOf({ 2024, 12, 31, 0, 15, 30, 0 }, "UTC"), kTue20241231At2330Shanghai);
  // 2024 is a leap year, so 29 February lies between the two dates and makes them two days apart.
  EXPECT_EQ(secondsOf({ 2024, 3, 1, 0, 0, 0, 0 }, "UTC").value() - secondsOf({ 2024, 2, 28, 0, 0, 0, 0 }, "UTC").value(),
            2 * 86400);
}

TEST(CalendarDateTest, UnknownZoneGivesNothing)
{
  EXPECT_FALSE(calendarDateOf(0, "Nowhere/Atlantis").has_value());
  EXPECT_FALSE(secondsOf({}, "Nowhere/Atlantis").has_value());
}

}  // namespace
