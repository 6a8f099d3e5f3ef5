// The page's process: what ends it, what it holds, and what of its requests
// may go out.

#include "platform/ui/PageHost.h"
#include "platform/ui/WebView.h"

#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"
#include "platform/net/UrlConnection.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ui::PageHost;
using Clock = std::chrono::steady_clock;

// The tests on this address start no server. The one request made under it is taken from the host
// with takeRequests and answered by hand through deliver.
constexpr const char* kAddress = "http://127.0.0.1:8080/notice/detail.html?id=1";

// A process that has died but has not been waited for still has its /proc entry, so the entry
// going away shows that the process was reaped and not merely killed.
bool reapedBy(int pid, Clock::time_point until)
{
    const std::string path = "/proc/" + std::to_string(pid);
    while (access(path.c_str(), F_OK) == 0) {
        // Existence is checked before the clock, so a process already gone counts as reaped even
        // when `until` has passed.
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Processor time of this process and of its children it reaped.
Clock::duration processorTime()
{
    // User and system time are added for one of the two groups. RUSAGE_CHILDREN covers a child
    // only once it has been waited for, so a page's time shows up here after its process is
    // reaped.
    auto add = [](int who) {
        rusage usage {};
        getrusage(who, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    return std::chrono::duration_cast<Clock::duration>(add(RUSAGE_SELF) + add(RUSAGE_CHILDREN));
}

// A folder that cannot be opened gives an empty set, the same as an empty folder. Skipping names
// that begin with a dot drops "." and "..".
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The processes this one started and has not reaped.
std::set<std::string> childProcesses()
{
    std::set<std::string> children;
    // The kernel lists children under the thread that started them, so the lists of all threads
    // are joined. Reading the main thread's list alone would miss a process started from another
    // thread.
    for (const std::string& task : entriesOf("/proc/self/task")) {
        std::ifstream file("/proc/self/task/" + task + "/children");
        std::string pid;
        while (file >> pid)
            children.insert(pid);
    }
    return children;
}

class PageProcessTest : public testing::Test {
public:
    // A subclass with its own SetUp has to call this one, since TearDown ends the capture in any
    // case.
    void SetUp() override { platform::SystemLog::beginCapture(); }
    void TearDown() override { platform::SystemLog::endCapture(); }
};

TEST_F(PageProcessTest, ARunawayPageIsEndedAtItsDeadlineWhateverItRuns)
{
    // The three ways a script gets to run: inside runPageScripts, in the onload handler that
    // deliver sets off, or directly through evaluate.
    enum class Where { AtLoad, InAnswer, InEvaluate };
    struct Case {
        const char* name;
        std::string script;
        Where where;
    };
    // Natives the engine's own check never interrupts, and scripts that
    // carry on past what the engine throws at them.
    const std::string backtracking = "var s = new Array(13).join(new Array(26).join('a') + 'c');"
                                     "s.replace(/(a+)+b|c/g, '');";
    // The backtracking text is 12 groups of 25 letters a, each closed by a c. With no b anywhere,
    // (a+)+ tries the ways to split a run before it gives up, and the c alternative then lets the
    // search go on to the next group.
    const Case cases[] = {
        { "a loop", "while (true) {}", Where::AtLoad },
        { "a regular expression", backtracking, Where::AtLoad },
        { "another regular expression", "/(a+)+b/.test(new Array(60).join('a'));", Where::AtLoad },
        { "join over an array-like", "[].join.call({ length: 2e8 }, '');", Where::AtLoad },
        { "indexOf over an array-like", "Array.prototype.indexOf.call({ length: 2e8 }, 1);", Where::AtLoad },
        { "a sort", "var a = []; for (var i = 0; i < 300000; i++) a.push((i * 7919) % 300007); a.sort();",
            Where::AtLoad },
        { "allocating past the cap and going on",
            "for (;;) { try { var parts = []; for (;;) parts.push(new Array(100000).join('x') + parts.length); }"
            " catch (e) {} }",
            Where::AtLoad },
        { "a regular expression in an answer's handler", backtracking, Where::InAnswer },
        { "a regular expression in the screen's call", backtracking, Where::InEvaluate },
    };
    PageHost::Limits limits;
    limits.deadline = std::chrono::seconds(1);
    const auto margin = std::chrono::milliseconds(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html
            = "<p>页</p>" + (c.where == Where::AtLoad ? "<script>" + c.script + "</script>" : std::string());
        PageHost host(html, kAddress, limits);
        int request = 0;
        if (c.where == Where::InAnswer) {
            // Without a third argument open() makes an asynchronous request, so evaluate returns
            // 'asked' before any answer exists. The costly script lies in the handler and does not
            // run until deliver is called.
            ASSERT_EQ(host.evaluate("var r = new XMLHttpRequest(); r.onload = function () {" + c.script
                          + "}; r.open('GET', 'answer.json'); r.send(); 'asked'"),
                "asked");
            const auto requests = host.takeRequests();
            ASSERT_EQ(requests.size(), 1u);
            request = requests[0].id;
        }
        // The process number is read while the page is still alive; the checks below need it after
        // the process is gone.
        const int pid = host.processId();
        ASSERT_GT(pid, 0);
        const Clock::duration cpuBefore = processorTime();
        const Clock::time_point start = Clock::now();
        switch (c.where) {
        case Where::AtLoad:
            host.runPageScripts();
            break;
        case Where::InAnswer:
            host.deliver(request, 200, "{}");
            break;
        case Where::InEvaluate:
            EXPECT_EQ(host.evaluate(c.script), "");
            break;
        }
        EXPECT_LE(Clock::now() - start, limits.deadline + margin) << "the main thread waited";
        // The limit counts from `start`, so time spent inside the call above is not granted twice:
        // the process must be gone 1.5 seconds after the script was set off.
        EXPECT_TRUE(reapedBy(pid, start + limits.deadline + margin));
        // This has to follow reapedBy, because the page's processor time is counted among the
        // children only after the reaping. The bound is 1 + 1 = 2 seconds for host and page
        // together.
        EXPECT_LE(processorTime() - cpuBefore, limits.deadline + std::chrono::seconds(1));
        if (!test::pumpUntil([&] { return host.isStopped(); }, 2)) {
            // A fatal assertion would leave the test at the first bad case; recording the failure
            // and continuing lets the remaining scripts run.
            ADD_FAILURE() << "the page was not stopped";
            continue;
        }
        // An ended page answers scripts with an empty string, while the text it last showed stays
        // readable from the host.
        EXPECT_EQ(host.evaluate("1"), "");
        EXPECT_EQ(host.shownText(), "页");
    }
}

TEST_F(PageProcessTest, AFaultInThePageEndsThePageAndTheApplicationGoesOn)
{
    PageHost host("<p>页</p>", kAddress);
    // The new text must have reached the host by the time this returns or soon after, as it is
    // read below when the process no longer exists.
    EXPECT_EQ(host.evaluate("document.body.textContent = '改过'; 1"), "1");
    const int pid = host.processId();
    ASSERT_GT(pid, 0);
    // The signal is sent from outside, which ends the page as a bad memory access of its own
    // would.
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return host.isStopped(); }, 10));
    EXPECT_EQ(host.evaluate("2"), "");
    EXPECT_EQ(host.shownText(), "改过");
    EXPECT_TRUE(reapedBy(pid, Clock::now() + std::chrono::seconds(5)));
    PageHost next("<p>下一页</p>", kAddress);
    EXPECT_EQ(next.evaluate("1 + 1"), "2");
    EXPECT_EQ(next.shownText(), "下一页");
}

TEST_F(PageProcessTest, ATextThatIsNotUtf8ReachesTheHostMadeValidAndThePageGoesOn)
{
    PageHost host("<p>页</p>", kAddress);
    // A lone surrogate comes out of the engine as bytes that are not UTF-8.
    EXPECT_EQ(host.evaluate("document.body.textContent = 'a\\uD800b'; document.title"), "");
    // U+D800 takes three bytes, ED A0 80, and each invalid byte becomes one question mark, hence
    // three of them between a and b.
    EXPECT_EQ(host.shownText(), "a???b");
    // The same repair applies to a script's result, not just to the shown text.
    EXPECT_EQ(host.evaluate("'\\uDC00'"), "???");
    EXPECT_FALSE(host.isStopped());
}

TEST_F(PageProcessTest, ThePageProcessHoldsNoDescriptorOfTheApplication)
{
    // Past the channel's number, and without close-on-exec.
    const int raw = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(raw, 0);
    // F_DUPFD picks the lowest free number from 10 up and leaves close-on-exec off on the copy, so
    // a started program would inherit it unless it is closed on the way.
    const int open = fcntl(raw, F_DUPFD, 10);
    ::close(raw);
    ASSERT_GE(open, 10);
    {
        // The second surely starts after the descriptor was opened.
        PageHost first("<p>一</p>", kAddress);
        PageHost second("<p>二</p>", kAddress);
        for (const PageHost* host : { &first, &second }) {
            ASSERT_GT(host->processId(), 0);
            const auto descriptors = entriesOf("/proc/" + std::to_string(host->processId()) + "/fd");
            // The standard streams and the channel, and nothing more. Comparing the whole set also
            // catches descriptors other than the one opened above.
            EXPECT_EQ(descriptors, (std::set<std::string> { "0", "1", "2", "3" }));
            EXPECT_EQ(descriptors.count(std::to_string(open)), 0u);
        }
    }
    ::close(open);
}

TEST_F(PageProcessTest, AHundredPagesKeepOneProcessAnOpenPageAndOneSpare)
{
    std::deque<std::unique_ptr<PageHost>> open;
    for (int i = 0; i < 100; ++i) {
        open.push_back(std::make_unique<PageHost>("<p>" + std::to_string(i) + "</p>", kAddress));
        EXPECT_EQ(open.back()->shownText(), std::to_string(i));
        // The oldest page goes once a fourth is added, so at most three stay open and the bound
        // below settles at 3 + 1 = 4 processes.
        if (open.size() > 3)
            open.pop_front();
        EXPECT_LE(PageHost::liveProcesses(), int(open.size()) + 1);
    }
    EXPECT_EQ(open.back()->evaluate("6 * 7"), "42");
    open.clear();
    // The spare starts once the pages have been quiet for a moment.
    ASSERT_TRUE(test::pumpUntil([] {
        return PageHost::processesToReap() == 0 && PageHost::waitingRequests() == 0 && PageHost::spareReady();
    }, 30));
    EXPECT_EQ(PageHost::liveProcesses(), 1) << "the spare";
    // The kernel's list is compared as well, so a child that the host's own count has lost would
    // still be noticed.
    EXPECT_EQ(childProcesses().size(), 1u);
    EXPECT_EQ(test::threadsNamed("page host").size(), 1u);
    EXPECT_TRUE(test::threadsNamed("page request").empty());
}

// A ready spare has built its engine before its page came: the page still
// runs under its own address and its own heap limit.
TEST_F(PageProcessTest, APageOnAReadySpareRunsUnderItsOwnAddressAndHeapLimit)
{
    struct Case {
        // The heap cap, and what the script in the loop below must return under it; an empty text
        // means the string could not be built.
        std::size_t engineBytes;
        const char* fourMegabyteText;
    };
    const Case cases[] = {
        { PageHost::defaultLimits().engineBytes, "4194304" },
        { 2 * 1024 * 1024, "" },
    };
    // The host keeps a spare once it has shown a page.
    PageHost("<p>第一页</p>", kAddress).shownText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineBytes);
        // Each pass waits for a spare anew, so that the second case also begins with one ready.
        ASSERT_TRUE(test::pumpUntil([] { return PageHost::spareReady(); }, 30));
        PageHost::Limits limits = PageHost::defaultLimits();
        limits.engineBytes = c.engineBytes;
        PageHost host("<p>页</p>", kAddress, limits);
        EXPECT_EQ(host.evaluate("location.href"), kAddress);
        // The string doubles from 1 to 4194304 characters in 22 steps. That fits the default cap
        // but not one of 2 MiB, where the script fails and evaluate returns an empty string.
        EXPECT_EQ(host.evaluate("var s = 'x'; while (s.length < 4194304) s += s; s.length"), c.fourMegabyteText);
    }
}

