/*
 * Exercises the team, member and message tables of a user, and the contacts table shared by users,
 * through the static functions of the handle. The user id in the settings decides which tables a
 * call reaches, so a test changes user by writing that setting. The fixture initialises the
 * database anew and makes the tables of user u1; the helpers insert short rows, which are read
 * back through the handle's selects or by raw SQL. The last tests also look at the log and at a
 * pushed picture, whose row appears only after the run loop has been pumped.
 */
#include "app/projectteam/ProjectTeamDatabaseHandle.h"

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/GlobalDB.h"
#include "foundation/ravo_log.h"
#include "logic/push/Messager.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/projectteam/TeamTableSchemas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using H = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;

constexpr const char* kSelfNo = "13800000000";

// Switches the current user and makes that user's tables. The setting must be written first,
// because the create calls take their table names from it. Calling this again for the same user
// leaves tables and rows as they are.
void useUser(const std::string& userId)
{
    platform::UserDefaults::standard().setObjectForKey(userId, "kUserID");
    H::createGroupTable();
    H::createGroupMembersTable();
    H::createTeamMessagesTable();
    H::createFavoriteContactsTable();
    // The quick-reminder recipient table as the sign-in makes it.
    if (const auto name = SqlDabase::quotedIdentifier("ShortcutInviteMember_" + userId))
        GlobalDB::shareDB().Execute("CREATE TABLE IF NOT EXISTS " + *name
                                    + "(id INTEGER PRIMARY KEY, shortcut_id VARCHAR(40), shortcut_uuid VARCHAR(40), "
                                      "phone_number VARCHAR(20), display_name VARCHAR(20), notice_type short, "
                                      "remind_type short, column1 VARCHAR(20), column2 VARCHAR(20), "
                                      "column3 VARCHAR(60))");
}

// Adds a team with three members and no messages. createTime is text because teams are also sorted
// by it as text.
void insertTeam(const std::string& groupId, const std::string& name, const std::string& createTime = "1700000000",
                const std::string& owner = "1")
{
    H::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
        groupId, name, "creator", createTime, "3", owner, "0", "", "");
}

void insertMember(const std::string& groupId, const std::string& memberId, const std::string& name,
                  const std::string& state = "0")
{
    H::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
        groupId, memberId, name, "研发部", "工程师", state, "139" + memberId, memberId + "@example.com",
        "code-" + memberId);
}

// The extra, text type and image fields stay empty. receiveTime is seconds as text and localTime
// the readable form; the two are stored as given and not checked against each other. An empty
// msgId together with isSelf "1" makes the handle create an id.
void insertMessage(const std::string& groupId, const std::string& content, const std::string& receiveTime,
                   const std::string& localTime, const std::string& msgId = "", const std::string& isSelf = "",
                   const std::string& from = "张三")
{
    H::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "1013", content, "", receiveTime, localTime, msgId, "80", isSelf, "1", groupId, from, "", "", "", "");
}

void insertFavourite(const std::string& address, const std::string& calls)
{
    H::insertFavoriteContactsWithAddressCountryCodeNumberOfCallsTotalCallDurationDate(address, "", calls, "61",
                                                                                       "2023-11-15 10:00:00");
}

Texts column(const H::DictionaryList& rows, const std::string& key)
{
    Texts out;
    for (const auto& row : rows)
        out.push_back(row.at(key).string());
    return out;
}

// Runs raw SQL past the handle, so a check doesn't depend on the selects under test. The row
// number of each result pair is dropped.
std::vector<Texts> rows(const std::string& sql)
{
    std::vector<Texts> out;
    for (const auto& [number, row] : SqlDabase::Instance()->query(sql))
        out.push_back(row);
    return out;
}

