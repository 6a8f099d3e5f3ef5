/*
 * Runs a PictureFetchQueue against loopback servers through Site, a small client with one picture
 * an entry. want() adds an address, the head is fetched and its answer checked on a worker, and
 * only then is the head popped and the next fetch started; a failed or refused fetch pops it too.
 * Site records the outcomes, which the tests compare with the requests the server saw. Fetch
 * counts and pauses outlive a queue, so the fixture clears them.
 */
#include "app/shell/PictureFetchQueue.h"

#include "tests/app/download/DripServer.h"
#include "tests/app/download/HostilePictures.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testserver::Response;

// Only the head of an answer: the caller sends the body and may stop short of the `length`
// promised here.
std::string headOfLength(std::size_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// A site of one picture an entry, as the screens use the queue: what it
// fetched, what came back checked, and what it saw while a check was on.
class Site : public std::enable_shared_from_this<Site> {
public:
    explicit Site(const testserver::HttpServer& server) : m_server(server) { }

    // add() returns true only when the entry went into an empty queue, so only then must the
    // caller start a fetch. Otherwise nextLater() reaches the entry once those before it are done.
    void want(const std::string& address)
    {
        if (queue.add(address))
            downLoadImage();
    }

    // Starts the head's fetch unless one is under way; nextLater() leads back here after an entry
    // is done. A refused head makes no request, so no answer will move the queue on. It has to be
    // popped here and the next one asked for, or the entries behind it would wait for good.
    void downLoadImage()
    {
        if (queue.empty() || queue.busy())
            return;
        if (!queue.fetch(shared_from_this(), queue.head())) {
            refused.push_back(queue.head());
            queue.pop();
            queue.nextLater(shared_from_this());
        }
    }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data)
    {
        if (!queue.fetching(helper))
            return;
        // The address is copied and the site held weakly because the check answers on a later
        // pass, when the site may be gone; a pending check does not keep it alive.
        const std::string address = queue.head();
        std::weak_ptr<Site> weak = weak_from_this();
        queue.check(data, "test picture",
                    [weak, address](const picturecheck::Checked& checked, const platform::Data&) {
                        if (auto self = weak.lock())
                            self->pictureChecked(address, checked.decodes());
                    },
                    gfx::ImageKind::Small);
    }

    // Runs when a check ends, and first tests that the queue held still meanwhile. The server
    // should have seen one request for each entry checked or failed, plus this one: 0 + 0 + 1 = 1
    // for the first picture. The sum fits only while the fetches all go to m_server, so
    // `misordered` tells nothing in a test that also uses a DripServer.
    void pictureChecked(const std::string& address, bool decodes)
    {
        // Still the head, still busy, and nothing else asked for meanwhile.
        if (queue.empty() || queue.head() != address || !queue.busy() || requestsSoFar() != checked.size() + failed.size() + 1)
            misordered.push_back(address);
        downLoadImage(); // must start nothing while the check is on
        // checked() pops the head and ends the busy state, so it comes before nextLater(); a queue
        // still busy would start nothing.
        queue.checked(address);
        queue.nextLater(shared_from_this());
        checked.push_back(address + (decodes ? " decodes" : " not a picture"));
    }

    void dataDownloadFailed(DownloadHelper& helper, const std::string&)
    {
        if (!queue.fetching(helper))
            return;
        // The address is noted while it is still the head. fetchFailed() has to hear of the
        // failure too, since that is what makes the address rest.
        failed.push_back(queue.head());
        queue.fetchFailed(helper);
        queue.pop();
        queue.nextLater(shared_from_this());
    }

    std::size_t requestsSoFar() const { return m_server.requestCount(); }

    PictureFetchQueue<std::string> queue;
    std::vector<std::string> checked;
    std::vector<std::string> failed;
    std::vector<std::string> refused;
    std::vector<std::string> misordered;

private:
    const testserver::HttpServer& m_server;
};

class PictureFetchQueueTest : public testing::Test {
protected:
    void SetUp() override { picturecheck::forgetFetches(); }
    void TearDown() override { picturecheck::forgetFetches(); }

