// The chief-assistant screen against the loopback server: its layout, the
// chief change and its answers, the profile page, the empty list and the
// list screen's button that leads to it.

#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantManagementViewController.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "logic/command/HttpConnection.h"
#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

#include <asio.hpp>

#include <map>
#include <optional>

namespace assistantmanagement_test {
namespace {

using assistantscreen_test::AssistantScreenTest;
using Manage = AssistantManagementViewController;

// Simulated taps drive the chief-assistant screen while a loopback HTTP server records its
// requests and answers them as the test sets. A tap first changes the entities' statuses in
// memory, then sends a request; the answer, delivered by the run loop, either settles the change
// or rolls it back. The checks therefore compare separate views of the same state: the entities,
// the marks drawn in the rows, the stored table, the overlay and the server's records. Most
// helpers read `manage`, so a test stores its assistants, assigns the opened screen to `manage`,
// and then taps and pumps the loop.
constexpr const char* kUpdatePath = "/account/update_assistant.json";
constexpr const char* kListPath = "/account/get_assistant.json";
// This answer and kRefused share the outer code 0 and differ in the inner result_code, so a
// refusal still arrives as a well-formed reply.
constexpr const char* kChanged = R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":"ok"}})";
constexpr const char* kRefused = R"({"code":0,"msg":"","zumet":{"result_code":1,"desc":"no"}})";

class ManageDelegate : public assistantscreen_test::Delegate {
public:
    // Counts calls whether online or not, unlike the base class, which counts only offline ones.
    // The base is not called, so topTips stays untouched here.
    bool checkNetworkIsOKAndShowTipsAtTop() override
    {
        ++topChecks;
        return online;
    }
    int topChecks { 0 };
};

class AssistantManagementTest : public AssistantScreenTest {
public:
    void SetUp() override
    {
        // The base goes first because it prepares the tables and installs its own delegate, which
        // the lines below replace.
        AssistantScreenTest::SetUp();
        auto recording = std::make_shared<ManageDelegate>();
        // A borrowed pointer to the object `delegate` owns. Both name the same object, so
        // `delegate->online` also steers the recording delegate.
        manageDelegate = recording.get();
        delegate = recording;
        ui::Application::shared().setDelegate(delegate);
        // The tip test reads the last animation record, so records left from earlier must not
        // stand in for its own.
        ui::Animation::reset();
    }

    // 小薇 the chief, 小安 on, 小美 off, in that order.
    void storeThree()
    {
        // The insertion order is the row order the tests count on: "101" is row 0 and "103" is row
        // 2. The reload after the three inserts makes the shared cache take up the new rows.
        storeAssistant("101", "小薇", 2, {}, "日程");
        storeAssistant("102", "小安", 1, {}, "安全");
        storeAssistant("103", "小美", 0, {}, "出行");
        AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    }

    // Returns the screen without setting `manage`; the caller must assign it before using the
    // helpers that read it. show() also polls the loop, so work queued by the appearance has had a
    // chance to run.
    std::shared_ptr<Manage> open()
    {
        auto screen = Manage::init();
        show(screen);
        return screen;
    }

    // May give null; tagged() allows for that.
    ui::TableViewCell* cell(int row)
    {
        return manage->m_assistantListTBView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    }
    // Gives null when the cell is missing, when no view has the tag, or when that view is not a T,
    // so callers can assert on one pointer.
    template <class T>
    T* tagged(int row, int tag)
    {
        ui::TableViewCell* shown = cell(row);
        return shown ? dynamic_cast<T*>(shown->viewWithTag(tag)) : nullptr;
    }
    void tapRow(int row, int tag = Manage::kRowButtonTag)
    {
        // A missing button fails the test, but ASSERT_TRUE returns from this helper alone; the
        // calling test runs on with no tap made.
        auto* button = tagged<ui::Button>(row, tag);
        ASSERT_TRUE(button);
        ui::Driver::tapView(*button);
    }

