/*
 * Drives UrlConnection against a loopback HTTP server and judges the shared UrlCache mostly from
 * outside: how many requests the server counted, what the client received, and which bytes and
 * files the cache reports or leaves in its folder. The usual path is to script answers on the
 * server, put a cache in place, fetch the same address more than once and compare the hit count
 * with the number of fetches. Exchanges finish while the test pumps the run loop, and lifetimes
 * pass when a test advances that loop's clock. Because the cache is shared state, a test installs
 * its own before the first fetch that should be kept. Some tests go around the connection and call
 * the cache's store and lookup directly, or build a second cache on the same folder to stand for a
 * later run.
 */
#include "platform/net/UrlCache.h"

#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace urlcachetest {
namespace {

namespace fs = std::filesystem;

using platform::Data;
using platform::RunLoop;
using platform::UrlCache;
using platform::UrlConnection;
using platform::UrlError;
using platform::UrlRequest;
using platform::UrlResponse;
using testserver::Response;

// What one exchange reported.
struct Outcome : platform::UrlConnectionDelegate {
    void connectionDidReceiveResponse(UrlConnection&, const UrlResponse& value) override { response = value; }
    // Chunks are appended in the order they arrive, so after a failure the body still shows how
    // much was delivered.
    void connectionDidReceiveData(UrlConnection&, const Data& chunk) override { body.append(chunk.begin(), chunk.end()); }
    void connectionDidFinishLoading(UrlConnection&) override { finished = true; }
    void connectionDidFailWithError(UrlConnection&, const UrlError& value) override { error = value; }

    // True after either way of ending. An exchange that has reported its response but neither
    // finish nor error is still under way.
    bool ended() const { return finished || error.has_value(); }

    std::optional<UrlResponse> response;
    std::string body;
    bool finished { false };
    std::optional<UrlError> error;
};

// Lists the regular files at any depth below `folder`, in no particular order. A folder that
// doesn't exist gives an empty list instead of an exception, so callers can check for emptiness
// without first asking whether the cache ever made its folder.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // The error_code forms of the constructor and of increment keep a file system error from
    // throwing; the walk then stops with what it has found so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file())
            files.push_back(it->path().string());
    }
    return files;
}

// Reads the file as raw bytes, without newline translation, since cache files are compared and
// rewritten byte for byte. A file that can't be opened reads as an empty string.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The block of the file system that holds `folder` (or the nearest folder
// above it that exists).
std::size_t blockSize(std::string folder)
{
    struct statvfs info {};
    // Climbs one parent at a time until statvfs succeeds. The size check ends the loop at "/" or
    // at an empty relative path, where there is nothing further up.
    while (::statvfs(folder.c_str(), &info) != 0 && folder.size() > 1)
        folder = fs::path(folder).parent_path().string();
    // `info` starts zeroed, so if no call succeeded the size is 0 and 4096 stands in for it.
    return info.f_bsize > 0 ? info.f_bsize : 4096;
}

// Shared set-up for the tests. GoogleTest builds a new fixture for each test, so the server's
// routes and hit counts start empty every time.
class UrlCacheTest : public testing::Test {
protected:
    // Expects a path with a leading slash. That slash is dropped because the base address has to
    // end in one itself.
    std::string url(const std::string& path) const { return server.baseUrl() + path.substr(1); }

    // One exchange to its end.
    Outcome fetch(UrlRequest request)
    {
        // Declared before the connection, which is given its address, so that it is destroyed
        // after it.
        Outcome outcome;
        UrlConnection connection(std::move(request), &outcome);
        connection.start();
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. If the exchange never ends, the caller gets an outcome whose ended() is false.
        EXPECT_TRUE(test::pumpUntil([&] { return outcome.ended(); }));
        return outcome;
    }
    Outcome get(const std::string& path) { return fetch({ .url = url(path) }); }

    // The defaults are 1 MiB (1048576 bytes) in memory and 10 MiB (10485760 bytes) on disk, roomy
    // enough that tests which use them don't run into eviction.
    std::shared_ptr<UrlCache> install(std::size_t memory = 1 << 20, std::size_t disk = 10 << 20)
    {
        return UrlCache::installShared(memory, disk);
    }

    // Holds the hit counts that the tests read to tell a kept answer from a second request.
    testserver::HttpServer server;
};

// The baseline for the other tests: an answer that could be reused for 600 seconds is still
// fetched twice when there is no shared cache.
TEST_F(UrlCacheTest, WithoutAnInstalledCacheEveryRequestReachesTheServer)
{
    server.route("GET", "/a", Response::text("a").withHeader("Cache-Control", "max-age=600"));
    // A precondition, not the result. With a cache left installed, the second get could be
    // answered from it and the count below would be 1.
    ASSERT_EQ(UrlCache::shared(), nullptr);
    get("/a");
    get("/a");
    EXPECT_EQ(server.hits("GET", "/a"), 2);
}

