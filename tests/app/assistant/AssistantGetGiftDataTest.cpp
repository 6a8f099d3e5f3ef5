/*
 * Runs the gift cache against a local test server and checks what ends up in the gift table, the
 * picture folder and the user defaults. A test either inserts rows straight into the table or
 * calls restore(), which routes a JSON list, lets the cache request it and pumps the run loop
 * until the answer notification is recorded. Picture downloads may still be running at that point,
 * so tests that look at files also wait for the cache's downloading list to run empty. The cache
 * is a shared object reached through cache(), and its table is created in SetUp before a test
 * inserts anything.
 */
#include "tests/app/assistant/CacheFixture.h"

#include "app/assistant/AssistantGiftItem.h"
#include "foundation/ravo_log.h"

#include <filesystem>
#include <map>

namespace conversation_test {
namespace {

using GiftCache = AssistantGetGiftData;
constexpr const char* kRestorePath = "/gift/restore.json";

// One gift as the server lists it. Price is text because the JSON carries it as a string, and the
// defaults let a test write { "rose", 3 } when only code and count matter.
struct Gift {
    std::string code;
    int number;
    std::string price = "5";
    std::vector<std::string> frames = {};
};

std::string giftJson(const Gift& gift, const std::string& picture)
{
    // The first frame gets just its opening quote and later ones a comma as well, so frames a and
    // b give "a","b" and no frames give an empty array. Nothing is escaped, so codes and addresses
    // must contain no quote or backslash.
    std::string frames;
    for (const std::string& frame : gift.frames)
        frames += (frames.empty() ? "\"" : ",\"") + frame + "\"";
    return R"({"name":"礼物)" + gift.code + R"(","alias":")" + gift.code + R"(","num":")" + std::to_string(gift.number)
        + R"(","price":")" + gift.price + R"(","file_url":")" + picture + R"(","memo":"送给助理",)"
        + R"("gif_images":{"gif_image":[)" + frames + "]}}";
}

// Builds a row for direct insertion into the table, so a test can start with gifts that no server
// answer brought in.
std::shared_ptr<AssistantGiftItem> held(const std::string& code, int number, double price = 5)
{
    auto item = AssistantGiftItem::init();
    item->m_giftName = "礼物" + code;
    item->m_giftCode = code;
    item->m_number = number;
    item->m_price = price;
    return item;
}

class GiftCacheTest : public CacheTest {
protected:
    std::shared_ptr<GiftCache> cache() { return GiftCache::shareAssistantGetGiftData(); }

    void SetUp() override
    {
        CacheTest::SetUp();
        GiftCache::createGiftTable();
    }

    // Serves the list once and asks for it; answers when the answer was taken in.
    void restore(const std::vector<Gift>& gifts, const std::string& picture = "ftp://127.0.0.1/none.png")
    {
        // The default picture address names an ftp file, for which the test server has no route,
        // so tests about counts and prices leave pictures out of play.
        std::string list;
        for (const Gift& gift : gifts)
            list += (list.empty() ? "" : ",") + giftJson(gift, picture);
        restoreAnswer(testserver::Response::json(R"({"code":0,"msg":"","gifts":{"gift":[)" + list + "]}}"));
    }

    void restoreAnswer(testserver::Response answer)
    {
        server.route("*", kRestorePath, std::move(answer));
        // The recorder has to exist before the request goes out, because it sees only
        // notifications posted during its lifetime.
        test::PostRecorder answered({ AssistantAdapter::kGiftRestoreNotification });
        cache()->requestGiftData();
        ASSERT_TRUE(test::pumpUntil([&] { return !answered.posts.empty(); }));
    }

    // Keyed by code, so comparisons ignore the list's order and two rows with the same code would
    // show as one. Tests about order read getGiftList() directly.
    static std::map<std::string, int> stored()
    {
        std::map<std::string, int> numbers;
        for (const auto& gift : GiftCache::getGiftList())
            numbers[gift->m_giftCode] = gift->m_number;
        return numbers;
    }

    // Reads "1" once a list has been taken in and "0" after a failed answer, as the last test's
    // cases show.
    static std::string flag() { return platform::UserDefaults::standard().stringForKey(GiftCache::kPendingDefaultsKey); }
};

TEST_F(GiftCacheTest, TheServersCountsReplaceTheOnesHeldAndNothingIsReported)
{
    // Rose falls from 5 to 3, ring rises from 2 to 6 and cake is new, so a single answer covers a
    // surplus, a shortfall and an insertion.
    GiftCache::insertIntoGiftDataBase(*held("rose", 5));
    GiftCache::insertIntoGiftDataBase(*held("ring", 2));
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    // The captured text is thrown away; the assertions read the log file, which is closed by the
    // shutdown below before it is opened for reading.
    testing::internal::CaptureStdout();
    restore({ { "rose", 3 }, { "ring", 6 }, { "cake", 4 } });
    testing::internal::GetCapturedStdout();
    ravo_log_shutdown();

    EXPECT_EQ(stored(), (std::map<std::string, int> { { "rose", 3 }, { "ring", 6 }, { "cake", 4 } }));
    ASSERT_EQ(cache()->m_giftArray().size(), 3u);
    EXPECT_EQ(cache()->m_giftArray()[0]->m_number, 3);
    EXPECT_EQ(flag(), "1");
    // Gives a late request time to arrive, since a count of zero taken at once would prove
    // nothing.
    settle();
    EXPECT_EQ(server.hits("*", "/gift/buy.json"), 0);
    EXPECT_EQ(server.hits("*", kRestorePath), 1);

    const std::string log = test::logFileText(logs.path());
    // Rose's surplus is 5 - 3 = 2. Ring was held below the server's count, so no line may mention
    // it.
    const auto line = log.find("gift rose: 5 held here, 3 on the server; the surplus of 2 is dropped");
    EXPECT_NE(line, std::string::npos) << log;
    EXPECT_EQ(log.find("gift ring:"), std::string::npos);
}

