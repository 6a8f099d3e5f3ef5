/*
 * Runs the assistant list cache against a local server and a real database, from the arrival of a
 * list to the stored rows, the array the screens show and the portrait files. Lists come in either
 * as a posted policy or through refreshData with a server answer; both fill the table and the
 * shared array. Portraits are then downloaded one at a time from a queue, and introductions come
 * back as notifications of their own. A post reaches only observers that already exist, so the
 * tests call cache() before they post.
 */
#include "tests/app/assistant/CacheFixture.h"

#include "app/assistant/AssistantEntity.h"
#include "app/shell/GlobalDB.h"

#include <filesystem>

namespace conversation_test {
namespace {

using ListCache = AssistantGetAssistantData;

// Without an icon there is no portrait address. The name is derived from the id, so "7" is called
// 助理7.
platform::Dictionary policyAssistant(const std::string& id, const std::string& icon = {})
{
    return { { "ass_u_id", id }, { "ass_name", "助理" + id }, { "ass_icon", icon }, { "ass_desc", "" } };
}

void postPolicy(platform::Array assistants)
{
    platform::NotificationCenter::defaultCenter().post(ListCache::kPolicyNotification,
                                                       { { "assistants", std::move(assistants) } });
}

// Keeps the order in which the table is read, so a comparison with it also checks the stored
// order.
std::vector<std::string> storedIds()
{
    std::vector<std::string> ids;
    for (const auto& entity : AssaistantDataHandle::getAssaistants())
        ids.push_back(entity->m_ua_id);
    return ids;
}

// The row holds the entity itself, so this reads what a screen would show.
std::shared_ptr<AssistantEntity> rowEntity(const platform::Value& row)
{
    return row["dataDetail"].objectAs<AssistantEntity>();
}

class AssistantListTest : public CacheTest {
protected:
    std::shared_ptr<ListCache> cache() { return ListCache::shareAssistantGetSessionData(); }

    // Inserts one message row for each unread message; "0" in the read column marks it as unread,
    // "1" as read.
    void unread(const std::string& ua_id, int count)
    {
        for (int i = 0; i < count; ++i)
            GlobalDB::shareDB().InsertFieldsValues("Session_u1", { "ua_id", "read" }, { ua_id, "0" });
    }

    // The ids used must be numbers other than zero, because the entity replaces others with a
    // random one.
    std::shared_ptr<AssistantEntity> serverAssistant(const std::string& id, const std::string& head,
                                                     const std::string& photo)
    {
        IAssistantCallback::AssistantResponseStruct record;
        record.ua_id = id;
        record.name = "助理" + id;
        record.status = "1";
        record.head_img = head;
        record.photo_img = photo;
        return AssistantEntity::initWithAssistantResponseStruct(record);
    }

    // Hands a successful server answer straight to the cache, without a request or a notification.
    // The list replaces what was stored before.
    void refreshWith(std::vector<std::shared_ptr<AssistantEntity>> list)
    {
        platform::Array entries;
        for (auto& entity : list)
            entries.push_back(platform::Value(entity));
        cache()->refreshData({ { "iErrorCode", "0" }, { "dataList", std::move(entries) } });
    }

