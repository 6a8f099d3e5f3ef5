// The announcement screens against the development server: the page fetched
// with the signed-in user's token, a reply that the page's own function
// reports as the server answered it, and both pages drawn to pictures.

#include "app/notify/AnnouncementDetailVC.h"
#include "app/notify/AnnouncementsWebVC.h"

#include "platform/net/UrlConnection.h"
#include "platform/ui/TextView.h"
#include "tests/app/notify/AnnouncementScreenFixture.h"
#include "tests/server/HttpServer.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using announcementtest::AnnouncementScreenTest;

// Runs the announcement screens against an HTTP server living in the test process. A signed-in
// user's token goes into each page address, so startServer has to succeed before openPage is
// called.
class AnnouncementPagesTest : public AnnouncementScreenTest {
public:
    void SetUp() override
    {
        AnnouncementScreenTest::SetUp();
        // Replies and timeouts here take real time, so the loop follows the real clock, and web
        // views are told to fetch their pages.
        loop().useRealClock();
        ui::WebView::setFetchesPages(true);
        startServer();
    }
    void TearDown() override
    {
        // Repeated here because a failed ASSERT leaves the reply test before its own reset, and
        // the short timeout would carry over into later tests.
        platform::UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(0));
        AnnouncementScreenTest::TearDown();
    }

    // A fresh development server, and the user signed in to it.
    void startServer()
    {
        // The enterprise is built on a reference to the server, so the old one goes before its
        // server is replaced. Starting over also drops stored replies, request counts and the
        // former token.
        enterprise.reset();
        server = std::make_unique<testserver::HttpServer>();
        enterprise = std::make_unique<devserver::DemoEnterprise>(*server, pushServer.address(), devserver::test::testSettings());
        token = devserver::test::DemoClient(enterprise->apiAddress()).signIn("zhangsan", devserver::test::kTestPassword).token;
        ASSERT_FALSE(token.empty());
    }

    // The page address as the announcements list composes it.
    std::string pageAddress(const std::string& id) const
    {
        // The base address already ends in a slash, so the path is added without one; id "1" gives
        // "notice/detail.html?id=1&version=2&token=" followed by the current token.
        return server->baseUrl() + "notice/detail.html?id=" + id + "&version=2&token=" + token;
    }

    // Pushes without settling and then pumps until the loading overlay is gone. The overlay also
    // goes when the page is not found, so callers check the status code themselves. The wait uses
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<AnnouncementsWebVC> openPage(const std::string& id)
    {
        auto screen = std::make_shared<AnnouncementsWebVC>();
        screen->strURL = pageAddress(id);
        navigation = push(screen, false);
        EXPECT_TRUE(test::pumpUntil([&] { return !screen->m_loadingView; }));
        return screen;
    }

    // Members are destroyed in reverse order, so the enterprise goes before the server it refers
    // to, and the push server outlasts both.
    testserver::PushServer pushServer;
    std::unique_ptr<testserver::HttpServer> server;
    std::unique_ptr<devserver::DemoEnterprise> enterprise;
    std::string token;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(AnnouncementPagesTest, TheAnnouncementPageTakesAReplyAndIsDrawn)
{
    auto screen = openPage("1");
    ui::WebView& web = *screen->_announcementWebView;
    EXPECT_EQ(web.statusCode(), 200);
    EXPECT_EQ(ui::WebView::pageTitle(web.pageText()), "关于春节放假安排的通知");
    EXPECT_FALSE(screen->m_sendMessageView->isHidden());

    // The space is there to be dropped: the script carries only the four characters, each as three
    // percent-encoded UTF-8 bytes, and the server stores the reply without the space as well.
    screen->m_sendMessageTextView->setText("收到 谢谢");
    screen->sendMessage();
    EXPECT_EQ(web.evaluatedScripts().back(), "getResult('%E6%94%B6%E5%88%B0%E8%B0%A2%E8%B0%A2');");
    // No pumping happens between sendMessage and this check, so the toast is already up when the
    // call returns. The page's own text catches up later.
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text, "提交成功");
    // The page's request reaches the server, and the accepted reply shows
    // under the text on a later pass.
    ASSERT_TRUE(test::pumpUntil([&] { return web.requestsUnderWay() == 0; }));
    EXPECT_EQ(enterprise->announcementReplies("1"), (std::vector<std::string> { "收到谢谢" }));
    const std::string shown = web.shownText();
    EXPECT_NE(shown.find("2月10日"), std::string::npos);
    EXPECT_GT(shown.find("回复：收到谢谢"), shown.find("2月10日"));

    // The picture has two pixels to a point, so the strip checked starts at 44 * 2 = 88, spans the
    // 320 points as 640 and is 80 high. One pixel off the background green is enough.
    auto picture = render(*screen->view(), "announcement_web_page.png");
    // The page text is drawn between the bar and the reply bar.
    EXPECT_GT(test::pixelsDifferingFrom(*picture, { 0, 44 * 2, 640, 40 * 2 }, screentest::kBackgroundGreen), 0);

    // A later load of the page shows the reply among its own.
    auto again = openPage("1");
    EXPECT_NE(again->_announcementWebView->shownText().find("回复：收到谢谢"), std::string::npos);
}

