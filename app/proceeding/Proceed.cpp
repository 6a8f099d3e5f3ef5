/*
 * Builds the day header of an event and keeps the slot for the event whose delete button is out.
 * The header joins parts cut by position from `date` with the weekday of `weekDate`, so both must
 * stand for the same day.
 */
#include "app/proceeding/Proceed.h"

#include "app/shell/Utility.h"
#include "platform/core/Clock.h"

std::string Proceed::weekDayOfDate()
{
    weekDay = Utility::stringFromDateFormat(weekDate, "EEEE");
    return weekDay;
}

namespace {

std::weak_ptr<Proceed>& armedSlot()
{
    static std::weak_ptr<Proceed> slot;
    return slot;
}

// Gives an empty text where `substr` would throw or return a shorter part: `mothDay` needs 5 + 5 =
// 10 characters.
std::string part(const std::string& text, std::size_t from, std::size_t length)
{
    return text.size() < from + length ? std::string() : text.substr(from, length);
}

} // namespace

std::shared_ptr<Person> Person::initWithEventMemberResponseStruct(
    const IProceedingCallback::EventMemberResponseStruct& member)
{
    auto person = std::make_shared<Person>();
    person->number = member.number;
    person->name = member.display_name;
    return person;
}

std::string Proceed::yearMothDay() const { return part(date, 0, 10); }
std::string Proceed::year() const { return part(date, 0, 4); }
std::string Proceed::mothDay() const { return part(date, 5, 5); }

std::string Proceed::tody() { return Utility::stringFromDate(platform::Clock::now()); }

std::string Proceed::tomorrow()
{
    return Utility::stringFromDate(platform::Clock::now() + kDay);
}

std::string Proceed::yearOfNow() { return Utility::stringFromDateFormat(platform::Clock::now(), "yyyy"); }

std::string Proceed::titleForHeaderInSection()
{
    const std::string weekName = weekDayOfDate();
    const std::string day = yearMothDay();
    // The order matters: today and tomorrow usually also lie in the current year, so the year test
    // comes after them. Other years show `date` in full.
    if (day == tody())
        return "今天 (" + mothDay() + "." + weekName + ")";
    if (day == tomorrow())
        return "明天 (" + mothDay() + "." + weekName + ")";
    if (year() == yearOfNow())
        return mothDay() + " (" + weekName + ")";
    return date + " (" + weekName + ")";
}

std::shared_ptr<Proceed> Proceed::getSharedProceed() { return armedSlot().lock(); }

void Proceed::setSharedProceed(const std::shared_ptr<Proceed>& proceed) { armedSlot() = proceed; }
