/*
 * Checks the tables that hold reminders and their invited members: defaults, order, paging, exact
 * text matching, separation by user and the tie to calendar events. Each test starts with an open
 * database, the tables of user u1 and a virtual clock that stands still unless advanced. Rows are
 * written through the long-named inserts and read back as dictionaries, or by raw SQL where the
 * dictionaries leave a column out. The user id decides which pair of tables a call works on, so a
 * test that switches users must create the new user's tables before writing to them.
 */
#include "app/proceeding/ShortcutDataHandle.h"

#include "app/shell/Utility.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "platform/core/NotificationCenter.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"

namespace shortcuttablestest {

using namespace proceedingtables;
using S = ShortcutDataHandle;

class ShortcutDataHandleTest : public testing::Test, protected TablesFixture {
protected:
    void SetUp() override
    {
        setUpTables();
        // Registered under this fixture's address, which is also the key TearDown removes it by;
        // the callback must not outlive the counter.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, S::kChangedNotification, [this](const platform::Notification&) { ++changes; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        tearDownTables();
    }

    // Fills all fields but the uuid and event identifier with fixed values, which the defaults
    // test expects word for word. An empty identifier means the reminder is tied to no calendar
    // event.
    static void add(const std::string& uuid, const std::string& eventIdentifier = "")
    {
        S::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
            uuid, "标题" + uuid, "每天", 2, "2023-11-16 08:00", "2023-11-15 09:30", "备注", "{}", "话语", "起床闹钟",
            eventIdentifier);
    }

    static std::vector<std::string> uuids(const S::List& list)
    {
        std::vector<std::string> out;
        for (const auto& each : list)
            out.push_back(each.at("shortcut_uuid").string());
        return out;
    }

    static std::vector<std::string> numbered(const std::string& prefix, int from, int to)
    {
        std::vector<std::string> out;
        // Both ends are included, and the direction follows from their order: 25 to 21 gives r25,
        // r24, r23, r22, r21.
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
            out.push_back(prefix + std::to_string(i));
        return out;
    }

    // A calendar event of its own; `repeats` gives it a daily rule.
    static std::string calendarEvent(bool repeats)
    {
        platform::Event event;
        event.title = "提醒";
        event.startDate = wednesday();
        event.endDate = wednesday() + 3600;
        if (repeats)
            event.recurrenceRule = platform::RecurrenceRule { platform::RecurrenceRule::Frequency::Daily, 1, {} };
        // The identifier is read after the save, from the same event object that was passed in.
        EXPECT_TRUE(ShortcutHandle::shareStore()->saveEvent(event, platform::EventSpan::ThisEvent));
        return event.eventIdentifier;
    }

    static bool inCalendar(const std::string& identifier)
    {
        return ShortcutHandle::shareStore()->eventWithIdentifier(identifier).has_value();
    }

    // Change notifications received; the deletion test sets it back to 0 before each case.
    int changes { 0 };
};

TEST_F(ShortcutDataHandleTest, WithoutAUserIdTheTablesHaveTheBareNames)
{
    // SetUp made u1's tables; with the id gone the names end in the bare underscore, and that
    // second pair has to be created as well.
    platform::UserDefaults::standard().removeObjectForKey("kUserID");
    EXPECT_EQ(S::shortcutTableName(), "Shortcut_");
    EXPECT_EQ(S::inviteMemberTableName(), "ShortcutInviteMember_");
    S::createShortcutTable();
    S::createShortcutInviteMemberTable();
    add("bare");
    S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type("", "bare", "139", "李四", 1,
                                                                                          1);
    // Reads the table by its literal name, proving where the row went without relying on the
    // class's own naming.
    EXPECT_EQ(rows(R"(SELECT shortcut_uuid FROM "Shortcut_")"), (std::vector<std::vector<std::string>> { { "bare" } }));
    EXPECT_EQ(rows(R"(SELECT display_name FROM "ShortcutInviteMember_")"),
              (std::vector<std::vector<std::string>> { { "李四" } }));

    // Another user sees tables of his own.
    useUser("u1");
    EXPECT_TRUE(S::getShortcutList().empty());
    EXPECT_TRUE(S::getShortcutInviteMembersWithShortcut_uuid("bare").empty());
}

TEST_F(ShortcutDataHandleTest, RemindersListNewestFirstAndPagesCountFromTheOldest)
{
    // All rows get the same time because the clock does not move, so the order below rests on
    // insertion alone.
    for (int i = 1; i <= 25; ++i)
        add("r" + std::to_string(i));
    EXPECT_EQ(uuids(S::getShortcutList()), numbered("r", 25, 1));
    // The page is cut counting from the oldest row, yet listed newest first: offset 0 takes r1 to
    // r20 and shows them from r20 down. Offset 20 takes the remaining r21 to r25, and offset 40
    // lies past the end.
    EXPECT_EQ(uuids(S::getShortcutListByCountLocation(20, 0)), numbered("r", 20, 1));
    EXPECT_EQ(uuids(S::getShortcutListByCountLocation(20, 20)), numbered("r", 25, 21));
    EXPECT_TRUE(S::getShortcutListByCountLocation(20, 40).empty());
}

