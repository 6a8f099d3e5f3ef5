// The conversation's answers to its cells' buttons: action items answered and
// closed for good, failed messages resent to the loopback server, the voice
// toggle, gifts and pictures, and invitations closed when they are settled.

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantShowTableViewCell.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/RootViewController.h"
#include "app/shell/SelectedContactsOwner.h"
#include "app/widgets/SignUpHooks.h"
#include "app/widgets/CustomTabBarController.h"
#include "platform/device/AudioPlayer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/app/assistant/TailBarFixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using tailbar_test::Session;
using tailbar_test::TailBarTest;

// Presses the buttons of conversation cells and checks that the row in memory, the stored record
// and the requests at the loopback server agree. Tests usually store items first and then open the
// screen, and they find rows again by client message id, because positions depend on the list.
// Some tests push the conversation over a picker screen, which lets them see pops and the calls
// made to the screen below. The sign-up tests add a tab bar through a hook to check tab selection
// and the unread badge.
constexpr const char* kReadPath = "/shortcut/read.json";
constexpr const char* kConfirmPath = "/shortcut/confirm_accept.json";
constexpr const char* kGiftPath = "/gift/use.json";
constexpr const char* kOk = R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":""}})";
// The outer code is 0 here as well; only the result_code inside zumet tells a refusal from a
// success.
constexpr const char* kRefused = R"({"code":0,"msg":"","zumet":{"result_code":1,"desc":"拒收"}})";

// The screen below the conversation that keeps the chosen people.
class RecordingPicker : public RootViewController, public SelectedContactsOwner {
public:
    // Counts the calls and clears nothing, so a test can tell one notice from two and from none.
    void decreaseSelectedContacts() override { ++cleared; }
    int cleared { 0 };
};

// Shared ground for the cell tests. The helpers fall into three groups: those that write rows,
// those that read them back from the store or the screen, and those that open a screen and press a
// button in it.
class ItemActionsTest : public TailBarTest {
public:
    // The base fixture comes first, since the routes are added to its server. By default each
    // shortcut or gift request succeeds, whatever its method; a test that wants a refusal scripts
    // it for itself.
    void SetUp() override
    {
        TailBarTest::SetUp();
        server.route("*", kReadPath, testserver::Response::json(kOk));
        server.route("*", kConfirmPath, testserver::Response::json(kOk));
        server.route("*", kGiftPath, testserver::Response::json(kOk));
        ProceedingDataHandle::createProceedingTable();
        ProceedingDataHandle::createProceedingMemberTable();
    }

    void TearDown() override
    {
        // Puts the shared reminder adapter back to its initial state while the rest of the fixture
        // is still up, so that no test inherits it from the one before.
        ShortcutRemindAdapter::resetForTesting();
        TailBarTest::TearDown();
    }

    // The id also goes into the row's two text keys, "uuid-42" and "m-42" for 42, which keeps rows
    // apart. A fresh event reads back an accept value of 0, and the tests take that as untouched.
    static void addEvent(int id)
    {
        ProceedingDataHandle::insertWithID(id, "uuid-" + std::to_string(id), "事件", "会议室", "1", "不重复", 0, 0,
                                           "2023-11-20 09:00", "2023-11-20 10:00", "", "", "", 0,
                                           "m-" + std::to_string(id), 0, 0, 0, "");
    }

    // Stores an assistant's item of `kind`; answers its client id.
    std::string storeTyped(int kind, const std::string& text, const std::string& extra = {})
    {
        // The kind is written twice, as the item's type and as its filesize. Closing an item has
        // to turn both back into text.
        auto item = AssistantSessionItem::initWithType(text, *chief, kind);
        item->setFilesize(kind);
        item->setAct_extra(extra);
        SessionDataHandle::insertWithID(*item);
        return item->client_mess_id();
    }

    // Stores an own message of `kind` whose send failed.
    std::shared_ptr<AssistantSessionItem> storeFailed(int kind, const std::string& textOrFile)
    {
        std::shared_ptr<AssistantSessionItem> item;
        // A voice message takes the text as its file name inside the audio folder, while the other
        // kinds begin as a text item.
        if (kind == AssistantSessionItem::kAudioKind)
            item = AssistantSessionItem::initSendAudioItem(textOrFile, std::nullopt, *chief);
        else
            item = AssistantSessionItem::initTextSendItem(textOrFile, std::nullopt, *chief);
        // There is no initializer for a gift in use here: a text item is turned into one by
        // setting type and filesize and by putting the gift code into the filename.
        if (kind == AssistantSessionItem::kGiftKind) {
            item->setCellType(kind);
            item->setFilesize(kind);
            item->setFilename(textOrFile);
        }
        // Set before the insert, because the screen reads the flag from the stored row. 0 means
        // failed and brings up the mark; 1 means sent or being sent.
        item->setSuccese(0);
        SessionDataHandle::insertWithID(*item);
        return item;
    }

