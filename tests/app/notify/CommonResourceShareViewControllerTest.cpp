// The shared public resources list against a loopback server: the request
// the view sends when it loads, the sections built from a reply and opened
// one at a time, the detail texts and row heights, failed and empty replies,
// the offline case and the upload result toast.

#include "app/contacts/PublicResourceEntity.h"
#include "app/notify/AnnouncementsViewController.h"
#include "app/notify/ResourceShareCell.h"
#include "app/shell/ConsoleBuffer.h"
#include "app/shell/LoadingView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableView.h"
#include "tests/app/notify/PublicResourceFixture.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using publicresourcetest::PublicResourceTest;

// The values are pasted in unescaped, so a quote or backslash in an argument would break the JSON.
// The numbers phone_number1 to phone_number4 stay empty; cases with several numbers build a
// Dictionary instead.
std::string contactJson(const std::string& title, const std::string& desc, const std::string& number,
                        const std::string& mail)
{
    return R"({"title":")" + title + R"(","desc":")" + desc + R"(","phone_number":")" + number
           + R"(","phone_number1":"","phone_number2":"","phone_number3":"","phone_number4":"","mail":")" + mail
           + R"("})";
}

// Takes the contact objects already joined with commas and wraps them in a reply with result code
// 0. The stamp travels in the reply's timeaspn field and is what the next list request sends back,
// "1700" unless a test passes another.
std::string listAnswer(const std::string& contacts, const std::string& stamp = "1700")
{
    return R"({"code":0,"msg":"","zumet":{"result_code":0,"userid":"u1","desc":"","timeaspn":")" + stamp
           + R"(","result":{"contacts":{"contact":[)" + contacts + "]}}}}";
}

// Adds a list route whose reply is built from `contacts` at the moment of each request, so a test
// can change the list between two requests. Results can also be posted directly as notifications,
// which reaches codes and shapes that the route never answers with.
class CommonResourceShareViewControllerTest : public PublicResourceTest {
public:
    void SetUp() override
    {
        PublicResourceTest::SetUp();
        setContacts(threeContacts());
        // The route reads `contacts` under the mutex because setContacts may be replacing the
        // string while a request is being answered.
        server.route("GET", kListPath, [this](const testserver::Request&) {
            std::lock_guard lock(mutex);
            return testserver::Response::json(listAnswer(contacts));
        });
    }

    // The order matters to the tests: the screen lists contacts from the last to the first, so 食堂
    // becomes section 0, 机房 section 1 and 前台 section 2.
    static std::string threeContacts()
    {
        return contactJson("前台", "一楼", "010-1", "a@b.cn") + "," + contactJson("机房", "三楼", "010-2", "c@d.cn") + ","
               + contactJson("食堂", "二楼", "010-3", "e@f.cn");
    }

    // Takes effect with the next request. A list that is already on the screen stays as it is
    // until publicResourceReq is called and answered.
    void setContacts(const std::string& list)
    {
        std::lock_guard lock(mutex);
        contacts = list;
    }

    std::vector<std::string> sentTimestamps()
    {
        std::vector<std::string> stamps;
        for (const auto& request : server.requests()) {
            if (request.path == kListPath)
                stamps.push_back(request.queryValue("timestamp").value_or("<none>"));
        }
        return stamps;
    }

    // An open section has a single row, so row 0 is the one to ask for. The result is null when
    // the table has no cell there or the cell is of another type, hence the null checks in the
    // callers.
    ResourceShareCell* openCell(int section)
    {
        return dynamic_cast<ResourceShareCell*>(screen->commonresourceTable->cellForRowAtIndexPath({ section, 0 }));
    }

    // Hands a result to the observers without any request. The fixture counts list notifications
    // from here as well, so they raise the number that waitForReplies compares with.
    void post(const char* name, platform::Dictionary info)
    {
        platform::NotificationCenter::defaultCenter().post(name, std::move(info));
    }

    // Guards `contacts`, which the test body writes and the server's route reads.
    std::mutex mutex;
    std::string contacts;
};

