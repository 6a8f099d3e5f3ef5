/*
 * Drives a reminder editor by taps, typing, picker spins and posted notifications, then checks its
 * fields, the local rows, the calendar events and the requests that reach the test server. An
 * editor starts either from a template element, as a new form, or from a stored row with its own
 * calendar event, as an update form whose status "0" refuses edits. The clock is pinned to a
 * Friday at 10:00, and default dates and the past-or-ahead choice are judged against it. Rows,
 * events and request counts outlast a single editor, so tests that loop over cases clear them or
 * count from a starting value.
 */
#include "tests/app/shortcutremind/EditorFixture.h"

#include "app/contacts/picker/ContactsSelectViewController.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "app/shortcutremind/ShortcutStyleTwoViewController.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace remindscreens {
// Named: the tests of this folder build as one unit.
namespace styletwo {

using proceedingtables::at;
using ui::Driver;
using ui::ScreenDriver;
using Editor = ShortcutStyleTwoViewController;

constexpr const char* kAddPath = kShortcutAddPath;
constexpr const char* kDelPath = kShortcutDelPath;

// Friday 2024-03-15 10:00 in the pinned zone.
double march15() { return at(2024, 3, 15, 10, 0); }

// Expected weekday texts go through the formatter instead of being spelled out, so the comparisons
// hold whatever language "E" is written in.
std::string weekday(double date) { return platform::text::formatDate(date, "E"); }

std::shared_ptr<ContactEntityData> entity(const std::string& id, const std::string& name)
{
    auto e = std::make_shared<ContactEntityData>();
    e->setContact_id(id);
    e->setName(name);
    e->setType(ContactEntityData::Person);
    return e;
}

// Adds two ways of opening the editor to the common fixture: openNew for a fresh form and
// openStored for a saved one. Both end in push, after which the tests work through the editor
// pointer.
class StyleTwoTest : public EditorTest<Editor> {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Pinned before an editor exists, because a new form takes its default date from the
        // current day. With a running clock the fixed dates expected below would hold on one day
        // only.
        platform::RunLoop::main().useVirtualClock(march15());
        answerAdds("778", "会议提醒");
    }

    void TearDown() override
    {
        // The factory is shared by the whole program, so a picker installed by one test would
        // still be there for the next. It is put back to one that gives no picker before the base
        // class tears down.
        ShortcutEditorBase::contactPickerFactory() = [](const ContactEntityList&) { return nullptr; };
        EditorTest::TearDown();
    }


    // The title here is the template's name, such as a meeting or a birthday; it shows up as the
    // placeholder and as the reminder type. The user's own title is typed later by the test.
    void openNew(const std::string& title = "会议提醒", const std::string& style = "不重复")
    {
        // Static, so parsed documents live until the program ends. The editor is given an element
        // found inside a document, and that element must not outlast the tree it belongs to.
        static std::vector<std::shared_ptr<platform::XmlDocument>> docs;
        docs.push_back(platform::XmlDocument::parse("<root><Item Title=\"" + title
                                                    + "\" RemindTo=\"提醒同事\" Style=\"" + style + "\"/></root>"));
        push(Editor::initWithElement(docs.back()->elementsForXPath("//root/Item").front()));
    }

