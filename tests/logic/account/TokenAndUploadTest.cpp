/*
 * Runs two account operations, the token check and the push token upload, and looks at both ends
 * of each: the request the test server recorded and the answer the callback kept. A test starts
 * the operation, waits for the answer and only then reads the server's record, because nothing has
 * to have arrived before that. Answers come in two layers, an outer code and a result_code inside
 * the payload, and the tests check them apart.
 */
#include "AccountTestSupport.h"

namespace {

using namespace accounttest;
using testserver::Response;

class TokenCheckTest : public AccountTest {};

TEST_F(TokenCheckTest, PostsAnEmptyBodyWithTheTokenInTheQuery)
{
    account().verifyToken(&callback);
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, 0);
    const auto request = server.lastRequestTo("/account/verify_token.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->query, std::string("token=") + kToken);
    EXPECT_TRUE(request->body.empty());
    ASSERT_EQ(callback.tokens.size(), 1u);
    EXPECT_EQ(callback.tokens[0].result_code, 0);
    EXPECT_EQ(callback.tokens[0].desc, "valid");
}

TEST_F(TokenCheckTest, WithoutAStoredTokenTheQueryEndsInTokenEquals)
{
    // The parameter keeps its name with nothing after the equals sign; it is not dropped from the
    // query.
    ASSERT_TRUE(platform::Keychain::shared().remove("kToken"));
    account().verifyToken(&callback);
    ASSERT_TRUE(waitForAnswers(1));
    const auto request = server.lastRequestTo("/account/verify_token.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, "/account/verify_token.json?token=");
}

// The outer code says the exchange worked, so it stays 0 here; the expired sign-in shows only in
// the payload's result_code 2.
TEST_F(TokenCheckTest, AnExpiredSignInIsCodeZeroWithResultCodeTwo)
{
    server.answer("/account/verify_token.json",
                  Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":2,"desc":"expired"}})"));
    account().verifyToken(&callback);
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, 0);
    ASSERT_EQ(callback.tokens.size(), 1u);
    EXPECT_EQ(callback.tokens[0].result_code, 2);
    EXPECT_EQ(callback.tokens[0].desc, "expired");
}

class UploadTest : public AccountTest {
protected:
    void upload(const std::string& pt)
    {
        IAccount::UpPtRequestStruct request {};
        IAccount::fillText(request.pt, pt);
        account().upPUSH_Token(&callback, request);
    }
};

TEST_F(UploadTest, PostsTheFormToTheUploadPath)
{
    const struct {
        std::string pt;
        // Percent-encoded form as sent: "<" gives %3C, the space %20 rather than "+", and ">"
        // gives %3E.
        std::string encoded;
    } cases[] = { { "a1b2c3", "a1b2c3" }, { "", "" }, { "<4f2a 9c>", "%3C4f2a%209c%3E" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pt);
        // Without a fresh callback the previous round's answer would already satisfy
        // waitForAnswers(1).
        callback = RecordingCallback {};
        upload(c.pt);
        ASSERT_TRUE(waitForAnswers(1));
        const auto request = server.lastRequestTo("/push/up_pt.json");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->target, "/push/up_pt.json");
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request->body, "imei=" + getDeviceUID() + "&pt=" + c.encoded + "&app=cios");
        ASSERT_EQ(callback.uploads.size(), 1u);
        EXPECT_EQ(callback.uploads[0].result_code, 0);
        EXPECT_EQ(callback.uploads[0].desc, "stored");
    }
}

TEST_F(UploadTest, ADescriptionNamedDescIsNotRead)
{
    server.answer("/push/up_pt.json",
                  Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":5,"desc":"wrong name"}})"));
    upload("x");
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, 0);
    ASSERT_EQ(callback.uploads.size(), 1u);
    EXPECT_EQ(callback.uploads[0].result_code, 5);
    // The payload was read, as the 5 shows, yet its "desc" member leaves the record's desc empty.
    EXPECT_EQ(callback.uploads[0].desc, "");
}

} // namespace
