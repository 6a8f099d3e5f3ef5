/*
 * Drives the work-state editor from taps and wheel spins up to the form that the server receives.
 * The fixture prepares a record and a recording owner, and open() hands both to the editor, so a
 * test adjusts them before that call. Edits made in the sheets stay in the editor until the user
 * leaves: only then are they checked, written to the shared record, reported to the owner and
 * sent. Tests therefore look at the record, the toasts and the requests after leave(). Month
 * lengths and state codes are checked without a screen.
 */
#include "app/account/AccountAdapter.h"
#include "app/more/CustomActionSheet.h"
#include "app/more/PersonalProfileCell.h"
#include "app/more/PersonalStatusVC.h"
#include "logic/command/ManagerModule.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "tests/app/more/MoreScreensFixture.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/server/HttpServer.h"

#include <functional>
#include <string>

namespace {

using testserver::Response;

// Three clearly different colours, one for each row picture, so that the middle pixel of a cell's
// background tells which picture it got.
const ui::Color kBoxTop = ui::Color::fromRGB255(10, 200, 200);
const ui::Color kBoxMiddle = ui::Color::fromRGB255(200, 200, 10);
const ui::Color kBoxBottom = ui::Color::fromRGB255(200, 10, 200);

// The piece may hold several characters: four characters repeated 50 times give 200. Zero times
// gives an empty text.
std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

using morescreens::NetworkDelegate;

// Takes the place of the profile screen as both the navigation root and the delegate. It keeps the
// received pointer, so a test can check that the very same record came back, and counts the calls
// to show that a change is reported once or not at all.
class RecordingProfileScreen : public ui::ViewController, public ChangeStatusDelegate {
public:
    void changeStatus(const std::shared_ptr<PersonalProfileModel>& profile) override
    {
        ++changes;
        received = profile;
    }
    int changes { 0 };
    std::shared_ptr<PersonalProfileModel> received;
};

class PersonalStatusVCTest : public screentest::ScreenTest {
protected:
    // Unlike the profile fixture, this one does not show the screen: tests change the record first
    // and then call open(). The record starts complete and valid, a trip from 1 to 5 March, so a
    // test has to alter only what it is about.
    void SetUp() override
    {
        ScreenTest::SetUp();
        writeSkinImage("box_a.png", kBoxTop, { 302, 44 });
        writeSkinImage("box_m.png", kBoxMiddle, { 302, 44 });
        writeSkinImage("box_b.png", kBoxBottom, { 302, 44 });
        writeSkinImage("todo_title.png", ui::Color::white(), { 302, 36 });
        writeSkinImage("todo_detail.png", ui::Color::white(), { 302, 150 });
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok-9"));
        ui::Application::shared().setDelegate(appDelegate);
        server.route("POST", "/account/update_userstatus.json",
                     Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":""}})"));
        profile->strWorkState = "出差";
        profile->strWorkStateStart = "2024-03-01";
        profile->strWorkStateEnd = "2024-03-05";
        profile->strWorkStateDesc = "去上海";
    }

    void TearDown() override
    {
        navigation.reset();
        editor.reset();
        AccountAdapter::resetForTesting();
        ManagerModule::resetForTesting();
        ScreenTest::TearDown();
    }

    // The profile screen pushes the editor with the shared record.
    void open()
    {
        navigation = std::make_shared<ui::NavigationController>(owner);
        ui::ScreenDriver::show(*window, navigation);
        editor = std::make_shared<PersonalStatusVC>();
        // Record and delegate are set before the push, because the rows are filled from the record
        // once the view appears. The delegate is a plain pointer, so the owner has to outlive the
        // editor.
        editor->profileModel = profile;
        editor->delegate = owner.get();
        navigation->pushViewController(editor, false);
        ui::ScreenDriver::settle();
    }

    // Leaving by the left button is what triggers the checks and the sending. The assertion makes
    // sure that the editor is really gone before a test looks at the outcome.
    void leave()
    {
        ui::Driver::tapView(*editor->navigationLeftButton);
        ui::ScreenDriver::settle();
        ASSERT_EQ(ui::ScreenDriver::visibleScreen(*window), owner.get());
    }