    // A stored meeting, opened as the list opens it.
    void openStored(const std::string& status, const std::string& serverId = "900",
                    const std::string& time = "2024-03-20 14:30", const std::string& memo = "带材料",
                    const std::string& title = "周会")
    {
        // The event runs from 14:30 to 15:30 on 20 March 2024 whatever the time argument says;
        // tests that look for it search that day. Its identifier goes into both the row and the
        // editor, which ties the three together for a later save.
        const std::string eventId = ShortcutHandle::shareShortcutHandle()
            ->addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
                title, std::nullopt, at(2024, 3, 20, 14, 30), at(2024, 3, 20, 15, 30), false, memo, "不重复", {}, "1");
        ShortcutDataHandle::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
            "old-uuid", title, "不重复", 0, time, time, memo, "", "同事", "会议提醒", eventId);
        // The insert has no argument for the server's id, so it is written afterwards, found by
        // uuid. An empty serverId makes a reminder that the server has no copy of.
        ShortcutDataHandle::setShortcut_idWithShortcut_uuid(serverId, "old-uuid");
        auto made = Editor::initWithRemindType("会议提醒", title, memo, time, "不重复", "同事",
                                               { serverId, "old-uuid", eventId },
                                               { { { "phone_number", platform::Value("13900000001") },
                                                   { "user_name", platform::Value("李四") },
                                                   { "notice_type", platform::Value("1") } } });
        // The page type and the status are set before addAstateView and push, so both are in place
        // when those run. Status "0" gives the paused form and "1" the running one.
        made->pageType = "update";
        made->stateBtnstate = status;
        made->addAstateView();
        push(made);
    }


    std::string dateRow() { return cell(0, 0)->myDetailTextLabel->text(); }



    // Reads the shared event store, not the editor, so it shows what a save really left behind.
    // Callers pass two midnights to cover one day.
    static std::vector<platform::Event> eventsBetween(double from, double to)
    {
        return ShortcutHandle::shareStore()->eventsMatching(from, to, {});
    }

};

TEST_F(StyleTwoTest, NewEditorStartsAtEightToday)
{
    openNew();
    expectCancelButtonShowsItsTitle();
    // Today at eight is the default even though the pinned clock already says 10:00; the form does
    // not move on to tomorrow.
    EXPECT_EQ(editor->remindDate, "2024-03-15 08:00");
    EXPECT_EQ(editor->startDate, at(2024, 3, 15, 8, 0));
    EXPECT_EQ(dateRow(), "03/15/" + weekday(march15()) + ",08:00");
    // Guards the check above: if the formatter returned nothing for "E", both sides would lack the
    // weekday and still match.
    EXPECT_FALSE(weekday(march15()).empty());
    EXPECT_EQ(editor->remindFrequence, "不重复");
    EXPECT_EQ(editor->remindTo, "提醒同事");
    EXPECT_FALSE(editor->remindTitle) << "no title before the user types one";
    EXPECT_EQ(editor->myTextField->placeholder(), "会议提醒");
    EXPECT_EQ(editor->textViewLabel->alpha(), 1);

    auto& table = *editor->infoTableview;
    EXPECT_EQ(editor->numberOfSectionsInTableView(table), 3);
    const int rows[] = { 1, 2, 1 };
    for (int section = 0; section < 3; ++section)
        EXPECT_EQ(editor->tableViewNumberOfRowsInSection(table, section), rows[section]) << section;
    // In the order of the paths below: the date row, the title row, the taller memo row and the
    // recipients row.
    const double heights[] = { 38, 38, 78, 55 };
    const ui::IndexPath paths[] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 0 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(editor->tableViewHeightForRowAtIndexPath(table, paths[i]), heights[i]) << i;
    // Called for its effect, with the result dropped: the recipients row has to be built before
    // the positions of its two buttons are read.
    cell(2, 0);
    EXPECT_EQ(editor->addContactBtn->frame().origin, (ui::Point{85, 8}));
    EXPECT_EQ(editor->delContactBtn->frame().origin, (ui::Point{143, 8}));

    EXPECT_EQ(editor->myTimePicker->datePickerMode(), ui::DatePickerMode::DateAndTime);
    // With no lower or upper limit the wheels can reach days long past; the picker test below
    // commits a date in 2020.
    EXPECT_FALSE(editor->myTimePicker->minimumDate());
    EXPECT_FALSE(editor->myTimePicker->maximumDate());
}