    // The entity being downloaded stays in the queue until it is done, so an empty queue means
    // that the last download has ended too.
    bool drained() { return cache()->downLoadingArray().empty(); }
    std::string portrait(const std::string& name) { return AssistantEntity::portraitFolder() + "/" + name; }
};

TEST_F(AssistantListTest, ThePolicyListIsStoredInItsOrderWithTheFirstAsChief)
{
    // Taken before the policy arrives, to compare the array's identity and not just its content.
    const auto rows = cache()->m_dataSourceArray();
    postPolicy({ policyAssistant("7"), policyAssistant("3"), policyAssistant("9") });
    EXPECT_EQ(storedIds(), (std::vector<std::string> { "7", "3", "9" }));
    // The screens keep the array: it is refilled, not replaced.
    ASSERT_EQ(cache()->m_dataSourceArray(), rows);
    ASSERT_EQ(rows->size(), 3u);
    std::vector<int> statuses;
    for (const auto& row : *rows)
        statuses.push_back(rowEntity(row)->status());
    // The policy carries no status of its own: the first place makes 7 the chief, status 2, and
    // the others get 1.
    EXPECT_EQ(statuses, (std::vector<int> { 2, 1, 1 }));
    EXPECT_EQ((*rows)[1]["display_name"].string(), "助理3");
    EXPECT_EQ((*rows)[1]["imagePath"].string(), "assistanceImage1.png");

    // A policy without a list, or with an empty one, keeps what is stored.
    for (const platform::Dictionary& info : { platform::Dictionary {},
                                              platform::Dictionary { { "assistants", platform::Array {} } } }) {
        // An empty policy deletes nothing. A successful server answer without a list is different:
        // it does empty the table.
        platform::NotificationCenter::defaultCenter().post(ListCache::kPolicyNotification, info);
        EXPECT_EQ(storedIds(), (std::vector<std::string> { "7", "3", "9" }));
        EXPECT_EQ(rows->size(), 3u);
    }
}

TEST_F(AssistantListTest, TheUnreadTotalSumsEveryAssistantsUnreadMessages)
{
    // With no assistants stored, the total is 0 and the array is empty.
    EXPECT_EQ(cache()->reloadDataSourceArray(), 0);
    EXPECT_TRUE(cache()->m_dataSourceArray()->empty());

    postPolicy({ policyAssistant("7"), policyAssistant("3") });
    unread("7", 3);
    unread("3", 4);
    GlobalDB::shareDB().InsertFieldsValues("Session_u1", { "ua_id", "read" }, { "3", "1" });
    // 3 unread for 7 and 4 for 3 make 7. The extra row for 3 is marked as read and must not count.
    EXPECT_EQ(cache()->reloadDataSourceArray(), 7);
}

TEST_F(AssistantListTest, TheDownloadFlagFollowsTheServerListAnswer)
{
    cache();
    postPolicy({ policyAssistant("7") });
    auto& defaults = platform::UserDefaults::standard();
    struct Case {
        const char* name;
        platform::Dictionary info;
        const char* flag;
        std::vector<std::string> stored;
    };
    // The cases build on each other, so their order matters. The first three are no success, a
    // missing code included, and leave 7 stored with the flag at "0". Then a real list replaces 7
    // by 5, and a success without a list clears the table; both set the flag to "1".
    const Case cases[] = {
        { "transport failure", { { "iErrorCode", "-3" }, { "dataList", platform::Array {} } }, "0", { "7" } },
        { "no code", { { "dataList", platform::Array {} } }, "0", { "7" } },
        { "no user info", {}, "0", { "7" } },
        { "a list", { { "iErrorCode", "0" }, { "dataList", platform::Array { platform::Value(serverAssistant("5", "", "")) } } },
          "1", { "5" } },
        { "an empty list", { { "iErrorCode", "0" } }, "1", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache()->refreshData(c.info);
        EXPECT_EQ(defaults.stringForKey(ListCache::kPendingDefaultsKey), c.flag);
        EXPECT_EQ(storedIds(), c.stored);
        EXPECT_EQ(cache()->m_dataSourceArray()->size(), c.stored.size());
    }
}

TEST_F(AssistantListTest, PortraitsAreFetchedOnEveryRefreshAndTheSecondPictureOnlyWhenMissing)
{
    const std::string head = picture("a/head7.png", png("HEAD-7"));
    const std::string photo = picture("a/photo7.png", png("PHOTO-7"));
    refreshWith({ serverAssistant("7", head, photo) });
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));

    EXPECT_EQ(contents(portrait("head7.png")), png("HEAD-7"));
    EXPECT_EQ(contents(portrait("photo7.png")), png("PHOTO-7"));
    // Only the owner can read or write the file, and only the owner can enter the folder.
    EXPECT_EQ(modeOf(portrait("head7.png")), 0600u);
    EXPECT_EQ(modeOf(AssistantEntity::portraitFolder()), 0700u);

