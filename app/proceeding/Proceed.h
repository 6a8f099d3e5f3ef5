#pragma once
// The records of the events screen: one event as shown (`Proceed`) and one
// person invited to it (`Person`). Built fresh by the event tables for each
// read; nothing caches them.

#include "logic/proceeding/IProceeding.h"
#include "platform/ui/IndexPath.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Lengths in seconds, as the calendar's dates count them.
inline constexpr double kDay = 86400;
inline constexpr double kWeek = 7 * kDay;

// The number a stored text starts with, as the tables and the answers keep
// numbers as texts; 0 for none.
inline long long storedInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

class Person {
public:
    std::string status;
    std::string eventId;
    std::string number;
    std::string name;
    std::string type; // "0" marks the event's sponsor
    std::string department;
    std::string job;

    // A member record of a server event: its number and display name.
    static std::shared_ptr<Person> initWithEventMemberResponseStruct(
        const IProceedingCallback::EventMemberResponseStruct& member);
};

class Proceed {
public:
    std::string eventId;
    std::string date; // start text, or the listed day "yyyy-MM-dd" in week data
    std::string title;
    std::string position;
    int starTag { 0 }; // 1 the user invited others, 2 the user alone, 0 invited by someone else
    std::string c_eventId;
    int accept { 0 };
    int is_read { 0 };
    std::shared_ptr<Person> sponsor;
    std::vector<std::shared_ptr<Person>> personsInvitedMutableArray;
    bool done { false };
    std::string eventIdentifier; // of the phone's calendar event
    double weekDate { 0 }; // the day the calendar event is listed under
    double startDate { 0 };
    double endDate { 0 };
    std::string notes;
    std::string weekDay;

    // Display state shared by the events screen and its cells.
    ui::IndexPath tempIndexPath;
    bool unfold { false };
    bool readyDeleted { false };

    // Parts of `date` ("yyyy-MM-dd"); empty when it is too short.
    std::string yearMothDay() const;
    std::string year() const;
    std::string mothDay() const;
    // Now on the run loop's clock, "yyyy-MM-dd" / "yyyy".
    static std::string tody();
    static std::string tomorrow();
    static std::string yearOfNow();
    // The header of the day section this event opens.
    std::string titleForHeaderInSection();

    // The one event whose delete button is out. The slot does not own it:
    // once the week data goes, the slot reads empty.
    static std::shared_ptr<Proceed> getSharedProceed();
    static void setSharedProceed(const std::shared_ptr<Proceed>& proceed);

    // The full weekday name of `weekDate` in the device's locale ("EEEE");
    // also kept in `weekDay`.
    std::string weekDayOfDate();
};