TEST_F(StyleTwoTest, TitleKeepsItsFirstTenUnits)
{
    openNew();
    // Typed one by one, an eleventh character is refused and the first ten stay.
    EXPECT_EQ(Driver::typeText(*editor->myTextField, "一二三四五六七八九十冬"), 10u);
    EXPECT_EQ(editor->myTextField->text(), "一二三四五六七八九十");

    // Length counts UTF-16 units. The first paste has 30 and is cut to 10. In the second, nine
    // digits and a two-unit emoji make 11, so the emoji is dropped and the z behind it does not
    // move up into the free place. In the third, 5 + 5 = 10 fits.
    const struct {
        std::string before;
        std::string pasted;
        std::string after;
    } cases[] = {
        { "", "abcdefghijklmnopqrstuvwxyz0123", "abcdefghij" },
        { "", "123456789\xF0\x9F\x98\x80z", "123456789" }, // the pair would be split: it goes whole
        { "12345", "67890", "1234567890" },                  // exactly ten is allowed
    };
    for (const auto& c : cases) {
        editor->myTextField->setText(c.before);
        editor->myTextField->insertText(c.pasted);
        EXPECT_EQ(editor->myTextField->text(), c.after) << c.pasted;
    }
}

TEST_F(StyleTwoTest, MemoStaysWholeAndItsPlaceholderReturns)
{
    openStored("1");
    EXPECT_EQ(editor->textViewLabel->alpha(), 0) << "a stored memo hides the placeholder";
    ASSERT_TRUE(editor->myTextView->becomeFirstResponder());
    std::string emptied = editor->myTextView->text();
    // Deletes backwards until the field is empty, as a user would, so the change passes through
    // the text view's own editing path. The assertion inside also ends the loop if a deletion is
    // refused; otherwise it would never finish.
    while (!emptied.empty()) {
        ASSERT_TRUE(editor->myTextView->deleteBackward());
        emptied = editor->myTextView->text();
    }
    EXPECT_EQ(editor->textViewLabel->alpha(), 1);

    // Four characters 40 times make 160, far beyond the ten units allowed for a title, and all of
    // them must survive.
    std::string longMemo;
    for (int i = 0; i < 40; ++i)
        longMemo += "会议纪要";
    Driver::typeText(*editor->myTextView, longMemo);
    EXPECT_EQ(editor->myTextView->text(), longMemo);
    EXPECT_EQ(editor->textViewLabel->alpha(), 0);
    // The memo is compared with descText after the text view has given up focus, the point by
    // which the typed text must have reached the editor.
    editor->myTextView->resignFirstResponder();
    EXPECT_EQ(editor->descText, longMemo);
}

TEST_F(StyleTwoTest, PickerTakesAnyDateAndCommitsOnlyOnDone)
{
    openNew();
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    ScreenDriver::settle();
    EXPECT_EQ(editor->myInputBgView->myButtomView()->frame(), ui::Rect(0, 275, 320, 210));
    EXPECT_EQ(editor->myTimePicker->date().secondsSinceEpoch, at(2024, 3, 15, 8, 0));
    const double past = at(2020, 1, 2, 9, 30);
    // Turning the wheels changes the heading of the input panel at once, while remindDate,
    // startDate and the date row are checked after Done.
    editor->myTimePicker->spinToDate({ past });
    EXPECT_EQ(editor->myInputBgView->titleLabel()->text(), "01/02/" + weekday(past) + ",09:30");
    editor->myInputBgView->rightBtnDone();
    ScreenDriver::settle();
    EXPECT_EQ(editor->remindDate, "2020-01-02 09:30");
    EXPECT_EQ(editor->startDate, past);
    EXPECT_EQ(dateRow(), "01/02/" + weekday(past) + ",09:30");

    // Cancel drops the choice; the next opening starts from the committed date.
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    editor->myTimePicker->spinToDate({ at(2024, 4, 1, 18, 0) });
    editor->myInputBgView->leftCancel();
    ScreenDriver::settle();
    EXPECT_EQ(editor->remindDate, "2020-01-02 09:30");
    EXPECT_EQ(dateRow(), "01/02/" + weekday(past) + ",09:30");
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    EXPECT_EQ(editor->myTimePicker->date().secondsSinceEpoch, past);
    EXPECT_EQ(editor->myInputBgView->titleLabel()->text(), "01/02/" + weekday(past) + ",09:30");
    // Done without moving the wheels keeps the date.
    editor->myInputBgView->rightBtnDone();
    ScreenDriver::settle();
    EXPECT_EQ(editor->remindDate, "2020-01-02 09:30");
    EXPECT_EQ(editor->startDate, past);
}

