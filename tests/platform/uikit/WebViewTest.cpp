/*
 * Drives a web view through its public calls and compares the delegate events, the text and ink
 * shown, and what page scripts achieve. A recording delegate turns callbacks into strings, so a
 * test loads, runs the loop and compares a list. The plain fixture leaves fetching off; the
 * fetching one turns it on, serves pages from an HTTP server of its own and pumps the loop on the
 * real clock until a load settles. The load outcome, script evaluator, fetching switch and page
 * limits are static and so shared between views: teardown or a scoped guard has to put them back.
 */
#include "platform/core/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/ui/WebView.h"
#include "tests/platform/uikit/UiKitTest.h"
#include "tests/server/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using platform::UrlRequest;
using ui::WebView;
using ui::WebViewNavigationType;

// Keeps the callbacks in order as plain strings, so that a whole load compares as one list. It
// also decides whether a load may start, by the address alone.
class RecordingWebDelegate : public ui::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const UrlRequest& request,
        WebViewNavigationType type) override
    {
        // Only a clicked link leaves a mark. A load from code and a step back through the history
        // both read as plain "should <url>".
        events.push_back("should " + request.url + (type == WebViewNavigationType::LinkClicked ? " link" : ""));
        return request.url.find("blocked") == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const platform::UrlError& error) override
    {
        events.push_back("fail " + error.failingUrl);
    }
    std::vector<std::string> events;
};

class WebViewTest : public test::UiKitTest {
public:
    void SetUp() override
    {
        // The base goes first: it resets the shared screen, application and animation state and
        // shows a fresh window before the view is built.
        UiKitTest::SetUp();
        web = std::make_shared<WebView>(ui::Rect { 0, 0, 320, 416 });
        web->setDelegate(&delegate);
    }

    // Declared before the view, so it is destroyed after the fixture's reference to it. The view
    // is handed a bare pointer, and the delegate has to outlive its use.
    RecordingWebDelegate delegate;
    std::shared_ptr<WebView> web;
};

TEST_F(WebViewTest, ALoadAsksTheDelegateThenStartsAndFinishesOnLaterPasses)
{
    UrlRequest request { "https://example.org/help" };
    request.method = "POST";
    web->loadRequest(request);
    // When loadRequest returns, only the question has been asked. The view already counts as
    // loading, but start and finish wait for the loop to run.
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://example.org/help" }));
    EXPECT_TRUE(web->isLoading());
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://example.org/help", "start", "finish" }));
    EXPECT_FALSE(web->isLoading());
    ASSERT_EQ(web->loads().size(), 1u);
    EXPECT_EQ(web->loads()[0].method, "POST");
    EXPECT_EQ(web->request()->url, "https://example.org/help");
}

TEST_F(WebViewTest, RefusedLoadsAreNotRecorded)
{
    // A refusal ends the matter without an error: neither start nor fail follows, and the view
    // still has no request of its own.
    web->clickLink("https://example.org/blocked");
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://example.org/blocked link" }));
    EXPECT_TRUE(web->loads().empty());
    EXPECT_EQ(web->request(), nullptr);
}

TEST_F(WebViewTest, TelephoneURLsGoToTheApplication)
{
    // The delegate is asked about a telephone address like any other. Once it agrees, the address
    // is passed to the application and is not a load, so neither start nor finish follows.
    web->loadRequest({ "tel:10086" });
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should tel:10086" }));
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel:10086" }));
    EXPECT_TRUE(web->loads().empty());
}

TEST_F(WebViewTest, UnsupportedAndFailingLoadsReportTheError)
{
    // No load outcome is set at this point, so the scheme alone makes this load fail.
    web->loadRequest({ "gopher://old.example.org" });
    loop().poll();
    EXPECT_EQ(delegate.events.back(), "fail gopher://old.example.org");

    // From here on every load ends in this error, whatever its address. The request's own address
    // goes into the error, because that is what the delegate writes down. The fixture's teardown
    // clears the function again.
    WebView::setLoadOutcome([](const UrlRequest& request) -> std::optional<platform::UrlError> {
        return platform::UrlError { 28, platform::kUrlErrorDomain, "timeout", request.url };
    });
    web->loadRequest({ "https://slow.example.org" });
    loop().poll();
    EXPECT_EQ(delegate.events.back(), "fail https://slow.example.org");
}

