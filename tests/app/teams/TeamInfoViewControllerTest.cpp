/*
 * Drives the team chat screen from stored message to drawn row: paging, time texts, bubble
 * geometry, row reuse, sending, the menu, notifications and unread counts. A typical test writes
 * the team and its messages to the store, pushes the chat with open(), acts through taps, sheets
 * or posted notifications, then compares the store, the controller's chatArray and the table. The
 * team has to be stored before the chat appears, or the chat pops itself. Rows written with
 * store() reach an open chat when a notification makes it read the store again. Time is virtual
 * and the zone pinned, so delays and dates come out exact.
 */
#include "app/teams/TeamInfoViewController.h"

#include "app/teams/ProjectTeamViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/ConsoleBuffer.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "tests/app/teams/TeamScreenFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;
using ui::Driver;

// Each skin piece gets a flat colour of its own, so the rendering test can tell from pixel counts
// which pieces were drawn.
const ui::Color kTimeGrey = ui::Color::fromRGB255(90, 90, 90);
const ui::Color kLeftBlue = ui::Color::fromRGB255(60, 120, 230);
const ui::Color kRightGreen = ui::Color::fromRGB255(40, 200, 80);
const ui::Color kFailPink = ui::Color::fromRGB255(250, 150, 200);
const ui::Color kMarkRed = ui::Color::fromRGB255(220, 0, 0);
const ui::Color kPhotoYellow = ui::Color::fromRGB255(250, 220, 0);

constexpr const char* kTeam = "5";
constexpr const char* kTeamName = "移动办公项目组";
constexpr const char* kChatPath = "/group/group_sendchat.json";
// The missing-thumbnail case expects the picture view to take exactly this size, so the
// placeholder is shown unscaled.
constexpr ui::Size kFailImageSize { 60, 45 };

class TeamChatTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        // The skin files have to exist before a chat is built, because its bubbles, time headers
        // and failure marks are checked against these images.
        TeamScreenTest::SetUp();
        writeSkinImage("team_time_bg.png", kTimeGrey, { 40, 24 });
        writeSkinImage("left_bubble.png", kLeftBlue, { 50, 40 });
        writeSkinImage("right_bubble.png", kRightGreen, { 50, 40 });
        writeSkinImage("team_fail_image.png", kFailPink, kFailImageSize);
        writeSkinImage("team_image_send_fail.png", kMarkRed, { 30, 30 });
        for (const char* name : { "project_menu_button.png", "project_menu_button_down.png" })
            writeSkinImage(name, ui::Color::fromRGB255(120, 120, 120), { 36, 36 });
        // The sender name for own messages: the send test expects this value in the "from" column
        // of the row it stores.
        platform::UserDefaults::standard().setObjectForKey("张伟", "kName");
    }

    // Formats in the zone pinned at that moment, so the text depends on the zone member below.
    static std::string localTime(double at) { return Utility::stringFromDateFormat(at, "yyyy-MM-dd HH:mm:ss"); }

    // The defaults describe a text from another member: showType "1" with isSelf empty. In these
    // tests showType "0" is a notice and "2" a picture, isSelf "1" puts the row on the right, and
    // textType "2" marks a failed send. Tests fill the struct by position, so reordering the
    // fields would silently shift their values.
    struct Message {
        std::string id {};
        std::string content {};
        std::string showType { "1" };
        std::string isSelf {};
        std::string from { "李娜" };
        std::string textType {};
        std::string imagePath {};
        std::string group { kTeam };
    };

    // Stored `secondsAgo` before now; later calls are newer when they are
    // given fewer seconds.
    static void store(const Message& m, double secondsAgo = 0)
    {
        // One moment is stored in two forms, as seconds and as local text, so both columns agree.
        // It is read from the virtual clock, which makes the ages exact.
        const double at = platform::Clock::now() - secondsAgo;
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%lf", at);
        Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "1013", m.content, "", seconds, localTime(at), m.id, "", m.isSelf, m.showType, m.group, m.from,
            m.textType, m.imagePath, "", "");
    }

    // Padded to two digits, so 7 gives "消息07" and 12 gives "消息12".
    static std::string historyText(int i) { return std::string("消息") + (i < 10 ? "0" : "") + std::to_string(i); }

    // Spaces the messages a minute apart, oldest first: with a count of 20, number 0 is 20 minutes
    // old and number 19 one minute. All of them lie in the past, so a later store() without an age
    // is the newest row.
    static void storeHistory(int count)
    {
        for (int i = 0; i < count; ++i)
            store({ "m" + std::to_string(100 + i), historyText(i) }, 60.0 * (count - i));
    }

    // The chat pushed over a plain root screen.
    std::shared_ptr<TeamInfoViewController> open(const std::string& owner = "0")
    {
        // An existing team row is left alone, owner included. A test that wants another owner has
        // to delete the groups first, as the menu test does.
        if (Store::selectGroupWithGroup_id(kTeam).empty())
            storeTeam(kTeam, kTeamName, "1700000000", "0", 3, owner);
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        // The root is on screen before the chat is pushed, and settling afterwards lets the push
        // finish, so the tests start with the chat already appeared.
        ui::ScreenDriver::show(*window, navigation);
        auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, kTeamName);
        navigation->pushViewController(chat, false);
        ui::ScreenDriver::settle();
        return chat;
    }

    // The chat after building its view, not on any screen: for the builders.
    std::shared_ptr<TeamInfoViewController> loaded()
    {
        auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, kTeamName);
        // Asking for the view is what builds it. No team needs to be stored here, since the chat
        // does not appear.
        chat->view();
        return chat;
    }

    // Reads the controller's records and not the table. The two can differ, as they do between a
    // pull and its delayed reload.
    static Texts rowTexts(const TeamInfoViewController& chat)
    {
        Texts out;
        for (const auto& record : chat.chatArray)
            out.push_back(record->chatText);
        return out;
    }

    // The range is half open: history(12, 20) gives the eight texts from 消息12 to 消息19.
    static Texts history(int from, int to)
    {
        Texts out;
        for (int i = from; i < to; ++i)
            out.push_back(historyText(i));
        return out;
    }

    // The toolkit keeps drags within the content, so the rubber band is
    // lent as a top inset.
    static void pullDown(TeamInfoViewController& chat, double distance)
    {
        ui::TableView& table = *chat.tableV;
        table.setContentOffset({ 0, 0 });
        table.setContentInset({ distance, 0, 0, 0 });
        // The drag is worked out from the current offset, so it lands at -distance even if setting
        // the inset has moved the content. A distance of 70 ends at an offset of -70.
        ui::ScreenDriver::dragTable(table, -distance - table.contentOffset().y);
        // The lent inset is taken back, so that later offsets and atEnd() are measured without it.
        table.setContentInset({ 0, 0, 0, 0 });
    }

    // True when the bottom of the visible part meets the bottom of the content, within half a
    // point. Content shorter than the table fails this at offset 0, so the tests using it first
    // store more rows than fit.
    static bool atEnd(ui::TableView& table)
    {
        return std::abs(table.contentOffset().y + table.frame().height() - table.contentSize().height) < 0.5;
    }

    // Compares addresses, so it stays meaningful after a pop: the test's own pointer keeps the
    // chat alive while the navigation stack has let it go.
    bool onStack(const TeamInfoViewController& chat) const
    {
        for (ui::ViewController* screen : ui::ScreenDriver::navigationStack(*navigation))
            if (screen == &chat)
                return true;
        return false;
    }

    static std::string storedTeamField(const char* key)
    {
        const auto rows = Store::selectGroupWithGroup_id(kTeam);
        return rows.empty() ? std::string("<none>") : userInfoText(rows.front(), key);
    }

    // Builds the push that the chat hears as type 80. Shortcut id "1" means leaving the team,
    // while "0" or an empty id is an ordinary message; the team is carried in act_extra.
    static std::shared_ptr<Messager> chatPush(const std::string& team, const std::string& shortcutId,
                                              const std::string& content = R"({"content":"到了吗","type":6,"from":"王芳"})")
    {
        auto action = std::make_shared<MessagerContent80>();
        action->act_code = 1013;
        action->act_extra = team;
        action->shortcut_id = shortcutId;
        action->act_content = content;
        auto message = std::make_shared<Messager>();
        message->msg_type = 80;
        message->msg_id = "P-" + team + "-" + shortcutId;
        message->msg_content = action;
        return message;
    }

    static void post80(const std::shared_ptr<Messager>& message)
    {
        platform::Dictionary info;
        // The message travels as a pointer to its Object base under the key kMessageContent. The
        // store's dictionary insert is given the same shape further down.
        info["kMessageContent"] = platform::Value(std::static_pointer_cast<platform::Object>(message));
        platform::NotificationCenter::defaultCenter().post(TeamInfoViewController::kMessage80Notification, info);
    }

    // Returns the full path, which the tests put into a message or hand to a builder.
    std::string writePicture(const char* name, const ui::Color& color, ui::Size size)
    {
        const std::string path = pictures.file(name);
        writeImage(path, color, size);
        return path;
    }

    // Runs the loop until `count` send answers were posted and no request is
    // under way.
    bool settleSends(std::size_t count)
    {
        // Both conditions are needed: the answer count shows that the result was announced, the
        // command count that no request is still running. The posts add up over the whole test, so
        // a test that sends repeatedly passes its earlier count plus one.
        return test::pumpUntil([&] {
            return sendAnswers() >= count && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }
    std::size_t sendAnswers() const { return sends.posts.size(); }

    test::PostRecorder sends { { ProjectTeamAdapter::kGroupChatNotification } };
    std::shared_ptr<ui::NavigationController> navigation;
    // With this zone the virtual start time reads as 06:13 in the morning, which the expected time
    // texts rely on.
    test::PinnedTimeZone zone { "Asia/Shanghai" };
    test::TempDir pictures;
};

// Paging.

TEST_F(TeamChatTest, PullsGrowThePageByFiveEachReloadingThreeSecondsLaterAndPushesKeepTheSize)
{
    // Twenty messages against a first page of eight: the chat opens on numbers 12 to 19, scrolled
    // to the newest.
    storeHistory(20);
    auto chat = open();
    ui::TableView& table = *chat->tableV;
    EXPECT_EQ(rowTexts(*chat), history(12, 20));
    EXPECT_EQ(table.numberOfRowsInSection(0), 8);
    EXPECT_TRUE(atEnd(table));

    // The page limit goes from 8 to 13, 18 and 23. With 20 messages stored, the oldest one shown
    // is 20 - 13 = 7, then 20 - 18 = 2. The last limit exceeds what is stored, so all 20 rows
    // show.
    const struct {
        int rows;
        int oldest;
    } pulls[] = { { 13, 7 }, { 18, 2 }, { 20, 0 } };
    for (const auto& pull : pulls) {
        const int before = table.numberOfRowsInSection(0);
        // The trigger lies between 60 and 70 points, so this drag has to leave the chat idle and
        // the next one has to start loading.
        pullDown(*chat, 60);
        EXPECT_FALSE(chat->_reloading) << "a short pull does nothing";
        pullDown(*chat, 70);
        EXPECT_TRUE(chat->_reloading);
        EXPECT_EQ(chat->refreshHeaderView->state(), EGORefreshTableHeaderView::Loading);
        // The larger page is already in chatArray when the pull ends, while the table keeps its
        // old row count until the reload three seconds later.
        EXPECT_EQ(rowTexts(*chat), history(pull.oldest, 20));
        loop().advance(2.9);
        EXPECT_EQ(table.numberOfRowsInSection(0), before) << "reloaded before its 3 s";
        loop().advance(0.1);
        EXPECT_FALSE(chat->_reloading);
        EXPECT_EQ(chat->refreshHeaderView->state(), EGORefreshTableHeaderView::Normal);
        EXPECT_EQ(table.numberOfRowsInSection(0), pull.rows);
    }
    // The limit keeps its full step although just 20 rows exist, which leaves room for newer
    // messages.
    EXPECT_EQ(chat->Limitcount, 23);

    // A refresh has to keep the grown page: 21 stored rows fit under the limit of 23. Falling back
    // to the first page would show 8.
    store({ "m200", "新消息" });
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
    EXPECT_EQ(table.numberOfRowsInSection(0), 21);
    EXPECT_EQ(rowTexts(*chat).back(), "新消息");
}

// Time texts.

TEST(TeamChatTimeText, DatesReadAsTodayYesterdayTheDayBeforeOrThemselves)
{
    // The words follow calendar days, not elapsed hours: 23:59:59 is already yesterday eleven
    // seconds later. A date after now, like the 20th seen from the 17th, reads as today. The older
    // and the unparsable case fit a text that loses its last three characters: "2013-06-14
    // 14:05:33" drops ":33", and "2013-06" becomes "2013".
    struct Case {
        const char* zone;
        const char* now;
        const char* stored;
        const char* shown;
    } cases[] = {
        { "Asia/Shanghai", "2013-06-17 20:00:00", "2013-06-17 14:05:33", "今天 14:05" },
        { "Asia/Shanghai", "2013-06-17 00:00:10", "2013-06-16 23:59:59", "昨天 23:59" },
        { "Asia/Shanghai", "2013-06-17 20:00:00", "2013-06-15 14:05:33", "前天 14:05" },
        { "Asia/Shanghai", "2013-06-17 20:00:00", "2013-06-14 14:05:33", "2013-06-14 14:05" },
        { "Asia/Shanghai", "2013-06-17 20:00:00", "2013-06-20 09:00:00", "今天 09:00" },
        { "Asia/Shanghai", "2013-06-17 20:00:00", "2013-06", "2013" },
        // A 23-hour day (clocks go forward) still lies a calendar day back.
        { "America/New_York", "2023-03-13 08:00:00", "2023-03-12 10:00:00", "昨天 10:00" },
        { "America/New_York", "2023-11-06 08:00:00", "2023-11-04 10:00:00", "前天 10:00" },
    };
    for (const Case& c : cases) {
        // Pinned before the parsing below, so that "now" and the stored text are read in the same
        // zone. The pin lasts for one case.
        test::PinnedTimeZone zone(c.zone);
        const auto now = Utility::dateFromStringFormat(c.now, "yyyy-MM-dd HH:mm:ss");
        // An assertion and not an expectation, because the next line dereferences the result.
        ASSERT_TRUE(now) << c.now;
        EXPECT_EQ(TeamInfoViewController::timeTextOf(c.stored, *now), c.shown) << c.zone << " " << c.stored;
    }
}

TEST_F(TeamChatTest, RowsShowTheirTimeTextAndACachedRowKeepsItAfterMidnight)
{
    // Virtual now: 2023-11-15 06:13:20 in Shanghai.
    store({ "m1", "早上好" }, 60);
    auto chat = open();
    ASSERT_EQ(chat->chatArray.size(), 1u);
    EXPECT_EQ(Driver::visibleTexts(*chat->chatArray[0]->chatView).front(), "今天 06:12");

    // A day later the refresh reuses the row view built for this id, so its header still says
    // today. The direct call below, given the same stored moment, says yesterday, which shows that
    // the text is worked out when the row is built.
    loop().advance(24 * 3600);
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
    EXPECT_EQ(Driver::visibleTexts(*chat->chatArray[0]->chatView).front(), "今天 06:12");
    EXPECT_EQ(TeamInfoViewController::timeTextOf(localTime(platform::Clock::now() - 24 * 3600 - 60),
                                                 platform::Clock::now()),
              "昨天 06:12");
}

// Row geometry.

struct RowCase {
    const char* name;
    // Takes the controller as an argument, so the table of cases can be written before the chat
    // exists.
    std::function<TeamChatRecord(TeamInfoViewController&)> build;
    std::function<void(const TeamChatRow&)> check;
};

// The header's background and label come first in a row view, so the last subview is the box with
// name, bubble and content. Notices have no such box; their text view is placed directly in the
// row's coordinates.
ui::View& container(const TeamChatRow& row) { return *row.chatView->subviews().back(); }

// A wrong index or type throws here, so a changed subview order ends the test with an error and
// not with a bad reference.
template <class T> T& subview(ui::View& parent, std::size_t index)
{
    return dynamic_cast<T&>(*parent.subviews().at(index));
}

// Expected sizes are measured at run time, so the cases do not depend on the metrics of the
// installed font. The height of 2000 is just room enough for wrapped text.
gfx::Size arial(const std::string& text, double width)
{
    return gfx::TextLayout::measure(text, ui::Font::named("Arial", 18), { width, 2000 }, gfx::LineBreakMode::WordWrap);
}

TEST_F(TeamChatTest, BuildersPlaceBubblesPicturesNoticesAndMarks)
{
    const std::string longText = "这是一条很长很长的消息，用来检查文字在两百零二点处换行，气泡的右边缘仍然停在二百二十。";
    const std::string wideNotice = "项目组公告：下周一上午九点在三号会议室召开项目启动会议，请全体成员准时参加。";
    const std::string own100x75 = writePicture("own.png", kPhotoYellow, { 100, 75 });
    const std::string other160x120 = writePicture("other.png", kPhotoYellow, { 160, 120 });
    // Checks that each sample text reaches the case it is meant for: "ab" stays under the smallest
    // text box of 34 x 38, the long text exceeds the 202 wrap width, and the two notices lie on
    // either side of 280. A different font would otherwise make the cases pass or fail for the
    // wrong reason.
    ASSERT_LT(arial("ab", 202).width, 34);
    ASSERT_LT(arial("ab", 202).height, 38);
    ASSERT_GT(arial(longText, 1000).width, 202);
    ASSERT_LT(arial("好", 280).width, 280);
    ASSERT_GT(arial(wideNotice, 1000).width, 280);

    const RowCase cases[] = {
        { "another member's two letters",
          [](TeamInfoViewController& c) { return c.theLeftbubbleViewWithAct_contentReceive_timeFrom("ab", "今天 10:00", "李娜"); },
          [](const TeamChatRow& row) {
              ui::View& box = container(row);
              // The sizes build on each other. The text takes its minimum of 34 x 38, the bubble
              // adds 26 and 7 to make 60 x 45, and the 32 points of header above make the row 77
              // high. The text starts 18 points inside the bubble, which itself begins after the
              // 70-point name.
              EXPECT_EQ(box.frame(), (ui::Rect { 10, 32, 290, 45 }));
              EXPECT_EQ(row.textView->frame(), (ui::Rect { 88, 3, 34, 38 }));
              EXPECT_EQ(subview<ui::ImageView>(box, 1).frame(), (ui::Rect { 70, 0, 60, 45 }));
              EXPECT_EQ(subview<ui::Label>(box, 0).frame(), (ui::Rect { 0, 9, 70, 20 }));
              EXPECT_EQ(subview<ui::Label>(box, 0).text(), "李娜");
              EXPECT_EQ(row.chatView->frame().height(), 77);
              EXPECT_EQ(row.textView->gestureRecognizers().size(), 2u);
              // Another member's text cannot have failed to send from here, so it has no mark at
              // all, whereas an own text has a hidden one.
              EXPECT_EQ(row.failView, nullptr);
          } },
        { "a long own text",
          [&](TeamInfoViewController& c) { return c.theRightbubbleViewWithAct_contentReceive_timeFrom(longText, "今天 10:00", "张伟"); },
          [&](const TeamChatRow& row) {
              const gfx::Size size = arial(longText, 202);
              ui::View& box = container(row);
              const ui::Rect bubble = subview<ui::ImageView>(box, 1).frame();
              EXPECT_EQ(box.frame().x(), 20);
              EXPECT_LE(row.textView->frame().width(), 202);
              // The mirror image of the left side: the bubble is pinned by its right edge at 220
              // and grows leftwards. The text keeps 18 points to that edge and 8 to the other,
              // which gives the bubble its extra 26.
              EXPECT_EQ(row.textView->frame(), (ui::Rect { 220 - size.width - 18, 3, size.width, size.height }));
              EXPECT_EQ(bubble.maxX(), 220);
              EXPECT_EQ(bubble.width(), size.width + 26);
              EXPECT_EQ(subview<ui::Label>(box, 0).frame(), (ui::Rect { 220, 9, 70, 20 }));
              EXPECT_EQ(row.chatView->frame().height(), 32 + size.height + 7);
              ASSERT_NE(row.failView, nullptr);
              EXPECT_TRUE(row.failView->isHidden());
          } },
        { "a narrow notice",
          [](TeamInfoViewController& c) { return c.theSecondbubbleViewWithAct_contentReceive_time("好", "今天 10:00"); },
          [](const TeamChatRow& row) {
              const gfx::Size size = arial("好", 280);
              // A notice has no bubble, so its text is centred on the 320-point row by its
              // measured width, and 5 points follow below it.
              EXPECT_EQ(row.textView->frame(), (ui::Rect { (320 - size.width) / 2, 32, size.width, size.height }));
              EXPECT_EQ(row.chatView->frame().height(), 32 + size.height + 5);
          } },
        { "a wide notice",
          [&](TeamInfoViewController& c) { return c.theSecondbubbleViewWithAct_contentReceive_time(wideNotice, "今天 10:00"); },
          [&](const TeamChatRow& row) {
              const gfx::Size size = arial(wideNotice, 280);
              EXPECT_LE(size.width, 280);
              // More than one line high, which shows that the notice wrapped at 280 and was not
              // cut off.
              EXPECT_GT(size.height, arial("好", 280).height);
              EXPECT_EQ(row.textView->frame(), (ui::Rect { (320 - size.width) / 2, 32, size.width, size.height }));
          } },
        { "an own 100 x 75 picture",
          [&](TeamInfoViewController& c) {
              return c.theRightImageViewWithPathDateFromFailNameMessage_idExtensionPath(own100x75, "今天 10:00", "张伟", "1",
                                                                                        "own.png", "i1", "x", "");
          },
          [](const TeamChatRow& row) {
              ui::View& box = container(row);
              // At 100 x 75 the picture keeps its own size. The bubble adds 19 and 12, the box is
              // 75 + 7 = 82 high, and with the 32-point header the row comes to 114.
              EXPECT_EQ(subview<ui::ImageView>(box, 2).frame(), (ui::Rect { 100, 5, 100, 75 }));
              EXPECT_EQ(subview<ui::ImageView>(box, 1).frame(), (ui::Rect { 94, 0, 119, 87 }));
              EXPECT_EQ(box.frame().height(), 82);
              EXPECT_EQ(row.chatView->frame().height(), 114);
              EXPECT_TRUE(row.failView->isHidden());
              EXPECT_EQ(row.message_id, "i1");
              EXPECT_EQ(row.extension, "x");
          } },
        { "another member's 160 x 120 picture, failed",
          [&](TeamInfoViewController& c) {
              return c.theLeftImageViewWithPathDateFromFailNameMessage_idExtensionPath(other160x120, "今天 10:00", "李娜",
                                                                                       "2", "other.png", "i2", "", "");
          },
          [](const TeamChatRow& row) {
              ui::View& box = container(row);
              const ui::Rect bubble = subview<ui::ImageView>(box, 1).frame();
              // Each side is limited to 100 on its own, so 160 x 120 is shown as 100 x 100 and not
              // as 100 x 75.
              EXPECT_EQ(subview<ui::ImageView>(box, 2).frame(), (ui::Rect { 84, 5, 100, 100 }));
              EXPECT_EQ(bubble, (ui::Rect { 70, 0, 120, 113 }));
              EXPECT_FALSE(row.failView->isHidden());
              // On the left side the mark stands 5 points to the right of the bubble, at 190 + 5 =
              // 195, and is centred in the box height of 107, at 38.5.
              EXPECT_EQ(row.failView->frame(), (ui::Rect { bubble.maxX() + 5, (107 - 30) / 2.0, 30, 30 }));
          } },
        { "an own failed picture",
          [&](TeamInfoViewController& c) {
              return c.theRightImageViewWithPathDateFromFailNameMessage_idExtensionPath(own100x75, "今天 10:00", "张伟", "2",
                                                                                        "own.png", "i3", "", "");
          },
          [](const TeamChatRow& row) {
              const ui::Rect bubble = subview<ui::ImageView>(container(row), 1).frame();
              EXPECT_FALSE(row.failView->isHidden());
              // For an own picture the mark touches the bubble's left edge, at 94 - 30 = 64, so on
              // both sides it stands towards the middle of the row.
              EXPECT_EQ(row.failView->frame(), (ui::Rect { bubble.x() - 30, (82 - 30) / 2.0, 30, 30 }));
          } },
        { "a missing thumbnail",
          [&](TeamInfoViewController& c) {
              return c.theLeftImageViewWithPathDateFromFailNameMessage_idExtensionPath(
                  pictures.file("gone.jpg"), "今天 10:00", "李娜", "1", "gone.jpg", "i4", "", "");
          },
          [](const TeamChatRow& row) {
              auto& picture = subview<ui::ImageView>(container(row), 2);
              EXPECT_EQ(picture.image(), SkinManager::getImageWithName("team_fail_image.png"));
              EXPECT_EQ(picture.frame().size, kFailImageSize);
          } },
    };
    auto chat = loaded();
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TeamChatRecord record = c.build(*chat);
        // Stops here on a missing record or view, since everything below dereferences them.
        ASSERT_TRUE(record && record->chatView);
        EXPECT_EQ(record->chatView->frame().width(), 320);
        // The time header: background behind the label, both centred on 160.
        auto& background = subview<ui::ImageView>(*record->chatView, 0);
        auto& time = subview<ui::Label>(*record->chatView, 1);
        EXPECT_EQ(time.text(), "今天 10:00");
        EXPECT_DOUBLE_EQ(time.frame().midX(), 160);
        // A negative inset enlarges: the background reaches 8 points past the label on each side
        // and keeps its height.
        EXPECT_EQ(background.frame(), time.frame().insetBy(-8, 0));
        c.check(*record);
    }
}

