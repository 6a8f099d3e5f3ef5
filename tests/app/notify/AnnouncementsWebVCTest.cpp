/*
 * Drives the announcement page screen with simulated page loads, a simulated keyboard and recorded
 * script calls. A test opens the screen on an address and then runs the loop, which is what lets a
 * page finish. A counter of started loads links the parts: the reply bar appears when a page
 * finishes with the count at one, links raise it and sent replies lower it. The keyboard, the
 * window's root controller and the web view's hooks are shared between screens, so tests that open
 * several clear the old one and run the loop before the next.
 */
#include "app/notify/AnnouncementsWebVC.h"

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/LoadingView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "tests/app/notify/AnnouncementScreenFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using announcementtest::AnnouncementScreenTest;

// The address has its own query and a distinctive token value, so that the log can be searched for
// that value later.
const std::string kPage = "http://127.0.0.1:9/notice/detail.html?id=1&version=2&token=tok-SECRET-7";

class AnnouncementsWebVCTest : public AnnouncementScreenTest {
public:
    void SetUp() override
    {
        AnnouncementScreenTest::SetUp();
        // Pages whose address names "missing" fail as a 404 would.
        ui::WebView::setLoadOutcome([](const platform::UrlRequest& request) -> std::optional<platform::UrlError> {
            // Matches anywhere in the address, so a test makes a page fail just by its name. Other
            // addresses get no error and finish normally.
            if (request.url.find("missing") != std::string::npos)
                return platform::UrlError { 404, platform::kUrlErrorDomain, "HTTP status 404", request.url };
            return std::nullopt;
        });
    }

    // Opens the screen on `url`; with `settle` off the page has not finished yet.
    std::shared_ptr<AnnouncementsWebVC> open(const std::string& url = kPage, bool settle = true)
    {
        auto screen = std::make_shared<AnnouncementsWebVC>();
        // Set before the push, because showing the screen is what starts the load.
        screen->strURL = url;
        navigation = push(screen, settle);
        return screen;
    }

    // Opens the screen and lets the page finish.
    std::shared_ptr<AnnouncementsWebVC> openLoaded()
    {
        auto screen = open();
        // The end of a load waits on the run loop. Until this runs, the overlay is still up and
        // the reply bar hidden.
        loop().poll();
        return screen;
    }

    static void clickLink(AnnouncementsWebVC& screen, const std::string& url)
    {
        screen._announcementWebView->clickLink(url);
        // Lets a page started by the link finish. For a link that is refused there is nothing to
        // finish.
        platform::RunLoop::main().poll();
    }

    // Answers every script with `answer`, keeping the scripts.
    void answerScripts(std::string answer)
    {
        // The evaluator is set for all web views, not for one screen, and stays until it is
        // replaced. It writes into this fixture's scripts in the order they are run.
        ui::WebView::setScriptEvaluator([this, answer](ui::WebView&, const std::string& script) {
            scripts.push_back(script);
            return answer;
        });
    }

    // Comparing the whole vector checks the texts and the number of toasts in one step.
    std::vector<std::string> toastTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& toast : toasts)
            texts.push_back(toast.text);
        return texts;
    }

    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<std::string> scripts;
};

// The bar's resting place with no keyboard and a single line of text: 412 + 48 = 460, the bottom
// of the view.
const ui::Rect kBarAtBottom { 0, 412, 320, 48 };

TEST_F(AnnouncementsWebVCTest, OfflineAtOpeningLoadsNothingAndShowsNoBar)
{
    // Has to be set before opening, since the connection is checked as the screen comes up.
    delegate->online = false;
    auto screen = open();
    loop().poll();
    EXPECT_EQ(delegate->networkChecks, 1);
    EXPECT_TRUE(screen->_announcementWebView->loads().empty());
    EXPECT_EQ(screen->m_loadingView, nullptr);
    EXPECT_TRUE(ui::Driver::findAll<ui::ActivityIndicator>(*screen->view()).empty());
    EXPECT_TRUE(screen->m_sendMessageView->isHidden());
    // The counter stands for loads that were really started, and none was.
    EXPECT_EQ(screen->tempViewCount, 0);
}