    PersonalProfileCell& row(int index)
    {
        auto* cell = dynamic_cast<PersonalProfileCell*>(editor->statusTable()->cellForRowAtIndexPath({ 0, index }));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }

    // Row 0 opens the state sheet, row 1 the first day and row 2 the last day. The sheet belongs
    // to the presentation, so the reference should be used before the sheet is closed.
    CustomActionSheet& tapRow(int index)
    {
        ui::ScreenDriver::selectRow(*editor->statusTable(), { 0, index });
        auto* sheet = dynamic_cast<CustomActionSheet*>(ui::ScreenDriver::presentedSheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }

    // Sends the event straight to the button, without a touch passing through the window. The
    // tests that tap the button's view cover the touch path.
    static void ok(CustomActionSheet& sheet) { ui::Driver::sendControlEvent(sheet.okButton(), ui::TouchUpInside); }
    static void cancel(CustomActionSheet& sheet)
    {
        ui::Driver::sendControlEvent(sheet.cancelButton(), ui::TouchUpInside);
    }

    // The wheel row counts from 0 while the state codes count from 1: row 1 is the business trip
    // with code 2, row 5 the marriage leave with code 6.
    void chooseState(int wheelRow)
    {
        CustomActionSheet& sheet = tapRow(0);
        ui::ScreenDriver::spinPicker(*editor->picker(), wheelRow);
        ok(sheet);
    }

    // Spins the wheels of the row's date sheet to the day and presses OK.
    void chooseDay(int tableRow, int year, int month, int day)
    {
        CustomActionSheet& sheet = tapRow(tableRow);
        // Year and month come before the day because they set the length of the day wheel. For
        // 2024-02-29 the rows are 14, 1 and 28, and row 28 exists only once the wheel holds 29
        // days.
        ui::ScreenDriver::spinPicker(*editor->picker(), year - 2010, 0);
        ui::ScreenDriver::spinPicker(*editor->picker(), month - 1, 1);
        ui::ScreenDriver::spinPicker(*editor->picker(), day - 1, 2);
        ok(sheet);
    }

    // The sent times are midnights in this zone, so the expected numbers hold only with it.
    test::ScopedEnv zone { "TZ", "Asia/Shanghai" };
    testserver::HttpServer server;
    std::shared_ptr<NetworkDelegate> appDelegate { std::make_shared<NetworkDelegate>() };
    std::shared_ptr<PersonalProfileModel> profile { std::make_shared<PersonalProfileModel>() };
    // Declared ahead of the navigation and the editor, so it is destroyed after them and the
    // editor's delegate pointer stays valid.
    std::shared_ptr<RecordingProfileScreen> owner { std::make_shared<RecordingProfileScreen>() };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<PersonalStatusVC> editor;
};

TEST(PersonalStatusVCRulesTest, MonthLengthsAndStateCodes)
{
    struct Month {
        int year, month, days;
    };
    // The years cover the whole leap rule: 2024 is divisible by 4, 2100 is a century and has 28
    // days, 2000 is divisible by 400 and has 29 again. Months outside 1 to 12 give 31.
    for (const Month& m : { Month { 2024, 2, 29 }, Month { 2025, 2, 28 }, Month { 2000, 2, 29 }, Month { 2100, 2, 28 },
                            Month { 2024, 4, 30 }, Month { 2024, 12, 31 }, Month { 2024, 0, 31 },
                            Month { 2024, 13, 31 } })
        EXPECT_EQ(PersonalStatusVC::daysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;

    // A state has to match exactly: a leading space, an unknown word, an empty text and no text at
    // all give 0, the code for no state.
    const std::pair<std::optional<std::string>, int> codes[] = {
        { "正常上班", 1 }, { "出差", 2 }, { "婚假", 6 }, { "", 0 }, { std::nullopt, 0 }, { " 出差", 0 }, { "休假", 0 },
    };
    for (const auto& [text, code] : codes)
        EXPECT_EQ(PersonalStatusVC::stateCode(text), code) << text.value_or("<none>");
}

TEST_F(PersonalStatusVCTest, IsCreatedByItsClassName)
{
    // Registration is global, so the class is removed again after the check. The expectation is
    // not fatal, so the removal runs even when creation fails.
    registerMoreScreens();
    EXPECT_NE(std::dynamic_pointer_cast<PersonalStatusVC>(ui::ScreenRegistry::create("PersonalStatusVC")), nullptr);
    ui::ScreenRegistry::unregisterClass("PersonalStatusVC");
}

// What the demo run does: a user's taps on the screen, without a record
// handed over; no first day is chosen, so leaving sends nothing.
TEST_F(PersonalStatusVCTest, TapsOfTheDemoRunReachTheDateSheet)
{
    navigation = std::make_shared<ui::NavigationController>(owner);
    ui::ScreenDriver::show(*window, navigation);
    editor = std::make_shared<PersonalStatusVC>();
    navigation->pushViewController(editor, false);
    ui::ScreenDriver::settle();

    // The tap goes to the caption inside the cell and still has to select the row. No helper is
    // used here, so the path from touch to sheet is the user's own.
    ui::Driver::tapView(*row(0).Label);
    auto* sheet = dynamic_cast<CustomActionSheet*>(ui::ScreenDriver::presentedSheet());
    ASSERT_NE(sheet, nullptr);
    // The row below the wheel's band.
    ui::Driver::tap(*window, { 160, 450 });
    EXPECT_EQ(sheet->titleLabel->text(), "出差");
    ui::Driver::tapView(sheet->okButton());
    EXPECT_EQ(row(0).TextField->text(), "出差");

    ui::Driver::tapView(*row(1).Label);
    sheet = dynamic_cast<CustomActionSheet*>(ui::ScreenDriver::presentedSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(editor->picker()->numberOfComponents(), 3);
    ui::Driver::tapView(sheet->cancelButton());
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);

    // This point lies on the back button. A state was chosen, so the editor has something to
    // check, and the first value it finds absent is the first day. The owner is not told of any
    // change.
    ui::Driver::tap(*window, { 30, 42 });
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::visibleScreen(*window), owner.get());
    EXPECT_EQ(ui::ScreenDriver::toasts(), std::vector<std::string> { "请选择开始时间" });
    EXPECT_EQ(owner->changes, 0);
}

TEST_F(PersonalStatusVCTest, RowsShowCaptionsAndValuesOnTheirPictures)
{
    struct Shown {
        const char* state;
        ui::Color stateColor;
    };
    // Normal work is drawn in gray, another state in red. Each round changes the record before
    // open() and drops the screen at the end, so the second state is not shown by leftover cells.
    for (const Shown& shown : { Shown { "正常上班", ui::Color::gray() }, Shown { "病假", ui::Color::red() } }) {
        SCOPED_TRACE(shown.state);
        profile->strWorkState = shown.state;
        open();
        EXPECT_EQ(editor->remarkView()->text(), "去上海");
        const char* captions[] = { "工作状态:", "开始时间:", "结束时间:" };
        const std::string values[] = { shown.state, "2024-03-01", "2024-03-05" };
        const ui::Color boxes[] = { kBoxTop, kBoxMiddle, kBoxBottom };
        for (int i = 0; i < 3; ++i) {
            PersonalProfileCell& cell = row(i);
            EXPECT_EQ(cell.Label->text(), captions[i]);
            EXPECT_EQ(cell.TextField->text(), values[i]);
            ASSERT_NE(cell.bgImageView->image(), nullptr);
            EXPECT_TRUE(screentest::near(screentest::middleOf(*cell.bgImageView->image()), boxes[i]));
        }
        EXPECT_EQ(row(0).TextField->textColor(), shown.stateColor);
        navigation.reset();
        editor.reset();
    }
}

TEST_F(PersonalStatusVCTest, StatePickerWithoutAStateKeepsItEmptyUntilSpun)
{
    profile = std::make_shared<PersonalProfileModel>();
    open();
    // Before any date wheel moved, the day list is that of month 0.
    EXPECT_EQ(editor->dayList().size(), 31u);
    EXPECT_EQ(editor->yearList().size(), 20u);
    CustomActionSheet& sheet = tapRow(0);
    ui::PickerView& picker = *editor->picker();
    ASSERT_EQ(picker.numberOfRowsInComponent(0), 6);
    // The state names are padded with leading spaces, more for a shorter name: 18 before four
    // characters, 21 before two.
    EXPECT_EQ(picker.titleForRow(0, 0), std::string(18, ' ') + "正常上班");
    EXPECT_EQ(picker.titleForRow(5, 0), std::string(21, ' ') + "婚假");
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);
    // The wheel rests on row 0, normal work, yet nothing counts as chosen until it moves. OK on
    // the untouched sheet leaves the state empty, the code 0 and the change flag off.
    EXPECT_EQ(sheet.titleLabel->text(), "");
    ok(sheet);
    EXPECT_EQ(editor->strVaction, std::string());
    EXPECT_EQ(editor->code(), 0);
    EXPECT_FALSE(editor->isChanged());

