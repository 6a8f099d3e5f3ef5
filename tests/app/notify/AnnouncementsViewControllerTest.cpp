// The announcements list against a loopback server: the fetches it starts,
// the rows it shows from the store, the filter, opening, deleting, pulling
// down and the handling of each kind of answer.

#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementCell.h"
#include "app/notify/AnnouncementDetailVC.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/AnnouncementsViewController.h"
#include "app/notify/AnnouncementsWebVC.h"

#include "app/account/AccountAdapter.h"
#include "app/login/AppDelegateAdapter.h"
#include "app/shell/SqlDabase.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/Clock.h"
#include "platform/security/Keychain.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenRegistry.h"
#include "tests/app/notify/AnnouncementScreenFixture.h"
#include "tests/server/HttpServer.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using announcementtest::AnnouncementScreenTest;
using State = EGORefreshTableHeaderView::State;

std::string localized(const char* key) { return platform::Bundle::localizedString(key); }

// Row dates are built from the clock's year because the cells print a date of the current year
// differently from an older one. A fixed year in the rows would change the expected labels when
// the year turns.
std::string thisYear() { return Utility::stringFromDateFormat(platform::Clock::now(), "yyyy"); }

// The application delegate, also noting the unread count each time the
// home badge is asked to refresh.
class BadgeDelegate : public announcementtest::NetworkDelegate {
public:
    // The count is read at the moment of the call, so one vector answers two questions: its size
    // is how often a refresh was asked for, and its last entry is what the store held at that
    // time.
    void setAnnouncementPopNum() override { badges.push_back(AnnouncementsDataHandle::getUnReadAnnouncementsCount()); }
    std::vector<long long> badges;
};

