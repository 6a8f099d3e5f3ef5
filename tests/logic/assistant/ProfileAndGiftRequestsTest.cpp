// The assistant list, status update, introduction, gift purchase, gift use,
// gift list and emoticon requests: what travels on the wire, what the logs
// hold, and that a malformed answer of any shape gives one callback.

#include "logic/assistant/IAssistant.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "tests/logic/assistant/AssistantTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace assistanttest {
namespace {

using testserver::Response;

constexpr const char* kAssistantListPath = "/account/get_assistant.json";
constexpr const char* kUpdatePath = "/account/update_assistant.json";
constexpr const char* kIntroducePath = "/account/assistant_introduce.json";
constexpr const char* kBuyPath = "/gift/buy.json";
constexpr const char* kUsePath = "/gift/use.json";
constexpr const char* kGiftRestorePath = "/gift/restore.json";
constexpr const char* kPhizReadPath = "/phiz/read.json";

// The tests share one list of operations, everyOperation(), and pair it by position with their own
// tables of paths or expected requests. SetUp() gives the seven paths a plain success, so a test
// needs a route of its own only when the answer matters to it.
class ProfileAndGiftRequestsTest : public AssistantCommandTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the default routes are added on top of it.
        AssistantCommandTest::SetUp();
        // The "*" covers GET and POST alike, since use and gift list are GETs and the other five
        // are POSTs. The body has no payload, which is enough for tests that look at the request
        // only.
        for (const char* path : { kAssistantListPath, kUpdatePath, kIntroducePath, kBuyPath, kUsePath, kGiftRestorePath, kPhizReadPath })
            server.route("*", path, Response::json(R"({"code":0,"msg":"ok"})"));
    }

    // Three of the four parameters are texts, so a swapped pair compiles; the order is gift code,
    // count, assistant id, uuid.
    static IAssistant::GiftRequestStruct gift(std::string code, int num, std::string uaId, std::string uuid)
    {
        IAssistant::GiftRequestStruct request;
        request.gift = std::move(code);
        request.num = num;
        request.ua_id = std::move(uaId);
        request.uuid = std::move(uuid);
        return request;
    }

    // Each operation once, with the requests of the cases below.
    std::vector<std::pair<std::string, std::function<void()>>> everyOperation()
    {
        // The order is a contract. The expected requests are matched to these entries by index,
        // and so is the `paths` list of the malformed-payload test; a new operation goes to the
        // same place in all three. Nothing is sent until an entry is called. The lambdas hold
        // `this` and no local, so they may outlive this call but not the fixture.
        return {
            { "getAssistant", [&] { assistant().getAssistant(&callback); } },
            { "updateAssistant", [&] { assistant().updateAssistant(&callback, { 12, "2" }); } },
            { "assistantIntroduce", [&] { assistant().assistantIntroduce(&callback, { 5 }); } },
            { "giftBuy",
              [&] { assistant().giftBuy(&callback, gift("flower", 3, "101", "2026121610300001")); } },
            { "giftUse",
              [&] { assistant().giftUse(&callback, gift("flower", 1, "101", "7C9E6679-7425-40DE-944B")); } },
            { "giftRestore", [&] { assistant().giftRestore(&callback); } },
            { "getPhiz", [&] { assistant().getPhiz(&callback, "[zhayan]"); } },
        };
    }
};