    // The same list again: both files exist now, so the head picture is fetched a second time
    // while the second picture is left alone.
    refreshWith({ serverAssistant("7", head, photo) });
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    // The counts are read only after this, so that a fetch too many would still be counted.
    settle();
    EXPECT_EQ(fetches("a/head7.png"), 2);
    EXPECT_EQ(fetches("a/photo7.png"), 1);
}

// Each round puts a failing portrait in front of a good one. The good one's arrival shows that the
// queue moves on after a failure, and the folder is checked for remains of the failed one.
TEST_F(AssistantListTest, APictureThatDoesNotArriveWritesNothingAndTheNextAssistantIsFetched)
{
    struct Case {
        const char* name;
        std::string head;
        std::string file; // what must not be written
    };
    // Announces 100 bytes, sends 4 and closes, so the body is incomplete although the status is a
    // success.
    testserver::Response cutOff = testserver::Response::text("HALF");
    cutOff.withHeader("Content-Length", "100").withHeader("Connection", "close");
    server.route("GET", "/pictures/cut.png", cutOff);
    server.route("GET", "/pictures/gone.png", testserver::Response::text("no", 404));
    const Case cases[] = {
        { "not found", address("gone.png"), "gone.png" },
        { "cut off", address("cut.png"), "cut.png" },
        { "dot-dot name", server.baseUrl() + "pictures/..", ".." },
        { "not http", "ftp://127.0.0.1/x.png", "x.png" },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each round, so that a file from an earlier round cannot pass for this
        // one's.
        const std::string next = "next" + std::to_string(++round) + ".png";
        picture(next, png("NEXT"));
        refreshWith({ serverAssistant("7", c.head, ""), serverAssistant("8", address(next), "") });
        ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
        EXPECT_EQ(contents(portrait(next)), png("NEXT"));
        // ".." names the parent folder, not a file, so there is nothing to read here. The folder
        // listing at the end covers this case.
        if (c.file != "..") {
            EXPECT_FALSE(contents(portrait(c.file)));
        }
        EXPECT_EQ(cache()->m_index, 0);
    }
    // A portrait that does not arrive again leaves the one there.
    server.route("GET", "/pictures/kept.png", testserver::Response::text("no", 404));
    ASSERT_TRUE(platform::Files::writeAtomically(portrait("kept.png"), "OLD"));
    refreshWith({ serverAssistant("7", address("kept.png"), "") });
    // The queue alone would not show that the server was asked; the fetch count does.
    ASSERT_TRUE(test::pumpUntil([&] { return drained() && fetches("kept.png") == 1; }));
    EXPECT_EQ(contents(portrait("kept.png")), "OLD");
    // Written by the test itself, so it goes before the folder is listed.
    std::filesystem::remove(portrait("kept.png"));

    // Only the pictures that arrived are in the folder.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(AssistantEntity::portraitFolder()))
        files.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> { "next1.png", "next2.png", "next3.png", "next4.png" }));
}

TEST_F(AssistantListTest, APortraitAScreenFindsMissingIsFetchedThroughTheCache)
{
    // The cache has to exist first: with no queue registered, a missing portrait is looked up but
    // not fetched.
    cache();
    const auto entity = serverAssistant("7", picture("a/look.png", png("LOOK")), "");
    AssistantEntity::getPrsPortraitImage(entity);
    ASSERT_TRUE(test::pumpUntil([&] { return contents(portrait("look.png")).has_value(); }));
    EXPECT_EQ(contents(portrait("look.png")), png("LOOK"));
}

// A new entity goes directly behind the running download, ahead of those already waiting, so the
// latest request is served next. After 1, 2 and 3 the queue is 1, 3, 2. Adding 2 once more neither
// doubles it nor moves it forward.
TEST_F(AssistantListTest, ANewEntityQueuesBehindTheRunningDownloadAndOnlyOnce)
{
    testserver::Response slow = testserver::Response::text("SLOW");
    // The delay keeps p1 running while the others are added; it is the fixed front of the queue.
    slow.delayedBy(std::chrono::milliseconds(200));
    server.route("GET", "/pictures/p1.png", slow);
    const auto first = serverAssistant("1", address("p1.png"), "");
    const auto second = serverAssistant("2", picture("p2.png", "2"), "");
    const auto third = serverAssistant("3", picture("p3.png", "3"), "");
    cache()->insertIntoImageDownArray(first);
    cache()->insertIntoImageDownArray(second);
    cache()->insertIntoImageDownArray(third);
    cache()->insertIntoImageDownArray(second);
    const auto& queue = cache()->downLoadingArray();
    EXPECT_EQ(std::vector<std::shared_ptr<AssistantEntity>>(queue.begin(), queue.end()),
              (std::vector<std::shared_ptr<AssistantEntity>> { first, third, second }));
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    std::vector<std::string> order;
    // The server records other requests as well, so only paths that begin with /pictures/ are
    // compared.
    for (const auto& request : server.requests())
        if (request.path.rfind("/pictures/", 0) == 0)
            order.push_back(request.path);
    EXPECT_EQ(order, (std::vector<std::string> { "/pictures/p1.png", "/pictures/p3.png", "/pictures/p2.png" }));
}