TEST_F(WebViewTest, StoppingOrReplacingALoadSilencesIt)
{
    web->loadRequest({ "https://a.example.org" });
    // Stopped before the loop has run, so the first load never reaches "start"; its question to
    // the delegate is all that remains in the list.
    web->stopLoading();
    web->loadRequest({ "https://b.example.org" });
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://a.example.org",
                                   "should https://b.example.org", "start", "finish" }));
    // The stopped load has kept its place in the history. Going back therefore loads the first
    // address after all, and the delegate is asked about it again.
    EXPECT_TRUE(web->canGoBack());
    delegate.events.clear();
    web->goBack();
    loop().poll();
    EXPECT_EQ(web->request()->url, "https://a.example.org");
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://a.example.org", "start", "finish" }));
    EXPECT_TRUE(web->canGoForward());
}

TEST_F(WebViewTest, AnEmptyPageIsDrawnInItsBackgroundColour)
{
    web->loadHTMLString("<html><body></body></html>");
    loop().poll();
    ASSERT_EQ(delegate.events.back(), "finish");
    EXPECT_EQ(web->htmlString(), "<html><body></body></html>");
    // White alone could also be a default page colour. The second colour shows that the view's own
    // background is what gets drawn, over every one of the 320 x 416 pixels.
    for (ui::Color colour : { ui::Color::white(), ui::Color::fromRGB255(200, 40, 30) }) {
        web->setBackgroundColor(colour);
        auto image = ui::renderToImage(*web, 1);
        ASSERT_EQ(image->pixelWidth(), 320);
        ASSERT_EQ(image->pixelHeight(), 416);
        EXPECT_EQ(test::countPixels(*image, { 0, 0, 320, 416 }, 1,
                      [&](const ui::Color& c) { return !test::sameColor(c, colour); }),
            0);
    }
}