// Gives each test a running server, a signed-in user and an announcements table, then lets the
// screen work through its ordinary adapters. Tests steer it from three sides: what the server
// answers, what they write straight into the store, and notifications they post by hand.
class AnnouncementsViewControllerTest : public AnnouncementScreenTest {
public:
    void SetUp() override
    {
        AnnouncementScreenTest::SetUp();
        ui::Application::shared().setDelegate(badgeDelegate);
        // Requests are sent to the address kept under this key, so it has to be set before a
        // screen is opened; the fetches then arrive at the loopback server and can be counted.
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        platform::UserDefaults::standard().setObjectForKey("u1", "kUserID");
        // This value comes back at the end of the page address that the opening test expects.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok9"));
        // The table has to exist before a reply is stored, and before a test inserts or removes
        // announcements itself.
        AnnouncementsDataHandle::createAnnouncementsTable();
        // The two callbacks are matched by position: the first starts a list fetch, the second a
        // token check. TearDown replaces them with an empty environment.
        AnnouncementsViewController::setEnvironment({
            [] { AppDelegateAdapter::getBroadcast(); },
            [] { AccountAdapter::sharedAccountAdapter()->verifyToken(nullptr); },
        });
        // The body is chosen when the request arrives, not when the route is set. A test can
        // therefore open on an empty list, turn withRows on, and have the next fetch bring the
        // rows.
        server.route("*", "/org/broadcast.json", [this](const testserver::Request&) {
            return testserver::Response::json(withRows ? answer(rowsJson()) : answer(""));
        });
        server.route("*", "/account/verify_token.json", testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":0}})"));
        // Counts each post of this notification, whether it comes from a server answer or is
        // posted by the test itself.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, AnnouncementAdapter::kAnnouncementNotification, [this](const platform::Notification&) { ++replies; });
    }

    // The observer goes first because its callback captures this fixture. The screen and its
    // navigation controller are released next, before the adapters are reset and the database is
    // destroyed, so that the screen never outlives what it reads from. The base class is torn down
    // last.
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        navigation.reset();
        screen.reset();
        AnnouncementsViewController::setEnvironment({});
        ManagerModule::resetForTesting();
        AnnouncementAdapter::resetForTesting();
        AccountAdapter::resetForTesting();
        SqlDabase::Destroy();
        AnnouncementScreenTest::TearDown();
    }

    // Wraps the rows in the envelope of a successful answer, with a zero code outside and a zero
    // result_code inside. An empty list gives an empty broadcast array, which is still a success.
    // The userid is the one stored in SetUp.
    static std::string answer(const std::string& list)
    {
        return R"({"code":0,"msg":"","zumet":{"result_code":0,"userid":"u1","desc":"","timestamp":1700,"result":{"broadcast":[)"
               + list + "]}}}";
    }

    // Six announcements: one read, one of an earlier year, one without a
    // publisher and one without a page.
    std::string rowsJson() const
    {
        // The rows are listed out of date order on purpose, so a list that merely kept the order
        // of the answer would not pass the newest-first check.
        const std::string year = thisYear();
        const struct {
            const char* id;
            std::string date;
            const char* from;
            std::string href;
            const char* read;
        } rows[] = {
            { "1", year + "-05-02 09:00:00", "行政部", page("1"), "0" },
            { "2", year + "-06-01 10:30:00", "信息中心", page("2"), "0" },
            { "3", year + "-05-20 08:15:00", "", page("3"), "1" },
            { "4", "2019-12-30 17:00:00", "人力资源部", page("4"), "0" },
            { "5", year + "-01-03 11:00:00", "行政部", "", "0" },
        };
        std::string list;
        for (const auto& row : rows) {
            if (!list.empty())
                list += ",";
            // The JSON is joined by hand without escaping, so a quote or backslash in a row's
            // value would break the whole answer. Each title is 公告 followed by the id, which lets
            // the tests name a row by its title.
            list += std::string(R"({"broad_id":")") + row.id + R"(","broad_title":"公告)" + row.id
                    + R"(","broad_date":")" + row.date + R"(","broad_from":")" + row.from + R"(","broad_kind":"通知")"
                    + R"(,"broad_href":")" + row.href + R"(","broad_desc":"d","read_status":")" + row.read + R"("})";
        }
        return list;
    }

    // The path is added without a slash, so the base address has to end in one. The address
    // already has a query, which is why the screen's own parameters are expected after an & and
    // not a question mark.
    std::string page(const std::string& id) const { return server.baseUrl() + "notice/detail.html?id=" + id; }

    // Opens the list from a home screen and waits for the answers it asked for.
    void open(int expectedReplies)
    {
        // A fresh screen on an empty store asks twice, so the tests pass 2 here. The count covers
        // the replies since SetUp, not since this call.
        screen = std::make_shared<AnnouncementsViewController>();
        navigation = push(screen);
        waitForReplies(expectedReplies);
    }

    // The count is a running total: after open(2), waiting for one more reply means passing 3.
    // More replies than asked for also satisfy it, so a test that cares about an exact number
    // compares fetches() as well. Settling afterwards lets the screen finish its work on the last
    // reply.
    void waitForReplies(int count)
    {
        ASSERT_TRUE(test::pumpUntil([&] { return replies >= count; }));
        ui::ScreenDriver::settle();
    }

    ui::TableView& table() { return *screen->_announcementTable; }
    // Ask just for rows the table has now, since the returned reference is made from the pointer
    // the table hands back.
    AnnouncementCell& cell(int row)
    {
        auto* found = dynamic_cast<AnnouncementCell*>(table().cellForRowAtIndexPath({ 0, row }));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Reads the screen's data and not the drawn cells. Tests that need the table to agree check
    // numberOfRowsInSection separately.
    std::vector<std::string> titles()
    {
        std::vector<std::string> result;
        for (const auto& broadcast : screen->mArrayDataList)
            result.push_back(broadcast->strBroadTitle);
        return result;
    }
    // A hidden label counts as no note, whatever text it still holds.
    std::string note() { return screen->_noteLabel->isHidden() ? std::string() : screen->_noteLabel->text(); }
    // Counted at the server, so a fetch shows up when its request arrives, which can be before its
    // reply has been handled.
    int fetches() { return server.hits("*", "/org/broadcast.json"); }

    // Pulls the list down by `distance` points and lets go. The toolkit keeps
    // drags within the content, so the rubber band is lent as a top inset.
    void pullDown(double distance)
    {
        // The drag is worked out from the offset after the inset is in place, so the list ends at
        // -distance wherever it started. From offset 0 a pull of 60 drags by -60; from offset -60
        // a pull of 70 drags by just -10 more.
        table().setContentInset({ distance, 0, 0, 0 });
        ui::ScreenDriver::dragTable(table(), -distance - table().contentOffset().y);
    }

    // Goes through the real button and sheet. Index 0 is unread, 1 read, 2 all and 3 cancel.
    void filter(int index)
    {
        screen->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
        ASSERT_NE(ui::ScreenDriver::presentedSheet(), nullptr);
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(index));
        ui::ScreenDriver::settle();
    }

    testserver::HttpServer server;
    std::shared_ptr<BadgeDelegate> badgeDelegate = std::make_shared<BadgeDelegate>();
    std::shared_ptr<AnnouncementsViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    // Atomic because the route handler may read it on another thread while the test changes it.
    std::atomic<bool> withRows { false };
    int replies { 0 };
};