TEST_F(ProfileAndGiftRequestsTest, EachRequestCarriesTheDeviceIdAndNoToken)
{
    // Read at run time, because the expected bodies and targets are built from it. It has to
    // consist of characters that percent-encoding leaves alone, or the plain concatenation below
    // would not match what is sent.
    const std::string uid = getDeviceUID();
    // The expected texts below hold it as it is.
    ASSERT_EQ(uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
              std::string::npos);
    // `path` finds the recorded request, while `target` is the full request line value with the
    // query. They differ where parameters travel in the URL.
    struct Case {
        const char* method;
        const char* path;
        std::string target;
        std::string body;
        bool form; // with the form header
    };
    // Not all that the caller passes is sent. A purchase has num and buy_uuid but drops the ua_id
    // "101"; a use has ua_id and gift_uuid but drops the num. The emoticon request is a form POST
    // with an empty body: its code goes into the query, where "[" and "]" become %5B and %5D.
    const Case cases[] = {
        { "POST", kAssistantListPath, kAssistantListPath, "imei=" + uid, true },
        { "POST", kUpdatePath, kUpdatePath, "imei=" + uid + "&ua_id=12&status=2", true },
        { "POST", kIntroducePath, kIntroducePath, "imei=" + uid + "&ua_id=5", true },
        { "POST", kBuyPath, kBuyPath, "imei=" + uid + "&gift=flower&num=3&buy_uuid=2026121610300001", true },
        { "GET", kUsePath,
          std::string(kUsePath) + "?imei=" + uid + "&gift=flower&ua_id=101&gift_uuid=7C9E6679-7425-40DE-944B", "",
          false },
        { "GET", kGiftRestorePath, std::string(kGiftRestorePath) + "?imei=" + uid, "", false },
        { "POST", kPhizReadPath, std::string(kPhizReadPath) + "?phiz_code=%5Bzhayan%5D&imei=" + uid, "", true },
    };
    const auto operations = everyOperation();
    // The two lists are paired by index, so a different length has to stop the test before the
    // loop reads past the shorter one.
    ASSERT_EQ(std::size(cases), operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(operations[i].first);
        callback.answers.clear();
        // Without this the count below would be 2 at the second operation and go on rising; it
        // proves that one call sends one request.
        server.clearRecords();
        operations[i].second();
        const auto answer = onlyAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, operations[i].first);
        EXPECT_EQ(answer->code, 0);
        ASSERT_EQ(server.requestCount(), 1u);
        const auto request = server.lastRequestTo(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, c.method);
        EXPECT_EQ(request->target, c.target);
        EXPECT_EQ(request->body, c.body);
        // A missing header counts as 0, so the GETs pass with or without one, and so does the
        // emoticon POST with its empty body.
        EXPECT_EQ(request->header("Content-Length").value_or("0"), std::to_string(c.body.size()));
        if (c.form)
            EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        else
            EXPECT_FALSE(request->header("Content-Type"));
        EXPECT_EQ(request->target.find(kToken), std::string::npos);
        EXPECT_EQ(request->body.find("token"), std::string::npos);
    }
}

TEST_F(ProfileAndGiftRequestsTest, ValuesAreEncodedSoTheyCannotAddParameters)
{
    // The values hold the characters that separate parameters. Sent raw, gift=a&b would split into
    // gift=a and a further parameter b.
    assistant().giftUse(&callback, gift("a&b", 1, "1=2", "x y"));
    ASSERT_TRUE(onlyAnswer());
    const auto request = server.lastRequestTo(kUsePath);
    ASSERT_TRUE(request);
    // The four are imei, gift, ua_id and gift_uuid. A fifth would mean that part of a value had
    // become a parameter.
    EXPECT_EQ(request->queryPairs.size(), 4u);
    EXPECT_EQ(request->queryValue("gift"), "a&b");
    EXPECT_EQ(request->queryValue("ua_id"), "1=2");
    EXPECT_EQ(request->queryValue("gift_uuid"), "x y");
}

TEST_F(ProfileAndGiftRequestsTest, RepeatedPurchaseCarriesTheCallersIdEachTime)
{
    const auto purchase = gift("coffee", 2, "102", "ORDER-20261216-0007");
    assistant().giftBuy(&callback, purchase);
    // Sent without waiting for the first answer, so the second purchase may start while the first
    // is still under way.
    assistant().giftBuy(&callback, purchase);
    // Two answers are due here, so onlyAnswer() does not fit and the test waits for the count
    // itself.
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        // The same request gives the same id twice: the uuid is the caller's, and no new one is
        // made per call.
        EXPECT_EQ(request.formValue("buy_uuid"), "ORDER-20261216-0007");
        EXPECT_FALSE(request.formValue("ua_id"));
    }
}