TEST_F(WebViewTest, TheVisibleTextLosesMarkupScriptsAndStyles)
{
    struct Case {
        const char* html;
        const char* title;
        const char* text;
    };
    // Block ends and <br> turn into one newline, with none at the end, and runs of spaces shrink
    // to one. Entities are decoded without being taken for markup, so "&lt;y&gt;" survives as
    // "<y>", while a '<p>' inside a script string goes with its script. Tags match in capitals
    // too, and <header> must not be mistaken for <head>.
    const Case cases[] = {
        { "<html><head><title>通知</title><script>function f(){}</script></head><body><p>第一段</p><p>第二段</p></body></html>",
            "通知", "第一段\n第二段" },
        { "<TITLE>A &amp; B</TITLE><BODY>x &lt;y&gt;<br>z</BODY>", "A & B", "x <y>\nz" },
        { "<body><style>p{color:red}</style><script type='text/javascript'>var a = '<p>';</script>only   this</body>", "",
            "only this" },
        { "<header>页眉</header><p>内容</p>", "", "页眉\n内容" },
        { "plain text", "", "plain text" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(WebView::pageTitle(c.html), c.title);
        EXPECT_EQ(WebView::visibleText(c.html), c.text);
    }
}

TEST_F(WebViewTest, DrawsThePageTextWithoutItsTitleAndMeasuresItForTheScrollView)
{
    const ui::Color white = ui::Color::white();
    // Renders the view afresh on each call, so it sees the page as it stands then. At scale 1 a
    // point is a pixel, and rects can be given in points.
    auto inkedIn = [&](const ui::Rect& rect) {
        auto image = ui::renderToImage(*web, 1);
        return test::countPixels(*image, rect, 1, [&](const ui::Color& c) { return !test::sameColor(c, white); });
    };
    // A title alone draws nothing.
    web->loadHTMLString("<html><head><title>Text View</title></head><body></body></html>");
    loop().poll();
    ASSERT_EQ(delegate.events.back(), "finish");
    EXPECT_EQ(web->shownText(), "");
    EXPECT_EQ(inkedIn({ 0, 0, 320, 416 }), 0);
    EXPECT_EQ(web->scrollView()->contentSize().height, 0);

    web->loadHTMLString("<html><head><title>公司公告</title></head><body><p>正文</p></body></html>");
    loop().poll();
    ASSERT_EQ(delegate.events.back(), "finish");
    EXPECT_EQ(web->shownText(), "正文");
    const double height = web->scrollView()->contentSize().height;
    ASSERT_GT(height, 2 * WebView::kPageMargin);
    EXPECT_EQ(web->scrollView()->contentSize().width, 320);
    // Ink in the text's rows, none below them.
    EXPECT_GT(inkedIn({ 0, 0, 320, height }), 0);
    EXPECT_EQ(inkedIn({ 0, height, 320, 416 - height }), 0);

    // A longer text at the same width is taller, and at half the width taller still.
    std::string longText = "<title>公司公告</title>";
    for (int i = 0; i < 40; ++i)
        longText += "<p>第" + std::to_string(i) + "段文字</p>";
    web->loadHTMLString(longText);
    loop().poll();
    const double longHeight = web->scrollView()->contentSize().height;
    EXPECT_GT(longHeight, height);
    web->setFrame({ 0, 0, 160, 416 });
    // The new frame takes effect in the layout pass; the scroll view's frame and content size are
    // read only after it.
    web->layoutIfNeeded();
    EXPECT_EQ(web->scrollView()->frame(), (ui::Rect { 0, 0, 160, 416 }));
    // Equal height passes as well, since short lines that still fit into 160 points need not wrap.
    EXPECT_GE(web->scrollView()->contentSize().height, longHeight);
    EXPECT_EQ(web->scrollView()->contentSize().width, 160);
}

TEST_F(WebViewTest, HeadingsAreLargerAndBoldBoldTextIsBoldAndParagraphsStandApart)
{
    const ui::Color white = ui::Color::white();
    web->loadHTMLString("<body><h1>员工食堂</h1><p>第一段 <b>粗体</b> 普通</p><p>第二段</p><h3>小节</h3>"
                        "<div>第一块</div><div>第二块</div></body>");
    loop().poll();
    ASSERT_EQ(delegate.events.back(), "finish");
    const std::string& text = web->shownText();
    const auto paragraphs = web->shownParagraphs();
    ASSERT_EQ(paragraphs.size(), 5u);
    // A paragraph holds offsets into the shown text, with end one past its last byte. They are
    // byte offsets, so Chinese characters count with their full UTF-8 length.
    const auto shows = [&](const WebView::ShownParagraph& p) { return text.substr(p.begin, p.end - p.begin); };
    EXPECT_EQ(shows(paragraphs[0]), "员工食堂");
    EXPECT_EQ(shows(paragraphs[1]), "第一段 粗体 普通");
    EXPECT_EQ(shows(paragraphs[3]), "小节");
    // The two <div>s are lines of one paragraph.
    EXPECT_EQ(shows(paragraphs[4]), "第一块\n第二块");

    // The headings in larger bold type; the body in its 16 points.
    const ui::Font body = ui::Font::system(16);
    EXPECT_TRUE(paragraphs[0].font.isBold());
    // With a body of 16 points, the top heading needs at least 32.
    EXPECT_GE(paragraphs[0].font.pointSize(), 2 * body.pointSize());
    EXPECT_TRUE(paragraphs[3].font.isBold());
    EXPECT_GT(paragraphs[3].font.pointSize(), body.pointSize());
    EXPECT_LT(paragraphs[3].font.pointSize(), paragraphs[0].font.pointSize());
    // The bold word in the middle does not change the font reported for its paragraph, which stays
    // the plain body font.
    EXPECT_EQ(paragraphs[1].font, body);
    EXPECT_GT(paragraphs[0].frame.height(), paragraphs[1].frame.height());
    // A gap between paragraphs, none between the lines of one.
    for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i)
        EXPECT_GE(paragraphs[i + 1].frame.minY() - paragraphs[i].frame.maxY(), 12) << i;
    // Two lines against the one line of a plain paragraph: were the <div>s set apart by a gap, the
    // height would exceed twice the single line by more than the one point left for rounding.
    EXPECT_NEAR(paragraphs[4].frame.height(), 2 * paragraphs[2].frame.height(), 1);
    EXPECT_EQ(web->scrollView()->contentSize().height, paragraphs.back().frame.maxY() + WebView::kPageMargin);

    // Drawn so: the heading's ink is taller than a body line's, and the bold
    // word darker than the same word plain.
    auto image = ui::renderToImage(*web, 1);
    // Counts the pixel rows that hold at least one non-white pixel. That measures how tall the
    // glyphs are, whatever the length of the text, which a plain pixel count would not.
    const auto inkRows = [&](const ui::Rect& rect) {
        int rows = 0;
        for (int y = int(rect.minY()); y < int(rect.maxY()); ++y)
            rows += test::countPixels(*image, { rect.minX(), double(y), rect.width(), 1 }, 1,
                        [&](const ui::Color& c) { return !test::sameColor(c, white); })
                > 0;
        return rows;
    };
    // Half as tall again, in whole rows: if the body line inks 14 rows, 14 * 3 / 2 is 21 and the
    // heading needs 22.
    EXPECT_GT(inkRows(paragraphs[0].frame), inkRows(paragraphs[2].frame) * 3 / 2);
    // Counts only dark pixels, leaving out the pale edges of the glyphs. It holds the image by
    // reference, so after the next page is loaded the image must be rendered again before this is
    // called.
    const auto inkOf = [&](const ui::Rect& rect) {
        return test::countPixels(*image, rect, 1, [&](const ui::Color& c) { return c.r() < 0.5; });
    };
    web->loadHTMLString("<body><p><b>粗体粗体粗体</b></p><p>粗体粗体粗体</p></body>");
    loop().poll();
    const auto plainAndBold = web->shownParagraphs();
    ASSERT_EQ(plainAndBold.size(), 2u);
    image = ui::renderToImage(*web, 1);
    // Both lines carry the same six characters, so only the weight differs. With 200 dark pixels
    // in the plain line, the bold one needs more than 220.
    EXPECT_GT(inkOf(plainAndBold[0].frame), inkOf(plainAndBold[1].frame) * 11 / 10);
}