TEST_F(AnnouncementsWebVCTest, TheOverlayStaysUntilThePageFinishesAndTheBarThenShowsUnderIt)
{
    // Not settling keeps the page unfinished, so that the overlay can be examined.
    auto screen = open(kPage, false);
    EXPECT_EQ(screen->navigationTitleLabel->text(), "CVCorporateAnnouncements");
    EXPECT_FALSE(screen->navigationLeftButton->isHidden());
    ASSERT_NE(screen->m_loadingView, nullptr);
    EXPECT_EQ(screen->m_loadingView->superview(), screen->view().get());
    EXPECT_EQ(ui::Driver::shownText(*screen->m_loadingView->viewWithTag(LoadingView::kCaptionTag)), "加载中…");
    EXPECT_TRUE(screen->m_sendMessageView->isHidden());
    // The count goes up when a load starts, not when it finishes.
    EXPECT_EQ(screen->tempViewCount, 1);
    EXPECT_EQ(screen->_announcementWebView->frame(), (ui::Rect { 0, 44, 320, 416 }));
    EXPECT_EQ(screen->_announcementWebView->dataDetectorTypes(), ui::DataDetectorLink);
    EXPECT_FALSE(screen->_announcementWebView->scalesPageToFit());

    loop().poll();
    EXPECT_EQ(screen->m_loadingView, nullptr);
    EXPECT_TRUE(ui::Driver::findAll<ui::ActivityIndicator>(*screen->view()).empty());
    // The page gives up exactly the height of the bar: 416 - 48 = 368.
    EXPECT_EQ(screen->_announcementWebView->frame(), (ui::Rect { 0, 44, 320, 368 }));
    EXPECT_FALSE(screen->m_sendMessageView->isHidden());
    EXPECT_EQ(screen->m_sendMessageView->frame(), kBarAtBottom);
    EXPECT_EQ(screen->m_sendMessageTextView->frame(), (ui::Rect { 10, 5, 235, 38 }));
    // The field ends at 245 and the button runs from 250 to 315, leaving 5 points on either side
    // of it.
    EXPECT_EQ(screen->m_sendMsgBtn->frame(), (ui::Rect { 250, 7, 65, 34 }));
    EXPECT_TRUE(screen->m_dropBtn->isHidden());

    // The address carries the token; the log shows it masked.
    const std::string console = ConsoleBuffer::shareSingleton().text();
    // The value itself must be absent, while the masked form checked next proves that the address
    // was logged at all. Without that second check an empty log would pass.
    EXPECT_EQ(console.find("tok-SECRET-7"), std::string::npos);
    EXPECT_NE(console.find("token=***"), std::string::npos);
}