TEST_F(ShortcutDataHandleTest, AnInsertFillsItsDefaultsAndLaterChangesKeepTheUpdateTime)
{
    add("a");
    // Formatted to the minute, as the table stores it: "2023-11-15 10:00".
    const std::string inserted = Utility::stringFromDateFormat(wednesday(), "yyyy-MM-dd HH:mm");
    const platform::Dictionary fresh = S::getShortcutWithShortcut_uuid("a").at(0);
    const std::map<std::string, std::string> expected {
        { "update_time", inserted },
        { "shortcut_id", "" },
        { "shortcut_uuid", "a" },
        { "imei", Utility::getDeviceUID() },
        { "title", "标题a" },
        { "repeat_condition", "每天" },
        { "repeat_count", "2" },
        { "remind_time", "2023-11-16 08:00" },
        { "operate_time", "2023-11-15 09:30" },
        { "desc_text", "备注" },
        { "extra_info", "{}" },
        { "word", "话语" },
        { "create_time", inserted },
        { "shortcut_remind_type", "起床闹钟" },
        { "shortcut_eventIdentifier", "" },
        { "remind_status", "1" },
    };
    // Equal sizes rule out extra keys; the owner's number is such a column, stored but not
    // returned, so it is read by SQL below.
    ASSERT_EQ(fresh.size(), expected.size());
    for (const auto& [key, value] : expected)
        EXPECT_EQ(fresh.at(key).string(), value) << key;
    EXPECT_EQ(rows(R"(SELECT selfNo FROM "Shortcut_u1")"), (std::vector<std::vector<std::string>> { { kSelfNo } }));

    // Three hours later a rewritten update time would read 13:00, so the unchanged value is a real
    // check.
    platform::RunLoop::main().advance(3 * 3600);
    // The setters take the new value first and the uuid of the row second.
    S::setRemindStatusWithShortcut_uuid("0", "a");
    S::setShortcut_idWithShortcut_uuid("88", "a");
    S::shortcut_eventIdentifierWithShortcut_uuid("E-1", "a");
    const platform::Dictionary changed = S::getShortcutWithShortcut_uuid("a").at(0);
    EXPECT_EQ(changed.at("remind_status").string(), "0");
    EXPECT_EQ(changed.at("shortcut_id").string(), "88");
    EXPECT_EQ(changed.at("shortcut_eventIdentifier").string(), "E-1");
    EXPECT_EQ(changed.at("update_time").string(), inserted);
    EXPECT_EQ(changed.at("create_time").string(), inserted);
    EXPECT_TRUE(S::isExistShortcut_id("88"));
}

TEST_F(ShortcutDataHandleTest, MembersComeBackByServerIdThenInTheOrderTheyWereStored)
{
    using M = std::tuple<std::string, std::string, std::string>; // id, phone, name
    // Ids are compared as numbers: 3 comes before 12, where text order would reverse them. Members
    // without an id come first and keep their insertion order, which their phone numbers 139, 137,
    // 138 would not give.
    for (const M& member : { M { "", "139", "王五" }, M { "", "137", "张三" }, M { "", "138", "李四" },
                             M { "12", "136", "赵六" }, M { "3", "135", "钱七" } })
        S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
            std::get<0>(member), "r1", std::get<1>(member), std::get<2>(member), 1, 2);
    S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type("", "r2", "100", "别人", 0, 0);

    const S::List members = S::getShortcutInviteMembersWithShortcut_uuid("r1");
    std::vector<std::string> names;
    // The name is stored in the column display_name but comes back under the key user_name.
    for (const auto& member : members)
        names.push_back(member.at("user_name").string());
    EXPECT_EQ(names, (std::vector<std::string> { "王五", "张三", "李四", "钱七", "赵六" }));
    const std::map<std::string, std::string> first { { "shortcut_id", "" },   { "shortcut_uuid", "r1" },
                                                     { "phone_number", "139" }, { "user_name", "王五" },
                                                     { "notice_type", "1" },   { "remind_type", "2" } };
    ASSERT_EQ(members.at(0).size(), first.size());
    for (const auto& [key, value] : first)
        EXPECT_EQ(members.at(0).at(key).string(), value) << key;

    // Removing a reminder keeps its members; removing its members keeps the others'.
    add("r1");
    S::removeWithShortcut_uuid("r1");
    // Reminders and members are removed separately, so a caller that wants both gone has to make
    // both calls.
    EXPECT_EQ(S::getShortcutInviteMembersWithShortcut_uuid("r1").size(), 5u);
    S::removeShortcutInviteMembersWithWithShortcut_uuid("r1");
    EXPECT_TRUE(S::getShortcutInviteMembersWithShortcut_uuid("r1").empty());
    EXPECT_EQ(S::getShortcutInviteMembersWithShortcut_uuid("r2").size(), 1u);
}

