/*
 * Wraps an ICU date format whose calendar is replaced by a Gregorian one in the chosen zone. The
 * constructor sets m_impl only when each step has succeeded, and the methods treat a null m_impl
 * as a formatter that yields nothing. Both parse forms meet in parseWith, while formatDate reuses
 * formatters from a small per-thread cache.
 */
#include "platform/text/DateFormatter.h"

#include <cstdlib>
#include <map>
#include <string>

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include "platform/text/IcuSupport.h"

namespace platform::text {

struct DateFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

namespace {

icu::Locale localeFor(std::string_view id)
{
  return id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
}

}  // namespace

DateFormatter::DateFormatter(std::string_view pattern, std::string_view locale, std::string_view timeZone)
{
  std::unique_ptr<icu::TimeZone> zone = detail::makeTimeZone(timeZone);
  if (!zone)
    return;
  const icu::Locale loc = localeFor(locale);
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(detail::toUnicode(pattern), loc, status);
  if (U_FAILURE(status))
    return;
  // A locale can bring another calendar, as Thai does with Buddhist years, so the format is given
  // this one, which also carries the zone.
  auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), loc, status);
  if (U_FAILURE(status))
    return;
  format->adoptCalendar(calendar.release());
  // Strict: "2023-02-30" or "2023-13-01" read as nothing, not as a later date.
  format->setLenient(false);
  m_impl = std::make_unique<Impl>();
  m_impl->format = std::move(format);
}

// These are defaulted here because unique_ptr needs the complete Impl to destroy it. A moved-from
// formatter has a null m_impl and so counts as invalid.
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setAmPmSymbols(std::string_view am, std::string_view pm)
{
  if (!m_impl)
    return;
  // The format exposes its symbols as const, so a copy is changed and handed back, with its
  // ownership.
  auto symbols = std::make_unique<icu::DateFormatSymbols>(*m_impl->format->getDateFormatSymbols());
  const icu::UnicodeString strings[] = { detail::toUnicode(am), detail::toUnicode(pm) };
  symbols->setAmPmStrings(strings, 2);
  m_impl->format->adoptDateFormatSymbols(symbols.release());
}

std::string DateFormatter::format(double seconds) const
{
  if (!m_impl)
    return {};
  icu::UnicodeString out;
  m_impl->format->format(seconds * 1000.0, out);
  return detail::toUtf8(out);
}

std::optional<double> DateFormatter::parse(std::string_view text) const { return parseWith(text, nullptr); }

std::optional<double> DateFormatter::parse(std::string_view text, double defaults) const
{
  return parseWith(text, &defaults);
}

std::optional<double> DateFormatter::parseWith(std::string_view text, const double* defaults) const
{
  if (!m_impl)
    return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Parsing writes into a clone, which keeps the zone and the strictness but leaves the
  // formatter's own calendar alone.
  std::unique_ptr<icu::Calendar> calendar(m_impl->format->getCalendar()->clone());
  // Fields the pattern lacks keep this starting value: "08:30" read with "HH:mm" lands on the day
  // of the defaults and keeps their seconds.
  if (defaults)
    calendar->setTime(*defaults * 1000.0, status);
  else
    calendar->clear();
  const icu::UnicodeString input = detail::toUnicode(text);
  icu::ParsePosition position(0);
  m_impl->format->parse(input, *calendar, position);
  // ICU may stop before the end: "2023-01-01x" with "yyyy-MM-dd" stops at index 10 of 11 and is
  // refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
    return std::nullopt;
  // The strict calendar checks its fields when it computes the time, so an impossible date shows
  // as a failed status here.
  const UDate date = calendar->getTime(status);
  if (U_FAILURE(status))
    return std::nullopt;
  return date / 1000.0;
}

std::string formatDate(double seconds, std::string_view pattern, std::string_view locale, std::string_view timeZone)
{
  // Making a formatter costs far more than formatting with it; lists format
  // a date per row. Formatters are kept per thread, keyed by everything that
  // chose them, the process's zone and default locale included.
  constexpr std::size_t kKept = 16;
  thread_local std::map<std::string, DateFormatter> kept;
  const char* tz = timeZone.empty() ? std::getenv("TZ") : nullptr;
  std::string key;
  // The zero bytes keep the parts apart, so pattern "a" with locale "bc" cannot share a key with
  // "ab" and "c".
  key.append(pattern).append(1, '\0').append(locale).append(1, '\0').append(timeZone).append(1, '\0');
  // The "=" tells a TZ that is set but empty from one that is not set.
  key.append(tz ? std::string("=") + tz : std::string()).append(1, '\0');
  if (locale.empty())
    key.append(icu::Locale::getDefault().getName());
  auto found = kept.find(key);
  if (found == kept.end()) {
    // A full cache is emptied as a whole, so it never holds more than kKept formatters.
    if (kept.size() >= kKept)
      kept.clear();
    found = kept.emplace(std::move(key), DateFormatter(pattern, locale, timeZone)).first;
  }
  return found->second.format(seconds);
}

bool setCurrentLocale(std::string_view id)
{
  const icu::Locale locale(std::string(id).c_str());
  // These checks come before setDefault, so an id refused here leaves the default locale as it
  // was.
  if (id.empty() || locale.isBogus() || std::string_view(locale.getLanguage()).empty())
    return false;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(locale, status);
  return U_SUCCESS(status);
}

std::optional<double> parseDate(std::string_view text, std::string_view pattern, std::string_view locale,
                                std::string_view timeZone)
{
  return DateFormatter(pattern, locale, timeZone).parse(text);
}

}  // namespace platform::text