TEST_F(AnnouncementsViewControllerTest, AnEmptyStoreFetchesTwiceAndTheRepliesFillTheListNewestFirst)
{
    open(2);
    const auto requests = server.requests();
    ASSERT_EQ(fetches(), 2);
    // The server sees other kinds of request too, so the loop picks out the fetches by path. Both
    // have to ask from timestamp 0.
    for (const auto& request : requests) {
        if (request.path == "/org/broadcast.json") {
            EXPECT_EQ(request.queryValue("timestamp"), "0");
        }
    }
    EXPECT_EQ(note(), "暂无公告");
    EXPECT_EQ(screen->_noteLabel->frame(), (ui::Rect { 0, 150, 320, 30 }));
    EXPECT_EQ(table().numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->navigationTitleLabel->text(), localized("CVCorporateAnnouncements"));
    EXPECT_EQ(screen->navigationRightButton->titleForState(ui::Normal), "筛选");
    // The table fills what is left under the 44 point title bar: 44 + 416 = 460.
    EXPECT_EQ(table().frame(), (ui::Rect { 0, 44, 320, 416 }));

    // A pull past the threshold fetches once, half a second later.
    withRows = true;
    pullDown(60);
    // A pull of 60 stays below the threshold and the following pull of 70 passes it, so the
    // threshold lies between the two.
    EXPECT_FALSE(screen->_bReloading);
    pullDown(70);
    EXPECT_TRUE(screen->_bReloading);
    EXPECT_EQ(screen->refreshHeaderView->state(), State::Loading);
    loop().advance(0.4);
    EXPECT_EQ(fetches(), 2);
    loop().advance(0.1);
    // Two replies came from opening the screen, so the one for the pull is the third.
    waitForReplies(3);
    EXPECT_EQ(fetches(), 3);
    EXPECT_EQ(screen->refreshHeaderView->state(), State::Normal);
    EXPECT_FALSE(screen->_bReloading);

    EXPECT_EQ(note(), "");
    EXPECT_TRUE(screen->_noteLabel->isHidden());
    // By date: 06-01, 05-20, 05-02, 01-03, and last the row from 2019. The read row 公告3 keeps its
    // place by date and is not moved to the end.
    EXPECT_EQ(titles(), (std::vector<std::string> { "公告2", "公告3", "公告1", "公告5", "公告4" }));
    // The home badge is refreshed by the replies, with the store's count.
    ASSERT_FALSE(badgeDelegate->badges.empty());
    // Five rows are stored and 公告3 is already read, which leaves 4.
    EXPECT_EQ(badgeDelegate->badges.back(), 4);

    const std::string year = thisYear();
    struct Expected {
        bool bold;
        ui::Color colour;
        const char* from;
        std::string date;
    };
    const ui::Color grey { 0.4, 0.4, 0.4 };
    // Unread rows are bold and black, read ones plain and grey. A row without a publisher shows an
    // empty label and not a bare prefix. A date in this year loses its year and seconds, while an
    // older one keeps the year and loses the time.
    const Expected expected[] = {
        { true, ui::Color::black(), "发布人：信息中心", "06-01 10:30" },
        { false, grey, "", "05-20 08:15" },
        { true, ui::Color::black(), "发布人：行政部", "05-02 09:00" },
        { true, ui::Color::black(), "发布人：行政部", "01-03 11:00" },
        { true, ui::Color::black(), "发布人：人力资源部", "2019-12-30" },
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        AnnouncementCell& shown = cell(row);
        EXPECT_EQ(shown.themeLabel->font(), expected[row].bold ? ui::Font::boldSystem(16) : ui::Font::system(16));
        EXPECT_EQ(shown.themeLabel->textColor(), expected[row].colour);
        EXPECT_EQ(shown.nameLabel->text(), expected[row].from);
        EXPECT_EQ(shown.dateLabel->text(), expected[row].date);
    }
    // The date ends 5 points from the right edge: 220 + 95 = 315 of 320.
    EXPECT_EQ(cell(0).dateLabel->frame(), (ui::Rect { 220, 15, 95, 20 }));
    EXPECT_EQ(cell(0).frame().height(), 50);
}

