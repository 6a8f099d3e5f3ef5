/*
 * Follows one editor from its form to the calendar, the tables and the server. openNew starts from
 * a template and openStored from a saved row; the tests then change fields by tapping or directly,
 * save, and compare what was stored with what was sent. Which requests go out depends on whether
 * the reminder is running or paused, whether it was changed and whether the server already has a
 * copy. Today is 2023-11-15 throughout, and times without a date are placed on it.
 */
#include "tests/app/shortcutremind/EditorFixture.h"

#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/Utility.h"
#include "app/contacts/picker/ContactsSelectViewController.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "app/shortcutremind/ShortcutStyleOneViewController.h"
#include "logic/core/StyledJson.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextRange.h"

#include <gtest/gtest.h>

namespace remindscreens {
namespace {

using proceedingtables::at;
using ui::Driver;
using ui::ScreenDriver;
using Editor = ShortcutStyleOneViewController;

constexpr const char* kAddPath = kShortcutAddPath;
constexpr const char* kDelPath = kShortcutDelPath;

// A recipient in the form in which stored ones reach the editor. An empty type leaves the key out
// altogether, so the reading of a missing key can be tested.
platform::Dictionary recipient(const std::string& number, const std::string& name, const std::string& type)
{
    platform::Dictionary d { { "phone_number", platform::Value(number) }, { "user_name", platform::Value(name) } };
    if (!type.empty())
        d["notice_type"] = platform::Value(type);
    return d;
}

// A contact as the picker makes it: type 1 is a person and type 2 a group, which the save sends in
// separate fields.
std::shared_ptr<ContactEntityData> entity(const std::string& id, const std::string& name, int type,
                                          const std::string& mainNumber = "")
{
    auto e = std::make_shared<ContactEntityData>();
    e->setContact_id(id);
    e->setName(name);
    e->setType(type);
    e->setMain_number(mainNumber);
    return e;
}

class StyleOneTest : public EditorTest<Editor> {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Comes after the base SetUp and gives each new add the server id 777, which tests look
        // for in the stored row.
        answerAdds("777", "起床闹钟");
    }


    void openNew() { push(Editor::initWithElement(element("起床闹钟", "提醒自己按时起床"))); }

    static platform::XmlElement element(const std::string& title, const std::string& remindTo)
    {
        // Static, so each parsed document stays alive until the program ends and no returned
        // element can outlive its own.
        static std::vector<std::shared_ptr<platform::XmlDocument>> docs;
        docs.push_back(platform::XmlDocument::parse("<root><Item Title=\"" + title + "\" RemindTo=\"" + remindTo
                                                    + "\"/></root>"));
        return docs.back()->elementsForXPath("//root/Item").front();
    }

    // A stored reminder, opened as the list opens it.
    void openStored(const std::string& status, const std::string& serverId = "900",
                    const std::string& extra = "", const std::string& title = "早起")
    {
        // The uuid is the same on each call, so a test that opens a stored reminder twice clears
        // the table in between.
        store("old-uuid", "起床闹钟", "2023-11-15 07:30", "", "工作日");
        ShortcutDataHandle::setShortcut_idWithShortcut_uuid(serverId, "old-uuid");
        // The ids go in as server id, uuid and calendar event id; the last is empty because no
        // event was made. The title comes from the argument, while the row itself is titled by its
        // uuid.
        auto made = Editor::initWithRemindType("起床闹钟", title, "备注", "07:30", "工作日", "同事", extra,
                                               { serverId, "old-uuid", "" }, {});
        made->pageType = "update";
        // "1" is a running reminder and "0" a paused one. It is set before the push, so the form
        // has its state when it first appears.
        made->stateBtnstate = status;
        made->addAstateView();
        push(made);
    }




