/*
 * Exercises the event and member tables and the calendar week lists directly, without a server.
 * Helpers insert rows or save calendar events and flatten the results to strings, so order and
 * content are compared in one step. The table tests go through addEvent and insertMemberWithID,
 * while the week tests fill only the calendar store. Expected values treat 2023-11-15 10:00, a
 * Wednesday, as the present, so the dates in a test decide what counts as past or coming.
 */
#include "app/proceeding/ProceedingDataHandle.h"

#include "platform/text/DateFormatter.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"

#include <atomic>
#include <thread>

namespace {

using namespace proceedingtables;
using H = ProceedingDataHandle;

class ProceedingDataHandleTest : public testing::Test, protected TablesFixture {
protected:
    void SetUp() override { setUpTables(); }
    void TearDown() override { tearDownTables(); }

    // The start also serves as the end, so an event counts as past as soon as its start is. With
    // doned left at 0, even a past event begins as not done, which the done sort relies on.
    static void addEvent(int id, const std::string& start, const std::string& identifier = "", short doned = 0)
    {
        H::insertWithID(id, "uuid-" + std::to_string(id), "事件" + std::to_string(id), "会议室", "1", "不重复", 0, 0,
                        start, start, "备注", "", "", 0, "m-" + std::to_string(id), 0, doned, 0, identifier);
    }

    // Keeps the order of the list, so comparisons also check the sorting.
    static std::vector<std::string> ids(const H::ProceedList& list)
    {
        std::vector<std::string> out;
        for (const auto& each : list)
            out.push_back(each->eventId);
        return out;
    }

    static std::vector<std::string> numbers(const H::PersonList& list)
    {
        std::vector<std::string> out;
        for (const auto& each : list)
            out.push_back(each->number);
        return out;
    }

    // The identifier is read back from the event after saving, since the store assigns it to the
    // new event. Tests put it in a row to link the two.
    static std::string save(const std::string& title, double start, double end, const std::string& location = "",
                            const std::string& notes = "")
    {
        platform::Event event;
        event.title = title;
        event.location = location;
        event.notes = notes;
        event.startDate = start;
        event.endDate = end;
        EXPECT_TRUE(ShortcutHandle::shareStore()->saveEvent(event, platform::EventSpan::ThisEvent));
        return event.eventIdentifier;
    }

    // The week entry as "date:title,title|date:title".
    static std::string describe(const H::WeekEntry& week)
    {
        // Takes the date from the first row of each group, so a group must not be empty. A week
        // without events gives an empty string.
        std::string out;
        for (const auto& group : week) {
            out += (out.empty() ? "" : "|") + group.front()->date + ":";
            for (std::size_t i = 0; i < group.size(); ++i)
                out += (i ? "," : "") + group[i]->title;
        }
        return out;
    }

    // The call must append exactly one entry to the container, even for a week with no events. A
    // missing entry is reported and replaced by an empty week, so the caller can go on safely.
    static H::WeekEntry week(int tag)
    {
        std::vector<H::WeekEntry> container;
        H::calendarDataOfFourWeeksWithTag(tag, container);
        EXPECT_EQ(container.size(), 1u);
        return container.empty() ? H::WeekEntry {} : container.front();
    }
};

TEST_F(ProceedingDataHandleTest, TheSponsorAndTheOwnNumberDecideTheStar)
{
    // The invited list leaves out the sponsor and keeps the order of insertion.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> members; // number, type
        int starTag;
        const char* sponsor;
        std::vector<std::string> invited;
    };
    // The star is 1 when the user sponsors and others are invited, and 2 when the user sponsors
    // alone or the event has no members. It is 0 when someone else sponsors, or when there are
    // members but no sponsor; then the user's own number stays among the invited.
    const Case cases[] = {
        { "own sponsor and two more", { { "139", 1 }, { kSelfNo, 0 }, { "137", 1 } }, 1, kSelfNo, { "139", "137" } },
        { "own sponsor alone", { { kSelfNo, 0 } }, 2, kSelfNo, {} },
        { "someone else's event", { { "139", 0 }, { kSelfNo, 1 } }, 0, "139", { kSelfNo } },
        { "no sponsor", { { kSelfNo, 1 }, { "139", 1 } }, 0, "", { kSelfNo, "139" } },
        { "no members", {}, 2, "", {} },
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per case keeps the members of one case out of the next.
        addEvent(++id, "2023-11-20 09:00");
        for (const auto& [number, type] : c.members)
            H::insertMemberWithID(id, 0, type, number, "名" + number, "m");
        const auto found = H::getProceedingWithEvent_id(id);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->starTag, c.starTag);
        // An absent sponsor is compared as an empty string, which spares the table a separate
        // flag.
        EXPECT_EQ(found[0]->sponsor ? found[0]->sponsor->number : "", c.sponsor);
        EXPECT_EQ(numbers(found[0]->personsInvitedMutableArray), c.invited);
        EXPECT_EQ(found[0]->title, "事件" + std::to_string(id));
        EXPECT_EQ(found[0]->date, "2023-11-20 09:00");
    }
}