TEST_F(AnnouncementsViewControllerTest, AReusedCellDropsThePublisherOfItsLastRow)
{
    // The cell is made directly, without a table, so that the same object is certain to be filled
    // twice, as happens when a table reuses it.
    AnnouncementCell shown("c", 320);
    BroadcastModel broadcast;
    broadcast.strBroadFrom = "行政部";
    shown.showBroadcast(broadcast);
    EXPECT_EQ(shown.nameLabel->text(), "发布人：行政部");
    // An empty publisher has to overwrite the label. If the cell skipped it, the name set for the
    // earlier announcement would still be showing.
    broadcast.strBroadFrom.clear();
    shown.showBroadcast(broadcast);
    EXPECT_EQ(shown.nameLabel->text(), "");
}

TEST_F(AnnouncementsViewControllerTest, TheFilterSheetPicksUnreadReadOrAllAndCancelKeepsIt)
{
    withRows = true;
    open(2);
    // Both replies carried the same five rows, so a count of five also shows that the second reply
    // did not double them.
    ASSERT_EQ(titles().size(), 5u);
    screen->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitles(),
              (std::vector<std::string> { localized("未读"), localized("已读"), localized("全部"), localized("CVCancel") }));
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(3));

    // The cancel step comes right after unread because four rows must remain then; if cancel fell
    // back to all, 公告3 would return. The last step shows that all brings back every row after a
    // narrower filter.
    const struct {
        int index;
        std::vector<std::string> titles;
    } steps[] = {
        { 0, { "公告2", "公告1", "公告5", "公告4" } },
        { 3, { "公告2", "公告1", "公告5", "公告4" } },
        { 1, { "公告3" } },
        { 2, { "公告2", "公告3", "公告1", "公告5", "公告4" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.index);
        filter(step.index);
        EXPECT_EQ(titles(), step.titles);
        EXPECT_EQ(note(), "");
    }

    // With nothing read, the read filter says so; all hides the note again.
    ASSERT_TRUE(AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag("3", false));
    // The read flag was changed in the store behind the screen's back, so the empty result shows
    // that picking a filter reads the store again.
    filter(1);
    EXPECT_TRUE(titles().empty());
    EXPECT_EQ(note(), "暂无已读公告");
    filter(2);
    EXPECT_EQ(note(), "");
    EXPECT_EQ(titles().size(), 5u);
}