    // The occurrences of today.
    static std::vector<platform::Event> events()
    {
        // The range runs from midnight to midnight, so a repeating reminder counts once here if it
        // falls on today.
        return ShortcutHandle::shareStore()->eventsMatching(at(2023, 11, 15), at(2023, 11, 16), {});
    }

};

TEST_F(StyleOneTest, DetailLabelsTakeTheRoomTheirTextNeedsWithinTheirLimit)
{
    openNew();
    for (int row : { 0, 1 }) {
        SCOPED_TRACE(row);
        ui::Label& detail = *cell(0, row)->myDetailTextLabel;
        // Measures with the same limit that the editor uses, so the expected frame follows the
        // font instead of fixed numbers.
        const ui::Size fits = detail.sizeThatFits(ShortcutStyleOneViewController::kDetailLimit);
        // From where the cell puts it, as wide and high as "08:00" or "工作日".
        EXPECT_EQ(detail.frame(), (ui::Rect { 125, 9, fits.width, fits.height }));
        EXPECT_GT(fits.width, 0);
        EXPECT_LT(fits.width, MyTabelViewCell::kDetailFrame.width());
    }
    // A text longer than the room wraps within 195 points.
    std::string longText;
    for (int i = 0; i < 8; ++i)
        longText += "工作日 每天 自定义 ";
    // Set directly, because no choice in the panel gives a text this long; the reload then builds
    // the row again with it.
    editor->remindFrequence = longText;
    editor->infoTableview->reloadData();
    ui::Label& detail = *cell(0, 1)->myDetailTextLabel;
    EXPECT_EQ(detail.frame().x(), 125);
    // Wider than the cell's own frame gives it, and no wider than 195.
    EXPECT_GT(detail.frame().width(), MyTabelViewCell::kDetailFrame.width());
    EXPECT_LE(detail.frame().width(), 195);
    // More than one and a half line heights means that there are at least two lines.
    EXPECT_GT(detail.frame().height(), detail.font().lineHeight() * 1.5);
    EXPECT_LE(detail.frame().height(), 480);
}

TEST_F(StyleOneTest, NewEditorShowsTheDefaults)
{
    openNew();
    expectCancelButtonShowsItsTitle();
    EXPECT_EQ(cell(0, 0)->myDetailTextLabel->text(), "08:00");
    EXPECT_EQ(cell(0, 1)->myDetailTextLabel->text(), "工作日");
    EXPECT_EQ(editor->markSig, "0");
    // The template's title is just a hint in the empty field; it becomes the title if nothing is
    // typed, as the last test shows.
    EXPECT_EQ(editor->myTextField->placeholder(), "起床闹钟");
    EXPECT_EQ(editor->myTextField->text(), "");
    EXPECT_EQ(editor->textViewLabel->text(), "请输入信息");
    EXPECT_EQ(editor->remindTo, "提醒自己按时起床");
    EXPECT_FALSE(editor->myInvitedArray);
    // Called for its effect: the recipients row has to be built before the places of its buttons
    // mean anything.
    cell(2, 0);
    EXPECT_EQ(editor->addContactBtn->frame().origin, (ui::Point{85, 8}));
    EXPECT_EQ(editor->delContactBtn->frame().origin, (ui::Point{140, 8}));
    // Matched to paths by index, so 78 belongs to section 1, row 1, and 55 to the recipients row.
    const double heights[] = { 38, 38, 38, 78, 55 };
    const ui::IndexPath paths[] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 } };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(editor->tableViewHeightForRowAtIndexPath(*editor->infoTableview, paths[i]), heights[i]) << i;
}