TEST_F(ProceedingDataHandleTest, TheDoneSortKeepsComingEventsAndMarksOnlyTheFirstPastOne)
{
    addEvent(1, "2023-11-08 10:00"); // last week
    addEvent(2, "2023-11-16 09:00"); // tomorrow
    addEvent(3, "2023-11-14 10:00"); // yesterday
    addEvent(4, "2023-11-15 11:00"); // in an hour
    // Latest first, the rows are 2, 4, 3, 1. Events 2 and 4 are still to come and are returned; 3
    // is the first past one and is marked done. Event 1 is older still but keeps doned 0, so
    // reading the list also changes the table.
    const auto coming = H::getProceedingsWithDoned(0);
    EXPECT_EQ(ids(coming), (std::vector<std::string> { "2", "4" }));
    for (const auto& each : coming)
        EXPECT_FALSE(each->done);
    EXPECT_EQ(rows("SELECT event_id FROM \"Proceeding_u1\" WHERE doned = 1"),
              (std::vector<std::vector<std::string>> { { "3" } }));

    const auto done = H::getProceedingsWithDoned(1);
    EXPECT_EQ(ids(done), std::vector<std::string> { "3" });
    EXPECT_TRUE(done.front()->done);
    // Events 1, 2 and 4 are counted: the older past event is still not done.
    EXPECT_EQ(H::getProceedingsCountWithDoned(0), 3);

    // A page of the not-done rows, latest first.
    EXPECT_EQ(H::getRecordsCountWithLocation(1, 2, 0), 2);
    EXPECT_EQ(H::getRecordsCountWithLocation(0, 20, 0), 3);
}

TEST_F(ProceedingDataHandleTest, ReadsOfMissingEventsAndTheLargestId)
{
    // An empty table gives 0 as the largest id, and flags of a missing event read as 0, so a 0
    // alone does not prove that the event exists.
    EXPECT_EQ(H::getMaxEventID(), 0);
    EXPECT_FALSE(H::isExistProceedingWithEvent_id(9));
    EXPECT_EQ(H::getEventIdentifierWithEvent_id(9), std::nullopt);
    EXPECT_EQ(H::getAcceptwithEvent_id(9), 0);
    EXPECT_EQ(H::getIs_readwithEvent_id(9), 0);

    addEvent(9, "2023-11-20 09:00");
    addEvent(10, "2023-11-20 10:00", "cal-10");
    EXPECT_EQ(H::getMaxEventID(), 10);
    EXPECT_TRUE(H::isExistProceedingWithEvent_id(9));
    // An empty string means the row exists without a calendar event, whereas a missing row gives
    // no value at all.
    EXPECT_EQ(H::getEventIdentifierWithEvent_id(9), "");
    EXPECT_EQ(H::getEventIdentifierWithEvent_id(10), "cal-10");

    EXPECT_EQ(H::getUnreadProceedingsCount(), 2);
    H::readProceedings();
    EXPECT_EQ(H::getUnreadProceedingsCount(), 0);
    // The value comes first and the id second. Only event 10 is accepted, and the check on event 9
    // shows that the change stays with one row.
    H::setAccept(1, 10);
    H::setIs_read(1, 9);
    EXPECT_EQ(H::getAcceptwithEvent_id(10), 1);
    EXPECT_EQ(H::getAcceptwithEvent_id(9), 0);
    EXPECT_EQ(H::getIs_readwithEvent_id(9), 1);
    H::removeWithEvent_id(10);
    // The largest id is that of the remaining rows, so it falls from 10 to 9 once the last event
    // is removed.
    EXPECT_EQ(H::getMaxEventID(), 9);
}