TEST_F(AnnouncementsViewControllerTest, OpeningARowVerifiesTheTokenMarksItReadAndComingBackFetchesNothing)
{
    withRows = true;
    open(2);
    // With the unread filter on, a row that becomes read has to drop out of the list, which is
    // checked after coming back.
    filter(0);
    ASSERT_EQ(titles().front(), "公告2");
    // Taken after the opening fetches, so the later checks compare against this point and not
    // against a fixed number.
    const int before = fetches();
    const int badgesBefore = static_cast<int>(badgeDelegate->badges.size());

    ASSERT_TRUE(ui::ScreenDriver::tapRow(table(), { 0, 0 }));
    ui::ScreenDriver::settle();
    ASSERT_TRUE(server.waitForHits("*", "/account/verify_token.json", 1, 5));
    auto* web = dynamic_cast<AnnouncementsWebVC*>(navigation->topViewController());
    ASSERT_NE(web, nullptr);
    // The announcement's own address comes first and unchanged, followed by the version and the
    // token from the keychain.
    EXPECT_EQ(web->strURL, page("2") + "&version=2&token=tok9");
    // Opening marks the announcement read in the store at once: 4 unread become 3 while the page
    // is still on top.
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 3);

    ASSERT_TRUE(ui::ScreenDriver::tapBackButton(*navigation));
    ui::ScreenDriver::settle();
    // A fetch would be on its way at once.
    test::pumpUntil([] { return false; }, 0.3);
    // Coming back from a page rereads the store but asks neither the server nor the badge for
    // anything. Entering from the home screen behaves differently, as the end of this test shows.
    EXPECT_EQ(fetches(), before);
    EXPECT_EQ(static_cast<int>(badgeDelegate->badges.size()), badgesBefore);
    // The unread filter stays and the read row has left it.
    EXPECT_EQ(screen->_echooseType, AnnouncementsViewController::UnRead);
    EXPECT_EQ(titles(), (std::vector<std::string> { "公告1", "公告5", "公告4" }));
    filter(2);
    // 公告2 is first again once all rows are shown, now in the grey of a read row.
    EXPECT_EQ(cell(0).themeLabel->textColor(), (ui::Color { 0.4, 0.4, 0.4 }));

    // Without a page address the announcement opens natively.
    ASSERT_EQ(titles()[3], "公告5");
    ASSERT_TRUE(ui::ScreenDriver::tapRow(table(), { 0, 3 }));
    ui::ScreenDriver::settle();
    auto* detail = dynamic_cast<AnnouncementDetailVC*>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->broadCast, nullptr);
    EXPECT_EQ(detail->broadCast->strBroadTitle, "公告5");
    ASSERT_TRUE(ui::ScreenDriver::tapBackButton(*navigation));
    ui::ScreenDriver::settle();
    // The native screen follows the same rule as the web page: returning from it starts no fetch.
    EXPECT_EQ(fetches(), before);

    // Leaving for the home screen and coming again fetches and shows all.
    filter(0);
    ASSERT_TRUE(ui::ScreenDriver::tapBackButton(*navigation));
    ui::ScreenDriver::settle();
    // The same screen object is pushed again, so the return to the full list comes from the screen
    // appearing and not from it being newly made. The unread filter was set just before to make
    // that change visible.
    navigation->pushViewController(screen, true);
    ui::ScreenDriver::settle();
    EXPECT_TRUE(test::pumpUntil([&] { return fetches() == before + 1; }));
    EXPECT_EQ(screen->_echooseType, AnnouncementsViewController::All);
}

