/*
 * Keeps events and their members in two database tables per user and builds the lists made from
 * them. List reads fetch rows in a fixed column order, sort them by start and turn them into
 * Proceed objects with their members. Reading open events can also write, because a row whose
 * start has passed may get its done mark on the way. The weekly lists do not use the tables: they
 * come from the phone's calendar, cut into days and grouped by week. Both create methods have to
 * run for a user before the table methods can find anything.
 */
#include "app/proceeding/ProceedingDataHandle.h"

#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/text/CalendarDate.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Used with IF NOT EXISTS, so a column added here reaches new tables only; an existing table keeps
// its old columns. event_id has no UNIQUE rule, so a caller has to ask
// isExistProceedingWithEvent_id() before an insert to keep one row per event.
constexpr const char* kProceedingColumns =
    "(id INTEGER PRIMARY KEY, event_id INTEGER, event_uuid VARCHAR(40), imei VARCHAR(60), title VARCHAR(200), "
    "position VARCHAR(100), type VARCHAR(20), repeat VARCHAR(20), repeat_count short, remind INTEGER, "
    "start_time datetime, end_time datetime, desc_text TEXT, last_read_time datetime, last_modify_time datetime, "
    "is_read short, c_event_id INTEGER, client_mess_id VARCHAR(100), status short, create_uid INTEGER, "
    "eid_group INTEGER, require_push short, notice_type short, remind_type short, shortcut_id INTEGER, "
    "extra_info VARCHAR(100), doned short, location_is_read short, eventIdentifier VARCHAR(100), accept short, "
    "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))";

constexpr const char* kMemberColumns =
    "(id INTEGER PRIMARY KEY, event_id INTEGER, number VARCHAR(20), display_name VARCHAR(20), type short, "
    "status short, client_mess_id VARCHAR(100), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))";

// The order is a contract: getProcedind(), getProceedingDictionaryWithValue() and the sort by
// start read the columns by number, such as 1 for start_time, 2 for event_id and 19 for accept. A
// new column belongs at the end.
constexpr const char* kStandardSelection =
    "SELECT id, start_time, event_id, event_uuid, imei, title, position, type, repeat, repeat_count, remind, "
    "end_time, desc_text, last_read_time, last_modify_time, c_event_id, client_mess_id, is_read, status, accept "
    "FROM ";

// Also read by number: 1 is the status that sorts the members, and 5 is the type that tells the
// sponsor from the others.
constexpr const char* kMemberSelection = "SELECT id, status, event_id, number, display_name, type FROM ";

GlobalDB& db() { return GlobalDB::shareDB(); }

// The quoted name, or nothing for a user id that is not a plain identifier.
std::optional<std::string> quoted(const std::string& name) { return SqlDabase::quotedIdentifier(name); }

std::vector<ProceedingDataHandle::Row> rowsOf(const SqlDabase::Rows& rows)
{
    std::vector<ProceedingDataHandle::Row> out;
    out.reserve(rows.size());
    for (const auto& [key, row] : rows)
        out.push_back(row);
    return out;
}

// Rows of a statement on the event table ("%@" is its quoted name).
SqlDabase::Rows queryEvents(const std::string& tail, const SqlDabase::Values& values = {})
{
    // A table name cannot be bound like a value, so it is quoted and joined into the text, while
    // the values go in through the placeholders. If the name cannot be quoted, the caller gets no
    // rows, just as from an empty table.
    auto table = quoted(ProceedingDataHandle::proceedingTableName());
    if (!table)
        return {};
    return db().Query(kStandardSelection + *table + tail, values);
}

// The first column of the first row; "" without rows.
std::string scalar(const std::string& tableName, const std::string& head, const std::string& tail,
                   const SqlDabase::Values& values = {})
{
    auto table = quoted(tableName);
    if (!table)
        return {};
    const auto rows = db().Query(head + *table + tail, values);
    if (rows.empty() || rows.begin()->second.empty())
        return {};
    return rows.begin()->second.front();
}


constexpr auto at = &SqlDabase::columnText;

// Year first and zero-padded, so comparing two such texts as strings also compares their times.
// The walk in sortProceedingsByStart_time() relies on this.
std::string nowText() { return Utility::stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd HH:mm"); }

} // namespace