TEST_F(StyleOneTest, StoredEditorReadsDaysAndRecipients)
{
    const struct {
        std::string extra;
        std::map<std::string, int> days;
    } cases[] = {
        { R"({"btn0":"Monday","btn4":"Friday"})", { { "btn0", 2 }, { "btn4", 6 } } },
        { R"(["btn0"])", {} },
        { "no json", {} },
        { R"({"btn9":"Monday","btn2":3})", {} },
    };
    for (const auto& c : cases) {
        auto made = Editor::initWithRemindType("例会提醒", "t", "d", "09:15", "自定义", "w", c.extra, { "1", "u", "" },
                                               { recipient("a", "甲", "2"), recipient("b", "乙", "0"),
                                                 recipient("c", "丙", "3"), recipient("d", "丁", "") });
        EXPECT_EQ(made->myDaysOfweek, c.days) << c.extra;
        // Loads the view without showing it, since the counters are checked against the days once
        // the form exists.
        made->view();
        // A counter of 1 marks a chosen day: in the first case tags 0 and 4 hold 1 and the other
        // five hold 0.
        for (int tag = 0; tag < 7; ++tag)
            EXPECT_EQ(made->counters[tag], c.days.count(Editor::kWeekdays[tag].key) ? 1 : 0) << c.extra << tag;
        ASSERT_EQ(made->myInvitedArray->size(), 4u);
        // Of the stored types "2", "0", "3" and none, only "2" stays a group; the rest are read as
        // persons.
        const int types[] = { 2, 1, 1, 1 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((*made->myInvitedArray)[std::size_t(i)]->type(), types[i]) << i;
        ASSERT_TRUE(made->startDate);
        EXPECT_EQ(*made->startDate, at(2023, 11, 15, 9, 15)) << "placed on today";
    }
}

TEST_F(StyleOneTest, TitleEditsAreJudgedByTheirPlace)
{
    openNew();
    // Only the start of the edit counts: a long paste at 0 passes, while one letter at 10 is
    // refused, and so is a deletion at 11.
    const struct {
        std::size_t location;
        std::size_t length;
        std::string replacement;
        bool accepted;
    } cases[] = {
        { 10, 0, "x", false }, { 0, 0, "一段很长很长的粘贴文字", true }, { 11, 1, "", false }, { 0, 12, "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor->textFieldShouldChangeCharactersInRangeReplacementString(
                      *editor->myTextField, { c.location, c.length }, c.replacement),
                  c.accepted)
            << c.location << "+" << c.length;
}

TEST_F(StyleOneTest, TimePanelCommitsOnlyOnDone)
{
    openNew();
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    ScreenDriver::settle();
    EXPECT_EQ(editor->myInputBgView->myButtomView()->frame(), ui::Rect(0, 275, 320, 212));
    editor->myTimePicker->spinToDate({ at(2023, 11, 15, 6, 45) });
    // The panel's title follows the wheel at once, while the row behind it waits for the
    // confirmation.
    EXPECT_EQ(editor->myInputBgView->titleLabel()->text(), "06:45");
    // Cancelling throws the picked time away, so the row still reads 08:00.
    editor->myInputBgView->leftCancel();
    ScreenDriver::settle();
    EXPECT_EQ(cell(0, 0)->myDetailTextLabel->text(), "08:00");

    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    // The wheel is on a day in 2001 to show that hour and minute are taken and the date is not.
    editor->myTimePicker->spinToDate({ at(2001, 1, 1, 6, 45) });
    editor->myInputBgView->rightBtnDone();
    ScreenDriver::settle();
    EXPECT_EQ(cell(0, 0)->myDetailTextLabel->text(), "06:45");
    EXPECT_EQ(editor->startDate, at(2023, 11, 15, 6, 45)) << "a picked time lands on today";
}

TEST_F(StyleOneTest, WeekdaysCommitThroughTheRepeatPanel)
{
    openNew();
    // Index 1 is Tuesday, stored under the key btn1. Two taps switch it on and off again, so no
    // pending day remains.
    auto& tuesday = *editor->weekdayButtons[1];
    Driver::sendControlEvent(tuesday, ui::TouchUpInside);
    Driver::sendControlEvent(tuesday, ui::TouchUpInside);
    EXPECT_TRUE(editor->tempDaysOfweek_ifsure.empty());

    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 1 }));
    // Row 2 is "自定义"; choosing it makes room for the weekday buttons and grows the panel.
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->frequencyMarkView, { 0, 2 }));
    ScreenDriver::settle();
    EXPECT_EQ(editor->myInputBgView->myButtomView()->frame(), ui::Rect(0, 130, 320, 375));
    // Cancelling keeps the committed repeat and days, but the tap itself stays in the pending map,
    // tempDaysOfweek_ifsure, and is picked up by the later confirmation.
    Driver::sendControlEvent(tuesday, ui::TouchUpInside);
    editor->myInputBgView->leftCancel();
    ScreenDriver::settle();
    EXPECT_EQ(editor->remindFrequence, "工作日");
    EXPECT_TRUE(editor->tempDaysOfweek.empty());

    // Repeated taps on "自定义" leave the list and panel where they are;
    // confirming it takes the Tuesday chosen before.
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 1 }));
    // Opens small again because the committed repeat is still "工作日".
    EXPECT_EQ(editor->frequencyMarkView->frame(), ui::Rect(0, 46, 320, 190));
    EXPECT_EQ(editor->myInputBgView->myButtomView()->frame(), ui::Rect(0, 255, 320, 225));
    // Both list and panel grow by 150 points, 190 to 340 and 225 to 375. The second round would
    // catch growth being added on each tap.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ScreenDriver::tapRow(*editor->frequencyMarkView, { 0, 2 }));
        ScreenDriver::settle();
        EXPECT_EQ(editor->frequencyMarkView->frame(), ui::Rect(0, 46, 320, 340));
        EXPECT_EQ(editor->myInputBgView->myButtomView()->frame(), ui::Rect(0, 130, 320, 375));
    }
    editor->myInputBgView->rightBtnDone();
    ScreenDriver::settle();
    EXPECT_EQ(editor->remindFrequence, "自定义");
    // Confirming copies the pending days into the committed ones.
    EXPECT_EQ(editor->tempDaysOfweek, (std::map<std::string, std::string> { { "btn1", "Tuesday" } }));
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 1 }));
    // With "自定义" committed the panel opens at full height without a tap, and its top is at 125
    // instead of 130.
    EXPECT_EQ(editor->frequencyMarkView->frame(), ui::Rect(0, 46, 320, 340));
    EXPECT_EQ(editor->myInputBgView->myButtomView()->frame(), ui::Rect(0, 125, 320, 375));
}