TEST_F(CommonResourceShareViewControllerTest, TheViewSendsTheStoredTimestampOrZero)
{
    struct Case {
        const char* label;
        std::optional<std::string> stored;
        std::string sent;
    };
    // The limit lies between 31 and 32 bytes. A stamp that is too long is not cut to fit: it is
    // replaced by "0", just as if nothing had been stored.
    const Case cases[] = {
        { "nothing stored", std::nullopt, "0" },
        { "empty", std::string(), "0" },
        { "a stamp", std::string("1699999999"), "1699999999" },
        { "31 bytes fit", std::string(31, '7'), std::string(31, '7') },
        { "32 bytes are too long", std::string(32, '8'), "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case sets or removes the key itself, so no case depends on what the one before it
        // left in the defaults.
        auto& defaults = platform::UserDefaults::standard();
        if (c.stored)
            defaults.setObjectForKey(*c.stored, AnnouncementAdapter::kResourcesTimestampKey);
        else
            defaults.removeObjectForKey(AnnouncementAdapter::kResourcesTimestampKey);
        EXPECT_EQ(CommonResourceShareViewController::requestTimestamp(), c.sent);
    }

    // Through the wire: the stamp a reply stored goes with the next request.
    platform::UserDefaults::standard().removeObjectForKey(AnnouncementAdapter::kResourcesTimestampKey);
    // The key was just removed, so loading the view sends "0". The reply to it carries the default
    // stamp "1700".
    open(1);
    EXPECT_EQ(sentTimestamps(), (std::vector<std::string> { "0" }));
    const auto request = server.requests().back();
    EXPECT_EQ(request.queryValue("token"), "tok5");
    screen->publicResourceReq();
    // The argument is the total number of replies since SetUp, not the number still to come: one
    // from open and one from the call above.
    waitForReplies(2);
    EXPECT_EQ(sentTimestamps(), (std::vector<std::string> { "0", "1700" }));
}

TEST_F(CommonResourceShareViewControllerTest, TheMenuRowsClassNameMakesTheList)
{
    // Screens are made from their class name as a string, so the names have to be registered
    // before create can find them. The casts then check that each name leads to the right class
    // and not merely to some screen.
    registerAnnouncementScreens();
    EXPECT_NE(std::dynamic_pointer_cast<CommonResourceShareViewController>(
                  ui::ScreenRegistry::create(CommonResourceShareViewController::kClassName)),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<UploadResourceViewController>(
                  ui::ScreenRegistry::create(UploadResourceViewController::kClassName)),
              nullptr);
    // The registry is reached through static calls and outlives the test, so the names are taken
    // out again to keep them from later tests.
    for (const char* name : { CommonResourceShareViewController::kClassName, UploadResourceViewController::kClassName,
                              "AnnouncementsViewController" })
        ui::ScreenRegistry::unregisterClass(name);
}

TEST_F(CommonResourceShareViewControllerTest, TheScreenShowsAnUploadButtonAndAnEmptyTitle)
{
    open(1);
    EXPECT_EQ(screen->navigationRightButton->titleForState(ui::Normal), "上传");
    EXPECT_FALSE(screen->navigationRightButton->isHidden());
    EXPECT_TRUE(screen->navigationTitleLabel->text().empty());
    // The table starts 44 points down and ends 20 points above the screen height: on a screen 480
    // points high it is 416 high.
    const double height = ui::Screen::main().bounds().height();
    EXPECT_EQ(screen->commonresourceTable->frame(), (ui::Rect { 0, 44, 320, height - 64 }));
    // open has waited for the reply, and by then the waiting view must have been taken down and
    // its pointer cleared.
    EXPECT_EQ(screen->m_waitingView, nullptr);

    // Made with an entity, the list takes its name as the title.
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setResourceName("行政服务");
    auto titled = CommonResourceShareViewController::initWithPublicResourceEntity(entity);
    // Asking for the view makes the screen build it, and the title label is read only after that.
    // This screen is not pushed and no reply is waited for, so it has no headers yet.
    titled->view();
    EXPECT_EQ(titled->navigationTitleLabel->text(), "行政服务");
    EXPECT_TRUE(titled->headViewArray.empty());
}

TEST_F(CommonResourceShareViewControllerTest, SectionsOpenOneAtATimeFromTheLastContactFirst)
{
    open(1);
    ui::TableView& table = *screen->commonresourceTable;
    // An assertion rather than an expectation, because the section numbers used below mean nothing
    // if the order differs.
    ASSERT_EQ(headerTitles(), (std::vector<std::string> { "食堂", "机房", "前台" }));
    EXPECT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(openSections(), (std::vector<bool> { false, false, false }));

    // Section 1 is 机房, the middle contact in either order. The cell texts below show that the row
    // belongs to the header that was tapped.
    tapHeader(1);
    EXPECT_EQ(openSections(), (std::vector<bool> { false, true, false }));
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    ResourceShareCell* cell = openCell(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->descriptionLabel->text(), "三楼");
    EXPECT_EQ(cell->telephoneLabel->text(), "010-2");
    EXPECT_EQ(cell->emailLabel->text(), "c@d.cn");

    // Opening section 2 must also close section 1, whose row count falls back to 0.
    tapHeader(2);
    EXPECT_EQ(openSections(), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
    // The last section shows the first contact of the reply, 前台 on 一楼. Reading the contacts in
    // their stored order would give 二楼 here.
    cell = openCell(2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->descriptionLabel->text(), "一楼");

    // A second tap on the open header closes it, which leaves no section open at all.
    tapHeader(2);
    EXPECT_EQ(openSections(), (std::vector<bool> { false, false, false }));
    for (int section = 0; section < 3; ++section)
        EXPECT_EQ(table.numberOfRowsInSection(section), 0) << section;

    // A second reply while a section is open: every header is new and closed.
    tapHeader(0);
    // The new contact is last in the reply and so takes section 0, moving 食堂 from 0 to 1. If the
    // open state were kept by section number, 车队 would now be open although nobody tapped it.
    setContacts(threeContacts() + "," + contactJson("车队", "", "", ""));
    screen->publicResourceReq();
    waitForReplies(2);
    EXPECT_EQ(headerTitles(), (std::vector<std::string> { "车队", "食堂", "机房", "前台" }));
    EXPECT_EQ(openSections(), (std::vector<bool> { false, false, false, false }));
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
}

TEST_F(CommonResourceShareViewControllerTest, DetailTextsFollowTheContact)
{
    struct Case {
        const char* label;
        platform::Dictionary contact;
        ResourceShareCell::Texts texts;
    };
    // An empty field and an absent one both read "无". Further numbers are appended with commas and
    // empty ones leave no gap, but the first position is always filled: with only phone_number1
    // given, the text is "无,555" and not "555".
    const Case cases[] = {
        { "all empty", { { "desc", "" }, { "phone_number", "" }, { "mail", "" } }, { "无", "无", "无" } },
        { "all absent", {}, { "无", "无", "无" } },
        { "spaces removed, gaps skipped",
          { { "desc", "d" }, { "phone_number", "123 456" }, { "phone_number1", "" }, { "phone_number2", "789" },
            { "mail", "m@x.cn" } },
          { "d", "123456,789", "m@x.cn" } },
        { "no first number", { { "phone_number", "" }, { "phone_number1", "555" } }, { "无", "无,555", "无" } },
        { "all five",
          { { "phone_number", "1" }, { "phone_number1", "2" }, { "phone_number2", "3" }, { "phone_number3", "4" },
            { "phone_number4", "5" } },
          { "无", "1,2,3,4,5", "无" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The texts come from the dictionary alone through a static call, so neither a cell nor a
        // table is needed.
        const auto texts = ResourceShareCell::textsFor(c.contact);
        EXPECT_EQ(texts.description, c.texts.description);
        EXPECT_EQ(texts.phones, c.texts.phones);
        EXPECT_EQ(texts.mail, c.texts.mail);
    }
}

TEST_F(CommonResourceShareViewControllerTest, TheRowIsAsHighAsTheLaidOutCell)
{
    const platform::Dictionary shortOne { { "desc", "一楼" }, { "phone_number", "010-1" }, { "mail", "a@b.cn" } };
    platform::Dictionary longOne = shortOne;
    std::string description;
    // Twelve copies of a twelve-character piece, its space included, make 144 characters, far more
    // than one line of at most 250 points on a 320 point screen can show.
    for (int i = 0; i < 12; ++i)
        description += "园区门禁访客登记和停车 ";
    longOne["desc"] = description;

    ResourceShareCell cell(ui::TableViewCellStyle::Default, "c");
    // The same cell is filled twice, first short and then long, as happens when a table reuses
    // cells. The second call has to lay out every block afresh and not keep the short frames.
    cell.initCellContentView(shortOne);
    const double oneLine = cell.descriptionLabel->frame().height();
    // heightForCell works out the height from the contact without a cell, while the cell sets its
    // own frames. The two must agree, or the row would cut the address off or leave a gap beneath
    // it.
    EXPECT_EQ(ResourceShareCell::heightForCell(shortOne), cell.emailLabel->frame().maxY() + 5);

    cell.initCellContentView(longOne);
    const double wrapped = cell.descriptionLabel->frame().height();
    // More than two and a half times one line means at least three lines, without tying the test
    // to exact font metrics.
    EXPECT_GT(wrapped, 2.5 * oneLine);
    EXPECT_LE(cell.descriptionLabel->frame().width(), ui::Screen::main().bounds().width() - 70);
    // The blocks follow each other, and the row ends 5 points below the last.
    EXPECT_EQ(cell.telephoneLabel->frame().y(), cell.descriptionLabel->frame().maxY());
    EXPECT_EQ(cell.emailLabel->frame().y(), cell.telephoneLabel->frame().maxY());
    EXPECT_EQ(cell.telephoneLabelF->frame().y(), cell.telephoneLabel->frame().y());
    EXPECT_EQ(ResourceShareCell::heightForCell(longOne), cell.emailLabel->frame().maxY() + 5);
    // The white background ends 4 points below the address and the row 5 points below it, which
    // leaves a strip of 1 point between rows.
    EXPECT_EQ(cell.whiteBackground->frame().height(), cell.emailLabel->frame().maxY() + 4);

    // The table gives the open row that height.
    setContacts(contactJson("长说明", description, "010-1", "a@b.cn"));
    // The list is set before the screen opens because the view asks for it while loading. With a
    // single contact, section 0 and the front of contactsArray are the same entry despite the
    // reversed order.
    open(1);
    tapHeader(0);
    EXPECT_EQ(screen->commonresourceTable->rectForRowAtIndexPath({ 0, 0 }).height(),
              ResourceShareCell::heightForCell(screen->contactsArray.front()));
}

TEST_F(CommonResourceShareViewControllerTest, AFailedReplyShowsAToastAndKeepsTheList)
{
    open(1);
    // An open section makes the check stronger: a failure must leave both the headers and their
    // open state alone.
    tapHeader(1);
    struct Case {
        const char* label;
        platform::Dictionary info;
        std::string toast;
    };
    // The message is shown only when desc is not empty. The first case has a message, 连接失败, but no
    // desc and so gets the general text. The code may come as a string or as an integer.
    const Case cases[] = {
        { "no desc", { { "errorCode", "-4" }, { "strErrorMsg", "连接失败" }, { "desc", "" } }, "获取失败" },
        { "with desc", { { "errorCode", "1" }, { "strErrorMsg", "列表暂不可用" }, { "desc", "x" } }, "列表暂不可用" },
        { "numeric code", { { "errorCode", platform::Value(std::int64_t(3)) }, { "strErrorMsg", "" }, { "desc", "" } },
          "获取失败" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        toasts.clear();
        // The waiting view is put up by hand for each case, so the null check after the post shows
        // that the failure handler removed it.
        screen->showWatingView();
        post(AnnouncementAdapter::kPublicContactsNotification, c.info);
        EXPECT_EQ(screen->m_waitingView, nullptr);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].text, c.toast);
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
        EXPECT_EQ(toasts[0].offset, 70);
        EXPECT_EQ(toasts[0].duration, 1.5);
        EXPECT_EQ(headerTitles(), (std::vector<std::string> { "食堂", "机房", "前台" }));
        EXPECT_EQ(openSections(), (std::vector<bool> { false, true, false }));
    }
}

TEST_F(CommonResourceShareViewControllerTest, AnEmptyOrMissingListLogsAndShowsNoSections)
{
    open(1);
    // Code 0 without a usable list counts as an empty result and not as a failure. The contacts
    // may be an empty array, absent, or of the wrong type.
    const std::vector<std::pair<const char*, platform::Dictionary>> replies = {
        { "empty list", { { "errorCode", "0" }, { "contacts", platform::Array {} } } },
        { "no contacts", { { "errorCode", "0" } } },
        { "not a list", { { "errorCode", "0" }, { "contacts", "x" } } },
    };
    for (const auto& [label, info] : replies) {
        SCOPED_TRACE(label);
        // Cleared for each case, since the line logged by an earlier case would otherwise satisfy
        // the search below.
        ConsoleBuffer::shareSingleton().clearConsole();
        post(AnnouncementAdapter::kPublicContactsNotification, info);
        // Gives work queued by the handler a turn to run before the console and the table are
        // read.
        loop().poll();
        EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("fall no any data"), std::string::npos);
        // The first case removes the three sections loaded by open; the later ones start from an
        // empty table and must leave it so.
        EXPECT_TRUE(screen->headViewArray.empty());
        EXPECT_EQ(screen->commonresourceTable->numberOfSections(), 0);
        EXPECT_TRUE(toasts.empty());
    }
}

TEST_F(CommonResourceShareViewControllerTest, OfflineNothingIsRequestedAndNoFormOpens)
{
    // Set before the screen exists, because the network is already checked while the view loads.
    // The screen is pushed by hand since open would wait for a reply that cannot come.
    delegate->online = false;
    screen = std::make_shared<CommonResourceShareViewController>();
    navigation = push(screen);
    EXPECT_EQ(delegate->networkChecks, 1);
    EXPECT_EQ(screen->m_waitingView, nullptr);
    screen->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    // One check came from loading and one from the button, so the button asks anew and does not
    // reuse the earlier answer.
    EXPECT_EQ(delegate->networkChecks, 2);
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*screen), nullptr);
    // Moves the loop's time on, so that a delayed request would show up before the server's record
    // is checked.
    loop().advance(1);
    EXPECT_TRUE(server.requests().empty());

    // Online again, the button presents the form over the list.
    delegate->online = true;
    screen->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    auto* form = dynamic_cast<UploadResourceViewController*>(ui::ScreenDriver::presentedScreen(*screen));
    ASSERT_NE(form, nullptr);
    // The form points back at the list that presented it, and not at another instance.
    EXPECT_EQ(form->pShareview, screen.get());
    EXPECT_EQ(form->navigationTitleLabel->text(), "公共信息上传");
}

TEST_F(CommonResourceShareViewControllerTest, TheUploadResultIsAToastAboveTheBottom)
{
    open(1);
    struct Case {
        platform::Value code;
        std::string toast;
    };
    // Zero means success both as an integer and as a string. A value that holds nothing must not
    // pass for zero, so it gives the failure text.
    const Case cases[] = {
        { platform::Value(std::int64_t(0)), "添加成功" },
        { platform::Value("0"), "添加成功" },
        { platform::Value(std::int64_t(1)), "添加失败" },
        { platform::Value(std::int64_t(-4)), "添加失败" },
        { platform::Value(), "添加失败" },
    };
    for (const Case& c : cases) {
        toasts.clear();
        post(AnnouncementAdapter::kCommitNotification, { { "iErrorCode", c.code } });
        // Exactly one toast for each result; the assertion also protects the reads of toasts[0]
        // that follow.
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].text, c.toast);
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
        EXPECT_EQ(toasts[0].offset, 80);
        EXPECT_EQ(toasts[0].duration, 2);
    }
    // The list is not asked for again.
    EXPECT_EQ(server.hits("GET", kListPath), 1);
}

} // namespace