// Every answer is cut to the payload under test; a wrong type at any level
// gives one callback with code 0 and nothing read.
TEST_F(ProfileAndGiftRequestsTest, MalformedPayloadsGiveOneEmptyAnswer)
{
    struct Case {
        const char* path;
        const char* body;
    };
    // The wrong type moves inwards from row to row: first the payload itself, then the member
    // inside it, then single fields. An object wrapped in an array is not unwrapped. A result_code
    // of "x" has no leading digits and so gives -1, like a missing one, and the four frame entries
    // 1, {"a":"b"}, [] and 2.5 leave no frame.
    const Case cases[] = {
        { kAssistantListPath, R"({"code":0,"assistants":[{"assistant":[{"ua_id":"1"}]}]})" },
        { kAssistantListPath, R"({"code":0,"assistants":"text"})" },
        { kAssistantListPath, R"({"code":0,"assistants":7})" },
        { kAssistantListPath, R"({"code":0,"assistants":null})" },
        { kAssistantListPath, R"({"code":0,"assistants":{"assistant":"text"}})" },
        { kAssistantListPath, R"({"code":0,"assistants":{"assistant":12}})" },
        { kAssistantListPath, R"({"code":0,"assistants":{"assistant":true}})" },
        { kUpdatePath, R"({"code":0,"zumet":[{"result_code":3}]})" },
        { kUpdatePath, R"({"code":0,"zumet":{"result_code":[3],"desc":{"a":1}}})" },
        { kIntroducePath, R"({"code":0,"zumet":"text"})" },
        { kIntroducePath, R"({"code":0,"zumet":{"ua_id":5,"introduce":["x"]}})" },
        { kBuyPath, R"({"code":0,"gift":[{"return_code":3,"mess":"m"}]})" },
        { kBuyPath, R"({"code":0,"gift":{"return_code":{"a":3},"mess":false}})" },
        { kUsePath, R"({"code":0,"gift":"text"})" },
        { kUsePath, R"({"code":0,"gift":{"result_code":null,"desc":1,"gift_uuid":[]}})" },
        { kGiftRestorePath, R"({"code":0,"gifts":[{"gift":[{"name":"n"}]}]})" },
        { kGiftRestorePath, R"({"code":0,"gifts":"text"})" },
        { kGiftRestorePath, R"({"code":0,"gifts":{"gift":3.5}})" },
        { kPhizReadPath, R"({"code":0,"phizs":[{"result_code":3}]})" },
        { kPhizReadPath, R"({"code":0,"phizs":"text"})" },
        { kPhizReadPath, R"({"code":0,"phizs":{"phiz":"text"}})" },
        { kPhizReadPath, R"({"code":0,"phizs":{"phiz":{"gif_images":7,"phiz_code":3}}})" },
        { kPhizReadPath, R"({"code":0,"phizs":{"phiz":{"gif_images":[1,{"a":"b"},[],2.5]}}})" },
        { kPhizReadPath, R"({"code":0,"phizs":{"result_code":"x","phiz":[]}})" },
    };
    const auto operations = everyOperation();
    // Same order as everyOperation(), so that the position of a path is also the position of the
    // operation that calls it.
    const std::vector<std::string> paths { kAssistantListPath, kUpdatePath, kIntroducePath, kBuyPath,
                                           kUsePath, kGiftRestorePath, kPhizReadPath };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        callback.answers.clear();
        // Takes the place of the default success from SetUp() for this path; the other six keep
        // theirs.
        server.route("*", c.path, Response::json(c.body));
        // Compares the contents of the path, not pointers. kBuyPath, for example, is found at 3,
        // and operations[3] is giftBuy. A path that is not in the list would give 7.
        const std::size_t slot = static_cast<std::size_t>(std::find(paths.begin(), paths.end(), c.path) - paths.begin());
        // Stops that 7 from being used as an index into the seven operations.
        ASSERT_LT(slot, operations.size());
        operations[slot].second();
        const auto a = onlyAnswer();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, 0);
        // The checks from here on cover the records of the other operations as well, so an answer
        // that filled the wrong record would show up too.
        EXPECT_TRUE(a->assistants.empty());
        EXPECT_EQ(a->update.result_code, -1); // nothing said it succeeded
        EXPECT_EQ(a->update.desc, "");
        EXPECT_EQ(a->introduction.ua_id, "");
        EXPECT_EQ(a->introduction.introduce, "");
        EXPECT_EQ(a->gift.result_code, -1); // nothing said it succeeded
        EXPECT_EQ(a->gift.desc, "");
        EXPECT_EQ(a->gift.gift_uuid, "");
        EXPECT_TRUE(a->gifts.empty());
        EXPECT_EQ(a->phiz.result_code, -1); // nothing said it succeeded
        EXPECT_EQ(a->phiz.desc, "");
        EXPECT_EQ(a->phiz.phiz_code, "");
        EXPECT_TRUE(a->phiz.gif_images.empty());
        // A payload that cannot be read must not leave its command behind in the manager once the
        // callback has run.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
}