    // The stored row with `clientId`.
    static std::shared_ptr<AssistantSessionItem> stored(const std::string& clientId)
    {
        // Reads the database again each time and looks through the last 50 records of assistant 7,
        // so it shows what a reopened screen would find and not what the open one holds in memory.
        for (const auto& item : SessionDataHandle::getTheLastNumRecordByUa_id(50, 7))
            if (item->client_mess_id() == clientId)
                return item;
        ADD_FAILURE() << "no stored row " << clientId;
        // An empty item lets the caller's remaining checks run and fail in the ordinary way.
        return std::make_shared<AssistantSessionItem>();
    }

    // The row is valid only for the list as it stands now; tests look it up again after reopening
    // the screen or adding items. A missing id is reported as a failure and answers row 0.
    static int rowOfClient(const Session& screen, const std::string& clientId)
    {
        for (std::size_t row = 0; row < screen.m_sessionDataArray().size(); ++row)
            if (rowItem(screen, row)->client_mess_id() == clientId)
                return static_cast<int>(row);
        ADD_FAILURE() << "no row " << clientId;
        return 0;
    }

    static AssistantShowTableViewCell& cell(Session& screen, int row)
    {
        // Lays the table out first, so that a reload that is still pending has taken effect and
        // the cell returned shows the current item. After a press that closes an item the tests
        // ask for the cell again, since the row has been redrawn.
        screen.m_middelTableView()->layoutIfNeeded();
        auto* found = dynamic_cast<AssistantShowTableViewCell*>(
            screen.m_middelTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        EXPECT_TRUE(found) << row;
        return *found;
    }

    // Presses button `which` (0, 1 or 3) of the row with `clientId`.
    void press(Session& screen, const std::string& clientId, int which)
    {
        // 0 and 1 are the cell's two action buttons, and 3 is the mark of a failed message. The
        // numbers match those the screen's own click handler receives.
        AssistantShowTableViewCell& pressed = cell(screen, rowOfClient(screen, clientId));
        const std::shared_ptr<ui::Button>& button =
            which == 0 ? pressed.m_cellButton1 : which == 1 ? pressed.m_cellButton2 : pressed.m_unsucceseBtn;
        // Ends only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(button);
        ui::Driver::sendControlEvent(*button, ui::TouchUpInside);
    }

    // The conversation pushed over a recording picker.
    std::pair<std::shared_ptr<RecordingPicker>, std::shared_ptr<Session>> openOverPicker(
        std::shared_ptr<Session> screen = nullptr)
    {
        // The picker is the root screen, so popping the conversation has somewhere to return to
        // and the picker is the controller before it.
        auto picker = std::make_shared<RecordingPicker>();
        show(picker);
        if (!screen)
            screen = Session::initWithAssistantData(rowOf("7"));
        navigation->pushViewController(screen, false);
        // Runs what the push has queued, so the caller gets a screen that is already in place.
        loop().poll();
        // The caller's copies keep both screens alive, which matters to the test that checks
        // whether the conversation is freed.
        return { picker, screen };
    }

    // Filters both shortcut paths in one pass and so keeps the order of arrival, which the
    // reminder test compares.
    std::vector<testserver::Request> shortcutRequests() const
    {
        std::vector<testserver::Request> found;
        for (const auto& request : server.requests())
            if (request.path == kReadPath || request.path == kConfirmPath)
                found.push_back(request);
        return found;
    }

    // A button that was never made counts as not shown, so the same check serves plain text cells
    // and cells with hidden buttons.
    static bool buttonShown(const std::shared_ptr<ui::Button>& button) { return button && !button->isHidden(); }
};

// One press and its expected result. `extra` is the text that should hold the event's id, and
// `suffix` is what the press adds to the message.
struct ClosingCase {
    const char* name;
    int kind;
    std::string extra;
    int button;
    const char* suffix;
    int acceptOf42; // after the press; -1: the row is gone
};

TEST_F(ItemActionsTest, ActionItemsAreAnsweredAndClosedForGood)
{
    // Only a to-do whose extra is entirely a positive number may touch an event. A lenient
    // conversion would read "42x" as 42 and "x" as 0, so refusing them would delete event 42 or
    // event 0. In those cases the item is still answered and closed, but both events stay.
    // Refusing a valid to-do removes its event, while accepting it sets accept to 1.
    const std::vector<ClosingCase> cases {
        { "to-do accepted", 9996, "42", 0, "(已接收)", 1 },
        { "to-do refused", 9996, "42", 1, "(已拒绝)", -1 },
        { "to-do without id", 9996, "", 0, "(已接收)", 0 },
        { "to-do with letters", 9996, "x", 1, "(已拒绝)", 0 },
        { "to-do with trailing letters", 9996, "42x", 1, "(已拒绝)", 0 },
        { "to-do with negative id", 9996, "-42", 0, "(已接收)", 0 },
        { "set as SMS", 9993, "", 0, "(已设置为短信)", 0 },
        { "SMS cancelled", 9993, "", 1, "(已取消)", 0 },
        { "reminder taken", 9995, "", 0, "(已接收)", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case, because a refused to-do deletes its event and the
        // next case needs it back.
        SessionDataHandle::removeAllRecords();
        ProceedingDataHandle::removeAll();
        addEvent(42);
        addEvent(0); // an event row without a server id must survive bad ids
        const std::string id = storeTyped(c.kind, "会议通知", c.extra);
        auto screen = open();
        const int row = rowOfClient(*screen, id);
        ASSERT_TRUE(buttonShown(cell(*screen, row).m_cellButton1));

        press(*screen, id, c.button);

        // Taken from the screen's own list; the next lines compare the same text and type with the
        // stored row, since the two are updated separately.
        const auto shown = rowItem(*screen, row);
        EXPECT_EQ(shown->cellType(), AssistantSessionItem::kTextKind);
        EXPECT_EQ(shown->tmessage(), std::string("会议通知") + c.suffix);
        EXPECT_EQ(stored(id)->tmessage(), std::string("会议通知") + c.suffix);
        EXPECT_EQ(stored(id)->cellType(), AssistantSessionItem::kTextKind);
        // The row was redrawn as plain text.
        EXPECT_FALSE(buttonShown(cell(*screen, row).m_cellButton1));
        // The screen remembers the row that was pressed last, and the voice toggle depends on
        // this.
        EXPECT_EQ(screen->m_cellIndexPath, ui::IndexPath::forRow(row, 0));
        if (c.acceptOf42 < 0) {
            EXPECT_FALSE(ProceedingDataHandle::isExistProceedingWithEvent_id(42));
        } else {
            EXPECT_TRUE(ProceedingDataHandle::isExistProceedingWithEvent_id(42));
            EXPECT_EQ(ProceedingDataHandle::getAcceptwithEvent_id(42), c.acceptOf42);
        }
        // Checked in every case, also in those with a valid id, where event 0 must be left alone
        // just the same.
        EXPECT_TRUE(ProceedingDataHandle::isExistProceedingWithEvent_id(0));
        EXPECT_EQ(ProceedingDataHandle::getAcceptwithEvent_id(0), 0);

        // Reopened, the closed item is plain text without buttons.
        auto again = open();
        // The row is looked up again, as this screen has built its list from the store.
        const int reopened = rowOfClient(*again, id);
        EXPECT_EQ(rowItem(*again, reopened)->cellType(), AssistantSessionItem::kTextKind);
        EXPECT_FALSE(buttonShown(cell(*again, reopened).m_cellButton1));
        EXPECT_FALSE(buttonShown(cell(*again, reopened).m_cellButton2));
    }
}

TEST_F(ItemActionsTest, QuickReminderAnswersReachTheServerForTheirId)
{
    struct Case {
        int button;
        // An empty accept means that the value is not compared, because the read request is
        // checked by path and id alone.
        std::vector<std::pair<std::string, std::string>> expected; // path, accept
        const char* suffix;
    };
    // Accepting first reports the reminder as read and then confirms it with 1. Refusing sends the
    // confirmation alone, with 0.
    const std::vector<Case> cases {
        { 0, { { kReadPath, "" }, { kConfirmPath, "1" } }, "(已接收)" },
        { 1, { { kConfirmPath, "0" } }, "(已拒绝)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SessionDataHandle::removeAllRecords();
        // The hit counts add up over a test, so without this the second case would find the first
        // one's confirmation and stop waiting too early.
        server.clearRecords();
        const std::string id = storeTyped(9998, "快速提醒", "77");
        auto screen = open();
        press(*screen, id, c.button);
        EXPECT_EQ(stored(id)->tmessage(), std::string("快速提醒") + c.suffix);
        EXPECT_EQ(stored(id)->cellType(), AssistantSessionItem::kTextKind);
        // The confirmation is the last request in both cases. The settle after it gives an
        // unexpected extra request time to arrive before the number is compared.
        ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", kConfirmPath) == 1; }));
        settle();
        const auto sent = shortcutRequests();
        ASSERT_EQ(sent.size(), c.expected.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].path, c.expected[i].first);
            // 77 is the extra text the item was stored with, so the id has travelled from the row
            // into the query unchanged.
            EXPECT_EQ(sent[i].queryValue("shortcut_id"), "77");
            if (!c.expected[i].second.empty()) {
                EXPECT_EQ(sent[i].queryValue("accept"), c.expected[i].second);
            }
        }
    }
}

TEST_F(ItemActionsTest, TheToDoListItemPopsTheScreenAfterAMomentAndFreesIt)
{
    const std::string id = storeTyped(9994, "查看待办");
    // A weak pointer watches the screen without keeping it alive.
    std::weak_ptr<Session> weak;
    {
        auto [picker, screen] = openOverPicker();
        weak = screen;
        press(*screen, id, 0);
        // Together with the 0.02 after the block this brackets the delay: the screen is still on
        // top after 0.29 seconds and gone after 0.31.
        pass(0.29);
        EXPECT_EQ(top(), screen.get());
    }
    pass(0.02);
    // Once the block has ended, the test owns neither screen. If the conversation is already
    // freed, lock gives null, and the check still holds because the picker is on top.
    EXPECT_NE(top(), weak.lock().get());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    settle();
    // A timer or callback that held the screen strongly beyond the pop would make this fail.
    EXPECT_TRUE(weak.expired());
}

// The sign-up screen's tab bar as the application would hand it down: `tabs`
// screens, its drawn bar built, the second tab selected.
class SignUpTabBarTest : public ItemActionsTest {
public:
    void SetUp() override
    {
        ItemActionsTest::SetUp();
        // The hook reads the member when it is called and not now. A test can therefore build the
        // bar later, or never, in which case the hook gives null.
        SignUpHooks::shared().tabBarController = [this] { return tabBar; };
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the bar and the fixture go.
        SignUpHooks::shared() = {};
        tabBar.reset();
        ItemActionsTest::TearDown();
    }