    // The statuses of the screen's entities, in row order.
    std::vector<int> statuses() const
    {
        std::vector<int> out;
        // Reads the entities and not the cells, so a change shows here before the table is
        // redrawn. marked() is its counterpart for what is drawn.
        for (const platform::Value& row : *manage->m_dataSourceArray())
            out.push_back(row.dictionary().at("dataDetail").objectAs<AssistantEntity>()->status());
        return out;
    }
    // The rows whose chief mark shows.
    std::vector<int> marked()
    {
        std::vector<int> out;
        // A row whose mark cannot be found counts as unmarked, so an empty result can also mean
        // that no cell was available.
        for (int row = 0; row < manage->m_assistantListTBView()->numberOfRowsInSection(0); ++row)
            if (auto* mark = tagged<ui::Button>(row, Manage::kChiefMarkTag); mark && !mark->isHidden())
                out.push_back(row);
        return out;
    }
    // The stored status of each assistant.
    static std::map<std::string, int> storedStatuses()
    {
        auto cache = AssistantGetAssistantData::shareAssistantGetSessionData();
        std::map<std::string, int> out;
        // rowOf() reloads the cache before it searches, so these values do not come from what the
        // screen last held in memory. The three ids are those of storeThree(), which must have
        // run.
        for (const auto& id : { "101", "102", "103" })
            out[id] = rowOf(id).at("dataDetail").objectAs<AssistantEntity>()->status();
        return out;
    }

    bool overlayShown() const
    {
        // The screen keeps the overlay object after taking it off, so a non-null pointer is not
        // enough; it must also hang in the screen's view.
        return manage->waitingView() && manage->waitingView()->superview() == manage->view().get();
    }
    std::string overlayText() const
    {
        return manage->waitingView() ? manage->waitingView()->titleLabel->text() : std::string("<none>");
    }

    // The free-standing message boxes on the screen and their texts.
    std::vector<std::string> messageBoxes() const
    {
        // Looks below each direct subview for a label with the caption tag, so one box yields one
        // text.
        std::vector<std::string> out;
        for (const auto& view : manage->view()->subviews())
            if (auto* caption = dynamic_cast<ui::Label*>(view->viewWithTag(LoadingView::kCaptionTag)))
                out.push_back(caption->text());
        return out;
    }

    // Stands in for the server's address when a request must get no answer.
    std::string silentAddress() const
    {
        return "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/";
    }

    ManageDelegate* manageDelegate { nullptr };
    std::shared_ptr<Manage> manage;
    // Port 0 lets the system pick a free port. The acceptor listens but nothing ever accepts, so a
    // client can connect and then waits until its own timeout.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
};

TEST_F(AssistantManagementTest, LaysOutTheBarTheTableTheTipAndTheRows)
{
    storeThree();
    manage = open();
    EXPECT_EQ(manage->title(), "Corvela管理");
    EXPECT_EQ(manage->navigationTitleLabel->text(), "Corvela管理");
    EXPECT_FALSE(manage->navigationLeftButton->isHidden());
    EXPECT_FALSE(manage->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(manage->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));

    ui::TableView& table = *manage->m_assistantListTBView();
    EXPECT_EQ(table.frame(), ui::Rect(0, 44, 320, 416));
    // The tip covers 44 to 73 and the table starts at 44, so an inset of 30 puts the first row at
    // 74, just below the tip.
    EXPECT_EQ(table.contentInset().top, 30);
    EXPECT_EQ(table.separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath::forRow(1, 0)).height(), 80);

    ui::ImageView& tip = *manage->tipBar();
    EXPECT_EQ(tip.frame(), ui::Rect(0, 44, 320, 29));
    EXPECT_TRUE(tip.isUserInteractionEnabled());
    auto* tipLabel = ui::Driver::findFirst<ui::Label>(tip);
    ASSERT_TRUE(tipLabel);
    EXPECT_EQ(tipLabel->text(), "温馨提示：默认的系统消息将由首席助理进行传达！");
    EXPECT_EQ(tipLabel->frame(), ui::Rect(10, 0, 280, 30));
    auto* close = ui::Driver::findFirst<ui::Button>(tip);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->frame(), ui::Rect(295, 5, 20, 20));