TEST_F(AnnouncementPagesTest, TheReplyShowsAcceptedOnlyWhenTheServerTookIt)
{
    enum class Server { Accepts, RetiredTheToken, Stalls, Gone, Offline };
    struct Case {
        Server server;
        const char* name;
        std::optional<std::string> toast; // none: only the network check's own
        bool textKept;
        int stored;
    };
    // Only an accepted reply clears the text and is stored. The three server failures share one
    // toast, and the offline case stops at the network check, before the page is asked anything.
    const Case cases[] = {
        { Server::Accepts, "accepted", "提交成功", false, 1 },
        { Server::RetiredTheToken, "refused", "提交失败", true, 0 },
        { Server::Stalls, "timed out", "提交失败", true, 0 },
        { Server::Gone, "unreachable", "提交失败", true, 0 },
        { Server::Offline, "offline at the check", std::nullopt, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets a new server, because earlier rounds retire the token, stall the reply
        // or remove the server. The delegate outlives the rounds, so its flag and the toasts are
        // reset by hand.
        startServer();
        delegate->online = true;
        toasts.clear();
        auto screen = openPage("1");
        ui::WebView& web = *screen->_announcementWebView;
        ASSERT_EQ(web.statusCode(), 200);
        // Taken after the page has opened, since the delegate's count runs on through all rounds;
        // sending must add exactly one.
        const int checks = delegate->topNetworkChecks;
        switch (c.server) {
        case Server::Accepts:
            break;
        case Server::RetiredTheToken:
            // Signing in again elsewhere retires the token the page carries.
            ASSERT_FALSE(devserver::test::DemoClient(enterprise->apiAddress()).signIn("zhangsan", devserver::test::kTestPassword).token.empty());
            break;
        case Server::Stalls:
            // The server sends headers and then nothing, so only the timeout ends the request. It
            // is shortened after the page has loaded, which leaves the load its normal time.
            platform::UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(300));
            server->script("POST", "/notice/reply.json", { testserver::Response::stallAfterHeaders() });
            break;
        case Server::Gone:
            // Same order as in startServer. Both pointers stay null, which the server checks
            // further down test for.
            enterprise.reset();
            server.reset();
            break;
        case Server::Offline:
            delegate->online = false;
            break;
        }
        // Focus is taken first so that its loss can be seen: an accepted reply gives it up, and a
        // failed one keeps both focus and text.
        screen->m_sendMessageTextView->becomeFirstResponder();
        screen->m_sendMessageTextView->setText("收到");
        screen->sendMessage();
        EXPECT_EQ(delegate->topNetworkChecks, checks + 1);
        if (c.toast) {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts.back().text, *c.toast);
            EXPECT_EQ(web.evaluatedScripts().back(), "getResult('%E6%94%B6%E5%88%B0');");
        } else {
            EXPECT_TRUE(toasts.empty());
            EXPECT_TRUE(web.evaluatedScripts().empty());
        }
        EXPECT_EQ(screen->m_sendMessageTextView->text(), c.textKept ? "收到" : "");
        EXPECT_EQ(screen->m_sendMessageTextView->isFirstResponder(), c.textKept);
        // A refused and a stalled reply both reach the server, so they count one hit but store
        // nothing. Only the offline case leaves no hit.
        if (server) {
            EXPECT_EQ(server->hits("POST", "/notice/reply.json"), c.server == Server::Offline ? 0 : 1);
            EXPECT_EQ(enterprise->announcementReplies("1").size(), std::size_t(c.stored));
        }
        // What the page shows agrees with the toast.
        EXPECT_EQ(web.shownText().find("回复：收到") != std::string::npos, c.stored == 1) << web.shownText();
        // Rounds that kept their text still hold the focus, so it is released before the next
        // screen opens. The timeout goes back as well, or the next page load would run under 300
        // ms.
        screen->m_sendMessageTextView->resignFirstResponder();
        platform::UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(0));
    }
}

TEST_F(AnnouncementPagesTest, AnUnknownAnnouncementPageOnlyRemovesTheOverlay)
{
    // openPage returns here because the overlay goes even on a 404. The reply bar stays hidden,
    // unlike on a page that loaded.
    auto screen = openPage("99");
    EXPECT_EQ(screen->_announcementWebView->statusCode(), 404);
    EXPECT_TRUE(screen->m_sendMessageView->isHidden());
    EXPECT_EQ(screen->m_loadingView, nullptr);
}

TEST_F(AnnouncementPagesTest, TheAnnouncementWithoutAPageIsDrawnNatively)
{
    const auto& list = devserver::content::announcements();
    // Picks the first announcement in the demo content that has no page of its own, so the test
    // does not depend on its position or id.
    auto pageless = std::find_if(list.begin(), list.end(), [](const auto& a) { return !a.hasPage; });
    ASSERT_NE(pageless, list.end());
    auto model = std::make_shared<BroadcastModel>();
    model->strBroadTitle = pageless->title;
    model->strBroadDate = pageless->date;
    model->strBroadFrom = pageless->from;
    model->strBroadKind = pageless->kind;
    model->strBroadDesc = pageless->desc;
    auto screen = std::make_shared<AnnouncementDetailVC>();
    screen->broadCast = model;
    navigation = push(screen, false);
    // This screen is not opened through openPage, which waits for an overlay, so the wait is on
    // the web view's own loading state.
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->_webView->isLoading(); }));
    EXPECT_EQ(screen->_themeLabel->text(), pageless->title);
    EXPECT_NE(ui::WebView::visibleText(screen->_webView->pageText()).find("1月15日起分批体检"), std::string::npos);
    // The record's text only: the document's title is not drawn.
    EXPECT_EQ(screen->_webView->shownText().rfind("1月15日起分批体检", 0), 0u) << screen->_webView->shownText();
    // "Text View" is the title in the HTML that the screen wraps around each description.
    EXPECT_EQ(screen->_webView->shownText().find("Text View"), std::string::npos);
    auto picture = render(*screen->view(), "announcement_detail_page.png");
    EXPECT_GT(test::pixelsDifferingFrom(*picture, { 10, 160, 620, 40 }, screentest::kBackgroundGreen), 0);
}

} // namespace