TEST_F(TeamChatTest, TableRowIsTheRowViewAndTwentyPoints)
{
    store({ "m1", "ab" });
    auto chat = open();
    ASSERT_EQ(chat->tableV->numberOfRowsInSection(0), 1);
    // The 77-point row of a short text from another member plus the 20 points between rows.
    EXPECT_EQ(chat->tableV->rectForRowAtIndexPath({ 0, 0 }).height(), 97);
    ui::TableViewCell* cell = chat->tableV->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->contentView().subviews().size(), 1u);
    // The cell holds the record's own view and not a copy, so changes to that view, such as
    // revealing the mark, show in the table directly.
    EXPECT_EQ(cell->contentView().subviews().front(), chat->chatArray[0]->chatView);
}

TEST_F(TeamChatTest, WaitingOverlayIsShownOnceAndRemovedOnce)
{
    auto chat = open();
    // Removing when no overlay is up has to do nothing, so the test starts with that.
    chat->removeActivityIndicatorView();
    chat->addActivityIndicatorView();
    auto first = chat->loadingview;
    chat->addActivityIndicatorView();
    // The second call keeps the existing overlay. If it stacked another one, a single removal
    // would leave the screen covered.
    EXPECT_EQ(chat->loadingview, first);
    EXPECT_EQ(Driver::findAll<LoadingView>(*chat->view()).size(), 1u);
    chat->removeActivityIndicatorView();
    EXPECT_EQ(chat->loadingview, nullptr);
    EXPECT_TRUE(Driver::findAll<LoadingView>(*chat->view()).empty());
}