// Installing twice with equal capacities has to return the same object, or an application that
// repeats its set-up would lose its kept answers.
TEST_F(UrlCacheTest, InstallingAgainWithTheSameCapacitiesKeepsWhatItHolds)
{
    server.route("GET", "/a", Response::text("a").withHeader("Cache-Control", "max-age=600"));
    const auto first = install(1048576, 10485760);
    EXPECT_EQ(first->directory(), platform::DeviceRoot::homeDirectory() + "/Library/Caches/UrlCache");
    get("/a");
    // The same pointer comes back, so the answer kept before this call serves the next get and the
    // hit count stays at 1.
    EXPECT_EQ(install(1048576, 10485760), first);
    EXPECT_EQ(get("/a").body, "a");
    EXPECT_EQ(server.hits("GET", "/a"), 1);

    const auto other = install(2048, 10485760);
    // A change in the memory capacity alone is enough for a new cache. `first` still holds the old
    // one, so the two can't share an address by chance.
    EXPECT_NE(other, first);
    EXPECT_EQ(UrlCache::shared(), other);
    EXPECT_EQ(other->memoryCapacity(), 2048u);
}

// Which answers are kept and served again without asking.
TEST_F(UrlCacheTest, OnlyCompleteStorableAnswersAreServedWithoutASecondRequest)
{
    struct Case {
        const char* name;
        Response answer;
        std::string method;
        std::vector<std::pair<std::string, std::string>> requestHeaders;
        // 1 means the second fetch was served from the cache, 2 that both reached the server.
        int expectedHits; // after two requests
    };
    // The first three rows can be reused; each later row has one reason against it. In the Expires
    // row the two dates are 3600 seconds apart. The rows with max-age=600 and 2 hits show that a
    // lifetime alone isn't enough: the method, the status, Vary or a field of the request can rule
    // reuse out.
    const Case cases[] = {
        { "fresh by max-age", Response::text("x").withHeader("Cache-Control", "max-age=600"), "GET", {}, 1 },
        { "fresh by Expires", Response::text("x").withHeader("Date", "Tue, 14 Nov 2023 22:13:20 GMT")
                                  .withHeader("Expires", "Tue, 14 Nov 2023 23:13:20 GMT"), "GET", {}, 1 },
        { "a 404 with max-age", Response::text("gone", 404).withHeader("Cache-Control", "max-age=600"), "GET", {}, 1 },
        { "no-store", Response::text("x").withHeader("Cache-Control", "max-age=600, no-store"), "GET", {}, 2 },
        { "request with no-store", Response::text("x").withHeader("Cache-Control", "max-age=600"), "GET",
          { { "Cache-Control", "no-store" } }, 2 },
        { "POST", Response::text("x").withHeader("Cache-Control", "max-age=600"), "POST", {}, 2 },
        { "neither freshness nor validator", Response::text("x"), "GET", {}, 2 },
        { "max-age=0 without validator", Response::text("x").withHeader("Cache-Control", "max-age=0"), "GET", {}, 2 },
        { "expired Expires", Response::text("x").withHeader("Expires", "0"), "GET", {}, 2 },
        { "a 500 with max-age", Response::text("x", 500).withHeader("Cache-Control", "max-age=600"), "GET", {}, 2 },
        { "Vary: *", Response::text("x").withHeader("Cache-Control", "max-age=600").withHeader("Vary", "*"), "GET", {}, 2 },
        { "the caller's own condition", Response::text("x").withHeader("Cache-Control", "max-age=600"), "GET",
          { { "If-None-Match", "\"z\"" } }, 2 },
    };
    const auto cache = install();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a path of its own, so neither hits nor kept answers carry over from the
        // row before.
        const std::string path = "/case" + std::to_string(index++);
        // The "*" method lets one route serve both the GET rows and the POST row, and the count
        // below is taken the same way.
        server.route("*", path, c.answer);
        UrlRequest request { .url = url(path), .method = c.method, .headers = c.requestHeaders };
        if (c.method == "POST")
            request.body = Data { 'a' };
        const Outcome first = fetch(request);
        const Outcome second = fetch(request);
        EXPECT_EQ(server.hits("*", path), c.expectedHits);
        ASSERT_TRUE(second.finished);
        // Whichever way the second answer came, the caller must see the same body and status. For
        // the 404 row that means a kept 404 is served as a 404, not turned into a failure.
        EXPECT_EQ(second.body, first.body);
        EXPECT_EQ(second.response->statusCode, c.answer.status);
    }
}

// The connection follows redirects itself; what came after one is not kept
// under the first address.
TEST_F(UrlCacheTest, AnAnswerThatCameAfterARedirectIsNotKept)
{
    server.route("GET", "/old", Response::empty(302).withHeader("Location", "/new"));
    server.route("GET", "/new", Response::text("moved").withHeader("Cache-Control", "max-age=600"));
    install();
    EXPECT_EQ(get("/old").body, "moved");
    EXPECT_EQ(get("/old").body, "moved");
    // Each get costs one hit on both addresses, so two gets make 2 and 2. The final answer allows
    // 600 seconds of reuse, yet the second get doesn't reuse it at the redirected step either.
    EXPECT_EQ(server.hits("GET", "/old"), 2);
    EXPECT_EQ(server.hits("GET", "/new"), 2);
}