TEST_F(StyleOneTest, RecipientsFollowThePickerAndDeleteMode)
{
    openNew();
    // Replaces the real picker with an empty screen; the selection is then posted by hand under
    // the same notification name.
    ShortcutEditorBase::contactPickerFactory() = [](const ContactEntityList&) {
        return std::make_shared<ui::ViewController>();
    };
    Driver::sendControlEvent(*editor->addContactBtn, ui::TouchUpInside);
    ScreenDriver::settle();
    // As the picker hands its list back.
    auto picked = std::make_shared<ContactEntityList>(ContactEntityList { entity("1", "张三", 1), entity("2", "李四", 1) });
    platform::NotificationCenter::defaultCenter().post(
        "getContact", { { "invitedArray", platform::Value(std::make_shared<ContactSelectionObject>(picked)) } });
    navigation->popViewControllerAnimated(false);
    ScreenDriver::settle();
    ASSERT_EQ(editor->myInvitedArray->size(), 2u);
    // Builds the recipients row again for the new list, so that contactButtons matches the two
    // contacts before one is pressed.
    cell(2, 0);
    Driver::sendControlEvent(*editor->contactButtons[0], ui::TouchUpInside);
    EXPECT_EQ(editor->myInvitedArray->size(), 2u) << "outside delete mode nothing happens";
    // Switches delete mode on; from here a tap on a contact removes it, and index 0 is 张三.
    Driver::sendControlEvent(*editor->delContactBtn, ui::TouchUpInside);
    cell(2, 0);
    Driver::sendControlEvent(*editor->contactButtons[0], ui::TouchUpInside);
    ASSERT_EQ(editor->myInvitedArray->size(), 1u);
    EXPECT_EQ((*editor->myInvitedArray)[0]->name(), "李四");
    editor->delBtnResign();
    EXPECT_FALSE(editor->ifDelContact);
    // The factory is shared between editors and outlasts this test, so it is left returning no
    // screen at all.
    ShortcutEditorBase::contactPickerFactory() = [](const ContactEntityList&) { return nullptr; };
}