// Cache.

TEST_F(TeamChatTest, OwnRowsWithFullIdsAreBuiltOnceAndEmptyIdsEveryTime)
{
    // Three kinds of id: an own row with all 18 characters, another member's row without an id,
    // and an own row whose id is too short. Just the first gives a usable cache key.
    store({ "ABCDEF012345678901", "我的", "1", "1" }, 30);
    store({ "", "无号", "0" }, 20);
    store({ "short", "短号", "1", "1" }, 10);
    auto chat = open();
    ASSERT_EQ(rowTexts(*chat), (Texts { "我的", "无号", "短号" }));
    // A copy, so the old records can still be compared after the refresh has refilled chatArray.
    const auto before = chat->chatArray;
    // Cleared after opening, so the count below covers the refresh alone and not the first build
    // of the rows.
    ConsoleBuffer::shareSingleton().clearConsole();
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
    ASSERT_EQ(chat->chatArray.size(), 3u);
    EXPECT_EQ(chat->chatArray[0], before[0]);
    EXPECT_NE(chat->chatArray[1], before[1]);
    EXPECT_NE(chat->chatArray[2], before[2]);
    const std::string console = ConsoleBuffer::shareSingleton().text();
    std::size_t lines = 0;
    for (auto at = console.find("Error empty strCacheKey"); at != std::string::npos;
         at = console.find("Error empty strCacheKey", at + 1))
        ++lines;
    // One line for the empty id and one for the short own id, which is treated as having no key as
    // well.
    EXPECT_EQ(lines, 2u);
}