// A conditional request that is redirected carries its conditions to the
// new address too; a 304 from there does not confirm the first address's
// kept answer.
TEST_F(UrlCacheTest, A304FromTheAddressARedirectLedToIsNotTakenForTheKeptAnswer)
{
    // The first answer is kept but must be checked before each use, because of no-cache, and its
    // ETag gives the next request a condition to send. The two redirects answer the conditional
    // request and the repeat without conditions.
    server.script("GET", "/old", { Response::text("old body").withHeader("Cache-Control", "no-cache")
                                       .withHeader("ETag", "\"v1\""),
                                   Response::empty(302).withHeader("Location", "/new"),
                                   Response::empty(302).withHeader("Location", "/new") });
    // Answers 304 whenever a condition arrives, though the tag belongs to /old. Taking that 304 at
    // its word would serve "old body" for an address that now leads elsewhere.
    server.route("GET", "/new", [](const testserver::Request& request) {
        return request.header("If-None-Match") ? Response::empty(304) : Response::text("new body");
    });
    const auto cache = install();
    EXPECT_EQ(get("/old").body, "old body");
    // One get, two rounds: /old with If-None-Match redirects to /new, which says 304; then /old
    // without it redirects to /new, which sends "new body". With the first get that makes 3 hits
    // on /old.
    const Outcome second = get("/old");
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.response->statusCode, 200);
    EXPECT_EQ(second.body, "new body");
    // Asked again without the conditions; the old answer is no longer kept.
    EXPECT_EQ(server.hits("GET", "/old"), 3);
    // The last request to /new belongs to the second round, so it must carry no condition.
    EXPECT_FALSE(server.lastRequestTo("/new")->header("If-None-Match"));
    // The old answer was dropped, and the new one came through a redirect, so nothing takes its
    // place.
    EXPECT_EQ(cache->diskUsage(), 0u);
}

// Three different reasons not to store: /a forbids it, /b has neither a lifetime nor a validator,
// and /c answers a POST. Unlike the hit counts, the checks here would also notice an answer that
// is written but never served.
TEST_F(UrlCacheTest, NothingIsKeptOfAnAnswerThatMayNotBeStored)
{
    server.route("GET", "/a", Response::text("x").withHeader("Cache-Control", "no-store"));
    server.route("GET", "/b", Response::text("x"));
    server.route("POST", "/c", Response::text("x").withHeader("Cache-Control", "max-age=600"));
    const auto cache = install();
    get("/a");
    get("/b");
    fetch({ .url = url("/c"), .method = "POST", .body = Data { 'a' } });
    EXPECT_EQ(cache->memoryUsage(), 0u);
    EXPECT_EQ(cache->diskUsage(), 0u);
    // Holds whether the folder is empty or was never created, as filesIn gives an empty list for
    // both.
    EXPECT_TRUE(filesIn(cache->directory()).empty());
}

// The lifetime counts from when the answer arrived on the run loop's clock;
// one that arrived expired is not kept.
TEST_F(UrlCacheTest, AnAnswerIsServedWithoutAskingExactlyForItsLifetime)
{
    // Formats a time as an HTTP date in GMT. The cast drops fractions, so the date can lie up to a
    // second before the time given. Day and month names are English as long as the program stays
    // in the "C" locale.
    const auto httpDate = [](double seconds) {
        const auto time = static_cast<std::time_t>(seconds);
        std::tm parts {};
        gmtime_r(&time, &parts);
        char text[40];
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        return std::string(text);
    };
    struct Case {
        const char* name;
        // A function instead of a ready answer, because its dates depend on the clock and each row
        // with a lifetime moves the clock on by 600 seconds before the next row starts.
        std::function<Response(double now)> answer;
        double lifetime;
    };
    const Case cases[] = {
        { "max-age with a Date", [&](double now) {
              return Response::text("x").withHeader("Cache-Control", "max-age=600").withHeader("Date", httpDate(now));
          }, 600 },
        { "Expires without a Date", [&](double now) {
              return Response::text("x").withHeader("Expires", httpDate(now + 600));
          }, 600 },
        { "Expires past on arrival", [&](double now) {
              return Response::text("x").withHeader("Expires", httpDate(now - 3600));
          }, 0 },
    };
    const auto cache = install();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/case" + std::to_string(index++);
        server.route("GET", path, c.answer(platform::Clock::now()));
        // The cache is shared by all rows and may still hold earlier answers, so storing is judged
        // by growth and not by comparing with zero.
        const std::size_t before = cache->diskUsage();
        get(path);
        EXPECT_EQ(cache->diskUsage() > before, c.lifetime > 0);
        if (c.lifetime > 0) {
            // With a lifetime of 600 this stops at 599 seconds, where the answer must still be
            // served. One more second reaches exactly 600, and the next get must ask: the
            // lifetime's end itself no longer counts as fresh.
            RunLoop::main().advance(c.lifetime - 1);
            get(path);
            EXPECT_EQ(server.hits("GET", path), 1);
            RunLoop::main().advance(1);
        }
        get(path);
        // For a lifetime of 0 the block above is skipped, so the second hit comes from asking
        // again at once.
        EXPECT_EQ(server.hits("GET", path), 2);
    }
}

