#include "app/shell/ConsoleGesture.h"
#include "app/shell/ConsoleViewController.h"
#include "app/shell/NSLogEx.h"

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextView.h"
#include "platform/graphics/TextLayout.h"
#include "tests/app/screens/ScreenFixture.h"

#include <cmath>

namespace {

using screentest::countNear;

class ConsoleTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        home = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::initWithRootViewController(home);
        ui::ScreenDriver::show(*window, navigation);
        gesture = std::make_unique<ConsoleGesture>([this] { return navigation.get(); });
        gesture->attachToWindow(*window);
    }

    void TearDown() override
    {
        gesture.reset();
        ScreenTest::TearDown();
    }

    void step1() { ui::Driver::swipe(*window, { 250, 240 }, { 50, 240 }, 3); }
    void step2() { ui::Driver::swipe(*window, { 50, 300 }, { 250, 300 }, 2); }
    void closeGesture() { ui::Driver::swipe(*window, { 40, 200 }, { 260, 200 }, 3); }

    bool consoleShown() { return ui::ScreenDriver::presentedScreen(*navigation) == console.get(); }

    // The console's text as the view draws it, whole lines of its font's
    // height, with the view's insets above and below.
    static double drawnHeight(const ui::TextView& text)
    {
        const double inset = ui::TextView::kTextInset;
        const gfx::TextLayout layout(text.text(), text.font(), { text.bounds().width() - 2 * inset, 0 },
            gfx::LineBreakMode::WordWrap, 0, std::ceil(text.font().lineHeight()));
        return layout.size().height + 2 * inset;
    }

    std::shared_ptr<ConsoleViewController> console = ConsoleViewController::shareSingleton();
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
    std::unique_ptr<ConsoleGesture> gesture;
};

TEST_F(ConsoleTest, TheSecondStepAloneDoesNothing)
{
    step2();
    ui::ScreenDriver::settle();
    EXPECT_FALSE(consoleShown());
    EXPECT_FALSE(gesture->isArmed());
}

TEST_F(ConsoleTest, StepOneThenStepTwoOpensTheConsoleOnce)
{
    step1();
    EXPECT_TRUE(gesture->isArmed());
    // No time limit between the steps.
    loop().advance(600);
    step2();
    ui::ScreenDriver::settle();
    ASSERT_TRUE(consoleShown());
    EXPECT_FALSE(gesture->isArmed());

    // Closed with three fingers to the right; a second step 2 then does nothing.
    closeGesture();
    ui::ScreenDriver::settle();
    EXPECT_FALSE(consoleShown());
    step2();
    ui::ScreenDriver::settle();
    EXPECT_FALSE(consoleShown());
}