TEST_F(AssistantListTest, EachPolicyAssistantGetsItsIntroductionFromTheServer)
{
    // The server knows 7's introduction and refuses 3's.
    server.route("POST", "/account/assistant_introduce.json", [](const testserver::Request& request) {
        // Each assistant is asked for in a request of its own, told apart by this form field.
        const std::string id = request.fieldValue("ua_id");
        if (id == "7")
            return testserver::Response::json(R"({"code":0,"msg":"","zumet":{"ua_id":"7","introduce":"我是七号助理"}})");
        return testserver::Response::json(R"({"code":5,"msg":"无此助理"})");
    });
    cache();
    postPolicy({ policyAssistant("7", "http://127.0.0.1:1/h7.png"), policyAssistant("3") });
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", "/account/assistant_introduce.json") >= 2; }));
    // A request that has arrived is not yet an answer that is stored, so this waits for the text
    // in the row. The array is read anew on each turn and may be empty, hence the check before the
    // first row is used.
    ASSERT_TRUE(test::pumpUntil([&] {
        const auto rows = cache()->m_dataSourceArray();
        return !rows->empty() && rowEntity((*rows)[0])->m_introduce == "我是七号助理";
    }));
    // The wait above covers only 7. This leaves room for the refusal of 3 to be handled before its
    // row is checked.
    settle();
    // Only the introduction changed: order, chief, name and portrait stay.
    EXPECT_EQ(storedIds(), (std::vector<std::string> { "7", "3" }));
    const auto stored = AssaistantDataHandle::getAssaistants();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->m_introduce, "我是七号助理");
    EXPECT_EQ(stored[0]->status(), 2);
    EXPECT_EQ(stored[0]->m_name, "助理7");
    EXPECT_EQ(stored[0]->m_head_img, "http://127.0.0.1:1/h7.png");
    EXPECT_EQ(stored[1]->m_introduce, "");
    EXPECT_EQ(stored[1]->status(), 1);
}

TEST_F(AssistantListTest, AnIntroductionIsStoredOnlyForAKnownIdWithText)
{
    cache();
    postPolicy({ policyAssistant("7") });
    // Each entry lacks one condition: the success code, a text, an id or the detail itself. The
    // stored introduction must stay empty after each of them.
    const struct {
        const char* name;
        platform::Dictionary info;
    } ignored[] = {
        { "failure", { { "iErrorCode", "-3" },
                       { "dataDetail", platform::Dictionary { { "ua_id", "7" }, { "introduce", "甲" } } } } },
        { "empty text", { { "iErrorCode", "0" },
                          { "dataDetail", platform::Dictionary { { "ua_id", "7" }, { "introduce", "" } } } } },
        { "no id", { { "iErrorCode", "0" },
                     { "dataDetail", platform::Dictionary { { "ua_id", "" }, { "introduce", "乙" } } } } },
        { "no detail", { { "iErrorCode", "0" } } },
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.name);
        platform::NotificationCenter::defaultCenter().post(AssistantAdapter::kIntroduceNotification, c.info);
        EXPECT_EQ(AssaistantDataHandle::getAssaistants().front()->m_introduce, "");
    }
    platform::NotificationCenter::defaultCenter().post(
        AssistantAdapter::kIntroduceNotification,
        { { "iErrorCode", "0" }, { "dataDetail", platform::Dictionary { { "ua_id", "7" }, { "introduce", "丙" } } } });
    EXPECT_EQ(AssaistantDataHandle::getAssaistants().front()->m_introduce, "丙");
    // The text must reach the row on screen as well as the table.
    EXPECT_EQ(rowEntity((*cache()->m_dataSourceArray())[0])->m_introduce, "丙");
}

} // namespace
} // namespace conversation_test