// A kept answer goes stale with the run loop's clock.
TEST_F(UrlCacheTest, StaleOrNoCacheAnswersAreAskedAboutAndA304ServesTheKeptBody)
{
    struct Case {
        const char* name;
        Response answer;
        // How far the clock moves between the two gets: 61 seconds to pass a max-age of 60, or 0
        // where the answer must be checked even right after it arrived.
        double waitSeconds;
        const char* conditionField;
        const char* conditionValue;
    };
    const Case cases[] = {
        { "stale with an ETag", Response::text("body").withHeader("Cache-Control", "max-age=60").withHeader("ETag", "\"v1\""),
          61, "If-None-Match", "\"v1\"" },
        { "stale with Last-Modified", Response::text("body").withHeader("Cache-Control", "max-age=60")
                                          .withHeader("Last-Modified", "Tue, 14 Nov 2023 20:00:00 GMT"),
          61, "If-Modified-Since", "Tue, 14 Nov 2023 20:00:00 GMT" },
        { "no-cache while fresh", Response::text("body").withHeader("Cache-Control", "no-cache, max-age=600")
                                      .withHeader("ETag", "\"v2\""),
          0, "If-None-Match", "\"v2\"" },
        { "a validator alone", Response::text("body").withHeader("ETag", "\"v3\""), 0, "If-None-Match", "\"v3\"" },
    };
    install();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/case" + std::to_string(index++);
        // The scripted 304 has no body, so the "body" seen below can come from nowhere but the
        // kept answer. X-Checked appears in the 304 alone, which makes its merge visible.
        server.script("GET", path, { c.answer, Response::empty(304).withHeader("X-Checked", "yes") });
        get(path);
        RunLoop::main().advance(c.waitSeconds);
        const Outcome second = get(path);
        ASSERT_EQ(server.hits("GET", path), 2);
        // The validator must go back to the server exactly as it was received, quotes included,
        // and in the field that belongs to its kind.
        EXPECT_EQ(server.lastRequestTo(path)->header(c.conditionField), c.conditionValue);
        ASSERT_TRUE(second.finished);
        // The 304 stays between cache and server; the caller, who sent no condition, sees the kept
        // status.
        EXPECT_EQ(second.response->statusCode, 200);
        EXPECT_EQ(second.body, "body");
        // The 304's fields update the kept ones.
        ASSERT_NE(second.response->header("X-Checked"), nullptr);
        EXPECT_EQ(*second.response->header("X-Checked"), "yes");
        // 4 is the length of "body": the kept answer's own length must survive the merge, or the
        // header would disagree with the bytes delivered.
        EXPECT_EQ(*second.response->header("Content-Length"), "4");
    }
}

// Follows one address through a renewal and a replacement, with a lifetime of 60 seconds each
// time. Had the 304 not restarted the lifetime, the get at 91 seconds would be a third request.
TEST_F(UrlCacheTest, A304RenewsFreshnessAndANewAnswerReplacesTheKeptOne)
{
    const auto tagged = [](const char* body, const char* tag) {
        return Response::text(body).withHeader("Cache-Control", "max-age=60").withHeader("ETag", tag);
    };
    server.script("GET", "/a", { tagged("one", "\"1\""), Response::empty(304), tagged("two", "\"2\"") });
    install();
    get("/a");
    // Seconds since the first get: at 61 the answer is stale and the 304 renews it until 121; at
    // 91 it is served unasked; at 122 it is stale again and "two" arrives, good until 182; at 152
    // that one is served. Three of the five gets reach the server.
    RunLoop::main().advance(61);
    EXPECT_EQ(get("/a").body, "one"); // 304
    RunLoop::main().advance(30);
    EXPECT_EQ(get("/a").body, "one"); // fresh again: not asked
    EXPECT_EQ(server.hits("GET", "/a"), 2);
    RunLoop::main().advance(31);
    EXPECT_EQ(get("/a").body, "two"); // stale: asked, and a new answer came
    RunLoop::main().advance(30);
    EXPECT_EQ(get("/a").body, "two");
    EXPECT_EQ(server.hits("GET", "/a"), 3);
}