TEST_F(WebViewTest, ScriptsRunInThePageAndAreRecorded)
{
    web->loadHTMLString("<script>function getResult(text) { return decodeURIComponent(text) ? 1 : 0; }</script><p>页</p>");
    loop().poll();
    struct Case {
        const char* script;
        const char* answer;
    };
    // The page's function answers 1 for any text that is not empty after decoding. Calls to
    // functions that do not exist give an empty answer, not an error, and "getRes" shows that a
    // name has to match in full.
    const Case cases[] = {
        { "getResult('x');", "1" },
        { "  getResult ('%E4%B8%80');", "1" },
        { "getResult('');", "0" },
        { "other();", "" },
        { "getRes('x');", "" },
        { "typeof getResult", "function" },
        { "", "" },
    };
    std::vector<std::string> asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(c.script), c.answer);
        asked.push_back(c.script);
    }
    // Scripts that failed and the empty one are recorded too, in the order asked.
    EXPECT_EQ(web->evaluatedScripts(), asked);

    // While it is set, this function answers in place of the page. Switching JavaScript off
    // silences it as well, and once it is cleared the page's own function answers again without a
    // reload.
    WebView::setScriptEvaluator([](WebView&, const std::string& script) { return "seen " + script; });
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("other();"), "seen other();");
    web->setJavaScriptEnabled(false);
    EXPECT_FALSE(web->javaScriptEnabled());
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("other();"), "");
    EXPECT_EQ(web->evaluatedScripts().back(), "other();");
    WebView::setScriptEvaluator({});
    web->setJavaScriptEnabled(true);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("getResult('x');"), "1");

    // A page without a script still evaluates; before any load nothing does.
    web->loadHTMLString("<p>无脚本</p>");
    loop().poll();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "无脚本");
    auto fresh = std::make_shared<WebView>(ui::Rect { 0, 0, 320, 416 });
    EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("1"), "");
}

