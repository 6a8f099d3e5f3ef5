/*
 * Runs the static InviteDataHandle functions against a real SQLite database. Results are read back
 * through the same functions, and through raw SQL where a column is not returned by them or the
 * exact stored rows matter. Before each test the database singleton is destroyed and opened again,
 * and then a user is signed in, which also creates the three tables. The order matters, because
 * the tables can only be made in an open database.
 */
#include "app/invite/InviteDataHandle.h"

#include "app/shell/GlobalDB.h"
#include "platform/core/DeviceRoot.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/invite/InviteTableSchemas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using H = InviteDataHandle;

// The same number is written out in the SQL of the bulk insert test, so both have to change
// together.
constexpr const char* kSelfNo = "13800000000";

// Commits of every connection opened while it lives: SQLite installs the
// hook on each new connection through an automatic extension.
class CommitCounter {
public:
    // The count is static and starts again from zero here, so only one counter can be in use at a
    // time. Connections opened earlier are not counted, because automatic extensions run only when
    // a connection is opened.
    CommitCounter()
    {
        s_commits = 0;
        // SQLite declares this parameter as a function without arguments but calls it with the
        // three that install takes, hence the cast.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    }
    // Has to pass the same function pointer as the registration. Connections that already carry
    // the hook keep it, which does no harm because the hook touches only static data.
    ~CommitCounter() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install)); }
    int commits() const { return s_commits; }

private:
    static int install(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        // Returning 0 lets the commit go ahead; any other value would make SQLite roll it back.
        // The lambda captures nothing, so it converts to the plain function pointer that is
        // needed.
        sqlite3_commit_hook(db, [](void*) { ++s_commits; return 0; }, nullptr);
        return SQLITE_OK;
    }
    static inline int s_commits = 0;
};

// Also called a second time within a test, so the create functions must cope with tables that
// already exist.
void signIn(const std::string& userId, const std::string& phoneNo)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(userId, "kUserID");
    defaults.setObjectForKey(phoneNo, "kPhoneNo");
    H::createContactsTable();
    H::createGroupTable();
    H::createGroupPersonTable();
}

// Keeps the order of the rows, so callers can check sorting with it. A row without the key makes
// at() throw instead of passing unnoticed.
std::vector<std::string> column(const H::DictionaryList& rows, const std::string& key)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.at(key).string());
    return out;
}

// Drops the number that goes with each row and keeps its values, which are all text: a count of
// 5000 is compared as "5000".
std::vector<std::vector<std::string>> rows(const std::string& sql)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& [number, row] : SqlDabase::Instance()->query(sql))
        out.push_back(row);
    return out;
}

// Builds a batch in the form the bulk insert reads. Its keys, nameKey and phoneNumber, differ from
// the columns user_name and phone_number that come back from a read.
platform::Array contacts(const std::vector<std::pair<std::string, std::string>>& namesAndNumbers)
{
    platform::Array out;
    for (const auto& [name, number] : namesAndNumbers)
        out.push_back(platform::Dictionary { { "nameKey", name }, { "phoneNumber", number } });
    return out;
}

// Destroying the database on both sides of a test keeps a connection from being carried into the
// next one.
class InviteDataHandleTest : public testing::Test {
protected:
    void SetUp() override
    {
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        signIn("u1", kSelfNo);
    }
    void TearDown() override { SqlDabase::Destroy(); }
};

TEST_F(InviteDataHandleTest, TablesHaveTheirColumnsAndAreMadeOnce)
{
    H::insertWithNameName(1, "组");
    // The snapshot includes the SQL text of each table, so a second sign-in that altered or
    // rebuilt one differently would show. The group inserted before it shows that the rows survive
    // as well.
    const auto before = rows("SELECT name, sql FROM sqlite_master ORDER BY name");
    signIn("u1", kSelfNo);
    EXPECT_EQ(rows("SELECT name, sql FROM sqlite_master ORDER BY name"), before);
    EXPECT_EQ(column(H::getGroups(), "name"), std::vector<std::string> { "组" });
    for (const auto& [table, schema] : localtables::inviteTables()) {
        SCOPED_TRACE(table);
        EXPECT_EQ(localtables::columnsOf(table), schema);
    }
}