// Ends three exchanges early, each in its own way, then checks that no partial body was kept and
// that a later fetch gets the whole answer.
TEST_F(UrlCacheTest, CutOrFailedAnswersAreNotKept)
{
    // Four times the cap of 1000 used below, so the plain and the gzip answer both go over it.
    const std::string big(4000, 'b');
    server.route("GET", "/cut", Response::text(big).withHeader("Cache-Control", "max-age=600"));
    // Small on the wire: cut only once its first decoded bytes came.
    Response inflating = Response::text(big).withHeader("Cache-Control", "max-age=600");
    // 4000 equal bytes compress to far less than 1000, so the cap has to be applied to the decoded
    // size to stop this one.
    inflating.gzip = true;
    server.route("GET", "/inflated", inflating);
    server.script("GET", "/broken", { Response::stallAfterHeaders(10).withHeader("Cache-Control", "max-age=600"),
                                      Response::text("whole").withHeader("Cache-Control", "max-age=600") });
    const auto cache = install();

    const Outcome cut = fetch({ .url = url("/cut"), .maxBodyBytes = 1000 });
    ASSERT_TRUE(cut.error);
    EXPECT_EQ(cut.error->code, platform::kUrlErrorTooLarge);
    const Outcome inflated = fetch({ .url = url("/inflated"), .maxBodyBytes = 1000 });
    ASSERT_TRUE(inflated.error);
    EXPECT_EQ(inflated.error->code, platform::kUrlErrorTooLarge);
    // The response was reported before the cap struck, which shows the exchange was cut in its
    // body and not refused beforehand.
    EXPECT_TRUE(inflated.response);

    // Set before the connection is made. The limit is 2 seconds, so advancing the clock by 3 below
    // is enough to pass it.
    UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(2000));
    Outcome broken;
    {
        UrlConnection connection({ .url = url("/broken") }, &broken);
        connection.start();
        // Waits for the headers first, so that the timeout falls in the middle of the body and
        // leaves a storable answer half received.
        ASSERT_TRUE(test::pumpUntil([&] { return broken.response.has_value(); }));
        RunLoop::main().advance(3);
        ASSERT_TRUE(test::pumpUntil([&] { return broken.ended(); }));
    }
    // The timeout is static and applies beyond this one connection, so it is set back before the
    // fetches below.
    UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(0));
    EXPECT_TRUE(broken.error);

    // Checked before the next gets, which do store their answers and would hide a partial one.
    EXPECT_EQ(cache->diskUsage(), 0u);
    EXPECT_EQ(get("/cut").body, big);
    EXPECT_EQ(get("/broken").body, "whole");
    EXPECT_EQ(get("/inflated").body, big);
    // For each address one hit is the failed exchange and one the complete fetch. A count of 1
    // would mean a cut answer had been served as whole.
    EXPECT_EQ(server.hits("GET", "/inflated"), 2);
    EXPECT_EQ(server.hits("GET", "/cut"), 2);
    EXPECT_EQ(server.hits("GET", "/broken"), 2);
}

// The cap belongs to the request, not to the stored answer, so the same kept 500 bytes are refused
// at 499 and served at 500: the cap is inclusive.
TEST_F(UrlCacheTest, AKeptAnswerStillObeysTheRequestsSizeCap)
{
    server.route("GET", "/a", Response::text(std::string(500, 'a')).withHeader("Cache-Control", "max-age=600"));
    install();
    get("/a");
    const Outcome capped = fetch({ .url = url("/a"), .maxBodyBytes = 499 });
    ASSERT_TRUE(capped.error);
    EXPECT_EQ(capped.error->code, platform::kUrlErrorTooLarge);
    // A kept answer's size is known in advance, so the refusal comes before any response or data
    // is reported.
    EXPECT_FALSE(capped.response);
    EXPECT_TRUE(capped.body.empty());
    EXPECT_EQ(fetch({ .url = url("/a"), .maxBodyBytes = 500 }).body.size(), 500u);
    // The refusal neither asks the server again nor drops the kept answer, which serves the next
    // request.
    EXPECT_EQ(server.hits("GET", "/a"), 1);
}

// The first ignoring fetch leaves nothing behind, the plain get stores its answer, and the second
// ignoring fetch passes that answer by: three fetches, three hits.
TEST_F(UrlCacheTest, RequestsThatIgnoreTheCacheNeitherTakeNorLeaveAnything)
{
    server.route("GET", "/a", Response::text("a").withHeader("Cache-Control", "max-age=600"));
    const auto cache = install();
    const UrlRequest ignoring { .url = url("/a"), .cachePolicy = platform::UrlCachePolicy::IgnoreLocalCache };
    fetch(ignoring);
    EXPECT_EQ(cache->diskUsage(), 0u);
    get("/a");
    fetch(ignoring);
    EXPECT_EQ(server.hits("GET", "/a"), 3);
}