// Worked out at each call, so after a change of user the same methods reach the new user's table.
std::string ProceedingDataHandle::proceedingTableName() { return "Proceeding_" + Utility::getUserID(); }

std::string ProceedingDataHandle::memberTableName() { return "ProceedingMember_" + Utility::getUserID(); }

void ProceedingDataHandle::createProceedingTable()
{
    if (quoted(proceedingTableName()))
        db().CreateTableBySqlWithTableName(std::string("CREATE TABLE IF NOT EXISTS %@") + kProceedingColumns,
                                           proceedingTableName());
}

void ProceedingDataHandle::createProceedingMemberTable()
{
    if (quoted(memberTableName()))
        db().CreateTableBySqlWithTableName(std::string("CREATE TABLE IF NOT EXISTS %@") + kMemberColumns,
                                           memberTableName());
}

void ProceedingDataHandle::insertWithID(int eventId, const std::string& event_uuid, const std::string& title,
                                        const std::string& position, const std::string& type,
                                        const std::string& repeat, short repeat_count, int remind,
                                        const std::string& start_time, const std::string& end_time,
                                        const std::string& desc_text, const std::string& last_read_time,
                                        const std::string& last_modify_time, int c_event_id,
                                        const std::string& client_mess_id, short is_read, short doned, short status,
                                        const std::string& eventIdentifier)
{
    // Names and values pair up by position, 23 of each, so a new column has to go into both lists
    // at the same place. The fixed "0" for location_is_read makes the row count as unread until
    // readProceedings() runs; the other one is the starting value of accept.
    db().InsertFieldsValues(
        proceedingTableName(),
        { "event_id", "event_uuid", "imei", "title", "position", "type", "repeat", "repeat_count", "remind",
          "start_time", "end_time", "desc_text", "last_read_time", "last_modify_time", "c_event_id",
          "client_mess_id", "is_read", "doned", "status", "location_is_read", "eventIdentifier", "accept", "selfNo" },
        { std::to_string(eventId), event_uuid, Utility::getDeviceUID(), title, position, type, repeat,
          std::to_string(repeat_count), std::to_string(remind), start_time, end_time, desc_text, last_read_time,
          last_modify_time, std::to_string(c_event_id), client_mess_id, std::to_string(is_read),
          std::to_string(doned), std::to_string(status), "0", eventIdentifier, "0", Utility::getSelfPhoneNo() });
}

void ProceedingDataHandle::insertMemberWithID(int eventId, int status, int type, const std::string& number,
                                              const std::string& display_name, const std::string& client_mess_id)
{
    db().InsertFieldsValues(memberTableName(),
                            { "event_id", "status", "type", "number", "display_name", "client_mess_id" },
                            { std::to_string(eventId), std::to_string(status), std::to_string(type), number,
                              display_name, client_mess_id });
}

// Removes the event row alone. Its members and its calendar entry stay until their own delete
// calls are made.
void ProceedingDataHandle::removeWithEvent_id(int eventId)
{
    db().ExecuteOn(proceedingTableName(), "DELETE FROM ", " WHERE event_id = ?", { std::to_string(eventId) });
}

void ProceedingDataHandle::removeAll() { db().ExecuteOn(proceedingTableName(), "DELETE FROM ", "", {}); }

void ProceedingDataHandle::removeAllMembers() { db().ExecuteOn(memberTableName(), "DELETE FROM ", "", {}); }

void ProceedingDataHandle::removeProceedingMembersWithEvent_id(int eventId)
{
    db().ExecuteOn(memberTableName(), "DELETE FROM ", " WHERE event_id = ?", { std::to_string(eventId) });
}

// Deletes the calendar entries of the stored events but leaves the rows as they are. It has to run
// before removeAll(), because the identifiers are read from those rows.
void ProceedingDataHandle::removeAllEventIdentifier()
{
    auto table = quoted(proceedingTableName());
    if (!table)
        return;
    std::vector<std::string> identifiers;
    for (const auto& [key, row] : db().Query("SELECT eventIdentifier FROM " + *table))
        identifiers.push_back(at(row, 0));
    std::string joined;
    for (const auto& each : identifiers)
        joined += (joined.empty() ? "" : ",") + each;
    NSLOGEX("values:%s", joined.c_str());
    auto handle = ShortcutHandle::shareShortcutHandle();
    for (const auto& each : identifiers)
        handle->deleteEvent(each);
}

