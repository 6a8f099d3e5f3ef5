// The per-user message and contacts tables: storing with contacts and read
// receipts, the reads in stored order with their read marking, the updates,
// and the removals.

#include "app/assistant/AssistantContactItem.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/shell/ConsoleBuffer.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "tests/app/assistant/ConversationFixture.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <fstream>

namespace {

using Store = SessionDataHandle;
using StoredItem = AssistantSessionItem;

// Exercises the static storage functions of SessionDataHandle against the real tables `Session_u1`
// and `Contacts_u1`, checking results both through its own reads and through plain SQL. A test
// stores items with the insert under test or with raw SQL, calls one function, then compares rows.
// Several reads also write: fetching an assistant's messages marks its rows read, so the order of
// calls within a test matters, and the `read` column is inspected with SQL, which leaves it
// unchanged. Table names carry the user id, which is why the queries spell out `u1`. Receipts are
// checked through the fixture's `receiptIds`.
class SessionTablesTest : public conversation_test::ConversationTest {
protected:
    // The key of each result entry is dropped, so expected values list column texts alone, in the
    // order the result iterates. Queries whose order matters therefore carry their own ORDER BY.
    static std::vector<std::vector<std::string>> rowsOf(const std::string& sql)
    {
        std::vector<std::vector<std::string>> got;
        for (const auto& [key, row] : SqlDabase::Instance()->query(sql))
            got.push_back(row);
        return got;
    }

    static std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> values;
        // `front()` on an empty row would be undefined, and the marker keeps a row without columns
        // distinct from a cell holding an empty string.
        for (const auto& row : rowsOf(sql))
            values.push_back(row.empty() ? "<none>" : row.front());
        return values;
    }

    // Order and duplicates are kept, so one comparison covers which rows came back, how often and
    // in what sequence.
    static std::vector<int> idsOf(const Store::ItemList& items)
    {
        std::vector<int> ids;
        for (const auto& item : items)
            ids.push_back(item->session_id());
        return ids;
    }

    static std::vector<std::string> textsOf(const Store::ItemList& items)
    {
        std::vector<std::string> texts;
        for (const auto& item : items)
            texts.push_back(item->tmessage());
        return texts;
    }

    // A received-looking message of assistant `ua_id` stored as it is.
    static std::shared_ptr<StoredItem> stored(int ua_id, const std::string& text, const std::string& recordeTime,
                                        int read = 0)
    {
        auto item = StoredItem::initWithType(text, *assistant(std::to_string(ua_id)), 1);
        // Time and read flag are set before the insert, because the row is written from the item
        // as it stands at that moment.
        item->setRecorde_time(recordeTime);
        item->setIsRead(read);
        // Goes through the insert under test, so the row id follows the order of calls and not
        // `recordeTime`. The unread test relies on this by storing a later time first.
        Store::insertWithID(*item);
        return item;
    }

    static platform::Dictionary contact(const std::string& name, const std::string& number)
    {
        // With these values a stored contact row shows 1 for `notice_type` and `remind_type` and 0
        // for `is_assist`, which the one-row-per-contact test compares as text.
        return { { "user_name", name }, { "phone_number", number }, { "notification_method", 1 },
                 { "is_assistant", 0 } };
    }
};

