#include "platform/ui/PageHost.h"

#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"
#include "platform/net/UrlConnection.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ui::PageHost;

constexpr const char* kPage = "http://127.0.0.1:8080/notice/detail.html?id=1&token=abc";

// Whether /proc/<pid> is gone (the process reaped) within `limit`.
bool processGoneWithin(int pid, std::chrono::steady_clock::duration limit)
{
    const std::string path = "/proc/" + std::to_string(pid);
    const auto start = std::chrono::steady_clock::now();
    while (access(path.c_str(), F_OK) == 0) {
        if (std::chrono::steady_clock::now() - start > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PageHostTest : public testing::Test {
public:
    void SetUp() override { platform::SystemLog::beginCapture(); }
    void TearDown() override { platform::SystemLog::endCapture(); }

    static std::vector<std::string> logged() { return platform::SystemLog::captured(); }
};

TEST_F(PageHostTest, AnswersAResultAsTextAndEmptyForNothingOrAnError)
{
    PageHost host("<p>页</p>", kPage);
    struct Case {
        const char* script;
        const char* answer;
        bool logs;
    };
    const Case cases[] = {
        { "1 + 1", "2", false },
        { "'文字'", "文字", false },
        { "var x = 3; x * 2", "6", false },
        { "true", "true", false },
        { "undefined", "", false },
        { "null", "", false },
        { "throw new Error('broken')", "", true },
        { "nothing.here()", "", true },
        // What the host does not have.
        { "document.write('x')", "", true },
        { "alert('x')", "", true },
        { "function (", "", true },
        { "location.href", kPage, false },
        { "decodeURIComponent('%E6%94%B6') + encodeURIComponent('到 ')", "收%E5%88%B0%20", false },
        { "window === this && typeof XMLHttpRequest", "function", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::size_t before = logged().size();
        EXPECT_EQ(host.evaluate(c.script), c.answer);
        EXPECT_EQ(logged().size() - before, c.logs ? 1u : 0u);
    }
    EXPECT_FALSE(host.isStopped());
    // The log keeps the token of an address out.
    host.evaluate("throw new Error(location.href)");
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged().back().find("abc"), std::string::npos) << logged().back();
    EXPECT_NE(logged().back().find("token=***"), std::string::npos) << logged().back();
}

TEST_F(PageHostTest, ThePageScriptsRunInOrderAndChangeWhatThePageShows)
{
    PageHost host("<html><head><title>公告</title><script>var order = ['head'];</script></head><body>"
                  "<p id='text'>正文</p><script>order.push('body'); broken(); order.push('never');</script>"
                  "<script>order.push('last');"
                  "var p = document.createElement('p'); p.textContent = '脚本加的'; document.body.appendChild(p);"
                  "document.getElementById('text').innerHTML = '<b>改过的</b>正文';</script></body></html>",
                  kPage);
    EXPECT_EQ(host.shownText(), "正文");
    host.runPageScripts();
    EXPECT_EQ(host.evaluate("order.join(',')"), "head,body,last");
    EXPECT_EQ(host.shownText(), "改过的正文\n脚本加的");
    EXPECT_EQ(host.title(), "公告");
    EXPECT_EQ(host.evaluate("document.title + document.body.tagName"), "公告BODY");
    EXPECT_EQ(host.evaluate("document.getElementById('text') === document.getElementById('text')"), "true");
    EXPECT_EQ(host.evaluate("document.getElementById('none')"), "");
    EXPECT_EQ(host.evaluate("var q = document.getElementById('text'); q.style.color = 'red'; q.id"), "text");
    EXPECT_EQ(host.evaluate("document.body.appendChild(document.body)"), "") << "a node cannot go under itself";
    EXPECT_EQ(host.evaluate("document.body.appendChild({})"), "");
}

TEST_F(PageHostTest, RequestsAreCollectedCheckedForTheirOriginAndAnsweredLater)
{
    PageHost host("<div id='out'></div>", kPage);
    host.evaluate("var seen = [];"
                  "function ask(method, url, body) {"
                  "  var r = new XMLHttpRequest();"
                  "  r.onreadystatechange = function () { seen.push(url + ':' + this.readyState); };"
                  "  r.onload = function () {"
                  "    var p = document.createElement('p'); p.textContent = this.status + ' ' + this.responseText;"
                  "    document.getElementById('out').appendChild(p); };"
                  "  r.onerror = function () { seen.push(url + ':error'); };"
                  "  r.open(method, url);"
                  "  if (body) r.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');"
                  "  r.send(body);"
                  "}");
    EXPECT_EQ(host.evaluate("ask('POST', 'reply.json', 'a=1&b=%E4'); ask('GET', 'http://127.0.0.1:9090/x', null); 1"),
              "1");
    auto requests = host.takeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].url, "http://127.0.0.1:8080/notice/reply.json");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, "a=1&b=%E4");
    EXPECT_TRUE(requests[0].sameOrigin);
    EXPECT_FALSE(requests[1].sameOrigin);
    EXPECT_TRUE(host.takeRequests().empty());
    EXPECT_EQ(host.shownText(), "");

    // Answers are queued for the page's thread; the host hears back on the
    // main loop once the handlers ran.
    int changes = 0;
    host.setChangeHandler([&] { ++changes; });
    host.deliver(requests[0].id, 200, "accepted");
    host.deliver(requests[1].id, 0, "");
    host.deliver(requests[0].id, 200, "twice") /* a second answer finds no request */;
    EXPECT_EQ(host.answersUnderWay(), 3);
    ASSERT_TRUE(test::pumpUntil([&] { return host.answersUnderWay() == 0; }));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(host.shownText(), "200 accepted");
    EXPECT_EQ(host.evaluate("seen.join(',')"),
              "reply.json:1,http://127.0.0.1:9090/x:1,reply.json:4,http://127.0.0.1:9090/x:4,http://127.0.0.1:9090/x:error");

    // Only GET and POST, and only once opened.
    EXPECT_EQ(host.evaluate("new XMLHttpRequest().open('PUT', 'x')"), "");
    EXPECT_EQ(host.evaluate("new XMLHttpRequest().send()"), "");
    EXPECT_TRUE(host.takeRequests().empty());
}