TEST_F(WebViewTest, AnAnswersHandlersRunOffTheMainThreadAndThePageStopsAtItsBudget)
{
    // Changes the shared limits for this test only. The old values are stored by the member
    // initializer, which runs before the constructor's body, and the destructor puts them back
    // even when an assertion leaves the test early. Each step of the page takes 900 ms, well
    // within 2500, so only the sum can stop it: 900, 1800, then past the budget in the third.
    struct Budget {
        Budget() { ui::PageHost::defaultLimits().scriptBudget = std::chrono::milliseconds(2500); }
        ~Budget() { ui::PageHost::defaultLimits() = saved; }
        const ui::PageHost::Limits saved = ui::PageHost::defaultLimits();
    } budget;
    // Each step works 900 ms in the handler of a failed request, then asks
    // again; a page given as text reaches no origin, so every request fails.
    web->loadHTMLString("<script>function ask() { var r = new XMLHttpRequest(); r.open('GET', '/again');"
                        "r.onerror = function () { var t = Date.now(); while (Date.now() - t < 900) {} ask(); };"
                        "r.send(); } ask();</script><p>页</p>");
    // The main thread's own time: each pass of its loop, measured.
    std::chrono::steady_clock::duration held {};
    const auto begin = std::chrono::steady_clock::now();
    // The view may have no page host yet, hence the null test first.
    auto stopped = [&] { return web->pageHost() && web->pageHost()->isStopped(); };
    // The 15 seconds are a way out, so that a page which never stops fails the test instead of
    // hanging it.
    while (!stopped() && std::chrono::steady_clock::now() - begin < std::chrono::seconds(15)) {
        const auto pass = std::chrono::steady_clock::now();
        loop().runOnce(0);
        held += std::chrono::steady_clock::now() - pass;
        // Sleeps outside the measured stretch, so that the sum holds only what the loop's passes
        // cost the main thread. Had the handlers run there, their busy waits would be in it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(stopped());
    EXPECT_LT(held, std::chrono::milliseconds(2500));
    // Its thread is gone once the page stopped.
    EXPECT_TRUE(test::pumpUntil([] { return test::threadsNamed("page script").empty(); }, 1.0));
    // A stopped page no longer answers scripts, yet the text it had shown stays.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("1"), "");
    EXPECT_EQ(web->shownText(), "页");
}

class FetchingWebViewTest : public WebViewTest {
public:
    void SetUp() override
    {
        WebViewTest::SetUp();
        // Answers now come over a real connection, so time has to pass by itself and not through
        // advance().
        loop().useRealClock();
        auto page = [](int status, const std::string& title) {
            testserver::Response response;
            response.status = status;
            response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
            response.body = "<html><head><title>" + title
                + "</title><script>function getResult(t) { return 1; }</script></head><body><p>公告正文</p></body></html>";
            return response;
        };
        server.route("GET", "/ok.html", page(200, "公告"));
        server.route("GET", "/broken.html", page(500, "出错"));
        WebView::setFetchesPages(true);
    }
    void TearDown() override
    {
        // The view goes while the server is still running, and before the base polls the loop and
        // resets the shared state. The server is a member and ends only with the fixture object.
        web.reset();
        WebViewTest::TearDown();
    }

    // A view counts as loading from the moment loadRequest returns, so waiting on this straight
    // after a load cannot end before that load does.
    bool settled() { return !web->isLoading(); }

    testserver::HttpServer server;
};

TEST_F(FetchingWebViewTest, TheStatusDecidesFinishOrFailAndThePageIsKept)
{
    struct Case {
        const char* path;
        const char* ending;
        int status;
        const char* title;
    };
    // An error status ends in "fail", but the page that came with it is kept: the 500 answer still
    // yields its title. The last path has no route, and its 404 yields no title.
    const Case cases[] = {
        { "ok.html", "finish", 200, "公告" },
        { "broken.html", "fail", 500, "出错" },
        { "absent.html", "fail", 404, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        delegate.events.clear();
        // The base address ends in a slash, so the path is added without one; the server counts
        // hits under the path with its slash.
        const std::string url = server.baseUrl() + c.path;
        web->loadRequest({ url });
        ASSERT_TRUE(test::pumpUntil([&] { return settled(); }));
        ASSERT_FALSE(delegate.events.empty());
        // Compares only the beginning, because a "fail" entry goes on with the address.
        EXPECT_EQ(delegate.events.back().substr(0, std::string(c.ending).size()), c.ending);
        EXPECT_EQ(web->statusCode(), c.status);
        EXPECT_EQ(WebView::pageTitle(web->pageText()), c.title);
        EXPECT_EQ(server.hits("GET", std::string("/") + c.path), 1);
    }
    // The fetched page's own function answers.
    web->loadRequest({ server.baseUrl() + "ok.html" });
    ASSERT_TRUE(test::pumpUntil([&] { return settled(); }));
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("getResult('x');"), "1");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("other();"), "");
    EXPECT_GT(web->scrollView()->contentSize().height, 0);
}

