// The conversation screen: opening, the history and its older pages, date
// headers, pushed messages, failed sends, the profile, the full-screen
// picture, a memory-pressure unload, and the gift-picture queue and share
// sheet that nothing calls yet.

#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantMessageResponseEntity.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/graphics/ImageCodec.h"
#include "tests/app/download/HostilePictures.h"
#include "app/shell/PictureCheck.h"
#include "tests/support/PictureBytes.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

namespace {

using assistantscreen_test::AssistantScreenTest;
using Session = AssistantSessionViewController;

// "2023-11-15 05:MM:SS" for a number of seconds after 05:00:00.
std::string at(int seconds)
{
    char text[32];
    // Hours carry over from the seconds: 3800 is one hour, three minutes and 20 seconds, which
    // gives "2023-11-15 06:03:20". The hour is not wrapped at midnight, so the argument has to
    // stay below 19 hours, 68400 seconds.
    std::snprintf(text, sizeof text, "2023-11-15 %02d:%02d:%02d", 5 + seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// Every test starts with two stored assistants: 7, the chief, and 8, an ordinary one. Messages are
// stored first and the screen is opened afterwards, while pushes and send answers are imitated by
// posting the same notifications that the screen listens to.
class ConversationScreenTest : public AssistantScreenTest {
public:
    void SetUp() override
    {
        AssistantScreenTest::SetUp();
        chief = storeAssistant("7", "小薇", 2);
        other = storeAssistant("8", "小安", 1);
    }

    // Stores `count` messages of assistant 7 a minute apart, the last
    // `unread` of them unread; texts "m0", "m1", ...
    static void storeHistory(int count, int unread = 0)
    {
        // The read flag is true for the first count - unread messages. With 20 and 3 it holds for
        // m0 to m16, leaving m17 to m19 unread.
        for (int i = 0; i < count; ++i)
            storeMessage(7, "m" + std::to_string(i), at(i * 60), i < count - unread);
    }

    std::shared_ptr<Session> open(const std::string& ua_id = "7")
    {
        auto screen = Session::initWithAssistantData(rowOf(ua_id));
        show(screen);
        return screen;
    }

    // Reads the screen's own row data, oldest first, so the last element is the newest message.
    // The spacer row is not part of that data.
    static std::vector<std::string> texts(const Session& screen)
    {
        std::vector<std::string> out;
        for (const auto& row : screen.m_sessionDataArray())
            out.push_back(row.at("SessionItem").objectAs<AssistantSessionItem>()->tmessage());
        return out;
    }

    // The upper bound is left out: range(15, 20) is m15 to m19, five texts.
    static std::vector<std::string> range(int from, int to)
    {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i)
            out.push_back("m" + std::to_string(i));
        return out;
    }

    // Posts the notice only and stores nothing. Tests that need the record in the database store
    // it first under the same message id. The time is fixed at one hour, later than the rows most
    // tests store.
    static void push(const char* name, int ua_id, const std::string& messageId, const std::string& text)
    {
        auto item = std::make_shared<AssistantSessionItem>();
        item->setUa_id(ua_id);
        item->setMessage_id(messageId);
        item->setTmessage(text);
        item->setCellType(1);
        item->setRecorde_time(at(3600));
        platform::NotificationCenter::defaultCenter().post(name, { { "dataDetail", platform::Value(item) } });
    }

    // Carries two separate results: the transport's code as a string and the number from the
    // server's answer. A send counts as good only when both are zero, and the client id says which
    // message is meant.
    static void sendAnswer(const char* code, int result, const std::string& clientId)
    {
        auto answer = std::make_shared<AssistantMessageResponseEntity>();
        answer->m_iCode = result;
        answer->m_client_mess_id = clientId;
        platform::NotificationCenter::defaultCenter().post(
            AssistantAdapter::kSendMessageNotification,
            { { "iErrorCode", platform::Value(code) }, { "dataDetail", platform::Value(answer) } });
    }

    // Half a point of slack keeps rounding in the row heights from failing the comparison.
    static bool atBottom(ui::TableView& table)
    {
        return std::abs(table.contentOffset().y - table.maximumContentOffset().y) < 0.5;
    }

    std::shared_ptr<AssistantEntity> chief;
    std::shared_ptr<AssistantEntity> other;
};

TEST_F(ConversationScreenTest, TitlesNameTheAssistantOrTheProduct)
{
    EXPECT_EQ(Session::initWithAssistantData(rowOf("7"))->title(), "与小薇的对话");
    // The title falls back to the product's name both when there is no assistant and when the
    // assistant's name is empty, so an empty name never appears inside the sentence.
    EXPECT_EQ(Session::initWithAssistantData({})->title(), "Corvela");
    auto nameless = storeAssistant("9", "", 0);
    EXPECT_EQ(Session::initWithAssistantData(rowOf("9"))->title(), "Corvela");
}

TEST_F(ConversationScreenTest, FromThePickerTheChiefGetsTheInvitation)
{
    storeAssistant("5", "小云", 1);
    // The list of assistants is held by a shared object. It has to be reloaded after the database
    // changes, because the picker's way in chooses from that list.
    AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    platform::Dictionary colleague { { "user_name", platform::Value("张三") } };
    auto screen = Session::initWithContactsArray({ platform::Value(colleague) });
    EXPECT_EQ(screen->title(), "与小薇的对话");
    EXPECT_FALSE(screen->isFromAssistant);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("7"), "7");
    show(screen);
    // Opening from the picker stores and shows a single row, the invitation, which must mention
    // the chosen colleague by name.
    ASSERT_EQ(screen->m_sessionDataArray().size(), 1u);
    auto invitation = screen->m_sessionDataArray()[0].at("SessionItem").objectAs<AssistantSessionItem>();
    EXPECT_EQ(invitation->cellType(), AssistantSessionItem::kInviteKind);
    EXPECT_NE(invitation->tmessage().find("张三"), std::string::npos);
}

TEST_F(ConversationScreenTest, FromThePickerWithoutChiefTheFirstIsTaken)
{
    AssaistantDataHandle::removeAll();
    storeAssistant("8", "小安", 1);
    storeAssistant("9", "小云", 0);
    AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    EXPECT_EQ(Session::initWithContactsArray({})->title(), "与小安的对话");
    // Choosing an assistant with an empty contact list stores no message: its conversation is
    // still without records.
    EXPECT_EQ(SessionDataHandle::getTheLastNumRecordByUa_id(5, 8).size(), 0u);
}

TEST_F(ConversationScreenTest, WithoutAssistantsNothingIsShownStoredOrCrashes)
{
    AssaistantDataHandle::removeAll();
    AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    // These messages belong to an assistant that has just been removed. They must neither appear
    // nor be marked read, which the count of three unread at the end confirms.
    storeHistory(3, 3);
    auto screen = Session::initWithContactsArray({ platform::Value(platform::Dictionary {}) });
    EXPECT_EQ(screen->title(), "");
    show(screen);
    push(AssistantGetSessionData::kHandled10Notification, 0, "", "x");
    // Loading older messages without an assistant has to pass through its half-second delay and
    // finish with nothing to add.
    screen->beginLoadingOlder();
    loop().advance(0.5);
    EXPECT_TRUE(screen->m_sessionDataArray().empty());
    // The one row left is the spacer, which is there even when the conversation is empty.
    EXPECT_EQ(screen->m_middelTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(SessionDataHandle::getUnreadRecordsByUa_id(7).size(), 3u);
}

TEST_F(ConversationScreenTest, HistoryShowsTheNewestFiveOrAllUnreadAndMarksThemRead)
{
    // The number shown is the larger of five and the unread count. With 5 unread it is still m15
    // to m19; with 7 it grows to m13 to m19, so no unread message stays hidden behind a pull.
    const std::tuple<int, std::vector<std::string>> cases[] = {
        { 0, range(15, 20) }, { 3, range(15, 20) }, { 5, range(15, 20) }, { 7, range(13, 20) },
    };
    for (const auto& [unread, shown] : cases) {
        SCOPED_TRACE(unread);
        // Records outlive the screen, so each case clears them; otherwise the texts of two cases
        // would mix.
        SessionDataHandle::removeAllRecords();
        storeHistory(20, unread);
        auto screen = open();
        EXPECT_EQ(texts(*screen), shown);
        EXPECT_EQ(screen->showSessionCount, static_cast<int>(shown.size()));
        EXPECT_EQ(screen->m_middelTableView()->numberOfRowsInSection(0), static_cast<int>(shown.size()) + 1);
        // Asks the table's delegate directly for the row after the last message, which is the
        // spacer and has a fixed height.
        EXPECT_EQ(screen->m_middelTableView()->delegate()->tableViewHeightForRowAtIndexPath(
                      *screen->m_middelTableView(), ui::IndexPath::forRow(static_cast<int>(shown.size()), 0)),
                  Session::kSpacerHeight);
        // Opening is what marks messages as read, the ones beyond the newest five included.
        EXPECT_TRUE(SessionDataHandle::getUnreadRecordsByUa_id(7).empty());
    }
}

TEST_F(ConversationScreenTest, PullAddsTheNextTenOlderAboveHalfASecondLater)
{
    storeHistory(20);
    // A message of the other assistant lies in the same stretch of time. It must not turn up in
    // any of the loaded pages.
    storeMessage(8, "other", at(30));
    auto screen = open();
    // The toolkit keeps drags within the content, so the rubber band is lent
    // as a top inset.
    auto pullDown = [&](double distance) {
        ui::TableView& table = *screen->m_middelTableView();
        table.setContentInset({ distance, 0, 0, 0 });
        // The drag is counted from the present offset so that it ends at -distance. From an offset
        // of 100 and a distance of 70 it moves by -170 and stops at -70.
        ui::ScreenDriver::dragTable(table, -distance - table.contentOffset().y);
    };
    // Sixty points are too few to start loading and seventy are enough, so the threshold lies
    // between them.
    pullDown(60);
    EXPECT_FALSE(screen->reloading());
    pullDown(70);
    EXPECT_TRUE(screen->reloading());
    EXPECT_EQ(screen->refreshHeaderView()->state(), EGORefreshTableHeaderView::Loading);
    loop().advance(0.4);
    EXPECT_EQ(texts(*screen), range(15, 20));
    loop().advance(0.1);
    EXPECT_FALSE(screen->reloading());
    EXPECT_EQ(screen->refreshHeaderView()->state(), EGORefreshTableHeaderView::Normal);
    // Ten older messages join the five on show, m5 to m14. The next load finds only m0 to m4, and
    // the one after that finds nothing and must not repeat any.
    EXPECT_EQ(texts(*screen), range(5, 20));
    screen->beginLoadingOlder();
    loop().advance(0.5);
    EXPECT_EQ(texts(*screen), range(0, 20));
    screen->beginLoadingOlder();
    loop().advance(0.5);
    EXPECT_EQ(texts(*screen), range(0, 20));
}

TEST_F(ConversationScreenTest, DateHeadersFollowTheLastHeaderBy600Seconds)
{
    storeMessage(7, "a", at(0));
    storeMessage(7, "b", at(600));
    storeMessage(7, "c", at(1201));
    storeMessage(7, "d", at(1802));
    auto screen = open();
    std::vector<int> shown;
    for (int row = 0; row < 4; ++row) {
        shown.push_back(screen->m_sessionDataArray()[row].at("SessionItem").objectAs<AssistantSessionItem>()->isShowDate());
        auto* cell = dynamic_cast<AssistantShowTableViewCell*>(
            screen->m_middelTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->m_groupTitleLabel->isHidden(), shown.back() != 0) << row;
    }
    // The first message has a header. "b" comes exactly 600 seconds later, which is not enough;
    // "c" is 1201 seconds after the header of "a", and "d" is 601 after that of "c", so both get
    // their own.
    EXPECT_EQ(shown, (std::vector<int> { 1, 0, 1, 1 }));
}

TEST_F(ConversationScreenTest, TheNewestMessageLiesClearOfTheTailBar)
{
    const std::string longText = "请在周五之前把项目评审会的材料发给王五，并确认三楼大会议室的投影和视频设备都已调试好。";
    // The stored times are 700 seconds apart, so each row also gets a date header. Together with
    // the long text this makes the five rows taller than the table, and the screen has to scroll
    // to its end.
    for (int i = 0; i < 5; ++i)
        storeMessage(7, longText + std::to_string(i), at(i * 700));
    auto screen = open();
    ui::ScreenDriver::settle();
    auto& table = *screen->m_middelTableView();
    const int newest = static_cast<int>(screen->m_sessionDataArray().size()) - 1;
    ASSERT_EQ(newest, 4);
    ui::TableViewCell* cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(newest, 0));
    ASSERT_NE(cell, nullptr) << "the newest message is out of sight";
    // A null target converts to window coordinates. The cell, the tail bar and the table have
    // different parents, so their own frames could not be compared directly.
    const ui::Rect bubble = cell->convertRectToView(cell->bounds(), nullptr);
    const ui::Rect tail = screen->m_tailView()->convertRectToView(screen->m_tailView()->bounds(), nullptr);
    const ui::Rect shown = table.convertRectToView(table.bounds(), nullptr);
    EXPECT_LE(bubble.maxY(), tail.minY() + 0.5);
    EXPECT_GE(bubble.minY(), shown.minY());
    // The spacer row fills what lies between the newest message and the
    // table's end, behind the bar.
    EXPECT_NEAR(shown.maxY() - bubble.maxY(), 80, 0.5);
}

TEST_F(ConversationScreenTest, APictureArrivingLateKeepsTheNewestMessageClearOfTheTailBar)
{
    // The picture queue is shared by all cells. Replacing it keeps the picture from being fetched,
    // and the destructor puts the default back even when a failed assertion leaves the test early.
    struct NoDownloads {
        NoDownloads() { AssistantShowTableViewCell::setPictureQueue([](const std::shared_ptr<AssistantSessionItem>&) { }); }
        ~NoDownloads() { AssistantShowTableViewCell::setPictureQueue(nullptr); }
    } noDownloads;
    // A series with a picture among the newest five, its file still to come.
    for (int i = 0; i < 8; ++i)
        storeMessage(7, "m" + std::to_string(i), at(i * 60));
    const auto picture = storeLatePicture(7, at(500));
    for (int i = 8; i < 10; ++i)
        storeMessage(7, "m" + std::to_string(i), at(600 + i * 60));
    auto screen = open();
    ui::ScreenDriver::settle();
    auto& table = *screen->m_middelTableView();
    // Gives the lower edge of the newest message in the window, or a huge number when its cell is
    // not on screen, so that a lost cell fails the comparison instead of passing it.
    const auto newestBottom = [&] {
        const int newest = static_cast<int>(screen->m_sessionDataArray().size()) - 1;
        ui::TableViewCell* cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(newest, 0));
        return cell ? cell->convertRectToView(cell->bounds(), nullptr).maxY() : 1e9;
    };
    const double tailTop = screen->m_tailView()->convertRectToView(screen->m_tailView()->bounds(), nullptr).minY();
    ASSERT_LE(newestBottom(), tailTop + 0.5);

    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::pictureFolder()));
    // The file is written before the notice goes out, because the row takes its new height from
    // the picture it then finds.
    writeImage(AssistantGetSessionData::pictureFolder() + "/late.png", ui::Color::red(), { 400, 300 });
    const auto arrive = [&] {
        platform::NotificationCenter::defaultCenter().post(AssistantGetSessionData::kPictureNotification,
                                                           { { "SessionItem", platform::Value(picture) } });
        ui::ScreenDriver::settle();
    };
    arrive();
    EXPECT_LE(newestBottom(), tailTop + 0.5) << "the grown picture row pushed the newest message under the bar";
    // The table was at its end before the picture came, so it has to be at the new end afterwards;
    // keeping the old offset would leave the newest message too low.
    EXPECT_NEAR(table.contentOffset().y, table.maximumContentOffset().y, 0.5);

    // Scrolled away from the end (as after a pull), a row that grows leaves
    // the position alone.
    ui::ScreenDriver::scrollTable(table, 0);
    arrive();
    EXPECT_EQ(table.contentOffset().y, 0);
}