TEST_F(PageHostTest, OnlyThePagesOwnOriginIsReachable)
{
    struct Case {
        const char* page;
        const char* target;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        { kPage, "reply.json?x=1#top", "http://127.0.0.1:8080/notice/reply.json?x=1" },
        { kPage, "/a/../b", "http://127.0.0.1:8080/a/../b" },
        { kPage, "?only=query", "http://127.0.0.1:8080/notice/detail.html?only=query" },
        { kPage, "  http://127.0.0.1:8080/x  ", "http://127.0.0.1:8080/x" },
        { kPage, "//127.0.0.1:8080/y", "http://127.0.0.1:8080/y" },
        { kPage, "http://127.0.0.1:9090/x", std::nullopt },
        { kPage, "https://127.0.0.1:8080/x", std::nullopt },
        { kPage, "//evil.example/x", std::nullopt },
        { kPage, "/\\evil.example/x", std::nullopt },
        { kPage, "http://127.0.0.1:8080@evil.example/", std::nullopt },
        { kPage, "javascript:alert(1)", std::nullopt },
        { kPage, "file:///etc/passwd", std::nullopt },
        { "https://example.org/p", "https://EXAMPLE.org:443/q", "https://EXAMPLE.org:443/q" },
        { "http://example.org/p", "http://example.org:80/q", "http://example.org:80/q" },
        { "about:blank", "/x", std::nullopt },
        { "", "http://127.0.0.1/", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " -> " + c.target);
        EXPECT_EQ(PageHost::sameOriginUrl(c.page, c.target), c.url);
    }
}