TEST_F(ShortcutDataHandleTest, TextsWithSingleQuotesMatchExactly)
{
    add("a'b");
    // A second row whose uuid is the part before the quote, to catch a match or removal that stops
    // there.
    add("a");
    S::setShortcut_idWithShortcut_uuid("7'x", "a'b");
    S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type("7'x", "a'b", "1'2", "O'Neil",
                                                                                          1, 1);
    EXPECT_TRUE(S::isExistShortcut_uuid("a'b"));
    // Doubling the quote makes a different uuid, because the argument is compared as given.
    EXPECT_FALSE(S::isExistShortcut_uuid("a''b"));
    // The quotes and the OR are plain characters of the uuid looked for, so no row matches.
    EXPECT_FALSE(S::isExistShortcut_uuid("a' OR '1'='1"));
    EXPECT_TRUE(S::isExistShortcut_id("7'x"));
    // An id matches as a whole; its leading part is not enough.
    EXPECT_FALSE(S::isExistShortcut_id("7"));
    EXPECT_EQ(uuids(S::getShortcutWithShortcut_uuid("a'b")), std::vector<std::string> { "a'b" });
    const S::List members = S::getShortcutInviteMembersWithShortcut_uuid("a'b");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].at("phone_number").string(), "1'2");
    EXPECT_EQ(members[0].at("user_name").string(), "O'Neil");

    S::removeWithShortcut_uuid("a'b");
    EXPECT_EQ(uuids(S::getShortcutList()), std::vector<std::string> { "a" });
}

TEST_F(ShortcutDataHandleTest, ClearingEmptiesOnlyTheCurrentUsersTables)
{
    add("mine");
    S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type("", "mine", "1", "甲", 1, 1);
    // From here on the same calls work on u2's tables, including the two that clear.
    useUser("u2");
    add("other");
    S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type("", "other", "2", "乙", 1, 1);
    S::removeAll();
    S::removeAllShortcutInviteMembers();
    EXPECT_TRUE(S::getShortcutList().empty());
    EXPECT_TRUE(S::getShortcutInviteMembersWithShortcut_uuid("other").empty());
    // This runs the table creation for u1 a second time, which must leave the existing rows in
    // place.
    useUser("u1");
    EXPECT_EQ(uuids(S::getShortcutList()), std::vector<std::string> { "mine" });
    EXPECT_EQ(S::getShortcutInviteMembersWithShortcut_uuid("mine").size(), 1u);
}

TEST_F(ShortcutDataHandleTest, DeletingByCalendarEventRemovesEachHolderAndAlwaysTheEvent)
{
    // Three events: one held by two reminders, one held by none, and one whose reminder must
    // survive.
    const std::string shared = calendarEvent(false);
    const std::string lonely = calendarEvent(false);
    const std::string other = calendarEvent(false);
    add("s1", shared);
    add("s2", shared);
    add("o1", other);
    add("none1");
    add("none2");
    S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type("", "s1", "1", "甲", 1, 1);

    // `left` lists the uuids that remain, newest first, and `posts` the notifications expected
    // from that one call.
    struct Case {
        std::string identifier;
        std::vector<std::string> left;
        int posts;
    };
    // The cases run in order on the same tables, so each list starts from what the case before
    // left behind.
    const std::vector<Case> cases {
        { lonely, { "none2", "none1", "o1", "s2", "s1" }, 0 }, // no holder: the event goes all the same
        { "", { "none2", "none1", "o1", "s2", "s1" }, 0 }, // rows whose save failed are no match
        { shared, { "none2", "none1", "o1" }, 2 },
    };
    for (const Case& c : cases) {
        changes = 0;
        S::ifdeleteShoutCut(c.identifier);
        EXPECT_EQ(uuids(S::getShortcutList()), c.left) << c.identifier;
        EXPECT_EQ(changes, c.posts) << c.identifier;
        // An empty identifier names no event, so there is nothing to look up.
        if (!c.identifier.empty()) {
            EXPECT_FALSE(inCalendar(c.identifier)) << c.identifier;
        }
    }
    EXPECT_TRUE(inCalendar(other));
    // The reminder s1 is gone, but its member row stays, since deleting by event touches the
    // reminder table alone.
    EXPECT_EQ(S::getShortcutInviteMembersWithShortcut_uuid("s1").size(), 1u);
}

TEST_F(ShortcutDataHandleTest, AnEventAlertsWhenItRepeats)
{
    const std::string repeating = calendarEvent(true);
    const std::string once = calendarEvent(false);
    // An identifier that is unknown or empty gives false, the same answer as an event without a
    // rule.
    const std::vector<std::pair<std::string, bool>> cases {
        { repeating, true }, { once, false }, { "no-such-event", false }, { "", false }
    };
    for (const auto& [identifier, alerts] : cases)
        EXPECT_EQ(S::ifAlert(identifier), alerts) << identifier;
}

TEST_F(ShortcutDataHandleTest, TheShownContactsAreTheRecipientsNamesInOrder)
{
    const std::vector<RemindContactsStruct> recipients { { "1", "张三", "138", "销售部", "经理" },
                                                         { "2", "李四", "139", "研发部", "工程师" } };
    // Just the second field of each recipient, the name, is taken, and the order is kept.
    EXPECT_EQ(S::getShowContact(recipients), (std::vector<std::string> { "张三", "李四" }));
}

} // namespace shortcuttablestest
