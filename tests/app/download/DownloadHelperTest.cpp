/*
 * These tests run DownloadHelper against local HTTP and TLS servers and check what it reports to
 * its delegate, what it writes to the destination path and what state it leaves behind. A test
 * sets up an answer, creates a helper with a Recorder as delegate, starts it and pumps the main
 * run loop until the Recorder holds a result or a failure. Addresses that cannot be fetched are
 * the exception, since they fail inside start. The second fixture adds a TLS server for the rules
 * on credentials and redirects. The shared helper, the URL cache, the console buffer and the trust
 * anchors belong to the process, so tests that use them depend on their state at the start.
 */
#include "app/shell/DownloadHelper.h"

#include "app/shell/ConsoleBuffer.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Files.h"
#include "platform/core/DeviceRoot.h"
#include "platform/net/UrlCache.h"
#include "tests/platform/net/TlsServer.h"
#include "tests/server/Codec.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using platform::Data;
using testserver::Response;

// Copies by length, so zero bytes in the body survive the conversion.
std::string text(const Data& data)
{
    return std::string(data.begin(), data.end());
}

// Records every callback with the download id the helper had at that moment.
class Recorder : public DownloadHelperDelegate {
public:
    // The id is copied during the callback because the helper clears its own id once the download
    // is over.
    struct Finished {
        std::string id;
        std::string data;
    };

    void didReceiveData(DownloadHelper& helper, const Data& data) override
    {
        // events keeps the order across all kinds of callback, while the other vectors keep the
        // values of one kind each.
        events.push_back("data");
        finished.push_back({ helper.downloadID(), text(data) });
        // Runs last, after everything is recorded, because the handler may destroy the helper and
        // leave the reference dangling.
        if (onFinish)
            onFinish(helper);
    }
    void didReceiveFilename(DownloadHelper& helper, const std::string& filename) override
    {
        events.push_back("filename");
        filenames.push_back(filename);
    }
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason) override
    {
        events.push_back("failed");
        failures.push_back(reason);
    }
    void dataDownloadAtPercent(DownloadHelper& helper, float fraction) override
    {
        events.push_back("percent");
        fractions.push_back(fraction);
    }

    // Only the two final callbacks count; a file name or progress does not end a wait.
    bool done() const { return !finished.empty() || !failures.empty(); }

    std::vector<std::string> events;
    std::vector<Finished> finished;
    std::vector<std::string> filenames;
    std::vector<std::string> failures;
    std::vector<float> fractions;
    std::function<void(DownloadHelper&)> onFinish;
};

class DownloadHelperTest : public ::testing::Test {
protected:
    // The base URL already ends in a slash, so paths are passed without a leading one:
    // "files/icon.png" reaches the route "/files/icon.png".
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    // The helper reports to the recorder that is current at this moment, so a test that wants a
    // new recorder has to replace it before calling this.
    std::shared_ptr<DownloadHelper> helperFor(const std::string& path, const std::string& id = "d1")
    {
        auto helper = DownloadHelper::initWithUrl(url(path));
        helper->setDelegate(recorder);
        helper->setDownloadID(id);
        return helper;
    }

    // Touches the helper only to start it and then watches the recorder alone, since a test may
    // destroy the helper in its final callback.
    void run(DownloadHelper& helper)
    {
        helper.start();
        ASSERT_TRUE(test::pumpUntil([&] { return recorder->done(); }));
    }

    testserver::HttpServer server;
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>() };
    test::TempDir dir;
};

// Encodes the parts as a chunked HTTP body: each size in hex, then the bytes, then a chunk of size
// 0 as the end. The single part "first," becomes "6\r\nfirst,\r\n0\r\n\r\n", and a part of 900
// bytes gets the size "384". Parts must not be empty, because a size of 0 would end the body
// early.
std::string chunked(const std::vector<std::string>& parts)
{
    std::string body;
    for (const auto& part : parts) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", part.size());
        body += std::string(size) + "\r\n" + part + "\r\n";
    }
    return body + "0\r\n\r\n";
}