TEST_F(PageHostTest, AScriptPastItsDeadlineIsEndedAndItsProcessReaped)
{
    // However the script tries to carry on, it is ended at its deadline, the
    // page stops, and its process is gone soon after.
    const char* const runaways[] = {
        "while (true) {}",
        "for (;;) { try { while (true) {} } catch (e) {} }",
        "try { for (;;) {} } finally { for (;;) {} }",
        "function again() { try { while (true) {} } catch (e) { again(); } } again();",
    };
    PageHost::Limits limits;
    limits.deadline = std::chrono::milliseconds(200);
    for (const char* script : runaways) {
        SCOPED_TRACE(script);
        PageHost host("<p>页</p>", kPage, limits);
        EXPECT_EQ(host.evaluate("document.body.id = 'b'; 7"), "7");
        const int pid = host.processId();
        ASSERT_GT(pid, 0);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(host.evaluate(script), "");
        const auto deadline = std::chrono::steady_clock::now();
        // The call ends within its limit, not when the script would.
        EXPECT_LT(deadline - started, limits.deadline + std::chrono::milliseconds(500));
        EXPECT_TRUE(host.isStopped());
        EXPECT_EQ(host.processId(), 0);
        // One second after the deadline the page's process is reaped.
        EXPECT_TRUE(processGoneWithin(pid, std::chrono::seconds(1)));
        EXPECT_EQ(host.evaluate("1"), "");
        host.runPageScripts();
        EXPECT_EQ(host.shownText(), "页");
        ASSERT_FALSE(logged().empty());
        EXPECT_NE(logged().back().find("deadline"), std::string::npos) << logged().back();
    }
}

TEST_F(PageHostTest, ThePagesScriptTimeIsCappedInTotalNotPerCall)
{
    PageHost::Limits limits;
    limits.deadline = std::chrono::milliseconds(5000);
    limits.scriptBudget = std::chrono::milliseconds(700);
    PageHost host("<p>页</p>", kPage, limits);
    const std::string busy = "var t = Date.now(); while (Date.now() - t < 400) {} 'done'";
    EXPECT_EQ(host.evaluate(busy), "done");
    EXPECT_FALSE(host.isStopped());
    // Each call is well within its deadline; together they pass the budget
    // (processor time: a loaded machine may need a few more calls).
    int calls = 1;
    while (!host.isStopped() && calls < 20) {
        host.evaluate(busy);
        ++calls;
    }
    EXPECT_TRUE(host.isStopped());
    EXPECT_EQ(host.evaluate("1"), "");
    ASSERT_FALSE(logged().empty());
    EXPECT_NE(logged().back().find("used up"), std::string::npos) << logged().back();
}

TEST_F(PageHostTest, TheEngineAndTheDocumentStayWithinTheirCaps)
{
    PageHost::Limits limits;
    limits.engineBytes = 2 * 1024 * 1024;
    limits.documentBytes = 256 * 1024;
    // Not the deadline under test: a slow machine may take its time.
    limits.deadline = std::chrono::milliseconds(20000);
    limits.scriptBudget = std::chrono::milliseconds(60000);
    PageHost engine("<p>页</p>", kPage, limits);
    std::size_t before = logged().size();
    EXPECT_EQ(engine.evaluate("(function () { var s = 'x'; for (;;) s = s + s; })()"), "");
    EXPECT_EQ(logged().size() - before, 1u);
    EXPECT_EQ(engine.evaluate("1 + 1"), "2") << "the memory came back";

    PageHost document("<p>页</p>", kPage, limits);
    before = logged().size();
    EXPECT_EQ(document.evaluate("var n = 0; for (;;) { document.body.appendChild(document.createElement('div')); n++; }"),
              "");
    EXPECT_GT(std::stoi(document.evaluate("n")), 100);
    EXPECT_EQ(document.evaluate("document.getElementById('x') || document.createElement('p')"), "");
    EXPECT_EQ(logged().size() - before, 2u);
    EXPECT_EQ(document.shownText(), "页");
    EXPECT_FALSE(document.isStopped());
}