// Send.

TEST_F(TeamChatTest, SendPostsTheRawTextStoresTheOwnRowAndEmptiesTheInput)
{
    server.route("POST", kChatPath, answer(0, R"({"event_id":7})"));
    // Enough rows to overflow the table, so that the check for the end at the bottom really
    // requires scrolling.
    storeHistory(12);
    auto chat = open();
    // The inner space and the trailing line feed have to survive unchanged in the request, in the
    // store and in the row. Blank text is judged separately and does not cause trimming.
    chat->textView->setText("a b\n");
    chat->sendButtonAction();

    ASSERT_TRUE(settleSends(1));
    ASSERT_EQ(requestsTo(kChatPath), 1u);
    EXPECT_EQ(server.requests().back().fieldValue("note_content"), "a b\n");
    EXPECT_EQ(server.requests().back().fieldValue("group_id"), kTeam);

    // A limit of one at offset zero gives the newest row, which has to be the one just sent.
    const auto rows = Store::selectMessagesWithGroup_idLimitOffset(kTeam, 1, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(userInfoText(rows[0], "act_content"), "a b\n");
    EXPECT_EQ(userInfoText(rows[0], "msg_is_self"), "1");
    EXPECT_EQ(userInfoText(rows[0], "msg_show_type"), "1");
    // This is the length at which an own row can be cached, as the cache test shows.
    EXPECT_EQ(userInfoText(rows[0], "msg_id").size(), 18u);
    EXPECT_EQ(userInfoText(rows[0], "from"), "张伟");
    EXPECT_EQ(userInfoText(rows[0], "textType"), "");
    EXPECT_EQ(chat->textView->text(), "");
    EXPECT_EQ(chat->chatArray.back()->chatText, "a b\n");
    EXPECT_TRUE(chat->chatArray.back()->failView->isHidden());
    EXPECT_TRUE(atEnd(*chat->tableV));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(TeamChatTest, AnAnswerThatNamesNoCodeLeavesTheTextSent)
{
    server.route("POST", kChatPath, answerWithoutCode(R"({"event_id":7})"));
    auto chat = open();
    chat->textView->setText("收到");
    chat->sendButtonAction();
    ASSERT_TRUE(settleSends(1));

    const auto rows = Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0);
    ASSERT_EQ(rows.size(), 1u);
    // An empty textType stands for a message that was sent. An answer without a code counts as
    // success; a refusing code or a lost connection sets "2".
    EXPECT_EQ(userInfoText(rows[0], "textType"), "");
    ASSERT_EQ(chat->chatArray.size(), 1u);
    EXPECT_TRUE(chat->chatArray[0]->failView->isHidden());
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(requestsTo(kChatPath), 1u);
}

TEST_F(TeamChatTest, NothingButSpacesAndLineFeedsIsNotSent)
{
    auto chat = open();
    chat->textView->setText("  \n");
    chat->sendButtonAction();
    // Gives a request time to go out. Without it, finding none on the server would prove nothing.
    idle();
    EXPECT_EQ(toastTexts(), Texts { "您没有输入内容" });
    EXPECT_EQ(toasts.front().edge, Utility::Toast::Edge::Top);
    EXPECT_EQ(toasts.front().offset, 70);
    EXPECT_EQ(requestsTo(kChatPath), 0u);
    EXPECT_TRUE(Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0).empty());
    // The refused input stays in the field, whereas a real send empties it.
    EXPECT_EQ(chat->textView->text(), "  \n");
}

