// The text and voice sends: what travels on the wire, what their answers
// give, and that each answer names its own command.

#include "logic/assistant/IAssistant.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "tests/logic/assistant/AssistantTestSupport.h"
#include "tests/server/Codec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace assistanttest {
namespace {

using testserver::Response;

constexpr const char* kTextPath = "/message/textsend.json";
constexpr const char* kVoicePath = "/message/audiosend.json";
// The boundary is the same for every voice upload, which lets the tests compare the header and the
// delimiters literally.
constexpr const char* kBoundary = "4c95fd1c-f1a3-4195-b8c1-10e7d9ce2bd5";

// The message fields sit under zumet.result.message, while result_code and desc sit directly in
// zumet; a send merges both levels into one record. The client id is always "C-1", whatever the
// request carried.
const char* const kStoredAnswer = R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"已发送","result":{"message":{
    "message_id":"m-77","deal_time":"2026-12-16 10:00:01","client_mess_id":"C-1","imei":"DEV","recorde_time":"2026-12-16 10:00:00"}}}})";

ContactsStruct contact(std::string name, std::string number, int notice, int remind)
{
    ContactsStruct c;
    c.display_name = std::move(name);
    c.phone_number = std::move(number);
    c.notice_type = notice;
    c.remind_type = remind;
    return c;
}

// A Chinese name, one without a name and one without a number; the fields a
// send leaves out are set too.
std::list<ContactsStruct> recipients()
{
    std::list<ContactsStruct> list { contact("张三", "+8613800000000", 1, 2), contact("", "13900139000", 0, 3),
                                     contact("李四", "", 2, 0) };
    // These four fields must not travel: kRecipientsText has no trace of them, so a send that
    // wrote them would fail the comparison.
    list.front().uid = "u-1";
    list.front().is_assist = 1;
    list.front().department = "研发部";
    list.front().station = "工程师";
    return list;
}

// The exact text expected for recipients(): members in alphabetical order, three spaces per level,
// numbers written as strings and a line break at the end. An empty name or number leaves its
// member out, but a 0 is written as "0". Tests compare it as a whole, so a change in spacing alone
// makes them fail.
const std::string kRecipientsText = "[\n"
                                    "   {\n"
                                    "      \"display_name\" : \"张三\",\n"
                                    "      \"notice_type\" : \"1\",\n"
                                    "      \"phone_number\" : \"+8613800000000\",\n"
                                    "      \"remind_type\" : \"2\"\n"
                                    "   },\n"
                                    "   {\n"
                                    "      \"notice_type\" : \"0\",\n"
                                    "      \"phone_number\" : \"13900139000\",\n"
                                    "      \"remind_type\" : \"3\"\n"
                                    "   },\n"
                                    "   {\n"
                                    "      \"display_name\" : \"李四\",\n"
                                    "      \"notice_type\" : \"2\",\n"
                                    "      \"remind_type\" : \"0\"\n"
                                    "   }\n"
                                    "]\n";

// Keeps order and duplicates, so one comparison proves the sequence as well as that nothing is
// missing, extra or repeated.
std::vector<std::string> namesOf(const testserver::Pairs& pairs)
{
    std::vector<std::string> names;
    for (const auto& pair : pairs)
        names.push_back(pair.first);
    return names;
}

std::vector<std::string> namesOf(const testserver::FormParts& parts)
{
    std::vector<std::string> names;
    for (const auto& part : parts)
        names.push_back(part.name);
    return names;
}

// Takes the boundary from the request's own header, as a server would, not from kBoundary. A
// header without a boundary, or no header at all, gives nullopt.
std::optional<testserver::FormParts> partsOf(const testserver::Request& request)
{
    const auto type = request.header("Content-Type");
    if (!type)
        return std::nullopt;
    const auto boundary = testserver::multipartBoundary(*type);
    if (!boundary)
        return std::nullopt;
    return testserver::parseMultipart(request.body, *boundary);
}

class MessageSendTest : public AssistantCommandTest {
protected:
    // The base SetUp stores the server address and the token that the sends need. The routes
    // accept POST only.
    void SetUp() override
    {
        AssistantCommandTest::SetUp();
        server.route("POST", kTextPath, Response::json(kStoredAnswer));
        server.route("POST", kVoicePath, Response::json(kStoredAnswer));
    }