    void makeTabBar(int tabs)
    {
        tabBar = CustomTabBarController::initWithBackgroundColorSelectedImage(ui::Color::black(), nullptr);
        std::vector<CustomTabBarController::TabInfo> infos;
        std::vector<std::shared_ptr<ui::ViewController>> screens;
        for (int i = 0; i < tabs; ++i) {
            // Each tab has two different pictures, so a test can tell from the drawn picture
            // whether the tab is selected. Five tabs of 64 points fill the 320 point width.
            infos.push_back({ ui::Image::filled(ui::Color::gray(), { 64, 49 }),
                              ui::Image::filled(ui::Color::blue(), { 64, 49 }), "" });
            screens.push_back(std::make_shared<ui::ViewController>());
        }
        // The pictures and the screens are set before the view is loaded and shown, since the
        // drawn bar is built from them.
        tabBar->setShowInfoArray(std::move(infos));
        tabBar->setViewControllers(screens);
        tabBar->view();
        tabBar->viewDidAppear(false);
        // The selected index and the drawn selection are set by separate calls, and both start on
        // the second tab so that a change to the first can be seen.
        tabBar->setSelectedIndex(1);
        tabBar->changeSelectButtonWithSelectIndex(1);
    }

    // The badge text of a tab; "" when it shows none.
    std::string badgeOf(int index) const
    {
        // Asking for a tab the bar does not have throws from at() and fails the test.
        ui::View* badge = tabBar->buttons().at(std::size_t(index))->viewWithTag(CustomTabBarController::kBadgeTag);
        if (!badge || badge->isHidden())
            return "";
        auto* label = dynamic_cast<ui::Label*>(badge->viewWithTag(CustomTabBarController::kBadgeLabelTag));
        // A question mark stands for a badge without a label, so that it is not mistaken for a tab
        // that shows none.
        return label ? label->text() : "?";
    }