// Every table's definition and rows, to show that nothing changed.
std::vector<Texts> everything()
{
    // sqlite_master holds the CREATE text of every table, so an added, dropped or altered table
    // shows up even when it has no rows.
    std::vector<Texts> out = rows("SELECT name, sql FROM sqlite_master ORDER BY name");
    for (const auto& table : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        for (const auto& row : rows("SELECT * FROM " + *SqlDabase::quotedIdentifier(table[0])))
            out.push_back(row);
    return out;
}

// "%lf" prints six decimals, enough to keep times a microsecond apart distinct: 1700000000 + 1e-6
// gives "1700000000.000001".
std::string secondsText(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lf", seconds);
    return text;
}

class ProjectTeamDatabaseHandleTest : public testing::Test {
protected:
    void SetUp() override
    {
        SqlDabase::Destroy();
        platform::UserDefaults::standard().setObjectForKey(kSelfNo, "kPhoneNo");
        // A failed assertion here ends SetUp, and gtest then skips the test body, so no test runs
        // on a database that did not open.
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        useUser("u1");
    }
    void TearDown() override { SqlDabase::Destroy(); }
};

TEST_F(ProjectTeamDatabaseHandleTest, TablesHaveTheirColumnsAndAreMadeOnce)
{
    // One row goes into each table the handle makes, so a second creation that dropped or rebuilt
    // a table would show as a lost row.
    insertTeam("1", "队");
    insertMember("1", "m1", "甲");
    insertMessage("1", "你好", "1700000000.000000", "2023-11-15 06:13:20");
    insertFavourite("10086", "1");
    const auto before = everything();
    useUser("u1");
    EXPECT_EQ(everything(), before);
    for (const auto& [table, schema] : localtables::teamTables("u1")) {
        SCOPED_TRACE(table);
        EXPECT_EQ(localtables::columnsOf(table), schema);
    }
    // Integer columns hold numbers; selfNo is the own number at insert time.
    EXPECT_EQ(rows("SELECT typeof(group_member_count), typeof(owner), selfNo FROM ProjectGroup_u1"),
              (std::vector<Texts> { { "integer", "integer", kSelfNo } }));
}

// An empty id is accepted and leaves the bare prefix; letters, digits, hyphen and underscore go
// into the name unchanged. The next test has the ids that are refused.
TEST_F(ProjectTeamDatabaseHandleTest, TableNamesCarryTheStoredUserId)
{
    struct Case {
        std::string userId;
        Texts names;
    };
    const std::vector<Case> cases {
        { "", { "ProjectGroup_", "ProjectGroupMembers_", "TeamMessages_", "ShortcutInviteMember_" } },
        { "u42", { "ProjectGroup_u42", "ProjectGroupMembers_u42", "TeamMessages_u42", "ShortcutInviteMember_u42" } },
        { "A-b_9", { "ProjectGroup_A-b_9", "ProjectGroupMembers_A-b_9", "TeamMessages_A-b_9",
                     "ShortcutInviteMember_A-b_9" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("user id \"" + c.userId + "\"");
        // The tables of earlier ids stay in the database, so a read through a wrong name would
        // return another user's text.
        useUser(c.userId);
        EXPECT_EQ((Texts { H::groupTableName(), H::groupMembersTableName(), H::teamMessagesTableName(),
                           H::shortcutInviteMemberTableName() }),
                  c.names);
        insertTeam("7", "team of " + c.userId);
        insertMember("7", "m1", "甲");
        insertMessage("7", "text of " + c.userId, "1700000000.000000", "2023-11-15 06:13:20");
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(rows("SELECT COUNT(*) FROM " + *SqlDabase::quotedIdentifier(c.names[i])),
                      (std::vector<Texts> { { "1" } }))
                << c.names[i];
        // Each user sees only the rows of their own tables.
        EXPECT_EQ(column(H::selectAllGroups(), "group_name"), Texts { "team of " + c.userId });
        EXPECT_EQ(column(H::selectMessagesWithGroup_idLimitOffset("7", 8, 0), "act_content"),
                  Texts { "text of " + c.userId });
    }
}

// With such an id each call below must stop before a statement runs: reads give an empty list or 0
// and writes change nothing. The console text is searched as well, since a statement that failed
// would also leave the data unchanged.
TEST_F(ProjectTeamDatabaseHandleTest, AUserIdThatIsNoPlainNameRunsNoStatement)
{
    insertTeam("77", "队");
    insertMember("77", "m1", "甲");
    insertMessage("77", "你好", "1700000000.000000", "2023-11-15 06:13:20", "msg1");
    // The phone number equals the team id, so a rename or deletion that got through would also
    // alter this row.
    ASSERT_TRUE(GlobalDB::shareDB().Execute(
        "INSERT INTO ShortcutInviteMember_u1(phone_number, display_name) VALUES('77', '队')"));
    const auto before = everything();

    for (const char* userId : { "u1\"; DROP TABLE \"FavoriteContacts", "u1;", "u\"1", "u1 ", "用户" }) {
        SCOPED_TRACE(userId);
        // The setting is written directly because useUser also creates FavoriteContacts, whose
        // name has no user id, and could log a statement of its own.
        platform::UserDefaults::standard().setObjectForKey(userId, "kUserID");
        ConsoleBuffer::shareSingleton().clearConsole();

        H::createGroupTable();
        H::createGroupMembersTable();
        H::createTeamMessagesTable();
        insertTeam("77", "x");
        insertMember("77", "m1", "x");
        insertMessage("77", "x", "1", "x", "msg1", "1");
        H::updateGroupNameWithGroup_idGroup_name("77", "x");
        H::updateGroupOwerWithGroup_idGroup_owerCreate_user("77", "0", "x");
        H::updateMessageCountWithGroup_idCountMessageFrom("77", "9", "x", "x");
        H::updateMemberWorkStateWithStateMember_id("5", "m1");
        H::updateMessagesWithImagePathOriginalImagePathImageNameFailExtension("x", "x", "x", "1", "");
        H::updateMessagesWithMsg_idFailFlag("msg1", "2");
        // The stored message has an empty image path, so this deletion would match it if it ran.
        H::deleteMessagesWithImagePath("");
        H::deleteMessagesWithGroup_id("77");
        H::deleteGroupMembersWithGroup_id("77");
        H::deleteGroupWithGroup_id("77");
        H::deleteGroupMembers();
        H::deleteGroups();

        EXPECT_EQ(ConsoleBuffer::shareSingleton().text().find("Execute SQL"), std::string::npos);
        EXPECT_TRUE(H::selectAllGroups().empty());
        EXPECT_TRUE(H::selectGroupWithGroup_id("77").empty());
        EXPECT_TRUE(H::selectMembersWithGroup_id("77").empty());
        EXPECT_TRUE(H::selectMemberWithgroup_idMember_id("77", "m1").empty());
        EXPECT_TRUE(H::selectMessagesWithGroup_idLimitOffset("77", 8, 0).empty());
        EXPECT_TRUE(H::selectMessagesWithImagePath("").empty());
        EXPECT_EQ(H::selectMemberCountWith("77"), 0);
        EXPECT_EQ(H::selectMessagesWithMessageID("msg1"), 0);
        EXPECT_EQ(everything(), before);
    }
}

// Each text serves as name, content, sender and id, so it passes through inserted values, updates
// and the conditions of lookups.
TEST_F(ProjectTeamDatabaseHandleTest, QuotesInNamesTextsAndSendersRoundTrip)
{
    // The text a''b already holds a doubled quote: without escaping it would come back as a'b, and
    // with escaping done twice as a''''b.
    const Texts texts { "Tom's", "a''b", "x\"y", "'; DELETE FROM \"ProjectGroup_u1\"; --", "张'三" };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const std::string id = std::to_string(i);
        SCOPED_TRACE(text);
        insertTeam(id, text);
        EXPECT_EQ(column(H::selectGroupWithGroup_id(id), "group_name"), Texts { text });
        H::updateGroupNameWithGroup_idGroup_name(id, text + "'");
        H::updateMessageCountWithGroup_idCountMessageFrom(id, "1", text, text);
        const auto team = H::selectGroupWithGroup_id(id);
        ASSERT_EQ(team.size(), 1u);
        EXPECT_EQ(team[0].at("group_name").string(), text + "'");
        EXPECT_EQ(team[0].at("last_message").string(), text);
        EXPECT_EQ(team[0].at("message_from").string(), text);

        insertMember(id, text, text);
        EXPECT_EQ(column(H::selectMemberWithgroup_idMember_id(id, text), "member_name"), Texts { text });

        insertMessage(id, text, "1700000000.000000", "2023-11-15 06:13:20", text, "", text);
        EXPECT_EQ(H::selectMessagesWithMessageID(text), 1);
        const auto page = H::selectMessagesWithGroup_idLimitOffset(id, 8, 0);
        ASSERT_EQ(page.size(), 1u);
        EXPECT_EQ(page[0].at("act_content").string(), text);
        EXPECT_EQ(page[0].at("from").string(), text);
    }
    // One of the texts spells out a DELETE on this very table; five teams at the end show that it
    // was stored and not run.
    EXPECT_EQ(H::selectAllGroups().size(), texts.size());
}

// Member m1 is in teams 1 and 2, so a count or deletion that looked at the member alone would give
// wrong numbers for one of them.
TEST_F(ProjectTeamDatabaseHandleTest, MembersAndCountsOfATeam)
{
    insertMember("1", "m1", "甲", "2");
    insertMember("1", "m2", "乙");
    insertMember("2", "m1", "甲");
    // The code given at insert comes back under the key user_name.
    EXPECT_EQ(H::selectMemberWithgroup_idMember_id("1", "m1"),
              (H::DictionaryList { { { "member_id", "m1" },
                                     { "member_name", "甲" },
                                     { "department", "研发部" },
                                     { "station", "工程师" },
                                     { "wrok_state", "2" },
                                     { "main_phone", "139m1" },
                                     { "email", "m1@example.com" },
                                     { "group_id", "1" },
                                     { "user_name", "code-m1" } } }));
    for (const auto& [groupId, members] : std::vector<std::pair<std::string, int>> {
             { "1", 2 }, { "2", 1 }, { "3", 0 }, { "", 0 }, { "1'", 0 } })
        EXPECT_EQ(H::selectMemberCountWith(groupId), members) << groupId;

    // The insert itself does not keep msg_id unique: both rows are stored. A caller that wants one
    // row per id has to ask for the count first.
    insertMessage("1", "a", "1700000000.000000", "2023-11-15 06:13:20", "dup");
    insertMessage("1", "b", "1700000001.000000", "2023-11-15 06:13:21", "dup");
    for (const auto& [msgId, messages] : std::vector<std::pair<std::string, int>> {
             { "dup", 2 }, { "unknown", 0 }, { "", 0 } })
        EXPECT_EQ(H::selectMessagesWithMessageID(msgId), messages) << msgId;

    H::deleteGroupMembersWithGroup_id("1");
    EXPECT_EQ(H::selectMemberCountWith("1"), 0);
    EXPECT_EQ(H::selectMemberCountWith("2"), 1);
    H::deleteGroupMembers();
    EXPECT_EQ(H::selectMemberCountWith("2"), 0);
}

// Pages are counted from the newest message, but each page reads oldest first. With 20 messages,
// limit 8 and offset 8 skip m13 to m20 and return m5 to m12. Messages of equal time must keep
// their insertion order, otherwise one could appear on two pages or on none.
TEST_F(ProjectTeamDatabaseHandleTest, AChatPageHoldsTheNewestMessagesOldestFirstWithoutOverlapOrGap)
{
    enum class Times { Seconds, OneSecond, OneInstant };
    struct Case {
        const char* name;
        Times times;
    };
    for (const Case& c : { Case { "a second apart", Times::Seconds }, Case { "all in one second", Times::OneSecond },
                           Case { "all at one instant", Times::OneInstant } }) {
        SCOPED_TRACE(c.name);
        H::deleteMessagesWithGroup_id("1");
        H::deleteMessagesWithGroup_id("2");
        for (int i = 1; i <= 20; ++i) {
            // The three cases step by a second, by a microsecond, or not at all. In the second,
            // m20 gets 1700000000.000020, so only the decimals of the receive time tell the
            // messages apart.
            const double at = 1700000000 + (c.times == Times::Seconds ? i : c.times == Times::OneSecond ? i * 1e-6 : 0);
            // The seconds run from 21 to 40, two digits throughout, so the text sorts in the same
            // order as the time.
            const std::string local = c.times == Times::Seconds
                ? "2023-11-15 06:13:" + std::to_string(20 + i)
                : "2023-11-15 06:13:20";
            insertMessage("1", "m" + std::to_string(i), secondsText(at), local);
            // Another team's messages of the same time take no place on the page.
            insertMessage("2", "other" + std::to_string(i), secondsText(at), local);
        }
        auto page = [](int limit, int offset) {
            return column(H::selectMessagesWithGroup_idLimitOffset("1", limit, offset), "act_content");
        };
        EXPECT_EQ(page(8, 0), (Texts { "m13", "m14", "m15", "m16", "m17", "m18", "m19", "m20" }));
        EXPECT_EQ(page(8, 8), (Texts { "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12" }));
        EXPECT_EQ(page(8, 16), (Texts { "m1", "m2", "m3", "m4" }));
        EXPECT_EQ(page(20, 0).size(), 20u);
        EXPECT_EQ(page(20, 0).front(), "m1");
        EXPECT_TRUE(page(8, 20).empty());
        EXPECT_TRUE(page(8, 25).empty());
    }
}

// Follows one image row through its life: stored with the web address and text type 2, given local
// files and type 1, marked with 2 again, and at last deleted by its path.
TEST_F(ProjectTeamDatabaseHandleTest, AMessageDictionaryHoldsEveryColumnUnderItsKey)
{
    // Fields passed as empty strings must come back as empty strings under their keys and not be
    // left out. The team id is not among the keys, though it selects the rows.
    H::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "", "", "img1", "1700000000.500000", "2023-11-15 06:13:20", "img1", "", "0", "2", "1", "李四", "2",
        "http://127.0.0.1/p.jpg", "", "");
    EXPECT_EQ(H::selectMessagesWithGroup_idLimitOffset("1", 8, 0),
              (H::DictionaryList { { { "receive_time", "1700000000.500000" },
                                     { "local_receive_time", "2023-11-15 06:13:20" },
                                     { "act_code", "" },
                                     { "act_content", "" },
                                     { "act_extra", "img1" },
                                     { "msg_id", "img1" },
                                     { "msg_type", "" },
                                     { "msg_is_self", "0" },
                                     { "msg_show_type", "2" },
                                     { "from", "李四" },
                                     { "textType", "2" },
                                     { "imagePath", "http://127.0.0.1/p.jpg" },
                                     { "imagePath_l", "" },
                                     { "imageName", "" } } }));

    // Downloaded again: the row found by its id gets the files.
    H::updateMessagesWithImagePathOriginalImagePathImageNameFailExtension("/tmp/t.jpg", "/tmp/t_l.jpg", "t.jpg", "1",
                                                                          "img1");
    // The update replaced the web address with the local path, so the row is now found under that
    // path.
    const auto stored = H::selectMessagesWithImagePath("/tmp/t.jpg");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("imagePath_l").string(), "/tmp/t_l.jpg");
    EXPECT_EQ(stored[0].at("imageName").string(), "t.jpg");
    EXPECT_EQ(stored[0].at("textType").string(), "1");
    EXPECT_EQ(stored[0].at("msg_id").string(), "img1");

    H::updateMessagesWithMsg_idFailFlag("img1", "2");
    EXPECT_EQ(column(H::selectMessagesWithImagePath("/tmp/t.jpg"), "textType"), Texts { "2" });
    H::deleteMessagesWithImagePath("/tmp/t.jpg");
    EXPECT_TRUE(H::selectMessagesWithImagePath("/tmp/t.jpg").empty());
    EXPECT_EQ(H::selectMessagesWithMessageID("img1"), 0);
}