    CustomActionSheet& again = tapRow(0);
    // A spin updates the sheet's title and sets the change flag at once. The state itself and the
    // table row follow only with OK.
    ui::ScreenDriver::spinPicker(*editor->picker(), 1);
    EXPECT_EQ(again.titleLabel->text(), "出差");
    EXPECT_TRUE(editor->isChanged());
    ok(again);
    EXPECT_EQ(editor->strVaction, "出差");
    EXPECT_EQ(editor->code(), 2);
    EXPECT_EQ(row(0).TextField->text(), "出差");
    EXPECT_EQ(row(0).TextField->textColor(), ui::Color::red());

    // A stored state opens its own row.
    tapRow(0);
    EXPECT_EQ(editor->picker()->selectedRowInComponent(0), 1);
}

TEST_F(PersonalStatusVCTest, DateSheetIsAToolbarOverTheWheels)
{
    open();
    CustomActionSheet& sheet = tapRow(1);
    // As tall as a sheet of four buttons: 16 above them, 44 each and 8
    // after each, and 8 below; the content area runs on past the screen.
    EXPECT_EQ(sheet.sheetFrame().height(), 16 + 4 * (44 + 8) + 8);
    EXPECT_EQ(sheet.sheetFrame().maxY(), window->bounds().height());
    EXPECT_EQ(sheet.buttonTitles(), (std::vector<std::string>(4, " ")));
    EXPECT_EQ(sheet.toolBar->frame(), (ui::Rect { 0, 0, 320, 44 }));
    // The content starts below the 44 high toolbar and ends at 44 + 244 = 288, while the sheet is
    // 232 high, so the last 56 points hang below the screen.
    EXPECT_EQ(sheet.view->frame(), (ui::Rect { 0, 44, 320, 244 }));
    ASSERT_EQ(sheet.toolBar->items().size(), 5u);
    EXPECT_TRUE(sheet.toolBar->items()[1]->isFlexibleSpace());
    EXPECT_TRUE(sheet.toolBar->items()[3]->isFlexibleSpace());
    // The title sits between the buttons, which keep to the bar's ends.
    EXPECT_LT(sheet.cancelButton().frame().maxX(), sheet.titleLabel->frame().minX());
    EXPECT_LT(sheet.titleLabel->frame().maxX(), sheet.okButton().frame().minX());
    EXPECT_NEAR(sheet.titleLabel->frame().midX(), 160, 1);
    EXPECT_EQ(sheet.titleLabel->text(), "2024-03-01");
    EXPECT_EQ(editor->picker()->numberOfComponents(), 3);
    EXPECT_EQ(editor->picker()->numberOfRowsInComponent(0), 20);
    // The years run from 2010, so row 19 of 20 is 2010 + 19 = 2029. Months are padded to two
    // digits, which keeps the joined date at ten characters.
    EXPECT_EQ(editor->picker()->titleForRow(19, 0), "2029");
    EXPECT_EQ(editor->picker()->titleForRow(0, 1), "01");
    // A tap on OK reaches the sheet through the window.
    ui::Driver::tapView(sheet.okButton());
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);
}

