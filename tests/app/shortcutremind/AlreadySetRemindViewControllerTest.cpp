/*
 * Drives the list of stored reminders as a user would: reminders are stored, the list is opened
 * from the root screen, and rows are pulled, swiped or selected. Results are read from the table,
 * the local store, the test server's requests and the recorded editors. Reminders must be stored
 * before openList() or followed by refreshData(), and a further page arrives only when the test
 * advances the run loop. Pages hold twenty rows, the oldest reminders first, with the newest on
 * top within a page; the expected titles follow from that.
 */
#include "tests/app/shortcutremind/ReminderScreensFixture.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/AlreadySetTableCell.h"
#include "platform/core/Clock.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/ImageView.h"

namespace remindscreens {
namespace {

using proceedingtables::wednesday;

// Adds to the shared fixture the steps for opening and pulling the list, and the checks on how its
// rows are drawn.
class AlreadySetListTest : public ReminderScreensTest {
protected:
    void openList()
    {
        showRoot();
        ui::Driver::tapView(*root->SegmentRightBtn);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_NE(root->arController, nullptr);
    }

    // The image view may exist without being on screen, so its parent is checked as well.
    bool emptyImageShown() { return list().image_View && list().image_View->superview() == list().view().get(); }

    // Pulls the last row 100 points above the table's bottom edge and lets
    // go; the inset borrowed for it stands in for the bounce past the end.
    void pullUp()
    {
        table().setContentInset({ 0, 0, 200, 0 });
        // With content 1000 high in a table 400 high the target offset is 700, 100 past the normal
        // end of 600. The drag covers what is missing from the current offset.
        const double target = table().contentSize().height + 100 - table().frame().height();
        ui::ScreenDriver::dragTable(table(), target - table().contentOffset().y);
    }

