/*
 * Chat messages and image uploads are sent to the loopback server to check the exact bytes on the
 * wire, the event id read from the answer, and the log. An upload carries a msg_id that comes back
 * in its answer, which is how a caller tells several uploads apart. Image bytes are handed over as
 * a view of the caller's buffer, so the tests also cover what happens when that buffer changes
 * after the call. Failures without any server answer, by timeout or bad length, must still reach
 * the callback.
 */
#include "logic/command/HttpClient.h"
#include "logic/command/HttpConnection.h"
#include "platform/core/RunLoop.h"
#include "tests/logic/projectteam/ProjectTeamTestSupport.h"

#include <chrono>
#include <cstdint>

namespace {

using namespace projectteamtest;
using testserver::Response;

constexpr const char* kImagePath = "/message/file.json";
constexpr const char* kChatPath = "/group/group_sendchat.json";
// Has to equal the boundary the upload uses, since one test builds the whole expected body from it
// and another takes the body apart with it.
constexpr const char* kBoundary = "4c95fd1c-f1a3-4195-b8c1-10e7d9ce2bd5";

// Gives a view without owning the bytes, so the text must outlive its use; a view of a temporary
// string would dangle.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

class TeamMessagingTest : public ProjectTeamCommandTest {
protected:
    void TearDown() override
    {
        ProjectTeamCommandTest::TearDown();
        HttpConnection::setTimeoutForTesting(0);
    }

    // A length of -2 means "use the real size". It cannot be -1, because -1 is itself a bad length
    // that a test passes on to the command.
    void sendImage(const std::string& bytes, const std::string& name, const std::string& contacts,
                   const std::string& msgId, int length = -2)
    {
        IProjectTeam::sendImageRequestStruct request;
        request.file_data = bytesOf(bytes);
        request.file_name = name;
        request.file_length = length == -2 ? static_cast<int>(bytes.size()) : length;
        request.contacts = contacts;
        request.msg_id = msgId;
        module().sendImage(&callback, request);
    }