    std::string serve(const std::string& name, Response response)
    {
        server.route("GET", "/" + name, std::move(response));
        return address(name);
    }
    std::string address(const std::string& name) const { return server.baseUrl() + name; }

    std::vector<std::string> fetchedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : server.requests())
            paths.push_back(request.path);
        return paths;
    }

    // Also true before anything is wanted. want() starts the first fetch inside the call, so
    // waiting on this right after it does not end too early.
    bool drained(const Site& site) const { return site.queue.empty() && !site.queue.busy(); }

    testserver::HttpServer server;
};

TEST_F(PictureFetchQueueTest, AnEntryGoesRightBehindTheHeadAndIsQueuedOnce)
{
    PictureFetchQueue<std::string> queue;
    EXPECT_TRUE(queue.add("a")); // the caller starts it
    EXPECT_FALSE(queue.add("b"));
    EXPECT_FALSE(queue.add("c"));
    EXPECT_FALSE(queue.add("b"));
    EXPECT_FALSE(queue.add("a"));
    // A new entry goes to the second place: a, then a b, then a c b. The repeated b and a neither
    // double nor move an entry.
    EXPECT_EQ(queue.entries(), (std::deque<std::string> { "a", "c", "b" }));
    // Several at once keep their order behind the head.
    EXPECT_FALSE(queue.add(std::vector<std::string> { "x", "c", "y" }));
    EXPECT_EQ(queue.entries(), (std::deque<std::string> { "a", "x", "y", "c", "b" }));
    EXPECT_FALSE(queue.busy());

    PictureFetchQueue<std::string> fresh;
    EXPECT_TRUE(fresh.add(std::vector<std::string> { "p", "q", "p" }));
    EXPECT_EQ(fresh.entries(), (std::deque<std::string> { "p", "q" }));
    EXPECT_FALSE(fresh.add(std::vector<std::string> {}));
    PictureFetchQueue<std::string> none;
    EXPECT_FALSE(none.add(std::vector<std::string> {})); // nothing to start
}

TEST_F(PictureFetchQueueTest, OneFetchAtATimeAndTheHeadStaysQueuedWhileItIsChecked)
{
    const std::string a = serve("a.png", Response::text(hostile::taggedPng("A")));
    const std::string b = serve("b.png", Response::text(hostile::notAPicture()));
    const std::string c = serve("c.png", Response::text(hostile::taggedPng("C")));
    auto site = std::make_shared<Site>(server);
    site->want(a);
    EXPECT_TRUE(site->queue.busy());
    site->want(c);
    site->want(b); // right behind the one under way
    site->want(c); // queued already
    ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));

    // The queue went a, then a c, then a b c, so b overtakes c although it was wanted later.
    EXPECT_EQ(fetchedPaths(), (std::vector<std::string> { "/a.png", "/b.png", "/c.png" }));
    EXPECT_EQ(site->checked, (std::vector<std::string> { a + " decodes", b + " not a picture", c + " decodes" }));
    EXPECT_TRUE(site->misordered.empty()) << site->misordered.front();
    EXPECT_TRUE(site->failed.empty());
    // Answers that arrived count against the address's cap.
    EXPECT_EQ(picturecheck::fetchesOf(b), 1);
}