    AlreadySetTableCell& cellAt(int row)
    {
        // Going back to the top first gives each call the same visible rows, whatever was scrolled
        // before.
        ui::ScreenDriver::scrollTable(table(), 0);
        auto* cell = dynamic_cast<AlreadySetTableCell*>(table().cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }

    static bool shows(const ui::ImageView& view, const char* picture)
    {
        // Without the first check, a view with no image would match a picture name that yields no
        // image either.
        return view.image() && view.image() == SkinManager::getImageWithName(picture);
    }

    static std::string weekday(double date) { return platform::text::formatDate(date, "E"); }

    static std::string minutesFromNow(int minutes)
    {
        // The clock counts seconds. It stands at 10:00 on 2023-11-15 in these tests, so -1 gives
        // "2023-11-15 09:59".
        return Utility::stringFromDateFormat(platform::Clock::now() + minutes * 60, "yyyy-MM-dd HH:mm");
    }
};

TEST_F(AlreadySetListTest, EmptyImageAndFooterFollowTheRowsHeld)
{
    // Five and six rows mark the border for the pull-up footer: it appears with the sixth.
    const struct {
        int rows;
        bool footer;
    } cases[] = { { 0, false }, { 5, false }, { 6, true } };
    for (const auto& c : cases) {
        // The stored reminders outlive the list of the previous case, so they are removed before
        // the next count is stored.
        ShortcutDataHandle::removeAll();
        storeMany(c.rows);
        openList();
        EXPECT_EQ(table().numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(emptyImageShown(), c.rows == 0) << c.rows;
        EXPECT_EQ(list().aEGOPullRefreshTableHeaderView != nullptr, c.footer) << c.rows;
        if (c.rows == 0) {
            const ui::Rect frame = list().image_View->frame();
            EXPECT_EQ(frame, ui::Rect(50, 185.5, 220, 16));
        }
    }
}

TEST_F(AlreadySetListTest, PullUpsLoadTwentyMoreHalfASecondAfterRelease)
{
    storeMany(70);
    openList();
    ASSERT_EQ(list().shortEventArray.size(), 20u);
    // Page one holds the 20 oldest, newest on top.
    EXPECT_EQ(shownTitles().front(), "r19");
    EXPECT_EQ(shownTitles().back(), "r0");
    // 70 rows make pages of 20, 20, 20 and 10. The fourth pull finds nothing more, yet it passes
    // through the same reloading state and leaves the count at 70.
    for (std::size_t expected : { 40u, 60u, 70u, 70u }) {
        const std::size_t before = list().shortEventArray.size();
        pullUp();
        EXPECT_TRUE(list().reloading);
        // 0.49 seconds falls just short of the half second and 0.51 in all just past it, so the
        // two checks enclose the delay.
        loop().advance(0.49);
        EXPECT_EQ(list().shortEventArray.size(), before);
        loop().advance(0.02);
        EXPECT_FALSE(list().reloading);
        EXPECT_EQ(list().shortEventArray.size(), expected);
        EXPECT_EQ(table().numberOfRowsInSection(0), int(expected));
    }
    ASSERT_EQ(shownTitles().size(), 70u);
    // Later pages are added below the earlier ones: index 20 starts page two with r39, and the
    // last page runs from r69 down to r60.
    EXPECT_EQ(shownTitles()[20], "r39");
    EXPECT_EQ(shownTitles().back(), "r60");
}

TEST_F(AlreadySetListTest, PageDueAfterTheListIsGoneDoesNothing)
{
    storeMany(30);
    openList();
    pullUp();
    ASSERT_TRUE(list().reloading);
    // The weak pointer confirms that the list is destroyed while its page is still due. Window,
    // navigation and root must all let go first; with the list still alive, the time passing below
    // would test nothing.
    std::weak_ptr<AlreadySetRemindViewController> watch = root->arController;
    ui::ViewController::setRootViewController(*window, nullptr);
    navigation.reset();
    root.reset();
    loop().poll();
    ASSERT_TRUE(watch.expired());
    // The delayed page falls due here. There is no value left to compare, so getting past this
    // line is the result.
    loop().advance(1);
}

TEST_F(AlreadySetListTest, RowsAreDrawnByTheirType)
{
    // One minute is enough for a meeting without repeat to expire and turn grey. The paused
    // reminder at 09:00 lies in the past as well, but it repeats on workdays and keeps its normal
    // colour.
    store("meeting past", "会议提醒", minutesFromNow(-1), "", "不重复");
    store("meeting ahead", "会议提醒", minutesFromNow(60 * 24), "", "不重复");
    store("birthday", "生日提醒", "2023-12-24 09:05", "", "每年");
    store("report", "工作汇报", "2023-11-15 17:30");
    store("paused", "例会提醒", "2023-11-15 09:00");
    ShortcutDataHandle::setRemindStatusWithShortcut_uuid("0", "paused");
    store("foreign", "喝水提醒", "2023-11-15 10:30", "", "每天");
    openList();
    // The latest stored comes first, so this is the order of the store() calls reversed.
    ASSERT_EQ(shownTitles(),
              (std::vector<std::string> { "foreign", "paused", "report", "birthday", "meeting ahead", "meeting past" }));
    const struct {
        int row;
        const char* icon;
        std::string detail;
        bool grey;
        bool paused;
    } cases[] = {
        { 0, "remind_already_clock.png", "每天 10:30", false, false },
        { 1, "remind_already_metting02.png", "工作日 09:00", false, true },
        { 2, "remind_already_report.png", "工作日 17:30", false, false },
        { 3, "remind_already_birthday.png", "每年 12月24日 09:05", false, false },
        // The weekday's short name follows the device's locale.
        { 4, "remind_already_metting.png", "11月16日," + weekday(wednesday() + 86400) + " 10:00", false, false },
        { 5, "remind_expired_metting.png", "11月15日," + weekday(wednesday()) + " 09:59", true, false },
    };
    for (const auto& c : cases) {
        AlreadySetTableCell& cell = cellAt(c.row);
        EXPECT_TRUE(shows(*cell.myImageView, c.icon)) << c.row;
        EXPECT_EQ(cell.myDetailTextLabel->text(), c.detail) << c.row;
        EXPECT_EQ(cell.myTextLabel->textColor(), c.grey ? ui::Color(0.6, 0.6, 0.6) : ui::Color(0.2, 0.2, 0.2)) << c.row;
        EXPECT_EQ(shows(*cell.myAcceView, "remind_icon_closed_down.png"), c.paused) << c.row;
    }
}

TEST_F(AlreadySetListTest, SwipeDeleteRemovesEventRowAndServerCopy)
{
    const std::string eventId
        = ShortcutHandle::shareShortcutHandle()
              ->addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
                  "周报", std::nullopt, wednesday() + 3600, wednesday() + 7200, false, "", "不重复", {}, "");
    ASSERT_FALSE(eventId.empty());
    store("with id", "工作汇报", "2023-11-15 17:30", eventId);
    // This row has a server id and a real calendar event. The next has no server id, and its event
    // id matches no event, so its deletion must cope with a lookup that finds nothing.
    ShortcutDataHandle::setShortcut_idWithShortcut_uuid("77", "with id");
    store("no id", "工作汇报", "2023-11-15 18:30", "no-such-event");
    openList();
    ASSERT_EQ(shownTitles(), (std::vector<std::string> { "no id", "with id" }));

    const struct {
        const char* title;
        const char* serverId;
    } cases[] = { { "with id", "77" }, { "no id", "" } };
    for (const auto& c : cases) {
        const std::vector<std::string> titles = shownTitles();
        // The row is looked up by title each time, because deleting one row moves the others.
        const int row = int(std::find(titles.begin(), titles.end(), c.title) - titles.begin());
        // The request may arrive after the swipe has returned, so the count is taken first and a
        // higher one awaited. A reminder without a server id still sends the request, with an
        // empty shortcut_id.
        const int before = server.hits("GET", "/shortcut/del.json");
        ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table(), ui::IndexPath::forRow(row, 0))) << c.title;
        EXPECT_FALSE(ShortcutDataHandle::isExistShortcut_uuid(c.title));
        ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/shortcut/del.json") > before; }));
        EXPECT_EQ(server.lastRequestTo("/shortcut/del.json")->queryValue("shortcut_id"),
                  std::optional<std::string>(c.serverId));
    }
    EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(eventId).has_value());
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_TRUE(emptyImageShown());
}