TEST_F(PageHostTest, ABodyPastThePagesMemoryThrowsInThePageAndTheBodiesHeldStayWithinIt)
{
    PageHost::Limits limits;
    limits.engineBytes = 2 * 1024 * 1024;
    limits.deadline = std::chrono::milliseconds(20000);
    limits.scriptBudget = std::chrono::milliseconds(60000);
    PageHost host("<p>页</p>", kPage, limits);
    const std::string sendMany = "var body = new Array(256 * 1024 + 1).join('x'); var sent = 0, refused = 0;"
                                 "for (var i = 0; i < 30; i++) {"
                                 "  try { var r = new XMLHttpRequest(); r.open('POST', 'reply.json'); r.send(body); sent++; }"
                                 "  catch (e) { refused++; }"
                                 "}"
                                 "sent + ' ' + refused";
    const std::string counts = host.evaluate(sendMany);
    ASSERT_FALSE(counts.empty());
    const int sent = std::stoi(counts);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 30) << counts;
    auto requests = host.takeRequests();
    ASSERT_EQ(requests.size(), std::size_t(sent));
    std::size_t bodies = 0;
    for (const auto& request : requests)
        bodies += request.body.size();
    EXPECT_EQ(host.requestBytesHeld(), bodies);
    EXPECT_LE(bodies, limits.engineBytes);
    // Answered, the bodies are let go and the page may send again.
    for (const auto& request : requests)
        host.deliver(request.id, 0, "");
    EXPECT_EQ(host.requestBytesHeld(), 0u);
    ASSERT_TRUE(test::pumpUntil([&] { return host.answersUnderWay() == 0; }));
    EXPECT_EQ(host.evaluate("var r = new XMLHttpRequest(); r.open('POST', 'reply.json'); r.send(body); 'again'"), "again");
    EXPECT_FALSE(host.isStopped());
}

TEST_F(PageHostTest, AnElementKeepsItsFirstAttributesAndTheRestAreDroppedBeforeReading)
{
    std::string many = "<div id='x'";
    for (int i = 0; i < 300; ++i)
        many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    many += ">text</div>";
    struct Case {
        std::string html;
        std::string capped;
    };
    std::string first256 = "<div id='x'";
    for (int i = 0; i < 255; ++i)
        first256 += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    const Case cases[] = {
        { "<p class=a title='b > c'>t</p>", "<p class=a title='b > c'>t</p>" },
        { "a < b <3 <!-- <x y> --> </p>", "a < b <3 <!-- <x y> --> </p>" },
        { "<script>if (a<b && c>d) x = '<i a b c>';</script>", "<script>if (a<b && c>d) x = '<i a b c>';</script>" },
        { many, first256 + std::string(300 - 255, ' ') + ">text</div>" },
        { "<p a b", "<p a b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.substr(0, 60));
        EXPECT_EQ(ui::PageDocument::withAttributesCapped(c.html), c.capped);
    }
    PageHost host(many, kPage);
    EXPECT_EQ(host.evaluate("var d = document.getElementById('x'); d.getAttribute('a254') + ',' + d.getAttribute('a255')"),
              "254,null");
}

TEST_F(PageHostTest, APageOfSixtyThousandAttributesOpensWithinThePagesLimit)
{
    // About 650 KB: one element with 60,000 attributes, then the text.
    std::string page = "<html><body><div";
    for (int i = 0; i < 60000; ++i)
        page += " at" + std::to_string(i) + "=12";
    page += ">公告</div><p id='end'>正文</p></body></html>";
    ASSERT_GT(page.size(), 600u * 1024);
    const PageHost::Limits limits = PageHost::defaultLimits();
    const auto started = std::chrono::steady_clock::now();
    PageHost host(page, kPage, limits);
    EXPECT_LT(std::chrono::steady_clock::now() - started, limits.deadline);
    EXPECT_FALSE(host.isStopped());
    EXPECT_EQ(host.shownText(), "公告\n正文");
    // innerHTML reads through the same reader, within the call's limit.
    EXPECT_EQ(host.evaluate("document.getElementById('end').innerHTML = document.body.innerHTML; 'set'"), "set");
    EXPECT_FALSE(host.isStopped());
}

TEST_F(PageHostTest, APageOfLongAttributeNamesIsReadAndShownWithinItsLimits)
{
    // About 6 MB: 256 names, each of 235 distinct stretches of 100
    // characters, which the reader takes as 60,160 attributes.
    std::string page = "<html><body><div";
    int stretch = 0;
    for (int name = 0; name < 256; ++name) {
        page += ' ';
        for (int part = 0; part < 235; ++part) {
            std::string piece = "n" + std::to_string(stretch++);
            piece.resize(ui::PageDocument::kMaxNameBytes, 'x');
            page += piece;
        }
    }
    page += ">公告</div></body></html>";
    ASSERT_GT(page.size(), 6u * 1000 * 1000);
    PageHost host(page, kPage);
    EXPECT_FALSE(host.isStopped());
    EXPECT_EQ(host.shownText(), "公告");
}

// The page host's requests that wait, against a loopback server.
class WaitingRequestTest : public PageHostTest {
public:
    void SetUp() override
    {
        PageHostTest::SetUp();
        platform::RunLoop::main().useRealClock();
        page = server.baseUrl() + "notice/detail.html?id=1";
        server.route("*", "/echo", [](const testserver::Request& request) {
            return testserver::Response::text(request.method + " " + request.body);
        });
    }
    void TearDown() override
    {
        platform::UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(0));
        PageHostTest::TearDown();
    }

    static std::string waitFor(const std::string& method, const std::string& url, const std::string& body)
    {
        return "var r = new XMLHttpRequest(); var seen = [];"
               "r.onreadystatechange = function () { seen.push(r.readyState); };"
               "r.onload = function () { seen.push('load'); }; r.onerror = function () { seen.push('error'); };"
               "r.open('" + method + "', '" + url + "', false); r.send(" + body + ");"
               "r.status + ' ' + r.responseText + ' ' + seen.join(',')";
    }

    testserver::HttpServer server;
    std::string page;
};