    // Positions are relative to the row, which is 320 wide and 80 high. The row button spans x 7
    // to 312 and y 5 to 76, leaving the margins that the profile test taps. The mark starts at y
    // -7 and ends at x 321, so it sticks out of the row at the top and right.
    const struct {
        int tag;
        ui::Rect frame;
    } frames[] = {
        { Manage::kRowButtonTag, { 7, 5, 305, 71 } },  { Manage::kChiefMarkTag, { 253, -7, 68, 63 } },
        { Manage::kPortraitFrameTag, { 14, 13, 55, 55 } }, { Manage::kPortraitTag, { 14, 13, 55, 55 } },
        { Manage::kPortraitButtonTag, { 14, 13, 55, 55 } }, { Manage::kNameTag, { 84, 13, 80, 20 } },
        { Manage::kIntroduceTag, { 84, 43, 250, 20 } },
    };
    for (const auto& f : frames) {
        // The null check lets a missing cell fail the assertion, with the tag in its message,
        // instead of being dereferenced.
        ui::View* view = cell(0) ? cell(0)->viewWithTag(f.tag) : nullptr;
        ASSERT_TRUE(view) << f.tag;
        EXPECT_EQ(view->frame(), f.frame) << f.tag;
    }
    EXPECT_TRUE(cell(0)->viewWithTag(Manage::kPortraitFrameTag)->isHidden());
    // The mark lies in front of everything else in the row.
    EXPECT_EQ(cell(0)->contentView().subviews().back().get(), cell(0)->viewWithTag(Manage::kChiefMarkTag));

    EXPECT_EQ(marked(), std::vector<int> { 0 });
    const char* names[] = { "小薇", "小安", "小美" };
    const char* introductions[] = { "特长:日程", "特长:安全", "特长:出行" };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(tagged<ui::Label>(row, Manage::kNameTag)->text(), names[row]);
        // The row puts "特长:" before the stored introduction, so "日程" reads "特长:日程".
        EXPECT_EQ(tagged<ui::Label>(row, Manage::kIntroduceTag)->text(), introductions[row]);
    }
}

TEST_F(AssistantManagementTest, ClosingTheTipMovesTheRowsUpOnceForGood)
{
    storeThree();
    manage = open();
    ui::Button* close = ui::Driver::findFirst<ui::Button>(*manage->tipBar());
    ASSERT_TRUE(close);
    ui::Driver::tapView(*close);
    // The screen still holds the tip bar; being closed means having no superview.
    EXPECT_FALSE(manage->tipBar()->superview());
    // The inset falls from 30 to 5, so the rows move up by 25.
    EXPECT_EQ(manage->m_assistantListTBView()->contentInset().top, 5);
    // back() on an empty list is undefined, hence the assertion first.
    ASSERT_FALSE(ui::Animation::records().empty());
    const ui::AnimationRecord& animation = ui::Animation::records().back();
    EXPECT_DOUBLE_EQ(animation.duration, 0.3);
    EXPECT_EQ(animation.curve, ui::AnimationCurve::EaseIn);
    // Appearing again does not bring the tip back.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    // Popping the covering controller makes the screen appear a second time; the poll then runs
    // whatever that appearance queued.
    navigation->popViewControllerAnimated(false);
    loop().poll();
    EXPECT_FALSE(manage->tipBar()->superview());
}

TEST_F(AssistantManagementTest, ChoosingChangesStatusesInMemoryAndSendsOneRequest)
{
    // Each case starts from { 2, 1, 0 }. Choosing row 1 lowers the old chief to 1 and raises the
    // chosen one to 2, giving { 1, 2, 0 }. Choosing row 2, which is off, goes straight from 0 to 2
    // and leaves row 1 alone, giving { 1, 1, 2 }.
    const struct {
        const char* name;
        int row;
        bool online;
        std::vector<int> statuses; // after the tap
        const char* sentId; // nullptr: nothing sent
    } cases[] = {
        { "the current chief", 0, true, { 2, 1, 0 }, nullptr },
        { "offline", 1, false, { 2, 1, 0 }, nullptr },
        { "an assistant that is on", 1, true, { 1, 2, 0 }, "102" },
        { "an assistant that is off", 2, true, { 1, 1, 2 }, "103" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssaistantDataHandle::removeAll(); // the cache refills from the table
        storeThree();
        // Drops the previous case's requests, so the hit counts below belong to this case alone.
        server.clearRecords();
        server.route("POST", kUpdatePath, testserver::Response::json(kChanged));
        delegate->online = c.online;
        manage = open();
        // The portrait button would open the profile instead; the chief mark chooses too.
        tapRow(c.row, c.row == 0 ? Manage::kChiefMarkTag : Manage::kRowButtonTag);
        // Checked before the loop runs again, so the statuses must change with the tap itself and
        // not with the answer.
        EXPECT_EQ(statuses(), c.statuses);
        if (!c.sentId) {
            EXPECT_FALSE(overlayShown());
            // Gives a late request time to reach the server; without it a count of 0 would prove
            // little.
            settle();
            EXPECT_EQ(server.hits("*", kUpdatePath), 0);
            continue;
        }
        EXPECT_TRUE(overlayShown());
        EXPECT_EQ(overlayText(), "正在更改首席助理设置");
        EXPECT_EQ(manage->waitingView()->frame(), manage->view()->frame());
        // The last subview is the frontmost, so the overlay lies over the table.
        EXPECT_EQ(manage->view()->subviews().back(), manage->waitingView());
        ASSERT_TRUE(test::pumpUntil([&] { return !overlayShown(); }));
        EXPECT_EQ(server.hits("*", kUpdatePath), 1);
        const auto sent = server.lastRequestTo(kUpdatePath);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->method, "POST");
        // The body names the new chief alone, for example ua_id=102 with status=2. The old chief's
        // drop to 1 is not sent, as the single hit confirms.
        EXPECT_EQ(sent->body, "imei=" + getDeviceUID() + "&ua_id=" + c.sentId + "&status=2");
    }
}