TEST_F(TeamChatTest, AFailedSendMarksItsRowFailedAndTheMarkOffersAResend)
{
    const struct {
        const char* name;
        testserver::Response response;
    } cases[] = {
        { "refused", answer(1, "{}") },
        { "lost", testserver::Response::closeWithoutAnswer() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and toasts of the previous case are removed, because the checks below expect
        // exactly one of each.
        Store::deleteMessagesWithGroup_id(kTeam);
        toasts.clear();
        server.route("POST", kChatPath, c.response);
        auto chat = open();
        chat->textView->setText("在吗");
        // The recorder keeps counting over both cases, so the waits are relative: this send is
        // answer before + 1 and the resend before + 2.
        const std::size_t before = sendAnswers();
        chat->sendButtonAction();
        ASSERT_TRUE(settleSends(before + 1));

        EXPECT_EQ(toastTexts(), Texts { "信息发送失败！" });
        EXPECT_EQ(toasts.front().edge, Utility::Toast::Edge::Top);
        EXPECT_EQ(toasts.front().offset, 70);
        const auto rows = Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0);
        ASSERT_EQ(rows.size(), 1u);
        // "2" is the stored sign of a failed send; the visible mark below has to agree with it.
        EXPECT_EQ(userInfoText(rows[0], "textType"), "2");
        ASSERT_EQ(chat->chatArray.size(), 1u);
        const auto mark = chat->chatArray[0]->failView;
        ASSERT_NE(mark, nullptr);
        EXPECT_FALSE(mark->isHidden());
        EXPECT_EQ(mark->image(), SkinManager::getImageWithName("team_image_send_fail.png"));

        // The mark offers the text again; this time the server takes it.
        server.route("POST", kChatPath, answer(0, R"({"event_id":8})"));
        Driver::tapView(*mark);
        ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->buttonTitles().front(), "重新发送");
        // Read after the failed request and before the button is pressed, so the resend has to
        // account for exactly one more.
        const std::size_t sent = requestsTo(kChatPath);
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
        ASSERT_TRUE(settleSends(before + 2));
        EXPECT_EQ(requestsTo(kChatPath), sent + 1);
        EXPECT_EQ(server.requests().back().fieldValue("note_content"), "在吗");
        EXPECT_EQ(userInfoText(Store::selectMessagesWithGroup_idLimitOffset(kTeam, 10, 0)[0], "textType"), "");
        // The resend updates the failed row in place: there is still one message, its failed state
        // is cleared and its mark hidden again.
        ASSERT_EQ(chat->chatArray.size(), 1u);
        EXPECT_TRUE(chat->chatArray[0]->failView->isHidden());
        // Still the toast of the first failure; a resend that succeeds announces nothing.
        EXPECT_EQ(toasts.size(), 1u);
    }
}

// Menu.

TEST_F(TeamChatTest, MenuListsEntriesByRoleAndClearLogEmptiesAtOnce)
{
    // An owner of "1" gets the extra management entry, which moves the clear entry from index 1 to
    // 2. The same button index therefore means different things for the two roles.
    const struct {
        const char* owner;
        Texts titles;
        int clearIndex;
    } cases[] = {
        { "1", { "查看群成员", "项目组管理", "清空日志", "退出项目组" }, 2 },
        { "0", { "查看群成员", "清空日志", "退出项目组" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        // Without this the second case would keep the first one's team row, since open() does not
        // overwrite the owner.
        Store::deleteGroups();
        storeHistory(3);
        auto chat = open(c.owner);
        EXPECT_EQ(chat->ower, c.owner);
        Driver::tapView(*chat->menuButton);
        ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->tag(), TeamInfoViewController::kMenuSheetTag);
        Texts expected = c.titles;
        expected.push_back(platform::Bundle::localizedString("CVCancel"));
        EXPECT_EQ(sheet->buttonTitles(), expected);
        // Cancel comes after the listed titles, so its index equals their number. Pressing it has
        // to leave the three rows alone.
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(static_cast<int>(c.titles.size())));
        EXPECT_EQ(chat->tableV->numberOfRowsInSection(0), 3);

        Driver::tapView(*chat->menuButton);
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(c.clearIndex));
        EXPECT_EQ(chat->tableV->numberOfRowsInSection(0), 0);
        EXPECT_TRUE(Store::selectMessagesWithGroup_idLimitOffset(kTeam, 100, 0).empty());
        // The refresh reads the store again, so the rows would come back here if just the table
        // had been emptied.
        platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
        EXPECT_EQ(chat->tableV->numberOfRowsInSection(0), 0);
    }
}

