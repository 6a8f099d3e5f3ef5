/*
 * Plays short scripts through ScriptRunner against small screens made for the purpose and checks
 * what each script did to them. A test shows a screen in the fixture's window, writes the script
 * to a temporary file, calls start(), which refuses a script it cannot read, and then turns the
 * main run loop until the runner is finished. A step that fails is counted in failures() and the
 * script goes on, so one script can mix good and bad steps. What the steps did is read back from
 * the screens, which record taps, events and texts. The run loop's clock, the keyboard and the
 * screen registry are shared by the tests, so those that change the keyboard or registry put them
 * back.
 */
#include "LoginTestSupport.h"

#include "app/shell/BlockAlertView.h"
#include "app/shell/ConsoleGesture.h"
#include "app/shell/ConsoleViewController.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/ScriptRunner.h"
#include "platform/services/PaymentClient.h"
#include "platform/device/EventStore.h"
#include "platform/graphics/Image.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace logintest {
namespace {

// A small screen: a field, a button that opens an alert, and a second
// screen that the alert's OK pushes.
class ProbeScreen : public ui::ViewController {
public:
    // Lays out the targets the scripts name in different ways: the field by its placeholder or #7,
    // the button by its title, the text view by #8 and the label by #9. The label is there as a
    // view that has a tag but takes no typing.
    void loadView() override
    {
        ui::ViewController::loadView();
        field = std::make_shared<ui::TextField>(ui::Rect { 10, 40, 200, 30 });
        field->setPlaceholder("名字");
        field->setTag(7);
        view()->addSubview(field);
        auto button = std::make_shared<ui::Button>(ui::ButtonType::RoundedRect, ui::Rect { 10, 100, 100, 40 });
        button->setTitle("Go");
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
            // Counted before the alert goes up, so taps tells whether the button was reached even
            // if the alert is not answered.
            ++taps;
            ShowAlertEx("t", "m", "OK", [this](long) {
                auto next = std::make_shared<ui::ViewController>();
                next->setTitle("Second");
                // The controller is looked up when OK is pressed and used without a check, so a
                // test that answers this alert has to show the probe inside a
                // NavigationController. The tests that show it bare do not tap Go.
                navigationController()->pushViewController(next, false);
            });
        });
        view()->addSubview(button);
        notes = std::make_shared<ui::TextView>(ui::Rect { 10, 150, 200, 60 });
        notes->setTag(8);
        view()->addSubview(notes);
        auto label = std::make_shared<ui::Label>(ui::Rect { 10, 220, 200, 20 });
        label->setTag(9);
        view()->addSubview(label);
    }
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::TextView> notes;
    int taps { 0 };
};

// A list with deletable rows, a search field whose return key is counted
// and a button that opens an action sheet.
class ListScreen : public ui::ViewController,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate,
                   public ui::TextFieldDelegate,
                   public ui::ActionSheetDelegate {
public:
    // The screen is data source, delegate, text field delegate and sheet delegate in one, so
    // whatever a script does to the list, the search field or the sheet ends up in rows, returned
    // or pressed.
    void loadView() override
    {
        ui::ViewController::loadView();
        search = std::make_shared<ui::TextField>(ui::Rect { 10, 10, 200, 30 });
        search->setPlaceholder("搜索");
        search->setDelegate(this);
        view()->addSubview(search);
        auto button = std::make_shared<ui::Button>(ui::ButtonType::RoundedRect, ui::Rect { 220, 10, 90, 30 });
        button->setTitle("更多");
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
            auto sheet = std::make_shared<ui::ActionSheet>("", this, "取消", "", std::vector<std::string> { "呼叫", "短信" });
            sheet->showInView(*view());
        });
        view()->addSubview(button);
        table = std::make_shared<ui::TableView>(ui::Rect { 0, 50, 320, 300 });
        table->setDataSource(this);
        table->setDelegate(this);
        view()->addSubview(table);
    }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(rows.size()); }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override
    {
        auto cell = std::make_shared<ui::TableViewCell>();
        // Noted for each cell request, which lets a test tell a row the table really built from
        // one it only scrolled past.
        made.push_back(path.row);
        cell->textLabel().setText(rows[static_cast<std::size_t>(path.row)]);
        return cell;
    }
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& view, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath& path) override
    {
        // The row leaves the data before the table is told: tableViewNumberOfRowsInSection reads
        // rows.size(), so a count taken during the deletion already fits it. The other way round
        // the table would be told of one row fewer while the source still reports the old number.
        rows.erase(rows.begin() + path.row);
        view.deleteRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::None);
    }
    bool textFieldShouldReturn(ui::TextField& field) override
    {
        returned.push_back(field.text());
        return true;
    }
    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) override { pressed.push_back(index); }

    std::shared_ptr<ui::TextField> search;
    std::shared_ptr<ui::TableView> table;
    std::vector<std::string> rows { "甲", "乙", "丙" };
    // Rows the table asked for, in order.
    std::vector<int> made;
    std::vector<std::string> returned;
    std::vector<int> pressed;
};

// Adds script files and loop turning to the window that ShellTest provides. The runner takes paths
// and not text, so each script is written to the temporary directory, which also receives the
// shots.
class ScriptRunnerTest : public ShellTest {
protected:
    std::string writeScript(const std::string& text)
    {
        // Each call overwrites the same test.script, so a test must start one runner before it
        // writes the script of the next. A test that needs two scripts at once has to name its own
        // files.
        const std::string path = dir.file("test.script");
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the path is returned.
        std::ofstream(path) << text;
        return path;
    }

