#include "platform/ui/PageHost.h"

#include "platform/core/SystemLog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using ui::PageHost;

constexpr const char* kPage = "http://127.0.0.1:8080/notice/detail.html?id=1&token=abc";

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

    host.deliver(requests[0].id, 200, "accepted");
    host.deliver(requests[1].id, 0, "");
    host.deliver(requests[0].id, 200, "twice") /* a second answer finds no request */;
    EXPECT_EQ(host.shownText(), "200 accepted");
    EXPECT_EQ(host.evaluate("seen.join(',')"),
              "reply.json:1,http://127.0.0.1:9090/x:1,reply.json:4,http://127.0.0.1:9090/x:4,http://127.0.0.1:9090/x:error");

    // Only GET and POST, only asynchronous.
    EXPECT_EQ(host.evaluate("new XMLHttpRequest().open('PUT', 'x')"), "");
    EXPECT_EQ(host.evaluate("new XMLHttpRequest().open('GET', 'x', false)"), "");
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

TEST_F(PageHostTest, AScriptPastItsDeadlineStopsThePage)
{
    PageHost::Limits limits;
    limits.deadline = std::chrono::milliseconds(200);
    PageHost host("<p>页</p>", kPage, limits);
    EXPECT_EQ(host.evaluate("document.body.id = 'b'; 7"), "7");
    // Ends by itself a while after its deadline, so the thread goes too.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host.evaluate("var t = Date.now(); while (Date.now() - t < 2500) {} 1"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    EXPECT_TRUE(host.isStopped());
    EXPECT_GE(PageHost::runawayScripts(), 1);
    EXPECT_EQ(host.evaluate("1"), "");
    host.runPageScripts();
    EXPECT_EQ(host.shownText(), "页");
    ASSERT_FALSE(logged().empty());
    EXPECT_NE(logged().back().find("deadline"), std::string::npos);
}

TEST_F(PageHostTest, TheEngineAndTheDocumentStayWithinTheirCaps)
{
    PageHost::Limits limits;
    limits.engineBytes = 2 * 1024 * 1024;
    limits.documentBytes = 256 * 1024;
    // Not the deadline under test: a slow machine may take its time.
    limits.deadline = std::chrono::milliseconds(20000);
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

} // namespace