// An id is created only when a message is the user's own, marked "1", and came without one. An own
// message keeps the id it has, and a message from someone else stays without.
TEST_F(ProjectTeamDatabaseHandleTest, AnOwnMessageWithoutAnIdGetsEighteenCharactersOfANewUuid)
{
    // The first three groups of a UUID text with their two hyphens.
    auto uuidHead = [](const std::string& id) {
        // Groups of 8, 4 and 4 digits and two hyphens make 18; the hyphens are at indexes 8 and
        // 13.
        if (id.size() != 18)
            return false;
        // isxdigit is undefined for negative values, hence the cast: a char above 127 may be
        // negative.
        for (std::size_t i = 0; i < id.size(); ++i)
            if (i == 8 || i == 13 ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i])))
                return false;
        return true;
    };
    struct Case {
        std::string msgId;
        std::string isSelf;
        bool generated;
    };
    // The first two cases are alike on purpose: they produce the two ids that are compared at the
    // end.
    const std::vector<Case> cases {
        { "", "1", true }, { "", "1", true }, { "m-1", "1", false }, { "", "0", false }, { "", "", false },
    };
    std::set<std::string> generated;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("id \"" + c.msgId + "\", own \"" + c.isSelf + "\"");
        const std::string group = "g" + std::to_string(i);
        insertMessage(group, "text", "1700000000.000000", "2023-11-15 06:13:20", c.msgId, c.isSelf);
        const auto page = H::selectMessagesWithGroup_idLimitOffset(group, 1, 0);
        ASSERT_EQ(page.size(), 1u);
        const std::string stored = page[0].at("msg_id").string();
        if (c.generated) {
            EXPECT_TRUE(uuidHead(stored)) << stored;
            generated.insert(stored);
        } else {
            EXPECT_EQ(stored, c.msgId);
        }
    }
    EXPECT_EQ(generated.size(), 2u) << "each own message gets an id of its own";
}