TEST_F(DownloadHelperTest, KnownLengthReportsRisingProgressUpToOneThenTheData)
{
    // 600 × 1024 is 614400 bytes, all of which have to come back both through the callback and in
    // the target file.
    const std::string body(600 * 1024, 'x');
    server.route("GET", "/files/icon.png", Response::text(body));
    auto helper = helperFor("files/icon.png");
    const std::string target = dir.file("icon.png");
    helper->setDestinationPath(target);
    // The caller may drop the helper from its final callback.
    recorder->onFinish = [&](DownloadHelper&) { helper.reset(); };

    run(*helper);

    ASSERT_TRUE(recorder->failures.empty()) << recorder->failures.front();
    ASSERT_EQ(recorder->finished.size(), 1u);
    EXPECT_EQ(recorder->finished[0].id, "d1");
    EXPECT_EQ(recorder->finished[0].data, body);
    EXPECT_EQ(platform::Files::read(target).value_or(""), body);
    // The route sets no Content-Disposition, so the name matches the last part of the URL.
    EXPECT_EQ(recorder->filenames, std::vector<std::string>({ "icon.png" }));
    ASSERT_FALSE(recorder->fractions.empty());
    // Equal neighbours pass as sorted, so the progress may repeat a value but must not fall.
    EXPECT_TRUE(std::is_sorted(recorder->fractions.begin(), recorder->fractions.end()));
    EXPECT_GT(recorder->fractions.front(), 0.0f);
    EXPECT_FLOAT_EQ(recorder->fractions.back(), 1.0f);
    // The file name comes before any progress, and the data comes after all of it.
    EXPECT_EQ(recorder->events.front(), "filename");
    EXPECT_EQ(recorder->events.back(), "data");
    EXPECT_EQ(helper, nullptr);
}

// Each start installs the process's shared URL cache; installing it again
// keeps what it holds, so a picture the server lets keep is fetched once.
TEST_F(DownloadHelperTest, StartInstallsTheSharedUrlCacheThatKeepsAFreshPicture)
{
    // max-age=3600 keeps the answer fresh for an hour, so a second download may be served from the
    // cache without asking the server.
    server.route("GET", "/pictures/face.png",
                 Response::text("picture").withHeader("Cache-Control", "max-age=3600").withHeader("ETag", "\"f\""));
    // The test needs a process in which no cache is installed yet; one left over from an earlier
    // test would fail here.
    ASSERT_EQ(platform::UrlCache::shared(), nullptr);
    auto helper = helperFor("pictures/face.png");
    run(*helper);
    const auto cache = platform::UrlCache::shared();
    ASSERT_NE(cache, nullptr);
    // 1 MiB in memory and 10 MiB on disk.
    EXPECT_EQ(cache->memoryCapacity(), 1048576u);
    EXPECT_EQ(cache->diskCapacity(), 10485760u);
    // rfind with position 0 can only match at the very start, so this tests for a prefix: the
    // cache has to lie inside the device root.
    EXPECT_EQ(cache->directory().rfind(platform::DeviceRoot::path() + "/", 0), 0u) << cache->directory();

    // The old recorder is already done, so with it the second run would stop waiting at once.
    recorder = std::make_shared<Recorder>();
    auto again = helperFor("pictures/face.png", "d2");
    run(*again);
    EXPECT_EQ(platform::UrlCache::shared(), cache);
    ASSERT_EQ(recorder->finished.size(), 1u);
    EXPECT_EQ(recorder->finished[0].data, "picture");
    EXPECT_EQ(recorder->finished[0].id, "d2");
    // Two downloads finished but the server saw one request, so the second came from the cache.
    EXPECT_EQ(server.hits("GET", "/pictures/face.png"), 1);
}