TEST_F(WaitingRequestTest, ARequestThatWaitsGetsItsAnswerUnderTheRulesOfTheOthers)
{
    testserver::HttpServer other;
    other.route("*", "/echo", [](const testserver::Request&) { return testserver::Response::text("away"); });
    server.route("GET", "/moved", testserver::Response::empty(302).withHeader("Location", other.baseUrl() + "echo"));
    server.route("GET", "/large", testserver::Response::text(std::string(PageHost::kMaxAnswerBytes + 1, 'x')));
    struct Case {
        std::string script;
        std::string answer;
    };
    const Case cases[] = {
        { waitFor("POST", "/echo", "'a=1'"), "200 POST a=1 1,4,load" },
        { waitFor("GET", "/echo?x=1", "null"), "200 GET  1,4,load" },
        // Off the origin nothing is sent.
        { waitFor("POST", other.baseUrl() + "echo", "'secret'"), "0  1,4,error" },
        // A redirect is the answer, not followed.
        { waitFor("GET", "/moved", "null"), "302  1,4,load" },
        // An answer past the cap fails.
        { waitFor("GET", "/large", "null"), "0  1,4,error" },
    };
    PageHost host("<p>页</p>", page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(host.evaluate(c.script), c.answer);
    }
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_TRUE(host.takeRequests().empty());
    EXPECT_EQ(host.requestBytesHeld(), 0u);
    // A POST says what its body is: the script's type, or plain text.
    host.evaluate("var r = new XMLHttpRequest(); r.open('POST', '/echo', false); r.send('b');");
    EXPECT_EQ(server.lastRequestTo("/echo")->header("Content-Type"), std::optional<std::string>(PageHost::kDefaultContentType));
    EXPECT_FALSE(host.isStopped());
}