TEST_F(PersonalStatusVCTest, DayWheelFollowsTheMonthAndAStoredDayPresetsTheWheels)
{
    struct DayCase {
        const char* stored;
        int year, month; // spun to, 0 = not spun
        int days; // on the day wheel
        const char* title;
    };
    // Without a spin the day wheel already fits the stored month: 29 rows for February 2024, 28
    // for February 2025. After a spin a day that no longer exists moves to the last one that does:
    // 31 March turned to February 2024 becomes the 29th, and 29 February turned to 2025 becomes
    // the 28th.
    const DayCase cases[] = {
        { "2024-02-10", 0, 0, 29, "2024-02-10" },
        { "2025-02-10", 0, 0, 28, "2025-02-10" },
        { "2024-03-31", 2024, 2, 29, "2024-02-29" },
        { "2025-03-31", 2025, 2, 28, "2025-02-28" },
        { "2024-02-29", 2025, 0, 28, "2025-02-28" },
        { "2024-01-31", 0, 4, 30, "2024-04-30" },
    };
    open();
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.stored);
        // The date is written straight into the editor, so each round opens the sheet on a chosen
        // day without building a new screen. The wheels are set from its digits when the row is
        // tapped.
        editor->strStartDate = c.stored;
        CustomActionSheet& sheet = tapRow(1);
        ui::PickerView& picker = *editor->picker();
        const std::string stored = c.stored;
        EXPECT_EQ(picker.selectedRowInComponent(0), std::stoi(stored.substr(0, 4)) - 2010);
        EXPECT_EQ(picker.selectedRowInComponent(1), std::stoi(stored.substr(5, 2)) - 1);
        if (c.year)
            ui::ScreenDriver::spinPicker(picker, c.year - 2010, 0);
        if (c.month)
            ui::ScreenDriver::spinPicker(picker, c.month - 1, 1);
        EXPECT_EQ(picker.numberOfRowsInComponent(2), c.days);
        EXPECT_EQ(picker.selectedRowInComponent(2), std::stoi(std::string(c.title).substr(8, 2)) - 1);
        EXPECT_EQ(sheet.titleLabel->text(), c.year || c.month ? c.title : c.stored);
        ok(sheet);
        EXPECT_EQ(editor->strStartDate, c.title);
    }
}

