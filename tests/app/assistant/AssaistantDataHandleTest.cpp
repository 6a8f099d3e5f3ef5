// The per-user assistant table, its summary view over the message table,
// and the second gift pair, on a real main database.

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using H = AssaistantDataHandle;

// Exercises the assistant table's static operations on a real database and compares what is read
// back with what went in. The fixture opens the database, stores a user id under kUserID, then
// creates the assistant table, the message table and the view that joins them; the table names
// carry that id, so it has to be set first. Assistants go in through the data handle, messages
// straight into the message table. The database and the user defaults are shared state, so
// switching the id switches the tables the later calls reach. The last test only parses gift rows
// and needs no database.
std::shared_ptr<AssistantEntity> assistantNamed(const std::string& ua_id, const std::string& name, int status = 1)
{
    // The texts and addresses are derived from the id or the name, so a value read back shows
    // which record and which field it came from. Id "7" gives head_img ending in 7.png and
    // photo_img ending in 7_2.png, and that suffix is how later tests tell the two pictures apart.
    IAssistantCallback::AssistantResponseStruct record;
    record.ua_id = ua_id;
    record.name = name;
    record.chinese_name = name + "的全名";
    record.status = std::to_string(status);
    record.introduce = "介绍" + ua_id;
    record.head_img = "http://127.0.0.1/p/" + ua_id + ".png";
    record.photo_img = "http://127.0.0.1/p/" + ua_id + "_2.png";
    record.skills = "技能" + ua_id;
    record.blood = "O";
    record.tall = "165";
    record.weight = "50";
    record.constellation = "天秤";
    record.personality = "开朗";
    record.hobby = "读书";
    record.speciality = "速记";
    record.favorites = "茶";
    return AssistantEntity::initWithAssistantResponseStruct(record);
}

// Keeps order and duplicates, so comparing the result with a list checks the sequence of the rows
// as well as their presence.
std::vector<std::string> idsOf(const H::EntityList& list)
{
    std::vector<std::string> ids;
    for (const auto& entity : list)
        ids.push_back(entity->m_ua_id);
    return ids;
}

class AssistantTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes the framework skip the test body, while TearDown still runs.
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        useUser("u1");
    }

    void TearDown() override { SqlDabase::Destroy(); }

    // Signs `userId` in as far as the tables go, in the sign-in's order.
    static void useUser(const std::string& userId)
    {
        // The id comes before the create calls because they name their tables after it. The view
        // comes last, since it draws on both tables. Calling this again with another id adds that
        // user's tables and leaves the earlier user's rows alone.
        platform::UserDefaults::standard().setObjectForKey(userId, "kUserID");
        H::createAssaistantTable();
        SessionDataHandle::createSessionTable();
        H::createAssaistantSessionView();
    }

    // Writes to the message table of whoever is signed in at the moment of the call. The ASSERT
    // ends only this helper: after a failed insert the calling test is marked as failed but
    // carries on.
    static void addMessage(const std::string& ua_id, const std::string& text, const std::string& date, bool read)
    {
        ASSERT_TRUE(GlobalDB::shareDB().InsertFieldsValues("Session_" + platform::UserDefaults::standard().stringForKey("kUserID"),
                                                           { "ua_id", "tmessage", "date", "read" },
                                                           { ua_id, text, date, read ? "1" : "0" }));
    }
};

