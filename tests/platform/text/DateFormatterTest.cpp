/*
 * Checks formatting and parsing of instants by pattern, locale and time zone, with most cases
 * placed where a small mistake changes the day or the year. The fixture pins the zone to Shanghai,
 * so calls that name no zone give the same text on every machine. Both the DateFormatter object
 * and the one-shot formatDate() and parseDate() are used. Locale and zone are process-wide
 * settings, and the tests that change them check that later calls follow.
 */
#include "platform/text/DateFormatter.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

#include "tests/support/TestSupport.h"

using platform::text::DateFormatter;
using platform::text::formatDate;
using platform::text::parseDate;

namespace {

// Instants, with the local time they name in Asia/Shanghai (UTC+8).
constexpr double kMon20241230Noon = 1735531200;     // 2024-12-30 12:00, ISO week 1 of 2025
constexpr double kTue20241231At2330 = 1735659000;   // 2024-12-31 23:30
// One hour after the instant above, already in the new year in Shanghai but still 2024 in UTC and
// New York.
constexpr double kWed20250101At0030 = 1735662600;   // 2025-01-01 00:30
constexpr double kSat20240615At123456 = 1718426096; // 2024-06-15 12:34:56

class DateFormatterTest : public ::testing::Test {
protected:
  test::PinnedTimeZone m_zone { "Asia/Shanghai" };
};

struct NewYearCase {
  double seconds;
  const char* zone;
  const char* expected;
};

// The zone alone can move the year: 00:30 on 1 January in Shanghai is 16:30 on 31 December in UTC
// and 11:30 in New York.
TEST_F(DateFormatterTest, CalendarYearAroundNewYear)
{
  const NewYearCase cases[] = {
    { kMon20241230Noon, "", "2024-12-30 12:00" },
    { kTue20241231At2330, "", "2024-12-31 23:30" },
    { kTue20241231At2330, "UTC", "2024-12-31 15:30" },
    { kWed20250101At0030, "", "2025-01-01 00:30" },
    { kWed20250101At0030, "UTC", "2024-12-31 16:30" },
    { kWed20250101At0030, "America/New_York", "2024-12-31 11:30" },
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatDate(c.seconds, "yyyy-MM-dd HH:mm", "en_US", c.zone), c.expected) << c.seconds << " " << c.zone;
}

TEST_F(DateFormatterTest, WeekYearDiffersFromCalendarYearInLastWeek)
{
  // The same last days of 2024 belong to week 1 of 2025: "YYYY" must not be
  // what "yyyy" gives.
  EXPECT_EQ(formatDate(kMon20241230Noon, "yyyy"), "2024");
  // The locale sets the week rules. For en_US, weeks start on Sunday and the week holding 1
  // January is week 1, so Monday 30 December already counts towards 2025.
  EXPECT_EQ(formatDate(kMon20241230Noon, "YYYY", "en_US"), "2025");
  // Without a time in the text the result is local midnight, 23.5 hours before 23:30 of the same
  // day.
  EXPECT_EQ(parseDate("2024-12-31", "yyyy-MM-dd"), kTue20241231At2330 - 23.5 * 3600);
}

TEST_F(DateFormatterTest, ParseRoundTrips)
{
  // The pattern with the 12-hour "hh" comes back right only because "a" carries the half of the
  // day. The instants are whole seconds, since none of these patterns prints a fraction.
  const char* patterns[] = { "yyyy-MM-dd HH:mm:ss", "yyyyMMddHHmmss", "yyyy/MM/dd hh:mm:ss a", "dd.MM.yyyy HH:mm:ss" };
  const double instants[] = { 0, kTue20241231At2330, kWed20250101At0030, kSat20240615At123456 };
  for (const char* pattern : patterns) {
    for (const char* zone : { "", "UTC", "America/Los_Angeles" }) {
      const DateFormatter formatter(pattern, "en_US", zone);
      ASSERT_TRUE(formatter.valid()) << pattern;
      for (const double instant : instants) {
        const std::string text = formatter.format(instant);
        EXPECT_EQ(formatter.parse(text), instant) << pattern << " " << zone << " " << text;
      }
    }
  }
}

TEST_F(DateFormatterTest, ParseRefusesTextsThatNameNoDate)
{
  // Parsing is strict: 30 February must not roll over into March, and text left over after the
  // date makes the whole parse fail.
  const DateFormatter formatter("yyyy-MM-dd");
  for (const char* text : { "", "2023-02-30", "2023-13-01", "2023-01-01x", "2023-01-01 10:00", "hello" })
    EXPECT_FALSE(formatter.parse(text).has_value()) << text;
  EXPECT_TRUE(formatter.parse("2024-02-29").has_value());
}

TEST_F(DateFormatterTest, ParseTakesMissingFieldsFromDefaults)
{
  const DateFormatter formatter("HH:mm");
  // Only hour and minute come from the text. The date and also the 56 seconds are taken from the
  // default instant, which gives 08:30:56.
  const auto parsed = formatter.parse("08:30", kSat20240615At123456);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(formatDate(*parsed, "yyyy-MM-dd HH:mm:ss"), "2024-06-15 08:30:56");

  const auto noDefaults = formatter.parse("08:30");
  ASSERT_TRUE(noDefaults.has_value());
  EXPECT_EQ(formatDate(*noDefaults, "yyyy-MM-dd HH:mm:ss"), "1970-01-01 08:30:00");
}

TEST_F(DateFormatterTest, DefaultZoneFollowsTz)
{
  EXPECT_EQ(formatDate(kWed20250101At0030, "yyyy-MM-dd HH:mm"), "2025-01-01 00:30");
  // The call is repeated with the same arguments under a new zone, so a formatter kept from the
  // call before must not go on using the old one.
  test::PinnedTimeZone newYork("America/New_York");
  EXPECT_EQ(formatDate(kWed20250101At0030, "yyyy-MM-dd HH:mm"), "2024-12-31 11:30");
  test::PinnedTimeZone utc("UTC");
  EXPECT_EQ(formatDate(kWed20250101At0030, "yyyy-MM-dd HH:mm"), "2024-12-31 16:30");
}

TEST_F(DateFormatterTest, LocaleNamesWeekdays)
{
  EXPECT_EQ(formatDate(kSat20240615At123456, "MM/dd/E,HH:mm", "en_US"), "06/15/Sat,12:34");
  EXPECT_EQ(formatDate(kSat20240615At123456, "MM/dd/E,HH:mm", "zh_CN"), "06/15/周六,12:34");
}

TEST_F(DateFormatterTest, CurrentLocaleIsWhatAnEmptyLocaleMeans)
{
  // The ICU default locale belongs to the whole process, so it is saved here and put back before
  // the test ends.
  const std::string before = icu::Locale::getDefault().getName();
  ASSERT_TRUE(platform::text::setCurrentLocale("zh_CN"));
  // The kept one-shot formatters follow the change too.
  const std::string chinese = formatDate(kSat20240615At123456, "EEEE");
  ASSERT_TRUE(platform::text::setCurrentLocale("en_US"));
  const std::string english = formatDate(kSat20240615At123456, "EEEE");
  // A refused locale must leave the previous one in force, so the weekday is still given in
  // English.
  EXPECT_FALSE(platform::text::setCurrentLocale(""));
  EXPECT_EQ(formatDate(kSat20240615At123456, "EEEE"), "Saturday");
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(before.c_str()), status);
  EXPECT_EQ(chinese, "星期六");
  EXPECT_EQ(english, "Saturday");
}

