#pragma once
// The wall clock with millisecond resolution and its breakdown in the local
// time zone. Any thread may call these.

#include <cstdint>

struct ravo_time_value {
    int64_t seconds = 0;  // since 1970-01-01 UTC; 64-bit so it survives 2038
    int32_t milliseconds = 0;
};

struct ravo_time_fields {
    uint16_t year = 0;
    uint8_t month = 0;    // 1 to 12
    uint8_t day = 0;      // 1 to 31
    uint8_t weekday = 0;  // 0 is Sunday
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint16_t milliseconds = 0;
};

// Returns 0, or the clock's error (the value is then unchanged).
int ravo_time_now(ravo_time_value* now);
// Returns 0, or the error when the seconds cannot be broken down (the fields
// are then zero).
int ravo_time_decode(const ravo_time_value* time, ravo_time_fields* fields);