void ProceedingDataHandle::setDoned(int doned, int eventId)
{
    db().ExecuteOn(proceedingTableName(), "UPDATE ", " SET doned = ? WHERE event_id = ?",
              { std::to_string(doned), std::to_string(eventId) });
}

void ProceedingDataHandle::setAccept(int accept, int eventId)
{
    db().ExecuteOn(proceedingTableName(), "UPDATE ", " SET accept = ? WHERE event_id = ?",
              { std::to_string(accept), std::to_string(eventId) });
}

void ProceedingDataHandle::setIs_read(int isRead, int eventId)
{
    db().ExecuteOn(proceedingTableName(), "UPDATE ", " SET is_read = ? WHERE event_id = ?",
              { std::to_string(isRead), std::to_string(eventId) });
}

// There is no WHERE part, so the whole table is marked and getUnreadProceedingsCount() gives 0
// until the next insert.
void ProceedingDataHandle::readProceedings()
{
    db().ExecuteOn(proceedingTableName(), "UPDATE ", " SET location_is_read = 1", {});
}

// A member row is found by event and number together, since the same number can take part in
// several events.
void ProceedingDataHandle::setStatusWithEvent_id(int status, int eventId, const std::string& number)
{
    const std::string tail = " SET status = ? WHERE event_id = ? AND number = ?";
    NSLOGEX("\r\nsql:%s", ("UPDATE " + memberTableName() + tail).c_str());
    db().ExecuteOn(memberTableName(), "UPDATE ", tail, { std::to_string(status), std::to_string(eventId), number });
}

void ProceedingDataHandle::setStatusWithClient_mess_id(int status, const std::string& clientMessId,
                                                       const std::string& number)
{
    const std::string tail = " SET status = ? WHERE client_mess_id = ? AND number = ?";
    NSLOGEX("\r\nsql:%s", ("UPDATE " + memberTableName() + tail).c_str());
    db().ExecuteOn(memberTableName(), "UPDATE ", tail, { std::to_string(status), clientMessId, number });
}

bool ProceedingDataHandle::isExistProceedingWithEvent_id(int eventId)
{
    return storedInteger(scalar(proceedingTableName(), "SELECT count(*) FROM ", " WHERE event_id = ?",
                            { std::to_string(eventId) }))
        > 0;
}

// Tells two cases apart: no value means that there is no such row or no usable table name, while
// an empty text means that the event was stored without a calendar entry.
std::optional<std::string> ProceedingDataHandle::getEventIdentifierWithEvent_id(int eventId)
{
    auto table = quoted(proceedingTableName());
    if (!table)
        return std::nullopt;
    const auto rows = db().Query("SELECT eventIdentifier FROM " + *table + " WHERE event_id = ? LIMIT 1",
                                 { std::to_string(eventId) });
    if (rows.empty())
        return std::nullopt;
    return at(rows.begin()->second, 0);
}

std::int64_t ProceedingDataHandle::getMaxEventID()
{
    return storedInteger(scalar(proceedingTableName(), "SELECT max(event_id) FROM ", ""));
}

int ProceedingDataHandle::getUnreadProceedingsCount()
{
    return static_cast<int>(
        storedInteger(scalar(proceedingTableName(), "SELECT count(*) FROM ", " WHERE location_is_read = 0")));
}

int ProceedingDataHandle::getAcceptwithEvent_id(int eventId)
{
    return static_cast<int>(storedInteger(scalar(proceedingTableName(), "SELECT accept FROM ",
                                             " WHERE event_id = ? LIMIT 1", { std::to_string(eventId) })));
}

int ProceedingDataHandle::getIs_readwithEvent_id(int eventId)
{
    return static_cast<int>(storedInteger(scalar(proceedingTableName(), "SELECT is_read FROM ",
                                             " WHERE event_id = ? LIMIT 1", { std::to_string(eventId) })));
}

// Passes 0 for isDone, so the lookup follows the rules for open events: an event whose start has
// passed gives an empty list, and its row is marked done.
ProceedingDataHandle::ProceedList ProceedingDataHandle::getProceedingWithEvent_id(int eventId)
{
    return sortProceedingsByStart_time(rowsOf(queryEvents(" WHERE event_id = ?", { std::to_string(eventId) })), 0);
}