// A quick-reminder recipient that is a team holds the team id in phone_number and a copy of its
// name in display_name, so the copy has to follow a rename and the row has to go with the team.
TEST_F(ProjectTeamDatabaseHandleTest, RenamingAndDeletingATeamReachItsQuickReminderRows)
{
    insertTeam("77", "旧名");
    insertTeam("78", "别队");
    // Team 77 is in reminders s1 and s2. Reminder s1 also holds team 78 and a person, and those
    // two rows must survive both calls.
    ASSERT_TRUE(GlobalDB::shareDB().Execute(
        "INSERT INTO ShortcutInviteMember_u1(shortcut_uuid, phone_number, display_name) VALUES"
        "('s1', '77', '旧名'), ('s2', '77', '旧名'), ('s1', '78', '别队'), ('s1', '13900000001', '甲')"));
    const std::string recipients = "SELECT shortcut_uuid, phone_number, display_name FROM ShortcutInviteMember_u1 "
                                   "ORDER BY id";

    H::updateGroupNameWithGroup_idGroup_name("77", "新'名");
    EXPECT_EQ(column(H::selectGroupWithGroup_id("77"), "group_name"), Texts { "新'名" });
    EXPECT_EQ(rows(recipients), (std::vector<Texts> { { "s1", "77", "新'名" },
                                                      { "s2", "77", "新'名" },
                                                      { "s1", "78", "别队" },
                                                      { "s1", "13900000001", "甲" } }));

    H::deleteGroupWithGroup_id("77");
    EXPECT_TRUE(H::selectGroupWithGroup_id("77").empty());
    EXPECT_EQ(column(H::selectAllGroups(), "group_id"), Texts { "78" });
    EXPECT_EQ(rows(recipients), (std::vector<Texts> { { "s1", "78", "别队" }, { "s1", "13900000001", "甲" } }));
}

