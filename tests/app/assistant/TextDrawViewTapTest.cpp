// Taps on the rich-text view and the emoticon overlay.

#include "tests/app/assistant/TextDrawViewFixture.h"
#include "app/shell/PictureCheck.h"
#include "tests/support/TestSupport.h"
#include "tests/app/support/RecordingAppDelegate.h"

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/CorvelaWebViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/device/MessageComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"

namespace richtext_test {
namespace {

// Taps the spans of a drawn rich-text view and checks the outcome: a pushed web page, a dialled
// number, a mail composer or an emoticon playing over the window. The Tap fixture puts a window
// and a navigation stack behind the application delegate, and the checks read the shared
// application, the message composer and the animation records. A view has to be drawn before it is
// tapped, because tapSpan aims by the rectangles that drawing stores in the spans. Timed parts run
// only as far as a test advances the main run loop.
class ShellDelegate : public apptest::RecordingAppDelegate {
public:
    std::shared_ptr<ui::NavigationController> navigationController() override { return navigation; }
    std::shared_ptr<ui::NavigationController> navigation;
};

// Keeps the kinds in order instead of a count, so one comparison shows both how often the view
// reported and what it reported.
class CountingDelegate : public TextDrawViewDelegate {
public:
    void viewNoteClick(std::uint32_t noteType) override { kinds.push_back(noteType); }
    std::vector<std::uint32_t> kinds;
};

class Tap : public TextDrawFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it points the bundle directory at the test's own folder and
        // forgets pictures loaded earlier.
        TextDrawFixture::SetUp();
        // The application, the popup panel and the animation records are shared by the whole
        // process, so whatever an earlier test left would be taken for an effect of this one.
        ui::Application::shared().reset();
        ui::PopupPanel::reset();
        ui::Animation::reset();
        shell = std::make_shared<ShellDelegate>();
        window = std::make_shared<ui::Window>();
        // Must be the same window the fixture keeps, since overlaysOnWindow looks for the overlays
        // there.
        shell->setWindow(window);
        // The plain root controller makes the stack start at one, the number expectNoEffect relies
        // on.
        shell->navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::Application::shared().setDelegate(shell);
        ui::ScreenDriver::show(*window, shell->navigation);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the shared interface state goes before the base puts the real
        // bundle directory back.
        ui::PopupPanel::reset();
        ui::Animation::reset();
        ui::Application::shared().reset();
        TextDrawFixture::TearDown();
    }

    // A drawn view of `text`, told to `delegate`.
    std::shared_ptr<TextDrawView> drawn(const std::string& text)
    {
        auto view = TextDrawView::initWithFrameAndTextStrText({}, text);
        // The view gets the address of a fixture member, which outlives the views made in a test
        // body.
        view->delegate = &delegate;
        // Drawing fills each span's rectArray. Without it tapSpan would find no rectangle to aim
        // at.
        ui::renderToImage(*view, 1);
        return view;
    }
    // Taps the middle of rectangle `item` of span `span`.
    static void tapSpan(TextDrawView& view, std::size_t span, std::size_t item = 0)
    {
        // A span drawn as text has one rectangle per character, an emoticon drawn as a picture has
        // one in all. With "0,20,8,20" the tap lands at (4, 30). The checked at() turns a missing
        // rectangle into a test failure instead of a stray read.
        gfx::Rect rect = ShowNote::getCGRectFromString(view.noteArray.at(span).rectArray.at(item));
        ui::Driver::tap(view, { rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2 });
        // An emoticon's frames are decoded on a worker before they play.
        ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    }
    std::size_t stackSize() const { return shell->navigation->viewControllers().size(); }
    // Nothing of what a tap can do happened.
    void expectNoEffect(std::size_t overlays = 0)
    {
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
        // Only the root controller is left on the stack.
        EXPECT_EQ(stackSize(), 1u);
        EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
        EXPECT_EQ(shell->navigation->presentedViewController(), nullptr);
        EXPECT_TRUE(platform::MessageComposer::shared().outbox().empty());
        EXPECT_TRUE(delegate.kinds.empty());
        // Overlays are compared with a number from the caller, so that those still playing from an
        // earlier tap can be allowed for.
        EXPECT_EQ(overlaysOnWindow(), overlays);
    }
    // Overlays are told from the window's other subviews by their class, so an image view put
    // straight on the window for another purpose would be counted as well.
    std::size_t overlaysOnWindow() const
    {
        std::size_t count = 0;
        for (const auto& view : window->subviews())
            count += dynamic_cast<ui::ImageView*>(view.get()) != nullptr;
        return count;
    }