TEST_F(ConversationScreenTest, PushesForThisAssistantShowAndScroll)
{
    storeHistory(12);
    auto screen = open();
    // Stored before the notice is posted, so the record already exists when the screen hears of
    // the message.
    storeMessage(7, "pushed", at(3600), false, "p1");
    push(AssistantGetSessionData::kHandled10Notification, 7, "p1", "pushed");
    ASSERT_EQ(texts(*screen).back(), "pushed");
    // Five rows from opening and the one pushed make six. The counter must follow pushes, as it
    // says how many messages are on show.
    EXPECT_EQ(screen->showSessionCount, 6);
    EXPECT_TRUE(atBottom(*screen->m_middelTableView()));

    storeMessage(8, "elsewhere", at(3700), false, "p2");
    // A push for another assistant reaches this screen as well, since the notification is common
    // to all, and has to be ignored here.
    push(AssistantGetSessionData::kHandled10Notification, 8, "p2", "elsewhere");
    EXPECT_EQ(texts(*screen).back(), "pushed");

    // An id of 0 names no assistant. Such messages belong to the chief's conversation, which is
    // the one open in this test.
    storeMessage(0, "unfiled", at(3800), false, "p3");
    push(AssistantGetSessionData::kHandled10Notification, 0, "p3", "unfiled");
    EXPECT_EQ(texts(*screen).back(), "unfiled");
}