TEST_F(WaitingRequestTest, ABodyThePageHoldsIsSentAndWaitedForWithoutBeingCountedAgain)
{
    PageHost::Limits limits;
    limits.engineBytes = 2 * 1024 * 1024;
    limits.deadline = std::chrono::milliseconds(20000);
    limits.scriptBudget = std::chrono::milliseconds(60000);
    server.route("POST", "/size", [](const testserver::Request& request) {
        return testserver::Response::text(std::to_string(request.body.size()));
    });
    PageHost host("<p>页</p>", page, limits);
    // Bodies of requests under way fill the page's memory, then one is
    // answered: less room is left than the waiting request's body takes.
    const std::string held = host.evaluate(
        "var big = new Array(256 * 1024 + 1).join('x'); var part = big.substring(0, 128 * 1024); var held = 0;"
        "for (;;) { try { var r = new XMLHttpRequest(); r.open('POST', 'reply.json'); r.send(part); held++; }"
        "           catch (e) { break; } }"
        "held");
    ASSERT_FALSE(held.empty());
    auto requests = host.takeRequests();
    ASSERT_EQ(requests.size(), std::size_t(std::stoi(held)));
    ASSERT_GE(requests.size(), 2u);
    host.deliver(requests[0].id, 0, "");
    ASSERT_TRUE(test::pumpUntil([&] { return host.answersUnderWay() == 0; }));
    const std::size_t bytesHeld = host.requestBytesHeld();
    EXPECT_EQ(bytesHeld, (requests.size() - 1) * 128 * 1024);

    // The body the page holds already goes out as it is, twice in a row.
    EXPECT_EQ(host.evaluate("function post() {"
                            "  var w = new XMLHttpRequest(); w.open('POST', '/size', false); w.send(big);"
                            "  return w.status + ' ' + w.responseText; }"
                            "post() + ', ' + post()"),
              "200 262144, 200 262144");
    EXPECT_EQ(server.hits("POST", "/size"), 2);
    EXPECT_EQ(host.requestBytesHeld(), bytesHeld);
    EXPECT_FALSE(host.isStopped());
}

TEST_F(WaitingRequestTest, TheCallWaitsForTheRequestPastTheScriptDeadlineButNotPastItsTimeout)
{
    PageHost::Limits limits;
    limits.deadline = std::chrono::milliseconds(200);
    server.script("POST", "/echo", { testserver::Response::text("slow").delayedBy(std::chrono::milliseconds(700)) });
    PageHost host("<p>页</p>", page, limits);
    // Waiting on its own request is not script time.
    EXPECT_EQ(host.evaluate(waitFor("POST", "/echo", "'x'")), "200 slow 1,4,load");
    EXPECT_FALSE(host.isStopped());

    // The network's timeout, shortened here, ends the wait.
    platform::UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(300));
    server.script("POST", "/echo", { testserver::Response::stallAfterHeaders() });
    PageHost stalled("<p>页</p>", page, limits);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stalled.evaluate(waitFor("POST", "/echo", "'x'")), "0  1,4,error");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(stalled.isStopped());
}

TEST_F(WaitingRequestTest, AScriptThatWaitsAgainAndAgainIsEndedWithinOneRequestTimeoutPastItsDeadline)
{
    PageHost::Limits limits;
    limits.deadline = std::chrono::milliseconds(200);
    limits.requestTimeout = std::chrono::milliseconds(300);
    server.route("GET", "/slow", testserver::Response::text("slow").delayedBy(std::chrono::milliseconds(100)));
    PageHost host("<p>页</p>", page, limits);
    const int requests = 40;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host.evaluate("for (var i = 0; i < " + std::to_string(requests) + "; i++) {"
                            "  var w = new XMLHttpRequest(); w.open('GET', '/slow', false); w.send(); }"
                            "'all sent'"),
              "");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, limits.deadline + limits.requestTimeout + std::chrono::milliseconds(400));
    EXPECT_TRUE(host.isStopped());
    ASSERT_FALSE(logged().empty());
    EXPECT_NE(logged().back().find("deadline"), std::string::npos) << logged().back();
    // Waiting is still not script time, up to one request timeout: more
    // requests went out than the deadline alone leaves room for.
    EXPECT_GE(server.hits("GET", "/slow"), 3);
    EXPECT_LT(server.hits("GET", "/slow"), requests);
}