TEST_F(StyleTwoTest, PausedFormRefusesEditsButNotRecipients)
{
    openStored("0");
    const auto opened = editor->remindDate;
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    // Either state counts as a picker that did not open: the panel is hidden, or it was never
    // given a bottom view.
    EXPECT_TRUE(editor->myInputBgView->hidden() || !editor->myInputBgView->myButtomView());
    EXPECT_FALSE(editor->textFieldShouldBeginEditing(*editor->myTextField));
    EXPECT_FALSE(editor->textViewShouldBeginEditing(*editor->myTextView));
    // One toast for each refused attempt: the tap on the date row, the title field and the memo.
    // The same count is checked again at the end, to show that changing recipients raises none.
    ASSERT_EQ(toasts.size(), 3u);
    for (const auto& toast : toasts) {
        EXPECT_EQ(toast.text, "您已暂停，不能修改");
        EXPECT_EQ(toast.offset, 60);
        EXPECT_EQ(toast.duration, 1.5);
    }
    EXPECT_EQ(editor->remindDate, opened);
    EXPECT_EQ(editor->infoTableview->frame().height(), 480 - 104);

    // Two taps on add, one confirmation: the picker's selection, once.
    ShortcutEditorBase::contactPickerFactory() = [](const ContactEntityList&) {
        return std::make_shared<ui::ViewController>();
    };
    cell(2, 0);
    Driver::sendControlEvent(*editor->addContactBtn, ui::TouchUpInside);
    // The first picker is left without a choice. If its listener stayed behind after the second
    // tap, the single notification below would be handled twice.
    navigation->popViewControllerAnimated(false);
    ScreenDriver::settle();
    cell(2, 0);
    Driver::sendControlEvent(*editor->addContactBtn, ui::TouchUpInside);
    ScreenDriver::settle();
    // The selection repeats the recipient already on the form and adds one more. The form must end
    // with exactly these two; appending the selection to the old list would give three.
    auto picked = std::make_shared<ContactEntityList>(ContactEntityList { (*editor->myInvitedArray)[0], entity("2", "王五") });
    platform::NotificationCenter::defaultCenter().post(
        "getContact", { { "invitedArray", platform::Value(std::make_shared<ContactSelectionObject>(picked)) } });
    navigation->popViewControllerAnimated(false);
    ScreenDriver::settle();
    ASSERT_TRUE(editor->myInvitedArray);
    EXPECT_EQ(*editor->myInvitedArray, *picked);
    cell(2, 0);
    // Removal takes two steps: the delete button first, then a tap on the contact. The row is
    // fetched again in between, so the tap goes to a button of the current row.
    Driver::sendControlEvent(*editor->delContactBtn, ui::TouchUpInside);
    cell(2, 0);
    Driver::sendControlEvent(*editor->contactButtons[0], ui::TouchUpInside);
    ASSERT_EQ(editor->myInvitedArray->size(), 1u);
    EXPECT_EQ((*editor->myInvitedArray)[0]->name(), "王五");
    EXPECT_EQ(toasts.size(), 3u);
}