    std::shared_ptr<ShellDelegate> shell;
    std::shared_ptr<ui::Window> window;
    CountingDelegate delegate;
};

TEST_F(Tap, WebSpansPushTheWebPage)
{
    struct Case {
        std::string text;
        std::string url;
    };
    for (const Case& c : { Case { "www.x.cn", "http://www.x.cn" }, Case { "HTTPS://x.cn", "HTTPS://x.cn" },
             Case { "Http://y.cn/a", "Http://y.cn/a" } }) {
        auto view = drawn(c.text);
        ASSERT_EQ(view->noteArray.size(), 1u);
        // Pages pile up from case to case, so the stack is compared with its size just before the
        // tap.
        std::size_t before = stackSize();
        // The last character has to work as well as the first, since the whole span is one link.
        tapSpan(*view, 0, view->noteArray[0].rectArray.size() - 1);
        // The stack is read only after the push has come to rest.
        ui::ScreenDriver::settle();
        ASSERT_EQ(stackSize(), before + 1) << c.text;
        auto* page = dynamic_cast<CorvelaWebViewController*>(shell->navigation->topViewController());
        ASSERT_NE(page, nullptr) << c.text;
        ASSERT_TRUE(page->m_loadURLRequest.has_value());
        EXPECT_EQ(page->m_loadURLRequest->url, c.url);
    }
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

TEST_F(Tap, PhoneSpanDialsOrAlerts)
{
    auto view = drawn("call 12345");
    // "call 12345" is cut into "call", a space and the number, which puts the phone at index 2.
    ASSERT_EQ(view->noteArray[2].noteType, ShowNote::Phone);
    // This hits the "4", yet the whole number must be dialled.
    tapSpan(*view, 2, 3);
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel:12345" }));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);

    ui::Application::shared().setCanOpenScheme("tel", false);
    tapSpan(*view, 2, 0);
    // Still one: the address opened by the first tap. The refused call adds none and shows the
    // alert instead.
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "当前设备不支持拨号或号码有误");
    EXPECT_EQ(alert->numberOfButtons(), 1);
}

TEST_F(Tap, MailSpanComposesWithTheOneRecipient)
{
    auto view = drawn("a_b@x.cn");
    tapSpan(*view, 0, 2);
    auto outbox = platform::MessageComposer::shared().outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].kind, platform::ComposedMessage::Kind::Mail);
    // The recipient is the whole address, although the tap was on its third character.
    EXPECT_EQ(outbox[0].recipients, (std::vector<std::string> { "a_b@x.cn" }));
    EXPECT_EQ(outbox[0].subject, "");
    EXPECT_EQ(outbox[0].body, "");
    ui::ScreenDriver::settle();
    auto* composer = dynamic_cast<ui::MailComposeViewController*>(shell->navigation->presentedViewController());
    ASSERT_NE(composer, nullptr);
    // Ties the composer on screen to the message in the outbox, so the result sent below reaches
    // this very composer.
    EXPECT_EQ(composer->identifier(), outbox[0].identifier);

    // Whatever the result, the composer goes away.
    ASSERT_TRUE(platform::MessageComposer::shared().finish(outbox[0].identifier, platform::MessageComposeResult::Cancelled));
    // The result arrives through the main run loop, which needs a turn before the composer can
    // start to leave.
    platform::RunLoop::main().runOnce();
    ui::ScreenDriver::settle();
    EXPECT_EQ(shell->navigation->presentedViewController(), nullptr);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

TEST_F(Tap, MailSpanWithoutAccountAlerts)
{
    platform::MessageComposer::shared().setCanSendMail(false);
    auto view = drawn("a_b@x.cn");
    // The order matters because opened addresses add up. Button 1 goes first and must open
    // nothing; button 0 then opens the mail address, so exactly one is left at the end.
    for (int button : { 1, 0 }) {
        tapSpan(*view, 0);
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面");
        EXPECT_EQ(alert->numberOfButtons(), 2);
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(button));
        // The alert's answer is handled on the main run loop, so the opened addresses are looked
        // at only after a turn of it.
        platform::RunLoop::main().runOnce();
        if (button == 1) {
            EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
        }
    }
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "mailto:a_b@x.cn" }));
    EXPECT_TRUE(platform::MessageComposer::shared().outbox().empty());
}

