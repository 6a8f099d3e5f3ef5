/*
 * Checks the message bar that lies over the status bar: its look, its timing and its sound. The
 * tests drive a virtual clock with at(), which counts from the start of the test, and look at the
 * bar just before and just after each step is due. A message shows the bar and asks for the sound
 * at once, opens the bar at 0.1 s, brings in the text at 0.6 s, starts to fade at 2.0 s and hides
 * at 2.5 s. A newer message moves the text and the fade, while the sound is held to one attempt in
 * three seconds.
 */
#include "app/shell/CustomStatueBar.h"

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/CycleLabel.h"
#include "platform/device/SystemSound.h"
#include "tests/app/screens/ScreenFixture.h"

namespace {

using screentest::countNear;

class CustomStatueBarTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Gives each test a playable sound; the tests about a missing or broken sound remove or
        // overwrite this file afterwards.
        writeWav(bundle.file("message.wav"));
    }

    // Moves the virtual clock to just past `seconds` after the test's start,
    // so that what is due at that moment has happened.
    void at(double seconds)
    {
        // The extra microsecond stays in elapsed, so it does not add up: at(1.0) followed by
        // at(1.05) advances by 0.05.
        const double target = seconds + 1e-6;
        // Times must not decrease within a test. A fatal assertion in a helper leaves only the
        // helper, so the test body would run on with the clock unmoved.
        ASSERT_GE(target, elapsed);
        loop().advance(target - elapsed);
        elapsed = target;
    }

    static std::size_t playCount() { return platform::SystemSound::plays().size(); }
    static int errorLogs()
    {
        const std::string& text = ConsoleBuffer::shareSingleton().text();
        int count = 0;
        for (auto at = text.find("ERROR>>>>play Sound error.."); at != std::string::npos;
             at = text.find("ERROR>>>>play Sound error..", at + 1))
            ++count;
        return count;
    }

    // The number of recorded animations that changed `label`'s text.
    static int textTransitions(const CycleLabel& label)
    {
        int count = 0;
        // A record holds its view weakly; for a view that is gone lock() gives null, which matches
        // no label.
        for (const auto& record : ui::Animation::records())
            if (record.transitionView.lock().get() == &label)
                ++count;
        return count;
    }

    double elapsed = 0;
};

TEST_F(CustomStatueBarTest, LiesOverTheStatusBarHiddenWithItsLabel)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    EXPECT_EQ(bar, CustomStatueBar::shareCustomStatueBar());
    // While the shared bar exists, alloc refuses to make a second one; after the release at the
    // end of this test it returns a bar again.
    EXPECT_EQ(CustomStatueBar::alloc({ 0, 0, 320, 20 }), nullptr);
    EXPECT_EQ(bar->windowLevel(), 2001);
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, 320, 20));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->backgroundColor().isClear());
    EXPECT_EQ(bar->soundID(), platform::kInvalidSystemSoundID);

    CycleLabel& label = bar->defaultLabel();
    // 200 + 120 = 320, so the label ends at the right edge of the bar.
    EXPECT_EQ(label.frame(), ui::Rect(200, -1, 120, 20));
    EXPECT_EQ(label.text(), "default label text");
    EXPECT_EQ(label.backgroundColor(), ui::Color::black());
    EXPECT_EQ(label.textColor(), ui::Color::white());
    EXPECT_EQ(label.font(), ui::Font::system(12));
    EXPECT_EQ(label.textAlignment(), ui::TextAlignment::Left);
    EXPECT_TRUE(label.clipsToBounds());
    EXPECT_EQ(label.transitionType(), ui::ViewTransition::PushFromBottom);
    EXPECT_EQ(label.transitionDuration(), 0.75);
    EXPECT_EQ(textTransitions(label), 0);

    std::weak_ptr<CustomStatueBar> weak = bar;
    // Both references have to go, the test's own here and the shared one in the next call, before
    // the weak pointer can expire.
    bar.reset();
    CustomStatueBar::atemptToDealloc();
    EXPECT_TRUE(weak.expired());
    EXPECT_NE(CustomStatueBar::alloc({ 0, 0, 320, 20 }), nullptr);
}

