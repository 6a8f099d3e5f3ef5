// How the push manager turns one decoded frame into a Messager: the frames
// are handed to it directly, as the socket client would.

#include "tests/logic/push/PushTestSupport.h"

#include "foundation/ravo_log.h"
#include "platform/security/Crypto.h"
#include "tests/support/TestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using pushtest::ManagerTest;

// Passes hand-written JSON frames straight to the manager's socket callback and checks the
// Messager the delegate gets back. receive() empties the recorder, hands over the bytes and
// returns the one message recorded, so delivery has to happen before the callback returns; no
// server or run loop takes part. contentAs() then casts msg_content to the record class expected
// for the msg_type. The tests cover accepted spellings of values, defaults for absent keys, frames
// that are dropped, and what reaches the log.
template <class Record>
std::shared_ptr<Record> contentAs(const std::shared_ptr<Messager>& message)
{
    // A cast of empty content gives null as well, so a missing message, missing content and a
    // record of another class all fail the caller's check in the same way.
    return message ? std::dynamic_pointer_cast<Record>(message->msg_content) : nullptr;
}

class MessagerDecodingTest : public ManagerTest {
protected:
    // The one message a frame yields, or null when it yields none (then the
    // test fails unless it expected nothing).
    std::shared_ptr<Messager> receive(const std::string& frame)
    {
        // Tests call this repeatedly, so messages of an earlier frame must go first or they would
        // be taken for this frame's result.
        recorder.messages.clear();
        // The size is passed along with the pointer, so bytes after an embedded NUL reach the
        // manager too; the last test depends on that.
        manager->socketClientDidReceiveLen(*client, frame.data(), frame.size());
        // A non-fatal check, because gtest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_LE(recorder.messages.size(), 1u) << frame;
        return recorder.messages.empty() ? nullptr : recorder.messages.front();
    }

    // Never connected here; it only fills the sender argument of the callback.
    std::unique_ptr<SocketClient> client = SocketClient::init();
};

TEST_F(MessagerDecodingTest, AssistantMessageFromAnObjectOrFromItsTextInAString)
{
    // The same content twice, first as a JSON object and then as a string holding that object's
    // text; both must pass the same checks below.
    const std::string frames[] = {
        R"({"code":0,"msg_type":10,"msg_id":"5","msg_content":{"create_time":"1359","message":"hi"}})",
        R"({"code":0,"msg_type":10,"msg_id":"5","msg_content":"{\"create_time\":\"1359\",\"message\":\"hi\"}"})",
    };
    for (const std::string& frame : frames) {
        const auto message = receive(frame);
        ASSERT_TRUE(message) << frame;
        EXPECT_EQ(message->msg_type, 10);
        EXPECT_EQ(message->msg_id, "5");
        const auto content = contentAs<MessagerContent10>(message);
        ASSERT_TRUE(content) << frame;
        EXPECT_EQ(content->create_time, "1359");
        EXPECT_EQ(content->message, "hi");
        // Neither frame carries this key or those checked after it. Absent keys have different
        // defaults: ua_id becomes "0", client_mess_id an empty string, and both lists are present
        // but empty.
        EXPECT_EQ(content->ua_id, "0");
        EXPECT_EQ(content->client_mess_id, "");
        ASSERT_TRUE(content->events.has_value());
        EXPECT_TRUE(content->events->empty());
        ASSERT_TRUE(content->del_events.has_value());
        EXPECT_TRUE(content->del_events->empty());
    }
}

TEST_F(MessagerDecodingTest, AssistantMessageListsIntegersAndNumbersGivenAsText)
{
    // The code is the text "0" here and must still count as zero, otherwise the message would
    // arrive without type or content.
    const auto message = receive(R"({"code":"0","msg_type":"10","msg_content":{
        "create_time":1700000000123,"ua_id":"42","client_mess_id":"c-1",
        "events":["e1",7,"e2"],"del_events":0}})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->msg_type, 10);
    EXPECT_EQ(message->msg_id, "");
    const auto content = contentAs<MessagerContent10>(message);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->create_time, "1700000000123");  // a millisecond time is not cut to 32 bits
    EXPECT_EQ(content->ua_id, "42");
    EXPECT_EQ(content->client_mess_id, "c-1");
    // The number 7 is left out of the list, and the strings on either side of it keep their order.
    EXPECT_EQ(content->events, (std::vector<std::string> { "e1", "e2" }));
    // The key is there but holds 0, not a list, so the optional has no value. An absent key gives
    // an empty list instead, and a receiver can tell the two apart.
    EXPECT_FALSE(content->del_events.has_value());
}