// The work state belongs to the person, so setting m1 to 4 must change m1 in all three teams and
// leave m2 at 0. Owner, count and last message belong to one team only.
TEST_F(ProjectTeamDatabaseHandleTest, TeamUpdatesReachOnlyThatTeamAndTheWorkStateEveryTeam)
{
    for (const char* team : { "1", "2", "3" }) {
        insertTeam(team, std::string("队") + team);
        insertMember(team, "m1", "甲");
        insertMember(team, "m2", "乙");
    }
    H::updateMemberWorkStateWithStateMember_id("4", "m1");
    EXPECT_EQ(rows("SELECT group_id, member_id, wrok_state FROM ProjectGroupMembers_u1 ORDER BY group_id, member_id"),
              (std::vector<Texts> { { "1", "m1", "4" }, { "1", "m2", "0" }, { "2", "m1", "4" },
                                    { "2", "m2", "0" }, { "3", "m1", "4" }, { "3", "m2", "0" } }));

    // Owner flag and create_user change in one call; the full dictionary below shows that name,
    // member count and create time stayed.
    H::updateGroupOwerWithGroup_idGroup_owerCreate_user("2", "0", "m9");
    H::updateMessageCountWithGroup_idCountMessageFrom("2", "5", "最后一条", "乙");
    EXPECT_EQ(H::selectGroupWithGroup_id("2"), (H::DictionaryList { { { "group_id", "2" },
                                                                       { "group_name", "队2" },
                                                                       { "create_user", "m9" },
                                                                       { "group_member_count", "3" },
                                                                       { "create_time", "1700000000" },
                                                                       { "owner", "0" },
                                                                       { "message_count", "5" },
                                                                       { "last_message", "最后一条" },
                                                                       { "message_from", "乙" } } }));
    for (const char* other : { "1", "3" }) {
        const auto team = H::selectGroupWithGroup_id(other);
        ASSERT_EQ(team.size(), 1u);
        EXPECT_EQ(team[0].at("owner").string(), "1");
        EXPECT_EQ(team[0].at("message_count").string(), "0");
    }
    H::deleteGroups();
    EXPECT_TRUE(H::selectAllGroups().empty());
}