TEST_F(GiftCacheTest, TheListComesCheapestFirst)
{
    // Inserted as 100, 5, 10, so insertion order fails the check, and so does sorting the prices
    // as text, which would give 10, 100, 5.
    for (const auto& [code, price] : { std::pair { "c", 100.0 }, std::pair { "a", 5.0 }, std::pair { "b", 10.0 } })
        GiftCache::insertIntoGiftDataBase(*held(code, 1, price));
    std::vector<double> prices;
    for (const auto& gift : GiftCache::getGiftList())
        prices.push_back(gift->m_price);
    EXPECT_EQ(prices, (std::vector<double> { 5, 10, 100 }));
}

TEST_F(GiftCacheTest, PricesWithCentsAreKeptSoACheapGiftIsNotFree)
{
    // Cut to whole numbers, candy's 0.5 would become 0 and equal rose, which really is free. The
    // counts are 0 throughout, so the test also shows that gifts with none held stay listed.
    restore({ { "tea", 0, "2.5" }, { "candy", 0, "0.5" }, { "cake", 0, "10" }, { "rose", 0, "0" } });
    std::vector<std::pair<std::string, double>> prices;
    for (const auto& gift : GiftCache::getGiftList())
        prices.emplace_back(gift->m_giftCode, gift->m_price);
    EXPECT_EQ(prices, (std::vector<std::pair<std::string, double>> {
                          { "rose", 0 }, { "candy", 0.5 }, { "tea", 2.5 }, { "cake", 10 } }));
}

TEST_F(GiftCacheTest, AGiftWithTwoFramesLeavesItsPictureAndBothFrames)
{
    // Each picture has its own content, so a mix-up between files shows. The main picture is saved
    // with suffix 0 and the frames count from 1.
    const std::string main = picture("g/rose.png", png("MAIN"));
    restore({ { "rose", 1, "5", { picture("g/rose-1.png", png("F1")), picture("g/rose-2.png", png("F2")) } } }, main);
    ASSERT_TRUE(test::pumpUntil([&] { return cache()->m_downloadingList().empty(); }));
    const std::string folder = GiftCache::pictureFolder() + "/";
    EXPECT_EQ(contents(folder + "rose0.png"), png("MAIN"));
    EXPECT_EQ(contents(folder + "rose1.png"), png("F1"));
    EXPECT_EQ(contents(folder + "rose2.png"), png("F2"));
    EXPECT_EQ(modeOf(folder + "rose2.png"), 0600u);
    EXPECT_EQ(modeOf(GiftCache::pictureFolder()), 0700u);
    // The table keeps the number of frames.
    ASSERT_EQ(GiftCache::getGiftList().size(), 1u);
    EXPECT_EQ(GiftCache::getGiftList()[0]->m_images, (std::vector<std::string> { "rose1.png", "rose2.png" }));
}

TEST_F(GiftCacheTest, AGiftCodeThatIsNoFileNameWritesNoPicture)
{
    const std::string main = picture("g/x.png", "X");
    // Joined to the folder, ".." would lead out of it and "a/b" would name a subfolder. The checks
    // below want no fetch at all and not even the folder created.
    restore({ { "..", 1 }, { "a/b", 1 } }, main);
    ASSERT_TRUE(test::pumpUntil([&] { return cache()->m_downloadingList().empty(); }));
    settle();
    EXPECT_EQ(fetches("g/x.png"), 0);
    EXPECT_FALSE(std::filesystem::exists(GiftCache::pictureFolder()));
}

TEST_F(GiftCacheTest, TheCacheGoesAtTerminationOnlyWhenNothingElseHoldsIt)
{
    // This extra reference is what keeps the cache alive through the first attemptDealloc(). Once
    // it is reset, the second call can release the object.
    std::shared_ptr<GiftCache> held = cache();
    GiftCache::attemptDealloc();
    EXPECT_EQ(cache(), held);
    held.reset();
    GiftCache::attemptDealloc();
    // Gone: its observer no longer answers the gift list.
    platform::NotificationCenter::defaultCenter().post(AssistantAdapter::kGiftRestoreNotification,
                                                       { { "iErrorCode", "0" } });
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey(GiftCache::kPendingDefaultsKey).isNull());
}

TEST_F(GiftCacheTest, AnEmptyListEmptiesTheTableAndAFailureKeepsIt)
{
    struct Case {
        const char* name;
        testserver::Response answer;
        std::size_t stored;
        const char* flag;
    };
    const Case cases[] = {
        { "server error", testserver::Response::json("{}", 500), 1, "0" },
        { "refused", testserver::Response::json(R"({"code":7,"msg":"no"})"), 1, "0" },
        { "empty list", testserver::Response::json(R"({"code":0,"msg":"","gifts":{"gift":[]}})"), 0, "1" },
    };
    GiftCache::insertIntoGiftDataBase(*held("rose", 2));
    // The order of the cases matters: the one stored row has to survive both failures before the
    // empty list removes it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restoreAnswer(c.answer);
        EXPECT_EQ(GiftCache::getGiftList().size(), c.stored);
        EXPECT_EQ(flag(), c.flag);
    }
}

} // namespace
} // namespace conversation_test
