// The assistant entity: its status and the update answers that confirm or
// refuse a change, its three constructors, and the portrait look-up on real
// files.

#include "app/shell/SkinManager.h"
#include "app/shell/PictureCheck.h"
#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantPortraitQueue.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Record = IAssistantCallback::AssistantResponseStruct;

// The status goes in as text, as the server sends it, and counts as confirmed from the start. The
// id should be a number other than zero, or the entity gives itself a random one.
std::shared_ptr<AssistantEntity> serverEntity(const std::string& ua_id, const std::string& status)
{
    Record record;
    record.ua_id = ua_id;
    record.status = status;
    record.name = "小薇";
    return AssistantEntity::initWithAssistantResponseStruct(record);
}

// What the adapter posts for an assistant update.
void postUpdateAnswer(int code, int resultCode)
{
    // This answer names no assistant. A pending entity takes it as its own all the same, which
    // lets the simple tests leave the id out.
    platform::Dictionary info { { "iErrorCode", std::to_string(code) } };
    info["dataDetail"] = AssistantResponseObject::initWithCodeAndMsgSMsg(resultCode, "");
    platform::NotificationCenter::defaultCenter().post(AssistantEntity::kUpdateNotification, info);
}

// The same for the update of assistant `ua_id` to `status`.
void postUpdateAnswerFor(int ua_id, const std::string& status, int code, int resultCode)
{
    platform::Dictionary info { { "iErrorCode", std::to_string(code) } };
    auto answer = AssistantResponseObject::initWithCodeAndMsgSMsg(resultCode, "");
    // With an id in the answer, entities waiting for another assistant's answer stay pending.
    answer->ua_id = ua_id;
    answer->status = status;
    info["dataDetail"] = answer;
    platform::NotificationCenter::defaultCenter().post(AssistantEntity::kUpdateNotification, info);
}

// A refused answer puts the entity back on its confirmed status.
int confirmedStatusOf(AssistantEntity& entity)
{
    // The answer is handed straight to this entity instead of being posted, so others are not
    // disturbed and an entity that observes nothing can be asked too. Asking changes the entity:
    // its shown status is the confirmed one afterwards.
    platform::Notification refused { AssistantEntity::kUpdateNotification, { { "iErrorCode", "-3" } } };
    entity.refreshStatu(refused);
    return entity.status();
}

// Gives each test a real table for user u1 that holds assistant 7 with status 1, so that both the
// entity in memory and the stored row can be checked.
class EntityStatusTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The user id becomes part of the table name, Assaistant_u1, so it has to be set before
        // the table is created.
        platform::UserDefaults::standard().setObjectForKey("u1", "kUserID");
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        AssaistantDataHandle::createAssaistantTable();
        AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(7, "小薇", "王薇", 1, "", "");
    }

    // The database is one shared instance, so each test gives it up at its end and SetUp starts it
    // again.
    void TearDown() override { SqlDabase::Destroy(); }

    static std::string storedStatus()
    {
        const auto rows = SqlDabase::Instance()->query("SELECT status FROM \"Assaistant_u1\" WHERE ua_id = 7");
        return rows.empty() ? "<none>" : rows.begin()->second.at(0);
    }
};

TEST_F(EntityStatusTest, TheSetterKeepsTheLastKnownStatusAndTakesOnlyKnownOnes)
{
    struct Case {
        const char* made;
        int set;
        int status;
        int confirmed;
    };
    // The setter turns a number it does not know into 0: made with 1 and set to 5, the entity
    // shows 0 but still has 1 to go back to. The constructor does not filter in this way, so an
    // entity made with 5 goes back to 5.
    const Case cases[] = {
        { "1", 5, 0, 1 }, { "1", 2, 2, 1 }, { "0", 1, 1, 0 }, { "2", -1, 0, 2 }, { "5", 1, 1, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.made) + " -> " + std::to_string(c.set));
        auto entity = serverEntity("7", c.made);
        entity->setM_status(c.set);
        // The shown status has to be read first, because confirmedStatusOf rolls it back.
        EXPECT_EQ(entity->status(), c.status);
        EXPECT_EQ(confirmedStatusOf(*entity), c.confirmed);
    }
}