TEST_F(DateFormatterTest, AmPmSymbolsCanBeReplaced)
{
  DateFormatter formatter("yyyy/MM/dd hh:mm:ss a", "en_US");
  formatter.setAmPmSymbols("上午", "下午");
  // 1800 seconds after 12:34:56 is 13:04:56, printed as 01:04:56 with the afternoon symbol. The
  // parse below shows that the replaced symbols are understood as well as written.
  EXPECT_EQ(formatter.format(kSat20240615At123456 + 1800), "2024/06/15 01:04:56 下午");
  EXPECT_EQ(formatter.format(kSat20240615At123456 - 6 * 3600), "2024/06/15 06:34:56 上午");
  EXPECT_EQ(formatter.parse("2024/06/15 01:04:56 下午"), kSat20240615At123456 + 1800);
}

TEST_F(DateFormatterTest, FractionOfSecond)
{
  // "SS" is hundredths of the second, "ss" the seconds.
  EXPECT_EQ(formatDate(kSat20240615At123456 + 0.25, "HH:mm:SS"), "12:34:25");
  EXPECT_EQ(formatDate(kSat20240615At123456 + 0.25, "HH:mm:ss"), "12:34:56");
}

TEST_F(DateFormatterTest, UnknownZoneGivesInvalidFormatter)
{
  // An unknown zone does not throw. The formatter stays usable but gives empty text and no parse
  // result, so callers can check valid() first.
  const DateFormatter formatter("yyyy-MM-dd", "en_US", "Mars/Olympus_Mons");
  EXPECT_FALSE(formatter.valid());
  EXPECT_EQ(formatter.format(0), "");
  EXPECT_FALSE(formatter.parse("2024-01-01").has_value());
}

}  // namespace