TEST_F(PersonalStatusVCTest, StoredYearOutsideTheWheelOpensOnTheNearestEnd)
{
    open();
    // The wheel covers 2010 to 2029. A stored 2035 opens on row 19 and 2001 on row 0, so the
    // stored year never becomes a row outside the wheel.
    for (auto [stored, yearRow] : { std::pair { "2035-06-01", 19 }, std::pair { "2001-06-01", 0 } }) {
        editor->strEndDate = stored;
        CustomActionSheet& sheet = tapRow(2);
        EXPECT_EQ(editor->picker()->selectedRowInComponent(0), yearRow) << stored;
        cancel(sheet);
    }
}

TEST_F(PersonalStatusVCTest, CancelChangesNothing)
{
    open();
    CustomActionSheet& sheet = tapRow(1);
    // Row 3 of the day wheel is the 4th. It appears in neither the editor's date nor the table row
    // after Cancel.
    ui::ScreenDriver::spinPicker(*editor->picker(), 3, 2);
    cancel(sheet);
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);
    EXPECT_EQ(editor->strStartDate, "2024-03-01");
    EXPECT_EQ(row(1).TextField->text(), "2024-03-01");
    // The wheel moved, so the flag stays set.
    EXPECT_TRUE(editor->isChanged());
}

TEST_F(PersonalStatusVCTest, LastDayBeforeFirstDayIsRefusedAtOnce)
{
    open();
    // The first day is 2024-03-01, so 29 February is one day too early. The sheet closes with a
    // message and the previous last day stays in the editor and in the row. The first day itself
    // is accepted next, and the toast count of one shows that it brought no second message.
    chooseDay(2, 2024, 2, 29);
    EXPECT_EQ(ui::ScreenDriver::toasts(), std::vector<std::string> { "开始日期不早于结束日前" });
    EXPECT_EQ(ui::Toast::visibleToasts().front()->offset(), 70);
    EXPECT_EQ(editor->strEndDate, "2024-03-05");
    EXPECT_EQ(row(2).TextField->text(), "2024-03-05");

    chooseDay(2, 2024, 3, 1);
    EXPECT_EQ(editor->strEndDate, "2024-03-01");
    EXPECT_EQ(row(2).TextField->text(), "2024-03-01");
    EXPECT_EQ(ui::ScreenDriver::toasts().size(), 1u);
}