// The same number is the filter and the isDone argument. With 0 the list holds upcoming events and
// one row may be marked done; with another value the matching rows all come back.
ProceedingDataHandle::ProceedList ProceedingDataHandle::getProceedingsWithDoned(int doned)
{
    return sortProceedingsByStart_time(rowsOf(queryEvents(" WHERE doned = ?", { std::to_string(doned) })), doned);
}

int ProceedingDataHandle::getProceedingsCountWithDoned(int doned)
{
    return static_cast<int>(storedInteger(
        scalar(proceedingTableName(), "SELECT count(*) FROM ", " WHERE doned = ?", { std::to_string(doned) })));
}

// Skips location rows and takes at most count, so 20 and 20 give rows 21 to 40, newest first. For
// type 0 the list can be shorter than the page, because it ends at the first event that has
// already started.
ProceedingDataHandle::ProceedList ProceedingDataHandle::getRecordsWithLocation(int location, int count, int type)
{
    const auto rows = queryEvents(" WHERE doned = ? ORDER BY start_time DESC LIMIT ? OFFSET ?",
                                  { std::to_string(type), std::to_string(count), std::to_string(location) });
    return sortProceedingsByStart_time(rowsOf(rows), type);
}

// Counts the rows of the page without the check against the clock, so for type 0 the number can be
// higher than the length of the list from getRecordsWithLocation(). It marks nothing as done.
int ProceedingDataHandle::getRecordsCountWithLocation(int location, int count, int type)
{
    return static_cast<int>(
        queryEvents(" WHERE doned = ? ORDER BY start_time DESC LIMIT ? OFFSET ?",
                    { std::to_string(type), std::to_string(count), std::to_string(location) })
            .size());
}

ProceedingDataHandle::PersonList ProceedingDataHandle::getProceedingMembersWithEvent_id(int eventId)
{
    auto table = quoted(memberTableName());
    if (!table)
        return {};
    return sortProceedingMembersByStatus(
        rowsOf(db().Query(kMemberSelection + *table + " WHERE event_id = ?", { std::to_string(eventId) })));
}

// Each call runs a query of its own for the members, so a list of 20 events costs 20 more queries.
// starTag becomes 0 when the sponsor is somebody else or not stored, and 1 when the user is the
// sponsor and others are invited. It stays 2 when the user invited nobody or the event has no
// member rows.
std::shared_ptr<Proceed> ProceedingDataHandle::getProcedind(const Row& row)
{
    auto record = std::make_shared<Proceed>();
    record->eventId = at(row, 2);
    record->date = at(row, 1);
    record->title = at(row, 5);
    record->position = at(row, 6);
    record->c_eventId = at(row, 15);
    record->accept = static_cast<int>(storedInteger(at(row, 19)));
    record->is_read = static_cast<int>(storedInteger(at(row, 17)));
    record->starTag = 2;

    PersonList members = getProceedingMembersWithEvent_id(static_cast<int>(storedInteger(record->eventId)));
    if (!members.empty()) {
        auto sponsor = std::find_if(members.begin(), members.end(),
                                    [](const auto& person) { return storedInteger(person->type) == 0; });
        if (sponsor != members.end()) {
            record->sponsor = *sponsor;
            members.erase(sponsor);
        }
        const bool own = record->sponsor && record->sponsor->number == Utility::getSelfPhoneNo();
        if (!own)
            record->starTag = 0;
        else if (!members.empty())
            record->starTag = 1;
    }
    record->personsInvitedMutableArray = std::move(members);
    return record;
}

ProceedingDataHandle::Dictionary ProceedingDataHandle::getProceedingDictionaryWithValue(const Row& row)
{
    // The names follow kStandardSelection from its second column on, hence the i + 1 below: index
    // 0 is start_time, which is column 1. The first and last columns, id and accept, are left out.
    static const char* const kNames[] = { "start_time", "event_id", "event_uuid", "imei", "title", "position",
                                          "type", "repeat", "repeat_count", "remind", "end_time", "desc_text",
                                          "last_read_time", "last_modify_time", "c_event_id", "client_mess_id",
                                          "is_read", "status" };
    Dictionary out;
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        out.emplace_back(kNames[i], at(row, i + 1));
    return out;
}