TEST_F(EntityStatusTest, AnUpdateAnswerStoresOrRollsBackAPendingChange)
{
    struct Case {
        const char* name;
        int code;
        int resultCode;
        int status;
        const char* stored;
    };
    // A change holds only if both the transport code and the service's result are 0. Starting from
    // 1 with 0 pending, the first case ends on 0 in memory and in the table; the other two return
    // to 1 and leave the table at 1.
    const Case cases[] = {
        { "confirmed", 0, 0, 0, "0" },
        { "refused by the service", 0, 3, 1, "1" },
        { "transport failure", -3, 0, 1, "1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The confirmed case writes 0 to the row, so each case first puts it back to 1.
        AssaistantDataHandle::updateWithUa_idNameChinese_nameStatusIntroduceHead_img(7, "小薇", "王薇", 1, "", "");
        auto entity = serverEntity("7", "1");
        entity->setM_status(0);
        postUpdateAnswer(c.code, c.resultCode);
        EXPECT_EQ(entity->status(), c.status);
        EXPECT_EQ(storedStatus(), c.stored);
        // Settled: no later answer changes it.
        postUpdateAnswer(-3, 0);
        EXPECT_EQ(entity->status(), c.status);
    }
}

// Two entities are pending at once, and the answer's id decides which of them is settled. The
// second half checks that storing a new chief also steps down the old one, so that one row at most
// has status 2.
TEST_F(EntityStatusTest, OnlyTheAnsweredAssistantWritesItsStatusAndTheTableHoldsOneChief)
{
    // 8 is the stored chief; a pushed message makes 7 the chief in memory
    // only, with no request behind it.
    AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(8, "小安", "安安", 2, "", "");
    AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(9, "小美", "美美", 1, "", "");
    // Like storedStatus, but for a given id.
    const auto statusOf = [](int ua_id) {
        const auto rows = SqlDabase::Instance()->query("SELECT status FROM \"Assaistant_u1\" WHERE ua_id = "
                                                       + std::to_string(ua_id));
        return rows.empty() ? std::string("<none>") : rows.begin()->second.at(0);
    };
    // Pending from 1 to 2. If it took 9's answer as its own, it would write 2 for assistant 7.
    auto pushedChief = serverEntity("7", "1");
    pushedChief->setM_status(2);
    auto switchedOff = serverEntity("9", "1");
    switchedOff->setM_status(0);

    // The answer of 9's update writes 9 alone.
    postUpdateAnswerFor(9, "0", 0, 0);
    EXPECT_EQ(statusOf(9), "0");
    EXPECT_EQ(statusOf(7), "1");
    EXPECT_EQ(statusOf(8), "2");
    EXPECT_EQ(pushedChief->status(), 2); // still pending, neither written nor rolled back

    // A chief change answered for 7 steps the stored chief down.
    postUpdateAnswerFor(7, "2", 0, 0);
    // Assistant 8 has no entity here, so its step from 2 to 1 can only come from the write of 7's
    // new status.
    EXPECT_EQ(statusOf(7), "2");
    EXPECT_EQ(statusOf(8), "1");
    const auto chiefs = SqlDabase::Instance()->query("SELECT ua_id FROM \"Assaistant_u1\" WHERE status = 2");
    EXPECT_EQ(chiefs.size(), 1u);
}

// Changing the chief alters two entities but brings one answer, and that names only the new chief.
// The former chief has to settle on it as well, or it would stay pending after its successor is
// done.
TEST_F(EntityStatusTest, AChiefSteppedDownSettlesOnTheNewChiefsAnswer)
{
    AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(8, "小安", "安安", 2, "", "");
    auto former = serverEntity("8", "2");
    auto chosen = serverEntity("7", "1");
    // Both halves are pending now: 8 goes from 2 to 1 and 7 from 1 to 2.
    former->setM_status(1);
    chosen->setM_status(2);
    postUpdateAnswerFor(7, "2", 0, 3); // refused: both go back
    EXPECT_EQ(former->status(), 2);
    EXPECT_EQ(chosen->status(), 1);
    // The same two entities are used again: a rollback must leave them able to start a new change
    // and to hear its answer.
    former->setM_status(1);
    chosen->setM_status(2);
    postUpdateAnswerFor(7, "2", 0, 0);
    EXPECT_EQ(former->status(), 1);
    EXPECT_EQ(chosen->status(), 2);
    // Both rows are checked, since the one answer for 7 has to leave 7 stored as 2 and 8 as 1.
    EXPECT_EQ(storedStatus(), "2");
    const auto rows = SqlDabase::Instance()->query("SELECT status FROM \"Assaistant_u1\" WHERE ua_id = 8");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.begin()->second.at(0), "1");
}