// Type 10 content that yields no object is not lost: the message is delivered as type 80 with
// act_code 1013 and the text in act_content.
TEST_F(MessagerDecodingTest, AssistantMessageWhoseContentIsNoObjectBecomesAPlainAction)
{
    struct Case {
        const char* frame;
        const char* actContent;
    };
    // "[1]" is valid JSON but an array, so it is kept as plain text. With no msg_content at all
    // the action is still made, with empty text.
    const Case cases[] = {
        { R"({"code":0,"msg_type":10,"msg_id":"9","msg_content":"hello"})", "hello" },
        { R"({"code":0,"msg_type":10,"msg_content":"[1]"})", "[1]" },
        { R"({"code":0,"msg_type":10})", "" },
    };
    for (const Case& c : cases) {
        const auto message = receive(c.frame);
        ASSERT_TRUE(message) << c.frame;
        EXPECT_EQ(message->msg_type, 80) << c.frame;
        const auto action = contentAs<MessagerContent80>(message);
        ASSERT_TRUE(action) << c.frame;
        EXPECT_EQ(action->act_code, 1013);
        EXPECT_EQ(action->act_content, c.actContent);
        EXPECT_EQ(action->act_extra, "");
        // Empty here, unlike the "0" that an assistant record gets when ua_id is absent.
        EXPECT_EQ(action->ua_id, "");
        EXPECT_EQ(action->shortcut_id, "");
    }
    // Changing the type from 10 to 80 keeps the id of the frame.
    EXPECT_EQ(receive(cases[0].frame)->msg_id, "9");
}

TEST_F(MessagerDecodingTest, ActionFieldsAreFlattenedAndTheContentKeptAsWritten)
{
    // Mixes value kinds on purpose: act_code is a number given as text, ua_id a plain number and
    // group_id a whole object, though the last two end up as strings.
    const auto message = receive(R"({"code":0,"msg_type":80,"msg_id":"a7","msg_content":{
        "act_code":"1011","act_content":"abc","act_extra":"项目 群","ua_id":5,
        "group_id":{"b":"x y","a":1},"shortcut_id":"12"}})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->msg_type, 80);
    const auto action = contentAs<MessagerContent80>(message);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->act_code, 1011);
    EXPECT_EQ(action->act_content, "abc");  // a string's own text: no quotes, no line end
    EXPECT_EQ(action->act_extra, "项目群");  // raw UTF-8, blanks gone
    EXPECT_EQ(action->ua_id, "5");
    // An object becomes one line with its keys sorted, so a comes before b although the frame has
    // them the other way round. Quotes and blanks are removed, even the blank inside the value "x
    // y".
    EXPECT_EQ(action->group_id, "{a:1,b:xy}");
    EXPECT_EQ(action->create_time, "");
    EXPECT_EQ(action->shortcut_id, "12");

    const auto objectContent = contentAs<MessagerContent80>(
        receive(R"({"code":0,"msg_type":80,"msg_content":{"act_code":1010,"act_content":{"city":"北京"}}})"));
    ASSERT_TRUE(objectContent);
    EXPECT_EQ(objectContent->act_code, 1010);
    // An object in act_content is written out as indented JSON with a closing line end, and its
    // blanks stay. The other fields have theirs removed.
    EXPECT_EQ(objectContent->act_content, "{\n   \"city\" : \"北京\"\n}\n");

    // A string holding an object's text is that text, which reads back as the object.
    const auto textContent = contentAs<MessagerContent80>(receive(
        R"({"code":0,"msg_type":80,"msg_content":{"act_code":1013,"act_content":"{\"content\":\"收到\",\"type\":6}"}})"));
    ASSERT_TRUE(textContent);
    EXPECT_EQ(textContent->act_content, R"({"content":"收到","type":6})");
}