    // Runs the loop (advancing its clock) until the runner is done.
    static bool runToEnd(const ScriptRunner& runner)
    {
        // The clock moves 0.05 seconds a turn, so 2000 turns give a script up to 100 seconds of
        // loop time. A script still waiting after that makes this return false instead of hanging
        // the test.
        for (int i = 0; i < 2000 && !runner.isFinished(); ++i) {
            platform::RunLoop::main().poll();
            platform::RunLoop::main().advance(0.05);
        }
        return runner.isFinished();
    }

    test::TempDir dir;
};

TEST_F(ScriptRunnerTest, RunsTheStepsOnTheScreenAndSavesShots)
{
    auto probe = std::make_shared<ProbeScreen>();
    auto navigation = ui::NavigationController::initWithRootViewController(probe);
    ui::ScreenDriver::show(*window, navigation);
    // The typed text mixes both forms of substitution: PROBE_NAME is set and gives zhang, while
    // PROBE_UNSET must be absent from the environment so that its default x is used. Together they
    // make zhang-x.
    test::ScopedEnv name { "PROBE_NAME", "zhang" };
    const std::string shots = dir.file("shots");
    // Go raises the alert, press-alert 0 answers it, and its callback pushes Second, for which
    // expect-screen allows up to 2 seconds. The comment and the blank line at the top must pass
    // without counting as steps that fail.
    ScriptRunner runner(writeScript("# a comment\n"
                                    "\n"
                                    "expect-screen ProbeScreen\n"
                                    "type 名字 ${PROBE_NAME}-${PROBE_UNSET:-x}\n"
                                    "shot 01-probe\n"
                                    "tap Go\n"
                                    "press-alert 0\n"
                                    "wait 0.5\n"
                                    "expect-screen Second 2\n"
                                    "tap #7\n"
                                    "shot 02-second\n"),
                        shots);
    ASSERT_TRUE(runner.start());
    // start() only reads the script; the steps run from the loop, so nothing can be finished
    // before the first turn.
    EXPECT_FALSE(runner.isFinished());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 1); // field #7 is not on the second screen
    EXPECT_EQ(probe->field->text(), "zhang-x");
    EXPECT_EQ(probe->taps, 1);
    // The second shot comes after the step that failed, so its file also shows that the script
    // went on past the failure.
    for (const char* shot : { "01-probe.png", "02-second.png" }) {
        auto picture = ui::Image::fromFile(shots + "/" + shot);
        ASSERT_FALSE(picture->isEmpty()) << shot;
        // The whole window, at the screen's scale.
        EXPECT_EQ(picture->size().height, picture->size().width * 1.5);
    }
}

TEST_F(ScriptRunnerTest, TypesIntoATextViewByTagOrAsTheInputBeingEdited)
{
    // Both inputs have an expected text, so that a step that types into the wrong one is caught as
    // well.
    struct Case {
        const char* script;
        const char* notes;
        const char* field;
        int failures;
    };
    // The second typing replaces old instead of adding to it, and everything after the target
    // belongs to the text, its blanks included. A target that cannot be typed into, such as the
    // label #9 or the incomplete point @100, is not refused by start(); it fails when the step
    // runs.
    const Case cases[] = {
        { "type #8 第一行\n", "第一行", "", 0 },
        { "type #8 old\ntype focus 再来 一次\n", "再来 一次", "", 0 },
        { "type 名字 zhang\ntype focus li\n", "", "li", 0 },
        { "type focus nobody\n", "", "", 1 },
        { "type #9 label\n", "", "", 1 },
        // By a window point, for inputs with neither tag nor placeholder.
        { "type @100,185 点中 这里\n", "点中 这里", "", 0 },
        { "type @100,62 zhang\n", "", "zhang", 0 },
        { "type @100,300 nothing\n", "", "", 1 },
        { "type @100 nothing\n", "", "", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto probe = std::make_shared<ProbeScreen>();
        ui::ScreenDriver::show(*window, probe);
        ScriptRunner runner(writeScript(c.script), dir.file("shots"));
        ASSERT_TRUE(runner.start());
        ASSERT_TRUE(runToEnd(runner));
        EXPECT_EQ(runner.failures(), c.failures);
        EXPECT_EQ(probe->notes->text(), c.notes);
        EXPECT_EQ(probe->field->text(), c.field);
        // Typing leaves an input being edited and the keyboard state is shared. Without the reset,
        // a case such as "type focus nobody", which expects no input to have the focus, could find
        // the one left by the case before.
        ui::Keyboard::reset();
    }
}

// A talk button that notes when it went down and came up, a hidden button
// with its tag in front of it, and one with its tag made first but lower
// on the screen.
class HoldScreen : public ui::ViewController {
public:
    // The three buttons share tag 5 and each pushes its own word, so events tells which one a
    // script reached. The one wanted is added last: a search that took the first match would get
    // lower, and one that ignored visibility but went by position would get hidden, at y 10 above
    // talk at y 100.
    void loadView() override
    {
        ui::ViewController::loadView();
        auto lower = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 300, 100, 40 });
        lower->setTag(5);
        lower->addTarget(this, ui::TouchDown, [this](ui::Control&, ui::ControlEvent) { events.push_back("lower"); });
        view()->addSubview(lower);
        auto hidden = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 10, 100, 40 });
        hidden->setTag(5);
        hidden->setHidden(true);
        hidden->addTarget(this, ui::TouchDown, [this](ui::Control&, ui::ControlEvent) { events.push_back("hidden"); });
        view()->addSubview(hidden);
        auto talk = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 100, 100, 40 });
        talk->setTag(5);
        talk->setTitle("按住");
        talk->addTarget(this, ui::TouchDown, [this](ui::Control&, ui::ControlEvent) {
            events.push_back("down");
            // Taken from the platform's clock, which the loop advances, so the hold is measured in
            // script seconds and not in real ones.
            downAt = platform::Clock::now();
        });
        talk->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
            events.push_back("up");
            heldFor = platform::Clock::now() - downAt;
        });
        view()->addSubview(talk);
    }
    std::vector<std::string> events;
    double downAt { 0 };
    double heldFor { 0 };
};

