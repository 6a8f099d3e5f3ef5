/*
 * Checks the conversion of a seconds-and-milliseconds value into local calendar fields, and the
 * reading of the current time. Decoding is compared with fixed results, which hold only in the
 * UTC+8 zone. The clock has no fixed result, so it is checked against bounds.
 */
#include "foundation/ravo_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/foundation/TestFiles.h"

namespace {

struct DecodeCase {
    int64_t seconds;  // UTC
    int32_t milliseconds;
    // Weekdays count from Sunday as 0, so the Tuesday below is 2 and the Sunday in 2040 is 0.
    ravo_time_fields local;  // in UTC+8
};

TEST(RavoTime, DecodesInTheLocalTimeZone)
{
    // Must outlive the loop. 1356969600 is 16:00 UTC on 31 December 2012, which becomes midnight
    // on 1 January only with the eight hours added.
    foundation_test::PinnedTimeZone zone;
    const DecodeCase cases[] = {
        // 2013-01-01 00:00:00.000 local, a Tuesday
        {1356969600, 0, {2013, 1, 1, 2, 0, 0, 0, 0}},
        // 2013-03-08 07:05:03.045 local, a Friday
        {1362697503, 45, {2013, 3, 8, 5, 7, 5, 3, 45}},
        // 2012-12-31 23:59:59.999 local
        {1356969599, 999, {2012, 12, 31, 1, 23, 59, 59, 999}},
        // past 2038: the seconds are 64-bit
        {2208960000, 500, {2040, 1, 1, 0, 0, 0, 0, 500}},
    };
    for (const DecodeCase& c : cases) {
        ravo_time_fields f;
        ravo_time_value value{c.seconds, c.milliseconds};
        ASSERT_EQ(ravo_time_decode(&value, &f), 0);
        EXPECT_EQ(f.year, c.local.year) << c.seconds;
        EXPECT_EQ(f.month, c.local.month) << c.seconds;
        EXPECT_EQ(f.day, c.local.day) << c.seconds;
        EXPECT_EQ(f.weekday, c.local.weekday) << c.seconds;
        EXPECT_EQ(f.hour, c.local.hour) << c.seconds;
        EXPECT_EQ(f.minute, c.local.minute) << c.seconds;
        EXPECT_EQ(f.second, c.local.second) << c.seconds;
        EXPECT_EQ(f.milliseconds, c.local.milliseconds) << c.seconds;
    }
}

TEST(RavoTime, NowReadsTheWallClock)
{
    // Two readings bracket the call, so a second that ticks over in between does not fail the
    // test.
    std::time_t before = std::time(nullptr);
    ravo_time_value now;
    ASSERT_EQ(ravo_time_now(&now), 0);
    std::time_t after = std::time(nullptr);
    EXPECT_GE(now.seconds, before);
    EXPECT_LE(now.seconds, after);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LT(now.milliseconds, 1000);
}

}  // namespace