    // The reminder type and ua_id are fixed here at 4 and 101 and in sendVoice() at 5 and 102, so
    // values from the wrong send would be noticed.
    ICommand* sendText(const std::string& text, std::list<ContactsStruct> contacts = {},
                       const std::string& clientId = "C-1")
    {
        IAssistant::TextsendRequestStruct request;
        request.tmessage = text;
        request.client_mess_id = clientId;
        request.remind_type = 4;
        request.ua_id = 101;
        request.contacts = std::move(contacts);
        return assistant().textsend(&callback, request);
    }

    // The request only points at the caller's bytes and copies nothing, so audiosend has to take
    // its own copy before it returns.
    ICommand* sendVoice(const std::string& bytes, std::list<ContactsStruct> contacts = {})
    {
        IAssistant::AudiosendRequestStruct request;
        request.data = bytes.data();
        request.length = static_cast<int>(bytes.size());
        // This name does not reach the server: the upload test expects the file part to be called
        // "1212323.bin".
        request.filename = "voice-0001.amr";
        request.client_mess_id = "C-2";
        request.remind_type = 5;
        request.ua_id = 102;
        request.contacts = std::move(contacts);
        return assistant().audiosend(&callback, request);
    }
};

TEST_F(MessageSendTest, TextFormCarriesItsFieldsInOrderEachEncodedOnce)
{
    // Holds every kind of character that needs care in a form. Encoded once, "&" is %26, "=" is
    // %3D, "+" is %2B and the space is %20; a second pass would turn %26 into %2526.
    const std::string text = "a&b=c+d 你好";
    sendText(text, recipients());
    ASSERT_TRUE(onlyAnswer());
    const auto request = server.lastRequestTo(kTextPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    // The token travels in the form body here, not in the URL as it does for a read receipt.
    EXPECT_TRUE(request->query.empty());
    EXPECT_EQ(namesOf(request->form), (std::vector<std::string> { "imei", "tmessage", "client_mess_id", "remind_type",
                                                                   "ua_id", "token", "contacts" }));
    EXPECT_EQ(request->formValue("imei"), getDeviceUID());
    EXPECT_EQ(request->formValue("tmessage"), text);
    EXPECT_EQ(request->formValue("client_mess_id"), "C-1");
    EXPECT_EQ(request->formValue("remind_type"), "4");
    EXPECT_EQ(request->formValue("ua_id"), "101");
    EXPECT_EQ(request->formValue("token"), kToken);
    // formValue() gives the decoded text, so the line breaks and quotes of the JSON must have
    // survived the encoding.
    EXPECT_EQ(request->formValue("contacts"), kRecipientsText);
    // No character of the text travels as itself where the form would read it otherwise.
    EXPECT_NE(request->body.find("tmessage=a%26b%3Dc%2Bd%20%E4%BD%A0%E5%A5%BD&"), std::string::npos) << request->body;
}

// An empty recipient list drops the parameter altogether, unlike an empty token, which is sent
// with no value.
TEST_F(MessageSendTest, TextWithoutRecipientsHasNoContactsParameter)
{
    sendText("hello");
    ASSERT_TRUE(onlyAnswer());
    const auto request = server.lastRequestTo(kTextPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(namesOf(request->form),
              (std::vector<std::string> { "imei", "tmessage", "client_mess_id", "remind_type", "ua_id", "token" }));
    EXPECT_EQ(request->body.find("contacts"), std::string::npos);
}

TEST_F(MessageSendTest, NoLogOrOutputLineHoldsTheToken)
{
    const std::string token = "tok-SECRET-0815";
    setSecret("kToken", token);
    // The voice upload carries this password in its "pass" part, so that send puts a second secret
    // at risk.
    setSecret("kPass", "PASS-SECRET-99");
    server.route("POST", kTextPath,
                 Response::json(R"({"code":0,"msg":"ok","token":")" + token + R"(","zumet":{"result_code":0}})"));
    // Until both captures are collected no ASSERT may end the test, so the two waits only note
    // their results.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Recipients are needed here, as the log check below looks for the masked token directly
    // followed by the contacts parameter.
    sendText("秘密", recipients());
    const bool text = test::pumpUntil([&] { return callback.answers.size() >= 1; });
    sendVoice("RIFF voice");
    const bool voice = test::pumpUntil([&] { return callback.answers.size() >= 2; });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(text && voice);
    ASSERT_EQ(server.lastRequestTo(kTextPath)->formValue("token"), token); // it did travel

    const std::string log = test::logFileText(getDocumentDir());
    for (const std::string& output : { out, err, log }) {
        EXPECT_EQ(output.find(token), std::string::npos) << output;
        EXPECT_EQ(output.find("PASS-SECRET-99"), std::string::npos) << output;
    }
    // The text's body is in the log file, its token masked; the voice body is not logged.
    EXPECT_NE(log.find("&token=***&contacts="), std::string::npos) << log;
    EXPECT_NE(log.find("message/audiosend.json"), std::string::npos) << log;
    EXPECT_EQ(log.find("RIFF voice"), std::string::npos) << log;
}

TEST_F(MessageSendTest, VoiceUploadIsAssembledByteForByte)
{
    // "@" and the space would be escaped in a form; in a multipart body they must arrive
    // unchanged.
    setSecret("kPass", "p@ss word");
    const std::string path = platform::Bundle::mainBundle().pathForResourceOfType("message", "wav");
    const auto sound = platform::Files::read(path);
    ASSERT_TRUE(sound) << path;
    // The file tests what a text upload would not: NUL bytes and a line break.
    ASSERT_NE(sound->find('\0'), std::string::npos);
    // A line break also starts each multipart delimiter, so this content shows that the file's own
    // line breaks do not end the part early.
    ASSERT_NE(sound->find("\r\n"), std::string::npos);

    // The caller's buffer may go as soon as the operation returns.
    std::string buffer = *sound;
    sendVoice(buffer, recipients());
    // Overwrites the bytes while the send is still unanswered, then gives the memory back. A
    // command that had kept the pointer would upload "x" characters or read freed memory, and the
    // comparison with *sound would fail.
    buffer.assign(buffer.size(), 'x');
    buffer.clear();
    buffer.shrink_to_fit();
    ASSERT_TRUE(onlyAnswer());

    const auto request = server.lastRequestTo(kVoicePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), std::string("multipart/form-data; boundary=") + kBoundary);
    // Counts the header instead of just looking it up, because a duplicate would go unnoticed
    // otherwise. The length must match the body that arrived, and no Transfer-Encoding may compete
    // with it.
    int lengths = 0;
    for (const auto& [name, value] : request->headers)
        if (testserver::equalsIgnoringAsciiCase(name, "Content-Length")) {
            ++lengths;
            EXPECT_EQ(value, std::to_string(request->body.size()));
        }
    EXPECT_EQ(lengths, 1);
    EXPECT_FALSE(request->header("Transfer-Encoding"));

    const auto parts = partsOf(*request);
    ASSERT_TRUE(parts);
    EXPECT_EQ(namesOf(*parts), (std::vector<std::string> { "imei", "pass", "app", "client_mess_id", "remind_type",
                                                            "ua_id", "token", "contacts", "file_audio" }));
    // One value for each part before the file, in the order of the names above; a new part needs
    // an entry in both lists.
    const std::vector<std::string> values = { getDeviceUID(), "p@ss word", "cios", "C-2", "5", "102", kToken,
                                              kRecipientsText };
    // Stops one short of the end: with nine parts i runs from 0 to 7, and the file part is checked
    // on its own below.
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        SCOPED_TRACE((*parts)[i].name);
        // Header lines are compared as sent, including the lower-case "content-disposition", and a
        // plain field has no second line such as a Content-Type.
        EXPECT_EQ((*parts)[i].headerLines,
                  std::vector<std::string> { "content-disposition: form-data; name=\"" + (*parts)[i].name + "\"" });
        EXPECT_EQ((*parts)[i].body, values[i]);
    }
    const testserver::FormPart& file = parts->back();
    EXPECT_EQ(file.headerLines,
              (std::vector<std::string> { "content-disposition: form-data; name=\"file_audio\"; filename=\"1212323.bin\"",
                                          "Content-Type: application/octet-stream; charset=UTF-8" }));
    EXPECT_EQ(file.filename, "1212323.bin");
    // Comparing inside EXPECT_TRUE keeps the binary content out of a failure message, which
    // reports the size instead.
    EXPECT_TRUE(file.body == *sound) << "the file part holds " << file.body.size() << " bytes";
    // Nothing before the first delimiter, nothing after the closing one.
    EXPECT_EQ(request->body.rfind(std::string("--") + kBoundary, 0), 0u);
    // The 6 is the line break's two characters plus the two dashes on either side of the boundary.
    // With the 36 characters of kBoundary the last 42 bytes are compared, so not even a line break
    // may follow the closing delimiter.
    EXPECT_EQ(request->body.substr(request->body.size() - 6 - std::string(kBoundary).size()),
              std::string("\r\n--") + kBoundary + "--");
}