TEST_F(ScriptRunnerTest, HoldsAControlDownWhileTheLoopRunsAndTagsTakeTheVisibleView)
{
    struct Case {
        const char* script;
        std::vector<std::string> events;
        double heldFor;
        int failures;
    };
    // The second case expects heldFor 0 although the hold lasts 0.5: the tap that follows goes
    // down and up at once and overwrites the value. In the third no button is found, so heldFor
    // keeps its initial 0.
    const Case cases[] = {
        { "hold #5 2\n", { "down", "up" }, 2, 0 },
        { "hold 按住 0.5\ntap #5\n", { "down", "up", "down", "up" }, 0, 0 },
        { "hold nothing 1\n", {}, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto screen = std::make_shared<HoldScreen>();
        ui::ScreenDriver::show(*window, screen);
        ScriptRunner runner(writeScript(c.script), dir.file("shots"));
        ASSERT_TRUE(runner.start());
        ASSERT_TRUE(runToEnd(runner));
        EXPECT_EQ(runner.failures(), c.failures);
        EXPECT_EQ(screen->events, c.events);
        // runToEnd moves the clock in steps of 0.05, so a hold may end up to one step late; 0.06
        // allows for that and little more.
        EXPECT_NEAR(screen->heldFor, c.heldFor, 0.06);
    }
    // A hold without its seconds is refused with the script.
    ScriptRunner runner(writeScript("hold #5\n"), dir.file("shots"));
    EXPECT_FALSE(runner.start());
}

// A label a finger can rest on: its long-press recogniser reports each state
// with the time of the report.
class PressScreen : public ui::ViewController {
public:
    // The recogniser needs a rest of 1.0 second. Each report keeps the state and the seconds since
    // start, so a test can check both the order of the states and when the press was recognised.
    void loadView() override
    {
        ui::ViewController::loadView();
        auto label = std::make_shared<ui::Label>(ui::Rect { 20, 200, 200, 40 });
        label->setText("按我");
        // UIKit labels ignore touches until this is switched on, and a recogniser on a view that
        // gets no touches has nothing to report.
        label->setUserInteractionEnabled(true);
        auto press = std::make_shared<ui::LongPressGestureRecognizer>();
        press->setMinimumPressDuration(1.0);
        press->addTarget(this, [this](ui::GestureRecognizer& recognizer) {
            reports.push_back({ recognizer.state(), platform::Clock::now() - start });
        });
        label->addGestureRecognizer(press);
        view()->addSubview(label);
    }
    std::vector<std::pair<ui::GestureState, double>> reports;
    double start { platform::Clock::now() };
};

TEST_F(ScriptRunnerTest, LongPressesAViewForItsRecognisers)
{
    struct Case {
        const char* script;
        std::vector<ui::GestureState> states;
        int failures;
    };
    // A press of 1.5 passes the 1.0 minimum, so it begins at about 1.0 and ends when the finger
    // lifts. One of 0.5 is too short for a report, yet the step itself is done and counts no
    // failure, unlike the third, which finds no target.
    const Case cases[] = {
        { "long-press 按我 1.5\n", { ui::GestureState::Began, ui::GestureState::Ended }, 0 },
        { "long-press @40,210 0.5\n", {}, 0 },
        { "long-press nothing 1\n", {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto screen = std::make_shared<PressScreen>();
        ui::ScreenDriver::show(*window, screen);
        // Set again after the screen is shown, so that the times count from just before the script
        // and not from when the screen was built.
        screen->start = platform::Clock::now();
        ScriptRunner runner(writeScript(c.script), dir.file("shots"));
        ASSERT_TRUE(runner.start());
        ASSERT_TRUE(runToEnd(runner));
        EXPECT_EQ(runner.failures(), c.failures);
        std::vector<ui::GestureState> states;
        for (const auto& [state, at] : screen->reports)
            states.push_back(state);
        EXPECT_EQ(states, c.states);
        // Two of the cases expect no report, and front() on an empty vector is undefined.
        if (!screen->reports.empty()) {
            EXPECT_NEAR(screen->reports.front().second, 1.0, 0.06) << "began once the finger had rested";
        }
    }
    // Seconds left out and seconds below zero are both turned down by start(), before a finger
    // goes down.
    for (const char* refused : { "long-press 按我\n", "long-press 按我 -1\n" }) {
        ScriptRunner runner(writeScript(refused), dir.file("shots"));
        EXPECT_FALSE(runner.start()) << refused;
    }
}

TEST_F(ScriptRunnerTest, WaitsThatRunOutAndMissingTargetsCountAsFailures)
{
    ui::ScreenDriver::show(*window, std::make_shared<ProbeScreen>());
    // Each of the four steps fails for its own reason: a wait of 1 second that runs out, no alert
    // to press, no control of that title, no field of that name. A count of 4 therefore also means
    // that no failure ended the script early.
    ScriptRunner runner(writeScript("expect-screen Nowhere 1\npress-alert 0\ntap Nothing\ntype nofield x\n"),
                        dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 4);
}

// A field at the top, a button the keyboard covers in part (its top 12
// points show) and one it covers whole.
class KeyboardScreen : public ui::ViewController {
public:
    void loadView() override
    {
        ui::ViewController::loadView();
        auto field = std::make_shared<ui::TextField>(ui::Rect { 10, 20, 200, 30 });
        field->setTag(1);
        view()->addSubview(field);
        // With the first 12 points of the upper button in sight, the keyboard's edge lies at y 244
        // of this view. The button runs from 232 to 292, so its middle, 262, is under the keys and
        // a tap there would not reach it. The other button starts at 330, well below the edge.
        for (const auto& [title, frame] : { std::pair { "半露", ui::Rect { 10, 232, 300, 60 } },
                                            std::pair { "盖住", ui::Rect { 10, 330, 300, 60 } } }) {
            auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
            button->setTitle(title);
            // Each handler captures its own copy, because the loop variables are gone by the time
            // a tap arrives.
            const std::string name = title;
            button->addTarget(this, ui::TouchUpInside, [this, name](ui::Control&, ui::ControlEvent) { taps.push_back(name); });
            view()->addSubview(button);
        }
    }
    std::vector<std::string> taps;
};

TEST_F(ScriptRunnerTest, TapsLandOnWhatTheKeyboardLeavesInSight)
{
    auto screen = std::make_shared<KeyboardScreen>();
    ui::ScreenDriver::show(*window, screen);
    // The typing has to come first, since it brings up the keyboard; without it both buttons would
    // be in the open and the counts below would not hold.
    ScriptRunner runner(writeScript("type #1 abc\ntap 半露\ntap 盖住\ntap @160,400\n"), dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    // The covered button and the point on the keys count as failures; the
    // button that shows above the keys is tapped where it shows.
    EXPECT_EQ(runner.failures(), 2);
    EXPECT_EQ(screen->taps, (std::vector<std::string> { "半露" }));
    // The taps must not have put the keyboard away, or the later ones would have been tried on an
    // uncovered screen.
    EXPECT_TRUE(ui::Keyboard::isVisible());
    // The keyboard outlives this screen, so it is reset for the tests that follow.
    ui::Keyboard::reset();
}

TEST_F(ScriptRunnerTest, SwipesAcrossViewsAndAddsCalendarEvents)
{
    // Set before any date is worked out, since midnight here and the days and times in the script
    // have to be taken in the same zone.
    test::ScopedEnv zone { "TZ", "Asia/Shanghai" };
    const double midnight = *platform::text::secondsOf({ 2024, 5, 15, 0, 0, 0, 0 });
    // The clock stands at 10:00 on 15 May. The expected dates are counted from midnight, so day
    // offsets in a script go from the start of the day and not from the current time.
    platform::RunLoop::main().useVirtualClock(midnight + 10 * 3600);
    auto probe = std::make_shared<ProbeScreen>();
    ui::ScreenDriver::show(*window, probe);
    int swipes = 0;
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->addTarget(this, [&](ui::GestureRecognizer&) { ++swipes; });
    // The recogniser sits on the root view, so a swipe that starts on the label and one that
    // starts at a bare point both reach it. The swipe at #404 has no view to start on, which
    // leaves two swipes and one failure.
    probe->view()->addGestureRecognizer(swipe);

    // A calendar-event takes a day offset, a start, an end and a title, then an optional place and
    // notes set off by bars. The blanks around the bars are not kept: the title is expected as 周会
    // alone.
    ScriptRunner runner(writeScript("swipe #9\nswipe @100,300\nswipe #404\n"
                                    "calendar-event 1 09:00 10:30 周会 | 301 会议室 | 带材料\n"
                                    "calendar-event -2 14:00 15:00 回顾\n"),
                        dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 1) << "no view has tag 404";
    EXPECT_EQ(swipes, 2);

    // The events are expected by start and not in the order added: 回顾, added second, is on 13 May
    // at 14:00, and 周会 on 16 May from 09:00 to 10:30. A size of 2 also needs the store to hold
    // nothing else in these two weeks.
    const auto events = platform::EventStore().eventsMatching(midnight - 7 * 86400, midnight + 7 * 86400, {});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].title, "回顾");
    EXPECT_EQ(events[0].startDate, midnight - 2 * 86400 + 14 * 3600);
    EXPECT_EQ(events[1].title, "周会");
    EXPECT_EQ(events[1].location, "301 会议室");
    EXPECT_EQ(events[1].notes, "带材料");
    EXPECT_EQ(events[1].startDate, midnight + 86400 + 9 * 3600);
    EXPECT_EQ(events[1].endDate, midnight + 86400 + 10.5 * 3600);
}

TEST_F(ScriptRunnerTest, SwipesTheWindowWithSeveralFingers)
{
    auto home = std::make_shared<ProbeScreen>();
    home->setTitle("Home");
    ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(home));
    // Each direction and finger count the window's recognisers see.
    std::vector<std::string> seen;
    const std::pair<unsigned, const char*> ways[] { { ui::SwipeGestureRecognizer::Left, "left" },
                                                    { ui::SwipeGestureRecognizer::Right, "right" },
                                                    { ui::SwipeGestureRecognizer::Up, "up" },
                                                    { ui::SwipeGestureRecognizer::Down, "down" } };
    std::vector<std::shared_ptr<ui::SwipeGestureRecognizer>> recognizers;
    // Eight recognisers, four directions for one finger and four for four fingers, all on the
    // window at once. The exact list expected below means that a swipe may set off the recogniser
    // of its own direction and count and no other.
    for (int fingers : { 1, 4 })
        for (const auto& way : ways) {
            auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
            swipe->setDirection(way.first);
            swipe->setNumberOfTouchesRequired(fingers);
            const std::string seenAs = std::to_string(fingers) + " " + way.second;
            swipe->addTarget(this, [&seen, seenAs](ui::GestureRecognizer&) { seen.push_back(seenAs); });
            window->addGestureRecognizer(swipe);
            recognizers.push_back(swipe);
        }
    ScriptRunner runner(writeScript("swipe-window 4 up\nswipe-window 1 left\nswipe-window 4 down\n"
                                    "swipe-window 1 right\n"),
                        dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_EQ(seen, (std::vector<std::string> { "4 up", "1 left", "4 down", "1 right" }));
    // The handlers refer to seen, a local of this test, while the window belongs to the fixture,
    // so they are taken off before seen goes out of scope.
    for (const auto& swipe : recognizers)
        window->removeGestureRecognizer(swipe.get());
}

TEST_F(ScriptRunnerTest, TheConsoleOpensByItsTwoSwipesOnTheWindowAndClosesByItsOwn)
{
    auto home = std::make_shared<ProbeScreen>();
    home->setTitle("Home");
    auto navigation = ui::NavigationController::initWithRootViewController(home);
    ui::ScreenDriver::show(*window, navigation);
    // The gesture asks for the controller to present from through this function, which refers to
    // the local navigation, so navigation has to outlive the gesture. It is declared first and
    // thus destroyed last.
    ConsoleGesture gesture([&navigation]() -> ui::ViewController* { return navigation.get(); });
    gesture.attachToWindow(*window);
    // Logged before the console opens, so that there is a known text to look for among those it
    // shows.
    NSLogEx(__FILE__, __func__, __LINE__, "%s", "a line of the run");
    // The second swipe alone opens nothing; the pair does; the console's own
    // three-finger swipe to the right closes it.
    ScriptRunner runner(writeScript("swipe-window 2 right\nexpect-screen Home\n"
                                    "swipe-window 3 left\nswipe-window 2 right\n"
                                    "expect-screen ConsoleViewController\nwait 1\n"),
                        dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 0);
    auto console = ConsoleViewController::shareSingleton();
    // The console is shared, so comparing pointers shows that the gesture presented this very
    // instance, and that the navigation controller is what presents it.
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*navigation), console.get());
    const auto texts = ui::Driver::visibleTexts(*window);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("a line of the run") != std::string::npos; }));

    // Closing is a script of its own so that the open console can be examined in between. The wait
    // lets the dismissal finish before the screen is checked.
    ScriptRunner closing(writeScript("swipe-window 3 right\nwait 1\nexpect-screen Home\n"), dir.file("shots"));
    ASSERT_TRUE(closing.start());
    ASSERT_TRUE(runToEnd(closing));
    EXPECT_EQ(closing.failures(), 0);
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*navigation), nullptr);
}