TEST_F(ProjectTeamDatabaseHandleTest, TeamsComeNewestFirstByCreateTimeText)
{
    // Text order equals time order only while the stamps have the same number of digits, as b, d
    // and a do here.
    for (const auto& [id, time] : std::vector<std::pair<std::string, std::string>> {
             { "a", "1690000000" }, { "b", "1700000000" }, { "c", "999999999" }, { "d", "1695000000" } })
        insertTeam(id, "队" + id, time);
    // Compared as text, so the shorter "9..." ranks first.
    EXPECT_EQ(column(H::selectAllGroups(), "create_time"),
              (Texts { "999999999", "1700000000", "1695000000", "1690000000" }));
}

// Latin and Chinese names share one order. A Chinese name ranks by the first letter of its pinyin,
// so 李 counts as L, 王 as W and 张 as Z. Plain code point order would put 张 before 李.
TEST_F(ProjectTeamDatabaseHandleTest, MembersComeByTheInitialOfTheirName)
{
    for (const char* name : { "张伟", "李娜", "Alice", "王芳", "bob" })
        insertMember("1", name, name);
    EXPECT_EQ(column(H::selectMembersWithGroup_id("1"), "member_name"),
              (Texts { "Alice", "bob", "李娜", "王芳", "张伟" }));
}