// Against a loopback server.
class PageRequestTest : public PageProcessTest {
public:
    void SetUp() override
    {
        PageProcessTest::SetUp();
        // The server answers over real sockets, so the loop has to go by real time.
        platform::RunLoop::main().useRealClock();
        page = server.baseUrl() + "notice/detail.html";
    }

    // The fixture is built anew for each test, so the requests counted here belong to one test
    // alone.
    testserver::HttpServer server;
    std::string page;
};

TEST_F(PageRequestTest, ARequestThatFailsTheChecksNeverReachesTheServer)
{
    struct Case {
        const char* method;
        const char* type;
    };
    // The doubled backslashes leave \r and \n as escapes in the script, and the engine turns them
    // into real line breaks. Sent as they are, they would begin a further header line.
    const Case refused[] = {
        { "POST", "text/plain\\r\\nX-Injected: 1" },
        { "POST", "text/plain\\nX-Injected: 1" },
        { "DELETE", "" },
        { "PUT", "" },
        { "GE T", "" },
    };
    auto web = std::make_shared<ui::WebView>(ui::Rect { 0, 0, 320, 400 });
    web->loadHTMLString("<p>页</p>", page);
    ASSERT_TRUE(test::pumpUntil([&] { return web->pageHost() && !web->isLoading(); }, 10));
    int path = 0;
    // The page writes the fields its own send passes on.
    auto send = [&](const Case& c, bool waits) {
        const std::string at = "/x" + std::to_string(++path);
        // The route takes any method, so a refused request that got out after all would be
        // answered and counted.
        server.route("*", at, testserver::Response::text("ok"));
        return web->stringByEvaluatingJavaScriptFromString("var r = new XMLHttpRequest(); r.open('POST', '" + at
            + "', " + (waits ? "false" : "true") + "); r._method = '" + c.method + "'; r._type = '" + c.type
            + "'; r.send('body'); r.status");
    };
    for (const bool waits : { false, true }) {
        for (const Case& c : refused) {
            SCOPED_TRACE(std::string(c.method) + " " + c.type + (waits ? " (waits)" : ""));
            // An asynchronous request has status 0 right after send whether or not it was refused.
            // For those cases the proof is the server's count at the end.
            EXPECT_EQ(send(c, waits), "0");
        }
    }
    EXPECT_EQ(send({ "POST", "application/json" }, true), "200");
    EXPECT_EQ(send({ "POST", "application/json" }, false), "0") << "not answered yet";
    // Waiting for at least two, not exactly two, lets a surplus request end the wait and fail the
    // exact count below.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount() >= 2 && web->requestsUnderWay() == 0; }, 10));
    EXPECT_EQ(server.requestCount(), 2u);
    // Ten refused sends used /x1 to /x10, so the two accepted ones are /x11, which waited, and
    // /x12, which did not.
    EXPECT_EQ(server.hits("POST", "/x" + std::to_string(path)), 1);
    EXPECT_EQ(server.hits("POST", "/x" + std::to_string(path - 1)), 1);
}

TEST_F(PageRequestTest, APageWaitingAtLoadOnASlowRequestLeavesTheMainLoopRunning)
{
    // Ten seconds outlast the waits below, so the page is still inside send() while the checks
    // run.
    server.route("GET", "/slow", testserver::Response::text("late").delayedBy(std::chrono::seconds(10)));
    PageHost host("<p>页</p><script>var r = new XMLHttpRequest(); r.open('GET', '/slow', false); r.send();"
                  "document.body.textContent = r.responseText;</script>",
        page);
    const Clock::time_point start = Clock::now();
    host.runPageScripts();
    bool ran = false;
    platform::RunLoop::main().post([&] { ran = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return ran; }, 5));
    // The time is taken from before runPageScripts, so it covers both that call and the wait for
    // the posted task.
    EXPECT_LE(Clock::now() - start, std::chrono::milliseconds(100));
    // The request is really under way meanwhile.
    EXPECT_TRUE(server.waitForHits("GET", "/slow", 1, 5));
    // The script replaces the text after send() returns, so the old text shows that the page is
    // still waiting.
    EXPECT_EQ(host.shownText(), "页");
    EXPECT_FALSE(host.isStopped());
}

} // namespace