TEST_F(ScriptRunnerTest, SetsTheVisibleDatePickerAsAFingerWould)
{
    test::ScopedEnv zone { "TZ", "Asia/Shanghai" };
    const double midnight = *platform::text::secondsOf({ 2024, 3, 31, 0, 0, 0, 0 });
    platform::RunLoop::main().useVirtualClock(midnight + 15 * 3600);
    auto probe = std::make_shared<ProbeScreen>();
    ui::ScreenDriver::show(*window, probe);
    // The hidden picker is added first, so a search that did not look at visibility would take it.
    // Its date is kept before the script and compared afterwards.
    auto hidden = std::make_shared<ui::DatePicker>(ui::Rect { 0, 0, 320, 100 });
    hidden->setHidden(true);
    auto shown = std::make_shared<ui::DatePicker>(ui::Rect { 0, 250, 320, 170 });
    probe->view()->addSubview(hidden);
    probe->view()->addSubview(shown);
    // Two picks must give two ValueChanged events; a picker whose date was merely set, without the
    // event, would look right on screen but leave this at 0.
    int changes = 0;
    shown->addTarget(this, ui::ValueChanged, [&](ui::Control&, ui::ControlEvent) { ++changes; });
    const double hiddenDate = hidden->date().secondsSinceEpoch;

    ScriptRunner runner(writeScript("pick-date 1 10:00\npick-date -40 07:05\n"), dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_EQ(changes, 2);
    // Forty days back from 31 March 2024: 31 days lead to 29 February, as it is a leap year, and
    // nine more to the 20th. The 7 and 5 are hour and minute; the zero before them is not the
    // hour.
    EXPECT_EQ(shown->date().secondsSinceEpoch, *platform::text::secondsOf({ 2024, 2, 20, 0, 7, 5, 0 }));
    EXPECT_EQ(hidden->date().secondsSinceEpoch, hiddenDate);

    // Only the hidden picker is left now, and it must not stand in for a visible one.
    shown->removeFromSuperview();
    ScriptRunner none(writeScript("pick-date 1 10:00\n"), dir.file("shots"));
    ASSERT_TRUE(none.start());
    ASSERT_TRUE(runToEnd(none));
    EXPECT_EQ(none.failures(), 1) << "no picker is visible";
}

TEST_F(ScriptRunnerTest, PresentsRegisteredScreensInANavigationControllerAndDismissesThem)
{
    // The factory gives the screen a title because the script expects it by that name. Untitled,
    // as in the first test, the same screen is expected by its class name.
    ui::ScreenRegistry::registerFactory("ProbeScreen", [] {
        auto probe = std::make_shared<ProbeScreen>();
        probe->setTitle("Probe");
        return probe;
    });
    auto home = std::make_shared<ui::ViewController>();
    ui::ScreenDriver::show(*window, home);
    ScriptRunner runner(writeScript("present NoSuchScreen\npresent ProbeScreen\nexpect-screen Probe 1\n"),
                        dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 1); // the unknown name
    ui::ViewController* shown = ui::ScreenDriver::visibleScreen(*window);
    ASSERT_NE(dynamic_cast<ProbeScreen*>(shown), nullptr);
    ASSERT_NE(shown->navigationController(), nullptr);
    // home presents the navigation controller that wraps the probe and not the probe itself, which
    // is why the two are compared through navigationController().
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*home), shown->navigationController());

    // The wait gives the first dismissal time to finish, so that the second finds home alone and
    // fails.
    ScriptRunner closing(writeScript("dismiss\nwait 1\ndismiss\n"), dir.file("shots"));
    ASSERT_TRUE(closing.start());
    ASSERT_TRUE(runToEnd(closing));
    EXPECT_EQ(closing.failures(), 1); // nothing left to dismiss
    EXPECT_EQ(ui::ScreenDriver::visibleScreen(*window), home.get());
    // The registry is static, so the name would otherwise still be known to later tests.
    ui::ScreenRegistry::unregisterClass("ProbeScreen");
}