TEST_F(Tap, MailAppAddressIsEscaped)
{
    // The Chinese character becomes its three UTF-8 bytes, E5 BC A0, and the space becomes %20,
    // while the "@" stays as it is.
    TextDrawView::launchMailAppOnDevice("张 x@y.cn");
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "mailto:%E5%BC%A0%20x@y.cn" }));
}

TEST_F(Tap, EmoticonPlaysItsFramesOverTheWindow)
{
    struct Case {
        const char* name;
        std::vector<gfx::Size> pictures; // the picture, then the frames
        gfx::Size shown;
    };
    // The first frame sets the overlay's size, and one too big is shrunk in proportion to fit 320
    // by 480. 640 by 240 is halved for its width to 320 by 120, and 100 by 960 is halved for its
    // height to 50 by 480. The 10 by 10 frames after the wide one change nothing.
    const Case cases[] = {
        { "small", { { 20, 20 }, { 50, 40 }, { 50, 40 } }, { 50, 40 } },
        { "wide", { { 20, 20 }, { 640, 240 }, { 10, 10 }, { 10, 10 } }, { 320, 120 } },
        { "tall", { { 20, 20 }, { 100, 960 } }, { 50, 480 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storePhiz(std::string("[") + c.name + "]", c.pictures);
        // The leading "x" is a span of its own, so the emoticon is span 1.
        auto view = drawn(std::string("x[") + c.name + "]");
        // The delegate is shared by all cases, and the check below wants the report of this tap
        // alone.
        delegate.kinds.clear();
        std::size_t before = overlaysOnWindow();
        tapSpan(*view, 1);
        EXPECT_EQ(delegate.kinds, (std::vector<std::uint32_t> { 4 }));
        ASSERT_EQ(overlaysOnWindow(), before + 1);
        // The newest overlay is the last subview, which is the topmost.
        auto overlay = std::dynamic_pointer_cast<ui::ImageView>(window->subviews().back());
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->bounds().size, c.shown);
        EXPECT_EQ(overlay->center(), (gfx::Point { 160, 240 }));
        // The first stored picture stands in the text and is not played, hence one image fewer
        // than there are files.
        EXPECT_EQ(overlay->animationImages().size(), c.pictures.size() - 1);
        EXPECT_TRUE(overlay->isAnimating());

        // Each frame lasts 0.3 seconds and the fade 0.5. The two frames of "small" end at 0.6, so
        // the overlay is due to go at 1.1; the clock stops at 1.099 and then moves on to 1.101.
        double frames = double(c.pictures.size() - 1) * 0.3;
        platform::RunLoop::main().advance(frames + 0.5 - 0.001);
        EXPECT_EQ(overlay->window(), window.get());
        // The property already holds the fade's target although the fade has a millisecond to run.
        EXPECT_EQ(overlay->alpha(), 0);
        ASSERT_FALSE(ui::Animation::records().empty());
        const ui::AnimationRecord& fade = ui::Animation::records().back();
        EXPECT_EQ(fade.name, "begin");
        EXPECT_EQ(fade.duration, 0.5);
        EXPECT_EQ(fade.curve, ui::AnimationCurve::EaseOut);
        platform::RunLoop::main().advance(0.002);
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_EQ(overlaysOnWindow(), before);
    }
}

TEST_F(Tap, QuickTapsKeepSeveralOverlays)
{
    // One frame gives an overlay a life of 0.3 + 0.5 = 0.8 seconds.
    storePhiz("[smile]", { { 20, 20 }, { 30, 30 } });
    auto view = drawn("[smile]");
    tapSpan(*view, 0);
    platform::RunLoop::main().advance(0.5);
    tapSpan(*view, 0);
    EXPECT_EQ(overlaysOnWindow(), 2u);
    view.reset(); // the overlays outlive the view that started them
    // The clock is now at 0.8: the first overlay has just ended, while the second, started at 0.5,
    // stays until 1.3.
    platform::RunLoop::main().advance(0.3);
    EXPECT_EQ(overlaysOnWindow(), 1u);
    platform::RunLoop::main().advance(0.5);
    EXPECT_EQ(overlaysOnWindow(), 0u);
}

TEST_F(Tap, CodeDrawnAsTextReactsOnlyOnItsBracket)
{
    // A list whose picture is missing but whose frame loads.
    storePhiz("[gone]", { { 20, 20 }, { 30, 30 } });
    platform::Value list = platform::UserDefaults::standard().objectForKey(AssistantGetPhizData::kStoreKey);
    platform::Array names = list.dictionary().at("[gone]").array();
    // Entry 0 is the picture drawn in the line and the later entries are the frames. Replacing
    // only the first makes the code appear as text but leaves it something to play.
    names[0] = platform::Value("missing.png");
    storeNames("[gone]", names);

    auto view = drawn("[gone]");
    ASSERT_EQ(view->noteArray[0].rectArray.size(), 6u); // "[gone]" as text
    // The "g" lies inside the span but must not react; only the opening bracket, tapped next,
    // does.
    tapSpan(*view, 0, 1);
    expectNoEffect();
    tapSpan(*view, 0, 0);
    EXPECT_EQ(delegate.kinds, (std::vector<std::uint32_t> { 4 }));
    EXPECT_EQ(overlaysOnWindow(), 1u);
}

TEST_F(Tap, BundleOnlyEmoticonIsHandedOnAtEveryDrawingAndIgnoresTaps)
{
    // Writes the bundle picture only. No stored list exists for this code, so there are no frames
    // to play.
    bundlePhiz("[only]", { 24, 24 });
    auto view = drawn("[only]");
    ASSERT_EQ(view->noteArray[0].rectArray.size(), 1u);
    EXPECT_EQ(ShowNote::getCGRectFromString(view->noteArray[0].rectArray[0]).size, (gfx::Size { 24, 24 }));
    // Reads the list from the defaults afresh at each call, so it shows what the latest drawing
    // wrote.
    auto codes = [] {
        platform::Value value = platform::UserDefaults::standard().objectForKey(AssistantGetPhizData::kCodesKey);
        std::vector<std::string> out;
        for (const auto& code : value.array())
            out.push_back(code.string());
        return out;
    };
    auto known = codes();
    // Has to stop the test on failure, because erasing at the end iterator below would be
    // undefined.
    ASSERT_NE(std::find(known.begin(), known.end(), "[only]"), known.end());
    // Forgotten again: the next drawing hands it on once more.
    known.erase(std::find(known.begin(), known.end(), "[only]"));
    platform::Array values(known.begin(), known.end());
    platform::UserDefaults::standard().setObjectForKey(platform::Value(values), AssistantGetPhizData::kCodesKey);
    // Draws the same view again. The code must come back even though this view has handed it on
    // before.
    ui::renderToImage(*view, 1);
    known = codes();
    EXPECT_NE(std::find(known.begin(), known.end(), "[only]"), known.end());

    tapSpan(*view, 0);
    expectNoEffect();
}

TEST_F(Tap, StoredNamesOutsideThePictureFolderLoadNothing)
{
    std::string folder = AssistantGetPhizData::pictureFolder();
    ASSERT_TRUE(platform::Files::makeDirectories(folder + "/sub"));
    // Both files exist and are valid pictures, so when nothing loads it is due to the names and
    // not to missing files.
    for (const std::string& path : { folder + "/../p.png", folder + "/sub/f.png" })
        ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), { 30, 30 })->writePNG(path));
    storeNames("[evil]", { platform::Value("../p.png"), platform::Value("sub/f.png"), platform::Value("..") });
    auto view = drawn("[evil]");
    EXPECT_EQ(view->noteArray[0].rectArray.size(), 6u); // drawn as text
    // The bracket is the place that would start the frames if any had loaded, so this tap is the
    // telling one.
    tapSpan(*view, 0, 0);
    expectNoEffect();
}

TEST_F(Tap, PlainTextGapsAndUndrawnViewsDoNothing)
{
    auto view = TextDrawView::initWithFrameAndTextStrText({}, "ab 12345 www.x.cn 你\nline");
    view->delegate = &delegate;
    // Before the first drawing there are no rectangles to hit.
    ui::Driver::tap(*view, { 30, 10 });
    expectNoEffect();
    ui::renderToImage(*view, 1);
    tapSpan(*view, 0);                // "ab"
    // The last span begins with the space, and the line break has a rectangle of its own, which
    // makes the "l" number 3.
    tapSpan(*view, view->noteArray.size() - 1, 3); // the "l" of " 你\nline"
    // Past the end of the first line's text.
    ui::Driver::tap(*view, { view->bounds().size.width - 0.5, 30 });
    expectNoEffect();
}

} // namespace
} // namespace richtext_test