TEST_F(MessageSendTest, EmptyVoiceFileWithoutStoredSecretsStillSendsEveryPart)
{
    // Only the token has to be removed, as this fixture stores no kPass.
    ASSERT_TRUE(platform::Keychain::shared().remove("kToken"));
    sendVoice("");
    ASSERT_TRUE(onlyAnswer());
    const auto request = server.lastRequestTo(kVoicePath);
    ASSERT_TRUE(request);
    const auto parts = partsOf(*request);
    ASSERT_TRUE(parts);
    // Missing secrets and an empty file keep their parts with empty bodies; only "contacts"
    // disappears, because the list is empty.
    EXPECT_EQ(namesOf(*parts), (std::vector<std::string> { "imei", "pass", "app", "client_mess_id", "remind_type",
                                                            "ua_id", "token", "file_audio" }));
    EXPECT_EQ(testserver::findPart(*parts, "pass")->body, "");
    EXPECT_EQ(testserver::findPart(*parts, "token")->body, "");
    EXPECT_EQ(testserver::findPart(*parts, "file_audio")->body, "");
    EXPECT_EQ(testserver::findPart(*parts, "file_audio")->filename, "1212323.bin");
    EXPECT_EQ(request->header("Content-Length"), std::to_string(request->body.size()));

    // A record without bytes sends an empty file part whatever its length says.
    callback.answers.clear();
    IAssistant::AudiosendRequestStruct none;
    // The data pointer is left at its default, so trusting this 64 would mean reading bytes that
    // were never supplied.
    none.length = 64;
    assistant().audiosend(&callback, none);
    ASSERT_TRUE(onlyAnswer());
    const auto empty = partsOf(*server.lastRequestTo(kVoicePath));
    ASSERT_TRUE(empty);
    ASSERT_NE(testserver::findPart(*empty, "file_audio"), nullptr);
    EXPECT_EQ(testserver::findPart(*empty, "file_audio")->body, "");
}