TEST_F(ScriptRunnerTest, TwoScriptsPushASheetReturnAndDeleteInOrder)
{
    std::shared_ptr<ListScreen> list;
    // The factory runs when the push step does, so list stays null until then. Holding the screen
    // here also keeps it alive for the checks, whatever the navigation does with it.
    ui::ScreenRegistry::registerFactory("ListScreen", [&list] {
        list = std::make_shared<ListScreen>();
        return list;
    });
    ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(std::make_shared<ProbeScreen>()));
    const std::string first = dir.file("first.script");
    std::ofstream(first) << "push ListScreen\nexpect-screen ListScreen\ntype 搜索 张\nreturn 搜索\n";
    const std::string second = dir.file("second.script");
    std::ofstream(second) << "tap 更多\npress-sheet 1\nswipe-delete 乙\n"
                             "swipe-delete 丁\npush NoSuchScreen\nreturn 没有\npress-sheet 0 \n";
    // The second script starts where the first ends, on the pushed list, so its steps find the
    // same screen. Both are read by the one start(), and failures() adds up over the two. The
    // blank after the last press-sheet index does not keep it from being read.
    ScriptRunner runner(std::vector<std::string> { first, second }, dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    // Done ahead of the ASSERT, which returns at once on failure: the factory refers to the local
    // list and must not stay registered after it.
    ui::ScreenRegistry::unregisterClass("ListScreen");
    ASSERT_NE(list, nullptr);
    // The missing row, the unknown screen, the missing field and the sheet
    // that is no longer shown.
    EXPECT_EQ(runner.failures(), 4);
    EXPECT_EQ(list->returned, std::vector<std::string> { "张" });
    EXPECT_EQ(list->pressed, std::vector<int> { 1 });
    EXPECT_EQ(list->rows, (std::vector<std::string> { "甲", "丙" }));

    // Back pops the pushed screen; at the root there is nothing to go back from.
    ScriptRunner back(writeScript("back\nback\n"), dir.file("shots"));
    ASSERT_TRUE(back.start());
    ASSERT_TRUE(runToEnd(back));
    EXPECT_EQ(back.failures(), 1);
    // The failed second back must leave the root on screen.
    EXPECT_NE(dynamic_cast<ProbeScreen*>(ui::ScreenDriver::visibleScreen(*window)), nullptr);
}