TEST_F(PersonalStatusVCTest, RemarkIsKeptTo300Characters)
{
    open();
    editor->remarkView()->setText("");
    // The limit counts characters, not bytes: each of these takes three bytes in UTF-8, so the 300
    // that remain are 900 bytes long.
    ui::Driver::typeText(*editor->remarkView(), repeat("字", 301));
    EXPECT_EQ(editor->remarkView()->text(), repeat("字", 300));
    EXPECT_TRUE(editor->isChanged());

    editor->remarkView()->setText("");
    // The pasted text has 10 * 40 = 400 characters and arrives in one piece. It is cut after 300,
    // not refused as a whole.
    const std::string pasted = repeat("一二三四五六七八九十", 40);
    ASSERT_TRUE(editor->remarkView()->insertText(pasted));
    EXPECT_EQ(editor->remarkView()->text(), repeat("一二三四五六七八九十", 30));
}

TEST_F(PersonalStatusVCTest, KeyboardMovesTheContentUpAndBack)
{
    open();
    // Focus alone has to move the content, by exactly the height of the keyboard. Otherwise the
    // remark at the bottom could lie behind it.
    ASSERT_TRUE(editor->remarkView()->becomeFirstResponder());
    EXPECT_EQ(editor->scrollView()->contentOffset().y, ui::Keyboard::kHeight);
    editor->remarkView()->resignFirstResponder();
    ui::ScreenDriver::settle();
    EXPECT_EQ(editor->scrollView()->contentOffset().y, 0);
}

// The table's lambdas reach the fixture through a reference to this class. Protected members
// cannot be used that way from the class that TEST_F derives, so those the lambdas need are made
// public here.
class PersonalStatusLeaveTest : public PersonalStatusVCTest {
public:
    using PersonalStatusVCTest::appDelegate;
    using PersonalStatusVCTest::chooseDay;
    using PersonalStatusVCTest::chooseState;
    using PersonalStatusVCTest::editor;
    using PersonalStatusVCTest::profile;
};

// setUp changes the record or the connection before the screen opens, act works in the open
// editor. The toasts are those of leaving alone.
struct LeaveCase {
    const char* name;
    std::function<void(PersonalStatusLeaveTest&)> setUp;
    std::function<void(PersonalStatusLeaveTest&)> act;
    std::vector<std::string> toasts;
};