TEST_F(ConsoleTest, ShowsTheLinesNSLogExWroteWithTheLastAgainstTheBottom)
{
    NSLOGEX("first line %d", 1);
    NSLOGEX("登录成功 %s", "lisi");
    step1();
    step2();
    ui::ScreenDriver::settle();
    ASSERT_TRUE(consoleShown());

    ui::TextView& text = *console->console();
    EXPECT_EQ(text.text(), ConsoleBuffer::shareSingleton().text());
    EXPECT_NE(text.text().find("first line 1\n"), std::string::npos);
    EXPECT_NE(text.text().find("[ConsoleViewControllerTest.cpp:"), std::string::npos);
    EXPECT_NE(text.text().find("] 登录成功 lisi\n"), std::string::npos);
    EXPECT_EQ(text.frame(), ui::Rect(0, 0, 320, 430));
    EXPECT_FALSE(text.isEditable());
    EXPECT_EQ(text.textColor(), ui::Color::white());
    EXPECT_TRUE(text.showsVerticalScrollIndicator());
    // Shorter than the view: a negative offset puts the text at the bottom edge.
    EXPECT_LT(text.contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(text.contentOffset().y, drawnHeight(text) - text.bounds().height());

    EXPECT_EQ(console->clearButton()->frame(), ui::Rect(0, 430, 320, 30));
    EXPECT_EQ(console->clearButton()->titleForState(ui::Normal), "clear");
}

TEST_F(ConsoleTest, ALongLogEndsAtTheBottomEdge)
{
    for (int i = 0; i < 80; ++i)
        NSLOGEX("line %d", i);
    step1();
    step2();
    ui::ScreenDriver::settle();
    ui::TextView& text = *console->console();
    EXPECT_GT(text.contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(text.contentOffset().y, drawnHeight(text) - text.bounds().height());
}

TEST_F(ConsoleTest, ALogOfThousandsOfLinesShowsItsLastLinesAgainstTheBottom)
{
    // A run's log: long lines that wrap, some in Chinese; the console shows
    // the end of it, drawn, not a page beyond the text.
    for (int i = 0; i < 3000; ++i)
        NSLOGEX("请求 %d 已发送 account/policy.json token=*** 等待服务器的回答，第 %d 行", i, i);
    NSLOGEX("the last line");
    step1();
    step2();
    ui::ScreenDriver::settle();
    ASSERT_TRUE(consoleShown());
    auto picture = render(*window, "console-long.png");
    // The text view's lower band holds white text, and so does its upper band.
    EXPECT_GT(countNear(*picture, { 0, 330, 320, 100 }, ui::Color::white()), 200);
    EXPECT_GT(countNear(*picture, { 0, 20, 320, 100 }, ui::Color::white()), 200);
    // The last line lies whole inside the text view, just above its bottom
    // inset: no line runs on under the clear button.
    ui::TextView& text = *console->console();
    const double inset = ui::TextView::kTextInset;
    const double lastLineBottom = drawnHeight(text) - inset - text.contentOffset().y;
    EXPECT_LE(lastLineBottom, text.bounds().height() - inset);
    EXPECT_GT(lastLineBottom, text.bounds().height() - inset - std::ceil(text.font().lineHeight()));
    const double line = std::ceil(text.font().lineHeight());
    EXPECT_GT(countNear(*picture, { 0, 430 - inset - line, 320, line }, ui::Color::white()), 20);
}

TEST_F(ConsoleTest, OnlyTheMostRecentLinesAreKept)
{
    ConsoleBuffer& buffer = ConsoleBuffer::shareSingleton();
    buffer.clearConsole();
    const std::size_t written = ConsoleBuffer::kMaxLines + 250;
    for (std::size_t i = 0; i < written; ++i)
        buffer.appendMsg("line " + std::to_string(i) + "\n");
    EXPECT_EQ(buffer.lineCount(), ConsoleBuffer::kMaxLines);
    const std::string text = buffer.text();
    EXPECT_EQ(text.rfind("line 250\n", 0), 0u) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with("line " + std::to_string(written - 1) + "\n"));
    EXPECT_EQ(text.find("line 249\n"), std::string::npos);
    buffer.clearConsole();
}

TEST_F(ConsoleTest, ClearEmptiesTheViewAndLaterLinesShowAtTheNextOpening)
{
    NSLOGEX("before clear");
    step1();
    step2();
    ui::ScreenDriver::settle();
    ui::Driver::tapView(*console->clearButton());
    EXPECT_EQ(console->console()->text(), "");
    EXPECT_EQ(ConsoleBuffer::shareSingleton().text(), "");

    NSLOGEX("while open");
    EXPECT_EQ(console->console()->text(), "");

    closeGesture();
    ui::ScreenDriver::settle();
    step1();
    step2();
    ui::ScreenDriver::settle();
    ASSERT_TRUE(consoleShown());
    EXPECT_NE(console->console()->text().find("while open"), std::string::npos);
    EXPECT_EQ(console->console()->text().find("before clear"), std::string::npos);
}

TEST_F(ConsoleTest, RendersWhiteLinesOnBlackWithTheClearButton)
{
    NSLOGEX("render me");
    step1();
    step2();
    ui::ScreenDriver::settle();
    auto picture = render(*window, "console.png");
    // Above the text (it sits against the bottom edge of the text view) all is black.
    EXPECT_EQ(countNear(*picture, { 0, 30, 320, 300 }, ui::Color::black()), screentest::pixelCount({ 0, 30, 320, 300 }));
    // The lines: white text just above the button.
    EXPECT_GT(countNear(*picture, { 0, 370, 320, 80 }, ui::Color::white()), 200);
    // The button: something other than black where it lies.
    const ui::Rect button { 0, 450, 320, 30 };
    EXPECT_LT(countNear(*picture, button, ui::Color::black()), screentest::pixelCount(button) / 2);
}

} // namespace