TEST_F(UrlCacheTest, EvictionKeepsEachCapacityLeastRecentlyUsedFirst)
{
    // Each answer costs about 1100 bytes in memory and a block on disk: three
    // fit in memory, five on disk beside the folder's own block.
    const std::size_t block = blockSize(platform::DeviceRoot::homeDirectory());
    // With blocks of 4096 this is 24576 + 2048 = 26624 bytes: one block for the folder and five
    // for answers. The spare half block absorbs nothing more, so a sixth answer must push one out.
    const std::size_t disk = 6 * block + block / 2;
    for (int i = 0; i < 6; ++i)
        server.route("GET", "/p" + std::to_string(i),
                     Response::text(std::string(1000, char('a' + i))).withHeader("Cache-Control", "max-age=600"));
    // One block and 1000 bytes take two blocks on disk once the fields are added. With blocks of
    // 4096 the body is 5096 bytes, which is over the memory capacity of 3800 but well within the
    // disk capacity.
    server.route("GET", "/mid", Response::text(std::string(block + 1000, 'm')).withHeader("Cache-Control", "max-age=600"));
    server.route("GET", "/huge", Response::text(std::string(7 * block, 'h')).withHeader("Cache-Control", "max-age=600"));
    // Built directly instead of through installShared, so that the test can choose the folder as
    // well as the capacities.
    const auto cache = std::make_shared<UrlCache>(3800, disk, platform::DeviceRoot::homeDirectory() + "/cache");
    UrlCache::setShared(cache);

    get("/p0");
    get("/p1");
    get("/p2");
    get("/p0"); // used again: p1 is now the least recently used
    // p3 and p4 fill the disk up to five answers; p5 then needs room and p1 goes. Both capacities
    // are checked after every step, since an overrun in between could be gone by the end.
    for (int i = 3; i < 6; ++i) {
        get("/p" + std::to_string(i));
        EXPECT_LE(cache->memoryUsage(), 3800u);
        EXPECT_LE(cache->diskUsage(), disk);
    }
    // Lower bounds, because a cache that threw everything away would also pass the upper ones.
    // More than 2000 bytes means at least two answers in memory, and six blocks mean the folder
    // and five answers.
    EXPECT_GT(cache->memoryUsage(), 2000u);
    EXPECT_GE(cache->diskUsage(), 6 * block);
    EXPECT_EQ(server.hits("GET", "/p0"), 1);
    // p1 went first though p0 was kept earlier.
    get("/p0");
    get("/p1");
    // p0 has left memory by now, as p3, p4 and p5 fill it, so this get is served from disk.
    // Fetching p1 again stores it and pushes out p2, which leaves p3 and p5 in place for the
    // checks below.
    EXPECT_EQ(server.hits("GET", "/p0"), 1);
    EXPECT_EQ(server.hits("GET", "/p1"), 2);
    // Served without asking: the latest ones, from memory or from disk.
    get("/p5");
    get("/p3");
    EXPECT_EQ(server.hits("GET", "/p5"), 1);
    EXPECT_EQ(server.hits("GET", "/p3"), 1);

    // Larger than the memory capacity: on disk only, and served from there.
    get("/mid");
    EXPECT_LE(cache->memoryUsage(), 3800u);
    EXPECT_LE(cache->diskUsage(), disk);
    // One block for the folder and two for this answer, whatever else had to go to make room.
    EXPECT_GE(cache->diskUsage(), 3 * block);
    EXPECT_EQ(get("/mid").body, std::string(block + 1000, 'm'));
    EXPECT_EQ(server.hits("GET", "/mid"), 1);

    // Larger than the disk capacity: not kept at all.
    get("/huge");
    EXPECT_EQ(get("/huge").body.size(), 7 * block);
    EXPECT_EQ(server.hits("GET", "/huge"), 2);
    // Its body alone is seven blocks against a capacity of six and a half. Passing it through must
    // not leave the folder over its limit.
    EXPECT_LE(cache->diskUsage(), disk);
}

// A new cache on the same folder, as in the next run of the application.
TEST_F(UrlCacheTest, ADamagedFileIsAMissAndIsRemoved)
{
    struct Case {
        const char* name;
        // Changes the one file in the folder after it was written and before the next cache reads
        // it.
        std::function<void(const std::string& file)> damage;
        int expectedHits;
    };
    // "intact" is the control: it shows that a second cache on the folder does serve the file, so
    // the misses in the other rows come from the damage.
    const Case cases[] = {
        { "intact", [](const std::string&) {}, 1 },
        { "truncated", [](const std::string& file) { fs::resize_file(file, fs::file_size(file) - 3); }, 2 },
        { "cut in its fields", [](const std::string& file) { fs::resize_file(file, 40); }, 2 },
        { "garbage", [](const std::string& file) {
              std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(300, '\x7f');
          }, 2 },
        { "one byte changed", [](const std::string& file) {
              std::string text = contentsOf(file);
              // Flips the lowest bit of the last byte. The length stays right, so a check of sizes
              // can't notice; the content itself has to be verified.
              text[text.size() - 1] ^= 1;
              std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
          }, 2 },
        { "empty", [](const std::string& file) { fs::resize_file(file, 0); }, 2 },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, so that exactly one file is found there and no earlier damage is
        // mixed in.
        const std::string folder = platform::DeviceRoot::homeDirectory() + "/cache" + std::to_string(index);
        const std::string path = "/case" + std::to_string(index++);
        server.route("GET", path, Response::text("kept body").withHeader("Cache-Control", "max-age=600"));
        UrlCache::setShared(std::make_shared<UrlCache>(4096, 65536, folder));
        get(path);
        const auto files = filesIn(folder);
        ASSERT_EQ(files.size(), 1u);
        c.damage(files[0]);

        // A new object has nothing in memory and must go to the file. The cache that wrote it
        // would answer from memory and hide the damage.
        const auto next = std::make_shared<UrlCache>(4096, 65536, folder);
        UrlCache::setShared(next);
        // Asked directly, before any fetch: a get would store the answer anew, and the check that
        // the damaged file is gone would then mean nothing.
        const auto lookup = next->lookup(url(path), { .url = url(path) }, platform::Clock::now());
        EXPECT_EQ(lookup.kind == UrlCache::Lookup::Kind::Fresh, c.expectedHits == 1);
        if (c.expectedHits == 2) {
            EXPECT_FALSE(fs::exists(files[0]));
        }
        const Outcome again = get(path);
        EXPECT_EQ(again.body, "kept body");
        // The first get is one hit. The second adds another for a damaged file and none for the
        // intact one.
        EXPECT_EQ(server.hits("GET", path), c.expectedHits);
    }
}