TEST_F(SessionTablesTest, EveryReadAnswersInTheOrderTheRowsWereStored)
{
    using Read = std::function<Store::ItemList()>;
    // All three rows share assistant 5, client id `c`, message id `m` and event `e`, and start
    // unread. Each of the seven reads must therefore return the whole set, leaving the order as
    // the one thing that can differ.
    const std::pair<const char*, Read> reads[] = {
        { "by client id", [] { return Store::getRecordsByClient_mess_id("c"); } },
        { "by client ids", [] { return Store::getRecordsByClient_mess_ids({ "c", "nope" }); } },
        { "by message id", [] { return Store::getRecordsByMessageId("m"); } },
        { "by event id", [] { return Store::getRecordsByEvent_id("e"); } },
        { "latest", [] { return Store::getTheLastNumRecordByUa_id(3, 5); } },
        { "page", [] { return Store::getTheNumRecordByUa_id(3, 0, 5); } },
        { "unread", [] { return Store::getUnreadRecordsByUa_id(5); } },
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // Each read needs fresh rows: the latest and page reads mark them read, which would leave
        // the unread read at the end of the list with nothing, and the same fixed ids are inserted
        // again on every pass.
        SqlDabase::Instance()->execute("DELETE FROM \"Session_u1\"");
        // Stored out of order; text order of the ids would put 10 and 11 before 9,
        // and the times put 10 first.
        for (const auto& [id, time] : { std::pair { "11", "2026-12-16 10:00:02" }, std::pair { "9", "2026-12-16 10:00:03" },
                                        std::pair { "10", "2026-12-16 10:00:01" } })
            ASSERT_TRUE(GlobalDB::shareDB().InsertFieldsValues(
                "Session_u1",
                { "id", "ua_id", "client_mess_id", "tmessage", "isSelf", "read", "filesize", "recorde_time",
                  "message_id", "act_extra" },
                { id, "5", "c", std::string("t") + id, "1", "0", "1", time, "m", "e" }));
        // Numeric id order differs from each wrong candidate: insertion gives 11, 9, 10, while
        // text order and time order both give 10, 11, 9.
        EXPECT_EQ(idsOf(read()), (std::vector<int> { 9, 10, 11 }));
    }
}

TEST_F(SessionTablesTest, ThePagesAreTheLatestMessagesOldestFirstAndMarkTheAssistantRead)
{
    // Twelve messages one minute apart, t0 at 10:00 up to t11 at 10:11, so a text's number tells
    // its age.
    for (int i = 0; i < 12; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2026-12-16 10:%02d:00", i);
        stored(3, "t" + std::to_string(i), time);
    }
    stored(4, "other", "2026-12-16 11:00:00");

    // The first argument is the number of messages, the second the assistant. The newest five are
    // chosen, then returned oldest first.
    EXPECT_EQ(textsOf(Store::getTheLastNumRecordByUa_id(5, 3)),
              (std::vector<std::string> { "t7", "t8", "t9", "t10", "t11" }));
    // The read returned five messages, yet all twelve of assistant 3 are now marked. Assistant 4
    // must stay unread.
    EXPECT_EQ(column("SELECT COUNT(*) FROM \"Session_u1\" WHERE ua_id = 3 AND read = 0"),
              (std::vector<std::string> { "0" }));
    EXPECT_EQ(column("SELECT read FROM \"Session_u1\" WHERE ua_id = 4"), (std::vector<std::string> { "0" }));

    // The middle argument is how many of the newest messages to skip: leaving out t11 to t7 makes
    // the next five t6 to t2, again returned oldest first.
    EXPECT_EQ(textsOf(Store::getTheNumRecordByUa_id(5, 5, 3)),
              (std::vector<std::string> { "t2", "t3", "t4", "t5", "t6" }));
    // Skipping ten of twelve leaves two, so the last page is simply shorter.
    EXPECT_EQ(textsOf(Store::getTheNumRecordByUa_id(5, 10, 3)), (std::vector<std::string> { "t0", "t1" }));
    EXPECT_TRUE(Store::getTheLastNumRecordByUa_id(5, 99).empty());
}