TEST_F(CustomStatueBarTest, OneMessageShowsOpensScrollsInFadesAndHides)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->showStatusMessage("张三: 会议改到三点");
    // At 0: visible, empty, the sound plays.
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(bar->defaultLabel().text(), "");
    ASSERT_EQ(playCount(), 1u);
    EXPECT_EQ(platform::SystemSound::plays().front().path, bundle.file("message.wav"));
    EXPECT_EQ(ui::Animation::records().size(), 0u);

    // At 0.1 the bar opens from its left edge over 0.5 s.
    at(0.1);
    ASSERT_EQ(ui::Animation::records().size(), 1u);
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.5);
    // The animation has only just begun, yet the frame already reads its final value; the duration
    // is what shows that it is animated.
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, 320, 20));
    at(0.59);
    EXPECT_EQ(bar->defaultLabel().text(), "");
    // At 0.6 the text scrolls in.
    at(0.61);
    EXPECT_EQ(bar->defaultLabel().text(), "张三: 会议改到三点");
    EXPECT_EQ(textTransitions(bar->defaultLabel()), 1);

    // At 2.0 the fade starts, at 2.5 the bar is hidden and empty.
    at(1.99);
    EXPECT_EQ(bar->alpha(), 1);
    at(2.0);
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.5);
    // Alpha likewise reads 0 as soon as the fade starts. The bar becomes hidden only when the fade
    // ends half a second later.
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_FALSE(bar->isHidden());
    at(2.5);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->defaultLabel().text(), "");
    EXPECT_EQ(playCount(), 1u);
}

TEST_F(CustomStatueBarTest, TwoMessagesOneSecondApartGiveOneSoundAndOneLaterHide)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->showStatusMessage("第一条");
    // The second message restarts the schedule from 1.0: the text is due at 1.6, the fade at 3.0
    // and the hiding at 3.5.
    at(1.0);
    bar->showStatusMessage("第二条");
    EXPECT_EQ(playCount(), 1u);

    at(1.05);
    // A new message empties the label first, so the old text is gone until the new one scrolls in.
    EXPECT_EQ(bar->defaultLabel().text(), "");
    at(1.61);
    EXPECT_EQ(bar->defaultLabel().text(), "第二条");
    // The first message's hide was moved: nothing fades at 2.0.
    at(2.6);
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_FALSE(bar->isHidden());
    at(3.0);
    EXPECT_EQ(bar->alpha(), 0);
    at(3.5);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(playCount(), 1u);

    // Three seconds after the first sound the gate is open again.
    bar->showStatusMessage("第三条");
    EXPECT_EQ(playCount(), 2u);
}

TEST_F(CustomStatueBarTest, AMessageDuringTheFadeShowsAgainUntilTheFadeEnds)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->showStatusMessage("第一条");
    at(2.2);
    ASSERT_EQ(bar->alpha(), 0);
    // This lands inside the fade that runs from 2.0 to 2.5. Alpha returns to 1 at once, but the
    // end of that fade is still pending and hides the bar.
    bar->showStatusMessage("第二条");
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_FALSE(bar->isHidden());
    // The running fade still ends by hiding the bar...
    at(2.5);
    EXPECT_TRUE(bar->isHidden());
    // ...and the moved hide fades it again two seconds after the new message.
    at(4.19);
    // Alpha is still 1 although the bar has been hidden since 2.5, so the change at 4.2 can only
    // come from the moved fade.
    EXPECT_EQ(bar->alpha(), 1);
    const std::size_t animationsBefore = ui::Animation::records().size();
    // The message came at 2.2 plus the microsecond, and two seconds later is exactly where this
    // call stops.
    at(4.2);
    EXPECT_EQ(ui::Animation::records().size(), animationsBefore + 1);
    EXPECT_EQ(bar->alpha(), 0);
    at(4.7);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(CustomStatueBarTest, AMissingSoundIsLoggedAtMostOnceInThreeSeconds)
{
    std::filesystem::remove(bundle.file("message.wav"));
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->showStatusMessage("一");
    at(1.0);
    bar->showStatusMessage("二");
    // A failed attempt closes the gate just as a played sound does, so the message at 1.0 adds no
    // second log line.
    EXPECT_EQ(errorLogs(), 1);
    EXPECT_EQ(playCount(), 0u);
    at(3.5);
    bar->showStatusMessage("三");
    EXPECT_EQ(errorLogs(), 2);
    // The message itself still shows.
    at(4.2);
    // The message came at 3.5, so its text is due at 4.1.
    EXPECT_EQ(bar->defaultLabel().text(), "三");
}