TEST_F(EntityStatusTest, AnEntityWithoutAPendingChangeIgnoresTheAnswers)
{
    // The view row makes the entity with status 2 while the table holds 1. A stray write would
    // therefore show up in the table, and a stray rollback in the entity.
    auto entity = AssistantEntity::initAllWithAssistantDataValue({ "1", "7", "小薇", "王薇", "2" });
    for (int resultCode : { 0, 3 }) {
        postUpdateAnswer(0, resultCode);
        EXPECT_EQ(entity->status(), 2);
    }
    postUpdateAnswer(-2, 0);
    EXPECT_EQ(entity->status(), 2);
    EXPECT_EQ(storedStatus(), "1");
}

// This kind of entity shows 1 while its confirmed status is 0. Had it heard the posted failure, it
// would have dropped to 0, so the 1 that remains shows that it does not observe the notification.
TEST_F(EntityStatusTest, AnEnterpriseEntityFollowsNoAnswers)
{
    auto entity = AssistantEntity::initEnterPriseAssistantWithDict({ { "ass_u_id", "7" } });
    ASSERT_EQ(entity->status(), 1);
    postUpdateAnswer(-3, 0);
    EXPECT_EQ(entity->status(), 1);
    // Called directly, the same refusal does roll it back, which proves that the check above was
    // able to fail.
    EXPECT_EQ(confirmedStatusOf(*entity), 0);
}

