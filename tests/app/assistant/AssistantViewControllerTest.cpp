// The assistant list against the loopback server: the guide and the list
// request, the rows, opening an assistant, the version prompt and the
// portrait queue.

#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/shell/LoadingView.h"
#include "platform/core/Clock.h"
#include "platform/storage/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/download/HostilePictures.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

#include <sys/stat.h>

namespace {

using assistantscreen_test::AssistantScreenTest;
using List = AssistantViewController;

constexpr const char* kListPath = "/account/get_assistant.json";
// A successful answer has code 0 and nests its entries as "assistant" inside "assistants". It
// holds two, which is the row count expected once the list has loaded.
constexpr const char* kListAnswer =
    R"({"code":0,"msg":"ok","assistants":{"assistant":[{"ua_id":"7","name":"小薇","status":"2","introduce":"日程"},)"
    R"({"ua_id":"8","name":"小安","status":"1","introduce":"安全"}]}})";

// Adds to the screen fixture the means to open the list, make it appear again, and find its guide,
// cells and waiting box.
class AssistantListScreenTest : public AssistantScreenTest {
public:
    std::shared_ptr<List> openList()
    {
        auto list = List::init();
        show(list);
        return list;
    }

    // Covers the list with another screen and goes back, so that it appears again.
    void appearAgain()
    {
        // Both steps go without animation, so the list disappears and appears again within this
        // call. The poll then runs what the appearance left on the loop.
        navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        navigation->popViewControllerAnimated(false);
        loop().poll();
    }

    // The guide lies directly on the window, above the list's own view. It is recognised by being
    // a button that covers the full 320 by 480.
    std::vector<ui::Button*> guides() const
    {
        std::vector<ui::Button*> out;
        for (const auto& view : window->subviews())
            if (auto* button = dynamic_cast<ui::Button*>(view.get());
                button && button->frame() == ui::Rect(0, 0, 320, 480))
                out.push_back(button);
        return out;
    }

    // The table owns the cell and may replace it on a reload, so callers fetch it again after each
    // one and do not keep the pointer.
    static ui::TableViewCell* cell(List& list, int row)
    {
        return list.m_assistantListTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    }
    // Gives null when the cell is missing, the tag is not found or the view is of another type, so
    // one check by the caller covers all three.
    template <class T>
    static T* tagged(ui::TableViewCell* cell, int tag)
    {
        return cell ? dynamic_cast<T*>(cell->viewWithTag(tag)) : nullptr;
    }