TEST_F(ScriptRunnerTest, ScrollsTheVisibleTableToItsLastRow)
{
    ListScreen* list = nullptr;
    ui::ScreenRegistry::registerFactory("ListScreen", [&list] {
        auto screen = std::make_shared<ListScreen>();
        // Forty rows are more than the table's 300 points can show, so its last row can only be
        // reached by scrolling.
        screen->rows.assign(40, "行");
        list = screen.get();
        return screen;
    });
    ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(std::make_shared<ProbeScreen>()));
    // The probe screen has no table: that step fails.
    ScriptRunner runner(writeScript("scroll-end\npush ListScreen\nexpect-screen ListScreen\nscroll-end\n"), dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(runner.failures(), 1);
    const auto shown = ui::ScreenDriver::visibleRows(*list->table);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().row, 39);
    // The last cell must have been asked for, not just counted as visible from the offset.
    EXPECT_NE(std::find(list->made.begin(), list->made.end(), 39), list->made.end());

    // And back to the first row.
    ScriptRunner top(writeScript("scroll-top\n"), dir.file("shots"));
    ASSERT_TRUE(top.start());
    ASSERT_TRUE(runToEnd(top));
    EXPECT_EQ(top.failures(), 0);
    const auto first = ui::ScreenDriver::visibleRows(*list->table);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().row, 0);

    // The row cut by the table's lower edge is scrolled up to the table's
    // top, clear of whatever lies over the table's bottom; a text no row
    // shows cannot be revealed.
    const ui::IndexPath cut = first.back();
    list->rows[static_cast<std::size_t>(cut.row)] = "目标";
    // The cells on screen were made with the old text, so the table has to build them again before
    // a step can find the new one.
    list->table->reloadData();
    const double height = list->table->bounds().height();
    // The table stands at its top, where content and visible coordinates agree, so a lower edge
    // beyond the height means the row is really cut. Were it whole, reveal could leave the table
    // where it is and the checks below would fail.
    ASSERT_GT(list->table->rectForRowAtIndexPath(cut).maxY(), height);
    ScriptRunner reveal(writeScript("reveal 目标\nreveal 没有这行\n"), dir.file("shots"));
    ASSERT_TRUE(reveal.start());
    ASSERT_TRUE(runToEnd(reveal));
    ui::ScreenRegistry::unregisterClass("ListScreen");
    EXPECT_EQ(reveal.failures(), 1);
    const double offset = list->table->contentOffset().y;
    EXPECT_GT(offset, 0);
    EXPECT_EQ(ui::ScreenDriver::visibleRows(*list->table).front(), cut);
    // The row's text, the view the step names, starts at the table's top.
    ui::TableViewCell* cell = list->table->cellForRowAtIndexPath(cut);
    ASSERT_NE(cell, nullptr);
    // The converted rectangle is in content coordinates, in which the visible part starts at the
    // offset, so equality puts the label at the top edge. reveal goes by the named text;
    // scroll-to, tested further down, goes by the whole row.
    EXPECT_DOUBLE_EQ(cell->textLabel().convertRectToView(cell->textLabel().bounds(), list->table.get()).y(), offset);
}