TEST_F(SessionTablesTest, UnreadReadsAnswerTheUnreadAndMarkEveryRowOfTheAssistant)
{
    stored(3, "read one", "2026-12-16 10:00:00", 1);
    stored(3, "unread late", "2026-12-16 10:00:09", 0);
    stored(3, "unread early", "2026-12-16 10:00:01", 0);
    stored(4, "other", "2026-12-16 10:00:00", 0);

    // The late message comes first because it was stored first; the recorded time plays no part in
    // the order.
    EXPECT_EQ(textsOf(Store::getUnreadRecordsByUa_id(3)), (std::vector<std::string> { "unread late", "unread early" }));
    EXPECT_EQ(column("SELECT read FROM \"Session_u1\" WHERE ua_id = 3"), (std::vector<std::string> { "1", "1", "1" }));
    // The first read already marked the rows, so asking again finds nothing. A caller has to keep
    // the first answer.
    EXPECT_TRUE(Store::getUnreadRecordsByUa_id(3).empty());
    EXPECT_EQ(column("SELECT read FROM \"Session_u1\" WHERE ua_id = 4"), (std::vector<std::string> { "0" }));

    // A message id read marks its rows; the client ids mark theirs.
    Store::getRecordsByMessageId("nothing");
    EXPECT_EQ(column("SELECT read FROM \"Session_u1\" WHERE ua_id = 4"), (std::vector<std::string> { "0" }));
    // This read marks assistant 4's row as well; its result is kept to learn the generated client
    // id used below.
    const auto other = Store::getUnreadRecordsByUa_id(4);
    ASSERT_EQ(other.size(), 1u);
    // Puts all four rows back to unread, so a 1 in the next check can come from nothing but the
    // update by client ids.
    SqlDabase::Instance()->execute("UPDATE \"Session_u1\" SET read = 0");
    Store::updateRecordsReadStatuByclient_mess_ids({ other[0]->client_mess_id() });
    // Three rows of assistant 3 come first, then the one of assistant 4, whose client id was
    // passed.
    EXPECT_EQ(column("SELECT read FROM \"Session_u1\" ORDER BY id"), (std::vector<std::string> { "0", "0", "0", "1" }));
    // An empty id list must be accepted by both the update and the read; the read then answers
    // with an empty list.
    Store::updateRecordsReadStatuByclient_mess_ids({});
    EXPECT_TRUE(Store::getRecordsByClient_mess_ids({}).empty());
}

TEST_F(SessionTablesTest, AMessageWithContactsStoresOneRowPerContact)
{
    const auto item = StoredItem::initTextSendItem(
        "见面", StoredItem::ContactDicts { contact("A", "1"), contact("B", "2"), contact("C", "3") }, *assistant("7"));
    Store::insertWithID(*item);

    // Contacts keep the order of the list and repeat the message's client id, which is the link
    // back to their message.
    EXPECT_EQ(rowsOf("SELECT display_name, phone_number, client_mess_id, notice_type, remind_type, is_assist "
                     "FROM \"Contacts_u1\" ORDER BY id"),
              (std::vector<std::vector<std::string>> { { "A", "1", item->client_mess_id(), "1", "1", "0" },
                                                       { "B", "2", item->client_mess_id(), "1", "1", "0" },
                                                       { "C", "3", item->client_mess_id(), "1", "1", "0" } }));
    // Three contact rows must not multiply the message: one item comes back, carrying all three.
    const auto back = Store::getRecordsByClient_mess_id(item->client_mess_id());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->tmessage(), "见面");
    EXPECT_EQ(back[0]->isContacts(), 1);
    ASSERT_TRUE(back[0]->contacts());
    EXPECT_EQ(back[0]->contacts()->size(), 3u);
    // Only the user's own messages are found by their client id.
    item->setIsSelf(0);
    // The same item stored again as a received one adds a second row with the same client id. The
    // read by a single id filters on the sender and still finds one, while the read by a list of
    // ids has no such filter and finds both.
    Store::insertWithID(*item);
    EXPECT_EQ(Store::getRecordsByClient_mess_id(item->client_mess_id()).size(), 1u);
    EXPECT_EQ(Store::getRecordsByClient_mess_ids({ item->client_mess_id() }).size(), 2u);
}

TEST_F(SessionTablesTest, StoringAcknowledgesAPushedMessageAgainAndAnInvitationOnce)
{
    // An empty message id leaves nothing to acknowledge, but the message itself must still be
    // stored.
    const auto noId = StoredItem::initTextReceiveItemWithMessage(pushed10("", "无编号"));
    Store::insertWithID(*noId);
    const auto invitation = StoredItem::initWithInvite({ contact("A", "1") }, *assistant("7"));
    Store::insertWithID(*invitation);
    const auto pushed = StoredItem::initTextReceiveItemWithMessage(pushed10("m1", "你好"));
    Store::insertWithID(*pushed);

    // The receipts are spread unevenly over the three stored items: none for the empty id, one for
    // the invitation, two for `m1`. The expected list is sorted because the invitation's id is
    // generated and its place is not known beforehand.
    EXPECT_EQ(receiptIds(3), sorted({ invitation->message_id(), "m1", "m1" }));
    EXPECT_EQ(column("SELECT tmessage FROM \"Session_u1\" ORDER BY id"),
              (std::vector<std::string> { "无编号", invitation->tmessage(), "你好" }));
}