    std::shared_ptr<CustomTabBarController> tabBar;
};

TEST_F(SignUpTabBarTest, TheToDoListItemSelectsTheFirstTabBeforeTheDelayedPop)
{
    makeTabBar(5);
    const std::string id = storeTyped(9994, "查看待办");
    auto [picker, screen] = openOverPicker();
    press(*screen, id, 0);
    // The selection changes within the press itself, while the conversation is still on top; only
    // the pop waits.
    EXPECT_EQ(tabBar->selectedIndex(), 0);
    // The drawn bar shows the first tab as the selected one too.
    auto* first = dynamic_cast<ui::ImageView*>(
        tabBar->tabBarBackGroundView()->viewWithTag(CustomTabBarController::kTabImageTag));
    ASSERT_NE(first, nullptr);
    // Compares the image objects themselves, so a drawn bar left on the second tab fails even
    // though the index is right.
    EXPECT_EQ(first->image(), tabBar->showInfoArray()[0].active);
    EXPECT_EQ(top(), screen.get());
    pass(0.31);
    EXPECT_EQ(top(), picker.get());
}

// makeTabBar is not called here, so the hook answers null and the item must skip the tab selection
// but still go back.
TEST_F(SignUpTabBarTest, WithoutATabBarTheToDoListItemStillPops)
{
    const std::string id = storeTyped(9994, "查看待办");
    auto [picker, screen] = openOverPicker();
    press(*screen, id, 0);
    pass(0.31);
    EXPECT_EQ(top(), picker.get());
}

TEST_F(SignUpTabBarTest, LeavingTheConversationShowsTheUnreadTotalOnTheThirdTab)
{
    makeTabBar(5);
    // The unread messages belong to assistant 8 while the open conversation is that of assistant
    // 7, so the badge has to count across assistants.
    storeAssistant("8", "小安");
    for (const char* text : { "一", "二", "三" })
        storeMessage(8, text, "2023-11-15 05:00:00", false);
    auto [picker, screen] = openOverPicker();
    // Called directly, without a pop, so the same screen can leave a second time further down.
    screen->viewWillDisappear(false);
    EXPECT_EQ(badgeOf(2), "3");
    for (int other : { 0, 1, 3, 4 })
        EXPECT_EQ(badgeOf(other), "") << other;

    // Nothing unread: the badge goes.
    SessionDataHandle::removeAllRecordsForUa_id(8);
    screen->viewWillDisappear(false);
    EXPECT_EQ(badgeOf(2), "");
}

TEST_F(SignUpTabBarTest, ABarWithoutAThirdTabOrNoBarGetsNoBadge)
{
    storeAssistant("8", "小安");
    storeMessage(8, "一", "2023-11-15 05:00:00", false);
    auto [picker, screen] = openOverPicker();
    screen->viewWillDisappear(false); // no bar: nothing to do
    // With two tabs the third index does not exist. The badge must then be left out and must not
    // land on another tab.
    makeTabBar(2);
    screen->viewWillDisappear(false);
    EXPECT_EQ(badgeOf(0), "");
    EXPECT_EQ(badgeOf(1), "");
}

// Modifying marks the item only in memory. The stored row keeps its text and its kind 9997, so
// unlike an answered to-do it is not closed for good.
TEST_F(ItemActionsTest, ModifyReturnsToThePreviousScreenAndLeavesTheStoredRow)
{
    const std::string id = storeTyped(9997, "会议邀请");
    auto [picker, screen] = openOverPicker();
    // Looked up before the press, because the press also sends the screen away.
    const int row = rowOfClient(*screen, id);
    press(*screen, id, 0);
    EXPECT_EQ(rowItem(*screen, row)->tmessage(), "会议邀请(已修改)");
    settle();
    EXPECT_EQ(top(), picker.get());
    EXPECT_EQ(stored(id)->tmessage(), "会议邀请");
    EXPECT_EQ(stored(id)->cellType(), 9997);
}

TEST_F(ItemActionsTest, CancelClosesTheNewestInvitationOrOnlyChangesTheText)
{
    // No invitation in the list: only the text in memory.
    const std::string lone = storeTyped(9997, "会议邀请");
    {
        auto [picker, screen] = openOverPicker();
        const int row = rowOfClient(*screen, lone);
        press(*screen, lone, 1);
        EXPECT_EQ(rowItem(*screen, row)->tmessage(), "会议邀请(已取消)");
        // The kind does not change either, so the item remains an invitation question and is not
        // closed as text.
        EXPECT_EQ(rowItem(*screen, row)->cellType(), 9997);
        EXPECT_EQ(stored(lone)->tmessage(), "会议邀请");
        // Without an invitation there is nothing to take back, so the picker hears nothing and the
        // conversation stays on top.
        EXPECT_EQ(picker->cleared, 0);
        EXPECT_EQ(top(), screen.get());
    }

    // The second half starts from an empty store, so that the one invitation in it is the one to
    // be closed.
    SessionDataHandle::removeAllRecords();
    platform::Dictionary zhang { { "user_name", "张三" } };
    auto invitation = AssistantSessionItem::initWithInvite({ zhang }, *chief);
    // Stored before the item that cancels it, so the press acts on another row than its own.
    SessionDataHandle::insertWithID(*invitation);
    const std::string id = storeTyped(9997, "会议邀请");
    auto [picker, screen] = openOverPicker();
    const int invitationRow = rowOfClient(*screen, invitation->client_mess_id());
    ASSERT_EQ(rowItem(*screen, invitationRow)->cellType(), AssistantSessionItem::kInviteKind);
    press(*screen, id, 1);
    EXPECT_EQ(picker->cleared, 1);
    EXPECT_EQ(rowItem(*screen, invitationRow)->cellType(), AssistantSessionItem::kTextKind);
    const auto closed = stored(invitation->client_mess_id());
    EXPECT_EQ(closed->cellType(), AssistantSessionItem::kTextKind);
    EXPECT_EQ(closed->isContacts(), 0);
    // Closing changes the type and the contacts flag of the invitation but leaves its wording as
    // it was.
    EXPECT_EQ(closed->tmessage(), invitation->tmessage());
    EXPECT_EQ(stored(id)->tmessage(), "会议邀请");
}

// These kinds may be pressed without any effect on the text, the type, the store or the
// navigation. The single thing that changes is the remembered row, which is unset until the first
// press.
TEST_F(ItemActionsTest, ButtonsWithoutAnActionOnlyRememberTheRow)
{
    std::vector<int> kinds { 9991, 9992 };
    for (int kind = 4; kind <= 10; ++kind)
        kinds.push_back(kind);
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        SessionDataHandle::removeAllRecords();
        const std::string id = storeTyped(kind, "第" + std::to_string(kind) + "类");
        storeTyped(AssistantSessionItem::kTextKind, "下一条");
        auto screen = open();
        const int row = rowOfClient(*screen, id);
        EXPECT_FALSE(screen->m_cellIndexPath);
        for (int which : { 0, 1, 3 }) {
            // Calls the handler directly and not through a button, so the test does not depend on
            // which buttons a cell of this kind shows.
            screen->assistantShowTableViewCellBtnClickWhichOneObject(kind, which, cell(*screen, row));
            EXPECT_EQ(screen->m_cellIndexPath, ui::IndexPath::forRow(row, 0));
        }
        EXPECT_EQ(stored(id)->tmessage(), "第" + std::to_string(kind) + "类");
        EXPECT_EQ(stored(id)->cellType(), kind);
        EXPECT_EQ(rowItem(*screen, row)->cellType(), kind);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_EQ(top(), screen.get());
    }
    settle();
    // Checked once for all kinds after a settle, so a late send from any of them would be found,
    // including one caused by 3, the number of the resend mark.
    EXPECT_TRUE(sentTo(tailbar_test::kTextSendPath).empty());
}