// A path bar: a scroll view of buttons wider than itself, scrolled to its
// end as the directory browser leaves it.
class PathBarScreen : public ui::ViewController {
public:
    void loadView() override
    {
        ui::ViewController::loadView();
        bar = std::make_shared<ui::ScrollView>(ui::Rect { 6, 10, 274, 40 });
        double x = 0;
        for (const char* title : { "企业通讯录>", "演示科技有限公司>", "技术中心>", "研发部>" }) {
            auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { x, 0, 90, 40 });
            button->setTitle(title);
            bar->addSubview(button);
            x += 90;
        }
        bar->setContentSize({ x, 40 });
        // Four buttons of 90 make 360 points in a bar of 274, so the end is at offset 86. Of the
        // first button, from 0 to 90, only 4 points are then left in sight.
        bar->setContentOffset({ x - 274, 0 });
        view()->addSubview(bar);
    }
    std::shared_ptr<ui::ScrollView> bar;
};

TEST_F(ScriptRunnerTest, RevealDragsAPathBarUntilTheNamedLevelShows)
{
    auto screen = std::make_shared<PathBarScreen>();
    ui::ScreenDriver::show(*window, screen);
    // Makes sure the first level starts out of the way; from offset 0 the step would have nothing
    // to do.
    ASSERT_EQ(screen->bar->contentOffset().x, 360 - 274);
    ScriptRunner runner(writeScript("reveal 企业通讯录>\n"), dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_EQ(screen->bar->contentOffset(), (ui::Point { 0, 0 }));
    // A level that shows already leaves the bar where it is.
    ScriptRunner again(writeScript("reveal 技术中心>\n"), dir.file("shots"));
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(runToEnd(again));
    // 技术中心> runs from 180 to 270 and the bar shows 0 to 274, so it is already whole and no drag is
    // due.
    EXPECT_EQ(screen->bar->contentOffset(), (ui::Point { 0, 0 }));
}

TEST_F(ScriptRunnerTest, ScrollsDownToTheRowShowingATextAsAFingerWould)
{
    auto list = std::make_shared<ListScreen>();
    list->rows.assign(40, "行");
    // The target has nine rows after it, so there is enough content below for it to come up to the
    // table's top.
    list->rows[30] = "目标";
    ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(list));
    list->table->reloadData();
    ScriptRunner runner(writeScript("scroll-to 目标\n"), dir.file("shots"));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runToEnd(runner));
    EXPECT_EQ(runner.failures(), 0);
    const auto shown = ui::ScreenDriver::visibleRows(*list->table);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().row, 30);
    // The whole row, not only its text, at the table's top.
    EXPECT_DOUBLE_EQ(list->table->contentOffset().y, list->table->rectForRowAtIndexPath({ 0, 30 }).y());
    // Rows far below the target were never made on the way.
    EXPECT_EQ(std::count_if(list->made.begin(), list->made.end(), [](int row) { return row == 39; }), 0);

    // A text no row shows: the table is dragged to its end, and the step fails.
    ScriptRunner missing(writeScript("scroll-to 没有这行\n"), dir.file("shots"));
    ASSERT_TRUE(missing.start());
    ASSERT_TRUE(runToEnd(missing));
    EXPECT_EQ(missing.failures(), 1);
    // Row 39 in sight shows that the search went through the whole list before it gave up.
    EXPECT_EQ(ui::ScreenDriver::visibleRows(*list->table).back().row, 39);
}