std::shared_ptr<Person> ProceedingDataHandle::getProceedingMembers(const Row& row)
{
    auto person = std::make_shared<Person>();
    person->status = at(row, 1);
    person->eventId = at(row, 2);
    person->number = at(row, 3);
    person->name = at(row, 4);
    person->type = at(row, 5);
    return person;
}

ProceedingDataHandle::Dictionary ProceedingDataHandle::getProceedingMembersDictionaryWithValue(const Row& row)
{
    return { { "event_id", at(row, 2) }, { "status", at(row, 1) }, { "number", at(row, 3) },
             { "display_name", at(row, 4) } };
}

// Sorts newest first. Done rows are then all returned, while for open rows the walk stops at the
// first start before now, as those after it are older still. At 12:00, starts at 15:00, 13:00,
// 11:00 and 09:00 give a list of the first two, and the 11:00 row alone is marked done. One call
// marks at most one row.
ProceedingDataHandle::ProceedList ProceedingDataHandle::sortProceedingsByStart_time(std::vector<Row> rows,
                                                                                    int isDone)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return at(a, 1) > at(b, 1); });
    const std::string now = nowText();
    ProceedList out;
    for (const Row& row : rows) {
        NSLOGEX("---%s", at(row, 1).c_str());
        auto record = getProcedind(row);
        if (isDone != 0) {
            record->done = true;
            out.push_back(record);
            continue;
        }
        if (record->date >= now) {
            out.push_back(record);
            continue;
        }
        // The first past event is marked done; older ones were marked before.
        setDoned(1, static_cast<int>(storedInteger(record->eventId)));
        record->done = true;
        break;
    }
    return out;
}

ProceedingDataHandle::PersonList ProceedingDataHandle::sortProceedingMembersByStatus(std::vector<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return storedInteger(at(a, 1)) < storedInteger(at(b, 1)); });
    PersonList out;
    for (const Row& row : rows)
        out.push_back(getProceedingMembers(row));
    return out;
}

// Collects one week of calendar events, with weeks running from Sunday to Saturday. Tag 1 is today
// and the rest of this week, 2 to 4 are the weeks after it, -1 is this week up to today, and -2 to
// -4 are the weeks before. Another tag, denied access, no calendars or a date that cannot be
// worked out gives an empty list.
std::vector<EKEventAccessery> ProceedingDataHandle::getProceedingEventsForWeek(int tag)
{
    std::vector<EKEventAccessery> result;
    if (tag == 0 || tag > 4 || tag < -4)
        return result;
    if (platform::EventStore::authorizationStatus() == platform::EventAuthorization::Denied)
        return result;
    auto store = ShortcutHandle::shareStore();
    std::vector<std::string> calendars;
    for (const auto& calendar : store->calendars())
        calendars.push_back(calendar.calendarIdentifier);
    if (calendars.empty())
        return result;

    const double now = platform::Clock::now();
    const auto today0 =
        Utility::dateFromStringFormat(Utility::stringFromDate(now) + " 00:00", "yyyy-MM-dd HH:mm");
    const auto nowDate = platform::text::calendarDateOf(now);
    if (!today0 || !nowDate)
        return result;
    // Sunday counts as 1, so w - 1 days back lead to this week's Sunday: on a Wednesday w is 4 and
    // three days are taken off.
    const int w = nowDate->weekday;
    auto sundayDate = platform::text::calendarDateOf(now - (w - 1) * kDay);
    if (!sundayDate)
        return result;
    sundayDate->hour = sundayDate->minute = sundayDate->second = 0;
    const auto sunday0 = platform::text::secondsOf(*sundayDate);
    if (!sunday0)
        return result;
    // The Sunday three weeks before this week's, where the earliest past week begins. The negative
    // tags count forward from it.
    const double past0 = *sunday0 - 21 * kDay;

    // The events of one day; `first` skips those the walk's direction excludes.
    auto take = [&](double start, double end, bool first, bool forward) {
        std::vector<EKEventAccessery> day;
        for (auto& event : store->eventsMatching(start, end, calendars)) {
            // Going forward, the first day drops events that are already over; going back, it
            // drops those that are not over yet. Among today's events, one that is still running
            // thus appears under the coming ones and not under the past ones.
            if (first && (forward ? event.endDate < now : event.endDate > now))
                continue;
            // Carries the start of the day and not of the event, since the later grouping goes by
            // day. An event that the store matches on two days is kept once under each.
            day.push_back({ std::move(event), start });
        }
        return day;
    };

    if (tag > 0) {
        if (tag == 1) {
            // Runs from today to Saturday: on a Wednesday i goes from 0 to 3.
            for (int i = 0; i <= 7 - w; ++i) {
                auto day = take(*today0 + i * kDay, *today0 + (i + 1) * kDay, i == 0, true);
                result.insert(result.end(), day.begin(), day.end());
            }
            return result;
        }
        // The midnight that closes the wanted week, from which the loop counts back seven days. On
        // a Wednesday tag 2 gives today plus 4 days plus a week, so the loop begins at today plus
        // 4, the coming Sunday.
        double end = 0;
        if (tag == 2)
            end = *today0 + (8 - w) * kDay + kWeek;
        else if (tag == 3)
            end = *today0 + (15 - w) * kDay + kWeek;
        else
            end = *today0 + (22 - w) * kDay + kWeek;
        for (int i = 0; i <= 6; ++i) {
            auto day = take(end - (7 - i) * kDay, end - (6 - i) * kDay, i == 0, true);
            result.insert(result.end(), day.begin(), day.end());
        }
        return result;
    }

    // The Sunday of the wanted week: tag -1 adds three weeks to past0 and lands on this week,
    // while tag -4 adds none.
    const double start = past0 + (4 + tag) * kWeek;
    if (tag == -1) {
        // Walks back from today to Sunday and puts each event at the front, so the days end up in
        // rising order. Within one day the events come out in the reverse of the store's order.
        for (int j = 0; j <= w - 1; ++j) {
            auto day = take(start + (w - 1 - j) * kDay, start + (w - j) * kDay, j == 0, false);
            for (auto& each : day)
                result.insert(result.begin(), each);
        }
        return result;
    }
    const double end = start + kWeek;
    for (int j = 0; j <= 6; ++j) {
        auto day = take(end - (j + 1) * kDay, end - j * kDay, j == 0, false);
        for (auto& each : day)
            result.insert(result.begin(), each);
    }
    return result;
}