TEST_F(ProceedingDataHandleTest, AQuotedNumberOrMessageIdMatchesExactly)
{
    addEvent(5, "2023-11-20 09:00");
    // The numbers differ only in their quotes, and a doubled quote is a number of its own. Wrong
    // quoting in a statement would fail or hit a neighbouring row.
    for (const char* number : { "13'9", "13''9", "139" })
        H::insertMemberWithID(5, 0, 1, number, "名", "m'5");
    H::insertMemberWithID(5, 0, 1, "13'9", "名", "m5");
    // Matches event and number, so both rows with 13'9 become 3 whatever their message id. The
    // next call needs message id and number together and changes only the row of 139 to 7; 13''9
    // stays at 0.
    H::setStatusWithEvent_id(3, 5, "13'9");
    H::setStatusWithClient_mess_id(7, "m'5", "139");
    EXPECT_EQ(rows("SELECT number, client_mess_id, status FROM \"ProceedingMember_u1\" ORDER BY id"),
              (std::vector<std::vector<std::string>> { { "13'9", "m'5", "3" },
                                                       { "13''9", "m'5", "0" },
                                                       { "139", "m'5", "7" },
                                                       { "13'9", "m5", "3" } }));
    // Ordered by status, lowest first.
    EXPECT_EQ(numbers(H::getProceedingMembersWithEvent_id(5)),
              (std::vector<std::string> { "13''9", "13'9", "13'9", "139" }));
    H::removeProceedingMembersWithEvent_id(5);
    EXPECT_TRUE(H::getProceedingMembersWithEvent_id(5).empty());
}

TEST_F(ProceedingDataHandleTest, EveryUserHasTablesOfHisOwn)
{
    EXPECT_EQ(H::proceedingTableName(), "Proceeding_u1");
    EXPECT_EQ(H::memberTableName(), "ProceedingMember_u1");
    addEvent(1, "2023-11-20 09:00");
    H::insertMemberWithID(1, 0, 0, kSelfNo, "我", "m");
    H::setAccept(1, 1);

    // From here the same calls work on the tables of u2. Those of u1 remain, which makes four, and
    // event 1 must be invisible.
    useUser("u2");
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE name IN "
                   "('Proceeding_u1','ProceedingMember_u1','Proceeding_u2','ProceedingMember_u2')"),
              (std::vector<std::vector<std::string>> { { "4" } }));
    EXPECT_FALSE(H::isExistProceedingWithEvent_id(1));
    EXPECT_EQ(H::getAcceptwithEvent_id(1), 0);
    EXPECT_TRUE(H::getProceedingMembersWithEvent_id(1).empty());
    EXPECT_EQ(H::getMaxEventID(), 0);
    addEvent(2, "2023-11-21 09:00");
    // Clears only the current user's events; the checks after switching back find event 1 of u1
    // with its accept flag and its member.
    H::removeAll();

    useUser("u1");
    EXPECT_EQ(H::getAcceptwithEvent_id(1), 1);
    EXPECT_EQ(H::getProceedingMembersWithEvent_id(1).size(), 1u);

    // A user id that is not a plain name reaches no table.
    useUser("u1\" OR 1=1 --");
    // The insert must leave no trace: the number of tables stays at four. Event 1 exists for u1,
    // so not finding it shows that this user id does not reach that table either.
    addEvent(3, "2023-11-22 09:00");
    EXPECT_FALSE(H::isExistProceedingWithEvent_id(1));
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Proceeding%'"),
              (std::vector<std::vector<std::string>> { { "4" } }));
}

TEST_F(ProceedingDataHandleTest, AWorkerClearsCalendarEventsAndRowsWhileTheMainThreadReads)
{
    // Kept outside the table, because the rows are gone by the time the calendar is checked.
    std::vector<std::string> identifiers;
    for (int id = 1; id <= 12; ++id) {
        identifiers.push_back(save("事件", at(2023, 11, 20, 9), at(2023, 11, 20, 10)));
        addEvent(id, "2023-11-20 09:00", identifiers.back());
        H::insertMemberWithID(id, 0, 0, "139", "名", "m");
    }
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        // The rows hold the identifiers of the calendar events, so the calendar is cleared while
        // they still exist. The flag is set last, after all three steps.
        H::removeAllEventIdentifier();
        H::removeAll();
        H::removeAllMembers();
        finished = true;
    });
    int reads = 0;
    // Reads at least once even if the worker has already finished, which keeps the later check on
    // reads from depending on timing.
    do {
        const auto list = H::getProceedingsWithDoned(0);
        // The worker may have removed the rows or not, so only the upper bound is certain. A fatal
        // check here would leave the function before join, and destroying a running thread object
        // ends the program.
        EXPECT_LE(list.size(), 12u);
        ++reads;
    } while (!finished);
    worker.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(H::getMaxEventID(), 0);
    EXPECT_TRUE(H::getProceedingMembersWithEvent_id(1).empty());
    for (const auto& identifier : identifiers)
        EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(identifier)) << identifier;
}

