// The encrypted envelope and the response cache end to end.

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace commandtest;
using platform::RunLoop;
using testserver::Response;

// Each test here needs the test server's public key in the user defaults under "rsakey" before a
// request goes out, since the server can only open an envelope that was sealed with its own key.
class EnvelopeTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        platform::UserDefaults::standard().setObjectForKey(server.publicKeyBase64(), "rsakey");
    }

    // The parameters are given as b, then a, so the form text "a=1&b=2&" expected by the tests
    // also shows that the sealed form follows key order and not the order written here.
    TestRequest enveloped(HttpClient::HttpMethodType method = HttpClient::POST) const
    {
        return { .shape = TestRequest::Shape::Map, .path = "org/detail.json", .method = method,
                 .parameters = { { "b", "2" }, { "a", "1" } }, .encrypt = true };
    }
};

TEST_F(EnvelopeTest, ServerOpensTheFormAndItsSealedAnswerArrivesPlain)
{
    // The non-ASCII message checks that UTF-8 text comes through sealing and opening unchanged.
    server.route("POST", "/org/detail.json", Response::json(R"({"code":0,"msg":"密封"})").inEnvelope());
    sendTestRequest(&callback, enveloped());
    ASSERT_TRUE(waitForAnswers(1));

    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("Content-Security"), "1");
    // On the wire the form is replaced by two fields, rkey first and then body. The readable
    // parameters can be checked only through request->envelope, which holds what the server got
    // after opening them.
    EXPECT_TRUE(request->body.starts_with("rkey=")) << request->body;
    EXPECT_NE(request->body.find("&body="), std::string::npos);
    ASSERT_TRUE(request->envelope) << request->envelopeError;
    EXPECT_EQ(request->envelope->formText, "a=1&b=2&");

    EXPECT_EQ(callback.answers[0].code, 0);
    EXPECT_EQ(callback.answers[0].message, "密封");
}

TEST_F(EnvelopeTest, GetCarriesTheEnvelopeInTheQuery)
{
    server.route("GET", "/org/detail.json", Response::json(R"({"code":0,"msg":"q"})").inEnvelope());
    sendTestRequest(&callback, enveloped(HttpClient::GET));
    ASSERT_TRUE(waitForAnswers(1));
    const auto request = server.lastRequest();
    // The failure text is built from the request too, so it has to test for a missing request
    // before reading envelopeError.
    ASSERT_TRUE(request && request->envelope) << (request ? request->envelopeError : "no request");
    EXPECT_TRUE(request->queryValue("rkey"));
    EXPECT_EQ(request->envelope->formText, "a=1&b=2&");
    EXPECT_EQ(callback.answers[0].message, "q");
}

TEST_F(EnvelopeTest, PlainAnswerPassesAndAnUnreadableOneArrivesAsReceived)
{
    // Scripted answers are used up in order: the first request gets the plain JSON, the second
    // gets text that is neither JSON nor an envelope that can be opened.
    server.script("POST", "/org/detail.json",
                  { Response::json(R"({"code":0,"msg":"plain"})"), Response::text("bm90IHNlYWxlZA==") });
    sendTestRequest(&callback, enveloped());
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(callback.answers[0].message, "plain");

    testing::internal::CaptureStdout();
    sendTestRequest(&callback, enveloped());
    // The result is kept and checked only after the capture has ended, because a failed ASSERT
    // leaves the test at once and would leave stdout captured. The count is the total so far, so 2
    // means one more answer than before.
    const bool answered = waitForAnswers(2);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    EXPECT_EQ(callback.answers[1].code, -1);
    EXPECT_NE(output.find(">>>>>>>>>Decrypt falied."), std::string::npos);
}

class CacheTest : public CommandTest {
protected:
    TestRequest cached(bool cacheEveryAnswer = false) const
    {
        return { .shape = TestRequest::Shape::Map, .path = "org/person.json",
                 .parameters = { { "token", "T" }, { "id", "7" } }, .cache = true,
                 .cacheEveryAnswer = cacheEveryAnswer };
    }
    // Must match the key the client builds itself: the full address, "_post_", then the raw
    // parameters in key order. The token is listed first in the request, yet id=7 comes first
    // here.
    std::string key() const { return server.baseUrl() + "org/person.json_post_id=7&token=T&"; }