TEST_F(ItemActionsTest, AFailedMessageIsResentWithItsClientIdAndMarkedAgainWhenRefused)
{
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
    ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/v.wav", 16000));
    struct Case {
        const char* name;
        int kind;
        std::string content;
        int button;
        std::string path;
    };
    // The first button resends only a text. On a voice message it plays the sound, so voice and
    // gift are resent through the mark alone.
    const std::vector<Case> cases {
        { "text, first button", AssistantSessionItem::kTextKind, "再发一次", 0, tailbar_test::kTextSendPath },
        { "text, mark", AssistantSessionItem::kTextKind, "再发一次", 3, tailbar_test::kTextSendPath },
        { "voice, mark", AssistantSessionItem::kAudioKind, "v.wav", 3, tailbar_test::kVoiceSendPath },
        { "gift, mark", AssistantSessionItem::kGiftKind, "rose", 3, kGiftPath },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionDataHandle::removeAllRecords();
        // The voice file is written anew after the records are cleared, so it is there whenever
        // the voice case comes.
        ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
        ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/v.wav", 16000));
        server.clearRecords();
        const auto failed = storeFailed(c.kind, c.content);
        const std::string id = failed->client_mess_id();
        auto screen = open();
        const int row = rowOfClient(*screen, id);
        ASSERT_TRUE(buttonShown(cell(*screen, row).m_unsucceseBtn));

        press(*screen, id, c.button);
        // Checked right after the press and before waiting for the request: the mark goes and the
        // stored flag turns to 1 without waiting for the server's answer.
        EXPECT_FALSE(buttonShown(cell(*screen, row).m_unsucceseBtn));
        EXPECT_EQ(stored(id)->succese(), 1);
        ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", c.path) == 1; }));
        const auto request = *server.lastRequestTo(c.path);
        if (c.kind == AssistantSessionItem::kTextKind) {
            // The same client id travels in three ways: as a form field for text, as the gift_uuid
            // in the query for a gift, and as a part of the multipart body for voice. Keeping the
            // id means that the resend belongs to the row already stored.
            EXPECT_EQ(request.formValue("client_mess_id"), id);
        } else if (c.kind == AssistantSessionItem::kGiftKind) {
            EXPECT_EQ(request.queryValue("gift_uuid"), id);
        } else {
            // The boundary that separates the parts is given in the Content-Type header, so the
            // body can be taken apart only after that is read.
            const auto boundary = testserver::multipartBoundary(request.header("Content-Type").value_or(""));
            ASSERT_TRUE(boundary);
            const auto parts = testserver::parseMultipart(request.body, *boundary);
            ASSERT_TRUE(parts);
            const testserver::FormPart* part = testserver::findPart(*parts, "client_mess_id");
            ASSERT_TRUE(part);
            EXPECT_EQ(part->body, id);
        }
    }

    // A second refusal of a text shows the mark again.
    SessionDataHandle::removeAllRecords();
    // Scripted just for the next text send. The rest of the route keeps its ordinary answer.
    server.script("POST", tailbar_test::kTextSendPath, { testserver::Response::json(kRefused) });
    const auto failed = storeFailed(AssistantSessionItem::kTextKind, "拒收");
    auto screen = open();
    const int row = rowOfClient(*screen, failed->client_mess_id());
    press(*screen, failed->client_mess_id(), 0);
    // The press has already set the flag to 1, as the cases above show, so a 0 seen here comes
    // from the refusal.
    ASSERT_TRUE(test::pumpUntil([&] { return rowItem(*screen, row)->succese() == 0; }));
    EXPECT_TRUE(buttonShown(cell(*screen, row).m_unsucceseBtn));
}