// Notifications.

TEST_F(TeamChatTest, ARefreshFollowsTheEndButNotAReaderHigherUp)
{
    storeHistory(20);
    auto chat = open();
    ui::TableView& table = *chat->tableV;
    // The reader is at the top of the page. The refresh has to bring in the new row without moving
    // the view.
    ui::ScreenDriver::scrollTable(table, 0);
    store({ "m300", "新一" });
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
    EXPECT_EQ(rowTexts(*chat).back(), "新一");
    EXPECT_EQ(table.contentOffset().y, 0);

    // The page holds eight rows, so index 7 is the last one and brings the table to its end.
    chat->tableV->scrollToRowAtIndexPath({ 0, 7 }, ui::TableViewScrollPosition::Bottom, false);
    ASSERT_TRUE(atEnd(table));
    store({ "m301", "新二" });
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
    EXPECT_EQ(rowTexts(*chat).back(), "新二");
    EXPECT_TRUE(atEnd(table));
}

TEST_F(TeamChatTest, LeavingPushForThisTeamPopsWithoutCountOthersReload)
{
    auto chat = open();
    Store::updateMessageCountWithGroup_idCountMessageFrom("6", "0", "", "");
    // Stored for the open team without any notice, so the row shows only once the push for team 6
    // makes the chat reload.
    store({ "m1", "别的组来的", "1", "", "王芳", "", "", kTeam });
    post80(chatPush("6", "1"));
    EXPECT_TRUE(onStack(*chat));
    EXPECT_EQ(rowTexts(*chat), Texts { "别的组来的" });

    // A count that is not zero, to show what becomes of it. Leaving the chat in the ordinary way
    // resets it to "0", but after a leaving push it has to stay at "4" with its last message.
    Store::updateMessageCountWithGroup_idCountMessageFrom(kTeam, "4", "在吗", "王芳");
    post80(chatPush(kTeam, "0"));
    EXPECT_TRUE(onStack(*chat)) << "shortcut id 0 is a message, not a leave";

    post80(chatPush(kTeam, "1"));
    ui::ScreenDriver::settle();
    EXPECT_FALSE(onStack(*chat));
    // The chat forgets its team when it is told to leave, and the stored count and last message
    // are left untouched.
    EXPECT_EQ(chat->group_id, "");
    EXPECT_EQ(storedTeamField("message_count"), "4");
    EXPECT_EQ(storedTeamField("last_message"), "在吗");
}

TEST_F(TeamChatTest, TitleFollowsTheTeamTableAndTheRenameNotice)
{
    auto chat = open();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Changes the table only. The notification carries no name, so the title has to be read from
    // the stored team.
    Store::updateGroupNameWithGroup_idGroup_name(kTeam, "新名字");
    center.post(ProjectTeamAdapter::kGetGroupsAndMembersNotification);
    EXPECT_EQ(chat->navigationTitleLabel->text(), "新名字");

    // With the row gone there is no name to read, so the old title stays, and this notification
    // alone does not pop the chat. That is decided when the chat appears.
    Store::deleteGroupWithGroup_id(kTeam);
    center.post(ProjectTeamAdapter::kGetGroupsAndMembersNotification);
    EXPECT_EQ(chat->navigationTitleLabel->text(), "新名字");
    EXPECT_TRUE(onStack(*chat));

    // The rename notice takes its name from the dictionary: without one nothing changes, and with
    // one the title follows although the team is no longer stored.
    center.post(Store::kRefreshGroupNotification);
    EXPECT_EQ(chat->navigationTitleLabel->text(), "新名字");
    center.post(Store::kRefreshGroupNotification, { { "group_name", platform::Value("X") } });
    EXPECT_EQ(chat->navigationTitleLabel->text(), "X");
    EXPECT_EQ(chat->group_name, "X");

    center.post(TeamInfoViewController::kDismissViewControllerNotification);
    ui::ScreenDriver::settle();
    EXPECT_FALSE(onStack(*chat));
}

TEST_F(TeamChatTest, AppearingWithoutTheTeamPops)
{
    // Only another team is stored. The chat is pushed by hand because open() would add the missing
    // team.
    storeTeam("9", "别的组", "1700000000", "0", 1);
    navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
    ui::ScreenDriver::show(*window, navigation);
    auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, kTeamName);
    navigation->pushViewController(chat, false);
    ui::ScreenDriver::settle();
    EXPECT_FALSE(onStack(*chat));
    // Popping must not create a row for the unknown team when the unread count is reset.
    EXPECT_EQ(storedTeamField("message_count"), "<none>");

    // Gone while a screen lay on top: coming back pops it.
    auto again = open();
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    ui::ScreenDriver::settle();
    Store::deleteGroupWithGroup_id(kTeam);
    // Removing the covering screen makes the chat appear again, and that repeats the check for its
    // team.
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    EXPECT_FALSE(onStack(*again));
}