// Covers two ways for an entity to go while a change is pending: before the answer is posted, and
// during the delivery, when the center may already have its observer on the list to call.
TEST_F(EntityStatusTest, AFreedEntityIsNeverCalledAgain)
{
    auto kept = serverEntity("7", "1");
    kept->setM_status(0);
    auto freed = serverEntity("7", "1");
    freed->setM_status(0);
    freed.reset();
    // An observer that came first frees an entity in the middle of a delivery.
    std::shared_ptr<AssistantEntity> freedInDelivery;
    // Registered before freedInDelivery gets its entity, so this observer runs ahead of that
    // entity's own. It captures the variable by reference and therefore sees the entity assigned
    // below.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AssistantEntity::kUpdateNotification, [&](const platform::Notification&) { freedInDelivery.reset(); });
    freedInDelivery = serverEntity("7", "1");
    freedInDelivery->setM_status(2);

    // Result 7 is a refusal, so the surviving entity goes back from 0 to 1 and the table keeps its
    // 1.
    postUpdateAnswer(0, 7);
    EXPECT_EQ(freedInDelivery, nullptr);
    EXPECT_EQ(kept->status(), 1);
    EXPECT_EQ(storedStatus(), "1");
    // The lambda refers to a local variable, so the observer has to go before the test returns;
    // TearDown would be too late. The checks above are EXPECTs, which do not skip this line.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST(AssistantEntityMakingTest, AServerIdThatIsNoNumberBecomesARandomOneOfAtMostEightDigits)
{
    // Zero counts as no number, also when written "00". The replacement differs from run to run,
    // so only its form is checked: one to eight digits.
    for (const char* id : { "", "0", "abc", "00" }) {
        SCOPED_TRACE(id);
        const auto entity = serverEntity(id, "1");
        ASSERT_FALSE(entity->m_ua_id.empty());
        EXPECT_LE(entity->m_ua_id.size(), 8u);
        EXPECT_EQ(entity->m_ua_id.find_first_not_of("0123456789"), std::string::npos) << entity->m_ua_id;
    }
    EXPECT_EQ(serverEntity("102", "1")->m_ua_id, "102");
}

TEST(AssistantEntityMakingTest, AServerRecordIsTakenAsItComes)
{
    // The entity takes its own number from this stored setting and not from the record.
    platform::UserDefaults::standard().setObjectForKey("13800000000", "kPhoneNo");
    Record record;
    record.ua_id = "102";
    record.name = "小薇";
    record.chinese_name = "王薇";
    record.status = "5";
    record.introduce = "你好";
    record.head_img = "http://127.0.0.1/p/102.png";
    record.skills = "唱歌";
    record.bwh = "-";
    record.photo_img = "http://127.0.0.1/p/102_2.png";
    const auto entity = AssistantEntity::initWithAssistantResponseStruct(record);
    // Status 5 is one the setter would turn into 0, but the constructor keeps it.
    EXPECT_EQ(entity->status(), 5);
    EXPECT_EQ(entity->m_name, "小薇");
    EXPECT_EQ(entity->m_chinese_name, "王薇");
    EXPECT_EQ(entity->m_introduce, "你好");
    EXPECT_EQ(entity->m_head_img, "http://127.0.0.1/p/102.png");
    EXPECT_EQ(entity->skills, "唱歌");
    EXPECT_EQ(entity->bwh, "-");
    EXPECT_EQ(entity->assistant_image, "http://127.0.0.1/p/102_2.png");
    EXPECT_EQ(entity->selfNo, "13800000000");
    // A server record brings no messages, so the unread count and the message text start out
    // empty.
    EXPECT_EQ(entity->m_num, 0);
    EXPECT_EQ(entity->m_tmessage, "");
}

// Rows of the joined view are read by position. A database null arrives as the text "(null)" and
// must not reach the screen, and an assistant without unread messages shows its latest message
// instead.
TEST(AssistantEntityMakingTest, AViewRowReadsNullTextsAsEmptyAndFallsBackToTheLatestMessage)
{
    struct Case {
        const char* name;
        std::vector<std::string> row;
        std::string ua_id, assistantName, tmessage, date;
        int num, status;
    };
    auto row = [](std::string ua_id, std::string name, std::string num, std::string tmessage, std::string date,
                  std::string tmessage2, std::string date2) {
        // Builds a full row of 24 columns. Item 1 is the id, 2 the name, 4 the status and 5 the
        // introduction, given here as a null text. Items 19 to 21 hold the unread count, message
        // and date, and 22 and 23 the latest message and its date. The order must match what the
        // entity reads.
        return std::vector<std::string> { "1", ua_id, name, "王薇", "2", "(null)", "", "唱歌", "", "", "", "", "",
                                          "", "", "", "", "", "138", num, tmessage, date, tmessage2, date2 };
    };
    // With an unread count of 2 the unread text and date win. An empty or "(null)" message falls
    // back to the latest one, and its date goes with it. The id is the exception that keeps
    // "(null)" as it is. A row of three items ends before the status, so that reads 0 and the
    // texts stay empty.
    const Case cases[] = {
        { "unread message", row("7", "小薇", "2", "未读", "2026-12-16 09:00:00", "最新", "2026-12-16 10:00:00"), "7",
          "小薇", "未读", "2026-12-16 09:00:00", 2, 2 },
        { "all read", row("7", "小薇", "", "", "", "最新", "2026-12-16 10:00:00"), "7", "小薇", "最新",
          "2026-12-16 10:00:00", 0, 2 },
        { "null texts", row("(null)", "(null)", "(null)", "(null)", "(null)", "最新", "2026-12-16 10:00:00"),
          "(null)", "", "最新", "2026-12-16 10:00:00", 0, 2 },
        { "short row", { "1", "7", "小薇" }, "7", "小薇", "", "", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entity = AssistantEntity::initAllWithAssistantDataValue(c.row);
        EXPECT_EQ(entity->m_ua_id, c.ua_id);
        EXPECT_EQ(entity->m_name, c.assistantName);
        EXPECT_EQ(entity->m_tmessage, c.tmessage);
        EXPECT_EQ(entity->m_date, c.date);
        EXPECT_EQ(entity->m_num, c.num);
        EXPECT_EQ(entity->status(), c.status);
        EXPECT_EQ(entity->m_introduce, "");
    }
}

TEST(AssistantEntityMakingTest, AnEnterpriseDescriptionLosesItsMarkupAndBlanks)
{
    // Tags and blanks go, and a line break becomes a comma: "Hello world", a break and "Again"
    // give "Helloworld,Again". Upper case and the closing slash in the break tag make no
    // difference. Two paragraph ends and a break stand between 一 and 二, yet a single comma is
    // left.
    const std::pair<const char*, const char*> cases[] = {
        { "<b>Hello world</b><br>Again", "Helloworld,Again" },
        { "", "" },
        { "无标记 的\t说明\n", "无标记的说明" },
        { "<P>一</p>\n<p> </p><BR/>二 三", "一,二三" },
        { "<b></b>", "" },
    };
    for (const auto& [description, favorites] : cases) {
        SCOPED_TRACE(description);
        const auto entity = AssistantEntity::initEnterPriseAssistantWithDict(
            { { "ass_u_id", "9" }, { "ass_name", "小王" }, { "ass_icon", "http://127.0.0.1/i.png" },
              { "ass_desc", description } });
        EXPECT_EQ(entity->favorites, favorites);
        // The description ends up in favorites, not in the introduction.
        EXPECT_EQ(entity->m_introduce, "");
        EXPECT_EQ(entity->m_ua_id, "9");
        EXPECT_EQ(entity->m_name, "小王");
        EXPECT_EQ(entity->m_head_img, "http://127.0.0.1/i.png");
        EXPECT_EQ(entity->status(), 1);
        EXPECT_EQ(confirmedStatusOf(*entity), 0);
    }
    // Missing keys read as empty texts. The id stays empty as well, unlike a server record's,
    // which would be replaced by a random one.
    const auto bare = AssistantEntity::initEnterPriseAssistantWithDict({});
    EXPECT_EQ(bare->m_ua_id, "");
    EXPECT_EQ(bare->favorites, "");
}

// Gives the portrait look-up real folders: a temporary bundle for the skin pictures and the app's
// own portrait folder. Requests for missing portraits are collected in a vector instead of being
// downloaded.
class PortraitTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::DeviceRoot::setBundleDirectory(bundle.path());
        ASSERT_TRUE(platform::Files::makeDirectories(bundle.path() + "/" + SkinManager::kSkinFolder));
        ASSERT_TRUE(platform::Files::makeDirectories(AssistantEntity::portraitFolder()));
        AssistantPortraitQueue::setQueue([this](const std::shared_ptr<AssistantEntity>& entity) {
            queued.push_back(entity);
        });
    }

    void TearDown() override
    {
        // The queue's lambda captures the fixture, so it must not outlive the test. The skin cache
        // is emptied because its pictures come from this test's bundle.
        AssistantPortraitQueue::setQueue(nullptr);
        SkinManager::resetCache();
    }

    // A picture whose width tells which file it came from.
    static void writePicture(const std::string& path, int width)
    {
        // The height is fixed, so the width alone marks the file. A failed ASSERT leaves only this
        // helper; the test itself runs on.
        ASSERT_TRUE(gfx::Image::filled(gfx::Color(1, 0, 0, 1), { double(width), 2 })->writePNG(path));
    }

    static std::string portrait(const std::string& name) { return AssistantEntity::portraitFolder() + "/" + name; }

    test::TempDir bundle;
    std::vector<std::shared_ptr<AssistantEntity>> queued;
};