TEST_F(AnnouncementsViewControllerTest, DeletingAsksFirstAndRemovesTheRowFromListAndStore)
{
    withRows = true;
    open(2);
    ASSERT_EQ(titles().front(), "公告2");
    // Cancel is tried first because it leaves 公告2 at the top for the second round, which then
    // confirms with button 0.
    const struct {
        int button;
        bool removed;
    } cases[] = { { 1, false }, { 0, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table(), { 0, 0 }));
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->tag(), AnnouncementsViewController::kDeleteAlertTag);
        EXPECT_EQ(alert->message(), "确定删除此条公告?");
        EXPECT_EQ(alert->title(), localized("CVNote"));
        EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(),
                  (std::vector<std::string> { localized("CVOK"), localized("CVCancel") }));
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(c.button));
        ui::ScreenDriver::settle();
        // Both sides are true or false together: 公告2 must still lead the list exactly when the
        // delete was cancelled.
        EXPECT_EQ(titles().front() == "公告2", !c.removed);
        EXPECT_EQ(table().numberOfRowsInSection(0), c.removed ? 4 : 5);
        EXPECT_EQ(AnnouncementsDataHandle::isExistAnnouncements("2"), !c.removed);
    }
}

TEST_F(AnnouncementsViewControllerTest, AConfirmedDeleteRemovesTheSwipedAnnouncementAfterTheListChanged)
{
    withRows = true;
    open(2);
    // What the adapter reports for a good answer, with its codes as strings. Posting it by hand
    // lets the test choose the moment a reply comes in.
    const platform::Dictionary success { { "errorCode", "0" }, { "result_code", "0" } };
    // A pushed announcement's fetch answer comes while the alert is up and
    // puts a newer announcement on the swiped row.
    ASSERT_EQ(titles().front(), "公告2");
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table(), { 0, 0 }));
    BroadcastModel newer;
    newer.strBroadID = "9";
    newer.strBroadTitle = "公告9";
    // Later than the date of any other row, so this announcement takes row 0 and moves the swiped
    // one to row 1.
    newer.strBroadDate = thisYear() + "-12-31 23:00:00";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(newer));
    // The insert alone changes just the store; this post makes the screen reload. The list is
    // checked straight afterwards without running the loop, so the reload has to happen within the
    // call.
    platform::NotificationCenter::defaultCenter().post(AnnouncementAdapter::kAnnouncementNotification, success);
    ASSERT_EQ(titles().front(), "公告9");
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ui::ScreenDriver::settle();
    // The alert has to remember which announcement was swiped, not its row. Deleting by row 0
    // would have taken 公告9, which was never swiped.
    EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements("2"));
    EXPECT_TRUE(AnnouncementsDataHandle::isExistAnnouncements("9"));
    EXPECT_EQ(titles(), (std::vector<std::string> { "公告9", "公告3", "公告1", "公告5", "公告4" }));

    // The swiped announcement left the store before the confirmation:
    // nothing else is deleted.
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(table(), { 0, 1 }));
    // The swiped row 1 held 公告3. After the reload it holds 公告1, the announcement that a delete by
    // row number would wrongly take.
    ASSERT_TRUE(AnnouncementsDataHandle::removeAnnouncementWithid("3"));
    platform::NotificationCenter::defaultCenter().post(AnnouncementAdapter::kAnnouncementNotification, success);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ui::ScreenDriver::settle();
    EXPECT_EQ(titles(), (std::vector<std::string> { "公告9", "公告1", "公告5", "公告4" }));
    EXPECT_EQ(table().numberOfRowsInSection(0), 4);
    for (const char* id : { "9", "1", "5", "4" })
        EXPECT_TRUE(AnnouncementsDataHandle::isExistAnnouncements(id)) << id;
}