TEST_F(StyleTwoTest, KeyboardLiftsTheEditedRowAndGivesBackTheTop)
{
    openNew();
    ui::TableViewCell* titleCell = editor->infoTableview->cellForRowAtIndexPath({ 1, 0 });
    ASSERT_NE(titleCell, nullptr);
    editor->infoTabCell = titleCell;
    const ui::Point p = titleCell->convertPointToView(titleCell->frame().origin, editor->view().get());
    auto& center = platform::NotificationCenter::defaultCenter();
    // Builds the payload for both showing and hiding; only the keyboard's top differs. The zero
    // duration lets the scroll offset be read right after the post, with no settling in between.
    const auto keyboardAt = [](double y) {
        return platform::Dictionary { { ui::Keyboard::kFrameEndUserInfoKey,
                                        ui::Keyboard::valueFromRect({ 0, y, 320, 216 }) },
                                      { ui::Keyboard::kAnimationDurationUserInfoKey, platform::Value(0.0) } };
    };
    // Both cases fit p.y - keyboardY - 10, never below zero: 40 - 10 gives 30, while 5 - 10 would
    // be negative and gives 0.
    const struct {
        double keyboardY;
        double offset;
    } cases[] = {
        { p.y - 10 - 30, 30 }, // 30 points under the keyboard's top, counting the 10 of room
        { p.y - 5, 0 },        // within the room: left where it is
    };
    for (const auto& c : cases) {
        // Scrolled by hand first: the form goes back to its top.
        editor->infoTableview->setContentOffset({ 0, 12 });
        center.post(ui::Keyboard::kWillShowNotification, keyboardAt(c.keyboardY));
        EXPECT_EQ(editor->infoTableview->contentOffset().y, c.offset) << c.keyboardY;
        // The remembered position is the top, not the 12 scrolled by hand, so hiding the keyboard
        // brings the form back to 0.
        EXPECT_EQ(editor->originalityOffset, (ui::Point{0, 0}));
        center.post(ui::Keyboard::kWillHideNotification, keyboardAt(480));
        EXPECT_EQ(editor->infoTableview->contentOffset().y, 0);
    }
}

TEST_F(StyleTwoTest, NewSavesPutTheTemplateRepeatIntoEventRowAndRequest)
{
    const struct {
        const char* type;
        const char* style;
        std::optional<platform::RecurrenceRule::Frequency> frequency;
    } cases[] = {
        { "会议提醒", "不重复", std::nullopt },
        { "生日提醒", "每年", platform::RecurrenceRule::Frequency::Yearly },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ShortcutDataHandle::removeAll();
        // The server's count runs on from one case to the next, so the wait below asks for one
        // more than this: 1 in the first pass and 2 in the second.
        const int adds = int(server.hits("POST", kAddPath));
        openNew(c.type, c.style);
        editor->myInvitedArray = ContactEntityList { entity("p1", "张三") };
        ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
        editor->myTimePicker->spinToDate({ at(2024, 3, 16, 10, 0) });
        editor->myInputBgView->rightBtnDone();
        ScreenDriver::settle();
        Driver::typeText(*editor->myTextField, "评审");
        save();
        ASSERT_TRUE(requestsSettled(adds + 1, 0));

        const auto saved = eventsBetween(at(2024, 3, 16), at(2024, 3, 17));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].title, "评审");
        EXPECT_EQ(saved[0].startDate, at(2024, 3, 16, 10, 0));
        // The test picks only a start; the end follows one hour later, 10:00 to 11:00.
        EXPECT_EQ(saved[0].endDate, at(2024, 3, 16, 11, 0));
        EXPECT_EQ(saved[0].alarmOffsets, std::vector<double> { -60 });
        ASSERT_EQ(saved[0].recurrenceRule.has_value(), c.frequency.has_value());
        if (c.frequency) {
            EXPECT_EQ(saved[0].recurrenceRule->frequency, *c.frequency);
        }
        // Both cases use the same day, so an event left from the first would make the second find
        // two instead of one.
        ShortcutHandle::shareShortcutHandle()->deleteEvent(saved[0].eventIdentifier);

        const auto request = server.lastRequestTo(kAddPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fieldValue("shortcut_remind_type"), c.type);
        EXPECT_EQ(request->fieldValue("repeat_condition"), c.style);
        // The request's word joins the typed title and the date, while the local row checked below
        // keeps the template's RemindTo text under the same name.
        EXPECT_EQ(request->fieldValue("word"), "评审,2024-03-16 10:00");
        EXPECT_EQ(request->fieldValue("extra_info"), "");
        EXPECT_EQ(request->fieldValue("remind_time"), Utility::getIntervalDate(at(2024, 3, 16, 10, 0)));
        // Looked up by the uuid the server received, which proves that the request and the row
        // describe the same reminder. The row keeps the time as plain text; the request carries it
        // as converted by getIntervalDate.
        const auto rows = ShortcutDataHandle::getShortcutWithShortcut_uuid(request->fieldValue("shortcut_uuid"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("remind_time").string(), "2024-03-16 10:00");
        EXPECT_EQ(rows[0].at("repeat_condition").string(), c.style);
        EXPECT_EQ(rows[0].at("extra_info").string(), "");
        EXPECT_EQ(rows[0].at("word").string(), "提醒同事");
    }
}

