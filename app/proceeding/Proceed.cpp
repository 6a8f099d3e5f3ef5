#include "app/proceeding/Proceed.h"

#include "app/shell/Utility.h"

std::string Proceed::weekDayOfDate()
{
    weekDay = Utility::stringFromDateFormat(weekDate, "EEEE");
    return weekDay;
}