TEST_F(SessionTablesTest, TheInsertLineGoesToTheDebugLogOnly)
{
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    const auto item = StoredItem::initTextSendItem("私密内容", StoredItem::ContactDicts { contact("赵六", "13912345678") },
                                             *assistant("7"));
    // Capturing starts after the log is open and the item is made, so the captured text covers the
    // insert alone.
    testing::internal::CaptureStdout();
    Store::insertWithID(*item);
    const std::string out = testing::internal::GetCapturedStdout();
    // The log is shut down before its file is read back, since a line still held in memory would
    // not be in the file.
    ravo_log_shutdown();

    const std::string log = test::logFileText(logs.path());
    const auto at = log.find("insert:");
    ASSERT_NE(at, std::string::npos) << log;
    // Cuts out the whole line around the match. On the first line `rfind` gives npos, and npos + 1
    // wraps to 0, so the cut starts at the file's beginning; the length wraps in the same way and
    // still ends before the newline.
    const std::string line = log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at) - 1);
    EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
    EXPECT_NE(line.find("私密内容"), std::string::npos) << line;
    EXPECT_NE(line.find(item->client_mess_id()), std::string::npos) << line;
    EXPECT_EQ(out.find("insert:"), std::string::npos) << out;
    EXPECT_EQ(out.find("私密内容"), std::string::npos) << out;
    EXPECT_EQ(out.find("13912345678"), std::string::npos) << out;
}

TEST_F(SessionTablesTest, AnAnswerToAnInvitationRewritesItsNoticesOnly)
{
    const auto owner = assistant("7");
    // Two notices share event 41, so one answer has to rewrite both. The last one has an empty
    // event id and must survive every call.
    const std::pair<const char*, const char*> notices[] = { { "会议A", "41" }, { "会议B", "41" }, { "会议C", "42" },
                                                            { "普通", "" } };
    for (const auto& [text, event] : notices) {
        auto item = StoredItem::initWithType(text, *owner, StoredItem::kTodoInviteKind);
        item->setAct_extra(event);
        item->setIsRead(0);
        Store::insertWithID(*item);
    }
    const char* const query = "SELECT tmessage, filesize, read FROM \"Session_u1\" ORDER BY id";

    // The empty event id equals the last notice's `act_extra`, yet no row may change: an answer
    // without an event is ignored.
    Store::handleOperationWithEvent_id("", 1);
    // The `filesize` column carries the item's kind, here 9996 for `kTodoInviteKind`.
    EXPECT_EQ(rowsOf(query), (std::vector<std::vector<std::string>> { { "会议A", "9996", "0" },
                                                                      { "会议B", "9996", "0" },
                                                                      { "会议C", "9996", "0" },
                                                                      { "普通", "9996", "0" } }));
    // The second argument picks the suffix, 0 for 已拒绝 and 1 for 已接收. The answer also turns the
    // kind into 1 and marks the row read, so an answered notice is an ordinary message from then
    // on.
    Store::handleOperationWithEvent_id("41", 0);
    Store::handleOperationWithEvent_id("42", 1);
    EXPECT_EQ(rowsOf(query), (std::vector<std::vector<std::string>> { { "会议A已拒绝", "1", "1" },
                                                                      { "会议B已拒绝", "1", "1" },
                                                                      { "会议C已接收", "1", "1" },
                                                                      { "普通", "9996", "0" } }));
    const auto back = Store::getRecordsByEvent_id("42");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->cellType(), 1);
}