TEST_F(ScriptRunnerTest, ScriptsItCannotReadAreRefusedBeforeAnyStep)
{
    // Covers an unknown step, values that are not numbers, a shot name that leads out of its
    // directory, arguments left out or left over, an event that ends before it starts, the time
    // 24:00, and finger counts of 0 and 6. No screen is shown and the loop is not turned, so the
    // refusal has to come from reading alone.
    for (const char* text : { "jump 3\n", "wait soon\n", "shot ../escape\n", "tap\n", "expect-screen X later\n",
                              "present\n", "dismiss now\n", "scroll-end now\n", "scroll-top 1\n", "reveal\n", "press-sheet first\n", "push\n", "swipe-delete\n",
                              "calendar-event 1 10:00 09:00 反了\n", "swipe-window 3\n", "swipe-window 0 left\n",
                              "swipe-window 6 left\n", "swipe-window 3 sideways\n", "swipe-window 2 left now\n", "scroll-to\n", "calendar-event x 09:00 10:00 t\n",
                              "calendar-event 0 09:00 10:00\n", "pick-date 1\n", "pick-date 1 24:00\n",
                              "pick-date soon 10:00\n", "pick-date 1 10:00 later\n",
                              "return\n", "back now\n" }) {
        ScriptRunner runner(writeScript(text), dir.file("shots"));
        EXPECT_FALSE(runner.start()) << text;
    }
    ScriptRunner missing(dir.file("absent.script"), dir.file("shots"));
    EXPECT_FALSE(missing.start());
    // A later script that cannot be read stops the earlier one too.
    ScriptRunner pair(std::vector<std::string> { writeScript("wait 0\n"), dir.file("absent.script") }, dir.file("shots"));
    EXPECT_FALSE(pair.start());
}

// Keeps the URLs the application is asked to open, in order, and reports each as handled, so a
// test can see the return from a payment.
struct ReturnRecorder : ui::ApplicationDelegate {
    bool applicationHandleOpenURL(ui::Application&, const std::string& url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

TEST_F(ScriptRunnerTest, PayCompletesTheLastPaymentThroughTheSimulator)
{
    auto returns = std::make_shared<ReturnRecorder>();
    ui::Application::shared().setDelegate(returns);
    testserver::HttpServer server;
    std::vector<std::string> asked;
    // Notes the three fields of each request as one string, order, scheme and status, and answers
    // with the URL that the runner is then expected to hand to the application.
    server.route("POST", "/pay/simulate.json", [&](const testserver::Request& request) {
        asked.push_back(request.fieldValue("order_string") + "|" + request.fieldValue("scheme") + "|"
                        + request.fieldValue("status"));
        return testserver::Response::json(R"({"code":0,"zumet":{"result_code":0,"url":"corvela://safepay/?r"}})");
    });
    const std::string simulator = server.baseUrl() + "pay/simulate.json";
    test::ScopedEnv address { "CORVELA_PAYMENT_SIMULATOR_URL", simulator.c_str() };
    // The answer comes from an HTTP server and not from the loop's clock, so this waits with
    // pumpUntil and not with runToEnd and its fixed number of turns.
    const auto play = [&](const std::string& script) {
        ScriptRunner runner(writeScript(script), dir.file("shots"));
        EXPECT_TRUE(runner.start());
        EXPECT_TRUE(test::pumpUntil([&] { return runner.isFinished(); }));
        return runner.failures();
    };

    // No payment was asked for: nothing to complete.
    EXPECT_EQ(play("pay 9000\n"), 1);
    EXPECT_TRUE(asked.empty());

    platform::PaymentClient::shared().setClientInstalled(true);
    ASSERT_TRUE(platform::PaymentClient::shared().pay(R"(partner="p"&out_trade_no="T1")", "corvela"));
    // Two payments are asked for and the script names neither. The last one, T2, is to be
    // completed, and a single request must show that T1 was left alone.
    ASSERT_TRUE(platform::PaymentClient::shared().pay(R"(partner="p"&out_trade_no="T2")", "corvela"));
    EXPECT_EQ(play("pay 9000\n"), 0);
    EXPECT_EQ(asked, (std::vector<std::string> { R"(partner="p"&out_trade_no="T2"|corvela|9000)" }));
    EXPECT_EQ(returns->urls, (std::vector<std::string> { "corvela://safepay/?r" }));

    // Built by hand because play expects start() to succeed, and a status that is no number is
    // refused there.
    ScriptRunner wrong(writeScript("pay soon\n"), dir.file("shots"));
    EXPECT_FALSE(wrong.start());
}

} // namespace
} // namespace logintest