TEST_F(DownloadHelperTest, ChunkedAnswerWithoutLengthCompletesWithoutProgress)
{
    // A chunked answer does not announce its total length, so there is nothing to work out a
    // fraction from and no progress is expected.
    server.route("GET", "/list",
        Response::text(chunked({ "first,", "second,", "third" })).withHeader("Transfer-Encoding", "chunked"));
    auto helper = helperFor("list");
    const std::string target = dir.file("list.txt");
    helper->setDestinationPath(target);

    run(*helper);

    ASSERT_TRUE(recorder->failures.empty()) << recorder->failures.front();
    ASSERT_EQ(recorder->finished.size(), 1u);
    EXPECT_EQ(recorder->finished[0].data, "first,second,third");
    EXPECT_TRUE(recorder->fractions.empty());
    EXPECT_EQ(platform::Files::read(target).value_or(""), "first,second,third");
    EXPECT_FALSE(helper->isDownloading());
    // After the end the helper has dropped its id and address, which is why the Recorder copies
    // the id inside the callback.
    EXPECT_EQ(helper->downloadID(), "");
    EXPECT_EQ(helper->urlString(), "");
}

TEST_F(DownloadHelperTest, SuggestedFileNameComesFromTheAnswerAndMustBeOnePlainName)
{
    struct Case {
        std::string disposition;
        std::vector<std::string> expected;
    };
    // With both forms present, filename* wins over filename and its percent-encoded UTF-8 is
    // decoded. The last three names are refused because they contain a path separator or are "..".
    // The check has to follow the decoding, since a%2Fb only then shows its slash.
    const std::vector<Case> cases {
        { "attachment; filename=\"report 1.pdf\"", { "report 1.pdf" } },
        { "attachment; filename=plain.txt", { "plain.txt" } },
        { "attachment; filename=\"a.txt\"; filename*=UTF-8''%E6%8A%A5%E5%91%8A.txt", { "报告.txt" } },
        { "attachment; filename=\"../../etc/passwd\"", {} },
        { "attachment; filename=\"..\"", {} },
        { "attachment; filename*=UTF-8''a%2Fb", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition);
        recorder = std::make_shared<Recorder>();
        // The same path is routed anew in each round, so every round gets its own header.
        server.route("GET", "/get", Response::text("ok").withHeader("Content-Disposition", c.disposition));
        auto helper = helperFor("get");
        run(*helper);
        EXPECT_EQ(recorder->filenames, c.expected);
        // A refused name only drops the file name callback; the download itself still completes.
        EXPECT_EQ(recorder->finished.size(), 1u);
    }
}