    int hits() const { return server.hits("POST", "/org/person.json"); }
};

TEST_F(CacheTest, RepeatedRequestIsAnsweredInsideTheCallWithoutTheServer)
{
    server.route("POST", "/org/person.json", Response::json(R"({"code":0,"msg":"fresh"})"));
    sendTestRequest(&callback, cached());
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(hits(), 1);
    EXPECT_TRUE(callback.answers[0].fromNetwork);

    std::string body;
    // Starts as true, so the false expected below can only have been written by the lookup.
    bool stale = true;
    ASSERT_TRUE(MCC_getMsgFromCache(key(), body, MCC_getTimeNow_timespan(), stale));
    EXPECT_FALSE(stale);
    EXPECT_EQ(body, R"({"code":0,"msg":"fresh"})");

    sendTestRequest(&callback, cached());
    // There is no wait before this check, so a second answer already present proves that it was
    // delivered while the request was being sent.
    ASSERT_EQ(callback.answers.size(), 2u); // before the module operation returned
    EXPECT_FALSE(callback.answers[1].fromNetwork);
    EXPECT_EQ(callback.answers[1].message, "fresh");
    // Two commands have run, one answered by the network and one inside its own start. Both must
    // be deleted and neither may stay listed.
    EXPECT_EQ(TestCommand::destroyed, 2);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    // Lets pending loop work run first, so a request sent in the background would show up in the
    // hit count.
    drain();
    EXPECT_EQ(hits(), 1);

    // Past its use lifetime the server is asked again.
    RunLoop::main().advance(3601);
    sendTestRequest(&callback, cached());
    ASSERT_TRUE(waitForAnswers(3));
    EXPECT_EQ(hits(), 2);
}

TEST_F(CacheTest, ErrorAnswersAreNeverCached)
{
    // The first body claims code 0 but comes with status 404. The callback must see -2, which
    // shows that the body was replaced by the client's own error answer.
    server.script("POST", "/org/person.json",
                  { Response::json(R"({"code":0,"msg":"server body"})", 404), Response::json(R"({"code":0})") });
    // The command offers even the synthetic answer to the cache.
    sendTestRequest(&callback, cached(true));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(callback.answers[0].code, -2);
    std::string body;
    bool stale = true;
    EXPECT_FALSE(MCC_getMsgFromCache(key(), body, MCC_getTimeNow_timespan(), stale));

    sendTestRequest(&callback, cached(true));
    // Still one answer right after sending, so the second request was not served from the cache
    // and has to wait for the server.
    EXPECT_EQ(callback.answers.size(), 1u);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(callback.answers[1].code, 0);
    EXPECT_EQ(hits(), 2);
}

TEST_F(CacheTest, OnlyAnswersBelow40000BytesAreStored)
{
    // Builds a valid answer of exactly the given size. The head is 17 bytes and the tail 2, so
    // 39999 gives 39980 fill bytes. A size below 19 would make the unsigned subtraction wrap.
    auto answerOf = [](std::size_t size) {
        const std::string head = R"({"code":0,"msg":")";
        return head + std::string(size - head.size() - 2, 'x') + "\"}";
    };
    for (std::size_t size : { std::size_t { 39999 }, std::size_t { 40000 } }) {
        SCOPED_TRACE(size);
        MCC_close();
        // A fresh callback lets waitForAnswers(1) count this round alone, and the path made from
        // the size gives each round its own cache key.
        callback = TestCallback {};
        const std::string path = "org/size" + std::to_string(size) + ".json";
        server.route("POST", "/" + path, Response::json(answerOf(size)));
        TestRequest request = cached();
        request.path = path;
        sendTestRequest(&callback, request);
        ASSERT_TRUE(waitForAnswers(1));
        std::string body;
        bool stale = true;
        // The limit itself is excluded: 39999 bytes are found again, 40000 are not.
        EXPECT_EQ(MCC_getMsgFromCache(server.baseUrl() + path + "_post_id=7&token=T&", body,
                                      MCC_getTimeNow_timespan(), stale),
                  size < 40000);
    }
}

} // namespace