TEST_F(InviteDataHandleTest, NamesAndNumbersWithQuotesAreStoredAndMatchedIntact)
{
    // Among these are a lone quote, a doubled quote that must not shrink to one, double quotes,
    // and a text that would drop the table if it were run as SQL.
    const std::vector<std::string> names { "Tom's", "'", "a''b", "x\" OR \"1\"=\"1", "'; DROP TABLE InviteGroup; --",
                                           "张'三" };
    int id = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ++id;
        H::insertWithNameName(id, name);
        // The update appends one more quote, so the update statement is tested with a different
        // text from the one inserted.
        H::updateGroupNameWithGroupID(name + "'", id);
        const auto group = H::getGroupWithGroup_id(id);
        ASSERT_EQ(group.size(), 1u);
        EXPECT_EQ(group[0].at("name").string(), name + "'");
        EXPECT_EQ(group[0].at("group_id").string(), std::to_string(id));

        H::insertGroupPersonWithGroup_idNumberDisplay_name(id, name + "1", name);
        EXPECT_EQ(column(H::getGroupPersonsWithGroup_id(id), "display_name"), std::vector<std::string> { name });
        // The delete finds its row only if the number is quoted just as it was on insert. A
        // mismatch would leave the member listed.
        H::deleteMemberByGroupIDNumber(id, name + "1");
        EXPECT_TRUE(H::getGroupPersonsWithGroup_id(id).empty());

        H::insertContactsWithArray(contacts({ { name, name + "9" } }));
        const auto found = H::selectContactsWithUser_namePhone_number(name, name + "9");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].at("user_name").string(), name);
        EXPECT_EQ(H::selectContactsPhone_number(name + "9").size(), 1u);
        H::removeContactWithPhone_number(name + "9");
        EXPECT_TRUE(H::selectContactsPhone_number(name + "9").empty());
    }
    // All six groups are still there, so the text with DROP TABLE was stored and not executed.
    EXPECT_EQ(H::getGroups().size(), names.size());
}

// Capital letters sort before small ones and Chinese characters after both, which gives B, a, ab,
// b, 张. A comparison that ignored case would move "B" away from the front.
TEST_F(InviteDataHandleTest, ReadsAreOrderedByNameAsPlainCodePoints)
{
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>> {
             { 1, "b" }, { 2, "a" }, { 3, "B" }, { 4, "张" }, { 5, "ab" } })
        H::insertWithNameName(id, name);
    EXPECT_EQ(column(H::getGroups(), "name"), (std::vector<std::string> { "B", "a", "ab", "b", "张" }));

    for (const char* name : { "zed", "Amy", "bob" })
        H::insertGroupPersonWithGroup_idNumberDisplay_name(7, std::string("1") + name, name);
    EXPECT_EQ(column(H::getGroupPersonsWithGroup_id(7), "display_name"),
              (std::vector<std::string> { "Amy", "bob", "zed" }));

    // contact_id follows the batch, the order follows the name.
    H::insertContactsWithArray(contacts({ { "c", "3" }, { "a", "1" }, { "b", "2" } }));
    // The batch c, a, b gets the contact ids 0, 1, 2. Sorted by name it reads a, b, c, so the ids
    // appear as 1, 2, 0.
    const auto all = H::selectAllContacts();
    EXPECT_EQ(column(all, "user_name"), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(column(all, "contact_id"), (std::vector<std::string> { "1", "2", "0" }));
    // Only name and number were supplied. The batch insert itself brings is_assistant "1" and
    // notification_method "2".
    EXPECT_EQ(all[0], (H::Dictionary { { "contact_id", "1" },
                                       { "user_name", "a" },
                                       { "phone_number", "1" },
                                       { "is_assistant", "1" },
                                       { "notification_method", "2" } }));
}