TEST_F(ItemActionsTest, AVoiceMessageWhoseFileIsGoneIsNotSentAndKeepsItsMark)
{
    // No file of this name is written, so the resend has to stop before it touches the flag or the
    // server.
    const auto failed = storeFailed(AssistantSessionItem::kAudioKind, "gone.wav");
    auto screen = open();
    const int row = rowOfClient(*screen, failed->client_mess_id());
    press(*screen, failed->client_mess_id(), 3);
    EXPECT_TRUE(buttonShown(cell(*screen, row).m_unsucceseBtn));
    EXPECT_EQ(stored(failed->client_mess_id())->succese(), 0);
    // Gives a send that was started by mistake the time to reach the server before its absence is
    // checked.
    settle();
    EXPECT_TRUE(sentTo(tailbar_test::kVoiceSendPath).empty());
}

// On a voice message the first button plays even when sending has failed. The message stays marked
// and is not resent by it.
TEST_F(ItemActionsTest, TheBubbleOfAFailedVoiceMessagePlaysIt)
{
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
    ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/v.wav", 16000));
    const auto failed = storeFailed(AssistantSessionItem::kAudioKind, "v.wav");
    auto screen = open();
    press(*screen, failed->client_mess_id(), 0);
    ASSERT_TRUE(screen->m_audioPlayer());
    EXPECT_TRUE(screen->m_audioPlayer()->isPlaying());
    EXPECT_EQ(stored(failed->client_mess_id())->succese(), 0);
    settle();
    EXPECT_TRUE(sentTo(tailbar_test::kVoiceSendPath).empty());
}

