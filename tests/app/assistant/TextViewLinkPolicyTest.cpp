// The application's answer to links tapped in text views.

#include "app/assistant/TextViewLinkPolicy.h"
#include "app/shell/ConsoleBuffer.h"
#include "app/shell/CorvelaWebViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/app/support/RecordingAppDelegate.h"

#include <gtest/gtest.h>

namespace {

class ShellDelegate : public apptest::RecordingAppDelegate {
public:
    std::shared_ptr<ui::NavigationController> navigationController() override { return navigation; }
    std::shared_ptr<ui::NavigationController> navigation;
};

class LinkPolicy : public testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::shared().reset();
        shell = std::make_shared<ShellDelegate>();
        window = std::make_shared<ui::Window>();
        shell->setWindow(window);
        shell->navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::Application::shared().setDelegate(shell);
        ui::ScreenDriver::show(*window, shell->navigation);
        TextViewLinkPolicy::install();
        // The console is shared too, and the tests search its text, so lines from before the test
        // must not be there.
        ConsoleBuffer::shareSingleton().clearConsole();
    }
    void TearDown() override
    {
        // The policy is set on the class and not on a view, so it would stay in force for later
        // tests in the same process.
        ui::TextView::setLinkPolicy(nullptr);
        ui::Application::shared().reset();
    }

    std::shared_ptr<ui::TextView> textView(const std::string& text)
    {
        auto view = std::make_shared<ui::TextView>(ui::Rect { 0, 0, 300, 200 });
        // Links are found only in a view that is not editable and has detectors switched on; the
        // test on editable views below shows both conditions.
        view->setEditable(false);
        view->setDataDetectorTypes(ui::TextView::DataDetectorPhoneNumber | ui::TextView::DataDetectorLink);
        view->setText(text);
        return view;
    }

    std::shared_ptr<ShellDelegate> shell;
    std::shared_ptr<ui::Window> window;
};

TEST_F(LinkPolicy, PlainHttpOpensInTheWebPageAndNothingElseOpens)
{
    struct Case {
        std::string text;
        std::string url;
        bool pushes;
    };
    const Case cases[] = {
        { "see HTTP://a.cn now", "HTTP://a.cn", true },
        { "see http://a.cn", "http://a.cn", true },
        { "www.b.cn", "http://www.b.cn", true },
        { "see https://a.cn", "https://a.cn", false },
        { "call 138 0000 0000", "tel:13800000000", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConsoleBuffer::shareSingleton().clearConsole();
        // Pages from earlier cases stay on the stack, so only the growth is checked.
        std::size_t before = shell->navigation->viewControllers().size();
        auto view = textView(c.text);
        auto links = view->detectedLinks();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].url, c.url);
        // True for refused links as well: it does not say that a page was opened.
        ASSERT_TRUE(view->openDetectedLink(0));
        ui::ScreenDriver::settle();
        // The address is logged whether or not it opens.
        EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("url:" + c.url), std::string::npos);
        // No link is passed on to the system, not even the phone number.
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
        ASSERT_EQ(shell->navigation->viewControllers().size(), before + (c.pushes ? 1 : 0));
        if (c.pushes) {
            auto* page = dynamic_cast<CorvelaWebViewController*>(shell->navigation->topViewController());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->m_loadURLRequest->url, c.url);
        }
    }
}

TEST_F(LinkPolicy, TapOnTheLinkCallsThePolicyAndTapBesideItDoesNot)
{
    auto view = textView("http://a.cn");
    auto links = view->detectedLinks();
    ASSERT_EQ(links.size(), 1u);
    // Well below the one line of text.
    ui::Driver::tap(*view, { 20, 150 });
    // An empty console shows that the policy was not called at all, since it logs each address it
    // is given.
    EXPECT_TRUE(ConsoleBuffer::shareSingleton().text().empty());
    // Four points inside the text inset in both directions lands on the start of the link.
    ui::Driver::tap(*view, { ui::TextView::kTextInset + 4, ui::TextView::kTextInset + 4 });
    ui::ScreenDriver::settle();
    EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("url:http://a.cn"), std::string::npos);
    // The root controller and the one page.
    EXPECT_EQ(shell->navigation->viewControllers().size(), 2u);
}

TEST_F(LinkPolicy, EditableOrUndetectingViewsFindNothing)
{
    auto editable = textView("http://a.cn 12345678");
    // Detection stays switched on; being editable is enough to find nothing.
    editable->setEditable(true);
    EXPECT_TRUE(editable->detectedLinks().empty());
    auto phonesOnly = textView("http://a.cn/12345678 and 12345678");
    phonesOnly->setDataDetectorTypes(ui::TextView::DataDetectorPhoneNumber);
    auto links = phonesOnly->detectedLinks();
    ASSERT_EQ(links.size(), 2u); // without link detection the address's digits count
    auto both = textView("http://a.cn/12345678 and 12345678");
    links = both->detectedLinks();
    // With links detected too, the address takes in its own digits, so they do not count a second
    // time as a phone number. The two results are the whole address and the number that stands
    // alone.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, "http://a.cn/12345678");
    EXPECT_EQ(links[1].url, "tel:12345678");
}

TEST_F(LinkPolicy, OnlyAnAddressThatStartsWithHttpOpensAndItsSecretsAreMasked)
{
    struct Case {
        std::string url;
        bool pushes;
    };
    const Case cases[] = {
        { "http://a.cn/p?token=tok-SECRET-1&x=1", true },
        { "tel:10086;http://a.cn", false },
        { "javascript:alert('http://a.cn')", false },
        { "sms:10086?body=http://a.cn&password=pw-SECRET-2", false },
    };
    // The text does not matter, because the policy is handed the address directly and no detection
    // takes part.
    auto view = textView("x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ConsoleBuffer::shareSingleton().clearConsole();
        const std::size_t before = shell->navigation->viewControllers().size();
        TextViewLinkPolicy::webViewDecidePolicyForNavigationAction(*view, c.url);
        ui::ScreenDriver::settle();
        const std::string console = ConsoleBuffer::shareSingleton().text();
        // Makes sure a line was written at all; otherwise the next check would pass on an empty
        // console.
        EXPECT_NE(console.find("url:"), std::string::npos);
        EXPECT_EQ(console.find("SECRET"), std::string::npos) << console;
        EXPECT_EQ(shell->navigation->viewControllers().size(), before + (c.pushes ? 1 : 0));
    }
}

} // namespace