TEST_F(StyleOneTest, PausedFormRefusesEdits)
{
    openStored("0");
    ASSERT_TRUE(ScreenDriver::tapRow(*editor->infoTableview, { 0, 0 }));
    // Either outcome means that no time panel came up; the tap itself still counts as delivered.
    EXPECT_TRUE(editor->myInputBgView->hidden() || !editor->myInputBgView->myButtomView());
    EXPECT_FALSE(editor->textFieldShouldBeginEditing(*editor->myTextField));
    // One toast for the row and one for the text field.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].text, "您已暂停，不能修改");
    EXPECT_EQ(toasts[0].offset, 60);
    EXPECT_EQ(toasts[0].duration, 1.5);
    // The state bar sits at the bottom of the 460-point view: 420 + 40.
    EXPECT_EQ(editor->myStateView->frame(), ui::Rect(0, 420, 320, 40));
    EXPECT_EQ(editor->stateSwitchBtn->frame().origin, (ui::Point{60, 5}));
    EXPECT_EQ(editor->statedDelBtn->frame().origin, (ui::Point{200, 5}));
}

TEST_F(StyleOneTest, NewSaveWritesEventRowsAndRequest)
{
    openNew();
    // One person without a number and one group, to show that they are split over two request
    // fields and that a missing number does not drop the person.
    editor->myInvitedArray = ContactEntityList { entity("p1", "张三", 1, ""), entity("g1", "研发部", 2) };
    editor->remindFrequence = "自定义";
    // Wednesday is listed first on purpose: the maps sort by key, so the request still names
    // Monday before Wednesday. The names are what gets stored, the numbers are the calendar's
    // weekdays.
    editor->tempDaysOfweek = { { "btn2", "Wednesday" }, { "btn0", "Monday" } };
    editor->myDaysOfweek = { { "btn2", 4 }, { "btn0", 2 } };
    Driver::typeText(*editor->myTextField, "晨跑");
    std::vector<std::string> order;
    // Records the notice posted when the save is over, which is the signal the test waits for
    // below.
    platform::NotificationCenter::defaultCenter().addObserver(this, "SegmentRightBtnClick",
                                                              [&](const platform::Notification&) {
                                                                  order.push_back("posted");
                                                              });
    // Pressed here instead of through save(), because the disabled button and the loading view can
    // be seen only before the loop runs.
    Driver::sendControlEvent(*editor->navigationRightButton, ui::TouchUpInside);
    EXPECT_FALSE(editor->navigationRightButton->isEnabled());
    EXPECT_TRUE(editor->loadingview);
    ASSERT_TRUE(requestsSettled(1, 0));
    ASSERT_TRUE(platform::RunLoop::main().runVirtualUntil([&] { return !order.empty(); }, 20));
    // The observer refers to the local order, so it must be gone before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_TRUE(editor->navigationRightButton->isEnabled());
    EXPECT_FALSE(editor->loadingview);
    EXPECT_NE(navigation->topViewController(), editor.get()) << "popped";

    const auto saved = events();
    // 2023-11-15 is a Wednesday, one of the two chosen days, so just one occurrence falls within
    // today.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, "晨跑");
    EXPECT_EQ(saved[0].startDate, at(2023, 11, 15, 8, 0));
    EXPECT_EQ(saved[0].alarmOffsets, std::vector<double> { -60 });

    const auto request = server.lastRequestTo(kAddPath);
    ASSERT_TRUE(request);
    const std::string uuid = request->fieldValue("shortcut_uuid");
    // 36 characters is the usual written length of a uuid, 32 digits and 4 hyphens; its letters
    // are in upper case.
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_TRUE(std::none_of(uuid.begin(), uuid.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << uuid;
    EXPECT_EQ(request->fieldValue("repeat_condition"), "星期一,星期三");
    // Request and row differ on purpose in this check: the server gets -1 and an empty extra_info,
    // while the row below keeps 0 and the chosen days.
    EXPECT_EQ(request->fieldValue("repeat_count"), "-1");
    EXPECT_EQ(request->fieldValue("remind_time"), Utility::getIntervalDate(at(2023, 11, 15, 8, 0)));
    EXPECT_EQ(request->fieldValue("extra_info"), "");
    // Title, repeat and time joined by commas.
    EXPECT_EQ(request->fieldValue("word"), "晨跑,自定义,08:00");
    Json::Value people;
    Json::Value groups;
    ASSERT_TRUE(logic::parseJson(request->fieldValue("contacts_person"), people));
    ASSERT_TRUE(logic::parseJson(request->fieldValue("contacts_group"), groups));
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0]["main_phone"].asString(), "");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["group_uuid"].asString(), "g1");

    // The row is there before the server answers; its id turns into 777 once the answer to the add
    // has been handled, so the test waits for that.
    ASSERT_TRUE(platform::RunLoop::main().runVirtualUntil(
        [&] { return ShortcutDataHandle::getShortcutWithShortcut_uuid(uuid).front().at("shortcut_id").string() == "777"; },
        20));
    const auto row = ShortcutDataHandle::getShortcutWithShortcut_uuid(uuid).front();
    EXPECT_EQ(row.at("remind_status").string(), "1");
    EXPECT_EQ(row.at("repeat_count").string(), "0");
    EXPECT_EQ(row.at("remind_time").string(), "2023-11-15 08:00");
    EXPECT_EQ(row.at("repeat_condition").string(), "自定义");
    // Compares the parsed days and not the text, so the spacing or order of the stored JSON does
    // not matter.
    EXPECT_EQ(Editor::parseDays(row.at("extra_info").string()),
              (std::map<std::string, std::string> { { "btn0", "Monday" }, { "btn2", "Wednesday" } }));
    EXPECT_EQ(ShortcutDataHandle::getShortcutInviteMembersWithShortcut_uuid(uuid).size(), 2u);
}