TEST_F(StyleTwoTest, PausedSaveRemovesTheEventAndSendsNothing)
{
    openStored("0");
    // Makes sure the event is there to begin with; without this the check for an empty day after
    // the save would pass for nothing.
    ASSERT_EQ(eventsBetween(at(2024, 3, 20), at(2024, 3, 21)).size(), 1u);
    editor->remindTitle = "改了"; // a paused form's edits are not stored
    save();
    EXPECT_TRUE(eventsBetween(at(2024, 3, 20), at(2024, 3, 21)).empty());
    // Found under its old uuid: pausing updates the row in place, unlike a running save, which
    // replaces it under a new one.
    const auto rows = ShortcutDataHandle::getShortcutWithShortcut_uuid("old-uuid");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("remind_status").string(), "0");
    EXPECT_EQ(rows[0].at("shortcut_id").string(), "900");
    EXPECT_EQ(rows[0].at("title").string(), "周会");
    ASSERT_TRUE(requestsSettled(0, 0)); // any request would be queued by now
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(StyleTwoTest, RunningUnchangedSaveReplacesTheRowWithoutARequest)
{
    openStored("1");
    save();
    ASSERT_TRUE(requestsSettled(0, 0)); // any request would be queued by now
    EXPECT_EQ(server.requestCount(), 0u);
    const auto rows = ShortcutDataHandle::getShortcutList();
    ASSERT_EQ(rows.size(), 1u);
    // The row is new but keeps the server's id 900. Since nothing is sent, that id is the only
    // link left to the server's copy.
    EXPECT_NE(rows[0].at("shortcut_uuid").string(), "old-uuid");
    EXPECT_EQ(rows[0].at("shortcut_id").string(), "900");
    EXPECT_EQ(rows[0].at("remind_time").string(), "2024-03-20 14:30");
    const auto saved = eventsBetween(at(2024, 3, 20), at(2024, 3, 21));
    ASSERT_EQ(saved.size(), 1u) << "the old event went, a new one came";
    EXPECT_EQ(saved[0].eventIdentifier, rows[0].at("shortcut_eventIdentifier").string());
}