TEST_F(AlreadySetListTest, DeletingAtFortyRowsGoesBackToPageOne)
{
    storeMany(50);
    openList();
    pullUp();
    loop().advance(0.5);
    ASSERT_EQ(list().shortEventArray.size(), 40u);
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table(), ui::IndexPath::forRow(0, 0)));
    // Row 0 was r19, the top of page one. The list starts over with the 20 oldest that remain, r0
    // to r18 and r20, which puts r20 on top.
    EXPECT_EQ(list().shortEventArray.size(), 20u);
    EXPECT_EQ(table().numberOfRowsInSection(0), 20);
    EXPECT_EQ(shownTitles().front(), "r20");
    EXPECT_EQ(shownTitles().back(), "r0");
}

TEST_F(AlreadySetListTest, OpeningARowHandsTheEditorTheReminder)
{
    recordEditors();
    ShortcutDataHandle::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
        "12", "report", "13900000001", "李四", 1, 1);
    store("report", "工作汇报", "2023-11-15 17:30");
    ShortcutDataHandle::setShortcut_idWithShortcut_uuid("12", "report");
    ShortcutDataHandle::shortcut_eventIdentifierWithShortcut_uuid("ev-1", "report");
    ShortcutDataHandle::setRemindStatusWithShortcut_uuid("0", "report");
    store("meeting", "会议提醒", minutesFromNow(90), "", "不重复");
    store("birthday", "生日提醒", "2023-12-24 09:05", "", "每年");
    openList();
    ASSERT_EQ(shownTitles(), (std::vector<std::string> { "birthday", "meeting", "report" }));

    // The report opens style one with the bare time 17:30, the other two open style two with the
    // full date. ids holds server id, uuid and event id, empty where none was set. The state is
    // "1" unless it was set to "0", as for the report.
    const struct {
        int row;
        std::vector<std::string> arguments;
        std::vector<std::string> ids;
        const char* state;
        std::vector<std::string> recipients;
    } cases[] = {
        { 2, { kStyleOne, "工作汇报", "report", "备注", "17:30", "工作日", "同事", "" }, { "12", "report", "ev-1" }, "0",
          { "李四" } },
        { 1, { kStyleTwo, "会议提醒", "meeting", "备注", minutesFromNow(90), "不重复", "同事", "" },
          { "", "meeting", "" }, "1", {} },
        { 0, { kStyleTwo, "生日提醒", "birthday", "备注", "2023-12-24 09:05", "每年", "同事", "" },
          { "", "birthday", "" }, "1", {} },
    };
    for (const auto& c : cases) {
        // Editors recorded for the previous row are dropped, so made[0] belongs to this one.
        made.clear();
        ui::ScreenDriver::selectRow(table(), ui::IndexPath::forRow(c.row, 0));
        ui::ScreenDriver::settle();
        ASSERT_EQ(made.size(), 1u) << c.row;
        RecordingEditor& editor = *made[0];
        EXPECT_EQ(editor.arguments, c.arguments);
        EXPECT_EQ(editor.ids, c.ids);
        std::vector<std::string> recipients;
        for (const platform::Dictionary& contact : editor.contacts)
            recipients.push_back(contact.at("user_name").string());
        EXPECT_EQ(recipients, c.recipients);
        EXPECT_EQ(editor.pageType, "update");
        EXPECT_EQ(editor.stateBtnstate, c.state);
        EXPECT_TRUE(editor.stateViewAdded);
        EXPECT_EQ(editor.alreadyController.lock(), root->arController);
        EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).back(), &editor);
        EXPECT_FALSE(table().indexPathForSelectedRow().has_value());
        // The editor covers the list and has to go before the next row is selected.
        popCover();
    }
}