TEST_F(AssistantTablesTest, AssistantsComeBackInTheOrderTheyWereStored)
{
    // This sequence is sorted neither as numbers nor as text, so a read that ordered by id in
    // either way would fail the comparison.
    const std::vector<std::string> stored { "7", "3", "9", "12", "1", "5", "2", "8", "4", "10" };
    for (const std::string& id : stored)
        H::insertWithItem(*assistantNamed(id, "助理" + id));
    EXPECT_EQ(idsOf(H::getAssaistants()), stored);

    // The same id stored twice comes back by its own column.
    H::insertWithIDNameChinese_nameStatusIntroduceHead_img(9, "又一个", "", 0, "", "");
    // The lookup takes a number although entities hold the id as text. Storing id 9 again adds a
    // second row instead of replacing the first, so the full record keeps its own values and the
    // bare one follows it.
    const auto nines = H::getAssaistantWithUa_id(9);
    ASSERT_EQ(nines.size(), 2u);
    EXPECT_EQ(nines[0]->m_ua_id, "9");
    EXPECT_EQ(nines[0]->m_chinese_name, "助理9的全名");
    EXPECT_EQ(nines[0]->m_introduce, "介绍9");
    EXPECT_EQ(nines[0]->m_head_img, "http://127.0.0.1/p/9.png");
    EXPECT_EQ(nines[0]->status(), 1);
    EXPECT_EQ(nines[1]->m_name, "又一个");
    // An id that was never stored gives an empty list.
    EXPECT_TRUE(H::getAssaistantWithUa_id(99).empty());
}

TEST_F(AssistantTablesTest, TheViewJoinsTheUnreadCountAndTheLatestMessage)
{
    for (const char* id : { "7", "3", "9" })
        H::insertWithItem(*assistantNamed(id, std::string("助理") + id));
    // The newest of the three messages is inserted in the middle, so neither the first nor the
    // last insert can pass for the latest; the date has to decide.
    addMessage("3", "早的", "2026-12-15 08:00:00", true);
    addMessage("3", "最新的", "2026-12-16 10:00:00", true);
    addMessage("3", "中间的", "2026-12-16 09:00:00", true);
    // Assistant 9 has two unread messages and a later one that is already read, which sets the
    // latest unread message apart from the latest message overall.
    addMessage("9", "未读一", "2026-12-16 07:00:00", false);
    addMessage("9", "未读二", "2026-12-16 07:30:00", false);
    addMessage("9", "已读最新", "2026-12-16 11:00:00", true);

    // Reads the view directly to check its columns before the entity mapping is involved. num and
    // tmessage describe the unread messages, tmessage2 and date2 the latest message whether read
    // or not. ORDER BY fixes the rows as 3, 7, 9, independent of the insert order.
    const auto rows = SqlDabase::Instance()->query(
        "SELECT ua_id, num, tmessage, tmessage2, date2 FROM \"AssaistantSessionView_u1\" ORDER BY ua_id");
    std::vector<std::vector<std::string>> got;
    for (const auto& [key, row] : rows)
        got.push_back(row);
    ASSERT_EQ(got.size(), 3u);
    // With all messages read, the unread columns come back as empty text, while the latest message
    // is still filled in.
    EXPECT_EQ(got[0], (std::vector<std::string> { "3", "", "", "最新的", "2026-12-16 10:00:00" }));
    // An assistant without messages keeps its row, with every message column empty.
    EXPECT_EQ(got[1], (std::vector<std::string> { "7", "", "", "", "" }));
    EXPECT_EQ(got[2][1], "2");
    EXPECT_EQ(got[2][3], "已读最新");

    const auto entities = H::getAssaistants();
    // Through the entities the order is the stored one again: 7, 3, 9.
    ASSERT_EQ(idsOf(entities), (std::vector<std::string> { "7", "3", "9" }));
    // The empty count from the view turns into the number 0.
    EXPECT_EQ(entities[0]->m_num, 0);
    EXPECT_EQ(entities[0]->m_tmessage, "");
    EXPECT_EQ(entities[1]->m_num, 0);
    // With nothing unread, the entity falls back to the latest message and its date.
    EXPECT_EQ(entities[1]->m_tmessage, "最新的");
    EXPECT_EQ(entities[1]->m_date, "2026-12-16 10:00:00");
    EXPECT_EQ(entities[2]->m_num, 2);
    // An unread message wins over a newer read one: assistant 9 shows the text from 07:30 although
    // a read message from 11:00 exists.
    EXPECT_EQ(entities[2]->m_tmessage, "未读二");
    EXPECT_EQ(entities[2]->m_date, "2026-12-16 07:30:00");
    // assistant_image is filled from photo_img, the address with the _2 suffix, and not from
    // head_img.
    EXPECT_EQ(entities[2]->assistant_image, "http://127.0.0.1/p/9_2.png");
}