TEST_F(ConversationScreenTest, UnfiledPushesShowOnlyWithTheChief)
{
    // The same unfiled push as with the chief, but the open conversation is that of the ordinary
    // assistant, so nothing may appear.
    auto screen = open("8");
    storeMessage(0, "unfiled", at(3800), false, "p3");
    push(AssistantGetSessionData::kHandled10Notification, 0, "p3", "unfiled");
    EXPECT_TRUE(screen->m_sessionDataArray().empty());
}

TEST_F(ConversationScreenTest, ActionNoticesShowOnceAndWithoutIdsEach)
{
    storeHistory(2);
    auto screen = open();
    storeMessage(7, "notice", at(3600), false, "n1");
    push(AssistantGetSessionData::kHandled80Notification, 7, "n1", "notice");
    // The second notice carries the same message id and is dropped. An empty id cannot tell two
    // notices apart, so the notices without one are both shown.
    push(AssistantGetSessionData::kHandled80Notification, 7, "n1", "notice");
    EXPECT_EQ(texts(*screen), (std::vector<std::string> { "m0", "m1", "notice" }));
    push(AssistantGetSessionData::kHandled80Notification, 7, "", "first");
    push(AssistantGetSessionData::kHandled80Notification, 7, "", "second");
    EXPECT_EQ(texts(*screen), (std::vector<std::string> { "m0", "m1", "notice", "first", "second" }));
}