// As text "9" would rank above "10", so the select has to compare values. Full-width digits count
// too: "１２" is taken as 12 and lands between 100 and 3.
TEST_F(ProjectTeamDatabaseHandleTest, FavouritesComeByMostCallsCountedAsNumbers)
{
    struct Case {
        Texts counts;
        Texts expected;
    };
    const std::vector<Case> cases {
        { { "9", "10", "2" }, { "10", "9", "2" } },
        { { "3", "１２", "100", "0" }, { "100", "１２", "3", "0" } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GlobalDB::shareDB().Execute("DELETE FROM FavoriteContacts"));
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            insertFavourite("1390000000" + std::to_string(i), c.counts[i]);
        EXPECT_EQ(column(H::selectAllFavoriteContacts(), "numberOfCalls"), c.expected);
    }

    // This row is left from the second case, where it had 100 calls. The update may change only
    // that count, so duration and date must still be those of insertFavourite.
    H::updateFavoriteContactWithPhoneNumberOfCalls("13900000002", "0");
    EXPECT_EQ(H::selectFavoriteContactWithPhone("13900000002"),
              (H::DictionaryList { { { "address", "13900000002" },
                                     { "country_code", "" },
                                     { "numberOfCalls", "0" },
                                     { "totalCallDuration", "61" },
                                     { "date", "2023-11-15 10:00:00" } } }));
    H::deleteFavoriteContactWithPhone("13900000002");
    EXPECT_TRUE(H::selectFavoriteContactWithPhone("13900000002").empty());
    EXPECT_EQ(H::selectAllFavoriteContacts().size(), 3u);
}