// The look-up tries the file named after the last part of the address, then the one named after
// the id, then the skin's picture for the assistant's name. Each source has its own width, so the
// width of the result tells which one was used.
TEST_F(PortraitTest, TheAddressFileComesFirstThenTheIdFileThenTheSkinPicture)
{
    constexpr int kAddress = 3, kId = 5, kSkin = 7;
    struct Case {
        const char* name;
        std::string ua_id;
        std::string head_img;
        bool addressFile, idFile, addressFileIsNoPicture;
        int width;
        std::size_t queued;
    };
    // A download is queued only if there is an address and neither file gave a picture: "neither"
    // queues 1, "no address, no file" queues 0. An a7.png that cannot be decoded falls through to
    // the id file, width 5. In the last case the file "...png" does exist, but the id ".." is
    // refused as a file name, so the skin's width 7 comes back.
    const Case cases[] = {
        { "both files", "7", "http://127.0.0.1/p/a7.png", true, true, false, kAddress, 0 },
        { "only the id file", "7", "http://127.0.0.1/p/a7.png", false, true, false, kId, 0 },
        { "address file unreadable", "7", "http://127.0.0.1/p/a7.png", true, true, true, kId, 0 },
        { "neither", "7", "http://127.0.0.1/p/a7.png", false, false, false, kSkin, 1 },
        { "no address, id file", "7", "", false, true, false, kId, 0 },
        { "no address, no file", "7", "", false, false, false, kSkin, 0 },
        { "address ends in ..", "7", "http://127.0.0.1/p/..", false, true, false, kId, 0 },
        { "address ends in /", "7", "http://127.0.0.1/p/", false, true, false, kId, 0 },
        { "id that is no plain name", "..", "", false, true, false, kSkin, 0 },
    };
    writePicture(bundle.path() + "/" + SkinManager::kSkinFolder + "/小薇.png", kSkin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left over from the case before would answer this one's look-up.
        std::filesystem::remove_all(AssistantEntity::portraitFolder());
        ASSERT_TRUE(platform::Files::makeDirectories(AssistantEntity::portraitFolder()));
        queued.clear();
        if (c.addressFile && c.addressFileIsNoPicture)
            ASSERT_TRUE(platform::Files::writeAtomically(portrait("a7.png"), "not a picture"));
        else if (c.addressFile)
            writePicture(portrait("a7.png"), kAddress);
        if (c.idFile)
            writePicture(portrait(c.ua_id + ".png"), kId);

        auto entity = AssistantEntity::initEnterPriseAssistantWithDict(
            { { "ass_u_id", c.ua_id }, { "ass_name", "小薇" }, { "ass_icon", c.head_img } });
        // A stored portrait is decoded on a worker; then it is kept.
        AssistantEntity::getPrsPortraitImage(entity);
        ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
        // The first look-up may have queued the entity too. Only the second one, made when no
        // decode is pending, is counted.
        queued.clear();
        const auto picture = AssistantEntity::getPrsPortraitImage(entity);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), c.width);
        ASSERT_EQ(queued.size(), c.queued);
        // front() needs an element, so the entity is compared only where one is expected.
        if (c.queued) {
            EXPECT_EQ(queued.front(), entity);
        }
    }
    // No entity gives no picture at all, unlike a missing portrait, which gives an image.
    EXPECT_EQ(AssistantEntity::getPrsPortraitImage(nullptr), nullptr);
}