TEST_F(InviteDataHandleTest, ABulkInsertIsOneCommitAndNumbersEachBatchFromZero)
{
    std::vector<std::pair<std::string, std::string>> book;
    // Adding to 10000000 keeps every number at eleven digits: index 1234 becomes 13910001234,
    // which is looked up below.
    for (int i = 0; i < 5000; ++i)
        book.emplace_back("联系人" + std::to_string(i), "139" + std::to_string(10000000 + i));
    CommitCounter counter;
    // The connection from SetUp was opened before the counter existed. Opening it again gives the
    // insert a connection that carries the hook.
    SqlDabase::Destroy();
    ASSERT_TRUE(GlobalDB::shareDB().initData());

    // Taken after opening, so that commits made while the database was set up are left out.
    const int before = counter.commits();
    H::insertContactsWithArray(contacts(book));
    // Rows inserted outside a shared transaction would commit one by one and give 5000 here.
    EXPECT_EQ(counter.commits() - before, 1);
    // A lowest id of 0, a highest of 4999 and 5000 distinct values together prove that the
    // numbering has neither gaps nor repeats.
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(contact_id), MAX(contact_id), COUNT(DISTINCT contact_id) FROM InviteContacts "
                   "WHERE selfNo = '13800000000'"),
              (std::vector<std::vector<std::string>> { { "5000", "0", "4999", "5000" } }));
    EXPECT_EQ(rows("SELECT contact_id, user_name, phone_number FROM InviteContacts WHERE contact_id = 1234"),
              (std::vector<std::vector<std::string>> { { "1234", "联系人1234", "13910001234" } }));

    // The second batch starts from 0 again, so contact_id is not unique across the table. The id
    // column is what keeps the order of insertion.
    H::insertContactsWithArray(contacts({ { "新", "1" }, { "新二", "2" } }));
    EXPECT_EQ(rows("SELECT contact_id FROM InviteContacts WHERE user_name LIKE '新%' ORDER BY id"),
              (std::vector<std::vector<std::string>> { { "0" }, { "1" } }));

    // Nothing to insert, or elements that are not contacts.
    H::insertContactsWithArray({});
    // Neither element is a dictionary, yet each still takes a row and a number, with empty name
    // and phone. The rows so far end at id 5002, so the query below sees only what came after, and
    // the empty array adds nothing to it.
    H::insertContactsWithArray(platform::Array { platform::Value("text"), platform::Value() });
    EXPECT_EQ(rows("SELECT contact_id, user_name, phone_number FROM InviteContacts WHERE id > 5002 ORDER BY id"),
              (std::vector<std::vector<std::string>> { { "0", "", "" }, { "1", "", "" } }));
}