TEST_F(StyleOneTest, StoredSavesKeepTheServerCopyInStep)
{
    // Running and unchanged: no request, the new row keeps the server id.
    openStored("1");
    save();
    EXPECT_EQ(server.requestCount(), 0u);
    auto rows = ShortcutDataHandle::getShortcutList();
    // Saving replaced the old row instead of adding a second one, and the new one has a new uuid.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].at("shortcut_uuid").string(), "old-uuid");
    EXPECT_EQ(rows[0].at("shortcut_id").string(), "900");

    // Paused and changed: the server copy goes, the row keeps its uuid.
    ShortcutDataHandle::removeAll();
    openStored("0", "900", "", "早起");
    // Both are set because assigning the field's text does not go through the typing that would
    // update the title.
    editor->remindTitle = "晚起";
    editor->myTextField->setText("晚起");
    save();
    ASSERT_TRUE(requestsSettled(0, 1));
    rows = ShortcutDataHandle::getShortcutWithShortcut_uuid("old-uuid");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("remind_status").string(), "0");
    // An empty id records that the server has no copy, which is what makes a later resume send an
    // add.
    EXPECT_EQ(rows[0].at("shortcut_id").string(), "");

    // Resumed unchanged: without a server copy the add goes out.
    ShortcutDataHandle::removeAll();
    openStored("0", "");
    editor->stateBtnClick();
    EXPECT_EQ(editor->stateBtnstate, "1");
    save();
    // The server's counts run on through the test, so the one delete is already there from the
    // paused save; the add is the new request.
    ASSERT_TRUE(requestsSettled(1, 1));
}