TEST_F(MessagerDecodingTest, InvitationFriendsKeepTheirOrder)
{
    // The first friend has the higher number, 139 before 138, so sorting by phone number would
    // fail the checks below. The second friend leaves out most keys to show their defaults.
    const auto message = receive(R"({"code":0,"msg_type":50,"msg_content":{"event_id":"ev","create_time":"t",
        "client_mess_id":"cm","friends":[
            {"phone_number":"139","real_name":"甲","imei":"i1","online_state":1,"is_read":"1","notice_type":2},
            {"phone_number":"138","real_name":"乙"}]}})");
    const auto content = contentAs<MessagerContent50>(message);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->event_id, "ev");
    EXPECT_EQ(content->create_time, "t");
    EXPECT_EQ(content->client_mess_id, "cm");
    ASSERT_EQ(content->friends.size(), 2u);
    EXPECT_EQ(content->friends[0].phone_number, "139");
    EXPECT_EQ(content->friends[0].real_name, "甲");
    EXPECT_EQ(content->friends[0].imei, "i1");
    EXPECT_EQ(content->friends[0].online_state, 1);
    // Given as the text "1" in the frame, while online_state beside it is a plain number; both are
    // read as integers.
    EXPECT_EQ(content->friends[0].is_read, 1);
    EXPECT_EQ(content->friends[0].notice_type, 2);
    EXPECT_EQ(content->friends[1].phone_number, "138");
    EXPECT_EQ(content->friends[1].is_read, 0);

    // An empty content object still gives a record, with no friends in it, rather than a message
    // without content.
    const auto none = contentAs<MessagerContent50>(receive(R"({"code":0,"msg_type":50,"msg_content":{}})"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->friends.empty());
}

TEST_F(MessagerDecodingTest, TeamFileIntegers)
{
    // fileSize is raw JSON pasted into the frame, so the quotes in "\"2048\"" make it a JSON
    // string while 2048 without them is a number.
    struct Case {
        const char* fileSize;
        int expected;
    };
    // A whole number counts whether written as a number or as text. Anything else gives 0: 2048.5
    // is not cut to 2048, and true does not become 1.
    const Case cases[] = { { "\"2048\"", 2048 }, { "2048", 2048 }, { "2048.5", 0 }, { "\"x\"", 0 }, { "true", 0 } };
    for (const Case& c : cases) {
        const auto file = contentAs<MessagerContent90>(receive(
            std::string(R"({"code":0,"msg_type":90,"msg_id":"f1","msg_content":{"create_time":1359,"file_name":"a.png","file_size":)") +
            c.fileSize + "}}"));
        ASSERT_TRUE(file) << c.fileSize;
        EXPECT_EQ(file->file_size, c.expected) << c.fileSize;
        // This record keeps create_time as an integer, where the other records checked here keep
        // it as text.
        EXPECT_EQ(file->create_time, 1359);
        EXPECT_EQ(file->file_name, "a.png");
        // The frame's id "f1" is not copied into the record, which has id and type members of its
        // own.
        EXPECT_EQ(file->msg_id, "");  // the receiver's to fill
        EXPECT_EQ(file->msg_type, 0);
    }
}

TEST_F(MessagerDecodingTest, EventAnswerAndPositionRecords)
{
    const auto events = contentAs<MessagerContent30>(
        receive(R"({"code":0,"msg_type":30,"msg_content":{"create_time":"t30","events":["a"]}})"));
    ASSERT_TRUE(events);
    EXPECT_EQ(events->create_time, "t30");
    EXPECT_EQ(events->events, std::vector<std::string> { "a" });
    // A plain list in this record, not an optional as in the assistant message, so an absent key
    // simply leaves it empty.
    EXPECT_TRUE(events->del_events.empty());

    const auto answer = contentAs<MessagerContent60>(receive(R"({"code":0,"msg_type":60,"msg_content":{
        "event_id":"e","client_mess_id":"c","create_time":"t","phone_number":"139","real_name":"丙",
        "imei":"i","accept_state":"1"}})"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->event_id, "e");
    EXPECT_EQ(answer->client_mess_id, "c");
    EXPECT_EQ(answer->phone_number, "139");
    EXPECT_EQ(answer->real_name, "丙");
    EXPECT_EQ(answer->imei, "i");
    EXPECT_EQ(answer->accept_state, 1);

    const auto position = receive(R"({"code":0,"msg_type":70,"msg_id":"p","msg_content":{"create_time":"t70"}})");
    // The fatal check on the record comes first because the next line dereferences the result of
    // the same cast.
    ASSERT_TRUE(contentAs<MessagerContent70>(position));
    EXPECT_EQ(contentAs<MessagerContent70>(position)->create_time, "t70");
    EXPECT_EQ(position->msg_id, "p");
}

