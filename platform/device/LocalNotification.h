#pragma once
// One local notification: when it fires, how it repeats and what it shows.
// A plain record; copy it freely.

#include "platform/core/Value.h"

#include <cstdint>
#include <string>

namespace platform {

// The calendar step between repeats, taken in the notification's time zone
// (so a daily repeat keeps its wall-clock time across a daylight-saving change).
enum class CalendarUnit { None, Year, Month, Week, Day, Hour, Minute };

struct LocalNotification {
    static constexpr const char* kDefaultSoundName = "default";

    std::uint64_t identifier { 0 }; // given when scheduled
    double fireDate { 0 };          // seconds since the epoch
    std::string timeZone;           // "" is the device's zone
    CalendarUnit repeatInterval { CalendarUnit::None };
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int applicationIconBadgeNumber { 0 };
    Dictionary userInfo;
};

}  // namespace platform