TEST_F(AssistantTablesTest, TheChiefAssistantsAreTheRowsOfStatusTwo)
{
    // Two rows of status 2 sit among rows of status 1 and 0, so the filter has to skip rows on
    // both sides and return more than one match.
    H::insertWithItem(*assistantNamed("7", "甲", 1));
    H::insertWithItem(*assistantNamed("3", "乙", 2));
    H::insertWithItem(*assistantNamed("9", "丙", 0));
    H::insertWithItem(*assistantNamed("4", "丁", 2));
    EXPECT_EQ(idsOf(H::getDefualtAssaistant()), (std::vector<std::string> { "3", "4" }));
    H::removeWithUa_id(3);
    H::removeWithUa_id(4);
    EXPECT_TRUE(H::getDefualtAssaistant().empty());
    // Removal goes by id and touches no other row: 7 and 9 are still there in their stored order.
    EXPECT_EQ(idsOf(H::getAssaistants()), (std::vector<std::string> { "7", "9" }));
}

TEST_F(AssistantTablesTest, DetailInfoPairsTheElevenTitlesWithTheProfile)
{
    H::insertWithItem(*assistantNamed("7", "小薇"));
    const auto info = H::getAssaistantDetailInfo("7");
    // The comparison is by position, so the order of the titles is part of the contract along with
    // the field each one shows. 技能 is taken from skills and 专长 from speciality, two fields that
    // are easily swapped.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "昵称", "小薇" }, { "姓名", "小薇的全名" }, { "血型", "O" },    { "身高", "165" },
        { "体重", "50" },   { "星座", "天秤" },       { "性格", "开朗" }, { "爱好", "读书" },
        { "技能", "技能7" }, { "专长", "速记" },      { "最喜欢", "茶" },
    };
    ASSERT_EQ(info.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(info[i].at("title"), platform::Value(expected[i].first));
        EXPECT_EQ(info[i].at("value"), platform::Value(expected[i].second));
    }
    // The third id contains quotes and would match every row if it were joined into the statement
    // as SQL text. The empty result shows that it is compared as a plain value, just like the
    // unknown and the empty id.
    for (const char* unknown : { "8", "", "7' OR '1'='1" }) {
        SCOPED_TRACE(unknown);
        EXPECT_TRUE(H::getAssaistantDetailInfo(unknown).empty());
    }
}

TEST_F(AssistantTablesTest, ANameWithAnApostropheIsStoredUpdatedAndReadBack)
{
    H::insertWithItem(*assistantNamed("7", "O'Brien"));
    EXPECT_EQ(H::getAssaistants().at(0)->m_name, "O'Brien");

    // The name closes a string literal and goes on with a statement of its own. Reading it back
    // unchanged from a table that still exists shows that the text was stored as data.
    auto entity = assistantNamed("7", "D'Arcy'); DROP TABLE \"Assaistant_u1\"; --");
    entity->m_introduce = "it's";
    // The row to change is found by the entity's id, so the table still holds one row afterwards.
    H::updateWithUa_item(*entity);
    const auto read = H::getAssaistants();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->m_name, "D'Arcy'); DROP TABLE \"Assaistant_u1\"; --");
    EXPECT_EQ(read[0]->m_introduce, "it's");

    // The second way to update takes the fields one by one. A name of one apostrophe and a Chinese
    // name of two show that quotes are neither dropped nor merged on the way in and out.
    H::updateWithUa_idNameChinese_nameStatusIntroduceHead_img(7, "'", "''", 2, "", "http://x/'.png");
    // The dictionary is built from a raw table row, here the only one, and its values stay text:
    // status 2 is read as "2".
    const auto dict = H::getAssaistantDictionaryWithValue(
        SqlDabase::Instance()->query("SELECT * FROM \"Assaistant_u1\"").begin()->second);
    EXPECT_EQ(dict.at("name"), platform::Value("'"));
    EXPECT_EQ(dict.at("chinese_name"), platform::Value("''"));
    EXPECT_EQ(dict.at("status"), platform::Value("2"));
    EXPECT_EQ(dict.at("head_img"), platform::Value("http://x/'.png"));
}