// Two answers compete for one view: a slow decode of the file, width 3, and a picture of width 9
// put into the cache in the meantime. The one shown later must stay, even though the decode ends
// after it.
TEST_F(PortraitTest, APortraitShownFromTheCacheIsNotReplacedByAnEarlierRequestsAnswer)
{
    // A picture still in the cache from elsewhere would be shown at once, and no decode would
    // start.
    picturecheck::forgetPictures();
    writePicture(portrait("a7.png"), 3);
    auto entity = AssistantEntity::initEnterPriseAssistantWithDict(
        { { "ass_u_id", "7" }, { "ass_name", "小薇" }, { "ass_icon", "http://127.0.0.1/p/a7.png" } });
    auto view = std::make_shared<ui::ImageView>();
    AssistantEntity::showPortrait(*view, entity); // decoded on a worker
    // Proves that the first call really left a decode running; without it there would be no late
    // answer to test.
    ASSERT_EQ(picturecheck::pendingDecodes(), 1u);
    // Kept meanwhile (as a fetch stores and keeps): shown at once.
    const auto kept = gfx::Image::filled(gfx::Color(0, 1, 0, 1), { 9, 2 });
    // Kept under the same path and box that showPortrait asks for, with the stamp of the file as
    // it is now, so the second call finds it.
    picturecheck::sharedCache().keep(portrait("a7.png"), AssistantEntity::kPortraitBox, kept,
                                     picturecheck::fileStamp(portrait("a7.png")));
    AssistantEntity::showPortrait(*view, entity);
    EXPECT_EQ(view->image(), kept);
    // The decode's answer comes in the pass that ends it.
    ASSERT_TRUE(test::pumpUntil([] { return picturecheck::pendingDecodes() == 0; }, 20));
    EXPECT_EQ(view->image(), kept);
    // The cache is shared, so the made-up picture must not stay for other tests.
    picturecheck::forgetPictures();
}

TEST_F(PortraitTest, WithoutARegisteredQueueAMissingPortraitQueuesNothing)
{
    // Takes away the queue that SetUp registered. The look-up still gets as far as wanting a
    // download, since there is an address and no file, and has to cope with nobody to hand it to.
    AssistantPortraitQueue::setQueue(nullptr);
    auto entity = AssistantEntity::initEnterPriseAssistantWithDict(
        { { "ass_u_id", "7" }, { "ass_name", "无图" }, { "ass_icon", "http://127.0.0.1/p/a7.png" } });
    const auto portrait = AssistantEntity::getPrsPortraitImage(entity);
    ASSERT_NE(portrait, nullptr); // the skin's missing picture: empty, drawn as nothing
    EXPECT_TRUE(portrait->isEmpty());
    EXPECT_TRUE(queued.empty());
}

} // namespace