// A code other than zero still calls the delegate, but with a blank message: type, id and content
// are all left out even though the first frame carries them. The code counts whether it is a
// number or text.
TEST_F(MessagerDecodingTest, NonZeroCodeDeliversAnEmptyMessage)
{
    for (const char* frame : { R"({"code":3,"msg_type":10,"msg_id":"5","msg_content":{"message":"hi"}})",
                               R"({"code":"3","msg_type":80,"msg_content":"x"})" }) {
        const auto message = receive(frame);
        ASSERT_TRUE(message) << frame;
        EXPECT_EQ(message->msg_type, 0);
        EXPECT_EQ(message->msg_id, "");
        EXPECT_FALSE(message->msg_content);
    }
}

TEST_F(MessagerDecodingTest, TypesWithoutARecordAreDeliveredWithoutContent)
{
    struct Case {
        const char* frame;
        int type;
    };
    // Types 40 and 20 get no record whatever their content. Type 80 with plain text gets none
    // either, unlike type 10, whose text becomes an action. In the last row an object as content
    // is enough for delivery without a type, which then reads as 0.
    const Case cases[] = {
        { R"({"code":0,"msg_type":40,"msg_id":"4","msg_content":{"create_time":"t"}})", 40 },
        { R"({"code":0,"msg_type":20,"msg_content":"not json"})", 20 },
        { R"({"code":0,"msg_type":80,"msg_content":"not json"})", 80 },
        { R"({"code":0,"msg_content":{"create_time":"t"}})", 0 },
    };
    for (const Case& c : cases) {
        const auto message = receive(c.frame);
        ASSERT_TRUE(message) << c.frame;
        EXPECT_EQ(message->msg_type, c.type);
        // A delegate therefore has to test msg_content before using it, even when msg_type is one
        // that normally has a record.
        EXPECT_FALSE(message->msg_content) << c.frame;
    }
}

TEST_F(MessagerDecodingTest, FramesThatAreNotAnObjectOrHaveNothingToActOnAreDropped)
{
    // The first five are no JSON objects. "{}" and the one after it are objects but have neither a
    // type nor an object as content, so the delegate is not called for them.
    const std::string frames[] = {
        "not json",
        "",
        "123",
        "[1,2]",
        "\"text\"",
        "{}",
        R"({"code":0,"msg_content":"hello"})",
        // What a chunk-length line yields when it is read as Base64.
        platform::Crypto::base64Decode("1f4"),
        platform::Crypto::base64Decode("e30"),  // "{}"
    };
    for (const std::string& frame : frames)
        EXPECT_FALSE(receive(frame)) << frame;
}

TEST_F(MessagerDecodingTest, AFrameIsLoggedOnceToTheFileOnlyWithSecretsMasked)
{
    test::TempDir logs;
    // The log has to be open before the frame is handed over, since the line is looked for in its
    // file.
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto message = receive(
        R"({"code":0,"msg_type":10,"token":"tok-PUSH-9","msg_content":{"create_time":"1","message":"王小明 13800000000"}})");
    // Both captures end before any fatal check, so a failing test cannot leave the output
    // redirected for the tests after it.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string log = test::logFileText(logs.path());
    // Shut down ahead of the fatal checks below, so an early return cannot leave the log open.
    ravo_log_shutdown();
    ASSERT_TRUE(message);

    for (const std::string* console : { &out, &err })
        EXPECT_EQ(console->find("13800000000"), std::string::npos) << *console;
    // Collects the log lines that hold the phone number from the message text. Exactly one is
    // expected, which shows that the frame was logged and logged only once.
    std::vector<std::string> carrying;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("13800000000") != std::string::npos)
            carrying.push_back(line);
    ASSERT_EQ(carrying.size(), 1u) << log;
    // rfind with position 0 can match only at the start, so this tests that the line begins with
    // the debug mark.
    EXPECT_EQ(carrying[0].rfind("[DEBUG:]", 0), 0u) << carrying[0];
    // The token must be missing from the whole file, not just from the line that holds the frame.
    EXPECT_EQ(log.find("tok-PUSH-9"), std::string::npos) << log;
}

TEST_F(MessagerDecodingTest, ATextEndsAtItsFirstNul)
{
    // The NUL is added as a single character, so it sits inside the string and "junk" counts
    // towards the size handed over. The message must still be read from the object before it.
    const std::string frame = std::string(R"({"code":0,"msg_type":70,"msg_content":{}})") + '\0' + "junk";
    const auto message = receive(frame);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->msg_type, 70);
}

}  // namespace