TEST_F(DownloadHelperTest, AddressThatCannotBeFetchedFailsInsideStart)
{
    struct Case {
        std::string address;
        std::string reason;
    };
    // Two messages are told apart: text that does not make a usable URL, and a well-formed URL
    // whose scheme is not fetched. The file scheme is in the second group, even for a path that
    // exists on the machine.
    const std::vector<Case> cases {
        { "http://127.0.0.1/a b", "Could not create URL from string http://127.0.0.1/a b" },
        { "no scheme", "Could not create URL from string no scheme" },
        { "", "Could not create URL from string " },
        { "http://", "Could not create URL from string http://" },
        { "ftp://127.0.0.1/file", "URL connection failed for string ftp://127.0.0.1/file" },
        { "file://localhost/etc/passwd", "URL connection failed for string file://localhost/etc/passwd" },
        { "file:///etc/passwd", "URL connection failed for string file:///etc/passwd" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        recorder = std::make_shared<Recorder>();
        auto helper = DownloadHelper::initWithUrl(c.address);
        helper->setDelegate(recorder);
        helper->start();
        // Checked without pumping the run loop, so the failure has to be reported before start
        // returns.
        EXPECT_EQ(recorder->failures, std::vector<std::string>({ c.reason }));
        EXPECT_FALSE(helper->isDownloading());
    }
    // Gives anything still queued a chance to run before the server is checked for stray requests.
    platform::RunLoop::main().poll();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DownloadHelperTest, TwoHelpersSideBySideEachReportTheirOwnData)
{
    // The delay keeps the first download open while the second runs, so the two overlap and may
    // end in either order.
    server.route("GET", "/a", Response::text(std::string(100000, 'a')).delayedBy(std::chrono::milliseconds(50)));
    server.route("GET", "/b", Response::text("bbb"));
    auto first = helperFor("a", "icon-a");
    auto second = helperFor("b", "icon-b");
    first->start();
    second->start();
    EXPECT_TRUE(first->isDownloading());
    EXPECT_TRUE(second->isDownloading());
    // Failures are counted too, so a failed download ends the wait and shows up in the next check
    // instead of as a timeout.
    ASSERT_TRUE(test::pumpUntil([&] { return recorder->finished.size() + recorder->failures.size() == 2; }));

    ASSERT_EQ(recorder->finished.size(), 2u);
    for (const auto& done : recorder->finished) {
        if (done.id == "icon-a")
            EXPECT_EQ(done.data, std::string(100000, 'a'));
        else
            EXPECT_EQ(done.data, "bbb") << done.id;
    }
    // The loop accepts any id other than "icon-a" as the second download, so this rules out one
    // download being reported twice.
    EXPECT_NE(recorder->finished[0].id, recorder->finished[1].id);
}

TEST_F(DownloadHelperTest, SharedHelperRefusesASecondDownloadWhileBusyAndCanBeCancelled)
{
    server.route("GET", "/slow", Response::text("slow body").delayedBy(std::chrono::milliseconds(100)));
    server.route("GET", "/other", Response::text("other body"));
    const auto& shared = DownloadHelper::sharedInstance();
    ASSERT_EQ(shared, DownloadHelper::sharedInstance());
    shared->setDelegate(recorder);
    // The buffer is shared by the process; clearing it makes sure that the message found below
    // comes from this test.
    ConsoleBuffer::shareSingleton().clearConsole();

    // The run loop is not pumped between the two calls, so the first download is still open when
    // the second is refused. The refusal reaches the delegate as a failure with an empty reason,
    // and its explanation goes to the console.
    DownloadHelper::download(url("slow"));
    DownloadHelper::download(url("other"));
    EXPECT_EQ(recorder->failures, std::vector<std::string>({ "" }));
    EXPECT_NE(ConsoleBuffer::shareSingleton().text().find(
                  "Error: Cannot start new download until current download finishes"),
        std::string::npos);
    ASSERT_TRUE(test::pumpUntil([&] { return !recorder->finished.empty(); }));
    EXPECT_EQ(recorder->finished[0].data, "slow body");
    // The refused download is dropped, not queued: the server has still not seen it after the
    // first one ended.
    EXPECT_EQ(server.hits("GET", "/other"), 0);

    // A cancel frees the helper for the next download; nothing of the
    // cancelled one arrives.
    DownloadHelper::download(url("slow"));
    DownloadHelper::cancel();
    EXPECT_FALSE(shared->isDownloading());
    DownloadHelper::download(url("other"));
    ASSERT_TRUE(test::pumpUntil([&] { return recorder->finished.size() == 2; }));
    EXPECT_EQ(recorder->finished[1].data, "other body");
    // The condition is never true, so the loop runs for its whole time limit and a late callback
    // of the cancelled download would have time to show up.
    platform::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(recorder->finished.size(), 2u);
    // Still only the earlier refusal: cancelling does not report a failure.
    EXPECT_EQ(recorder->failures.size(), 1u);
    // The shared helper outlives this test, so it must not go on reporting to this recorder.
    shared->setDelegate(nullptr);
}

TEST_F(DownloadHelperTest, BadAnswersDeliverNothingAndLeaveTheOldFile)
{
    struct Case {
        std::string name;
        Response answer;
        std::string reason; // "%@" stands for the address
    };
    const std::string big(5000, 'z');
    // The limit set below is 1000 bytes. The chunked case sends 900 bytes, which fit, and then
    // 4100 more, so the excess shows only while receiving. The cut-short case announces 100 bytes
    // but sends 11 and closes. A 204 counts as a failure although its status is in the success
    // range.
    const std::vector<Case> cases {
        { "not found", Response::text("missing", 404), "Invalid status 404 [%@]" },
        { "server error", Response::text("oops", 500), "Invalid status 500 [%@]" },
        { "no content", Response::empty(204), "Invalid status 204 [%@]" },
        { "announced too long", Response::text(big), "Download too large [%@]" },
        { "chunked too long", Response::text(chunked({ big.substr(0, 900), big.substr(900) })).withHeader("Transfer-Encoding", "chunked"),
            "Download too large [%@]" },
        { "cut short", Response::text("only a part").withHeader("Content-Length", "100").withHeader("Connection", "close"),
            "Failed Connection" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<Recorder>();
        const std::string target = dir.file("kept.png");
        // Written anew in each round, so every case starts with the same file to protect.
        ASSERT_TRUE(platform::Files::writeAtomically(target, "good old file"));
        server.route("GET", "/bad", c.answer);
        auto helper = helperFor("bad");
        helper->setMaxBytes(1000);
        helper->setDestinationPath(target);
        run(*helper);

        std::string reason = c.reason;
        // "Failed Connection" has no mark and stays as it is; the other reasons get the full
        // address.
        if (const auto mark = reason.find("%@"); mark != std::string::npos)
            reason.replace(mark, 2, url("bad"));
        EXPECT_EQ(recorder->failures, std::vector<std::string>({ reason }));
        EXPECT_TRUE(recorder->finished.empty());
        EXPECT_EQ(platform::Files::read(target).value_or(""), "good old file");
        EXPECT_FALSE(helper->isDownloading());
        EXPECT_TRUE(helper->data().empty());
        std::vector<std::string> leftovers;
        // Looks at the whole folder, so a partial or temporary file left beside the target would
        // be noticed.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            leftovers.push_back(entry.path().filename().string());
        EXPECT_EQ(leftovers, std::vector<std::string>({ "kept.png" }));
    }
}

TEST_F(DownloadHelperTest, CompressedAnswerThatInflatesPastTheCapFailsWithoutGrowingPastIt)
{
    constexpr std::size_t cap = DownloadHelper::kDefaultMaxBytes;
    // A run of zero bytes compresses to a small fraction of its size, so the transfer stays below
    // the cap and only the inflated body, twice the cap, goes over it.
    Response bomb = Response::text(testserver::gzipCompress(std::string(2 * cap, '\0')));
    bomb.headers.emplace_back("Content-Encoding", "gzip");
    server.route("GET", "/bomb.png", bomb);
    const std::string target = dir.file("bomb.png");
    auto helper = helperFor("bomb.png");
    helper->setDestinationPath(target);
    // The record of the largest body is kept for the process, so it is reset to measure this
    // download alone.
    platform::UrlConnection::resetLargestBodyForTesting();
    run(*helper);

    EXPECT_EQ(recorder->failures, std::vector<std::string>({ "Download too large [" + url("bomb.png") + "]" }));
    EXPECT_TRUE(recorder->finished.empty());
    // The limit has to take effect during inflation; checking the finished body would already have
    // let it grow to twice the cap.
    EXPECT_LE(platform::UrlConnection::largestBodyForTesting(), cap);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(helper->isDownloading());
}

TEST_F(DownloadHelperTest, StalledDownloadTimesOutOnTheRunLoopClock)
{
    server.route("GET", "/stall", Response::stallAfterHeaders(10));
    auto helper = helperFor("stall");
    const std::string target = dir.file("stalled");
    helper->setDestinationPath(target);
    helper->start();
    // Waiting for the first progress makes sure that the download is under way, with part of the
    // body received, before the clock is moved.
    ASSERT_TRUE(test::pumpUntil([&] { return !recorder->fractions.empty(); }));
    // Moves the run loop's clock instead of waiting. Nothing may fail after 19 seconds, and the
    // further 2 make 21, so the time limit has to lie between the two.
    platform::RunLoop::main().advance(19);
    platform::RunLoop::main().poll();
    EXPECT_TRUE(recorder->failures.empty());
    platform::RunLoop::main().advance(2);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder->done(); }));
    EXPECT_EQ(recorder->failures, std::vector<std::string>({ "Failed Connection" }));
    EXPECT_TRUE(recorder->finished.empty());
    // The part that did arrive must not appear at the target path.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DownloadHelperTest, BasicCredentialsAreNotSentOverPlainHttp)
{
    int withAuthorization = 0;
    // Counts requests that carry credentials and refuses each one, so a helper that answered the
    // challenge would show up in both counters.
    server.route("GET", "/private", [&](const testserver::Request& request) {
        if (request.header("Authorization"))
            ++withAuthorization;
        return Response::text("denied", 401).withHeader("WWW-Authenticate", "Basic realm=\"files\"");
    });
    auto helper = helperFor("private");
    helper->setUsername("user");
    helper->setPassword("secret");
    run(*helper);

    EXPECT_EQ(recorder->failures, std::vector<std::string>({ "Invalid status 401 [" + url("private") + "]" }));
    // One request means that the challenge was not answered with a second try, so the 401 ends the
    // download like any other bad status.
    EXPECT_EQ(server.hits("GET", "/private"), 1);
    EXPECT_EQ(withAuthorization, 0);
    EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("Can Auth Basic Requestes!"), std::string::npos);
}

