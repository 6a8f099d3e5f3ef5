/*
 * Checks how the emoticon cache keeps its list of codes, its stored file names and its picture
 * folder in step. Tests hand it a record by posting the notification that normally carries a
 * server answer, and the cache compares the record's addresses with the names stored for that
 * code. It then deletes stale files and downloads missing ones from the test server. The cache
 * must exist before the post, because it takes part only as an observer, so tests call cache()
 * first.
 */
#include "tests/app/assistant/CacheFixture.h"

#include "app/assistant/AssistantPhizItem.h"

#include <filesystem>

namespace conversation_test {
namespace {

using PhizCache = AssistantGetPhizData;

// An entry that is not text becomes a visible marker instead of being skipped, so a wrongly typed
// entry fails a comparison. A value that is no array gives an empty list.
std::vector<std::string> textList(const platform::Value& value)
{
    std::vector<std::string> out;
    if (value.isArray())
        for (const auto& entry : value.array())
            out.push_back(entry.isString() ? entry.string() : "<not text>");
    return out;
}

class PhizCacheTest : public CacheTest {
protected:
    std::shared_ptr<PhizCache> cache() { return PhizCache::shareAssistantGetPhizData(); }

    static std::vector<std::string> codes()
    {
        return textList(platform::UserDefaults::standard().objectForKey(PhizCache::kCodesKey));
    }
    // A missing store and an unknown code both give an empty list.
    static std::vector<std::string> storedNames(const std::string& code)
    {
        const platform::Value store = platform::UserDefaults::standard().objectForKey(PhizCache::kStoreKey);
        return store.isDictionary() && store.contains(code) ? textList(store[code]) : std::vector<std::string> {};
    }

    // Posts the record directly, without a request for it, so the requests the server sees under
    // /pictures/ come from the cache's downloads alone.
    void refresh(const std::string& code, const std::string& url, std::vector<std::string> frames)
    {
        IAssistantCallback::GetPhizResponseStruct record;
        record.phiz_code = code;
        record.phiz_url = url;
        record.gif_images.assign(frames.begin(), frames.end());
        platform::NotificationCenter::defaultCenter().post(
            AssistantAdapter::kGetPhizNotification,
            { { "iErrorCode", "0" }, { "dataDetail", platform::Value(AssistantPhizItem::initWithPhizResponseStruct(record)) } });
    }

    std::string file(const std::string& url) const { return PhizCache::pictureFolder() + "/" + PhizCache::flattenedName(url); }

    // Keeps the order of arrival, which the tests rely on. The prefix "/pictures/" is 10
    // characters long, so "/pictures/e/xin.png" becomes "e/xin.png".
    std::vector<std::string> fetched() const
    {
        std::vector<std::string> paths;
        for (const auto& request : server.requests())
            if (request.path.rfind("/pictures/", 0) == 0)
                paths.push_back(request.path.substr(10));
        return paths;
    }