// Groups one week's events by day and appends the groups as one entry. A week without events still
// adds an empty entry, so that the position in the container keeps telling which week it is.
void ProceedingDataHandle::calendarDataOfFourWeeksWithTag(int tag, std::vector<WeekEntry>& container)
{
    const auto accessories = getProceedingEventsForWeek(tag);
    WeekEntry week;
    ProceedList group;
    // The events of a day share its start: its texts are formatted once.
    std::optional<double> dayStart;
    std::string dayText;
    std::string weekDayText;
    for (const auto& accessory : accessories) {
        auto record = std::make_shared<Proceed>();
        const auto& event = accessory.anEKEvent;
        record->eventIdentifier = event.eventIdentifier;
        record->title = event.title.empty() ? "无" : event.title;
        record->weekDate = accessory.startDate;
        if (dayStart != accessory.startDate) {
            dayStart = accessory.startDate;
            dayText = Utility::stringFromDate(accessory.startDate);
            weekDayText = record->weekDayOfDate();
        }
        record->date = dayText;
        record->weekDay = weekDayText;
        record->startDate = event.startDate;
        record->endDate = event.endDate;
        record->position = event.location.empty() ? "无" : event.location;
        record->notes = event.notes.empty() ? "无" : event.notes;
        // Comparing with the last record is enough, because getProceedingEventsForWeek() delivers
        // the events of a day next to each other.
        if (!group.empty() && group.back()->date != record->date) {
            week.push_back(std::move(group));
            group.clear();
        }
        group.push_back(record);
    }
    if (!group.empty())
        week.push_back(std::move(group));
    container.push_back(std::move(week));
}

// Gives four entries with this week at index 0. With coming set they go on to the three weeks
// after it, otherwise back through the three before. Without calendar access all four are empty.
std::vector<ProceedingDataHandle::WeekEntry> ProceedingDataHandle::datasourceWeeklyProceed(bool coming)
{
    std::vector<WeekEntry> out;
    for (int tag : { 1, 2, 3, 4 })
        calendarDataOfFourWeeksWithTag(coming ? tag : -tag, out);
    return out;
}