TEST(DownloadHelperPolicy, BasicChallengeIsAnsweredOnlyOverHttpsAtTheOriginalHost)
{
    struct Case {
        const char* original;
        const char* challenge;
        bool allowed;
    };
    // Both addresses have to be https with the same host and port. The host is compared without
    // regard to case, and a missing port equals 443, so FILES.example:443 matches while port 8443
    // does not. The whole host has to match: files.example.evil only begins like the original and
    // is refused. An original that cannot be parsed is refused as well.
    const Case cases[] {
        { "https://files.example/a", "https://files.example/a", true },
        { "https://files.example/a", "https://FILES.example:443/b", true },
        { "https://files.example:8443/a", "https://files.example:8443/b", true },
        { "http://files.example/a", "http://files.example/a", false },
        { "https://files.example/a", "http://files.example/a", false },
        { "http://files.example/a", "https://files.example/a", false },
        { "https://files.example/a", "https://other.example/a", false },
        { "https://files.example/a", "https://files.example:8443/a", false },
        { "https://files.example/a", "https://files.example.evil/a", false },
        { "not a url", "https://files.example/a", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadHelper::mayAnswerBasicChallenge(c.original, c.challenge), c.allowed)
            << c.original << " -> " << c.challenge;
}

} // namespace

namespace {

class DownloadHelperHttpsTest : public ::testing::Test {
protected:
    // Members are constructed before SetUp runs, so the TLS server has already been given caFile
    // when its certificate is loaded here. The trust anchors are static state, hence the clearing
    // in TearDown.
    void SetUp() override { platform::UrlConnection::addTrustAnchorsForTesting(caFile); }
    void TearDown() override { platform::UrlConnection::clearTrustAnchorsForTesting(); }

