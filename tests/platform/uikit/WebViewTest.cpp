#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/ui/WebView.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using platform::UrlRequest;
using ui::WebView;
using ui::WebViewNavigationType;

class RecordingWebDelegate : public ui::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const UrlRequest& request,
        WebViewNavigationType type) override
    {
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
        UiKitTest::SetUp();
        web = std::make_shared<WebView>(ui::Rect { 0, 0, 320, 416 });
        web->setDelegate(&delegate);
    }

    RecordingWebDelegate delegate;
    std::shared_ptr<WebView> web;
};

TEST_F(WebViewTest, ALoadAsksTheDelegateThenStartsAndFinishesOnLaterPasses)
{
    UrlRequest request { "https://example.org/help" };
    request.method = "POST";
    web->loadRequest(request);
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
    web->clickLink("https://example.org/blocked");
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://example.org/blocked link" }));
    EXPECT_TRUE(web->loads().empty());
    EXPECT_EQ(web->request(), nullptr);
}

TEST_F(WebViewTest, TelephoneURLsGoToTheApplication)
{
    web->loadRequest({ "tel:10086" });
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should tel:10086" }));
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel:10086" }));
    EXPECT_TRUE(web->loads().empty());
}

TEST_F(WebViewTest, UnsupportedAndFailingLoadsReportTheError)
{
    web->loadRequest({ "gopher://old.example.org" });
    loop().poll();
    EXPECT_EQ(delegate.events.back(), "fail gopher://old.example.org");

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
    web->stopLoading();
    web->loadRequest({ "https://b.example.org" });
    loop().poll();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://a.example.org",
                                   "should https://b.example.org", "start", "finish" }));
    EXPECT_TRUE(web->canGoBack());
    delegate.events.clear();
    web->goBack();
    loop().poll();
    EXPECT_EQ(web->request()->url, "https://a.example.org");
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "should https://a.example.org", "start", "finish" }));
    EXPECT_TRUE(web->canGoForward());
}

TEST_F(WebViewTest, DrawsAnEmptyFrameInItsBackgroundColour)
{
    web->loadHTMLString("<h1>公告</h1><p>正文</p>");
    loop().poll();
    ASSERT_EQ(delegate.events.back(), "finish");
    EXPECT_EQ(web->htmlString(), "<h1>公告</h1><p>正文</p>");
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

} // namespace