TEST_F(ConversationScreenTest, RefusedAndFailedSendsAreMarked)
{
    AssistantGetSessionData::shareAssistantGetSessionData();
    for (int i = 0; i < 3; ++i) {
        // Stored as already sent well, so a mark found later must come from the answer. The
        // seconds set the order, which makes row number and id suffix agree.
        AssistantSessionItem own;
        own.setUa_id(7);
        own.setIsSelf(1);
        own.setIsRead(1);
        own.setSuccese(1);
        own.setCellType(1);
        own.setFilesize(1);
        own.setTmessage("own" + std::to_string(i));
        own.setClient_mess_id("own-" + std::to_string(i));
        own.setRecorde_time(at(i));
        SessionDataHandle::insertWithID(own);
    }
    auto screen = open();
    struct Case {
        const char* code;
        int result;
        int row;
        bool marked;
    };
    // Code "0" with result 0 leaves its message unmarked. A refusal by the server ("0" with 5) and
    // a failure on the way ("-3" with 0) both mark theirs, so neither value may be checked alone.
    for (const Case& c : { Case { "0", 0, 1, false }, Case { "0", 5, 0, true }, Case { "-3", 0, 2, true } }) {
        SCOPED_TRACE(c.row);
        const std::string id = "own-" + std::to_string(c.row);
        sendAnswer(c.code, c.result, id);
        auto item = screen->m_sessionDataArray()[c.row].at("SessionItem").objectAs<AssistantSessionItem>();
        EXPECT_EQ(item->succese(), c.marked ? 0 : 1);
        auto* cell = dynamic_cast<AssistantShowTableViewCell*>(
            screen->m_middelTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(c.row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->m_unsucceseBtn->isHidden(), c.marked);
        // The stored record is changed in place: there is still exactly one under the client id,
        // and it carries the same state as the row.
        ASSERT_EQ(SessionDataHandle::getRecordsByClient_mess_id(id).size(), 1u);
        EXPECT_EQ(SessionDataHandle::getRecordsByClient_mess_id(id)[0]->succese(), c.marked ? 0 : 1);
    }
}

TEST_F(ConversationScreenTest, PortraitAndProfileButtonOpenTheProfileOwnPortraitNothing)
{
    auto screen = open();
    screen->imageClick(true);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    screen->imageClick(false);
    ASSERT_TRUE(dynamic_cast<AssaistantDetailInfoViewController*>(top()));
    // Goes back to the conversation, so the profile found after the button press is a new one and
    // not the one opened by the portrait.
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(screen->profileButton()->titleForState(ui::Normal), "助理资料");
    screen->profileButton()->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_TRUE(dynamic_cast<AssaistantDetailInfoViewController*>(top()));
}

TEST_F(ConversationScreenTest, PictureShowsFullScreenOverTheBarsUntilTouched)
{
    auto screen = open();
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::pictureFolder()));
    writeImage(AssistantGetSessionData::pictureFolder() + "/photo.png", ui::Color::red(), { 40, 30 });
    AssistantSessionItem picture;
    picture.setCellType(AssistantSessionItem::kPictureKind);
    picture.setFilename("photo.png");
    const std::size_t before = window->subviews().size();
    screen->showImage(picture);
    // The cover is attached to the window itself, not to the conversation's view. That is how it
    // can lie over the navigation bar and the tail bar.
    ASSERT_EQ(window->subviews().size(), before + 1);
    auto* cover = dynamic_cast<ui::Button*>(window->subviews().back().get());
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->frame(), ui::Rect(0, 0, 320, 480));
    ui::ImageView* image = nullptr;
    // The cover may hold further image views, so the picture's own is picked out by its frame, 360
    // points high and 60 points from the top and bottom.
    for (const auto& view : cover->subviews())
        if (auto* candidate = dynamic_cast<ui::ImageView*>(view.get()); candidate && candidate->frame() == ui::Rect(0, 60, 320, 360))
            image = candidate;
    // Decoded on a worker at the viewer's size; a smaller picture keeps its own.
    ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    ASSERT_TRUE(image && image->image());
    EXPECT_EQ(image->image()->size(), (ui::Size{40, 30}));
    cover->sendActionsForControlEvents(ui::TouchDown);
    EXPECT_EQ(window->subviews().size(), before);
}