TEST_F(AnnouncementsWebVCTest, LoadsAfterTheFirstDecideWhetherTheBarShows)
{
    struct Case {
        const char* name;
        std::function<void(AnnouncementsWebVC&)> act;
        int count;
        bool barShown;
        double webHeight;
    };
    // A followed link is a second load, so the count becomes 2, the bar goes and the page grows
    // back from 368 to 416. A refused link starts no load, which leaves the count at 1 and the bar
    // in place.
    const Case cases[] = {
        { "clicked link", [](AnnouncementsWebVC& s) { clickLink(s, "http://127.0.0.1:9/other.html"); }, 2, false, 416 },
        { "refused scheme", [](AnnouncementsWebVC& s) { clickLink(s, "file:///etc/passwd"); }, 1, true, 368 },
        { "javascript link", [](AnnouncementsWebVC& s) { clickLink(s, "javascript:alert(1)"); }, 1, true, 368 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openLoaded();
        c.act(*screen);
        EXPECT_EQ(screen->tempViewCount, c.count);
        EXPECT_EQ(!screen->m_sendMessageView->isHidden(), c.barShown);
        EXPECT_EQ(screen->_announcementWebView->frame().height(), c.webHeight);
        // Each case needs a screen whose count starts from zero. Dropping the old one from the
        // window and running the loop finishes its remaining work before the next opens.
        navigation.reset();
        ui::ViewController::setRootViewController(*window, nullptr);
        loop().poll();
    }
}

TEST_F(AnnouncementsWebVCTest, AFailedOrRefusedFirstPageOnlyRemovesTheOverlay)
{
    // The first address starts loading and then fails; the other two are refused by their scheme
    // before a load starts. The overlay has to go in both situations.
    for (const std::string& url : { std::string("http://127.0.0.1:9/missing.html"), std::string("file:///etc/passwd"),
             std::string("ftp://127.0.0.1/a") }) {
        SCOPED_TRACE(url);
        auto screen = open(url);
        loop().poll();
        EXPECT_EQ(screen->m_loadingView, nullptr);
        EXPECT_TRUE(screen->m_sendMessageView->isHidden());
        // The prefix test tells the two situations apart: a load that started and failed was still
        // counted, a refused one was not.
        EXPECT_EQ(screen->tempViewCount, url.rfind("http", 0) == 0 ? 1 : 0);
    }
}

TEST_F(AnnouncementsWebVCTest, APageThatStartsTwoLoadsKeepsTheBarHidden)
{
    auto screen = open();
    // A frame of the page starts before the page itself has finished.
    screen->_announcementWebView->loadRequest({ "http://127.0.0.1:9/frame.html" });
    loop().poll();
    // Both loads started before either finished, so each finish finds the count at 2 and the bar
    // is not shown. The overlay goes all the same.
    EXPECT_EQ(screen->tempViewCount, 2);
    EXPECT_TRUE(screen->m_sendMessageView->isHidden());
    EXPECT_EQ(screen->_announcementWebView->frame().height(), 416);
    EXPECT_EQ(screen->m_loadingView, nullptr);
}

TEST_F(AnnouncementsWebVCTest, TheBarFollowsTheKeyboard)
{
    auto screen = openLoaded();
    ui::Driver::tapView(*screen->m_sendMessageTextView);
    ASSERT_TRUE(ui::Keyboard::isVisible());
    EXPECT_TRUE(screen->showTailView);
    EXPECT_EQ(screen->keyBord.height(), ui::Keyboard::kHeight);
    // 460 - 216 - 48: the bar's bottom on the keyboard's top.
    EXPECT_EQ(screen->m_sendMessageView->frame(), (ui::Rect { 0, 196, 320, 48 }));
    EXPECT_FALSE(screen->m_dropBtn->isHidden());
    // The dismiss button appears on the left and pushes the field from 10 to 48. Its width shrinks
    // by the same 38 points, so its right edge stays at 245.
    EXPECT_EQ(screen->m_sendMessageTextView->frame(), (ui::Rect { 48, 5, 197, 38 }));
    ASSERT_NE(screen->screenBtn, nullptr);
    // The tap area covers the page from 44 to 194, stopping 2 points above the bar, whose top is
    // at 196.
    EXPECT_EQ(screen->screenBtn->frame(), (ui::Rect { 0, 44, 320, 150 }));
    // The page's scrolling area ends 49 points above the keyboard.
    EXPECT_EQ(screen->_announcementWebView->scrollView()->contentInset().bottom, 412 - (460 - 216 - 49));

    // A tap on the dismiss area lowers the keyboard.
    ui::Driver::tapView(*screen->screenBtn);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_FALSE(screen->showTailView);
    // The tap area is taken away and not just hidden, so with the keyboard down the page gets its
    // touches again.
    EXPECT_EQ(screen->screenBtn, nullptr);
    EXPECT_EQ(screen->m_sendMessageTextView->frame(), (ui::Rect { 10, 5, 235, 38 }));
    EXPECT_EQ(screen->m_sendMessageView->frame(), kBarAtBottom);
    EXPECT_TRUE(screen->m_dropBtn->isHidden());
    EXPECT_EQ(screen->_announcementWebView->scrollView()->contentInset().bottom, 0);
    // Some of the steps that follow the keyboard run with a delay; after a second they are done
    // and the remembered text height is that of one line.
    loop().advance(1);
    EXPECT_EQ(screen->contentSizeH, 38);
}

TEST_F(AnnouncementsWebVCTest, ALongReplyShrinksWithTheKeyboardAndGrowsAgainWhenItReturns)
{
    auto screen = openLoaded();
    ui::TextView& field = *screen->m_sendMessageTextView;
    ui::Driver::typeText(field, "第一行\n第二行\n第三行");
    const double content = field.contentSize().height;
    // The text has to be taller than one line but below the limit, or the bar would either not
    // grow or be cut, and the sums below would not hold.
    ASSERT_GT(content, 38);
    ASSERT_LT(content, 126);
    // The bar grows by the whole points that the text exceeds one line. A text of 60.7 gives 48 +
    // 22 = 70. Its bottom stays at 244, the keyboard's top: 460 - 216.
    const double grown = 48 + std::trunc(content - 38);
    EXPECT_EQ(screen->m_sendMessageView->frame(), (ui::Rect { 0, 244 - grown, 320, grown }));

    ui::Driver::tapView(*screen->m_dropBtn);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    // The bar goes back to one line although the text is still long; the text itself is not
    // touched.
    EXPECT_EQ(screen->m_sendMessageView->frame(), kBarAtBottom);
    loop().advance(1);

    ui::Driver::tapView(field);
    EXPECT_EQ(screen->m_sendMessageView->frame(), (ui::Rect { 0, 244 - grown, 320, grown }));
    // The fit after the keyboard's animation keeps the bar around its text.
    loop().advance(ui::Keyboard::kAnimationDuration + 0.3);
    EXPECT_EQ(screen->m_sendMessageView->frame().maxY(), 244);
    // The height is measured again here, so the check holds for the text as it is laid out at this
    // moment.
    EXPECT_EQ(screen->m_sendMessageView->frame().height(), 48 + std::trunc(field.contentSize().height - 38));
}

TEST_F(AnnouncementsWebVCTest, TheBarGrowsWithTheTextUpToItsLimit)
{
    auto screen = openLoaded();
    ui::TextView& field = *screen->m_sendMessageTextView;
    struct Step {
        const char* text;
        double contentHeight;
        double bar;
    };
    // The bar is 10 points taller than its text, within limits of 48 and 136. Text of 60 gives 70
    // and 126 gives 136; 200 would give 210 and is held at 136, while 16 would give 26 and is
    // raised to 48. The shorter text after the tallest one checks that the bar also shrinks.
    const Step steps[] = {
        { "a", 38, 48 },
        { "a\nb", 60, 70 },
        { "a\nb\nc\nd\ne", 126, 136 },
        { "a\nb\nc\nd\ne\nf\ng", 200, 136 },
        { "a\nb", 60, 70 },
        { "", 16, 48 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.contentHeight);
        field.setText(step.text);
        // The height is set after the text, so that it replaces whatever the field worked out
        // itself. The change handler is then called directly because it is what fits the bar.
        field.setContentSize({ field.bounds().width(), step.contentHeight });
        screen->textViewDidChange(field);
        EXPECT_EQ(screen->m_sendMessageView->frame().height(), step.bar);
        EXPECT_EQ(screen->m_sendMessageView->frame().maxY(), 460);
        // The field keeps 5 points above and below it inside the bar.
        EXPECT_EQ(field.frame().height(), step.bar - 10);
    }
    // Even with the text emptied to a height of 16, the remembered height does not go below one
    // line.
    EXPECT_EQ(screen->contentSizeH, 38);
}

TEST_F(AnnouncementsWebVCTest, TheReplyIsCutAtItsLengthLimit)
{
    auto screen = openLoaded();
    ui::TextView& field = *screen->m_sendMessageTextView;
    ASSERT_TRUE(field.becomeFirstResponder());
    struct Case {
        std::string before;
        std::string typed;
        std::string after;
        bool limitToast;
    };
    // A narrow space, U+2006, which is removed from the text before its length is judged.
    const std::string six = "\u2006";
    // The limit counts characters, not bytes. 499 + 2 = 501 is cut by one. In the second case the
    // raw text has 501 characters but 500 after cleaning, so it stays untouched, narrow space
    // included. When a cut is needed, the cleaned text is what gets cut, so in the third case the
    // narrow space disappears as well.
    const Case cases[] = {
        { std::string(499, 'a'), "bc", std::string(499, 'a') + "b", true },
        // Not over the limit once cleaned: left as typed.
        { std::string(498, 'a'), six + "bc", std::string(498, 'a') + six + "bc", false },
        { std::string(499, 'a'), six + "中文", std::string(499, 'a') + "中", true },
        { std::string(10, 'a'), six, std::string(10, 'a') + six, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.size());
        toasts.clear();
        field.setText(c.before);
        // Typed through the field and not set directly, so that the limit is applied the way it is
        // for a user.
        ASSERT_TRUE(field.insertText(c.typed));
        EXPECT_EQ(field.text(), c.after);
        if (c.limitToast) {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0].text, "放送文本字数不能超于500个字符");
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
            EXPECT_EQ(toasts[0].offset, 60);
            EXPECT_EQ(toasts[0].duration, 1.5);
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

TEST_F(AnnouncementsWebVCTest, SendingHandsTheEncodedReplyToThePageScript)
{
    struct Case {
        std::string text;
        std::string answer;
        std::vector<std::string> scripts;
        std::string toast;
        std::string textAfter;
    };
    // Spaces and line feeds are dropped, a carriage return is kept as %0D, and everything else is
    // sent as percent-encoded UTF-8. Quotes become %27, so a reply such as ');x(' remains a single
    // argument of the call. A positive number from the page means accepted; 0, an empty answer or
    // a non-number means failure. Text with nothing left after trimming runs no script.
    const Case cases[] = {
        { " \n  \n", "1", {}, "内容不能为空", " \n  \n" },
        { "a b", "1", { "getResult('ab');" }, "提交成功", "" },
        { "it's", "1", { "getResult('it%27s');" }, "提交成功", "" },
        { "a\\b", "1", { "getResult('a%5Cb');" }, "提交成功", "" },
        { "中 文", "1", { "getResult('%E4%B8%AD%E6%96%87');" }, "提交成功", "" },
        { "a\rb\nc", "1", { "getResult('a%0Dbc');" }, "提交成功", "" },
        { "');x('", "2", { "getResult('%27%29%3Bx%28%27');" }, "提交成功", "" },
        { "好", "0", { "getResult('%E5%A5%BD');" }, "提交失败", "好" },
        { "好", "", { "getResult('%E5%A5%BD');" }, "提交失败", "好" },
        { "好", "x", { "getResult('%E5%A5%BD');" }, "提交失败", "好" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.answer);
        auto screen = openLoaded();
        scripts.clear();
        toasts.clear();
        answerScripts(c.answer);
        ASSERT_TRUE(screen->m_sendMessageTextView->becomeFirstResponder());
        screen->m_sendMessageTextView->setText(c.text);
        // Makes the bar 70 points high before sending, so the checks below can tell a bar that was
        // reset to 48 from one that was left alone.
        screen->m_sendMessageTextView->setContentSize({ 235, 60 });
        screen->textViewDidChange(*screen->m_sendMessageTextView);
        ui::Driver::sendControlEvent(*screen->m_sendMsgBtn, ui::TouchUpInside);

        EXPECT_EQ(scripts, c.scripts);
        // Each script call lowers the count from 1 to 0, whether or not the page accepts the
        // reply.
        EXPECT_EQ(screen->tempViewCount, c.scripts.empty() ? 1 : 0);
        ASSERT_EQ(toastTexts(), std::vector<std::string> { c.toast });
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
        EXPECT_EQ(toasts[0].offset, 70);
        EXPECT_EQ(toasts[0].duration, 2);
        // After a failure or an empty reply the text stays as typed and the keyboard stays up, so
        // the user can try again.
        EXPECT_EQ(screen->m_sendMessageTextView->text(), c.textAfter);
        if (c.toast == "提交成功") {
            EXPECT_FALSE(ui::Keyboard::isVisible());
            EXPECT_EQ(screen->m_sendMessageView->frame(), kBarAtBottom);
            EXPECT_EQ(screen->contentSizeH, 38);
        } else {
            EXPECT_TRUE(ui::Keyboard::isVisible());
            EXPECT_EQ(screen->m_sendMessageView->frame().height(), 70);
        }
        // Cases that did not succeed leave the keyboard up, and it is shared, so it has to be
        // lowered before the next screen opens.
        ui::Keyboard::reset();
        navigation.reset();
        ui::ViewController::setRootViewController(*window, nullptr);
        loop().poll();
    }
}

TEST_F(AnnouncementsWebVCTest, EachReplyLowersTheCounterSoTheNextLinkMayShowTheBar)
{
    struct Case {
        int replies;
        bool barAfterLink;
    };
    // The bar shows when a page finishes with the count at exactly 1. One reply takes it from 1 to
    // 0 and the link brings it back to 1. Two replies take it to -1, and the link only reaches 0.
    for (const Case c : { Case { 1, true }, Case { 2, false } }) {
        SCOPED_TRACE(c.replies);
        auto screen = openLoaded();
        // The page turns the replies down here, which shows that a failed one lowers the count
        // too.
        answerScripts("0");
        for (int i = 0; i < c.replies; ++i) {
            screen->m_sendMessageTextView->setText("ok");
            screen->sendMessage();
        }
        clickLink(*screen, "http://127.0.0.1:9/next.html");
        EXPECT_EQ(!screen->m_sendMessageView->isHidden(), c.barAfterLink);
        navigation.reset();
        ui::ViewController::setRootViewController(*window, nullptr);
        loop().poll();
    }
}

TEST_F(AnnouncementsWebVCTest, OfflineSendingStopsAfterTheDelegatesToast)
{
    auto screen = openLoaded();
    answerScripts("1");
    // Switched off after the page has loaded, so that it is the sending that meets the missing
    // connection and not the opening.
    delegate->online = false;
    screen->m_sendMessageTextView->setText("hello");
    screen->sendMessage();
    EXPECT_EQ(delegate->topNetworkChecks, 1);
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(screen->m_sendMessageTextView->text(), "hello");
    // The send stops before the script and before the count is lowered, so the next link is judged
    // as if nothing had been sent.
    EXPECT_EQ(screen->tempViewCount, 1);
}

TEST_F(AnnouncementsWebVCTest, PendingStepsKeepTheScreenAndNoPageCallbackReachesItOnceFreed)
{
    std::weak_ptr<AnnouncementsWebVC> weak;
    std::weak_ptr<ui::WebView> web;
    {
        // The block ends the test's own hold on the screen, so that afterwards just the navigation
        // and any waiting steps can keep it alive.
        auto screen = openLoaded();
        weak = screen;
        web = screen->_announcementWebView;
        // Starts steps that run later and hold the screen until they are done.
        screen->hideSendMessageView();
        // A page load is on its way when the screen goes.
        screen->_announcementWebView->loadRequest({ "http://127.0.0.1:9/later.html" });
    }
    navigation->popViewControllerAnimated(false);
    navigation.reset();
    ui::ViewController::setRootViewController(*window, nullptr);
    loop().poll();
    // The screen has left the navigation and the window, yet the waiting steps still hold it. They
    // can therefore run without meeting a freed screen.
    EXPECT_FALSE(weak.expired());
    loop().advance(0.3);
    loop().poll();
    EXPECT_TRUE(weak.expired());
    // The web view may live longer than the screen, for instance while its load ends. In that case
    // it must have no delegate, or the end of the load would call into a screen that is gone.
    EXPECT_TRUE(web.expired() || web.lock()->delegate() == nullptr);
}

} // namespace