    // Asks for Basic credentials until "user:secret" comes; "/moved" and
    // "/to-http" redirect.
    std::string answer(const std::string& head)
    {
        // The lock guards heads, which is filled here while requests come in and read by the test
        // body.
        std::lock_guard lock(mutex);
        heads.push_back(head);
        // The space after the path ends the match, so a longer path with the same beginning does
        // not count.
        if (head.starts_with("GET /moved "))
            return "HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (head.starts_with("GET /to-http "))
            return "HTTP/1.1 302 Found\r\nLocation: " + plain.baseUrl() + "file\r\nContent-Length: 0\r\n"
                   "Connection: close\r\n\r\n";
        // The length is written by hand and has to be changed together with the body, here 4 for
        // "file".
        if (head.starts_with("GET /file "))
            return "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfile";
        // Any path not handled above gets here, so "/private" needs no branch of its own. The line
        // end in the search text makes the whole header value match, not just its beginning.
        if (head.find("Authorization: Basic dXNlcjpzZWNyZXQ=\r\n") != std::string::npos)
            return "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret";
        return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"files\"\r\n"
               "Content-Length: 6\r\nConnection: close\r\n\r\ndenied";
    }

    // Returns a copy made under the lock, so the test can look through it while the server is
    // still running.
    std::vector<std::string> requestHeads()
    {
        std::lock_guard lock(mutex);
        return heads;
    }