TEST_F(AssistantManagementTest, SuccessTakesTheOverlayAwayAndMovesTheMarkForGood)
{
    storeThree();
    server.route("POST", kUpdatePath, testserver::Response::json(kChanged));
    // Recording starts before the tap so that the answer's post cannot be missed.
    test::PostRecorder answers({ AssistantAdapter::kUpdateAssistantNotification });
    manage = open();
    tapRow(1);
    EXPECT_EQ(marked(), std::vector<int> { 0 }); // not redrawn before the answer
    ASSERT_TRUE(test::pumpUntil([&] { return !answers.posts.empty(); }));
    EXPECT_FALSE(overlayShown());
    // No further poll comes before these checks: the overlay must be gone and the rows redrawn by
    // the time the post has been seen.
    EXPECT_EQ(marked(), std::vector<int> { 1 });
    EXPECT_EQ(statuses(), (std::vector<int> { 1, 2, 0 }));
    // The reload fetches the rows from the table again, so the statuses below show that the change
    // was stored and not just held in memory.
    AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    EXPECT_EQ(storedStatuses(), (std::map<std::string, int> { { "101", 1 }, { "102", 2 }, { "103", 0 } }));
}

TEST_F(AssistantManagementTest, FailureShowsItsTextForOneSecondAndRollsTheMarksBack)
{
    const struct {
        const char* name;
        testserver::Response answer;
        bool silent; // sent where nothing answers, so the watchdog ends it
        // A refusal reports "0" because its outer code is 0; the refusal itself is in result_code.
        // With nullptr the test asks merely that the code is not "0", which a missing code also
        // satisfies.
        const char* code;
    } cases[] = {
        { "refused by the server", testserver::Response::json(kRefused), false, "0" },
        { "connection lost", testserver::Response::closeWithoutAnswer(), false, nullptr },
        { "timed out", testserver::Response::json(kChanged), true, "-3" },
    };
    // Must match the advance(20) below, which moves the loop's clock to the point where the silent
    // request times out.
    HttpConnection::setTimeoutForTesting(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssaistantDataHandle::removeAll(); // the cache refills from the table
        storeThree();
        server.route("POST", kUpdatePath, c.answer);
        // Set before the tap, since the request must already go to the silent listener in the
        // timed-out case.
        platform::UserDefaults::standard().setObjectForKey(c.silent ? silentAddress() : server.baseUrl(), "kAddress");
        test::PostRecorder answers({ AssistantAdapter::kUpdateAssistantNotification });
        manage = open();
        tapRow(2);
        // Drawn meanwhile (as a scroll would), the rows show the attempted choice.
        manage->m_assistantListTBView()->reloadData();
        // In memory the statuses are { 1, 1, 2 } at this point, and a redraw follows them.
        EXPECT_EQ(marked(), std::vector<int> { 2 });
        if (c.silent)
            loop().advance(20);
        ASSERT_TRUE(test::pumpUntil([&] { return !answers.posts.empty(); }));
        const auto code = userInfoString(answers.posts.front().userInfo, "iErrorCode");
        if (c.code)
            EXPECT_EQ(code, std::optional<std::string>(c.code));
        else
            EXPECT_NE(code, std::optional<std::string>("0"));
        // The recorder may see the post before the screen's remaining work is done; the poll lets
        // that work finish.
        loop().poll();
        EXPECT_EQ(overlayText(), "设置首席助理失败");
        EXPECT_TRUE(overlayShown());
        // The rollback restores the earlier values exactly: row 2 goes from 2 back to 0, not to 1,
        // and row 0 from 1 back to 2.
        EXPECT_EQ(statuses(), (std::vector<int> { 2, 1, 0 }));
        EXPECT_EQ(marked(), std::vector<int> { 0 });
        // Together the two steps straddle the one-second limit: still shown at 0.9, gone at 1.1.
        loop().advance(0.9);
        EXPECT_TRUE(overlayShown());
        loop().advance(0.2);
        EXPECT_FALSE(overlayShown());
        AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
        // The table must hold the old statuses too; otherwise the failed choice would come back
        // with the next reload.
        EXPECT_EQ(storedStatuses(), (std::map<std::string, int> { { "101", 2 }, { "102", 1 }, { "103", 0 } }));

        // The next change starts with the waiting text again, on the same overlay.
        const LoadingView* first = manage->waitingView().get();
        // Needed after the timed-out case, whose address still points at the silent listener; the
        // next change would time out as well.
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        server.route("POST", kUpdatePath, testserver::Response::json(kChanged));
        tapRow(1);
        EXPECT_EQ(manage->waitingView().get(), first);
        EXPECT_EQ(overlayText(), "正在更改首席助理设置");
        ASSERT_TRUE(test::pumpUntil([&] { return !overlayShown(); }));
        EXPECT_EQ(marked(), std::vector<int> { 1 });
    }
}

