#pragma once

// Private helpers shared by the ICU-based parts of platform::text: UTF-8 <->
// ICU string conversion and time zone lookup. Not part of the public surface.
// Any thread.

#include <memory>
#include <string>
#include <string_view>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform::text::detail {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The zone with the given ID ("Asia/Shanghai", "UTC", "GMT+08:00"), or the
// process's zone (TZ) for an empty ID. Null for an ID that ICU does not know.
std::unique_ptr<icu::TimeZone> makeTimeZone(std::string_view id);

}  // namespace platform::text::detail
