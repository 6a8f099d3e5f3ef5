/*
 * Covers alerts and action sheets from being shown to being dismissed, and the order of the
 * callbacks in between. Recording delegates turn each callback into a string, so one comparison
 * checks both content and order. The tests press buttons through the screen driver, tap the button
 * view, or dismiss in code, and these ways differ in what the delegate hears. Button numbering
 * also differs: an alert counts its cancel button first, a sheet counts it after the others.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using ui::ActionSheet;
using ui::AlertView;
using ui::ScreenDriver;

class AlertTest : public test::UiKitTest { };

// Collects all callbacks in one list, because their order relative to each other is what the tests
// compare.
class RecordingAlertDelegate : public ui::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView& alert, int index) override
    {
        events.push_back("clicked " + std::to_string(index) + " tag " + std::to_string(alert.tag()));
    }
    void willPresentAlertView(AlertView&) override { events.push_back("willPresent"); }
    void didPresentAlertView(AlertView&) override { events.push_back("didPresent"); }
    void alertViewWillDismissWithButtonIndex(AlertView& alert, int index) override
    {
        // Notes whether the alert is still visible at this moment. "willDismiss 1 shown" means
        // that the call comes before the alert is taken away.
        events.push_back("willDismiss " + std::to_string(index) + (alert.isVisible() ? " shown" : " gone"));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int index) override
    {
        events.push_back("didDismiss " + std::to_string(index));
    }
    std::vector<std::string> events;
};

TEST_F(AlertTest, TheDelegateReceivesThePressedIndex)
{
    RecordingAlertDelegate delegate;
    // Observes the alert without owning it, so the test can tell when the platform has released
    // it.
    std::weak_ptr<AlertView> weak;
    {
        auto alert = AlertView::initWithTitle("提示", "确定删除该提醒", &delegate, "取消", { "确定", "稍后" });
        alert->setTag(123);
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        // The cancel button takes index 0, so 确定 is 1 and 稍后 is 2.
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(2), "稍后");
        alert->show();
        weak = alert;
    }
    // The platform keeps the shown alert.
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(ScreenDriver::presentedAlert(), weak.lock().get());
    EXPECT_EQ(ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "取消", "确定", "稍后" }));
    EXPECT_EQ(weak.lock()->superview(), window.get());
    auto texts = ui::Driver::visibleTexts(*window);
    // The message has to be readable in the window, not merely stored in the alert.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "确定删除该提醒"), texts.end());

    EXPECT_TRUE(ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "willPresent", "didPresent", "clicked 1 tag 123",
                                   "willDismiss 1 shown", "didDismiss 1" }));
    // Dismissal drops the last reference, which the platform held while the alert was up.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(ScreenDriver::presentedAlert(), nullptr);
    // With no alert shown, there is nothing to press and the driver answers false.
    EXPECT_FALSE(ScreenDriver::pressAlertButton(0));
}

TEST_F(AlertTest, TappingTheButtonViewPressesIt)
{
    RecordingAlertDelegate delegate;
    auto alert = std::make_shared<AlertView>("", "message", &delegate, "OK");
    alert->show();
    ASSERT_EQ(alert->buttons().size(), 1u);
    ui::Driver::tapView(*alert->buttons()[0]);
    // Entries 0 and 1 are the two presentation calls, so the click is entry 2. The tag was never
    // set and reads 0.
    EXPECT_EQ(delegate.events[2], "clicked 0 tag 0");
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(AlertTest, TheBlockFormRunsItsCompletionOnce)
{
    std::vector<int> pressed;
    auto alert = std::make_shared<AlertView>("", "来电数据下载失败", nullptr, "取消", std::vector<std::string> { "重试" });
    alert->showWithCompletion([&](int index) { pressed.push_back(index); });
    // The completion must still run although the caller has let go of the alert.
    alert.reset();
    EXPECT_TRUE(ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(pressed, (std::vector<int> { 1 }));

    // Without a cancel title the other buttons start at 0.
    auto plain = std::make_shared<AlertView>("t", "m", nullptr, "", std::vector<std::string> { "A" });
    // -1 stands for having no cancel button.
    EXPECT_EQ(plain->cancelButtonIndex(), -1);
    EXPECT_EQ(plain->firstOtherButtonIndex(), 0);
}

TEST_F(AlertTest, DismissingInCodeReportsNoClick)
{
    RecordingAlertDelegate delegate;
    auto alert = std::make_shared<AlertView>("t", "m", &delegate, "OK");
    alert->show();
    alert->dismissWithClickedButtonIndex(0);
    // The list matches that of a pressed button except for the missing "clicked" entry; both
    // dismissal calls still carry the index passed in.
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "willPresent", "didPresent", "willDismiss 0 shown",
                                   "didDismiss 0" }));
}

TEST_F(AlertTest, NewerAlertsLieOnTop)
{
    auto first = std::make_shared<AlertView>("first", "", nullptr, "OK");
    auto second = std::make_shared<AlertView>("second", "", nullptr, "OK");
    first->show();
    second->show();
    // The alert shown last counts as the presented one. Pressing its button uncovers the first,
    // which has stayed up underneath.
    EXPECT_EQ(ScreenDriver::presentedAlert(), second.get());
    ScreenDriver::pressAlertButton(0);
    EXPECT_EQ(ScreenDriver::presentedAlert(), first.get());
}

// Stores the title behind the index rather than the index, so a wrong numbering shows up as a
// wrong title.
class RecordingSheetDelegate : public ui::ActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int index) override
    {
        clicked.push_back(sheet.buttonTitleAtIndex(index));
    }
    std::vector<std::string> clicked;
};

TEST_F(AlertTest, ActionSheetIndicesPutTheCancelButtonLast)
{
    RecordingSheetDelegate delegate;
    auto sheet = std::make_shared<ActionSheet>("", &delegate, "取消", "", std::vector<std::string> { "打电话", "发短信" });
    // With no destructive title, 打电话 is 0, 发短信 is 1 and the cancel button follows at 2.
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 0);
    auto view = std::make_shared<ui::View>(ui::Rect { 0, 20, 320, 460 });
    window->addSubview(view);
    sheet->showInView(*view);
    // Shown over the view's window.
    EXPECT_EQ(sheet->superview(), window.get());
    EXPECT_EQ(ScreenDriver::presentedSheet(), sheet.get());
    EXPECT_TRUE(ScreenDriver::pressSheetButton(1));
    EXPECT_EQ(delegate.clicked, (std::vector<std::string> { "发短信" }));
    EXPECT_EQ(ScreenDriver::presentedSheet(), nullptr);

    auto destructive = std::make_shared<ActionSheet>("t", nullptr, "c", "d", std::vector<std::string> { "o" });
    // A destructive button goes first and moves the others up by one: "d" is 0, "o" is 1, "c" is
    // 2.
    EXPECT_EQ(destructive->destructiveButtonIndex(), 0);
    EXPECT_EQ(destructive->firstOtherButtonIndex(), 1);
    EXPECT_EQ(destructive->cancelButtonIndex(), 2);
    // A title added later goes to the end, behind the cancel button.
    EXPECT_EQ(destructive->addButtonWithTitle("later"), 3);
}

TEST_F(AlertTest, ASheetInAWindowTallerThanTheScreenStaysOnTheScreen)
{
    // The application's window reaches 20 points below the screen.
    auto tall = std::make_shared<ui::Window>(ui::Rect { 0, 0, 320, 500 });
    tall->makeKeyAndVisible();
    auto sheet = std::make_shared<ActionSheet>("", nullptr, "取消", "", std::vector<std::string> { "帮助", "关于" });
    sheet->showInView(*tall);
    // The sheet is 480 points high, as the screen is, not 500 like the window.
    EXPECT_EQ(sheet->frame(), (ui::Rect { 0, 0, 320, 480 }));
    ASSERT_EQ(sheet->buttons().size(), 3u);
    // Bounds are converted to window coordinates, because a button's frame is relative to its own
    // superview. Each button must end at least 10 points above the screen's lower edge at 480.
    for (const auto& button : sheet->buttons())
        EXPECT_LE(button->convertRectToView(button->bounds(), tall.get()).maxY(), 470);
    // The cancel button sits at the bottom of the screen.
    EXPECT_GT(sheet->buttons().back()->convertRectToView(sheet->buttons().back()->bounds(), tall.get()).maxY(), 440);
    // Passes -1 since no button was pressed, and skips the animation so that the sheet is gone
    // before the local window is.
    sheet->dismissWithClickedButtonIndex(-1, false);
}

} // namespace
