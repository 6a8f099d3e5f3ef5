/*
 * Tests the announcement store, which keeps one SQLite table per signed-in user. The user id in
 * UserDefaults selects the table, named "Announcements_table_" plus the id, and the static calls
 * of AnnouncementsDataHandle then work on that table through the shared GlobalDB. A change of user
 * therefore has to write the id first and create the table next, as signIn does. The tests insert
 * made-up models and read them back as whole records, ids, counts or the fetch stamp.
 */
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/BroadcastModel.h"

#include "app/shell/GlobalDB.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AnnouncementsDataHandleTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        signIn("u1");
    }

    static void signIn(const std::string& user)
    {
        // The id is written before the table is created, because the table takes its name from it.
        // Signing in again as an earlier user keeps that user's rows.
        platform::UserDefaults::standard().setObjectForKey(user, "kUserID");
        AnnouncementsDataHandle::createAnnouncementsTable();
    }

    // Texts are derived from the id, so a value that lands in the wrong row or column shows up:
    // "jun1" gives "title jun1" and "desc jun1". By default a model is unread and stamped "100".
    static BroadcastModel model(const std::string& id, const std::string& date = "2026-05-02 08:00:00",
                                bool read = false, const std::string& stamp = "100")
    {
        BroadcastModel broadcast;
        broadcast.strBroadID = id;
        broadcast.strBroadTitle = "title " + id;
        broadcast.strBroadDate = date;
        broadcast.strBroadFrom = "行政部";
        broadcast.strBroadKind = "通知";
        broadcast.strBroadHref = "http://h/" + id;
        broadcast.strBroadDesc = "desc " + id;
        broadcast.bHaveRead = read;
        broadcast.strTimeaspn = stamp;
        return broadcast;
    }

    // Keeps the order in which the store returns the rows, so comparing the result checks sorting
    // as well as content.
    static std::vector<std::string> ids()
    {
        std::vector<std::string> result;
        for (const auto& broadcast : AnnouncementsDataHandle::getAllAnnouncement())
            result.push_back(broadcast->strBroadID);
        return result;
    }
};

TEST_F(AnnouncementsDataHandleTest, TheTableHasItsColumnsInOrder)
{
    std::vector<std::string> names;
    for (const auto& [number, row] :
         GlobalDB::shareDB().Query("SELECT name FROM pragma_table_info(?)", { "Announcements_table_u1" }))
        names.push_back(row.at(0));
    // The order matters because BroadcastModel reads a row by position: the announcement id at
    // index 1, the texts at 2 to 7 and the read flag at 8. A column added before those would shift
    // every field after it.
    EXPECT_EQ(names, (std::vector<std::string> { "id", "broad_id", "broad_title", "broad_date", "broad_from",
                                                 "broad_kind", "broad_href", "broad_desc", "read_flag", "timeaspn",
                                                 "extern1", "extern2" }));
}

TEST_F(AnnouncementsDataHandleTest, AllAnnouncementsComeNewestFirstWithUnparsableDatesLast)
{
    EXPECT_TRUE(AnnouncementsDataHandle::getAllAnnouncement().empty());
    // Inserted out of date order, with the undated rows mixed in, so that insertion order cannot
    // pass for sorting.
    const struct {
        const char* id;
        const char* date;
    } rows[] = {
        { "bad", "soon" },           { "may2", "2026-05-02 08:00:00" }, { "jun1", "2026-06-01 08:00:00" },
        { "empty", "" },             { "may20", "2026-05-20 08:00:00" }, { "old", "2019-12-31 23:59:59" },
    };
    for (const auto& row : rows)
        ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model(row.id, row.date)));
    // Dates are compared as dates, not as text: in descending text order "soon" would come before
    // "2026-06-01 08:00:00" instead of last.
    EXPECT_EQ(ids(), (std::vector<std::string> { "jun1", "may20", "may2", "old", "empty", "bad" }));

    // Every stored field comes back; the fetch stamp is not read back.
    const auto all = AnnouncementsDataHandle::getAllAnnouncement();
    const BroadcastModel& first = *all.front();
    EXPECT_EQ(first.strBroadTitle, "title jun1");
    EXPECT_EQ(first.strBroadDate, "2026-06-01 08:00:00");
    EXPECT_EQ(first.strBroadFrom, "行政部");
    EXPECT_EQ(first.strBroadKind, "通知");
    EXPECT_EQ(first.strBroadHref, "http://h/jun1");
    EXPECT_EQ(first.strBroadDesc, "desc jun1");
    EXPECT_FALSE(first.bHaveRead);
    EXPECT_EQ(first.strTimeaspn, "");
}

TEST_F(AnnouncementsDataHandleTest, ARowFillsAModelByColumn)
{
    // Index 0 is the table's own row number, so "42" and not "7" is the announcement id. Any
    // number but zero counts as read, as "3" shows; "0", an empty flag and a row too short to have
    // one count as unread.
    const struct {
        std::vector<std::string> row;
        bool read;
    } cases[] = {
        { { "7", "42", "t", "d", "f", "k", "h", "x", "1", "500" }, true },
        { { "7", "42", "t", "d", "f", "k", "h", "x", "3" }, true },
        { { "7", "42", "t", "d", "f", "k", "h", "x", "0", "500" }, false },
        { { "7", "42", "t", "d", "f", "k", "h", "x", "" }, false },
        { { "7", "42" }, false },
    };
    for (const auto& c : cases) {
        BroadcastModel broadcast;
        // Preset so that the check below can tell clearing from leaving alone: the stamp ends up
        // empty whether the row carries "500" at index 9 or stops before it.
        broadcast.strTimeaspn = "old";
        broadcast.reloadItemByDataArray(c.row);
        EXPECT_EQ(broadcast.strBroadID, "42");
        EXPECT_EQ(broadcast.bHaveRead, c.read) << c.row.size();
        EXPECT_EQ(broadcast.strTimeaspn, "");
    }
    // A distinct letter in each column shows up two fields that have been swapped.
    BroadcastModel broadcast;
    broadcast.reloadItemByDataArray({ "7", "42", "t", "d", "f", "k", "h", "x", "1" });
    EXPECT_EQ((std::vector<std::string> { broadcast.strBroadTitle, broadcast.strBroadDate, broadcast.strBroadFrom,
                                          broadcast.strBroadKind, broadcast.strBroadHref, broadcast.strBroadDesc }),
              (std::vector<std::string> { "t", "d", "f", "k", "h", "x" }));
}