TEST_F(StyleOneTest, ARunningUnchangedSaveSendsNothingWhateverItsDays)
{
    // With and without weekdays, since the stored days must not make an untouched reminder look
    // changed.
    for (const char* extra : { "", R"({"btn0":"Monday","btn4":"Friday"})" }) {
        SCOPED_TRACE(extra);
        ShortcutDataHandle::removeAll();
        // Starts the counts at zero for each round.
        server.clearRecords();
        openStored("1", "900", extra);
        save();
        // Whatever the save handed to the main loop has run, and every
        // command that went out has ended: none was sent.
        platform::RunLoop::main().runVirtualUntil([] { return false; }, 1);
        ASSERT_TRUE(requestsSettled(0, 0));
        EXPECT_EQ(server.hits("POST", kAddPath), 0);
        EXPECT_EQ(server.hits("GET", kDelPath), 0);
        EXPECT_EQ(server.requestCount(), 0u);
        const auto rows = ShortcutDataHandle::getShortcutList();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("shortcut_id").string(), "900");
    }
}

TEST_F(StyleOneTest, SwitchAndDelete)
{
    openStored("1");
    // The field and remindTitle are changed together, as typing would do; while they differ from
    // the stored title the switch refuses and asks for a save first.
    editor->myTextField->setText("改了");
    editor->remindTitle = "改了";
    editor->stateBtnClick();
    EXPECT_EQ(editor->stateBtnstate, "1");
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text, "您已修改,请先保存");
    // Only remindTitle goes back, the field still shows the new text, and the switch works again:
    // the check for changes goes by remindTitle.
    editor->remindTitle = "早起";
    editor->stateBtnClick();
    EXPECT_EQ(editor->stateBtnstate, "0");

    Driver::sendControlEvent(*editor->statedDelBtn, ui::TouchUpInside);
    // Button 1 confirms the delete; button 0 is the one that TearDown uses to dismiss alerts.
    ASSERT_TRUE(ScreenDriver::pressAlertButton(1));
    ASSERT_TRUE(requestsSettled(0, 1));
    EXPECT_TRUE(ShortcutDataHandle::getShortcutWithShortcut_uuid("old-uuid").empty());
    EXPECT_NE(navigation->topViewController(), editor.get());
}

TEST_F(StyleOneTest, RunningChangedSendsTheDeleteBeforeTheAdd)
{
    openStored("1");
    // As typing leaves it once the field ends editing.
    editor->myTextField->setText("晚起");
    editor->remindTitle = "晚起";
    save();
    ASSERT_TRUE(requestsSettled(1, 1));
    std::vector<std::string> paths;
    for (const auto& request : server.requests())
        paths.push_back(request.path);
    // Compares the whole list, so the order is checked and a repeated or extra request would fail
    // as well.
    EXPECT_EQ(paths, (std::vector<std::string> { kDelPath, kAddPath }));
    EXPECT_EQ(server.lastRequestTo(kDelPath)->fieldValue("shortcut_id"), "900");
    // The changed reminder goes up under a new uuid, so the delete of 900 and the add do not
    // concern the same record.
    EXPECT_NE(server.lastRequestTo(kAddPath)->fieldValue("shortcut_uuid"), "old-uuid");
    EXPECT_TRUE(ShortcutDataHandle::getShortcutWithShortcut_uuid("old-uuid").empty());
}

TEST_F(StyleOneTest, RefusedCalendarStillStoresAndSends)
{
    // The status is shared by the whole process; TearDown sets it back to authorized.
    platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Denied);
    openNew();
    save();
    const auto alerts = ui::AlertView::visibleAlerts();
    // The alert stays up while the save goes on, so storing and sending do not wait for the user
    // to answer it.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "您未授权Corvela访问您的日历，请到设置-隐私中进行设置");
    ASSERT_TRUE(requestsSettled(1, 0));
    const auto rows = ShortcutDataHandle::getShortcutList();
    ASSERT_EQ(rows.size(), 1u);
    // Without access no event was made, and the empty identifier says so in the row.
    EXPECT_EQ(rows[0].at("shortcut_eventIdentifier").string(), "");
    EXPECT_EQ(rows[0].at("title").string(), "起床闹钟") << "the template's title stands in";
}

} // namespace
} // namespace remindscreens