// Looks at the stored files themselves: their bytes, their names and their permission bits.
TEST_F(UrlCacheTest, NoCacheFileHoldsTheTokenOrTheAddressAndFilesArePrivate)
{
    const std::string token = "T0KEN5ecret";
    server.route("GET", "/pictures/face.png", Response::text("picture").withHeader("Cache-Control", "max-age=600")
                                                  .withHeader("ETag", "\"f\""));
    const auto cache = install();
    get("/pictures/face.png?token=" + token + "&id=7");
    // The query isn't part of the route, so hits are counted under the bare path. The second get,
    // with the same query, must be served from the cache for the file below to be the one in use.
    EXPECT_EQ(server.hits("GET", "/pictures/face.png"), 1);
    get("/pictures/face.png?token=" + token + "&id=7");
    EXPECT_EQ(server.hits("GET", "/pictures/face.png"), 1);

    const auto files = filesIn(cache->directory());
    ASSERT_EQ(files.size(), 1u);
    for (const std::string& file : files) {
        const std::string text = contentsOf(file);
        EXPECT_EQ(text.find(token), std::string::npos) << file;
        // The address is looked for as well as the token, since a readable path would tell which
        // pictures were viewed.
        EXPECT_EQ(text.find("face.png"), std::string::npos) << file;
        EXPECT_EQ(file.find(token), std::string::npos);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // Read and write for the owner and nothing for group or others. The folder adds the
        // owner's search bit, hence 0700.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    struct stat folder {};
    ASSERT_EQ(::stat(cache->directory().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(UrlCacheTest, RemovingTheSharedContentsEmptiesMemoryAndFolder)
{
    server.route("GET", "/a", Response::text("a").withHeader("Cache-Control", "max-age=600"));
    const auto cache = install();
    get("/a");
    // Makes sure there is something to remove; otherwise the checks after the removal would pass
    // without it.
    ASSERT_FALSE(filesIn(cache->directory()).empty());
    UrlCache::removeSharedContents();
    // The folder itself goes, not just its files.
    EXPECT_FALSE(fs::exists(cache->directory()));
    EXPECT_EQ(cache->memoryUsage(), 0u);
    get("/a");
    EXPECT_EQ(server.hits("GET", "/a"), 2);
}

// What du counts for a folder and the files in it.
std::size_t blocksOnDisk(const std::string& folder)
{
    std::size_t bytes = 0;
    struct stat info {};
    // st_blocks counts units of 512 bytes whatever the file system's block size, so a one-byte
    // file that occupies a 4096-byte block adds 8 * 512. The folder's own blocks count too, and
    // they can grow with the number of names in it.
    if (::stat(folder.c_str(), &info) == 0)
        bytes += std::size_t(info.st_blocks) * 512;
    for (const std::string& file : filesIn(folder))
        if (::stat(file.c_str(), &info) == 0)
            bytes += std::size_t(info.st_blocks) * 512;
    return bytes;
}

TEST_F(UrlCacheTest, TheFolderIsHeldToItsCapacityAsDuCountsItAndToAThousandAnswers)
{
    // Tiny answers any page may ask for: each costs a whole block on disk.
    const auto keepTiny = [](UrlCache& cache, int count) {
        // Stored through the cache directly, with no connection or server. A 404 with a lifetime
        // is storable, and its one-byte body makes the gap between its length and its space on
        // disk as wide as it gets.
        UrlResponse answer { .statusCode = 404, .headers = { { "Cache-Control", "max-age=600" } }, .url = {} };
        for (int i = 0; i < count; ++i) {
            // A different address each time, so that every store adds an entry instead of
            // replacing one. Nothing is ever sent there.
            const std::string address = "http://127.0.0.1:1/missing/" + std::to_string(i);
            cache.store(address, UrlRequest { .url = address }, answer, Data { 'n' }, platform::Clock::now(),
                        platform::Clock::now());
        }
    };
    struct Case {
        const char* name;
        std::size_t memory, disk;
        int answers;
        std::size_t mostEntries;
    };
    // With blocks of 4096 the small disk has room for 64 of them, so its 2000 answers run into the
    // byte capacity. The large one has 2560, so 5000 tiny answers exceed what it could hold even
    // without the limit on entries.
    for (const Case& c : { Case { "small disk", 1 << 20, 256 << 10, 2000, UrlCache::kMaxEntries },
                           Case { "real capacities", 1 << 20, 10 << 20, 5000, UrlCache::kMaxEntries } }) {
        SCOPED_TRACE(c.name);
        const std::string folder = platform::DeviceRoot::homeDirectory() + "/tiny-" + c.name;
        UrlCache cache(c.memory, c.disk, folder);
        keepTiny(cache, c.answers);
        // Measured from the file system, not from the cache's own count, which could be wrong in
        // the same way as the eviction that relies on it.
        EXPECT_LE(blocksOnDisk(folder), c.disk);
        EXPECT_LE(cache.diskEntries(), c.mostEntries);
        EXPECT_LE(filesIn(folder).size(), c.mostEntries);
        // Keeping nothing would satisfy the limits above, so this asks for at least one entry.
        EXPECT_GT(cache.diskEntries(), 0u);
        // A later run reads the folder the same.
        UrlCache next(c.memory, c.disk, folder);
        EXPECT_EQ(next.diskEntries(), cache.diskEntries());
        EXPECT_LE(next.diskUsage(), c.disk);
        // Read under a smaller capacity, the folder is cut down to it.
        UrlCache smaller(c.memory, c.disk / 4, folder);
        // A quarter of the small disk is 65536 bytes, or 16 blocks of 4096. Cutting down deletes
        // files that the two earlier caches still count, so their numbers are not looked at again.
        EXPECT_LE(smaller.diskUsage(), c.disk / 4);
        EXPECT_LE(blocksOnDisk(folder), c.disk / 4);
        EXPECT_GT(smaller.diskEntries(), 0u);
    }
}

// Puts two extra files beside a kept one and lets a new cache read the folder: the leftover must
// go, while the kept answer and the unrelated file stay.
TEST_F(UrlCacheTest, ReadingTheFolderRemovesWhatAnInterruptedWriteLeft)
{
    server.route("GET", "/a", Response::text("a").withHeader("Cache-Control", "max-age=600"));
    const std::string folder = platform::DeviceRoot::homeDirectory() + "/leftover";
    UrlCache::setShared(std::make_shared<UrlCache>(1 << 20, 1 << 20, folder));
    get("/a");
    ASSERT_EQ(filesIn(folder).size(), 1u);
    const std::string kept = filesIn(folder).front();
    // The kept file's name with a dot and six characters added, the form in which an unfinished
    // write is recognised. notes.txt doesn't have that form.
    const std::string leftover = kept + ".Xy12Zq";
    const std::string foreign = folder + "/notes.txt";
    for (const std::string& path : { leftover, foreign })
        std::ofstream(path) << std::string(5000, 't');
    const auto next = std::make_shared<UrlCache>(1 << 20, 1 << 20, folder);
    UrlCache::setShared(next);
    // The fetch comes before the file checks, so the folder has been read by then, and it shows
    // that the clean-up didn't cost the kept answer.
    EXPECT_EQ(get("/a").body, "a");
    EXPECT_EQ(server.hits("GET", "/a"), 1);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(foreign)); // not ours to remove
}

TEST_F(UrlCacheTest, AnAnswerIsServedWithoutAskingForAWeekAtMost)
{
    // 315360000 seconds are 3650 days of 86400 seconds, far beyond the cap.
    server.route("GET", "/decade", Response::text("d").withHeader("Cache-Control", "max-age=315360000"));
    install();
    get("/decade");
    // One second before the cap the answer is still served; at the cap itself it isn't, though the
    // server's own lifetime has years to run.
    RunLoop::main().advance(UrlCache::kMaxFreshness - 1);
    get("/decade");
    EXPECT_EQ(server.hits("GET", "/decade"), 1);
    RunLoop::main().advance(1);
    get("/decade");
    EXPECT_EQ(server.hits("GET", "/decade"), 2);
}

// An answer to a request with credentials may be meant for one user, so it must not be stored for
// others, and a stored plain answer must not stand in for it.
TEST_F(UrlCacheTest, ARequestWithCredentialsNeitherTakesNorLeavesAnAnswer)
{
    server.route("GET", "/mine", Response::text("mine").withHeader("Cache-Control", "max-age=600"));
    const auto cache = install();
    for (const char* field : { "Authorization", "Cookie" }) {
        SCOPED_TRACE(field);
        // Sets the counts back for the second field, so that both rounds expect the same 3 hits:
        // with the field, without it, and with it again.
        server.clearRecords();
        const UrlRequest asked { .url = url("/mine"), .headers = { { field, "Basic dTpw" } } };
        EXPECT_EQ(fetch(asked).body, "mine");
        EXPECT_TRUE(filesIn(cache->directory()).empty());
        get("/mine"); // kept for the plain request
        // The plain answer is in the cache at this point, and still this request goes to the
        // server.
        EXPECT_EQ(fetch(asked).body, "mine");
        EXPECT_EQ(server.hits("GET", "/mine"), 3);
        // Empties the cache for the next round, whose first check expects no files in the folder.
        cache->removeAll();
    }
}

// Covers the gap between sending a request and storing its answer: emptying the cache in between
// must also hold for the answer still to come, or it would reappear after the removal.
TEST_F(UrlCacheTest, AnExchangeUnderWayWhenTheCacheIsEmptiedKeepsNothing)
{
    // The delay of 200 ms leaves time to empty the cache after the request has arrived and before
    // its answer is sent.
    server.route("GET", "/late", Response::text("late").withHeader("Cache-Control", "max-age=600")
                                     .delayedBy(std::chrono::milliseconds(200)));
    server.route("GET", "/a", Response::text("a").withHeader("Cache-Control", "max-age=600"));
    const auto cache = install();
    get("/a");
    Outcome outcome;
    UrlConnection connection({ .url = url("/late") }, &outcome);
    connection.start();
    // Waits for the server to count the request; emptying the cache before that would not test an
    // exchange under way.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/late") == 1; }));
    UrlCache::removeSharedContents();
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.ended(); }));
    // The caller still gets the whole answer; what is given up is the storing.
    EXPECT_EQ(outcome.body, "late");
    EXPECT_TRUE(filesIn(cache->directory()).empty());
    EXPECT_EQ(cache->memoryUsage(), 0u);
    get("/late");
    // The second hit confirms that the late answer wasn't kept in memory or on disk.
    EXPECT_EQ(server.hits("GET", "/late"), 2);
}

} // namespace
} // namespace urlcachetest
