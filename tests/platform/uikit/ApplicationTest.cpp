/*
 * Tests the application object shared by the whole process: opening URLs, the lifecycle, the
 * status bar and the icon badge. Lifecycle changes are driven by calling the application directly,
 * and each one reaches the delegate while some also go out as notifications. The tests record both
 * channels and compare the sequences. The URL test checks the answer for each scheme as well as
 * the record kept of every request.
 */
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using ui::Application;

class ApplicationTest : public test::UiKitTest { };

TEST_F(ApplicationTest, OpenURLRecordsEveryURLAndAnswersByScheme)
{
    Application& app = Application::shared();
    struct Case {
        const char* url;
        bool opens;
    };
    // The upper-case HTTPS entry shows that schemes are matched without regard to case. Text
    // without a scheme and the empty string are refused, not treated as errors.
    for (auto [url, opens] : std::vector<Case> { { "tel://10086", true }, { "mailto:a@b.cn", true },
             { "HTTPS://example.org", true }, { "safepay://pay", false }, { "no scheme", false }, { "", false } })
        EXPECT_EQ(app.openURL(url), opens) << url;
    // All six requests are recorded, including the three that were refused.
    EXPECT_EQ(app.openedURLs().size(), 6u);
    EXPECT_EQ(app.openedURLs()[0], "tel://10086");

    // Registered with capitals and asked for in lower case below, so case is ignored here too.
    app.setCanOpenScheme("SafePay", true);
    // A scheme that could be opened before can also be switched off.
    app.setCanOpenScheme("tel", false);
    EXPECT_TRUE(app.canOpenURL("safepay://pay"));
    EXPECT_FALSE(app.canOpenURL("tel://10086"));
}

// Writes each lifecycle call into one list. The two methods that return a value answer true, which
// is what the test expects back from launching and from opening a URL.
class LifeDelegate : public ui::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(Application&, const platform::Dictionary&) override
    {
        calls.push_back("launch");
        return true;
    }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillTerminate(Application&) override { calls.push_back("terminate"); }
    void applicationDidReceiveMemoryWarning(Application&) override { calls.push_back("memory"); }
    bool applicationHandleOpenURL(Application&, const std::string& url) override
    {
        calls.push_back("open " + url);
        return true;
    }
    std::vector<std::string> calls;
};

TEST_F(ApplicationTest, LifecycleCallsComeInThePhonesOrder)
{
    auto delegate = std::make_shared<LifeDelegate>();
    Application& app = Application::shared();
    app.setDelegate(delegate);
    std::vector<std::string> posted;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // The handler writes to a local list by reference, so the observer has to be removed before
    // the test returns.
    for (const char* name : { Application::kDidEnterBackgroundNotification, Application::kDidBecomeActiveNotification })
        centre.addObserver(this, name, [&](const platform::Notification& n) { posted.push_back(n.name); });

    EXPECT_TRUE(app.launch());
    app.enterBackground();
    // Entering the background a second time changes nothing: "resign" and "background" appear once
    // in the expected list.
    app.enterBackground();
    app.enterForeground();
    EXPECT_TRUE(app.openURLFromOtherApplication("corvela://pay?result=1"));
    app.receiveMemoryWarning();
    app.terminate();
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "launch", "active", "resign", "background", "foreground",
                                   "active", "open corvela://pay?result=1", "memory", "terminate" }));
    // Becoming active is posted twice, once for the launch and once for the return from the
    // background.
    EXPECT_EQ(posted, (std::vector<std::string> { Application::kDidBecomeActiveNotification,
                          Application::kDidEnterBackgroundNotification, Application::kDidBecomeActiveNotification }));
    // Terminating tells the delegate but leaves the state as it was.
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);
    centre.removeObserver(this);
}

TEST_F(ApplicationTest, StatusBarAndBadge)
{
    Application& app = Application::shared();
    EXPECT_EQ(app.statusBarFrame(), (ui::Rect { 0, 0, 320, 20 }));
    app.setStatusBarHidden(true);
    // A hidden bar has an empty frame, so it takes no room from the content.
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
    // A root screen then takes the whole screen.
    auto root = std::make_shared<ui::ViewController>();
    ui::ViewController::setRootViewController(*window, root);
    // All 480 points are used; the visible bar would have taken 20 of them.
    EXPECT_EQ(root->view()->frame(), (ui::Rect { 0, 0, 320, 480 }));
    app.setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
    EXPECT_EQ(int(app.statusBarStyle()), 1);
    app.setApplicationIconBadgeNumber(7);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 7);
    app.setApplicationIconBadgeNumber(-3);
    // A negative badge number is stored as 0.
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

} // namespace