TEST_F(WaitingRequestTest, AnswersHandledAroundACallLeaveItsValueAndSuccessAlone)
{
    PageHost host("<p>页</p>", page);
    host.evaluate("var loaded = 0;"
                  "function ask(onload) {"
                  "  var r = new XMLHttpRequest(); r.onload = onload; r.open('GET', '/echo'); r.send(); }"
                  "ask(function () {"
                  "  var w = new XMLHttpRequest(); w.open('GET', '/echo?handler', false); w.send();"
                  "  throw new Error('the handler broke'); });");
    auto requests = host.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The handler is under way (waiting on its own request) when the call
    // comes; it throws before the call runs.
    host.deliver(requests[0].id, 200, "");
    ASSERT_TRUE(server.waitForHits("GET", "/echo", 1, 5));
    EXPECT_EQ(host.evaluate("'still' + ' here'"), "still here");
    ASSERT_TRUE(test::pumpUntil([&] { return host.answersUnderWay() == 0; }));
    ASSERT_FALSE(logged().empty());
    EXPECT_NE(logged().back().find("the handler broke"), std::string::npos) << logged().back();

    // Answers queued before a call run right after it, while the host takes
    // the call's value. (Calls go first: without waiting for the answers
    // here, they would pile up past the page's requests under way.)
    const int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(test::pumpUntil([&] { return host.answersUnderWay() == 0; }));
        for (const auto& request : host.takeRequests())
            host.deliver(request.id, 200, "");
        const std::string value = "round " + std::to_string(round);
        EXPECT_EQ(host.evaluate("for (var i = 0; i < 3; i++) ask(function () { loaded++; }); '" + value + "'"), value);
    }
    for (const auto& request : host.takeRequests())
        host.deliver(request.id, 200, "");
    ASSERT_TRUE(test::pumpUntil([&] { return host.answersUnderWay() == 0; }));
    EXPECT_EQ(host.evaluate("loaded"), std::to_string(3 * rounds));
    EXPECT_FALSE(host.isStopped());
}

TEST_F(WaitingRequestTest, AHeaderThatBreaksTheLineThrowsAndNothingOfItGoesOut)
{
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        { "Content-Type", "text/plain\\r\\nX-Injected: 1" },
        { "Content-Type", "text/plain\\nPOST /echo HTTP/1.1" },
        { "Content-Type", "text/plain\\rX: 1" },
        { "Content-Type", "text/plain\\u0000X" },
        { "X-Name\\r\\nX-Injected", "1" },
    };
    PageHost host("<p>页</p>", page);
    for (const bool waits : { true, false }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + c.value + (waits ? " (waits)" : ""));
            const std::string script = std::string("var r = new XMLHttpRequest(); r.open('POST', '/echo', ")
                                       + (waits ? "false" : "true") + ");"
                                       + "try { r.setRequestHeader('" + c.name + "', '" + c.value
                                       + "'); r.send('x'); 'sent' } catch (e) { 'threw' }";
            EXPECT_EQ(host.evaluate(script), "threw");
        }
    }
    EXPECT_TRUE(host.takeRequests().empty());
    EXPECT_EQ(server.requestCount(), 0u);

    // Headers other than Content-Type are not sent.
    EXPECT_EQ(host.evaluate("var r = new XMLHttpRequest(); r.open('POST', '/echo', false);"
                            "r.setRequestHeader('X-Extra', '1'); r.setRequestHeader('Content-Type', 'application/json');"
                            "r.send('{}'); r.status"),
              "200");
    const auto sent = server.lastRequestTo("/echo");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->header("X-Extra"), std::nullopt);
    EXPECT_EQ(sent->header("Content-Type"), std::optional<std::string>("application/json"));
}

} // namespace
