#pragma once

// Formats and parses dates with an ICU pattern ("yyyy-MM-dd HH:mm"; "yyyy" is
// the calendar year, "YYYY" the week-based year) in a locale and a time zone,
// always on the Gregorian calendar. Dates are seconds since 1970-01-01 UTC.
// One thread at a time per formatter.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

class DateFormatter {
public:
  // An empty locale is the current one (setCurrentLocale, else the
  // process's LANG); an empty zone is the process's
  // (TZ, looked at again whenever it changes). Zones are IDs such as
  // "Asia/Shanghai", "UTC" or "GMT+08:00".
  explicit DateFormatter(std::string_view pattern, std::string_view locale = {}, std::string_view timeZone = {});
  ~DateFormatter();
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;

  // False when ICU refuses the pattern or does not know the zone; such a
  // formatter formats to "" and parses nothing.
  bool valid() const { return m_impl != nullptr; }

  void setAmPmSymbols(std::string_view am, std::string_view pm);

  std::string format(double seconds) const;

  // The date the whole text names, or nothing when the text does not read or
  // names no real date ("2023-02-30"). Fields the pattern lacks come from
  // 1970-01-01 00:00:00 in the zone, or from `defaults` when given.
  std::optional<double> parse(std::string_view text) const;
  std::optional<double> parse(std::string_view text, double defaults) const;

private:
  std::optional<double> parseWith(std::string_view text, const double* defaults) const;

  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Makes `id` ("zh_CN", "en_US") the locale an empty locale means: the
// device's region setting. False, changing nothing, for an id ICU does not
// know. Call it at start-up, before any other thread formats.
bool setCurrentLocale(std::string_view id);

// One-shot forms of the above.
std::string formatDate(double seconds, std::string_view pattern, std::string_view locale = {},
                       std::string_view timeZone = {});
std::optional<double> parseDate(std::string_view text, std::string_view pattern, std::string_view locale = {},
                                std::string_view timeZone = {});

}  // namespace platform::text
