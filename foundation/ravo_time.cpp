/*
 * Reads the system clock into seconds and milliseconds, and splits such a value into local
 * calendar fields.
 */
#include "foundation/ravo_time.h"

#include <sys/time.h>

#include <cerrno>
#include <ctime>

int ravo_time_now(ravo_time_value* now)
{
    if (!now)
        return EINVAL;
    timeval tv {};
    if (::gettimeofday(&tv, nullptr) != 0)
        return errno;
    now->seconds = tv.tv_sec;
    // Rounds down, so 999999 microseconds give 999 and never a full 1000.
    now->milliseconds = static_cast<int32_t>(tv.tv_usec / 1000);
    return 0;
}

int ravo_time_decode(const ravo_time_value* time, ravo_time_fields* fields)
{
    if (!time || !fields)
        return EINVAL;
    *fields = {};
    time_t seconds = static_cast<time_t>(time->seconds);
    tm local {};
    // EOVERFLOW stands in when errno is 0, so a failure cannot be returned as success.
    if (!::localtime_r(&seconds, &local))
        return errno != 0 ? errno : EOVERFLOW;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    fields->year = static_cast<uint16_t>(local.tm_year + 1900);
    fields->month = static_cast<uint8_t>(local.tm_mon + 1);
    fields->day = static_cast<uint8_t>(local.tm_mday);
    fields->weekday = static_cast<uint8_t>(local.tm_wday);
    fields->hour = static_cast<uint8_t>(local.tm_hour);
    fields->minute = static_cast<uint8_t>(local.tm_min);
    fields->second = static_cast<uint8_t>(local.tm_sec);
    fields->milliseconds = static_cast<uint16_t>(time->milliseconds);
    return 0;
}
