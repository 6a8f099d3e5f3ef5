#pragma once
// The local store of events and their members, and the calendar data of the
// events screen. Two per-user tables of the main database,
// "Proceeding_<user id>" and "ProceedingMember_<user id>"; the name is taken
// anew for every statement, so after a change of user every operation works
// on the new user's tables. Values are bound; a user id that is not a plain
// identifier reaches no table (writes do nothing, reads find nothing).
// Class operations only; any thread (the database wrapper serialises).

#include "app/proceeding/Proceed.h"
#include "platform/device/EventStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One calendar event and the start of the day it is listed under.
struct EKEventAccessery {
    platform::Event anEKEvent;
    double startDate { 0 };
};

class ProceedingDataHandle {
public:
    ProceedingDataHandle() = delete;

    using Row = std::vector<std::string>;
    using ProceedList = std::vector<std::shared_ptr<Proceed>>;
    using PersonList = std::vector<std::shared_ptr<Person>>;
    // A week: day groups, each the events of one day.
    using WeekEntry = std::vector<ProceedList>;
    using Dictionary = std::vector<std::pair<std::string, std::string>>;

    // The current user's table names (unquoted).
    static std::string proceedingTableName();
    static std::string memberTableName();

    static void createProceedingTable();
    static void createProceedingMemberTable();

    // Absent texts are stored as "".
    static void insertWithID(int eventId, const std::string& event_uuid, const std::string& title,
                             const std::string& position, const std::string& type, const std::string& repeat,
                             short repeat_count, int remind, const std::string& start_time,
                             const std::string& end_time, const std::string& desc_text,
                             const std::string& last_read_time, const std::string& last_modify_time, int c_event_id,
                             const std::string& client_mess_id, short is_read, short doned, short status,
                             const std::string& eventIdentifier);
    static void insertMemberWithID(int eventId, int status, int type, const std::string& number,
                                   const std::string& display_name, const std::string& client_mess_id);

    static void removeWithEvent_id(int eventId);
    static void removeAll();
    static void removeAllMembers();
    static void removeProceedingMembersWithEvent_id(int eventId);
    // Deletes the calendar event of every stored row; the rows stay.
    static void removeAllEventIdentifier();

    static void setDoned(int doned, int eventId);
    static void setAccept(int accept, int eventId);
    static void setIs_read(int isRead, int eventId);
    // Marks every row as seen locally.
    static void readProceedings();
    static void setStatusWithEvent_id(int status, int eventId, const std::string& number);
    static void setStatusWithClient_mess_id(int status, const std::string& clientMessId, const std::string& number);

    static bool isExistProceedingWithEvent_id(int eventId);
    // "" when the column is NULL; nothing without such a row.
    static std::optional<std::string> getEventIdentifierWithEvent_id(int eventId);
    static std::int64_t getMaxEventID();
    static int getUnreadProceedingsCount();
    static int getAcceptwithEvent_id(int eventId);
    static int getIs_readwithEvent_id(int eventId);
    static ProceedList getProceedingWithEvent_id(int eventId);
    static ProceedList getProceedingsWithDoned(int doned);
    static int getProceedingsCountWithDoned(int doned);
    // One page of the rows with `doned` == type, latest start first.
    static ProceedList getRecordsWithLocation(int location, int count, int type);
    static int getRecordsCountWithLocation(int location, int count, int type);
    static PersonList getProceedingMembersWithEvent_id(int eventId);

    // Row conversions. The event row holds the standard selection (20 columns),
    // the member row the member selection (6 columns).
    static std::shared_ptr<Proceed> getProcedind(const Row& row);
    static Dictionary getProceedingDictionaryWithValue(const Row& row);
    static std::shared_ptr<Person> getProceedingMembers(const Row& row);
    static Dictionary getProceedingMembersDictionaryWithValue(const Row& row);
    // Latest start first. `isDone` zero keeps only the events that start now
    // or later and marks the first past one done in the table.
    static ProceedList sortProceedingsByStart_time(std::vector<Row> rows, int isDone);
    static PersonList sortProceedingMembersByStatus(std::vector<Row> rows);

    // Four weeks: YES the coming ones (tags 1..4), NO the past ones (-1..-4).
    static std::vector<WeekEntry> datasourceWeeklyProceed(bool coming);
    static void calendarDataOfFourWeeksWithTag(int tag, std::vector<WeekEntry>& container);
    static std::vector<EKEventAccessery> getProceedingEventsForWeek(int tag);
};