TEST_F(ProfileAndGiftRequestsTest, FailuresGiveTheirCodeAndAnEmptyRecord)
{
    struct Case {
        const char* name;
        Response response;
        int code;
    };
    // The refused body holds a payload for all seven operations, so whichever is called has
    // something it could wrongly pass on. Its code "2" must win over that payload. Text that is no
    // JSON gives -1, and a 404 gives -2 although its body "{}" is valid JSON.
    const Case cases[] = {
        { "refused", Response::json(R"({"code":"2","msg":"无权限","assistants":{"assistant":[{"ua_id":"1"}]},
              "zumet":{"result_code":1,"desc":"d","ua_id":"1"},"gift":{"return_code":1,"result_code":1,"mess":"m"},
              "gifts":{"gift":[{"name":"n"}]},"phizs":{"result_code":1,"phiz":{"phiz_code":"[x]"}}})"),
          2 },
        { "not json", Response::text("<html>busy</html>"), -1 },
        { "not found", Response::json("{}", 404), -2 },
    };
    const auto operations = everyOperation();
    for (const Case& c : cases) {
        // Three failures times seven operations make 21 rounds, hence the trace with both names.
        // The answers are cleared in each round because the callback is shared.
        for (const auto& [name, send] : operations) {
            SCOPED_TRACE(std::string(c.name) + " " + name);
            callback.answers.clear();
            for (const char* path :
                 { kAssistantListPath, kUpdatePath, kIntroducePath, kBuyPath, kUsePath, kGiftRestorePath, kPhizReadPath })
                server.route("*", path, c.response);
            send();
            const auto a = onlyAnswer();
            ASSERT_TRUE(a);
            EXPECT_EQ(a->operation, name);
            EXPECT_EQ(a->code, c.code);
            // The failure has to bring a message even where the server sent none, as with the HTML
            // page and the bare "{}".
            EXPECT_FALSE(a->msg.empty());
            EXPECT_TRUE(a->assistants.empty());
            EXPECT_EQ(a->update.desc, "");
            EXPECT_EQ(a->introduction.ua_id, "");
            EXPECT_EQ(a->gift.result_code, -1);
            EXPECT_TRUE(a->gifts.empty());
            EXPECT_EQ(a->phiz.phiz_code, "");
        }
    }
}

TEST_F(ProfileAndGiftRequestsTest, WholeBodiesGoToTheLogFileOnlyWithTheTokenMasked)
{
    const std::string token = "tok-SECRET-2718";
    // Set before the first request. The first answer repeats the same token, so it would appear in
    // the logged body if it were not masked there.
    setSecret("kToken", token);
    server.route("POST", kAssistantListPath,
                 Response::json(R"({"code":0,"msg":"ok","access_token":")" + token
                                + R"(","assistants":{"assistant":[{"ua_id":"101","name":"小薇","bwh":"86-62-88"}]}})"));
    server.route("POST", kUpdatePath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0}})"));
    // The capture starts before the first request and ends after the second answer, so the output
    // of both exchanges falls inside it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    assistant().getAssistant(&callback);
    // The outcome is only noted here. A fatal check at this point would leave the test with both
    // streams still captured; it waits until they are released.
    const bool listed = test::pumpUntil([&] { return callback.answers.size() >= 1; });
    assistant().updateAssistant(&callback, { 101, "2" });
    const bool updated = test::pumpUntil([&] { return callback.answers.size() >= 2; });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(listed && updated);
    ASSERT_EQ(callback.answers[0].assistants.size(), 1u);

    const std::string log = test::logFileText(getDocumentDir());
    // Three things are checked together: the answer's body is in the log, the token's value is
    // replaced by *** while its key stays, and the rest of the body, such as 86-62-88, is kept
    // unmasked.
    EXPECT_NE(log.find("pbyHttpBody:{"), std::string::npos) << log;
    EXPECT_NE(log.find("\"access_token\":\"***\""), std::string::npos) << log;
    EXPECT_NE(log.find("86-62-88"), std::string::npos) << log;
    // The leading \r\n means that the request body starts a line of its own in the log.
    EXPECT_NE(log.find("\r\ncharBody:imei=" + getDeviceUID() + "&ua_id=101&status=2"), std::string::npos) << log;
    // The real token may appear in none of the three outputs, not even in the log file that holds
    // the whole bodies.
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(token), std::string::npos) << output;
    // Neither body reaches standard output: no body line, no profile text.
    for (const char* text : { "pbyHttpBody", "charBody", "86-62-88", "小薇", "status=2" })
        EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
}

} // namespace
} // namespace assistanttest