    void sendChat(const std::string& text)
    {
        module().groupSendChat(&callback, IProjectTeam::sendChatRequestStruck { "7", text });
    }
};

// Shows that result_code and event_id are read independently: a result_code of "" fails with -1,
// yet event_id 814 is still delivered. An id given as the text "813" becomes 813, and a missing
// one becomes 0.
TEST_F(TeamMessagingTest, ChatReportsTheEventIdOfItsAnswer)
{
    struct Case {
        std::string body;
        int resultCode;
        int eventId;
    };
    const std::vector<Case> cases = {
        { R"({"code":0,"msg":"ok","zumet":{"result_code":0,"timestamp":5,"uid":"12","result":{"event_id":812}}})", 0, 812 },
        { R"({"code":0,"msg":"ok","zumet":{"result_code":0,"timestamp":5}})", 0, 0 },
        { R"({"code":0,"msg":"ok","zumet":{"result":{"event_id":"813"}}})", 0, 813 }, // no code: sent
        { R"({"code":0,"msg":"ok","zumet":{"result_code":"","result":{"event_id":814}}})", -1, 814 },
        { "{}", -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.route("POST", kChatPath, Response::json(c.body));
        const auto a = answerOf([&] { sendChat("hi"); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, "chat");
        // The outer code is 0 even for "{}", so a caller has to look at result_code to see that a
        // chat failed.
        EXPECT_EQ(a->code, 0);
        EXPECT_EQ(a->sent.result_code, c.resultCode);
        EXPECT_EQ(a->sent.event_id, c.eventId);
    }
}

// Compares the body byte for byte, so a change in part order, header case or line ends shows up
// here even if a tolerant parser would accept it.
TEST_F(TeamMessagingTest, TheImageUploadIsExactlyTheExpectedBody)
{
    server.route("POST", kImagePath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"result":{"event_id":9}}})"));
    const auto a = answerOf([&] { sendImage("abc", "a.jpg", "{}", "M-1"); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->image.event_id, 9);
    // The id is in neither the canned answer nor the expected body, so it can only come from the
    // request the command was given.
    EXPECT_EQ(a->image.msg_id, "M-1");

    const auto request = server.lastRequestTo(kImagePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // The upload target has no "?", unlike the form commands, because its token travels as a part
    // of the body.
    EXPECT_EQ(request->target, kImagePath);
    // Each part starts with two dashes and the boundary. The expected body ends with this same
    // delimiter, with no further dashes or line break behind it.
    const std::string d = std::string("--") + kBoundary;
    const std::string expected = d + "\r\ncontent-disposition: form-data; name=\"imei\"\r\n\r\n" + getDeviceUID()
        + "\r\n" + d + "\r\ncontent-disposition: form-data; name=\"token\"\r\n\r\n" + kToken + "\r\n" + d
        + "\r\ncontent-disposition: form-data; name=\"contacts\"\r\n\r\n{}\r\n" + d
        + "\r\ncontent-disposition: form-data; name=\"file_audio\"; filename=\"a.jpg\"\r\n"
          "Content-Type: application/octet-stream; charset=UTF-8\r\n\r\nabc\r\n"
        + d;
    EXPECT_EQ(request->body, expected);
    EXPECT_EQ(request->header("Content-Type"), std::string("multipart/form-data, boundary=") + kBoundary);
    // Counts the raw header lines, because looking up a single value could hide a duplicate.
    // Exactly one length must be sent, equal to the body size, and no transfer encoding beside it.
    int lengths = 0;
    for (const auto& [name, value] : request->headers)
        if (testserver::equalsIgnoringAsciiCase(name, "Content-Length")) {
            ++lengths;
            EXPECT_EQ(value, std::to_string(request->body.size()));
        }
    EXPECT_EQ(lengths, 1);
    EXPECT_FALSE(request->header("Transfer-Encoding"));
    // The lenient reader of the loopback server takes it apart.
    const auto parts = testserver::parseMultipart(request->body,
                                                  testserver::multipartBoundary(*request->header("Content-Type")).value_or(""));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 4u);
    EXPECT_EQ(testserver::findPart(*parts, "file_audio")->body, "abc");
}

TEST_F(TeamMessagingTest, ALargeImageArrivesWholeAndANameCannotForgeAHeader)
{
    std::string picture(2 * 1024 * 1024, '\0');
    // The i / 977 term keeps the pattern from simply repeating every 256 bytes: at 1024 the
    // product alone would give 0 again, but the sum gives 1. A block lost or moved on the way is
    // thus likely to show. The zero bytes also catch code that treats the data as a C string.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    server.route("POST", kImagePath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0}})"));
    // The caller's buffer may go as soon as the operation returns.
    std::string buffer = picture;
    // The buffer is overwritten inside the step, right after the operation returns. An upload that
    // still read from the view later would send "x" bytes, and the comparison with picture would
    // fail.
    const auto a = answerOf([&] {
        // The quote would end the file name and the line breaks would start a new header. They are
        // expected as %22 and %0D%0A, so the whole name stays within its quotes.
        sendImage(buffer, "x\"\r\nX-Forged: 1\r\n.jpg", R"({"send_type":"group","ids":7})", "BIG");
        buffer.assign(buffer.size(), 'x');
    });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->code, 0);
    EXPECT_EQ(a->image.result_code, 0);
    const auto request = server.lastRequestTo(kImagePath);
    ASSERT_TRUE(request);
    const auto parts = testserver::parseMultipart(request->body, kBoundary);
    ASSERT_TRUE(parts);
    const testserver::FormPart* file = testserver::findPart(*parts, "file_audio");
    ASSERT_NE(file, nullptr);
    // Compares with EXPECT_TRUE so that a failure prints the size and not two megabytes of data.
    EXPECT_TRUE(file->body == picture) << "the file part holds " << file->body.size() << " bytes";
    // Checks the full list of header lines, so an extra line smuggled in through the name would
    // fail the test.
    EXPECT_EQ(file->headerLines,
              (std::vector<std::string> { "content-disposition: form-data; name=\"file_audio\"; "
                                          "filename=\"x%22%0D%0AX-Forged: 1%0D%0A.jpg\"",
                                          "Content-Type: application/octet-stream; charset=UTF-8" }));
    EXPECT_EQ(testserver::findPart(*parts, "contacts")->body, R"({"send_type":"group","ids":7})");
}

// The first upload gets the slow answer and the second the quick one, so they finish in the order
// B, A. State shared between uploads would attach an id to the wrong answer.
TEST_F(TeamMessagingTest, UploadsAnsweredInReverseOrderKeepTheirOwnIds)
{
    server.script("POST", kImagePath,
                  { Response::json(R"({"code":0,"msg":"first","zumet":{"result_code":0,"result":{"event_id":1}}})")
                        .delayedBy(std::chrono::milliseconds(300)),
                    Response::json(R"({"code":0,"msg":"second","zumet":{"result_code":0,"result":{"event_id":2}}})") });
    callback.answers.clear();
    sendImage("AAA", "a.jpg", "{}", "A");
    // Scripted answers are handed out by order of arrival, so upload A must have reached the
    // server before B is sent.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", kImagePath) >= 1; }));
    sendImage("BBB", "b.jpg", "{}", "B");
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() == 2; }));
    EXPECT_EQ(callback.answers[0].image.msg_id, "B");
    EXPECT_EQ(callback.answers[0].msg, "second");
    EXPECT_EQ(callback.answers[0].image.event_id, 2);
    EXPECT_EQ(callback.answers[1].image.msg_id, "A");
    EXPECT_EQ(callback.answers[1].msg, "first");
    EXPECT_EQ(callback.answers[1].image.event_id, 1);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