TEST_F(InviteDataHandleTest, ABulkInsertThatFailsPartWayStoresNoneOfItsRows)
{
    // RAISE(ABORT) undoes only the failing statement and leaves an open transaction as it was. The
    // row "ok" therefore disappears only if the insert rolls back the whole batch.
    ASSERT_TRUE(GlobalDB::shareDB().Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON InviteContacts WHEN NEW.user_name = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    H::insertContactsWithArray(contacts({ { "ok", "1" }, { "bad", "2" }, { "later", "3" } }));
    EXPECT_TRUE(H::selectAllContacts().empty());

    // The failed batch left no transaction open behind it.
    H::insertContactsWithArray(contacts({ { "ok", "1" } }));
    EXPECT_EQ(column(H::selectAllContacts(), "user_name"), std::vector<std::string> { "ok" });
}

// Both groups hold the same two numbers, so a delete that matched only the number, or only the
// group, would change the wrong counts.
TEST_F(InviteDataHandleTest, DeletesReachOnlyTheirGroupAndTheirMember)
{
    for (int group : { 1, 2 }) {
        H::insertWithNameName(group, "组" + std::to_string(group));
        H::insertGroupPersonWithGroup_idNumberDisplay_name(group, "13900000001", "甲");
        H::insertGroupPersonWithGroup_idNumberDisplay_name(group, "13900000002", "乙");
    }
    H::deleteMemberByGroupIDNumber(1, "13900000001");
    EXPECT_EQ(column(H::getGroupPersonsWithGroup_id(1), "number"), std::vector<std::string> { "13900000002" });
    // Ordered by display name, not by number: 乙 comes before 甲, so the number ending in 2 is
    // first.
    EXPECT_EQ(column(H::getGroupPersonsWithGroup_id(2), "number"),
              (std::vector<std::string> { "13900000002", "13900000001" }));
    EXPECT_EQ(H::selectMemberCountWith(1), 1);
    EXPECT_EQ(H::selectMemberCountWith(2), 2);

    // Members and group are removed by separate calls, each limited to the given id. Group 1 has
    // to keep both its row and its remaining member.
    H::removeMembersByGroupID(2);
    H::removeWithGroup_id(2);
    EXPECT_EQ(H::selectMemberCountWith(2), 0);
    EXPECT_EQ(H::selectMemberCountWith(1), 1);
    EXPECT_EQ(column(H::getGroups(), "group_id"), std::vector<std::string> { "1" });
    EXPECT_EQ(H::getGroupPersonsWithGroup_id(1)[0],
              (H::Dictionary { { "display_name", "乙" }, { "group_id", "1" }, { "number", "13900000002" } }));

    // Clears the members, and removeAll clears the groups. A count of 0 alone would not prove that
    // the table remains, because a missing table also counts as 0, so the columns are checked too.
    H::deleteGroupPersonTable();
    H::removeAll();
    EXPECT_TRUE(H::getGroups().empty());
    EXPECT_EQ(H::selectMemberCountWith(1), 0);
    EXPECT_EQ(localtables::columnsOf("InviteGroupPerson").size(), 8u) << "emptied, not dropped";
}

TEST_F(InviteDataHandleTest, ContactFlagsAreSetPerNumber)
{
    // Two contacts share the number "1", so an update by number has to change both of them.
    H::insertContactsWithArray(contacts({ { "甲", "1" }, { "乙", "2" }, { "甲二", "1" } }));
    // The single insert keeps the contact_id it is given, here 9. Unlike the batch insert it
    // leaves selfNo empty, as the last query shows.
    H::insertContactsWithContact_idUser_namePhone_number(9, "丙", "3");
    // Sets is_assistant to 0 and notification_method to 1, while the next call changes only the
    // notification method and leaves is_assistant at 1.
    H::updateContactsWithPhone_numberIs_assistantNotification_method("1", 0, 1);
    H::updateContactsWithPhone_numberNotification_method("2", 1);

    const auto all = H::selectAllContacts();
    EXPECT_EQ(column(all, "user_name"), (std::vector<std::string> { "丙", "乙", "甲", "甲二" }));
    EXPECT_EQ(column(all, "is_assistant"), (std::vector<std::string> { "1", "1", "0", "0" }));
    EXPECT_EQ(column(all, "notification_method"), (std::vector<std::string> { "2", "1", "1", "1" }));
    EXPECT_EQ(column(all, "contact_id"), (std::vector<std::string> { "9", "1", "0", "2" }));
    // Returns the contacts whose is_assistant is 1, here 丙 and 乙 in name order. The two set to 0
    // are left out.
    EXPECT_EQ(column(H::selectUnassistantContacts(), "phone_number"), (std::vector<std::string> { "3", "2" }));
    EXPECT_EQ(rows("SELECT user_name, selfNo FROM InviteContacts ORDER BY id"),
              (std::vector<std::vector<std::string>> {
                  { "甲", kSelfNo }, { "乙", kSelfNo }, { "甲二", kSelfNo }, { "丙", "" } }));
}

// Reads do not filter by the signed-in user. After u2 signs in, the rows of u1 are still listed,
// and selfNo keeps the number under which they were written.
TEST_F(InviteDataHandleTest, RowsStayListedAfterAnotherUserSignsIn)
{
    H::insertWithNameName(5, "同事");
    H::insertGroupPersonWithGroup_idNumberDisplay_name(5, "13900000005", "甲");
    H::insertContactsWithArray(contacts({ { "乙", "13900000006" } }));

    signIn("u2", "13700000000");
    EXPECT_EQ(column(H::getGroups(), "name"), std::vector<std::string> { "同事" });
    EXPECT_EQ(column(H::getGroupPersonsWithGroup_id(5), "display_name"), std::vector<std::string> { "甲" });
    EXPECT_EQ(column(H::selectAllContacts(), "user_name"), std::vector<std::string> { "乙" });
    EXPECT_EQ(rows("SELECT selfNo FROM InviteGroup"), (std::vector<std::vector<std::string>> { { kSelfNo } }));
}

TEST_F(InviteDataHandleTest, ReadsOfEmptyOrMissingTablesAreEmpty)
{
    // The empty pass has to come first, since the second one drops the tables. Callers get the
    // same empty result in both cases and cannot tell a failed query from one without rows.
    for (bool dropped : { false, true }) {
        SCOPED_TRACE(dropped ? "missing tables" : "empty tables");
        if (dropped) {
            ASSERT_TRUE(GlobalDB::shareDB().Execute(
                "DROP TABLE InviteGroup; DROP TABLE InviteGroupPerson; DROP TABLE InviteContacts"));
        }
        EXPECT_TRUE(H::getGroups().empty());
        EXPECT_TRUE(H::getGroupWithGroup_id(1).empty());
        EXPECT_TRUE(H::getGroupPersonsWithGroup_id(1).empty());
        EXPECT_TRUE(H::selectAllContacts().empty());
        EXPECT_TRUE(H::selectContactsPhone_number("1").empty());
        EXPECT_TRUE(H::selectUnassistantContacts().empty());
        EXPECT_EQ(H::selectMemberCountWith(1), 0);
    }
}

} // namespace
