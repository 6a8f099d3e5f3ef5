#include "platform/text/IcuSupport.h"

#include <cstdlib>
#include <mutex>

namespace platform::text::detail {

icu::UnicodeString toUnicode(std::string_view utf8)
{
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text)
{
  std::string out;
  text.toUTF8String(out);
  return out;
}

namespace {

// ICU caches its default zone on first use, so a later change of TZ would go
// unseen. We detect the host zone ourselves, once per distinct TZ value.
std::unique_ptr<icu::TimeZone> processTimeZone()
{
  static std::mutex mutex;
  static std::string cachedTz;
  static std::unique_ptr<icu::TimeZone> cachedZone;

  const char* env = std::getenv("TZ");
  std::string tz = env ? std::string("=") + env : std::string();
  std::lock_guard lock(mutex);
  if (!cachedZone || tz != cachedTz) {
    cachedZone.reset(icu::TimeZone::detectHostTimeZone());
    cachedTz = tz;
  }
  return std::unique_ptr<icu::TimeZone>(cachedZone ? cachedZone->clone() : nullptr);
}

}  // namespace

std::unique_ptr<icu::TimeZone> makeTimeZone(std::string_view id)
{
  if (id.empty())
    return processTimeZone();
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(id)));
  if (!zone || *zone == icu::TimeZone::getUnknown())
    return nullptr;
  return zone;
}

}  // namespace platform::text::detail