    test::TempDir dir;
    std::string caFile { dir.file("ca.pem") };
    testserver::HttpServer plain;
    std::mutex mutex;
    std::vector<std::string> heads;
    // Declared after everything its callback uses: plain, mutex and heads exist before the first
    // request can arrive, and the server is destroyed before them. Its first argument needs
    // caFile, which in turn needs dir.
    nettest::TlsServer server { caFile, "IP:127.0.0.1", [this](const std::string& head) { return answer(head); } };
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>() };
};

TEST_F(DownloadHelperHttpsTest, BasicChallengeOverHttpsIsAnsweredOnceWithTheCredentials)
{
    auto helper = DownloadHelper::initWithUrl("https://127.0.0.1:" + std::to_string(server.port()) + "/private");
    helper->setDelegate(recorder);
    helper->setUsername("user");
    helper->setPassword("secret");
    helper->start();
    ASSERT_TRUE(test::pumpUntil([&] { return recorder->done(); }));

    ASSERT_TRUE(recorder->failures.empty()) << recorder->failures.front();
    ASSERT_EQ(recorder->finished.size(), 1u);
    EXPECT_EQ(recorder->finished[0].data, "secret");
    const auto heads = requestHeads();
    // One request without credentials and one with them. The assertion also protects the index
    // below.
    ASSERT_EQ(heads.size(), 2u);
    // Asked first without credentials; the 401's body is not data.
    EXPECT_EQ(heads[0].find("Authorization"), std::string::npos);
}

TEST_F(DownloadHelperHttpsTest, WrongCredentialsAreTriedOnceThenTheDownloadFails)
{
    const std::string address = "https://127.0.0.1:" + std::to_string(server.port()) + "/private";
    auto helper = DownloadHelper::initWithUrl(address);
    helper->setDelegate(recorder);
    helper->setUsername("user");
    helper->setPassword("wrong");
    helper->start();
    ASSERT_TRUE(test::pumpUntil([&] { return recorder->done(); }));

    EXPECT_EQ(recorder->failures, std::vector<std::string>({ "Invalid status 401 [" + address + "]" }));
    EXPECT_TRUE(recorder->finished.empty());
    // The wrong credentials are sent once; the second 401 ends the download instead of starting
    // another round.
    EXPECT_EQ(requestHeads().size(), 2u);
}

TEST_F(DownloadHelperHttpsTest, RedirectIsFollowedOnTheSameHostButNeverToHttp)
{
    // The plain server would answer this path, so the count of 0 requests at the end shows that
    // the redirect was refused and not that a route was lacking.
    plain.route("GET", "/file", Response::text("plain"));
    const std::string base = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    struct Case {
        const char* path;
        std::string failure; // empty: the download completes with "file"
    };
    // "moved" points to a path on the same TLS server and is followed. "to-http" points to the
    // plain server; it is not followed, so the 302 itself becomes the final status and is reported
    // as invalid.
    for (const Case& c : { Case { "moved", "" }, Case { "to-http", "Invalid status 302 [" + base + "to-http]" } }) {
        SCOPED_TRACE(c.path);
        recorder = std::make_shared<Recorder>();
        auto helper = DownloadHelper::initWithUrl(base + c.path);
        helper->setDelegate(recorder);
        helper->start();
        ASSERT_TRUE(test::pumpUntil([&] { return recorder->done(); }));
        if (c.failure.empty()) {
            ASSERT_EQ(recorder->finished.size(), 1u);
            EXPECT_EQ(recorder->finished[0].data, "file");
        } else {
            EXPECT_EQ(recorder->failures, std::vector<std::string>({ c.failure }));
        }
    }
    EXPECT_EQ(plain.requestCount(), 0u);
}

} // namespace