TEST_F(ItemActionsTest, TheVoiceToggleStartsStopsAndSwitchesRows)
{
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
    // Twice the length used in the other tests, so the sound does not run out while the toggle is
    // being tried.
    ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/a.wav", 16000 * 2));
    ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/b.wav", 16000 * 2));
    auto first = AssistantSessionItem::initSendAudioItem("a.wav", std::nullopt, *chief);
    auto second = AssistantSessionItem::initSendAudioItem("b.wav", std::nullopt, *chief);
    SessionDataHandle::insertWithID(*first);
    SessionDataHandle::insertWithID(*second);
    auto screen = open();
    const std::string a = first->client_mess_id();
    const std::string b = second->client_mess_id();
    // Finds the cell again at every call, because the list is reloaded later in the test and the
    // row may then have another picture view.
    auto pictureOf = [&](const std::string& id) { return cell(*screen, rowOfClient(*screen, id)).m_cellPictureView; };
    ASSERT_TRUE(pictureOf(a));

    press(*screen, a, 0);
    ASSERT_TRUE(screen->m_audioPlayer());
    EXPECT_TRUE(screen->m_audioPlayer()->isPlaying());
    EXPECT_TRUE(pictureOf(a)->isAnimating());
    // The list of plays grows with each start, so its size tells a restart from a sound that
    // simply goes on.
    ASSERT_EQ(platform::AudioPlayer::plays().size(), 1u);

    // A second press stops and does not restart.
    press(*screen, a, 0);
    EXPECT_FALSE(screen->m_audioPlayer()->isPlaying());
    EXPECT_FALSE(pictureOf(a)->isAnimating());
    // Still one start, which shows that the second press only stopped the sound.
    EXPECT_EQ(platform::AudioPlayer::plays().size(), 1u);

    // The next press plays it again; another row takes over.
    press(*screen, a, 0);
    EXPECT_TRUE(pictureOf(a)->isAnimating());
    press(*screen, b, 0);
    EXPECT_FALSE(pictureOf(a)->isAnimating());
    EXPECT_TRUE(pictureOf(b)->isAnimating());
    // Three starts by now: the first row, the first row again after its stop, and the second row.
    ASSERT_EQ(platform::AudioPlayer::plays().size(), 3u);
    EXPECT_EQ(platform::AudioPlayer::plays().back().path, AssistantGetSessionData::audioFolder() + "/b.wav");

    // Another row's button pressed since: the playing row starts again.
    const std::string other = storeTyped(9992, "激活");
    // The screen is already open, so the new row is added to its list by hand and the table
    // reloaded to give it a cell.
    screen->addSessionItemWithSessionItem(stored(other));
    screen->tableViewReload();
    press(*screen, other, 0);
    // The sound of this row is still playing, but the last row pressed is the other one. The
    // toggle stops only when the same row is pressed twice in a row, so this press starts it anew
    // and makes the fourth play.
    press(*screen, b, 0);
    EXPECT_TRUE(pictureOf(b)->isAnimating());
    EXPECT_TRUE(screen->m_audioPlayer()->isPlaying());
    ASSERT_EQ(platform::AudioPlayer::plays().size(), 4u);

    // The stop step comes after the row's length, once the sound is over.
    const double length =
        std::stod(screen->m_sessionDataArray().at(rowOfClient(*screen, b)).at("audioTime").string());
    // The length comes from the row as text. It has to be well above the 0.1 that is taken off it
    // next.
    ASSERT_GT(length, 1);
    // This wait and the next bracket the end: the picture still moves 0.1 seconds before the row's
    // length has passed and has stopped 0.1 seconds after it.
    pass(length - 0.1);
    EXPECT_TRUE(pictureOf(b)->isAnimating());
    pass(0.2);
    EXPECT_FALSE(pictureOf(b)->isAnimating());
}

TEST_F(ItemActionsTest, GiftsAnimatePicturesOpenAndEmoticonTapsCloseTheKeyboard)
{
    auto gift = storeFailed(AssistantSessionItem::kGiftKind, "rose");
    auto giftItem = stored(gift->client_mess_id());
    // The helper stores the gift as failed, so its flag is raised in the store to make it an
    // ordinary gift that was sent.
    giftItem->setSuccese(1);
    SessionDataHandle::updateRecordsSendStatuByItem(*giftItem);
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::pictureFolder()));
    writeSkinImage("unused.png", screentest::kButtonRed, { 4, 4 });
    const std::string picture = storeTyped(AssistantSessionItem::kPictureKind, "photo.png");
    auto screen = open();

    AssistantShowTableViewCell& giftCell = cell(*screen, rowOfClient(*screen, gift->client_mess_id()));
    ASSERT_TRUE(giftCell.m_cellPictureView);
    // Two pictures are supplied by hand to have something to animate. The animation is then
    // stopped, so only the press can set it going.
    giftCell.m_cellPictureView->setAnimationImages({ SkinManager::getImageWithName("sound_icon.png"),
                                                    SkinManager::getImageWithName("call_icon.png") });
    giftCell.m_cellPictureView->stopAnimating();
    press(*screen, gift->client_mess_id(), 0);
    EXPECT_TRUE(giftCell.m_cellPictureView->isAnimating());

    // The opened picture is a new layer on the window itself and not in the conversation's view,
    // so the window's children are counted.
    const std::size_t layers = window->subviews().size();
    screen->assistantShowTableViewCellBtnClickWhichOneObject(
        AssistantSessionItem::kPictureKind, 0, cell(*screen, rowOfClient(*screen, picture)));
    ASSERT_EQ(window->subviews().size(), layers + 1);
    EXPECT_EQ(window->subviews().back()->frame(), ui::Screen::main().bounds());

    openTextBar(*screen);
    // 3 leaves the keyboard open and 4 closes it. The first call shows that the second one's
    // effect belongs to its value and not to just any tap.
    screen->viewNoteClick(3);
    EXPECT_TRUE(screen->m_sendMessageTextView()->isFirstResponder());
    screen->viewNoteClick(4);
    EXPECT_FALSE(screen->m_sendMessageTextView()->isFirstResponder());
}