TEST_F(AssistantManagementTest, PortraitAndMarginsOpenTheProfileWithoutAChange)
{
    storeThree();
    // The assistants are stored once for all four cases, since none of them may change a status;
    // the { 2, 1, 0 } check in the loop would expose a leftover from an earlier case.
    const struct {
        const char* name;
        std::function<void(AssistantManagementTest&)> touch;
    } cases[] = {
        { "portrait", [](AssistantManagementTest& t) { t.tapRow(1, Manage::kPortraitButtonTag); } },
        { "left margin",
          [](AssistantManagementTest& t) {
              ui::TableViewCell* row = t.cell(1);
              // x 3 lies left of the row button, which starts at 7, and y 40 is half the row's
              // height. The tap goes through the window, so the point is converted to window
              // coordinates.
              const ui::Point point = row->convertPointToView({ 3, 40 }, t.window.get());
              ui::Driver::tap(*t.window, point);
          } },
        { "below the row button",
          [](AssistantManagementTest& t) {
              ui::TableViewCell* row = t.cell(1);
              // y 78 lies between the button's lower edge at 76 and the row's end at 80.
              const ui::Point point = row->convertPointToView({ 160, 78 }, t.window.get());
              ui::Driver::tap(*t.window, point);
          } },
        { "a button inside the row (no control calls it)",
          [](AssistantManagementTest& t) { t.manage->rowClick(*t.tagged<ui::Button>(1, Manage::kRowButtonTag)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRecords();
        manage = open();
        c.touch(*this);
        // Gives the push time to finish before the top controller is examined.
        loop().advance(0.5);
        auto* profile = dynamic_cast<AssaistantDetailInfoViewController*>(top());
        ASSERT_TRUE(profile);
        EXPECT_EQ(statuses(), (std::vector<int> { 2, 1, 0 }));
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(server.hits("*", kUpdatePath), 0);
    }
}

TEST_F(AssistantManagementTest, SwitchingAnAssistantOnOrOffLeavesTheChief)
{
    storeThree();
    manage = open();
    // The cases share one screen and build on each other. From { 2, 1, 0 }, row 1 goes off, row 2
    // on, then row 1 on again, giving { 2, 1, 1 }; the last case aims at the chief, who stays at
    // 2.
    const struct {
        int row;
        std::vector<int> statuses;
    } cases[] = {
        { 1, { 2, 0, 0 } },
        { 2, { 2, 0, 1 } },
        { 1, { 2, 1, 1 } },
        { 0, { 2, 1, 1 } },
    };
    for (const auto& c : cases) {
        // Called directly, because a tap on this button chooses a chief instead of switching the
        // assistant.
        manage->assistantManagerMethod(*tagged<ui::Button>(c.row, Manage::kRowButtonTag));
        EXPECT_EQ(statuses(), c.statuses) << c.row;
    }
    EXPECT_EQ(marked(), std::vector<int> { 0 });
    settle();
    EXPECT_EQ(server.hits("*", kUpdatePath), 0);
}

TEST_F(AssistantManagementTest, WithoutAssistantsEachAppearanceSaysSoForOneAndAHalfSeconds)
{
    // Nothing has been stored, so the list is empty from the first appearance.
    manage = open();
    EXPECT_EQ(manage->m_assistantListTBView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(messageBoxes(), std::vector<std::string> { "没有加载助理列表" });
    loop().advance(1.4);
    EXPECT_EQ(messageBoxes().size(), 1u);
    // 1.4 and 0.2 make 1.6, just past the 1.5 seconds the message stays.
    loop().advance(0.2);
    EXPECT_TRUE(messageBoxes().empty());

    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    navigation->popViewControllerAnimated(false);
    loop().poll();
    EXPECT_EQ(messageBoxes(), std::vector<std::string> { "没有加载助理列表" });
    // Exactly 1.5 is enough: the box is due to go at the limit, not after it.
    loop().advance(1.5);
    EXPECT_TRUE(messageBoxes().empty());

    // Offline the network check shows its own toast instead.
    delegate->online = false;
    // Earlier appearances have already raised the count, so the check below compares against this
    // value and expects one more call.
    const int checks = manageDelegate->topChecks;
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    navigation->popViewControllerAnimated(false);
    loop().poll();
    EXPECT_EQ(manageDelegate->topChecks, checks + 1);
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(AssistantManagementTest, AnswersAfterTheViewUnloadedAreNotWatched)
{
    storeThree();
    server.route("POST", kUpdatePath, testserver::Response::json(kRefused));
    manage = open();
    tapRow(1);
    // Unloads the screen while its request is still under way.
    manage->viewDidUnload();
    // Made after the tap but before the loop is pumped, which is what delivers the answer.
    test::PostRecorder answers({ AssistantAdapter::kUpdateAssistantNotification });
    ASSERT_TRUE(test::pumpUntil([&] { return !answers.posts.empty(); }));
    loop().poll();
    // The answer was a refusal, yet the text has not turned into the failure message: the unloaded
    // screen no longer reacts to the post.
    EXPECT_EQ(overlayText(), "正在更改首席助理设置");
    // The entities settle on their own.
    EXPECT_EQ(statuses(), (std::vector<int> { 2, 1, 0 }));
}

// Adds nothing to the fixture; TEST_F names a suite after its class, so this gives the way-in test
// a suite of its own.
class ManagementWayInTest : public AssistantManagementTest {
};

TEST_F(ManagementWayInTest, TheListsManageButtonOpensTheScreenOnceTheListHasLoaded)
{
    // The screen must be registered under its class name, which the next line checks.
    registerAssistantScreens();
    ASSERT_TRUE(ui::ScreenRegistry::isRegistered("AssistantManagementViewController"));
    platform::UserDefaults::standard().setObjectForKey(AssistantViewController::kFirstTimeKey,
                                                       AssistantViewController::kFirstTimeKey);
    server.route("POST", kListPath,
                 testserver::Response::json(
                     R"({"code":0,"msg":"ok","assistants":{"assistant":[{"ua_id":"7","name":"小薇","status":"2"},)"
                     R"({"ua_id":"8","name":"小安","status":"1"}]}})"));
    // Made before the list is shown, because showing it starts the fetch whose answer is awaited.
    test::PostRecorder answers({ AssistantAdapter::kGetAssistantNotification });
    auto list = AssistantViewController::init();
    show(list);
    ui::Button& manageButton = *list->navigationRightButton;
    EXPECT_FALSE(manageButton.isHidden());
    EXPECT_EQ(manageButton.titleForState(ui::Normal), "管理");

    // Still loading: the list is being fetched.
    ASSERT_TRUE(list->m_loadingView());
    ui::Driver::tapView(manageButton);
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "助理列表加载完成后，才能进行此操作！");
    // The tap during loading must end in the alert alone, with the list still on top.
    EXPECT_EQ(top(), list.get());
    // Dismisses the alert before the button is tapped again.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));

    ASSERT_TRUE(test::pumpUntil([&] { return !answers.posts.empty(); }));
    // The post marks the answer's arrival; the extra half second lets the list take its loading
    // view away.
    loop().advance(0.5);
    ASSERT_FALSE(list->m_loadingView());
    ui::Driver::tapView(manageButton);
    loop().advance(0.5);
    auto* opened = dynamic_cast<Manage*>(top());
    ASSERT_TRUE(opened);
    // This test stores no assistants itself, so the two rows can come only from the fetched list,
    // which the list screen and this one share.
    EXPECT_EQ(opened->m_assistantListTBView()->numberOfRowsInSection(0), 2);
}

} // namespace
} // namespace assistantmanagement_test
