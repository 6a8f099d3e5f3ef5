// Conversation items: every constructor field by field, the texts built from
// the user's input and from pushed content, the file names derived from
// picture addresses, and the row reader with its short-row defaults.

#include "app/assistant/AssistantContactItem.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "tests/app/assistant/ConversationFixture.h"

#include <optional>

namespace {

using conversation_test::kOwnNumber;
using conversation_test::kVirtualNow;
using ConvItem = AssistantSessionItem;

// Builds a contact entry with the four keys AssistantContactItem::initWithDict reads. The last two
// parameters are platform::Value rather than int so that a test can pass either the number 2 or
// the text "2" and check that both convert alike.
platform::Dictionary contactDict(const std::string& name, const std::string& number, platform::Value method,
                                 platform::Value isAssistant)
{
    return { { "user_name", name },
             { "phone_number", number },
             { "notification_method", std::move(method) },
             { "is_assistant", std::move(isAssistant) } };
}

class SessionItemTest : public conversation_test::ConversationTest { };

TEST_F(SessionItemTest, EachSendConstructorSetsEveryFieldAsItsKindNeeds)
{
    // The gift's three parts land in different columns: the name becomes the bracketed text, the
    // code becomes the filename, and the number of images becomes the url, so three pictures give
    // "3" and not a picture name.
    auto gift = AssistantGiftItem::init();
    gift->m_giftName = "玫瑰";
    gift->m_giftCode = "rose";
    gift->m_images = { "rose1.png", "rose2.png", "rose3.png" };
    const ConvItem::ContactDicts two { contactDict("A", "13900000001", 1, 0), contactDict("B", "13900000002", 2, 1) };
    const auto owner = assistant("7");

    // The optional count separates two states: nullopt expects an item with no contact list at
    // all, while 0 expects a list that is present but empty.
    struct Case {
        const char* name;
        std::shared_ptr<ConvItem> item;
        std::string tmessage;
        int isSelf;
        std::string url;
        std::string filename;
        int isContacts;
        int kind;
        bool hasMessageId;
        std::optional<std::size_t> contacts;
    };
    // A text or voice item has a contact list even when none was passed, and its isContacts flag
    // is 1 only if that list has entries. An invitation sets the flag but is not the user's own
    // message (isSelf 0), and it is the one kind here that gets a message id. A typed item repeats
    // its text as url and filename.
    const Case cases[] = {
        { "text with contacts", ConvItem::initTextSendItem("\n\nHello\n", two, *owner), "Hello", 1, "", "", 1, 1, false, 2 },
        { "text without contacts", ConvItem::initTextSendItem("Hi", std::nullopt, *owner), "Hi", 1, "", "", 0, 1, false, 0 },
        { "text with an empty list", ConvItem::initTextSendItem("Hi", ConvItem::ContactDicts {}, *owner), "Hi", 1, "", "", 0, 1,
          false, 0 },
        { "voice", ConvItem::initSendAudioItem("rec-1.amr", two, *owner), "[音频]", 1, "", "rec-1.amr", 1, 3, false, 2 },
        { "voice without contacts", ConvItem::initSendAudioItem("rec-2.amr", std::nullopt, *owner), "[音频]", 1, "",
          "rec-2.amr", 0, 3, false, 0 },
        { "gift", ConvItem::initGiftItem(*gift, *owner), "[玫瑰]", 1, "3", "rose", 0, 11, false, std::nullopt },
        { "invitation", ConvItem::initWithInvite(two, *owner), "您已经邀请了A，B，现在可以发送邀请了。", 0, "", "", 1, 10, true,
          2 },
        { "typed", ConvItem::initWithType("去办", *owner, 9996), "去办", 0, "去办", "去办", 0, 9996, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvItem& item = *c.item;
        EXPECT_EQ(item.session_id(), 0);
        EXPECT_EQ(item.ua_id(), 7);
        // The id is new on every call, so only its length can be compared here. The check after
        // the loop shows that two items built from identical input still get different ids.
        EXPECT_EQ(item.client_mess_id().size(), 36u);
        EXPECT_EQ(item.tmessage(), c.tmessage);
        EXPECT_EQ(item.isSelf(), c.isSelf);
        EXPECT_EQ(item.isRead(), 1);
        EXPECT_EQ(item.url(), c.url);
        EXPECT_EQ(item.filename(), c.filename);
        EXPECT_EQ(item.isContacts(), c.isContacts);
        // The kind is held twice, in filesize and in cellType, and the two must agree. For these
        // items filesize is therefore a kind code, not a number of bytes.
        EXPECT_EQ(item.filesize(), c.kind);
        EXPECT_EQ(item.cellType(), c.kind);
        EXPECT_EQ(item.deal_time(), "");
        EXPECT_EQ(item.recorde_time(), kVirtualNow);
        EXPECT_EQ(item.sendDate(), kVirtualNow);
        if (c.hasMessageId) {
            EXPECT_EQ(item.message_id().size(), 36u);
            EXPECT_NE(item.message_id(), item.client_mess_id());
        } else {
            EXPECT_EQ(item.message_id(), "");
        }
        // Presence is asserted before the list is dereferenced below, because reading an empty
        // optional is undefined. A failed ASSERT leaves the whole test function, so later table
        // rows are then not run.
        ASSERT_EQ(item.contacts().has_value(), c.contacts.has_value());
        if (c.contacts) {
            ASSERT_EQ(item.contacts()->size(), *c.contacts);
            // Contacts are tied to their message through the client id, so each one must carry the
            // id generated for this very item.
            for (const auto& contact : *item.contacts())
                EXPECT_EQ(contact->client_mess_id(), item.client_mess_id());
        }
        EXPECT_EQ(item.act_extra(), "");
        EXPECT_EQ(item.isShowDate(), 0);
        EXPECT_EQ(item.remind_type(), 0);
        EXPECT_EQ(item.succese(), 1);
        EXPECT_EQ(item.selfNo(), kOwnNumber);
    }
    EXPECT_NE(ConvItem::initTextSendItem("x", std::nullopt, *owner)->client_mess_id(),
              ConvItem::initTextSendItem("x", std::nullopt, *owner)->client_mess_id());
}

TEST_F(SessionItemTest, TheInvitationListsTheContactsInTheirOrder)
{
    // Each name is followed by a full-width comma, the last one included: A and B give "A，B，"
    // before the closing words. With no contacts neither a name nor a comma appears, and the two
    // fixed parts of the sentence meet directly.
    const std::pair<ConvItem::ContactDicts, std::string> cases[] = {
        { { contactDict("A", "1", 0, 0), contactDict("B", "2", 0, 0) }, "您已经邀请了A，B，现在可以发送邀请了。" },
        { { contactDict("张三", "1", 0, 0) }, "您已经邀请了张三，现在可以发送邀请了。" },
        { {}, "您已经邀请了现在可以发送邀请了。" },
    };
    for (const auto& [contacts, text] : cases) {
        const auto item = ConvItem::initWithInvite(contacts, *assistant("3"));
        EXPECT_EQ(item->tmessage(), text);
        // The flag stays 1 for the empty list too, unlike a text item, where an empty list gives
        // 0.
        EXPECT_EQ(item->isContacts(), 1);
        ASSERT_TRUE(item->contacts());
        EXPECT_EQ(item->contacts()->size(), contacts.size());
    }
}

TEST_F(SessionItemTest, RemoveSpecialWordsStripsOnlyOuterLineFeeds)
{
    // Stripping stops at the first character that is not a line feed. In " \nx\n " the outer
    // characters are spaces, so nothing goes; in "\r\nx\r\n" the leading carriage return shields
    // its line feed and only the final one is removed, leaving "\r\nx\r". Text made of line feeds
    // alone becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        { "\n\nHello\n", "Hello" },
        { "\n", "" },
        { "\n\n\n", "" },
        { "", "" },
        { "a\nb", "a\nb" },
        { "\n\t Hello \t\n", "\t Hello \t" },
        { " \nx\n ", " \nx\n " },
        { "\r\nx\r\n", "\r\nx\r" },
    };
    // The brackets in the failure message make leading and trailing whitespace visible.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ConvItem::removeSpecialWords(text), expected) << "[" << text << "]";
}

TEST_F(SessionItemTest, ContactsComeFromPickerEntriesAndTableRows)
{
    struct Case {
        const char* name;
        platform::Dictionary dict;
        int type;
        int assist;
    };
    const Case cases[] = {
        { "numbers", contactDict("李四", "13900000003", 2, 1), 2, 1 },
        { "decimal texts", contactDict("李四", "13900000003", "2", "1"), 2, 1 },
        { "absent numbers", { { "user_name", "李四" }, { "phone_number", "13900000003" } }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contact = AssistantContactItem::initWithDict(c.dict);
        EXPECT_EQ(contact->display_name(), "李四");
        EXPECT_EQ(contact->phone_number(), "13900000003");
        EXPECT_EQ(contact->notice_type(), c.type);
        // An entry has one notification_method, which fills both notice_type and remind_type.
        // Table rows keep them in separate columns, as the row with 1 and 3 below shows.
        EXPECT_EQ(contact->remind_type(), c.type);
        EXPECT_EQ(contact->is_assist(), c.assist);
        // An entry from the picker belongs to no message yet, so its client id is empty until a
        // message takes it over.
        EXPECT_EQ(contact->client_mess_id(), "");
    }

    // Column order after the leading value is name, number, client id, notice type, remind type,
    // assistant flag. Notice and remind differ on purpose, so that swapping the two columns would
    // fail.
    const auto full = AssistantContactItem::initWithValues({ "4", "王五", "139", "c-1", "1", "3", "1" });
    EXPECT_EQ(full->display_name(), "王五");
    EXPECT_EQ(full->phone_number(), "139");
    EXPECT_EQ(full->client_mess_id(), "c-1");
    EXPECT_EQ(full->notice_type(), 1);
    EXPECT_EQ(full->remind_type(), 3);
    EXPECT_EQ(full->is_assist(), 1);
    // A row that ends early must not be read past its end: missing text columns come back empty
    // and missing numbers as 0.
    const auto shortRow = AssistantContactItem::initWithValues({ "4", "王五" });
    EXPECT_EQ(shortRow->display_name(), "王五");
    EXPECT_EQ(shortRow->phone_number(), "");
    EXPECT_EQ(shortRow->client_mess_id(), "");
    EXPECT_EQ(shortRow->notice_type(), 0);
    EXPECT_EQ(shortRow->is_assist(), 0);
}

TEST_F(SessionItemTest, PushedMessagesSplitPictureMarkupAndNameTheFile)
{
    // The length matters because a file name is cut from index 30 of the address. Here index 30 is
    // the second "a" of "sessiondata", so the rest is "ata/pic0001.png", and with its slash
    // removed it becomes "atapic0001.png".
    const std::string address45 = "http://127.0.0.1:8080/sessiondata/pic0001.png";
    ASSERT_EQ(address45.size(), 45u);
    // Index 30 falls inside the pair of UTF-16 units of the emoji.
    const std::string splitPair = std::string(29, 'a') + "\xF0\x9F\x98\x80" + "x.png";
    // Thirty-one characters, each one UTF-16 unit but three UTF-8 bytes. Cutting at unit 30 leaves
    // just the last character; cutting at byte 30 would drop only ten characters and leave
    // twenty-one.
    std::string chinese31;
    for (int i = 0; i < 30; ++i)
        chinese31 += "图";
    chinese31 += "末";

    struct Case {
        const char* name;
        std::string msgId;
        std::string message;
        std::string text;
        int kind;
        std::string url;
        std::string filename;
    };
    // The address runs from the first opening tag to the next closing tag, and the text keeps only
    // what stands before the opening tag. Addresses of up to 30 units are used whole, without
    // their slashes. If the name comes out empty or as "..", the message id serves instead, and an
    // id that is not a plain name, such as "../m1", gives an empty filename. An empty address
    // still cuts the text but leaves the kind at 1.
    const Case cases[] = {
        { "markup", "m1", "Look[img]http://h/a.png[/img]more", "Look", 12, "http://h/a.png", "http:ha.png" },
        { "45-character address", "m1", "[img]" + address45 + "[/img]", "", 12, address45, "atapic0001.png" },
        { "address of 30", "m1", "x[img]" + std::string(30, 'b') + "[/img]", "x", 12, std::string(30, 'b'),
          std::string(30, 'b') },
        { "cut on a whole character", "m1", "[img]" + splitPair + "[/img]", "", 12, splitPair, "x.png" },
        { "counted in UTF-16 units", "m1", "[img]" + chinese31 + "[/img]", "", 12, chinese31, "末" },
        { "no markup", "m1", "plain words", "plain words", 1, "", "m1" },
        { "closing before opening", "m1", "a[/img]b[img]c", "a[/img]b[img]c", 1, "", "m1" },
        { "opening alone", "m1", "a[img]b", "a[img]b", 1, "", "m1" },
        { "closing only after a second opening", "m1", "a[img]b[img]c[/img]d", "a", 12, "b[img]c", "b[img]c" },
        { "empty address", "m1", "a[img][/img]b", "a", 1, "", "m1" },
        { "name of slashes only", "m1", "a[img]///[/img]", "a", 12, "///", "m1" },
        { "name that is a parent folder", "m1", "a[img]/../[/img]", "a", 12, "/../", "m1" },
        { "message id not a plain name", "../m1", "plain", "plain", 1, "", "" },
        { "no message id", "", "plain", "plain", 1, "", "" },
    };
    std::vector<std::string> expectedReceipts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = ConvItem::initTextReceiveItemWithMessage(pushed10(c.msgId, c.message, "7", "srv-c1"));
        EXPECT_EQ(item->tmessage(), c.text);
        EXPECT_EQ(item->filesize(), c.kind);
        EXPECT_EQ(item->cellType(), c.kind);
        EXPECT_EQ(item->url(), c.url);
        EXPECT_EQ(item->filename(), c.filename);
        // The message id is kept exactly as received, even where it was refused as a file name,
        // and it is still acknowledged under that id.
        EXPECT_EQ(item->message_id(), c.msgId);
        EXPECT_EQ(item->client_mess_id(), "srv-c1");
        EXPECT_EQ(item->ua_id(), 7);
        EXPECT_EQ(item->isSelf(), 0);
        EXPECT_EQ(item->isRead(), 0);
        EXPECT_EQ(item->isContacts(), 0);
        EXPECT_FALSE(item->contacts());
        EXPECT_EQ(item->act_extra(), "");
        EXPECT_EQ(item->succese(), 1);
        EXPECT_EQ(item->selfNo(), kOwnNumber);
        EXPECT_EQ(item->recorde_time(), kVirtualNow);
        // Most cases share the id "m1", so the expected list holds duplicates. Comparing lists
        // rather than sets proves that every message was acknowledged separately, and sorting
        // removes any dependence on the order of arrival.
        if (!c.msgId.empty())
            expectedReceipts.push_back(c.msgId);
    }
    // One receipt per message with an id, none for the one without.
    EXPECT_EQ(receiptIds(expectedReceipts.size()), sorted(expectedReceipts));
}

TEST_F(SessionItemTest, ActionNoticesShowTheirContentByCode)
{
    struct Case {
        const char* name;
        int code;
        std::string content;
        std::string text;
    };
    // For code 1010 the pieces come in a fixed order whatever the order of the JSON keys, and line
    // feeds and tabs inside values are removed so that only the layout's own remain. The plate
    // number needs limit_desc beside it. When no piece results, the raw content is shown; a key
    // holding an object or list still counts, with an empty value, hence "\t\n". Codes 1002 and
    // 1005 append a suffix, 1002 leaving empty content empty. Other codes pass content through,
    // even if it is JSON.
    const Case cases[] = {
        { "weather city and temperature", 1010, R"({"city":"A","temp":"20"})", "A\t20\n" },
        { "weather temperature as a number", 1010, R"({"city":"A","temp":20})", "A\t20\n" },
        { "weather in full", 1010,
          R"({"limit_desc":"5","weihao":"1","air_quality":"良","air_pollution_index":80,"temp":"5","wind":"北风",)"
          R"("weather":"晴\t","week":"三","date":"12-16","city":"北\n京"})",
          "北京\t12-16\t三\n晴\t北风\t5\n空气污染指数:80\t空气质量:良\n尾号1,5" },
        { "weather values stripped inside the formatted pieces", 1010, R"({"air_quality":"优\n\t良","weihao":"\t1"})",
          "空气质量:优良\n" },
        { "weather plate number without its text", 1010, R"({"weihao":"1"})", R"({"weihao":"1"})" },
        { "weather object and list values", 1010, R"({"city":{"a":1},"temp":[1]})", "\t\n" },
        { "weather not JSON", 1010, "晴转多云", "晴转多云" },
        { "weather with no known key", 1010, R"({"x":"1"})", R"({"x":"1"})" },
        { "weather a list", 1010, R"(["city"])", R"(["city"])" },
        { "weather as a JSON string holding its object", 1010, R"("{\"city\":\"A\",\"temp\":\"20\"}")", "A\t20\n" },
        { "accepted", 1002, "X", "X(已接受)" },
        { "accepted without content", 1002, "", "" },
        { "set", 1005, "X", "X(已设置)" },
        { "unchanged", 1100, "原样\n\t", "原样\n\t" },
        { "other code", 1001, R"({"city":"A"})", R"({"city":"A"})" },
    };
    std::vector<std::string> expectedReceipts;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each notice gets its own id, "80-1", "80-2" and so on, so a missing or repeated receipt
        // can be traced to its case.
        const std::string msgId = "80-" + std::to_string(++n);
        const auto item = ConvItem::initWordsReceiveItemWithMessage(pushed80(msgId, c.code, c.content, "ev-9", "4"));
        EXPECT_EQ(item->tmessage(), c.text);
        EXPECT_EQ(item->filesize(), c.code);
        EXPECT_EQ(item->cellType(), c.code);
        EXPECT_EQ(item->act_extra(), "ev-9");
        EXPECT_EQ(item->message_id(), msgId);
        EXPECT_EQ(item->client_mess_id(), "");
        EXPECT_EQ(item->ua_id(), 4);
        EXPECT_EQ(item->isSelf(), 0);
        EXPECT_EQ(item->isRead(), 0);
        EXPECT_EQ(item->url(), "");
        EXPECT_EQ(item->filename(), "");
        EXPECT_FALSE(item->contacts());
        EXPECT_EQ(item->succese(), 1);
        expectedReceipts.push_back(msgId);
    }
    // Content of another type reads as none.
    Messager odd = pushed10("", "not a notice");
    // A mismatched message must still yield a usable item with empty text and kind 0. It has no
    // id, so the expected receipts stay as the loop left them.
    const auto none = ConvItem::initWordsReceiveItemWithMessage(odd);
    EXPECT_EQ(none->tmessage(), "");
    EXPECT_EQ(none->filesize(), 0);
    EXPECT_EQ(receiptIds(expectedReceipts.size()), sorted(expectedReceipts));
}

TEST_F(SessionItemTest, ShortRowsTakeTheDefaultsOfTheLaterColumns)
{
    // The values are chosen to differ from the defaults: succese is "0" where a missing column
    // gives 1, and the last column is a number of its own, so a default cannot pass for a stored
    // value. The line feeds around "hi" show that text is stripped on reading too.
    const std::vector<std::string> full { "12", "7", "c-1", "\nhi\n", "2026-12-16 09:00:00", "1", "1", "u", "f",
                                          "0", "3", "d", "2026-12-16 09:00:01", "m-1", "ev", "0", "13900000009" };
    struct Case {
        std::size_t size;
        std::string act_extra;
        int succese;
        std::string selfNo;
    };
    // Size 14 ends with the message id at index 13. Each further size adds one column: act_extra
    // at 14, succese at 15, selfNo at 16.
    const Case cases[] = {
        { 14, "", 1, kOwnNumber },
        { 15, "ev", 1, kOwnNumber },
        { 16, "ev", 0, kOwnNumber },
        { 17, "ev", 0, "13900000009" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto item = ConvItem::initWithSessionItemDataValue({ full.begin(), full.begin() + c.size });
        EXPECT_EQ(item->session_id(), 12);
        EXPECT_EQ(item->ua_id(), 7);
        EXPECT_EQ(item->client_mess_id(), "c-1");
        EXPECT_EQ(item->tmessage(), "hi");
        EXPECT_EQ(item->sendDate(), "2026-12-16 09:00:00");
        EXPECT_EQ(item->isSelf(), 1);
        EXPECT_EQ(item->isRead(), 1);
        EXPECT_EQ(item->url(), "u");
        EXPECT_EQ(item->filename(), "f");
        EXPECT_EQ(item->isContacts(), 0);
        EXPECT_EQ(item->filesize(), 3);
        EXPECT_EQ(item->cellType(), 3);
        EXPECT_EQ(item->deal_time(), "d");
        EXPECT_EQ(item->recorde_time(), "2026-12-16 09:00:01");
        EXPECT_EQ(item->message_id(), "m-1");
        EXPECT_EQ(item->act_extra(), c.act_extra);
        EXPECT_EQ(item->succese(), c.succese);
        EXPECT_EQ(item->selfNo(), c.selfNo);
        // The user's own message carries its contacts (none stored here).
        ASSERT_TRUE(item->contacts());
        EXPECT_TRUE(item->contacts()->empty());
    }
    // With no columns at all the item is not marked as the user's own, so it has no contact list,
    // whereas the rows above have an empty one.
    const auto empty = ConvItem::initWithSessionItemDataValue({});
    EXPECT_EQ(empty->session_id(), 0);
    EXPECT_EQ(empty->tmessage(), "");
    EXPECT_EQ(empty->succese(), 1);
    EXPECT_FALSE(empty->contacts());
}

TEST_F(SessionItemTest, AnAcceptedTodoInvitationIsReadBackAsTextAndItsRowRewritten)
{
    ProceedingDataHandle::createProceedingTable();
    // Both events are inserted alike and only 41 is then accepted, so event 42 serves as the
    // control: its message must keep its kind.
    for (int event : { 41, 42 })
        ProceedingDataHandle::insertWithID(event, "uuid", "会议", "", "", "", 0, 0, "", "", "", "", "", 0, "", 0, 0, 0,
                                           "");
    ProceedingDataHandle::setAccept(1, 41);

    const auto owner = assistant("7");
    for (const char* event : { "41", "42" }) {
        auto item = ConvItem::initWithType(std::string("邀请") + event, *owner, ConvItem::kTodoInviteKind);
        item->setAct_extra(event);
        // initWithType creates items as read, so the flag is cleared here; otherwise the rewrite
        // setting it to 1 would not show.
        item->setIsRead(0);
        SessionDataHandle::insertWithID(*item);
    }
    // A plain typed item with no message id either, which the rewrite must not touch.
    SessionDataHandle::insertWithID(*ConvItem::initWithType("别的", *owner, 9991));

    // This read has a side effect: because event 41 is accepted, the returned item becomes a plain
    // text of kind 1 and the stored row is changed to match.
    const auto items = SessionDataHandle::getRecordsByEvent_id("41");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->filesize(), 1);
    EXPECT_EQ(items[0]->cellType(), 1);
    EXPECT_EQ(items[0]->tmessage(), "邀请41");
    EXPECT_EQ(items[0]->isRead(), 0); // as it was read; the row is marked

    // The table is queried directly, since going through the item reader could convert rows again
    // and hide what is really stored. Ordering by id lets the result be compared row by row with
    // the order of insertion.
    const auto rows = SqlDabase::Instance()->query("SELECT act_extra, filesize, read, tmessage FROM \"Session_u1\" ORDER BY id");
    std::vector<std::vector<std::string>> got;
    for (const auto& [key, row] : rows)
        got.push_back(row);
    // Only the first row has changed, from kind 9996 to 1 and from unread to read, with its text
    // intact.
    const std::vector<std::vector<std::string>> expected {
        { "41", "1", "1", "邀请41" },
        { "42", "9996", "0", "邀请42" },
        { "", "9991", "1", "别的" },
    };
    EXPECT_EQ(got, expected);
    // This read comes after the rows were captured, so it cannot affect that comparison. It
    // confirms that an invitation not yet accepted is returned with its kind unchanged.
    const auto waiting = SessionDataHandle::getRecordsByEvent_id("42");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]->cellType(), ConvItem::kTodoInviteKind);
}

} // namespace