TEST_F(PictureFetchQueueTest, AFailedOrRefusedFetchLetsTheNextStartAndTheFailedAddressRests)
{
    const std::string lost = serve("lost.png", Response::empty(503));
    const std::string spent = serve("spent.png", Response::text(hostile::taggedPng("S")));
    const std::string good = serve("good.png", Response::text(hostile::taggedPng("G")));
    for (int fetch = 0; fetch < picturecheck::kMaxFetchesPerAddress; ++fetch)
        ASSERT_TRUE(picturecheck::beginFetch(spent));
    auto site = std::make_shared<Site>(server);
    site->want(lost);
    site->want(good);
    // Goes in ahead of good.png, so the order is lost, spent, good, and the good fetch has to get
    // past both a failure and a refusal.
    site->want(spent);
    ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));

    EXPECT_EQ(site->failed, std::vector<std::string> { lost });
    EXPECT_EQ(site->refused, std::vector<std::string> { spent });
    EXPECT_EQ(site->checked, std::vector<std::string> { good + " decodes" });
    EXPECT_EQ(fetchedPaths(), (std::vector<std::string> { "/lost.png", "/good.png" }));
    // The failure did not count, but the address rests.
    EXPECT_EQ(picturecheck::fetchesOf(lost), 0);
    EXPECT_FALSE(picturecheck::mayFetch(lost));
    site->want(lost);
    ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));
    EXPECT_EQ(site->refused, (std::vector<std::string> { spent, lost }));
    EXPECT_EQ(server.hits("GET", "/lost.png"), 1);
}

TEST_F(PictureFetchQueueTest, AnAnswerTooLargeCountsAgainstTheCap)
{
    // One byte over the default limit. An answer did arrive, so unlike the 503 above this failure
    // counts.
    const std::string huge = serve("huge.png", Response::text(std::string(DownloadHelper::kDefaultMaxBytes + 1, 'x')));
    platform::RunLoop& loop = platform::RunLoop::main();
    auto site = std::make_shared<Site>(server);
    // Each answer fails, the address rests, and the cap ends its fetches.
    for (int fetch = 1; fetch <= picturecheck::kMaxFetchesPerAddress; ++fetch) {
        SCOPED_TRACE(fetch);
        site->want(huge);
        ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));
        EXPECT_EQ(site->failed.size(), std::size_t(fetch));
        EXPECT_EQ(picturecheck::fetchesOf(huge), fetch);
        EXPECT_FALSE(picturecheck::mayFetch(huge));
        // Ends the rest. Between rounds the pause alone refuses the address; after the last round
        // only the cap is left to do so.
        loop.advance(picturecheck::kPauseAfterFailedFetch);
    }
    EXPECT_FALSE(picturecheck::mayFetch(huge));
    site->want(huge);
    ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));
    EXPECT_EQ(site->refused, std::vector<std::string> { huge });
    EXPECT_EQ(server.hits("GET", "/huge.png"), picturecheck::kMaxFetchesPerAddress);
}

TEST_F(PictureFetchQueueTest, ACheckEndingForAnEntryNoLongerAtTheHeadPopsNothing)
{
    PictureFetchQueue<std::string> queue;
    queue.add("a");
    queue.add("b");
    // endCheck() ends a check without popping and checked() pops as well, but both act only when
    // the entry named is the head.
    EXPECT_FALSE(queue.endCheck("b"));
    queue.checked("b");
    EXPECT_EQ(queue.entries(), (std::deque<std::string> { "a", "b" }));
    EXPECT_TRUE(queue.endCheck("a")); // a site of several pictures an entry keeps it
    EXPECT_EQ(queue.entries().size(), 2u);
    queue.checked("a");
    EXPECT_EQ(queue.entries(), std::deque<std::string> { "b" });
}