// Runs the same answers through both sends, checking the record field by field together with the
// command that the callback was given.
TEST_F(MessageSendTest, EachSendReadsItsAnswerAndNamesItsCommand)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        IAssistantCallback::MessageResponseStruct record;
    };
    IAssistantCallback::MessageResponseStruct stored;
    stored.message_id = "m-77";
    stored.deal_time = "2026-12-16 10:00:01";
    stored.client_mess_id = "C-1";
    stored.imei = "DEV";
    stored.recorde_time = "2026-12-16 10:00:00";
    stored.desc = "已发送";
    stored.result_code = 0;
    // The answer gives this code as the text "17", which is converted. There is no message object,
    // so the message fields stay empty.
    IAssistantCallback::MessageResponseStruct refused;
    refused.result_code = 17;
    refused.desc = "内容为空";
    // Conversion does not work the other way: an id sent as the number 77 is not turned into text,
    // and only that field stays empty.
    IAssistantCallback::MessageResponseStruct numericId = stored;
    numericId.message_id.clear();
    // A result without a usable message still yields result_code and desc. When the outer code is
    // not 0, or the status is 404, the record keeps its defaults, although both bodies contain a
    // result_code of 0.
    const std::vector<Case> cases = {
        { "stored", Response::json(kStoredAnswer), 0, "ok", stored },
        { "payload without result", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":"17","desc":"内容为空"}})"),
          0, "ok", refused },
        { "numeric message id",
          Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"已发送","result":{"message":{
              "message_id":77,"deal_time":"2026-12-16 10:00:01","client_mess_id":"C-1","imei":"DEV",
              "recorde_time":"2026-12-16 10:00:00","content":"x","audio_url":"http://a/b"}}}})"),
          0, "ok", numericId },
        { "message not an object",
          Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":3,"desc":"d","result":{"message":["m-77"]}}})"), 0,
          "ok", [] {
              IAssistantCallback::MessageResponseStruct r;
              r.result_code = 3;
              r.desc = "d";
              return r;
          }() },
        { "server code not zero", Response::json(R"({"code":2,"msg":"登录已过期","zumet":{"result_code":0,"desc":"x"}})"), 2,
          "登录已过期", {} },
        { "not found", Response::json(kStoredAnswer, 404), -2, "服务器请求失败", {} },
    };
    // Two sends with six cases each make twelve rounds, and the trace names the send and the case
    // that failed.
    for (const bool voice : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(voice ? "voice: " : "text: ") + c.name);
            callback.answers.clear();
            server.route("POST", voice ? kVoicePath : kTextPath, c.response);
            // By the time this pointer is compared the command has finished, so only its address
            // is used.
            const ICommand* key = voice ? sendVoice("bytes") : sendText("hi");
            const auto a = onlyAnswer();
            ASSERT_TRUE(a);
            EXPECT_EQ(a->operation, voice ? "audiosend" : "textsend");
            EXPECT_EQ(a->command, key);
            EXPECT_EQ(a->liveCommands, 1u);
            EXPECT_EQ(a->code, c.code);
            EXPECT_EQ(a->msg, c.msg);
            const auto& r = a->message;
            EXPECT_EQ(r.message_id, c.record.message_id);
            EXPECT_EQ(r.imei, c.record.imei);
            // One case does supply a content and an audio_url, yet both must stay empty: the sends
            // do not read them.
            EXPECT_EQ(r.content, "");
            EXPECT_EQ(r.recorde_time, c.record.recorde_time);
            EXPECT_EQ(r.deal_time, c.record.deal_time);
            EXPECT_EQ(r.audio_url, "");
            // Voice sends carry "C-2" but expect the "C-1" of the answer, which proves that the id
            // comes from the server and not from the request.
            EXPECT_EQ(r.client_mess_id, c.record.client_mess_id);
            EXPECT_EQ(r.result_code, c.record.result_code);
            EXPECT_EQ(r.desc, c.record.desc);
            // The finished command must be off the list, and so the next round can expect a count
            // of exactly 1 again.
            EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
        }
    }
}

