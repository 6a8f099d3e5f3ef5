/*
 * Converts between seconds and calendar fields through an ICU Gregorian calendar made afresh in
 * each call, so calls share no calendar state. ICU counts milliseconds and numbers months from 0,
 * so both directions scale by 1000 and shift the month by one.
 */
#include "platform/text/CalendarDate.h"

#include <unicode/gregocal.h>

#include "platform/text/IcuSupport.h"

namespace platform::text {

namespace {

std::unique_ptr<icu::GregorianCalendar> calendarIn(std::string_view timeZone)
{
  std::unique_ptr<icu::TimeZone> zone = detail::makeTimeZone(timeZone);
  if (!zone)
    return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, hence release().
  auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale::getRoot(), status);
  if (U_FAILURE(status))
    return nullptr;
  return calendar;
}

}  // namespace

std::optional<CalendarDate> calendarDateOf(double seconds, std::string_view timeZone)
{
  auto calendar = calendarIn(timeZone);
  if (!calendar)
    return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(seconds * 1000.0, status);
  const auto field = [&](UCalendarDateFields f) { return calendar->get(f, status); };
  CalendarDate date;
  // EXTENDED_YEAR keeps years before 1 AD as 0, -1, ... rather than by era.
  date.year = field(UCAL_EXTENDED_YEAR);
  date.month = field(UCAL_MONTH) + 1;
  date.day = field(UCAL_DATE);
  date.weekday = field(UCAL_DAY_OF_WEEK);
  date.hour = field(UCAL_HOUR_OF_DAY);
  date.minute = field(UCAL_MINUTE);
  date.second = field(UCAL_SECOND);
  // One check covers setTime and the field reads: ICU calls do nothing once the status holds a
  // failure.
  if (U_FAILURE(status))
    return std::nullopt;
  return date;
}

std::optional<double> secondsOf(const CalendarDate& date, std::string_view timeZone)
{
  auto calendar = calendarIn(timeZone);
  if (!calendar)
    return std::nullopt;
  // A new calendar starts at the current time; without clearing, its milliseconds would end up in
  // the result.
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, date.year);
  calendar->set(UCAL_MONTH, date.month - 1);
  calendar->set(UCAL_DATE, date.day);
  calendar->set(UCAL_HOUR_OF_DAY, date.hour);
  calendar->set(UCAL_MINUTE, date.minute);
  calendar->set(UCAL_SECOND, date.second);
  UErrorCode status = U_ZERO_ERROR;
  // The calendar is lenient by default, so month 13, set as 12, resolves to January of the next
  // year.
  const UDate millis = calendar->getTime(status);
  if (U_FAILURE(status))
    return std::nullopt;
  return millis / 1000.0;
}

}  // namespace platform::text