TEST_F(ItemActionsTest, ClosingAnInvitationTellsThePickerAndStoresItAsText)
{
    platform::Dictionary zhang { { "user_name", "张三" } };
    auto invitation = AssistantSessionItem::initWithInvite({ zhang }, *chief);
    // Raised first, so that the 0 found at the end is the result of closing.
    invitation->setIsContacts(1);
    SessionDataHandle::insertWithID(*invitation);
    auto [picker, screen] = openOverPicker();
    EXPECT_EQ(screen->getThePreviousController().get(), picker.get());
    // The screen was opened from an assistant's row and not from a list of contacts, so its
    // inviting state is put in place by hand.
    screen->isInvite = true;
    screen->m_theContactsArray = { platform::Value(zhang) };

    // Any item tells the picker; only an invitation changes.
    const auto text = std::make_shared<AssistantSessionItem>();
    text->setCellType(AssistantSessionItem::kTextKind);
    // With a text item only the picker is told. The flag and the contacts have to stay, as the
    // invitation is still open.
    screen->decreaseSelectedContacts(text);
    EXPECT_EQ(picker->cleared, 1);
    EXPECT_TRUE(screen->isInvite);
    EXPECT_EQ(screen->m_theContactsArray.size(), 1u);

    // Takes the item from the screen's own list, found through the invitation's id.
    const auto shown = rowItem(*screen, rowOfClient(*screen, invitation->client_mess_id()));
    screen->decreaseSelectedContacts(shown);
    EXPECT_EQ(picker->cleared, 2);
    EXPECT_FALSE(screen->isInvite);
    EXPECT_TRUE(screen->m_theContactsArray.empty());
    const auto closed = stored(invitation->client_mess_id());
    EXPECT_EQ(closed->cellType(), AssistantSessionItem::kTextKind);
    // Type and filesize must both say text, since the kind is kept in both.
    EXPECT_EQ(closed->filesize(), AssistantSessionItem::kTextKind);
    EXPECT_EQ(closed->isContacts(), 0);
    EXPECT_EQ(closed->tmessage(), invitation->tmessage());
}

TEST_F(ItemActionsTest, LeavingOrTheFirstMessageClosesThePickersInvitation)
{
    // The first text message, and leaving the screen.
    for (const char* how : { "text", "leave" }) {
        SCOPED_TRACE(how);
        SessionDataHandle::removeAllRecords();
        auto picker = std::make_shared<RecordingPicker>();
        show(picker);
        // Starting from contacts puts the screen in its inviting state and adds the invitation as
        // the last row.
        auto screen = Session::initWithContactsArray({ platform::Value(platform::Dictionary { { "user_name", "张三" } }) });
        ASSERT_TRUE(screen->isInvite);
        navigation->pushViewController(screen, false);
        loop().poll();
        const auto invitation = rowItem(*screen, screen->m_sessionDataArray().size() - 1);
        ASSERT_EQ(invitation->cellType(), AssistantSessionItem::kInviteKind);
        if (std::string(how) == "text") {
            openTextBar(*screen);
            screen->m_sendMessageTextView()->setText("第一条");
            screen->sendMessage();
            ASSERT_TRUE(test::pumpUntil([&] { return sentTo(tailbar_test::kTextSendPath).size() == 1; }));
            // The first message carries the invited people along, so the server receives the name
            // together with the text.
            EXPECT_NE(sentTo(tailbar_test::kTextSendPath)[0].formValue("contacts").value_or("").find("张三"),
                      std::string::npos);
        } else {
            navigation->popViewControllerAnimated(false);
            loop().poll();
        }
        // Once popped, the picker is no longer below the screen.
        EXPECT_EQ(picker->cleared, std::string(how) == "text" ? 1 : 0);
        // Checked for both ways, because the inviting state has to end even when no picker can be
        // told.
        EXPECT_FALSE(screen->isInvite);
        const auto closed = stored(invitation->client_mess_id());
        EXPECT_EQ(closed->cellType(), AssistantSessionItem::kTextKind);
        EXPECT_EQ(closed->isContacts(), 0);
        server.clearRecords();
    }
}

TEST_F(ItemActionsTest, ThereIsNoPreviousControllerForTheOnlyScreen)
{
    auto screen = open();
    EXPECT_FALSE(screen->getThePreviousController());
    // Never put on a navigation stack, which is a different case from being the only screen on
    // one; both give no controller.
    auto unplaced = Session::initWithAssistantData(rowOf("7"));
    EXPECT_FALSE(unplaced->getThePreviousController());
}

} // namespace