// The rows contain phone numbers: they may reach the log file at debug level, but neither standard
// output nor the console buffer.
TEST_F(ProjectTeamDatabaseHandleTest, ReadingTheFavouritesLogsTheirRowsToTheFileOnly)
{
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    insertFavourite("13912345678", "4");

    testing::internal::CaptureStdout();
    const auto favourites = H::selectAllFavoriteContacts();
    const std::string out = testing::internal::GetCapturedStdout();
    ravo_log_shutdown();

    ASSERT_EQ(favourites.size(), 1u);
    const std::string log = test::logFileText(logs.path());
    std::size_t dic = log.find("dic = ");
    std::size_t dict = log.find("resutDict = ");
    ASSERT_NE(dic, std::string::npos) << log;
    ASSERT_NE(dict, std::string::npos) << log;
    for (std::size_t at : { dic, dict }) {
        // Cuts out the whole line around the hit. On the first line rfind gives npos, and the
        // unsigned wrap still works: npos + 1 is 0 for the start, and the length comes out as the
        // position of the next newline.
        const std::string line = log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at) - 1);
        EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
        EXPECT_NE(line.find("13912345678"), std::string::npos) << line;
    }
    EXPECT_EQ(out.find("13912345678"), std::string::npos) << out;
    EXPECT_EQ(ConsoleBuffer::shareSingleton().text().find("13912345678"), std::string::npos);
}

// The picture's address is a local port where the download is expected to fail, so the row keeps
// the web address and text type 2 for a later fetch.
TEST_F(ProjectTeamDatabaseHandleTest, APushedImageIsStoredOnceAsNotFetchedYet)
{
    auto file = std::make_shared<MessagerContent90>();
    file->file_from = "王五";
    file->file_group_id = "5";
    file->file_source_url = "http://127.0.0.1:1/p.jpg";
    auto message = std::make_shared<Messager>();
    message->msg_type = 90;
    message->msg_id = "p1";
    message->msg_content = file;
    const platform::Dictionary push { { "kMessageContent", message } };

    // The run loop is not pumped between the two calls, so the repeat has to be noticed although
    // the first push may have no row yet.
    H::imageHandle(push);
    H::imageHandle(push);
    ASSERT_TRUE(test::pumpUntil([] { return H::imagesInFlightForTesting() == 0; }));
    // The predicate is never true, so this only pumps for 0.05 s to let a surplus row appear; the
    // result is ignored on purpose.
    test::pumpUntil([] { return false; }, 0.05);
    const auto page = H::selectMessagesWithGroup_idLimitOffset("5", 8, 0);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].at("textType").string(), "2");
    EXPECT_EQ(page[0].at("imagePath").string(), "http://127.0.0.1:1/p.jpg");
    EXPECT_EQ(page[0].at("act_extra").string(), "p1");
    EXPECT_EQ(page[0].at("msg_id").string(), "p1");
    EXPECT_EQ(page[0].at("msg_show_type").string(), "2");
    EXPECT_EQ(page[0].at("msg_is_self").string(), "0");
    EXPECT_EQ(page[0].at("from").string(), "王五");
}

} // namespace