TEST_F(AssistantTablesTest, TheOperationsFollowTheSignedInUser)
{
    H::insertWithItem(*assistantNamed("7", "一号的"));
    // The new user starts with an empty table, although user u1 has a row.
    useUser("u2");
    EXPECT_TRUE(H::getAssaistants().empty());
    H::insertWithItem(*assistantNamed("3", "二号的"));
    // Empties only the table of u2; the row of u1 is still found further down.
    H::removeAll();
    H::insertWithItem(*assistantNamed("9", "二号的"));
    EXPECT_EQ(idsOf(H::getAssaistants()), (std::vector<std::string> { "9" }));

    // Changing the stored id is enough to get back to the first table. The handle must therefore
    // work out the table name on each call and not keep it from the create step.
    platform::UserDefaults::standard().setObjectForKey("u1", "kUserID");
    EXPECT_EQ(idsOf(H::getAssaistants()), (std::vector<std::string> { "7" }));
    // The value is the photo_img address, paired with the id it belongs to.
    EXPECT_EQ(H::getAssaistantsImageURL(),
              (std::vector<platform::Dictionary> { { { "ua_id", "7" }, { "value", "http://127.0.0.1/p/7_2.png" } } }));

    // A user id that cannot name a table reaches none.
    platform::UserDefaults::standard().setObjectForKey("u1\"; --", "kUserID");
    // With a quote in the user id, creating, inserting and removing have no effect and the reads
    // give empty lists. The last check confirms that the table of u1 was not reached by way of the
    // similar beginning.
    H::createAssaistantTable();
    H::insertWithItem(*assistantNamed("5", "无"));
    H::removeAll();
    EXPECT_TRUE(H::getAssaistants().empty());
    EXPECT_TRUE(H::getAssaistantsImageURL().empty());
    platform::UserDefaults::standard().setObjectForKey("u1", "kUserID");
    EXPECT_EQ(idsOf(H::getAssaistants()), (std::vector<std::string> { "7" }));
}

TEST_F(AssistantTablesTest, RemovingAllDataEmptiesTheTableAndOnlyThePortraitFolder)
{
    H::insertWithItem(*assistantNamed("7", "小薇"));
    const std::string documents = platform::DeviceRoot::documentsDirectory();
    // The portrait folder gets a subfolder and a file, so removing it has to work on a folder that
    // is not empty. portrait2 and keep.txt lie directly in the documents directory and must
    // survive.
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantEntity::portraitFolder() + "/sub"));
    ASSERT_TRUE(platform::Files::writeAtomically(AssistantEntity::portraitFolder() + "/7.png", "png"));
    ASSERT_TRUE(platform::Files::makeDirectories(documents + "/portrait2"));
    ASSERT_TRUE(platform::Files::writeAtomically(documents + "/keep.txt", "keep"));

    H::removeAllDataAndFile();
    EXPECT_TRUE(H::getAssaistants().empty());
    EXPECT_FALSE(std::filesystem::exists(AssistantEntity::portraitFolder()));
    EXPECT_TRUE(std::filesystem::exists(documents + "/portrait2"));
    EXPECT_TRUE(std::filesystem::exists(documents + "/keep.txt"));
    // The rows are deleted, but the database file stays.
    EXPECT_TRUE(std::filesystem::exists(SqlDabase::dataFilePath(SqlDabase::kFileName)));

    H::removeAllDataAndFile(); // nothing left to remove
    EXPECT_TRUE(std::filesystem::exists(documents + "/keep.txt"));
}