TEST_F(StyleTwoTest, AStoredReminderWithoutTitleIsChangedOnlyByAnEdit)
{
    // Stored with an empty title, which the save fills with the template's.
    struct Case {
        const char* what;
        std::string serverId;
        const char* typed; // none: left as opened
        int adds, dels;
    };
    // An empty stored title must not count as a change just because the save fills it in, or the
    // first case would send a delete and an add. The second has no server id, so there is nothing
    // to delete and only the add goes out.
    const Case cases[] = {
        { "unchanged with a server copy: nothing is sent", "900", nullptr, 0, 0 },
        { "unchanged without a server copy: only its add", "", nullptr, 1, 0 },
        { "retitled: the old copy goes, the new one comes", "900", "新会", 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutDataHandle::removeAll();
        server.clearRecords();
        openStored("1", c.serverId, "2024-03-20 14:30", "带材料", "");
        if (c.typed) {
            // Sets the visible text and the editor's stored title together, so the save sees a
            // title that differs from the empty one it was opened with.
            editor->myTextField->setText(c.typed);
            editor->remindTitle = c.typed;
        }
        save();
        ASSERT_TRUE(requestsSettled(c.adds, c.dels));
        EXPECT_EQ(server.hits("POST", kAddPath), c.adds);
        EXPECT_EQ(server.hits("GET", kDelPath), c.dels);
        const auto rows = ShortcutDataHandle::getShortcutList();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows[0].at("shortcut_uuid").string(), "old-uuid");
        if (c.adds == 0) { // the server's copy stays reachable through the row
            EXPECT_EQ(rows[0].at("shortcut_id").string(), c.serverId);
        }
        if (c.dels == 1) {
            EXPECT_EQ(server.lastRequestTo(kDelPath)->fieldValue("shortcut_id"), "900");
        }
    }
}

TEST_F(StyleTwoTest, TheListOpensMeetingsAheadAndBirthdaysAlways)
{
    registerShortcutStyleTwoViewController();
    // The uuid doubles as the title, so the list's titles tell which row is which. Birthdays
    // repeat yearly and meetings do not, and no calendar event is attached.
    const auto stored = [](const std::string& uuid, const std::string& type, const std::string& time) {
        ShortcutDataHandle::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
            uuid, uuid, type == "生日提醒" ? "每年" : "不重复", 0, time, time, "", "", "同事", type, "");
    };
    stored("birthday", "生日提醒", "2023-12-24 09:05");
    stored("meeting", "会议提醒", "2024-03-15 16:45");
    stored("past", "会议提醒", "2024-03-15 09:00");
    stored("unread", "生日提醒", "tomorrow");
    showRoot();
    Driver::tapView(*root->SegmentRightBtn);
    // The list shows the last inserted row first, which is why the row numbers below run from 3
    // for the birthday down to 0.
    ASSERT_EQ(shownTitles(), (std::vector<std::string> { "unread", "past", "meeting", "birthday" }));

    // Against the clock at 10:00, the meeting at 16:45 opens and the one at 09:00 does not. The
    // birthday opens with its stored 2023 date, not moved to the next one. The unreadable time
    // belongs to a birthday too, so it opens although its fallback of 08:00 has already passed.
    const struct {
        int row;
        std::optional<std::string> date;
    } cases[] = {
        { 3, "2023-12-24 09:05" },
        { 2, "2024-03-15 16:45" },
        { 1, std::nullopt },
        { 0, "2024-03-15 08:00" }, // no time: today at eight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Taken before the tap, so a refused row can be shown to have pushed no screen at all, not
        // merely a different one.
        const std::size_t depth = ScreenDriver::navigationStack(*navigation).size();
        ScreenDriver::selectRow(table(), ui::IndexPath::forRow(c.row, 0));
        ScreenDriver::settle();
        auto* opened = dynamic_cast<Editor*>(ScreenDriver::navigationStack(*navigation).back());
        if (!c.date) {
            EXPECT_EQ(opened, nullptr);
            EXPECT_EQ(ScreenDriver::navigationStack(*navigation).size(), depth);
            continue;
        }
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->remindDate, *c.date);
        EXPECT_EQ(opened->startDate, Utility::dateFromStringFormat(*c.date, "yyyy-MM-dd HH:mm"));
        EXPECT_EQ(opened->pageType, "update");
        // Goes back to the list so that the next case can select its row there; the refused case
        // pushed nothing and skips this.
        popCover();
    }
}

} // namespace styletwo
} // namespace remindscreens