TEST_F(AnnouncementsDataHandleTest, TheUnreadCountFollowsInsertsAndTheReadFlag)
{
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 0);
    // Inserted as already read, so the row exists but the count stays at 0.
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model("1", "2026-05-02 08:00:00", true)));
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 0);
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model("2")));
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 1);
    ASSERT_TRUE(AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag("2", true));
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 0);
    // The flag works in both directions. Row "2" is read by now, so the 1 that follows comes from
    // row "1" turning unread again.
    ASSERT_TRUE(AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag("1", false));
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 1);
}

TEST_F(AnnouncementsDataHandleTest, TheFetchStampIsTheSmallestByNumber)
{
    // As text "500" sorts before "90", so a text minimum would answer "500" in the last two cases.
    // They hold the same stamps in both insertion orders, so taking the first or the last row
    // fails too. An empty table answers "0".
    const struct {
        std::vector<const char*> stamps;
        const char* expected;
    } cases[] = {
        { {}, "0" },
        { { "500", "900" }, "500" },
        { { "90", "500" }, "90" },
        { { "500", "90" }, "90" },
    };
    for (const auto& c : cases) {
        // Emptied for each case, since the ids start again from 1 and an older, smaller stamp
        // would decide the result.
        ASSERT_TRUE(AnnouncementsDataHandle::removeAll());
        int id = 0;
        for (const char* stamp : c.stamps)
            ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(
                model(std::to_string(++id), "2026-05-02 08:00:00", false, stamp)));
        EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), c.expected) << c.stamps.size();
    }
}

TEST_F(AnnouncementsDataHandleTest, AnIdWithQuotesIsStoredFoundUpdatedAndRemovedLiterally)
{
    // Holds both kinds of SQL quote, so an id pasted into a statement instead of being bound would
    // break it or match something else.
    const std::string id = "it's \"x\"";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model(id)));
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model("other")));
    EXPECT_TRUE(AnnouncementsDataHandle::isExistAnnouncements(id));
    // Ids match as a whole; the part before the space does not find the row.
    EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements("it's"));
    ASSERT_TRUE(AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag(id, true));
    // Both rows started unread, so the 1 left over is "other": the update touched the quoted id
    // alone.
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 1);
    ASSERT_TRUE(AnnouncementsDataHandle::removeAnnouncementWithid(id));
    EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements(id));
    EXPECT_EQ(ids(), std::vector<std::string> { "other" });

    ASSERT_TRUE(AnnouncementsDataHandle::removeAll());
    EXPECT_TRUE(ids().empty());
    // The table stays and takes rows again.
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model("again")));
    EXPECT_EQ(ids(), std::vector<std::string> { "again" });
}

TEST_F(AnnouncementsDataHandleTest, EachUserSeesOnlyHisOwnRows)
{
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model("a1")));
    signIn("u2");
    EXPECT_TRUE(ids().empty());
    EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements("a1"));
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 0);
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model("b1")));
    // Runs while "u2" is signed in, so it empties that table only; "a1" is still there once "u1"
    // is back.
    ASSERT_TRUE(AnnouncementsDataHandle::removeAll());
    signIn("u1");
    EXPECT_EQ(ids(), std::vector<std::string> { "a1" });
}

TEST_F(AnnouncementsDataHandleTest, AUserIdThatCannotNameATableMakesEveryOperationAnswerNo)
{
    // SQLite cannot bind a table name as a parameter, so the user id becomes part of the statement
    // text. Ids with a quote, a space or a semicolon are refused: changes and lookups answer
    // false, and the reads answer as for an empty table, with no rows, a count of 0 and the stamp
    // "0".
    for (const char* user : { "a'b", "a\"b", "a b", "x;DROP TABLE t" }) {
        signIn(user);
        EXPECT_FALSE(AnnouncementsDataHandle::insertAnnouncements(model("1"))) << user;
        EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements("1")) << user;
        EXPECT_FALSE(AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag("1", true)) << user;
        EXPECT_FALSE(AnnouncementsDataHandle::removeAnnouncementWithid("1")) << user;
        EXPECT_FALSE(AnnouncementsDataHandle::removeAll()) << user;
        EXPECT_TRUE(AnnouncementsDataHandle::getAllAnnouncement().empty()) << user;
        EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 0) << user;
        EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), "0") << user;
    }
    // signIn asked for a table for each of those ids, so the schema itself is searched: nothing
    // with the table prefix may exist besides the table that SetUp made for "u1". The count is the
    // first column of row "1".
    EXPECT_EQ(GlobalDB::shareDB()
                  .Query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'Announcements_table_%' AND name != ?",
                         { "Announcements_table_u1" })
                  .at("1")
                  .at(0),
              "0");
}

} // namespace