    static std::string loadingCaption(List& list)
    {
        auto* caption = list.m_loadingView() ? dynamic_cast<ui::Label*>(list.m_loadingView()->viewWithTag(
                                                   LoadingView::kCaptionTag))
                                             : nullptr;
        return caption ? caption->text() : std::string("<none>");
    }
};

TEST_F(AssistantListScreenTest, ShellCreatesTheSharedListTitledFromTheStringTable)
{
    // The registry can create a screen by name only after the name has been registered, so this
    // comes first.
    registerAssistantScreens();
    auto created = std::dynamic_pointer_cast<List>(ui::ScreenRegistry::create("AssistantViewController"));
    ASSERT_TRUE(created);
    // Creation by name must fill the shared slot and hand out that same object. A second instance
    // would keep its own rows and observers.
    EXPECT_EQ(List::shardAssistantViewController(), created);
    show(created);
    EXPECT_EQ(created->title(), "企业助理");
    List::attemptDealloc();
    // The local pointer still keeps the screen alive here, so this shows that the shared slot was
    // emptied, not that the screen was destroyed.
    EXPECT_FALSE(List::existing());
}

// The first appearance shows the guide and sends nothing. The request goes out on the next
// appearance, and its rows wait half a second after the answer, so the test has to go through
// these steps in order.
TEST_F(AssistantListScreenTest, GuideFirstThenRequestWithWaitingBoxAndRowsHalfASecondAfterSuccess)
{
    server.route("POST", kListPath, testserver::Response::json(kListAnswer));
    // The recorder is set up before the list opens, so that no answer can arrive unnoticed.
    test::PostRecorder answers({ AssistantAdapter::kGetAssistantNotification });
    auto list = openList();
    ASSERT_EQ(guides().size(), 1u);
    // The marker is the key's own name stored under itself, and it is already written while the
    // guide is still on the screen. Tests that want no guide store the same pair beforehand.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(List::kFirstTimeKey), List::kFirstTimeKey);
    settle();
    // The star stands for any method. Settling first gives a request sent too early the time to
    // reach the server and be counted.
    EXPECT_EQ(server.hits("*", kListPath), 0);
    // The guide goes on the press itself and does not wait for the finger to be lifted.
    guides().front()->sendActionsForControlEvents(ui::TouchDown);
    EXPECT_TRUE(guides().empty());

    appearAgain();
    EXPECT_EQ(loadingCaption(*list), List::kLoadingTitle);
    ASSERT_TRUE(test::pumpUntil([&] { return !answers.posts.empty(); }));
    EXPECT_EQ(server.hits("*", kListPath), 1);
    // The answer has arrived but the table is still empty. The rows come when the virtual clock is
    // moved by 0.5, after which the waiting box is gone too.
    EXPECT_EQ(list->m_assistantListTableView()->numberOfRowsInSection(0), 0);
    loop().advance(0.5);
    ASSERT_EQ(list->m_assistantListTableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(tagged<ui::Label>(cell(*list, 0), List::kNameTag)->text(), "小薇");
    EXPECT_FALSE(list->m_loadingView());
    EXPECT_TRUE(guides().empty());
}

TEST_F(AssistantListScreenTest, FailedListShowsItsMessageForOneSecond)
{
    // Marks the guide as already seen, so the list sends its request on the first appearance.
    platform::UserDefaults::standard().setObjectForKey(List::kFirstTimeKey, List::kFirstTimeKey);
    server.route("POST", kListPath, testserver::Response::json(R"({"code":5,"msg":"refused"})"));
    test::PostRecorder answers({ AssistantAdapter::kGetAssistantNotification });
    auto list = openList();
    EXPECT_TRUE(guides().empty());
    ASSERT_TRUE(test::pumpUntil([&] { return !answers.posts.empty(); }));
    // The waiting box stays and changes its caption to the failure text; it is not replaced by an
    // alert.
    EXPECT_EQ(loadingCaption(*list), List::kLoadFailedTitle);
    // The two steps stand at 0.9 and 1.1 on either side of the one second for which the message is
    // shown.
    loop().advance(0.9);
    EXPECT_TRUE(list->m_loadingView());
    loop().advance(0.2);
    EXPECT_FALSE(list->m_loadingView());
    EXPECT_EQ(list->m_assistantListTableView()->numberOfRowsInSection(0), 0);
}

// Being offline suppresses the waiting box but not the request, which still reaches the server
// exactly once.
TEST_F(AssistantListScreenTest, WithoutNetworkNoWaitingBoxButTheRequestGoes)
{
    platform::UserDefaults::standard().setObjectForKey(List::kFirstTimeKey, List::kFirstTimeKey);
    server.route("POST", kListPath, testserver::Response::json(kListAnswer));
    delegate->online = false;
    auto list = openList();
    EXPECT_FALSE(list->m_loadingView());
    EXPECT_TRUE(test::pumpUntil([&] { return server.hits("*", kListPath) == 1; }));
}

// The marker's key exists here but does not hold its own name, and the guide shows all the same. A
// test for the key's mere presence would skip it. An assistant already stored makes no difference.
TEST_F(AssistantListScreenTest, AfterTheSignUpResetTheGuideShowsOnceMore)
{
    platform::UserDefaults::standard().setObjectForKey("", List::kFirstTimeKey);
    storeAssistant("7", "小薇", 2);
    auto list = openList();
    EXPECT_EQ(guides().size(), 1u);
}

TEST_F(AssistantListScreenTest, RowsShowBadgeNameAndMessageOrIntroduction)
{
    platform::UserDefaults::standard().setObjectForKey(List::kFirstTimeKey, List::kFirstTimeKey);
    storeAssistant("7", "小薇", 2, {}, "日程");
    auto list = openList();
    list->reloadDataSourceArray();
    // This is the object behind the row, not a copy, so changing its fields and reloading the
    // table is enough to see them drawn.
    auto entity = (*list->m_dataSourceArray())[0].dictionary().at("dataDetail").objectAs<AssistantEntity>();
    struct Case {
        int unread;
        bool badgeShown;
        const char* badge;
    };
    // The badge hides at 0 and stops at 99: 99 and 100 show the same text, as does 250.
    for (const Case& c : { Case { 0, false, "" }, Case { 7, true, "7" }, Case { 99, true, "99" },
                           Case { 100, true, "99" }, Case { 250, true, "99" } }) {
        SCOPED_TRACE(c.unread);
        entity->m_num = c.unread;
        list->m_assistantListTableView()->reloadData();
        auto* badge = tagged<ui::Button>(cell(*list, 0), List::kBadgeTag);
        ASSERT_TRUE(badge);
        EXPECT_EQ(!badge->isHidden(), c.badgeShown);
        if (c.badgeShown) {
            EXPECT_EQ(badge->titleForState(ui::Normal), c.badge);
        }
    }

    entity->m_tmessage = "明天九点开会";
    entity->m_date = "2023-11-15 06:10:05";
    list->m_assistantListTableView()->reloadData();
    EXPECT_EQ(tagged<ui::Label>(cell(*list, 0), List::kMessageTag)->text(), "明天九点开会");
    EXPECT_FALSE(tagged<ui::Label>(cell(*list, 0), List::kTimeTag)->isHidden());
    // The date set above stays in place while the message is cleared. The time must hide with the
    // message, since an introduction has no moment of its own.
    entity->m_tmessage.clear();
    list->m_assistantListTableView()->reloadData();
    EXPECT_EQ(tagged<ui::Label>(cell(*list, 0), List::kMessageTag)->text(), "日程");
    EXPECT_TRUE(tagged<ui::Label>(cell(*list, 0), List::kTimeTag)->isHidden());
}

// A message is stored for this assistant, yet the row shows the introduction and no time, because
// the list's own view has not been loaded.
TEST_F(AssistantListScreenTest, BeforeItsViewLoadsTheListShowsIntroductionsWithoutTime)
{
    storeAssistant("7", "小薇", 2, {}, "日程");
    storeMessage(7, "未读消息", "2023-11-15 06:00:00", false);
    auto list = List::init();
    list->reloadDataSourceArray();
    // A table of the test's own is passed in, since asking the list for its table could load the
    // view and spoil the condition under test.
    ui::TableView table({ 0, 0, 320, 400 });
    auto row = list->tableViewCellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(tagged<ui::Label>(row.get(), List::kMessageTag)->text(), "日程");
    EXPECT_TRUE(tagged<ui::Label>(row.get(), List::kTimeTag)->isHidden());
    // Row 5 lies past the single entry. The answer has to be a blank cell, not a read beyond the
    // array.
    auto beyond = list->tableViewCellForRowAtIndexPath(table, ui::IndexPath::forRow(5, 0));
    EXPECT_EQ(tagged<ui::Label>(beyond.get(), List::kNameTag)->text(), "");
}

// Calendar days count, not hours: 23:59:59 the evening before is little more than six hours back
// and still reads as yesterday. Two days back has a word of its own, three days back shows the
// date, and a later date reads as today.
TEST_F(AssistantListScreenTest, TimeTexts)
{
    const double now = *Utility::dateFromStringFormat("2023-11-15 06:13:20", "yyyy-MM-dd HH:mm:ss");
    const std::pair<const char*, const char*> cases[] = {
        { "2023-11-15 00:00:01", "今天 00:00" },
        { "2023-11-14 23:59:59", "昨天 23:59" },
        { "2023-11-13 08:30:00", "前天 08:30" },
        { "2023-11-12 08:30:00", "2023-11-12 08:30" },
        { "2023-11-20 10:00:00", "今天 10:00" },
        { "", "" },
        { "abc", "abc" },
        { "2023-11-1", "2023-1" },
        { "2023-11-15 0", "2023-11-1" },
    };
    // The last three characters are cut without looking at them, so "2023-11-1" becomes "2023-1".
    // A text of three characters or fewer stays as it is.
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(List::timeText(date, now), expected) << date;
}

// Three assistants cover the three outcomes: 7 has a marker, 8 has a stored message, and 9 has
// neither that counts, so it opens the profile.
TEST_F(AssistantListScreenTest, OpensTheConversationWithAMarkerOrAMessageElseTheProfile)
{
    platform::UserDefaults::standard().setObjectForKey(List::kFirstTimeKey, List::kFirstTimeKey);
    storeAssistant("7", "小薇", 2);
    storeAssistant("8", "小安", 1);
    storeAssistant("9", "小云", 0);
    storeMessage(8, "你好", "2023-11-15 06:00:00");
    platform::UserDefaults::standard().setObjectForKey("7", "7");
    // The value comes first and the key second. Key "9" holds something other than its own name,
    // so it is no marker; the value must equal the id.
    platform::UserDefaults::standard().setObjectForKey("other", "9");
    auto list = openList();
    ASSERT_EQ(list->m_assistantListTableView()->numberOfRowsInSection(0), 3);
    const std::pair<int, bool> cases[] = { { 0, true }, { 1, true }, { 2, false } };
    for (const auto& [row, conversation] : cases) {
        SCOPED_TRACE(row);
        tagged<ui::Button>(cell(*list, row), List::kRowButtonTag)->sendActionsForControlEvents(ui::TouchUpInside);
        loop().poll();
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_EQ(dynamic_cast<AssistantSessionViewController*>(top()) != nullptr, conversation);
        EXPECT_EQ(dynamic_cast<AssaistantDetailInfoViewController*>(top()) != nullptr, !conversation);
        // Goes back to the list so that the next row starts from a stack of one; the size check
        // above would otherwise count the earlier screens.
        navigation->popViewControllerAnimated(false);
        loop().poll();
    }
    // The uncalled button rule looks at the marker only.
    list->defaultBtnClick(*tagged<ui::Button>(cell(*list, 1), List::kRowButtonTag));
    // Assistant 8 has a message but no marker, so this path opens the profile where a tap on the
    // row opened the conversation.
    EXPECT_TRUE(dynamic_cast<AssaistantDetailInfoViewController*>(top()));
}

TEST_F(AssistantListScreenTest, PushedMessageReloadsTheRows)
{
    platform::UserDefaults::standard().setObjectForKey(List::kFirstTimeKey, List::kFirstTimeKey);
    storeAssistant("7", "小薇", 2);
    auto list = openList();
    ASSERT_EQ(list->m_assistantListTableView()->numberOfRowsInSection(0), 1);
    // Stored straight into the data, the message is not seen by the list until the notification
    // comes. The last argument leaves it unread, which is why the badge shows afterwards.
    storeMessage(7, "新消息", "2023-11-15 06:12:00", false);
    platform::NotificationCenter::defaultCenter().post(List::kMessage10Notification);
    ASSERT_EQ(list->m_assistantListTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(tagged<ui::Label>(cell(*list, 0), List::kMessageTag)->text(), "新消息");
    EXPECT_FALSE(tagged<ui::Button>(cell(*list, 0), List::kBadgeTag)->isHidden());
    // The same array object as the cache's, refilled in place.
    EXPECT_EQ(list->m_dataSourceArray(), AssistantGetAssistantData::shareAssistantGetSessionData()->m_dataSourceArray());
}

// The list listens from init on, so no view is needed. A prompt takes an error code of "0" and a
// version newer than the one installed; the first two posts each fail one of these.
TEST_F(AssistantListScreenTest, NewerVersionIsPromptedOnce)
{
    // Sets the installed version to 1.9 in the test's bundle before the list exists.
    platform::Dictionary info { { "CFBundleVersion", platform::Value("1.9") } };
    ASSERT_TRUE(platform::PropertyList::writeFile(bundle.file("Info.plist"), platform::Value(info)));
    auto list = List::init();
    auto post = [](const char* version, const char* code) {
        platform::NotificationCenter::defaultCenter().post(
            List::kVersionNotification,
            { { "version_name", platform::Value(version) }, { "iErrorCode", platform::Value(code) } });
    };
    post("1.9", "0");
    post("1.10", "1");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // 1.10 is newer than 1.9 because the parts are compared as numbers; compared as text it would
    // be older.
    post("1.10", "0");
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "有新的版本，确定更新吗？");
    post("2.0", "0");
    // A further and even newer version must not stack a second alert on the one still open.
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);

    // Parts that are absent count as zero: 1.9.1 is newer than 1.9, but 1.9 against 1.9.0 is a tie
    // and no update. The first differing part decides, so 2 beats 1.99.
    const std::tuple<const char*, const char*, bool> versions[] = {
        { "1.10", "1.9", true }, { "1.9", "1.10", false }, { "1.9", "1.9", false },
        { "1.9.1", "1.9", true }, { "1.9", "1.9.0", false }, { "2", "1.99", true },
    };
    for (const auto& [offered, installed, newer] : versions)
        EXPECT_EQ(List::isNewerVersion(offered, installed), newer) << offered << " over " << installed;
}

// Drives the download queue directly with entities of its own. The server's request log then shows
// what was fetched and in which order.
class PortraitQueueTest : public AssistantListScreenTest {
public:
    std::shared_ptr<AssistantEntity> entity(const std::string& ua_id, const std::string& picture)
    {
        IAssistantCallback::AssistantResponseStruct record;
        record.ua_id = ua_id;
        record.name = "助理" + ua_id;
        // The address is joined without a slash before "pictures", as the base address already
        // ends in one. An empty picture name leaves the entity without an address.
        record.head_img = picture.empty() ? std::string() : server.baseUrl() + "pictures/" + picture;
        return AssistantEntity::initWithAssistantResponseStruct(record);
    }
    void serve(const std::string& name)
    {
        // The body is made from the name, so a file on disk can be matched to the address it came
        // from and a mix-up between downloads is noticed.
        server.route("GET", "/pictures/" + name, testserver::Response::text(hostile::taggedPng(name)));
    }
    // Lists the picture names in the order the server received them. The 10 is the length of
    // "/pictures/", cut off to leave the name.
    std::vector<std::string> fetched() const
    {
        std::vector<std::string> out;
        for (const auto& request : server.requests())
            if (request.path.rfind("/pictures/", 0) == 0)
                out.push_back(request.path.substr(10));
        return out;
    }
    static std::string portrait(const std::string& name) { return AssistantEntity::portraitFolder() + "/" + name; }
};

// The first request starts at once, and later ones go to the front of those waiting. With a under
// way, b waits, c goes before it and the repeated b changes nothing, so the order is a, c, b.
TEST_F(PortraitQueueTest, LaterRequestsJumpAheadAndRepeatsAreFetchedOnce)
{
    auto list = List::init();
    for (const char* name : { "a.png", "b.png", "c.png" })
        serve(name);
    auto a = entity("1", "a.png");
    auto b = entity("2", "b.png");
    auto c = entity("3", "c.png");
    list->insertIntoImageDownArray(a);
    list->insertIntoImageDownArray(b);
    list->insertIntoImageDownArray(c);
    list->insertIntoImageDownArray(b);
    ASSERT_TRUE(test::pumpUntil([&] { return list->m_imageDataArray().empty(); }));
    // An empty queue does not yet rule out a late extra request, so the loop is given time before
    // the fetches are compared.
    settle();
    EXPECT_EQ(fetched(), (std::vector<std::string> { "a.png", "c.png", "b.png" }));
    EXPECT_EQ(platform::Files::read(portrait("c.png")), std::optional<std::string>(hostile::taggedPng("c.png")));
    struct stat info {};
    ASSERT_EQ(::stat(portrait("a.png").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the picture is readable and
    // writable by its owner alone, and the folder is open to nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(AssistantEntity::portraitFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A failed or refused entry has to leave the queue and let the next one start. If it stayed in
// front, the wait for an empty queue would never end.
TEST_F(PortraitQueueTest, FailuresWriteNothingAndTheNextIsFetched)
{
    auto list = List::init();
    server.route("GET", "/pictures/missing.png", testserver::Response::text("no", 404));
    testserver::Response cutOff = testserver::Response::text("HALF");
    // Promises 100 bytes, sends the four of "HALF" and closes, so the client gets a successful
    // status with an incomplete body. Nothing of it may be kept as a picture.
    cutOff.withHeader("Content-Length", "100").withHeader("Connection", "close");
    server.route("GET", "/pictures/cut.png", cutOff);
    serve("last.png");
    auto dotted = entity("5", "");
    // The last part of this address is "..", which cannot be a file name. The entry is dropped
    // without a request, so it is absent from the fetched list.
    dotted->m_head_img = server.baseUrl() + "pictures/..";
    for (const auto& e : { entity("1", "missing.png"), entity("2", "cut.png"), dotted, entity("4", "last.png") })
        list->insertIntoImageDownArray(e);
    ASSERT_TRUE(test::pumpUntil([&] { return list->m_imageDataArray().empty(); }));
    // missing.png starts first. The rest are taken from the newest back: last.png, then the dotted
    // one without a fetch, then cut.png.
    EXPECT_EQ(fetched(), (std::vector<std::string> { "missing.png", "last.png", "cut.png" }));
    EXPECT_FALSE(platform::Files::read(portrait("missing.png")));
    EXPECT_FALSE(platform::Files::read(portrait("cut.png")));
    EXPECT_EQ(platform::Files::read(portrait("last.png")), std::optional<std::string>(hostile::taggedPng("last.png")));
}

TEST_F(PortraitQueueTest, RowsAskForMissingPortraitsAndRedrawWhenTheyArrive)
{
    platform::UserDefaults::standard().setObjectForKey(List::kFirstTimeKey, List::kFirstTimeKey);
    const std::string picture = bundle.file("face.png");
    writeImage(picture, ui::Color::blue(), { 20, 20 });
    // Late enough that the row is drawn without it first.
    server.route("GET", "/pictures/face.png",
                 testserver::Response::text(*platform::Files::read(picture)).delayedBy(std::chrono::milliseconds(300)));
    storeAssistant("7", "小薇", 2, server.baseUrl() + "pictures/face.png");
    auto list = openList();
    auto* face = tagged<ui::ImageView>(cell(*list, 0), List::kPortraitTag);
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->image() && face->image()->size() == (ui::Size{20, 20}));
    ASSERT_TRUE(test::pumpUntil([&] { return platform::Files::read(portrait("face.png")).has_value(); }));
    // The file being on disk comes before the redraw, so the loop needs time to reload the row.
    settle();
    // Fetched anew because the reload may have put another cell in the row's place.
    face = tagged<ui::ImageView>(cell(*list, 0), List::kPortraitTag);
    ASSERT_TRUE(face && face->image());
    EXPECT_EQ(face->image()->size(), (ui::Size{20, 20}));
    // Drawing the row again finds the stored file, so it must not ask for the same picture a
    // second time.
    EXPECT_EQ(server.hits("GET", "/pictures/face.png"), 1);
}

// A body that is no usable picture leaves no file, so the row would go on asking for it. The limit
// on fetches per address is what ends that.
TEST_F(PortraitQueueTest, WhatDoesNotDecodeIsNotStoredAndItsAddressIsFetchedTwiceAtMost)
{
    auto list = List::init();
    for (const auto& body : hostile::badBodies()) {
        SCOPED_TRACE(body.name);
        // Each body gets an address of its own, so the count for one does not use up the limit of
        // the next.
        const std::string name = std::string(body.name) + ".png";
        server.route("GET", "/pictures/" + name, testserver::Response::text(body.body));
        // Four rounds are more than the limit allows, and each waits for the queue to empty so
        // that the next is no mere repeat of a waiting entry. The entity is new every time, so the
        // count has to belong to the address.
        for (int round = 0; round < 4; ++round) {
            list->insertIntoImageDownArray(entity("1", name));
            ASSERT_TRUE(test::pumpUntil([&] { return list->m_imageDataArray().empty(); }));
        }
        settle();
        // Equality checks both sides: a first failure is tried again, and the rounds after the
        // limit reach the server no more.
        EXPECT_EQ(server.hits("GET", "/pictures/" + name), picturecheck::kMaxFetchesPerAddress);
        EXPECT_FALSE(platform::Files::read(portrait(name)));
    }
}

} // namespace