TEST_F(TeamChatTest, DisappearingClearsTheCountAndTheBackButtonClearsTheFlag)
{
    auto& defaults = platform::UserDefaults::standard();
    // Set by hand so that both ways of leaving can be told apart: being covered by another screen
    // resets the count but keeps the flag, while the back button clears the flag too.
    defaults.setObjectForKey(true, "count_flag");
    auto chat = open();
    Store::updateMessageCountWithGroup_idCountMessageFrom(kTeam, "3", "在吗", "王芳");
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    ui::ScreenDriver::settle();
    EXPECT_EQ(storedTeamField("message_count"), "0");
    EXPECT_EQ(storedTeamField("last_message"), "");
    EXPECT_EQ(storedTeamField("message_from"), "");
    EXPECT_TRUE(defaults.boolForKey("count_flag"));

    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    // Raised again, because the first disappearance already reset it and a second reset would
    // otherwise go unnoticed.
    Store::updateMessageCountWithGroup_idCountMessageFrom(kTeam, "2", "在吗", "王芳");
    Driver::tapView(*chat->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_FALSE(onStack(*chat));
    EXPECT_FALSE(defaults.boolForKey("count_flag"));
    EXPECT_EQ(storedTeamField("message_count"), "0");
}

TEST_F(TeamChatTest, ATextPushedForTheOpenTeamShowsAsALeftBubbleWithoutCount)
{
    platform::UserDefaults::standard().setObjectForKey(true, "count_flag");
    auto chat = open();
    platform::Dictionary info;
    info["kMessageContent"] = platform::Value(std::static_pointer_cast<platform::Object>(
        chatPush(kTeam, "", R"({"content":"今天的会改到三点","type":6,"from":"王芳"})")));
    // The test posts no notification itself, so the row can show only if storing the push makes
    // the chat reload.
    Store::insertTeamMessagesWithDictionary(info);
    ASSERT_EQ(rowTexts(*chat), Texts { "今天的会改到三点" });
    ui::View& box = container(*chat->chatArray[0]);
    EXPECT_EQ(box.frame().x(), 10);
    EXPECT_EQ(subview<ui::Label>(box, 0).text(), "王芳");
    EXPECT_EQ(chat->chatArray[0]->failView, nullptr);
    // The message arrives while its chat is open, so it does not count as unread.
    EXPECT_EQ(storedTeamField("message_count"), "0");
}

// The picture a person looks at.

TEST_F(TeamChatTest, PictureShowsNoticeBubblesAndPictureRows)
{
    // One row of each kind, oldest first: a notice, another member's text, an own text, another
    // member's photo, and an own failed picture whose file does not exist.
    store({ "n1", "欢迎加入移动办公项目组", "0", "", "" }, 50);
    store({ "t1", "下午开会吗？", "1", "", "李娜" }, 40);
    store({ "ABCDEF012345678901", "三点，三号会议室", "1", "1", "张伟" }, 30);
    Message photo { "p1", "", "2", "", "李娜", "1", writePicture("p1.png", kPhotoYellow, { 90, 60 }) };
    store(photo, 20);
    Message failed { "ABCDEF012345678902", "", "2", "1", "张伟", "2", pictures.file("missing.jpg") };
    store(failed, 10);
    auto chat = open();
    ASSERT_EQ(chat->chatArray.size(), 5u);
    // The chat opens at its newest rows, so the table is moved to the top for the first picture
    // and to the last row for the second.
    chat->tableV->setContentOffset({ 0, 0 });
    const auto top = render(*window, "team-chat-rows.png");
    chat->tableV->scrollToRowAtIndexPath({ 0, 4 }, ui::TableViewScrollPosition::Bottom, false);
    const auto end = render(*window, "team-chat-rows-end.png");

    // The table's area below the 44-point bar, so pixels of the navigation bar do not enter the
    // counts.
    const ui::Rect table { 0, 44, 320, 436 };
    for (const auto& [color, what] : std::vector<std::pair<ui::Color, const char*>> {
             { kLeftBlue, "left bubbles" }, { kRightGreen, "right bubbles" }, { kPhotoYellow, "the photo" },
             { kTimeGrey, "time headers" } })
        EXPECT_GT(screentest::countNear(*top, table, color), 20) << what;
    EXPECT_GT(screentest::countNear(*end, table, kFailPink), 20) << "the missing picture";
    EXPECT_GT(screentest::countNear(*end, table, kMarkRed), 20) << "the failure mark";
    EXPECT_GT(screentest::countNear(*end, table, kRightGreen), 20) << "the own picture's bubble";
    // Back to the position at which the first picture was taken; otherwise the converted frame
    // below would not match its pixels.
    chat->tableV->setContentOffset({ 0, 0 });
    const auto picture = top;
    // The notice sits on the background, centred, above the first bubble.
    const auto& label = chat->chatArray[0]->textView;
    const ui::Rect notice = label->superview()->convertRectToView(label->frame(), window.get());
    EXPECT_NEAR(notice.midX(), 160, 1);
    // Not one bubble-coloured pixel lies inside the notice, so the first bubble does not overlap
    // it.
    EXPECT_EQ(screentest::countNear(*picture, notice, kLeftBlue), 0);
}

} // namespace

namespace {

TEST_F(TeamChatTest, SelectingATeamInTheListOpensItsChat)
{
    storeTeam(kTeam, kTeamName, "1700000000", "2", 1, "1");
    store({ "m1", "大家好" });
    // The network is reported as down, so the list has to work from the team stored above.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    registerTeamScreens();
    auto list = std::make_shared<ProjectTeamViewController>();
    navigation = ui::NavigationController::initWithRootViewController(list);
    ui::ScreenDriver::show(*window, navigation);
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshGroupNotification);
    ui::ScreenDriver::selectRow(*list->tableV, { 0, 0 });
    ui::ScreenDriver::settle();
    // The factory is static and would outlive this test. It is emptied before the assertions,
    // because a failing one returns early.
    ProjectTeamViewController::setTeamChatFactory({});

    // The cast gives null if another screen is on top, so the check below also covers a selection
    // that opened nothing.
    auto* chat = dynamic_cast<TeamInfoViewController*>(ui::ScreenDriver::visibleScreen(*window));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->group_id, kTeam);
    EXPECT_EQ(chat->navigationTitleLabel->text(), kTeamName);
    // The owner stored with the team reaches the chat when it is opened from the list, as it does
    // when it is pushed directly.
    EXPECT_EQ(chat->ower, "1");
    EXPECT_EQ(rowTexts(*chat), Texts { "大家好" });
}

} // namespace