TEST_F(PersonalStatusLeaveTest, NothingIsSentWhenNothingChangedOrTheValuesFail)
{
    using T = PersonalStatusLeaveTest;
    auto none = [](T&) { };
    auto empty = [](T& t) { *t.profile = PersonalProfileModel {}; };
    // On leaving, the state is asked for first, then the first day, then the last day, so each
    // case fills in one value more. Going back to the record's own state sends nothing, although
    // the wheels did set the change flag. The reversed period is put into the record directly,
    // because the sheet would have refused it.
    const LeaveCase cases[] = {
        { "nothing touched, OK on an unmoved sheet", none, none, {} },
        { "changed back to the record's values", none,
          [](T& t) {
              t.chooseState(2);
              t.chooseState(1);
          },
          {} },
        { "no state", empty, [](T& t) { ui::Driver::typeText(*t.editor->remarkView(), "x"); }, { "请选择工作状态" } },
        { "no first day", empty, [](T& t) { t.chooseState(1); }, { "请选择开始时间" } },
        { "no last day", empty,
          [](T& t) {
              t.chooseState(1);
              t.chooseDay(1, 2024, 3, 1);
          },
          { "请选择结束时间" } },
        { "last day before the first", [](T& t) { t.profile->strWorkStateEnd = "2024-02-20"; },
          [](T& t) { t.chooseState(3); }, { "开始日期不早于结束日前" } },
        { "offline", [](T& t) { t.appDelegate->online = false; }, [](T& t) { t.chooseState(3); },
          { "CVNET_ERROR_MESSAGE" } },
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets a new record and owner, since a case may have emptied the record in
        // place or gone offline. The copy taken after setUp is what the record must still equal
        // once the editor is gone.
        profile = std::make_shared<PersonalProfileModel>();
        profile->strWorkState = "出差";
        profile->strWorkStateStart = "2024-03-01";
        profile->strWorkStateEnd = "2024-03-05";
        profile->strWorkStateDesc = "去上海";
        appDelegate->online = true;
        owner = std::make_shared<RecordingProfileScreen>();
        c.setUp(*this);
        const PersonalProfileModel before = *profile;
        open();
        // The case is picked by the start of its name, so renaming it would drop this step. OK on
        // a wheel that was not moved must not count as a change.
        if (std::string(c.name).starts_with("nothing"))
            ok(tapRow(0));
        c.act(*this);
        // Messages raised while editing are dropped here, so the comparison covers only what
        // leaving brings up.
        ui::Toast::reset();
        leave();
        EXPECT_EQ(ui::ScreenDriver::toasts(), c.toasts);
        EXPECT_EQ(owner->changes, 0);
        EXPECT_EQ(profile->strWorkState, before.strWorkState);
        EXPECT_EQ(profile->strWorkStateStart, before.strWorkStateStart);
        EXPECT_EQ(profile->strWorkStateEnd, before.strWorkStateEnd);
        EXPECT_EQ(profile->strWorkStateDesc, before.strWorkStateDesc);
        ui::Toast::reset();
        navigation.reset();
        editor.reset();
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PersonalStatusVCTest, AValidChangeIsSentOnceWhenTheScreenGoes)
{
    *profile = PersonalProfileModel {};
    // The editor does not show the name. It is set to prove that writing the four work-state
    // fields leaves the rest of the record alone.
    profile->strName = "张三";
    open();
    chooseState(1);
    chooseDay(1, 2024, 3, 1);
    chooseDay(2, 2024, 3, 5);
    // 200 characters of three bytes: the description keeps whole characters.
    const std::string remark = repeat("上海出差", 50);
    // The remark is still being edited when the user leaves, so its text has to be taken over
    // without the keyboard being closed first.
    ASSERT_TRUE(editor->remarkView()->becomeFirstResponder());
    ASSERT_TRUE(editor->remarkView()->insertText(remark));
    ASSERT_EQ(editor->remarkView()->text(), remark);
    leave();

    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
    EXPECT_EQ(owner->changes, 1);
    // A pointer comparison: the owner receives the shared record itself, already holding the new
    // values.
    EXPECT_EQ(owner->received, profile);
    EXPECT_EQ(profile->strWorkState, "出差");
    EXPECT_EQ(profile->strWorkStateStart, "2024-03-01");
    EXPECT_EQ(profile->strWorkStateEnd, "2024-03-05");
    EXPECT_EQ(profile->strWorkStateDesc, remark);
    EXPECT_EQ(profile->strName, "张三");

    // The owner is told during the leave, while the request travels on its own, so the test waits
    // for it before reading the form.
    ASSERT_TRUE(test::pumpUntil([&] { return !server.requests().empty(); }));
    const testserver::Request request = server.requests().front();
    EXPECT_EQ(request.formValue("token"), "tok-9");
    EXPECT_EQ(request.formValue("status"), "2");
    // Both times are Shanghai midnights, eight hours before the UTC ones: 1709251200 - 28800 =
    // 1709222400 for 1 March, and four days of 86400 seconds later 1709568000 for 5 March. The
    // last day is thus sent as its beginning.
    EXPECT_EQ(request.formValue("stime"), "1709222400");
    EXPECT_EQ(request.formValue("etime"), "1709568000");
    // The remark is 200 * 3 = 600 bytes and the form carries 510 of them, exactly 170 whole
    // characters. The local record keeps the full text.
    EXPECT_EQ(request.formValue("desc"), remark.substr(0, 510));
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