TEST_F(ConversationScreenTest, APictureArrivingForARowOutOfSightMovesTheRowsBelowIt)
{
    // The oldest message shown is a picture whose file has not come yet; the
    // conversation opens at its newest rows, the picture's out of sight.
    struct NoDownloads {
        NoDownloads() { AssistantShowTableViewCell::setPictureQueue([](const std::shared_ptr<AssistantSessionItem>&) { }); }
        ~NoDownloads() { AssistantShowTableViewCell::setPictureQueue(nullptr); }
    } noDownloads;
    const auto picture = storeLatePicture(7, at(0));
    // The messages are stored unread, which makes the screen open with all twenty rows instead of
    // five. The picture row then lies far above the visible part.
    for (int i = 1; i < 20; ++i)
        storeMessage(7, "m" + std::to_string(i), at(i * 60), false);
    auto screen = open();
    ui::TableView& table = *screen->m_middelTableView();
    ASSERT_EQ(screen->m_sessionDataArray().size(), 20u);
    const ui::IndexPath first = ui::IndexPath::forRow(0, 0);
    const ui::IndexPath second = ui::IndexPath::forRow(1, 0);
    // The test has a point only while the first row has no cell, because the height then has to be
    // corrected without one.
    ASSERT_EQ(table.cellForRowAtIndexPath(first), nullptr);

    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::pictureFolder()));
    writeImage(AssistantGetSessionData::pictureFolder() + "/late.png", ui::Color::red(), { 400, 300 });
    platform::NotificationCenter::defaultCenter().post(AssistantGetSessionData::kPictureNotification,
                                                       { { "SessionItem", platform::Value(picture) } });
    ui::ScreenDriver::scrollTable(table, 0);
    const ui::Rect row = table.rectForRowAtIndexPath(first);
    // The table must use the height computed from the current data, not the one it took before the
    // file arrived.
    EXPECT_DOUBLE_EQ(row.height(), AssistantShowTableViewCell::getCellHight(screen->m_sessionDataArray()[0]));
    ui::TableViewCell* below = table.cellForRowAtIndexPath(second);
    ASSERT_NE(below, nullptr);
    // The next row has to begin exactly where the picture row ends; a stale position would make
    // the two overlap or leave a gap.
    EXPECT_DOUBLE_EQ(below->frame().y(), row.maxY());
}

// A PNG whose header names 60000 x 60000 pixels, then bytes that are no
// rows: no decoder may ever turn it into a picture.
std::string hostilePicture()
{
    // The length is given because the text contains NUL bytes, at which a plain C string would
    // stop. 8 bytes of signature, 8 of chunk length and type and 13 of header make 29.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x01\0\0\0\0", 29);
    png += "\x12\x34\x56\x78"; // the header's checksum, wrong as well
    return png + std::string(2000, '\xab');
}

// The observer is an ordinary function without captures, so the bytes it looks for and the number
// it has seen are kept in these two globals. Each test sets both before it installs the observer.
std::string g_watchedPicture;
std::atomic<int> g_mainThreadDecodes { 0 };

// Counts a decode only when it runs on the main thread and its input is exactly the watched
// picture, so icons decoded by the interface do not disturb the count. The sizes are compared
// first, which keeps the byte comparison within both buffers.
void countMainThreadDecodes(std::span<const std::uint8_t> bytes)
{
    if (platform::RunLoop::isMainThread() && bytes.size() == g_watchedPicture.size()
        && std::equal(bytes.begin(), bytes.end(), g_watchedPicture.begin(),
                      [](std::uint8_t a, char b) { return a == std::uint8_t(b); }))
        ++g_mainThreadDecodes;
}

TEST_F(ConversationScreenTest, APushedPictureThatNeverDecodesIsFetchedTwiceAtMostAndNeverDecodedOnMain)
{
    g_watchedPicture = hostilePicture();
    gfx::detail::setDecodeObserver(&countMainThreadDecodes);
    struct Case {
        const char* what;
        bool storedBefore; // as an earlier version of the application left it
        int mainThreadDecodes;
    };
    const Case cases[] = {
        { "fetched now", false, 0 },
        // Decoded again on a worker, never on the main thread.
        { "stored by an earlier run", true, 0 },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        AssistantGetSessionData::attemptDealloc(); // a new run of the application
        g_mainThreadDecodes = 0;
        // Each case has its own address, so the server's hit count and the limit on fetches start
        // afresh.
        const std::string path = "/pictures/hostile" + std::to_string(i) + ".png";
        server.route("GET", path, testserver::Response::text(g_watchedPicture));
        auto screen = open();

        auto message = std::make_shared<Messager>();
        message->msg_type = 10;
        message->msg_id = "hostile" + std::to_string(i);
        auto content = std::make_shared<MessagerContent10>();
        content->ua_id = "7";
        // The server's base address already ends in a slash, so the path's leading one is dropped.
        content->message = "看图[img]" + server.baseUrl() + path.substr(1) + "[/img]";
        message->msg_content = content;
        // The file name is derived by building the item from the same message. The test can
        // therefore place a file under that name before the push is handled.
        const std::string file = AssistantGetSessionData::pictureFolder() + "/"
                                 + AssistantSessionItem::initTextReceiveItemWithMessage(*message)->filename();
        if (c.storedBefore) {
            ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::pictureFolder()));
            ASSERT_TRUE(platform::Files::writeAtomically(file, g_watchedPicture));
        }
        // Goes through the real handler for pushed messages rather than posting the final notice,
        // since the fetching and storing under test start there.
        AssistantGetSessionData::shareAssistantGetSessionData()->handleMESSAGE_10(
            { { "kMessageContent", platform::Value(message) } });
        ASSERT_EQ(texts(*screen).back(), "看图");

        // Ten minutes of the conversation, its rows laid out anew every few
        // seconds as scrolling and pushes would.
        ui::TableView& table = *screen->m_middelTableView();
        // 600 virtual seconds in steps of 5 give about 120 rounds of laying out the rows, each a
        // chance to ask for the picture again.
        const double end = platform::Clock::now() + 600;
        while (platform::Clock::now() < end) {
            // Downloads run in real time while the clock is virtual. Each round waits until none
            // is under way, so that a new layout meets a finished attempt.
            ASSERT_TRUE(test::pumpUntil(
                [] { return AssistantGetSessionData::shareAssistantGetSessionData()->downLoadingArray().empty(); }, 20));
            table.reloadData();
            ui::ScreenDriver::settle();
            loop().advance(5);
        }
        settle();
        EXPECT_GE(server.hits("GET", path), 1);
        // The picture has to be tried at least once, but the repeated layouts may not push the
        // number of requests beyond the limit per address.
        EXPECT_LE(server.hits("GET", path), AssistantGetSessionData::kMaxFetchesPerAddress);
        EXPECT_EQ(g_mainThreadDecodes.load(), c.mainThreadDecodes);
        // What never decodes is never stored over what was there.
        EXPECT_EQ(platform::Files::read(file), c.storedBefore ? std::optional(g_watchedPicture) : std::nullopt);
    }
    // The observer applies to the whole process, so it is taken out again; later tests would
    // otherwise still report their decodes to it.
    gfx::detail::setDecodeObserver(nullptr);
}