TEST_F(ProceedingDataHandleTest, TheComingWeekStartsTodayAndSkipsWhatHasEnded)
{
    // The week runs from Sunday 12 to Saturday 18 November. Tuesday's event and the one ending at
    // 9:00 today are over, the 19th belongs to the next week, and the event without a title is
    // listed under the placeholder.
    save("上周二", at(2023, 11, 14, 9), at(2023, 11, 14, 10));
    save("今早", at(2023, 11, 15, 8), at(2023, 11, 15, 9));
    save("周三下午", at(2023, 11, 15, 15), at(2023, 11, 15, 16), "会议室", "带电脑");
    save("", at(2023, 11, 15, 17), at(2023, 11, 15, 18));
    save("周六", at(2023, 11, 18, 10), at(2023, 11, 18, 11));
    save("下周日", at(2023, 11, 19, 10), at(2023, 11, 19, 11));

    const auto coming = week(1);
    EXPECT_EQ(describe(coming), "2023-11-15:周三下午,无|2023-11-18:周六");
    ASSERT_EQ(coming.size(), 2u);
    const auto& first = *coming[0][0];
    EXPECT_EQ(first.position, "会议室");
    EXPECT_EQ(first.notes, "带电脑");
    // The day of the group is midnight, while startDate keeps the time of the event.
    EXPECT_EQ(first.weekDate, at(2023, 11, 15));
    EXPECT_EQ(first.startDate, at(2023, 11, 15, 15));
    EXPECT_EQ(first.endDate, at(2023, 11, 15, 16));
    // The weekday text depends on the formatter, so only its presence and its difference between
    // two days are checked here.
    EXPECT_FALSE(first.weekDay.empty());
    EXPECT_NE(first.weekDay, coming[1][0]->weekDay);
    EXPECT_EQ(coming[0][1]->position, "无");
    EXPECT_EQ(coming[0][1]->notes, "无");
    // Every row of a day carries the day's texts, not only its first row.
    for (const auto& group : coming)
        for (const auto& row : group) {
            EXPECT_EQ(row->date, platform::text::formatDate(row->weekDate, "yyyy-MM-dd")) << row->title;
            EXPECT_EQ(row->weekDay, platform::text::formatDate(row->weekDate, "EEEE")) << row->title;
        }
    EXPECT_EQ(describe(week(2)), "2023-11-19:下周日");

    // The list starts with the current week, so index 0 matches tag 1. Nothing is saved after the
    // 19th, and the last two weeks are still present as empty entries.
    const auto four = H::datasourceWeeklyProceed(true);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(describe(four[0]), describe(coming));
    EXPECT_TRUE(four[2].empty());
    EXPECT_TRUE(four[3].empty());
}

TEST_F(ProceedingDataHandleTest, ThePastWeekRunsFromSundayToNowAndSkipsWhatStillRuns)
{
    save("上周六", at(2023, 11, 11, 10), at(2023, 11, 11, 11));
    save("周日", at(2023, 11, 12, 10), at(2023, 11, 12, 11));
    // Runs past midnight and is therefore listed under both Monday and Tuesday.
    save("周一到周二", at(2023, 11, 13, 20), at(2023, 11, 14, 9));
    save("今早", at(2023, 11, 15, 7), at(2023, 11, 15, 8));
    // Started at 9:00 but ends at 11:00, after the present moment, so it is not past yet.
    save("进行中", at(2023, 11, 15, 9), at(2023, 11, 15, 11));

    EXPECT_EQ(describe(week(-1)), "2023-11-12:周日|2023-11-13:周一到周二|2023-11-14:周一到周二|2023-11-15:今早");
    // The week before ends on Saturday the 11th, one day before the range of tag -1 begins.
    EXPECT_EQ(describe(week(-2)), "2023-11-11:上周六");

    // Going backwards, index 0 stands for tag -1 and index 1 for tag -2.
    const auto four = H::datasourceWeeklyProceed(false);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(describe(four[1]), "2023-11-11:上周六");
    EXPECT_TRUE(four[3].empty());
    // Tag 0 names neither a coming nor a past week and still yields one entry, an empty one.
    EXPECT_TRUE(week(0).empty());
}

} // namespace