TEST_F(FetchingWebViewTest, WithoutFetchingNothingReachesTheServer)
{
    // This page answers 500 when it is fetched, so "finish" already shows that nobody asked for
    // it. With no answer to wait for, one poll is enough.
    WebView::setFetchesPages(false);
    web->loadRequest({ server.baseUrl() + "broken.html" });
    loop().poll();
    EXPECT_EQ(delegate.events.back(), "finish");
    EXPECT_EQ(server.hits("GET", "/broken.html"), 0);
    EXPECT_EQ(web->pageText(), "");
}

TEST_F(FetchingWebViewTest, AViewGoneOrStoppedDuringAFetchHearsNothing)
{
    server.route("GET", "/slow.html", [](const testserver::Request&) {
        testserver::Response response;
        response.body = "<p>late</p>";
        response.delay = std::chrono::milliseconds(200);
        return response;
    });
    web->loadRequest({ server.baseUrl() + "slow.html" });
    // Waits until the server has the request, so that the load is stopped in the middle of its
    // fetch and not before it began.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/slow.html") == 1; }));
    web->stopLoading();
    auto other = std::make_shared<WebView>(ui::Rect { 0, 0, 320, 416 });
    RecordingWebDelegate otherDelegate;
    other->setDelegate(&otherDelegate);
    other->loadRequest({ server.baseUrl() + "slow.html" });
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/slow.html") == 2; }));
    other.reset();
    // A later load of the first view ends normally, after the stopped ones.
    web->loadRequest({ server.baseUrl() + "ok.html" });
    ASSERT_TRUE(test::pumpUntil([&] { return settled(); }));
    // The condition is never met, so the loop runs for the full 0.4 s, twice the server's delay. A
    // late answer to either slow request would arrive in that time and show up in the lists.
    loop().runUntil([] { return false; }, 0.4);
    EXPECT_EQ(delegate.events.back(), "finish");
    EXPECT_EQ(WebView::pageTitle(web->pageText()), "公告");
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "finish"), 1);
    EXPECT_EQ(otherDelegate.events, (std::vector<std::string> { "should " + server.baseUrl() + "slow.html", "start" }));
}


// A page whose script adds to the page and posts to its own origin; the
// answer adds a second line. Its request to another origin never leaves.
TEST_F(FetchingWebViewTest, APageScriptAddsWhatIsDrawnAndReachesOnlyItsOwnOrigin)
{
    testserver::HttpServer other;
    // The route exists, so a request that got through would be answered and not just missed.
    other.route("POST", "/steal", [](const testserver::Request&) { return testserver::Response::json("{}"); });
    testserver::Response accepted;
    accepted.body = "已收到";
    server.route("POST", "/collect", accepted);
    const std::string script =
        "<script>"
        "var line = document.createElement('p'); line.textContent = '脚本写的一行字';"
        "document.body.appendChild(line);"
        "var post = new XMLHttpRequest();"
        "post.open('POST', '/collect');"
        "post.onload = function () { var p = document.createElement('p'); p.textContent = post.status + post.responseText;"
        "  document.body.appendChild(p); };"
        "post.send('seen=1');"
        "var failed = '';"
        "var away = new XMLHttpRequest();"
        "away.open('POST', '" + other.baseUrl() + "steal');"
        "away.onerror = function () { failed = 'refused ' + away.status; };"
        "away.send('secret');"
        "</script>";
    server.route("GET", "/scripted.html", [script](const testserver::Request&) {
        testserver::Response response;
        response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        response.body = "<html><head>" + script + "</head><body></body></html>";
        return response;
    });
    const ui::Color white = ui::Color::white();
    auto inked = [&](WebView& view) {
        auto image = ui::renderToImage(view, 1);
        return test::countPixels(*image, { 0, 0, 320, 60 }, 1, [&](const ui::Color& c) { return !test::sameColor(c, white); });
    };

    // Without scripts the page is empty.
    web->setJavaScriptEnabled(false);
    web->loadRequest({ server.baseUrl() + "scripted.html" });
    ASSERT_TRUE(test::pumpUntil([&] { return settled(); }));
    EXPECT_EQ(web->shownText(), "");
    EXPECT_EQ(inked(*web), 0);

    web->setJavaScriptEnabled(true);
    web->loadRequest({ server.baseUrl() + "scripted.html" });
    ASSERT_TRUE(test::pumpUntil([&] { return settled(); }));
    // The load finishes once the page is read; the element its script adds
    // comes after, and is drawn.
    EXPECT_EQ(delegate.events.back(), "finish");
    // Tests only how the text begins, since the second line may have arrived by the time the loop
    // looks.
    ASSERT_TRUE(test::pumpUntil([&] { return web->shownText().rfind("脚本写的一行字", 0) == 0; }));
    EXPECT_GT(inked(*web), 0);
    // Both are needed: a count of zero alone does not tell whether the answer's line has been
    // added to the page.
    ASSERT_TRUE(test::pumpUntil([&] { return web->requestsUnderWay() == 0 && web->shownText().find("200") != std::string::npos; }));
    EXPECT_EQ(web->shownText(), "脚本写的一行字\n200已收到");
    ASSERT_EQ(server.hits("POST", "/collect"), 1);
    EXPECT_EQ(server.lastRequestTo("/collect")->body, "seen=1");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("failed"), "refused 0");
    EXPECT_EQ(other.hits("POST", "/steal"), 0);

    // A script that throws, and one that calls what the host lacks, answer
    // nothing and leave the page as it was.
    platform::SystemLog::beginCapture();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("throw new Error('broken');"), "");
    // The missing function throws before the final 1 is reached, so the answer is empty. Each of
    // the two failing scripts leaves one entry in the log.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.write('<p>x</p>'); 1"), "");
    EXPECT_EQ(platform::SystemLog::captured().size(), 2u);
    platform::SystemLog::endCapture();
    EXPECT_EQ(web->shownText(), "脚本写的一行字\n200已收到");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.childNodes === undefined"), "true");
}