// Pushes message `id` of assistant 7 naming the picture at `path` of the
// test's server; returns the file it is stored as.
std::string pushPicture(testserver::HttpServer& server, const std::string& id, const std::string& path)
{
    auto message = std::make_shared<Messager>();
    message->msg_type = 10;
    message->msg_id = id;
    auto content = std::make_shared<MessagerContent10>();
    content->ua_id = "7";
    content->message = "看图" + id + "[img]" + server.baseUrl() + path.substr(1) + "[/img]";
    message->msg_content = content;
    // Worked out before the push is handled, from the same message, so the caller knows where the
    // picture will be stored if it is accepted.
    const std::string file = AssistantGetSessionData::pictureFolder() + "/"
                             + AssistantSessionItem::initTextReceiveItemWithMessage(*message)->filename();
    AssistantGetSessionData::shareAssistantGetSessionData()->handleMESSAGE_10(
        { { "kMessageContent", platform::Value(message) } });
    return file;
}

// The pictures the conversation's cells show now.
std::vector<std::shared_ptr<ui::Image>> shownPictures(Session& screen)
{
    std::vector<std::shared_ptr<ui::Image>> out;
    ui::TableView& table = *screen.m_middelTableView();
    // Rows out of sight give no cell and the spacer is not a message cell, so both become null in
    // the cast and are skipped. A hidden picture button is skipped too, whatever image it holds.
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
        auto* cell = dynamic_cast<AssistantShowTableViewCell*>(table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        if (cell && !cell->m_cellButton1->isHidden())
            if (auto image = cell->m_cellButton1->backgroundImageForState(ui::Normal))
                out.push_back(image);
    }
    return out;
}

TEST_F(ConversationScreenTest, EightPushedLargePicturesKeepTheConversationWithinItsBudgetAndOffTheMainThread)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        bool stored;
    };
    const Case cases[] = {
        // 160 MB decoded: over the photo cap, never stored.
        { "1-bit png of 6300 x 6300", picturebytes::oneBitPng(6300, 6300), false },
        // 64 MB decoded, within the cap: kept at the size drawn.
        { "1-bit png of 4000 x 4000", picturebytes::oneBitPng(4000, 4000), true },
    };
    const std::size_t budget = picturecheck::sharedCache().budget();
    ASSERT_EQ(budget, std::size_t(32) << 20);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Both memories are emptied between the cases: the shared session data with its downloads,
        // and the pictures already decoded.
        AssistantGetSessionData::attemptDealloc();
        picturecheck::forgetPictures();
        g_watchedPicture.assign(c.body.begin(), c.body.end());
        g_mainThreadDecodes = 0;
        gfx::detail::setDecodeObserver(&countMainThreadDecodes);
        auto screen = open();
        ui::ScreenDriver::settle();
        // Taken after the screen has settled, so the interface's own images are part of the
        // starting value and only what the pushed pictures add is measured.
        const std::int64_t before = gfx::Image::liveBytes();
        std::vector<std::string> files;
        for (int n = 0; n < 8; ++n) {
            // Eight different addresses make eight separate downloads, although the bytes are the
            // same.
            const std::string path = "/pictures/large" + std::to_string(i) + "-" + std::to_string(n) + ".png";
            server.route("GET", path, testserver::Response::text(g_watchedPicture));
            files.push_back(pushPicture(server, "large" + std::to_string(i) + "-" + std::to_string(n), path));
        }
        ui::TableView& table = *screen->m_middelTableView();
        ASSERT_TRUE(test::pumpUntil(
            [] { return AssistantGetSessionData::shareAssistantGetSessionData()->downLoadingArray().empty(); }, 120));
        // Every row laid out, and each shown picture decoded, once.
        for (int n = 0; n < 8; ++n) {
            // A picture is decoded when its row is shown, so each row is scrolled into view in
            // turn.
            table.scrollToRowAtIndexPath(ui::IndexPath::forRow(n, 0), ui::TableViewScrollPosition::Top, false);
            ui::ScreenDriver::settle();
            if (c.stored) {
                ASSERT_TRUE(test::pumpUntil([&] {
                    // Settling inside the condition lets a decode finished on a worker reach its
                    // cell. Without it the loop could wait on a layout that nobody triggers.
                    ui::ScreenDriver::settle();
                    for (const auto& shown : shownPictures(*screen))
                        if (shown->size() == ui::Size { 200, 200 })
                            return true;
                    return false;
                }, 60));
            }
        }
        settle();
        // Removed before the checks, so that a failing assertion further down does not leave it
        // installed.
        gfx::detail::setDecodeObserver(nullptr);
        EXPECT_EQ(g_mainThreadDecodes.load(), 0);
        for (const std::string& file : files)
            EXPECT_EQ(platform::Files::read(file).has_value(), c.stored);
        EXPECT_LE(picturecheck::sharedCache().bytes(), budget);
        // At the size drawn, a picture is 400 x 400 pixels of 4 bytes, 640000 bytes, so eight take
        // about 5 MB. A single one kept at full size would need 64 MB, twice the budget of 32 MB.
        EXPECT_LE(gfx::Image::liveBytes() - before, std::int64_t(budget));
        if (c.stored) {
            EXPECT_GT(picturecheck::sharedCache().bytes(), 0u);
            // A picture shows at its drawn size: 200 points, 400 pixels.
            const auto shown = shownPictures(*screen);
            ASSERT_FALSE(shown.empty());
            const auto drawn = std::find_if(shown.begin(), shown.end(),
                                            [](const auto& image) { return image->size() == ui::Size { 200, 200 }; });
            ASSERT_NE(drawn, shown.end());
            // 400 pixels over 200 points means two pixels per point: the picture is reduced for
            // memory but stays sharp on the screen it is drawn for.
            EXPECT_EQ((*drawn)->pixelWidth(), 400);
        }
    }
}