TEST_F(AlreadySetListTest, RowsWithoutAnEditorOnlyClearTheSelection)
{
    recordEditors();
    store("past meeting", "会议提醒", minutesFromNow(-1), "", "不重复");
    store("foreign", "喝水提醒", "2023-11-15 10:30");
    openList();
    // Neither an expired meeting nor a type without an editor may push a screen: the stack keeps
    // its single entry.
    for (int row : { 0, 1 }) {
        ui::ScreenDriver::selectRow(table(), ui::IndexPath::forRow(row, 0));
        ui::ScreenDriver::settle();
        EXPECT_TRUE(made.empty()) << row;
        EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).size(), 1u);
        EXPECT_FALSE(table().indexPathForSelectedRow().has_value());
    }
    // With no editor registered a stored reminder opens nothing either.
    AlreadySetRemindViewController::unregisterEditor(kStyleOne);
    store("report", "工作汇报", "2023-11-15 17:30");
    // The open list does not pick up a newly stored reminder by itself; after the refresh it is
    // row 0.
    list().refreshData();
    ui::ScreenDriver::selectRow(table(), ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(made.empty());
}

TEST_F(AlreadySetListTest, StaleIndexPathsTouchNothing)
{
    storeMany(2);
    openList();
    // The table's callbacks are called directly, since gestures reach only rows that exist. Row 5
    // of 2 and row -1 must neither delete anything nor send a request.
    list().tableViewCommitEditingStyleForRowAtIndexPath(table(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath::forRow(5, 0));
    list().tableViewDidSelectRowAtIndexPath(table(), ui::IndexPath::forRow(-1, 0));
    EXPECT_EQ(shownTitles().size(), 2u);
    EXPECT_EQ(server.hits("GET", "/shortcut/del.json"), 0);
}

} // namespace
} // namespace remindscreens