// No answer body is available here, so the id has to come from what the command kept of its
// request.
TEST_F(TeamMessagingTest, ASilentServerReportsATimeoutWithTheUploadsId)
{
    server.route("POST", kImagePath, Response::json("{}").delayedBy(std::chrono::seconds(60)));
    callback.answers.clear();
    sendImage("abc", "a.jpg", "{}", "T-1");
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", kImagePath) >= 1; }));
    // Advances the run loop by the timeout instead of waiting for it; the request is known to be
    // in flight by now.
    platform::RunLoop::main().advance(HttpConnection::timeoutSeconds());
    ASSERT_TRUE(test::pumpUntil([&] { return !callback.answers.empty(); }));
    const Answer& a = callback.answers.front();
    EXPECT_EQ(a.code, -3);
    EXPECT_EQ(a.msg, HttpClient::kTimeoutMessage);
    EXPECT_EQ(a.image.result_code, -1);
    EXPECT_EQ(a.image.msg_id, "T-1");
}

// Tries a negative length and one beyond the data, 4 for the three bytes of "abc". Reading four
// bytes would run past the view, so the command reports -4 and sends nothing.
TEST_F(TeamMessagingTest, AnImageWithoutItsBytesIsNotSentAndFailsLater)
{
    const std::string three = "abc";
    for (const int length : { -1, 4 }) {
        SCOPED_TRACE(length);
        callback.answers.clear();
        sendImage(three, "a.jpg", "{}", "N-" + std::to_string(length), length);
        // A caller may thus rely on the operation returning before its callback runs, even when
        // the failure is known at once.
        EXPECT_TRUE(callback.answers.empty()); // never inside the operation
        ASSERT_TRUE(test::pumpUntil([&] { return !callback.answers.empty(); }));
        EXPECT_EQ(callback.answers.front().code, -4);
        EXPECT_EQ(callback.answers.front().image.result_code, -1);
        EXPECT_EQ(callback.answers.front().image.msg_id, "N-" + std::to_string(length));
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
    // Checked after both lengths, so a request sent late by the first one would be noticed as
    // well.
    EXPECT_EQ(server.hits("*", kImagePath), 0);
}

// In the log the token's value becomes "***" and the rest of the body stays as it came, including
// the text in desc. Standard output and error must not show the body at all.
TEST_F(TeamMessagingTest, AnswerBodiesAreLoggedMaskedAndNeverPrinted)
{
    const std::string body = R"({"code":0,"msg":"ok","token":")" + std::string(kToken)
        + R"(","zumet":{"result_code":0,"desc":"张三 13800000012","result":{"event_id":4}}})";
    const std::string masked = R"({"code":0,"msg":"ok","token":"***","zumet":{"result_code":0,)"
                               R"("desc":"张三 13800000012","result":{"event_id":4}}})";
    server.route("POST", kChatPath, Response::json(body));
    server.route("POST", "/group/group_sendnote.json", Response::json(body));
    server.route("POST", kImagePath, Response::json(body));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    callback.answers.clear();
    sendChat("hi");
    module().groupSendNote(&callback, IProjectTeam::sendNoteRequestStruct { "7", "note" });
    sendImage("abc", "a.jpg", "{}", "L");
    // The result is kept and asserted later, so that both captures are ended first even when an
    // answer is missing.
    const bool answered = test::pumpUntil([&] { return callback.answers.size() == 3; });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    const std::string log = logText();
    // The two expected lines differ by one space before "pbyHttpBody", and both forms must be
    // present.
    for (const std::string& line : { "\r\npbyHttpBody:" + masked + "\r\n", "\r\n pbyHttpBody:" + masked + "\r\n" }) {
        const std::size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        // Walks back to the nearest DEBUG mark and then requires that the first line break after
        // it is the one that starts this line. With another line in between, the header found
        // would belong to that one.
        const std::size_t header = log.rfind("[DEBUG:]", at);
        ASSERT_NE(header, std::string::npos);
        EXPECT_EQ(log.find("\r\n", header), at); // the line's own DEBUG header
    }
    EXPECT_NE(log.find("\r\nurl:" + server.baseUrl() + "message/file.json\r\n"), std::string::npos);
    for (const std::string& output : { out, err })
        EXPECT_EQ(output.find("pbyHttpBody"), std::string::npos) << output;
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
}

// The command registers itself like the others but ends without a request or an answer, so a
// caller must not wait for its callback.
TEST_F(TeamMessagingTest, UpdateDataSendsNothingAndLeavesTheLiveListOnTheNextPass)
{
    callback.answers.clear();
    module().updateData(&callback, IProjectTeam::updateDataRequestStruct {});
    // Still listed right after the call; a single pass of the run loop removes it.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 1u);
    platform::RunLoop::main().poll();
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    // The condition is never met, so this just keeps the loop running for a short while, giving a
    // late answer or request the chance to appear before the checks.
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_TRUE(callback.answers.empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