TEST_F(ConversationScreenTest, APictureRowIsAsHighBeforeItsPictureIsReadyWhenShownAndAfterEviction)
{
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::pictureFolder()));
    // 400 x 300 stored, tagged to be turned a quarter: shown 300 x 400.
    auto jpeg = ui::Image::filled(ui::Color::red(), { 400, 300 })->jpegData(0.9);
    const std::uint8_t exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                  0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The tag goes in after the first two bytes, the marker that opens a JPEG, because application
    // segments have to follow that marker.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    ASSERT_TRUE(platform::Files::writeAtomically(AssistantGetSessionData::pictureFolder() + "/late.png",
                                                 std::string(jpeg.begin(), jpeg.end())));
    const auto picture = storeLatePicture(7, at(0));
    auto screen = open();
    ui::TableView& table = *screen->m_middelTableView();
    const ui::IndexPath first = ui::IndexPath::forRow(0, 0);
    const platform::Dictionary row = screen->m_sessionDataArray()[0];
    // Looked up anew at each use, since a reload may give the row a different cell.
    auto cell = [&] { return dynamic_cast<AssistantShowTableViewCell*>(table.cellForRowAtIndexPath(first)); };
    // Shown 300 x 400, fitted into 200 x 300: 200 x 266.7 points.
    auto fitsShown = [](ui::Size size) {
        // The scale is the smaller of 200 / 300 and 300 / 400, which is 2 / 3, and 400 * 2 / 3 =
        // 800 / 3. Had the turn been ignored, 400 x 300 would fit as 200 x 150.
        return std::abs(size.width - 200) < 0.01 && std::abs(size.height - 800.0 / 3) < 0.01;
    };
    auto showsPicture = [&] {
        ui::ScreenDriver::settle();
        auto* shown = cell();
        const auto image = shown ? shown->m_cellButton1->backgroundImageForState(ui::Normal) : nullptr;
        return image && fitsShown(image->size());
    };
    // Taken before the picture is decoded and used as the measure for everything after. The height
    // has to come from the file's header and its orientation, or the row would jump when the
    // picture appears.
    const double height = AssistantShowTableViewCell::getCellHight(row);
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(first).height(), height);
    ASSERT_NE(cell(), nullptr);
    EXPECT_TRUE(fitsShown(cell()->m_cellButton1->frame().size));

    ASSERT_TRUE(test::pumpUntil(showsPicture, 20));
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(row), height);
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(first).height(), height);

    // Evicted: the row keeps its height and the picture comes back.
    picturecheck::sharedCache().clear();
    // The reload makes the row ask for its picture again. Until the new decode is done it has to
    // hold the same height and frame without an image.
    table.reloadData();
    ui::ScreenDriver::settle();
    EXPECT_DOUBLE_EQ(AssistantShowTableViewCell::getCellHight(row), height);
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(first).height(), height);
    ASSERT_NE(cell(), nullptr);
    EXPECT_TRUE(fitsShown(cell()->m_cellButton1->frame().size));
    ASSERT_TRUE(test::pumpUntil(showsPicture, 20));
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(first).height(), height);
}

TEST_F(ConversationScreenTest, PushesStillShowAfterAMemoryWarningUnload)
{
    storeHistory(3);
    auto screen = open();
    // Another controller is put on top first, because a view is unloaded under memory pressure
    // only while it is not visible.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    loop().poll();
    ui::ViewController::broadcastMemoryWarning();
    ASSERT_FALSE(screen->isViewLoaded());
    navigation->popViewControllerAnimated(false);
    loop().poll();
    ASSERT_TRUE(screen->isViewLoaded());
    // The view is built a second time on return. The three messages must be there once, not added
    // to the rows from the first load.
    EXPECT_EQ(texts(*screen), range(0, 3));
    storeMessage(7, "after", at(3600), false, "a1");
    // Shows that the screen still listens after the unload; a registration dropped with the view
    // and not renewed would lose this message.
    push(AssistantGetSessionData::kHandled10Notification, 7, "a1", "after");
    EXPECT_EQ(texts(*screen).back(), "after");
}

TEST_F(ConversationScreenTest, VoiceLengthsRoundUp)
{
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
    auto wav = [](const std::string& name, std::uint32_t samples) {
        ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/" + name, samples)) << name;
    };
    wav("two.wav", 16000);
    wav("more.wav", 16800);
    // 16000 samples are two seconds, so 8000 make one. 16800 samples last 2.1 seconds and round up
    // to "3". A missing file and a name that is only a parent folder both give "0".
    const std::pair<const char*, const char*> cases[] = {
        { "two.wav", "2" }, { "more.wav", "3" }, { "missing.wav", "0" }, { "..", "0" },
    };
    for (const auto& [name, seconds] : cases)
        EXPECT_EQ(Session::audioTime(name), seconds) << name;
}