TEST_F(SessionTablesTest, ApostrophesAreStoredMatchedAndUpdatedUnchanged)
{
    auto item = StoredItem::initTextSendItem("It's 'quoted'", std::nullopt, *assistant("7"));
    // The text and both ids hold apostrophes, because each of them reaches SQL as a value or as a
    // search key, where a bare apostrophe would end the literal.
    item->setClient_mess_id("c'1");
    item->setMessage_id("m'1");
    Store::insertWithID(*item);
    auto back = Store::getRecordsByClient_mess_id("c'1");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->tmessage(), "It's 'quoted'");

    back[0]->setTmessage("Don't");
    back[0]->setSuccese(0);
    // Two separate updates: the first writes the changed text, the second the send state. Both
    // have to find the row through the client id with its apostrophe.
    Store::updateRecordsReadStatuByItem(*back[0]);
    Store::updateRecordsSendStatuByItem(*back[0]);
    back = Store::getRecordsByMessageId("m'1");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->tmessage(), "Don't");
    EXPECT_EQ(back[0]->succese(), 0);
    EXPECT_EQ(Store::getRecordsByClient_mess_ids({ "c'1" }).size(), 1u);
    EXPECT_EQ(receiptIds(1), (std::vector<std::string> { "m'1" }));
}

TEST_F(SessionTablesTest, UpdatesFindTheRowByTheSendersKey)
{
    const auto owner = assistant("7");
    auto own = StoredItem::initTextSendItem("mine", std::nullopt, *owner);
    // The received message deliberately carries the client id of the user's own one, so that id
    // alone cannot tell the two rows apart.
    auto received = StoredItem::initTextReceiveItemWithMessage(pushed10("m7", "theirs", "7", own->client_mess_id()));
    Store::insertWithID(*own);
    Store::insertWithID(*received);
    // Clears the flag on both rows, so that a 1 at the end proves the update reached the row.
    SqlDabase::Instance()->execute("UPDATE \"Session_u1\" SET read = 0");

    own->setTmessage("mine2");
    Store::updateRecordsReadStatuByItem(*own);
    received->setTmessage("theirs2");
    Store::updateRecordsReadStatuByItem(*received);
    // A received item is never a send: its state is not written.
    received->setSuccese(0);
    Store::updateRecordsSendStatuByItem(*received);
    // No client id: nothing is written.
    auto notice = StoredItem::initWordsReceiveItemWithMessage(pushed80("", 1100, "通知"));
    // Stored after the reset, so its unread state comes from the insert and must last through the
    // update that follows.
    Store::insertWithID(*notice);
    notice->setTmessage("changed");
    Store::updateRecordsReadStatuByItem(*notice);

    // Each text landed in its own row although the client ids are equal. The received row keeps
    // `succese` 1 despite the 0 set on its item, and the notice keeps its old text.
    EXPECT_EQ(rowsOf("SELECT tmessage, read, succese FROM \"Session_u1\" ORDER BY id"),
              (std::vector<std::vector<std::string>> { { "mine2", "1", "1" }, { "theirs2", "1", "1" },
                                                       { "通知", "0", "1" } }));
    EXPECT_EQ(receiptIds(2), (std::vector<std::string> { "m7", "m7" }));
}