TEST_F(AssistantTablesTest, TheGiftPairStoresAnItemWithItsFramesAndReadsItBack)
{
    H::createGiftTable();
    auto rose = AssistantGiftItem::init();
    rose->m_giftName = "玫瑰";
    // The code contains an apostrophe, so the item and its frames have to be stored and found
    // again under a key that needs care in SQL.
    rose->m_giftCode = "rose'1";
    rose->m_imagePath = "http://127.0.0.1/g/rose.png";
    rose->m_price = 2;
    rose->m_number = 3;
    rose->m_giftNote = "一朵";
    rose->m_images = { "http://127.0.0.1/g/rose1.png", "http://127.0.0.1/g/rose2.png" };
    H::insertGiftWithID(*rose);
    auto cake = AssistantGiftItem::init();
    cake->m_giftName = "蛋糕";
    cake->m_giftCode = "cake";
    H::insertGiftWithID(*cake);

    auto list = H::getGiftList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_giftName, "玫瑰");
    EXPECT_EQ(list[0]->m_giftCode, "rose'1");
    EXPECT_EQ(list[0]->m_imagePath, "http://127.0.0.1/g/rose.png");
    EXPECT_EQ(list[0]->m_price, 2);
    EXPECT_EQ(list[0]->m_number, 3);
    EXPECT_EQ(list[0]->m_giftNote, "一朵");
    // Frames come back in the order they were given.
    EXPECT_EQ(list[0]->m_images, rose->m_images);
    EXPECT_EQ(list[1]->m_giftCode, "cake");
    // A gift without frames gets an empty list and none of the other gift's frames.
    EXPECT_TRUE(list[1]->m_images.empty());

    // An update without frames keeps them; one with frames replaces them.
    rose->m_number = 1;
    // An empty frame list means no change to the frames, so an update cannot be used to clear
    // them. The number still changes in the same call.
    rose->m_images.clear();
    H::updateGiftWithItem(*rose);
    EXPECT_EQ(H::getGiftList()[0]->m_number, 1);
    EXPECT_EQ(H::getGiftList()[0]->m_images.size(), 2u);
    rose->m_images = { "http://127.0.0.1/g/rose3.png" };
    H::updateGiftWithItem(*rose);
    // The single new frame takes the place of both old ones instead of being added to them, and
    // the other gift is left alone.
    EXPECT_EQ(H::getGiftList()[0]->m_images, rose->m_images);
    EXPECT_TRUE(H::getGiftList()[1]->m_images.empty());
}

TEST(AssistantGiftItemTest, ARowOfTheGiftTableGivesTheLocalFrameNames)
{
    struct Case {
        const char* name;
        std::vector<std::string> row;
        std::vector<std::string> images;
        double price;
        int number;
    };
    // The frame names are not in the row; they are built from the code in column 2 and the count
    // in column 6. Code "rose" with count 3 gives rose1.png, rose2.png and rose3.png, and a count
    // of 0 gives none. Price and number are parsed from text, so "2.50" becomes 2.5.
    const Case cases[] = {
        { "three frames", { "1", "玫瑰", "rose", "http://127.0.0.1/g/rose.png", "2.50", "4", "3", "一朵" },
          { "rose1.png", "rose2.png", "rose3.png" }, 2.5, 4 },
        { "no frames", { "2", "蛋糕", "cake", "", "10", "0", "0", "" }, {}, 10, 0 },
        { "short row", { "3", "茶" }, {}, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = AssistantGiftItem::init();
        // A value from earlier use must not outlive the reload, not even when the row is too short
        // to hold a frame count.
        item->m_images = { "left over" };
        item->reloadItemByDataArray(c.row);
        // Columns beyond the end of a short row are expected as empty text, and price and number
        // as 0.
        EXPECT_EQ(item->m_giftName, c.row.size() > 1 ? c.row[1] : "");
        EXPECT_EQ(item->m_giftCode, c.row.size() > 2 ? c.row[2] : "");
        EXPECT_EQ(item->m_giftNote, c.row.size() > 7 ? c.row[7] : "");
        EXPECT_EQ(item->m_images, c.images);
        EXPECT_DOUBLE_EQ(item->m_price, c.price);
        EXPECT_EQ(item->m_number, c.number);
    }
}

} // namespace