TEST_F(ConversationScreenTest, GiftPicturesComeOneAtATimeNewestSecondAndAFailureStops)
{
    auto screen = Session::init();
    // Also prepares the server's answer. Each picture is tagged with its code, so a stored file
    // can be traced to the gift it came from.
    auto gift = [&](const std::string& code) {
        auto item = AssistantGiftItem::init();
        item->m_giftCode = code;
        item->m_imagePath = server.baseUrl() + "gifts/" + code;
        server.route("GET", "/gifts/" + code, testserver::Response::text(hostile::taggedPng(code)));
        return item;
    };
    screen->insertIntoImageDownArray(gift("a"));
    screen->insertIntoImageDownArray(gift("b"));
    screen->insertIntoImageDownArray(gift("c"));
    // This code would point outside the folder if used as a file name. The item has to leave the
    // queue without a request and without a file.
    screen->insertIntoImageDownArray(gift(".."));
    ASSERT_TRUE(test::pumpUntil([&] { return screen->giftImageQueue().empty(); }));
    std::vector<std::string> order;
    for (const auto& request : server.requests())
        if (request.path.rfind("/gifts/", 0) == 0)
            order.push_back(request.path.substr(7));
    // "a" is fetched at once and stays first. "b" joins behind it, then "c" is put in second place
    // ahead of "b", so the queue reads a, c, b, and the requests follow it.
    EXPECT_EQ(order, (std::vector<std::string> { "a", "c", "b" }));
    EXPECT_EQ(platform::Files::read(Utility::getDocumentsDirectory() + "/c.png"),
              std::optional<std::string>(hostile::taggedPng("c")));
    EXPECT_FALSE(platform::Files::read(Utility::getDocumentsDirectory() + "/...png"));

    auto broken = AssistantGiftItem::init();
    broken->m_giftCode = "broken";
    broken->m_imagePath = server.baseUrl() + "gifts/broken";
    server.route("GET", "/gifts/broken", testserver::Response::text("no", 404));
    screen->insertIntoImageDownArray(broken);
    // Waits behind the failing picture. It must not be requested, since a failure stops the queue
    // instead of moving on to the next item.
    screen->insertIntoImageDownArray(gift("d"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/gifts/broken") > 0; }));
    settle();
    // Fetched once: the pass the last answer posted does not start it again.
    EXPECT_EQ(server.hits("GET", "/gifts/broken"), 1);
    EXPECT_EQ(server.hits("GET", "/gifts/d"), 0);
    // The failed item keeps its place at the head and "d" stays behind it; nothing is dropped on
    // failure.
    EXPECT_EQ(screen->giftImageQueue().size(), 2u);
}

TEST_F(ConversationScreenTest, AGiftPictureThatDoesNotDecodeIsNotStoredAndFetchedTwiceAtMost)
{
    auto screen = Session::init();
    for (const auto& body : hostile::badBodies()) {
        SCOPED_TRACE(body.name);
        const std::string code = body.name;
        server.route("GET", "/gifts/" + code, testserver::Response::text(body.body));
        // The same address is queued four times, and each time the queue has to empty. The request
        // count must still end at the limit, so later rounds are dropped without asking the
        // server.
        for (int round = 0; round < 4; ++round) {
            auto item = AssistantGiftItem::init();
            item->m_giftCode = code;
            item->m_imagePath = server.baseUrl() + "gifts/" + code;
            screen->insertIntoImageDownArray(item);
            ASSERT_TRUE(test::pumpUntil([&] { return screen->giftImageQueue().empty(); }));
        }
        settle();
        EXPECT_EQ(server.hits("GET", "/gifts/" + code), picturecheck::kMaxFetchesPerAddress);
        EXPECT_FALSE(platform::Files::read(Utility::getDocumentsDirectory() + "/" + code + ".png"));
    }
}

TEST_F(ConversationScreenTest, ShareSheetOpensTheShareScreenForItsServiceWhenOnline)
{
    std::vector<std::tuple<std::string, std::string, int>> made;
    Session::setShareScreenFactory([&](const std::string& text, const std::string& image, int service) {
        made.emplace_back(text, image, service);
        return std::make_shared<ui::ViewController>();
    });
    auto screen = open();
    // The two named buttons have indexes 0 and 1 and the cancel button comes last, as 2. Of the
    // three presses below, 1 opens the share screen, 2 cancels, and 0 comes while offline.
    ui::ActionSheet sheet("", nullptr, "取消", {}, { "a", "b" });
    screen->actionSheetClickedButtonAtIndex(sheet, 1);
    screen->actionSheetClickedButtonAtIndex(sheet, 2);
    delegate->online = false;
    screen->actionSheetClickedButtonAtIndex(sheet, 0);
    // The factory is shared by all screens and refers to a local of this test, so it has to be
    // cleared before the test returns.
    Session::setShareScreenFactory({});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::get<0>(made[0]), Session::shareText());
    EXPECT_EQ(std::get<1>(made[0]), Utility::getDocumentsDirectory() + "/WeiBoShareImage.png");
    EXPECT_EQ(std::get<2>(made[0]), 1);
    // The conversation and the one share screen: the cancelled and the offline press pushed
    // nothing.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(ConversationScreenTest, AShareSheetLeftShownAfterTheScreenWentCallsNothing)
{
    int made = 0;
    Session::setShareScreenFactory([&](const std::string&, const std::string&, int) {
        ++made;
        return std::make_shared<ui::ViewController>();
    });
    auto screen = open();
    screen->showShareSheet();
    ASSERT_TRUE(ui::ScreenDriver::presentedSheet());
    std::weak_ptr<Session> gone = screen;
    // Replacing the stack takes the conversation away while its sheet is still presented, which is
    // the situation under test.
    navigation->setViewControllers({ std::make_shared<ui::ViewController>() }, false);
    screen.reset();
    // Gives pending steps that still hold the screen a second to run out, so the check that
    // follows sees whether the sheet itself keeps it alive.
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(gone.expired());
    // The button can still be pressed after the screen has gone. The sheet must find that its
    // receiver no longer exists and make no share screen.
    EXPECT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    Session::setShareScreenFactory({});
    EXPECT_EQ(made, 0);
}

} // namespace