TEST_F(AnnouncementsViewControllerTest, EachKindOfAnswerEndsTheLoadingAndShowsItsToast)
{
    withRows = true;
    open(2);
    using Edge = Utility::Toast::Edge;
    // A non-zero errorCode is a network failure, shown at the bottom with the message if there is
    // one. Otherwise result_code decides, and a refusal is shown at the top, with desc if given. A
    // missing errorCode counts as no network failure. A missing, empty or non-numeric result_code
    // must count as a refusal, although a simple conversion of "x" would give 0 and look like
    // success.
    const struct {
        platform::Dictionary info;
        const char* toast; // none for success
        Edge edge;
        double offset;
    } cases[] = {
        { { { "errorCode", "7" }, { "strErrorMsg", "连接超时" } }, "公告-连接超时", Edge::Bottom, 60 },
        { { { "errorCode", "7" }, { "strErrorMsg", "" } }, "CVNET_ERROR_MESSAGE", Edge::Bottom, 60 },
        { { { "errorCode", "7" } }, "CVNET_ERROR_MESSAGE", Edge::Bottom, 60 },
        { { { "errorCode", "0" }, { "result_code", "3" } }, "公告获取失败", Edge::Top, 70 },
        { { { "result_code", "3" }, { "desc", "无权查看" } }, "公告-无权查看", Edge::Top, 70 },
        { { { "errorCode", "0" } }, "公告获取失败", Edge::Top, 70 },
        { { { "result_code", "x" } }, "公告获取失败", Edge::Top, 70 },
        { { { "result_code", "" } }, "公告获取失败", Edge::Top, 70 },
        { { { "errorCode", "0" }, { "result_code", "0" } }, nullptr, Edge::Top, 0 },
        { { { "result_code", "0" } }, nullptr, Edge::Top, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast ? c.toast : "success");
        toasts.clear();
        badgeDelegate->badges.clear();
        // Takes a row from the store without telling the screen, which still lists five.
        // Afterwards the list size shows whether the answer caused a rebuild: 4 if it did, 5 if
        // not.
        ASSERT_TRUE(AnnouncementsDataHandle::removeAnnouncementWithid("1"));
        // No fetch is running here, so the loading state is set by hand to give the answer
        // something to end.
        screen->_bReloading = true;
        screen->refreshHeaderView->setState(State::Loading);
        platform::NotificationCenter::defaultCenter().post(AnnouncementAdapter::kAnnouncementNotification, c.info);
        EXPECT_FALSE(screen->_bReloading);
        EXPECT_EQ(screen->refreshHeaderView->state(), State::Normal);
        if (!c.toast) {
            EXPECT_TRUE(toasts.empty());
            // Only a successful answer rebuilds the list.
            EXPECT_EQ(titles().size(), 4u);
            EXPECT_EQ(badgeDelegate->badges.size(), 1u);
        } else {
            ASSERT_EQ(toasts.size(), 1u);
            // The table holds the key for this one message, and it is turned into the localized
            // text here. The other entries are compared as they stand.
            const std::string expected
                = c.toast == std::string("CVNET_ERROR_MESSAGE") ? localized("CVNET_ERROR_MESSAGE") : c.toast;
            EXPECT_EQ(toasts[0].text, expected);
            EXPECT_EQ(toasts[0].edge, c.edge);
            EXPECT_EQ(toasts[0].offset, c.offset);
            EXPECT_EQ(toasts[0].duration, 1.5);
            EXPECT_EQ(titles().size(), 5u);
            // A failed answer must leave the badge alone as well as the list.
            EXPECT_TRUE(badgeDelegate->badges.empty());
        }
        // Put the row back for the next case.
        BroadcastModel again;
        again.strBroadID = "1";
        again.strBroadTitle = "公告1";
        again.strBroadDate = thisYear() + "-05-02 09:00:00";
        ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(again));
        // Reloads the list from the store, so the next case again starts with five rows shown,
        // even after a failed answer that rebuilt nothing.
        screen->handleData();
    }
}

TEST_F(AnnouncementsViewControllerTest, TheListIsTheAnnouncementsModuleScreen)
{
    registerAnnouncementScreens();
    // The screen is asked for by its name alone, and the cast checks that the name leads to this
    // type.
    EXPECT_NE(std::dynamic_pointer_cast<AnnouncementsViewController>(
                  ui::ScreenRegistry::create("AnnouncementsViewController")),
              nullptr);
    // The registry is shared by the whole process, so the name is taken out again and does not
    // carry over into later tests.
    ui::ScreenRegistry::unregisterClass("AnnouncementsViewController");
}

} // namespace