TEST_F(MessageSendTest, TwoSendsBackToBackAreToldApartByCommandAndClientId)
{
    // The server echoes each request's own client id.
    server.route("POST", kTextPath, [](const testserver::Request& request) {
        // The id is put into the JSON without escaping, which suits plain ids such as "C-A". A
        // request without the field gives an empty id.
        return Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"","result":{"message":{"client_mess_id":")" +
                              request.formValue("client_mess_id").value_or("") + R"("}}}})");
    });
    // The second send starts before any pumping, so both are waiting for an answer at once.
    const ICommand* first = sendText("one", {}, "C-A");
    const ICommand* second = sendText("two", {}, "C-B");
    ASSERT_NE(first, second);
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    // Keeps pumping a little longer so that a third, unwanted answer would be counted below.
    test::pumpUntil([] { return false; }, 0.2);
    ASSERT_EQ(callback.answers.size(), 2u);
    // The order of the answers is left open; each is matched through the command it names, and its
    // client id must belong to that same command.
    for (const Answer& a : callback.answers) {
        ASSERT_TRUE(a.command == first || a.command == second);
        EXPECT_EQ(a.message.client_mess_id, a.command == first ? "C-A" : "C-B");
    }
    // Without this, two answers that both named the first command and carried "C-A" would pass the
    // loop.
    EXPECT_NE(callback.answers[0].command, callback.answers[1].command);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

} // namespace
} // namespace assistanttest