TEST_F(PictureFetchQueueTest, ATrickleOrAnEndlessBodyEndsOnTheRunLoopClockAndTheNextArrives)
{
    struct Case {
        const char* name;
        std::size_t chunk;  // sent every kStep seconds, each time before the clock moves
        double stillGoingAt; // virtual seconds
        double failedBy;
    };
    constexpr double kStep = 5;
    // 100 bytes each 5 s is far below 1 KiB/s but never idle for 20 s; 8 KiB
    // each 5 s is above it, but the body is not done in a minute.
    for (const Case& c : { Case { "trickle", 100, 15, 20 }, Case { "steady", 8192, 55, 60 } }) {
        SCOPED_TRACE(c.name);
        picturecheck::forgetFetches();
        // The largest body seen is kept for the process, so an earlier case's bytes could satisfy
        // the wait below.
        platform::UrlConnection::resetLargestBodyForTesting();
        test::DripServer drip;
        const std::string slow = drip.url("/slow.png");
        const std::string next = serve(std::string("next-") + c.name + ".png", Response::text(hostile::taggedPng("N")));
        auto site = std::make_shared<Site>(server);
        site->want(slow);
        site->want(next);
        ASSERT_TRUE(test::pumpUntil([&] { return drip.asked(); }));
        // Promises 4 MiB. The steady case sends 12 x 8192 = 98,304 bytes in its minute, so the
        // body cannot finish first.
        drip.send(headOfLength(4u << 20));
        std::size_t sent = 0;
        double elapsed = 0;
        while (site->failed.empty() && elapsed < c.failedBy) {
            drip.send(std::string(c.chunk, 'x'));
            sent += c.chunk;
            // Arrived before the clock moves on, however loaded the machine.
            ASSERT_TRUE(test::pumpUntil([&] { return platform::UrlConnection::largestBodyForTesting() >= sent; }));
            // `elapsed` is the time at which this chunk was sent. For the trickle the checks fall
            // at 0, 5, 10 and 15 s, and the step to 20 s must bring the failure.
            if (elapsed <= c.stillGoingAt) {
                EXPECT_TRUE(site->failed.empty()) << elapsed;
            }
            platform::RunLoop::main().advance(kStep);
            elapsed += kStep;
            // Delivers what the clock step set off, so the loop condition sees a failure before
            // another chunk is sent.
            platform::RunLoop::main().poll();
        }
        if (!test::pumpUntil([&] { return drained(*site); }, 10)) {
            ADD_FAILURE() << "still fetching after " << elapsed << " s";
            continue;
        }
        EXPECT_EQ(site->failed, std::vector<std::string> { slow });
        EXPECT_GT(elapsed, c.stillGoingAt);
        EXPECT_EQ(site->checked, std::vector<std::string> { next + " decodes" });
    }
}

TEST_F(PictureFetchQueueTest, ABodyCutAfterMoreThanAMebibyteCountsAndARefusedConnectionDoesNot)
{
    struct Case {
        const char* name;
        std::size_t bytes; // of a 3 MiB answer, then the connection closes; none: refused
        int counted;
    };
    // 2u << 20 is 2,097,152 bytes, above the amount at which a cut body counts; 1u << 19 is
    // 524,288, below it.
    for (const Case& c : { Case { "cut at 2 MiB", 2u << 20, 1 }, Case { "cut at half a MiB", 1u << 19, 0 },
                           Case { "refused", 0, 0 } }) {
        SCOPED_TRACE(c.name);
        picturecheck::forgetFetches();
        std::string address;
        auto site = std::make_shared<Site>(server);
        if (c.bytes == 0) {
            std::uint16_t closed = 0;
            {
                asio::io_context context;
                asio::ip::tcp::acceptor probe(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
                // The kernel picks a free port, and leaving the block closes the acceptor, so
                // nothing listens there when the site connects.
                closed = probe.local_endpoint().port();
            }
            address = "http://127.0.0.1:" + std::to_string(closed) + "/gone.png";
            site->want(address);
        } else {
            test::DripServer drip;
            address = drip.url("/cut.png");
            site->want(address);
            ASSERT_TRUE(test::pumpUntil([&] { return drip.asked(); }));
            const std::string head = headOfLength(3u << 20);
            drip.send(head);
            drip.send(std::string(c.bytes, 'x'));
            // close() would abort writes still queued, so the bytes have to be with the kernel
            // first; `written` includes the head.
            ASSERT_TRUE(test::pumpUntil([&] { return drip.written == head.size() + c.bytes; }));
            drip.close();
            // Waits while the server object still lives, so the failure comes from close() and not
            // from its destructor.
            ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));
        }
        ASSERT_TRUE(test::pumpUntil([&] { return drained(*site); }));
        EXPECT_EQ(site->failed, std::vector<std::string> { address });
        EXPECT_EQ(picturecheck::fetchesOf(address), c.counted);
    }
}

} // namespace