TEST_F(FetchingWebViewTest, BodiesPastThePagesMemoryThrowInThePageAndWhatTheViewHoldsStaysWithinIt)
{
    struct SmallPage {
        // The page gets 2 MiB. Each body is 256 KiB, so eight would fill it to the last byte, and
        // the 30 tried must run into the limit.
        SmallPage() { ui::PageHost::defaultLimits().engineBytes = 2 * 1024 * 1024; }
        ~SmallPage() { ui::PageHost::defaultLimits() = saved; }
        const ui::PageHost::Limits saved = ui::PageHost::defaultLimits();
    } small;
    // The server never answers: every body stays with the view.
    server.route("POST", "/slow", testserver::Response::stallAfterHeaders());
    server.route("GET", "/bodies.html", [](const testserver::Request&) {
        testserver::Response response;
        response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        // Joining n + 1 empty slots puts n letters between them, which makes exactly 262144 here.
        // A send that throws skips the count of sent bodies and is counted as refused.
        response.body = "<html><body><p>页</p><script>var body = new Array(256 * 1024 + 1).join('x');"
                        "var sent = 0, refused = 0;"
                        "for (var i = 0; i < 30; i++) {"
                        "  try { var r = new XMLHttpRequest(); r.open('POST', '/slow'); r.send(body); sent++; }"
                        "  catch (e) { refused++; }"
                        "}</script></body></html>";
        return response;
    });
    web->loadRequest({ server.baseUrl() + "bodies.html" });
    ASSERT_TRUE(test::pumpUntil([&] { return settled(); }));
    const int sent = std::stoi(web->stringByEvaluatingJavaScriptFromString("sent"));
    EXPECT_GT(sent, 0);
    EXPECT_GT(std::stoi(web->stringByEvaluatingJavaScriptFromString("refused")), 0);
    // No request has ended, so those under way are exactly those sent. Each holds its full body at
    // one byte a letter: 5 sent would make 1310720 bytes.
    EXPECT_EQ(web->requestsUnderWay(), std::size_t(sent));
    EXPECT_EQ(web->requestBytesHeld(), std::size_t(sent) * 256 * 1024);
    EXPECT_LE(web->requestBytesHeld(), ui::PageHost::defaultLimits().engineBytes);
    EXPECT_EQ(web->pageHost()->requestBytesHeld(), web->requestBytesHeld());
}

} // namespace