TEST_F(CustomStatueBarTest, AFileThatIsNoSoundCountsAsMissing)
{
    std::ofstream(bundle.file("message.wav")) << "not a sound";
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->playSound();
    EXPECT_EQ(errorLogs(), 1);
    // The path is kept even though no sound could be made from the file; only the sound ID shows
    // the failure.
    EXPECT_EQ(bar->soundFileURLRef(), bundle.file("message.wav"));
    EXPECT_EQ(bar->soundID(), platform::kInvalidSystemSoundID);
}

TEST_F(CustomStatueBarTest, FullStatueBarTogglesBetweenTheCornerAndTheStatusBar)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->fullStatueBar();
    EXPECT_TRUE(bar->isFull());
    // 280 + 40 = 320: the bar shrinks to 40 points at the right end, and the second call restores
    // the full width.
    EXPECT_EQ(bar->frame(), ui::Rect(280, 0, 40, 20));
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 1.0);
    bar->fullStatueBar();
    EXPECT_FALSE(bar->isFull());
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, 320, 20));
}

TEST_F(CustomStatueBarTest, ShowStatusAndHideWithMessageShowsNothing)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->showStatusAndHideWithMessage("无效");
    at(3.0);
    EXPECT_TRUE(bar->isHidden());
    // This is the telling check: showStatusMessage would also have left the bar hidden by 3.0, but
    // with an empty label.
    EXPECT_EQ(bar->defaultLabel().text(), "default label text");
    EXPECT_EQ(playCount(), 0u);
}

TEST_F(CustomStatueBarTest, TheSoundAskedForOnAWorkerThreadStillStartsTheGateTimerOnTheMainLoop)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bool done = false;
    // The gate's timer has to run on the main loop even when playSound is called from a worker;
    // otherwise the gate would not reopen when the test advances that loop.
    loop().runOnWorker([bar] { bar->playSound(); }, [&done] { done = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    EXPECT_EQ(playCount(), 1u);
    bar->playSound();
    EXPECT_EQ(playCount(), 1u);
    // Pumping does not change elapsed, so this advances a full three seconds from here, enough for
    // a timer started earlier to fire.
    at(3.0);
    bar->playSound();
    EXPECT_EQ(playCount(), 2u);
}

TEST_F(CustomStatueBarTest, RendersTheMessageWhiteOnBlackAtTheRightEnd)
{
    auto bar = CustomStatueBar::shareCustomStatueBar();
    bar->showStatusMessage("新消息");
    // At 1.0 the text has scrolled in and the fade has not begun.
    at(1.0);
    auto picture = render(*bar, "status-bar.png");
    // The bar's 320 by 20 points are drawn at two pixels per point.
    EXPECT_EQ(picture->pixelWidth(), 640);
    EXPECT_EQ(picture->pixelHeight(), 40);
    EXPECT_GT(countNear(*picture, { 200, 0, 120, 20 }, ui::Color::white()), 60);
    // The label area is 240 by 40 pixels, 9600 in all, so more than half of it must be black.
    EXPECT_GT(countNear(*picture, { 200, 0, 120, 20 }, ui::Color::black()), 5000);
    EXPECT_EQ(countNear(*picture, { 0, 0, 200, 20 }, ui::Color::white()), 0);
}

} // namespace