    // Waits only until the files exist, so one left from an earlier step counts at once. The
    // settle() afterwards lets any surplus download show up in later counts.
    void waitForFiles(const std::vector<std::string>& urls)
    {
        ASSERT_TRUE(test::pumpUntil([&] {
            return std::all_of(urls.begin(), urls.end(), [&](const std::string& url) { return contents(file(url)).has_value(); });
        }));
        settle();
    }
};

TEST_F(PhizCacheTest, TheSeedHoldsTheFourteenCodesAndAKnownCodeChangesNothing)
{
    const std::vector<std::string> seed { "[hehe]",   "[liulei]", "[keai]",   "[taozui]",  "[shihuai]",
                                          "[haixiu]", "[xin]",    "[tiaopi]", "[deyi]",    "[choumei]",
                                          "[zhayan]", "[gaoxing]", "[haixiu-ing]", "[chunyin]" };
    // The list in memory and the stored one are compared separately, since addPhiz() has to change
    // both together.
    EXPECT_EQ(cache()->m_prepareToGetDataArray(), seed);
    EXPECT_EQ(codes(), seed);

    cache()->addPhiz("[keai]");
    EXPECT_EQ(codes(), seed);
    EXPECT_EQ(cache()->m_prepareToGetDataArray(), seed);

    cache()->addPhiz("[new]");
    EXPECT_EQ(codes().back(), "[new]");
    EXPECT_EQ(cache()->m_prepareToGetDataArray().back(), "[new]");
    // The 14 seeded codes plus "[new]"; adding "[keai]" again added nothing.
    EXPECT_EQ(codes().size(), 15u);

    // A list already there is not seeded again.
    PhizCache::attemptDealloc();
    platform::UserDefaults::standard().setObjectForKey(platform::Array { "[a]" }, PhizCache::kCodesKey);
    EXPECT_EQ(cache()->m_prepareToGetDataArray(), std::vector<std::string> { "[a]" });
}

TEST_F(PhizCacheTest, AnEmoticonIsFetchedLastFirstAndAnUnchangedOneNotAgain)
{
    const std::string main = picture("e/xin.png", png("MAIN"));
    const std::string f1 = picture("e/xin-1.png", png("F1"));
    const std::string f2 = picture("e/xin-2.png", png("F2"));
    cache();
    refresh("[xin]", main, { f1, f2 });
    waitForFiles({ main, f1, f2 });
    // The record is worked through from its end: second frame, first frame, then the main picture.
    EXPECT_EQ(fetched(), (std::vector<std::string> { "e/xin-2.png", "e/xin-1.png", "e/xin.png" }));
    EXPECT_EQ(contents(file(f1)), png("F1"));
    EXPECT_EQ(modeOf(file(f1)), 0600u);
    EXPECT_EQ(modeOf(PhizCache::pictureFolder()), 0700u);
    // The stored names keep the record's order, main picture first, although the downloads ran the
    // other way round.
    EXPECT_EQ(storedNames("[xin]"), (std::vector<std::string> { PhizCache::flattenedName(main),
                                                                PhizCache::flattenedName(f1),
                                                                PhizCache::flattenedName(f2) }));
    // The name keeps no "/" and no ":".
    EXPECT_EQ(PhizCache::flattenedName("http://h:80/e/a.png"), "httph80ea.png");

    // With the record unchanged, the deleted file is not fetched again: the stored names decide
    // whether anything is done, not the files on disk. The count stays at 3.
    std::filesystem::remove(file(f2));
    refresh("[xin]", main, { f1, f2 });
    settle();
    EXPECT_EQ(fetched().size(), 3u);
    EXPECT_FALSE(contents(file(f2)));
}

TEST_F(PhizCacheTest, AChangedEmoticonDeletesOnlyItsStaleFilesAndFetchesTheMissingOnes)
{
    const std::string main = picture("e/deyi.png", png("MAIN"));
    const std::string f1 = picture("e/deyi-1.png", png("F1"));
    const std::string f2 = picture("e/deyi-2.png", png("F2"));
    const std::string f3 = picture("e/deyi-3.png", png("F3"));
    cache();
    refresh("[deyi]", main, { f1, f2 });
    waitForFiles({ main, f1, f2 });
    // Another emoticon's file stays.
    ASSERT_TRUE(platform::Files::writeAtomically(PhizCache::pictureFolder() + "/other.png", "O"));

    // The second frame changes from f2 to f3, so f2 becomes stale, f3 is missing, and main and f1
    // must be left alone.
    refresh("[deyi]", main, { f1, f3 });
    // Only f3 is waited for, because main and f1 are already on disk and would satisfy the wait
    // immediately.
    waitForFiles({ f3 });
    EXPECT_FALSE(contents(file(f2)));
    EXPECT_EQ(contents(file(main)), png("MAIN"));
    EXPECT_EQ(contents(file(f1)), png("F1"));
    EXPECT_EQ(contents(file(f3)), png("F3"));
    EXPECT_EQ(contents(PhizCache::pictureFolder() + "/other.png"), "O");
    // Three downloads for the first record and one for the second, so the files that were kept
    // were not fetched again.
    EXPECT_EQ(fetched(), (std::vector<std::string> { "e/deyi-2.png", "e/deyi-1.png", "e/deyi.png", "e/deyi-3.png" }));
}

TEST_F(PhizCacheTest, NamesThatAreNoFileDeleteAndWriteNothing)
{
    // Stored names as a damaged or hostile store may hold them.
    const std::string folder = PhizCache::pictureFolder();
    // A real subfolder with a file in it, and a file beside the picture folder, are the things a
    // wrongly resolved name would hit.
    ASSERT_TRUE(platform::Files::makeDirectories(folder + "/sub"));
    ASSERT_TRUE(platform::Files::writeAtomically(folder + "/sub/keep.png", "K"));
    ASSERT_TRUE(platform::Files::writeAtomically(Utility::getDocumentsDirectory() + "/keep.png", "K"));
    // Joined to the folder, these names mean the folder itself, its parent, the folder again, a
    // subfolder and a file outside.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Dictionary { { "[x]", platform::Array { "", "..", ".", "sub", "../keep.png" } } }, PhizCache::kStoreKey);
    cache();
    // Flattening removes "/" and ":", so both frames end up with empty names, while ".." passes
    // through unchanged. None of the three can name a file.
    refresh("[x]", "..", { "/", "::" });
    settle();
    EXPECT_TRUE(fetched().empty());
    EXPECT_EQ(contents(folder + "/sub/keep.png"), "K");
    EXPECT_EQ(contents(Utility::getDocumentsDirectory() + "/keep.png"), "K");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(cache()->downLoadingArray().empty());
}

} // namespace
} // namespace conversation_test