TEST_F(SessionTablesTest, RemovingEverythingEmptiesBothTablesWithOrWithoutTheFolders)
{
    const std::filesystem::path documents = Utility::getDocumentsDirectory();
    // The first pass runs without the folders being made, so removal must cope with their absence;
    // the second makes both first.
    for (bool withFolders : { false, true }) {
        SCOPED_TRACE(withFolders);
        Store::insertWithID(*StoredItem::initTextSendItem("x", StoredItem::ContactDicts { contact("A", "1") }, *assistant("7")));
        Store::insertWithID(*StoredItem::initTextSendItem("y", std::nullopt, *assistant("8")));
        if (withFolders) {
            for (const char* folder : { "avdios", "sessiondata" }) {
                // A file inside a nested folder means the removal has to go down the tree, as a
                // plain delete fails on a folder that is not empty.
                std::filesystem::create_directories(documents / folder / "inner");
                std::ofstream(documents / folder / "inner" / "f.bin") << "data";
            }
        }
        // The file and the `portrait` folder stand beside the removed ones, to show that the rest
        // of the documents directory is left alone.
        std::ofstream(documents / "keep.txt") << "keep";
        std::filesystem::create_directories(documents / "portrait");

        Store::removeAllRecords();
        EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("clear chats"), std::string::npos);
        EXPECT_EQ(column("SELECT COUNT(*) FROM \"Session_u1\""), (std::vector<std::string> { "0" }));
        EXPECT_EQ(column("SELECT COUNT(*) FROM \"Contacts_u1\""), (std::vector<std::string> { "0" }));
        EXPECT_FALSE(std::filesystem::exists(documents / "avdios"));
        EXPECT_FALSE(std::filesystem::exists(documents / "sessiondata"));
        EXPECT_TRUE(std::filesystem::exists(documents / "keep.txt"));
        EXPECT_TRUE(std::filesystem::exists(documents / "portrait"));
    }
}

TEST_F(SessionTablesTest, RemovingOneAssistantKeepsTheOthersMessagesAndContacts)
{
    const auto mine = StoredItem::initTextSendItem("给7", StoredItem::ContactDicts { contact("A", "1"), contact("B", "2") },
                                             *assistant("7"));
    const auto kept = StoredItem::initTextSendItem("给8", StoredItem::ContactDicts { contact("C", "3") }, *assistant("8"));
    Store::insertWithID(*mine);
    Store::insertWithID(*kept);
    // A message without contacts, so assistant 8 keeps one row of each sort.
    stored(8, "来自8", "2026-12-16 10:00:00");

    // Contacts A and B must go together with their message, while C stays because its message
    // belongs to assistant 8.
    Store::removeAllRecordsForUa_id(7);
    EXPECT_EQ(column("SELECT tmessage FROM \"Session_u1\" ORDER BY id"), (std::vector<std::string> { "给8", "来自8" }));
    EXPECT_EQ(column("SELECT display_name FROM \"Contacts_u1\" ORDER BY id"), (std::vector<std::string> { "C" }));
    EXPECT_TRUE(Store::getContactsByClient_mess_id(mine->client_mess_id()).empty());
    EXPECT_EQ(Store::getContactsByClient_mess_id(kept->client_mess_id()).size(), 1u);
}

TEST_F(SessionTablesTest, EachUserHasTablesOfItsOwn)
{
    Store::insertWithID(*StoredItem::initTextSendItem("u1 的", std::nullopt, *assistant("7")));
    platform::UserDefaults::standard().setObjectForKey("u2", "kUserID");
    // The tables are named after the current user id, so they have to be created again after the
    // id changes and before anything is stored.
    Store::createSessionTable();
    // The same assistant id 7 already has a message under u1, so an empty answer shows that the
    // two users' rows are kept apart.
    EXPECT_TRUE(Store::getTheLastNumRecordByUa_id(10, 7).empty());
    Store::insertWithID(*StoredItem::initTextSendItem("u2 的", std::nullopt, *assistant("7")));
    EXPECT_EQ(textsOf(Store::getTheLastNumRecordByUa_id(10, 7)), (std::vector<std::string> { "u2 的" }));

    // A user id that is not a plain name reaches no table.
    platform::UserDefaults::standard().setObjectForKey("u1\" OR 1=1 --", "kUserID");
    // The quote in this user id would close the quoted table name and turn the rest into SQL. The
    // insert is dropped, the read answers empty and the removal changes nothing.
    Store::insertWithID(*StoredItem::initTextSendItem("lost", std::nullopt, *assistant("7")));
    EXPECT_TRUE(Store::getTheLastNumRecordByUa_id(10, 7).empty());
    Store::removeAllRecords();
    // Still the single message stored at the start: neither the lost insert nor the removal under
    // the odd id reached u1's table.
    EXPECT_EQ(column("SELECT COUNT(*) FROM \"Session_u1\""), (std::vector<std::string> { "1" }));
}

} // namespace
