/*
 * Sends sign-ins through the account service to the loopback server and checks both directions:
 * what the server finds inside the envelope, and what record the callback gets back. A test calls
 * signIn(), pumps the run loop until the callback has counted the answer, and only then looks at
 * the request or the record. Tests that loop replace the callback and the server's answer before
 * each round, so the counts and index 0 belong to that round alone. The last test searches the
 * standard streams and the log for secrets.
 */
#include "AccountTestSupport.h"

#include "platform/core/RunLoop.h"

namespace {

using namespace accounttest;
using testserver::Response;

class CredentialsTest : public AccountTest {
protected:
    // Mixes characters that have a meaning in a form body (&, +, =, %) with a space and non-ASCII
    // text, so a missing or doubled encoding step would change what the server reads back. The
    // last test searches for its beginning literally; keep the two in step.
    static constexpr const char* kPassword = "p&ss+w=rd 密码%";

    // The result arrives through the callback, so callers wait with waitForAnswers() before
    // reading anything. The returned pointer is there to be compared with the one the callback
    // records.
    const ICommand* signIn()
    {
        IAccount::VerifyCredentialsRequestStruct request {};
        IAccount::fillText(request.user_name, "alice smith");
        IAccount::fillText(request.user_password, kPassword);
        IAccount::fillText(request.domain, "示例企业");
        IAccount::fillText(request.itoken, "apns-0123");
        return account().verifyCredentials(&callback, request);
    }
};

TEST_F(CredentialsTest, TheServerOpensTheEnvelopeToTheForm)
{
    signIn();
    ASSERT_TRUE(waitForAnswers(1));
    const auto request = server.lastRequestTo("/account/verify_credentials.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_TRUE(request->query.empty());
    EXPECT_EQ(request->header("Content-Security"), "1");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(request->envelope) << request->envelopeError;
    // Only the envelope is on the wire.
    EXPECT_EQ(request->body.find("user_password"), std::string::npos);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(request->body.rfind("rkey=", 0), 0u);

    const testserver::Pairs expected = {
        { "user_name", "alice smith" }, { "user_password", kPassword }, { "imei", getDeviceUID() },
        { "domain", "示例企业" },       { "app_type", "ios" },          { "itoken", "apns-0123" },
    };
    EXPECT_EQ(request->envelope->form, expected);
    EXPECT_EQ(request->envelope->formText.find(' '), std::string::npos) << "values are percent-encoded";
}

TEST_F(CredentialsTest, PlainAndEnvelopedAnswersFillTheRecord)
{
    for (const bool enveloped : { false, true }) {
        SCOPED_TRACE(enveloped ? "enveloped" : "plain");
        // Assigning in place keeps the address handed to the service and drops the earlier answer;
        // otherwise the second round's wait would be met by the first round's answer.
        callback = RecordingCallback {};
        Response answer = Response::json(AccountServer::credentialsAnswer());
        if (enveloped)
            answer.inEnvelope();
        server.answer("/account/verify_credentials.json", answer);
        const ICommand* command = signIn();
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(callback.answers[0].code, 0);
        EXPECT_EQ(callback.answers[0].command, command);
        ASSERT_EQ(callback.credentials.size(), 1u);
        const auto& r = callback.credentials[0];
        EXPECT_EQ(r.result_code, 0);
        EXPECT_EQ(r.uid, "u-42");
        EXPECT_EQ(r.desc, "welcome");
        EXPECT_EQ(r.service, "svc-1");
        EXPECT_EQ(r.token, "Sess-Tok-5150");
        EXPECT_EQ(r.remain_time, "7200");
    }
}

TEST_F(CredentialsTest, PayloadVariants)
{
    struct Case {
        const char* name;
        const char* zumet;
        int resultCode;
        const char* uid;
        const char* token;
    };
    // Each payload becomes "zumet" of an outer answer with code 0, so 3000 shows up in the record
    // while the callback's code stays 0. With no "result" the uid "outer" is kept; a "result" that
    // lacks a uid gives an empty one, even though the payload has "outer".
    const Case cases[] = {
        { "invalid account", R"({"result_code":3000,"desc":"无效帐号"})", 3000, "", "" },
        { "no result keeps the payload uid", R"({"result_code":0,"uid":"outer"})", 0, "outer", "" },
        { "result without uid empties it", R"({"result_code":0,"uid":"outer","result":{"token":"t1"}})", 0, "", "t1" },
        { "result code as text", R"({"result_code":"0","result":{"uid":"u"}})", 0, "u", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        callback = RecordingCallback {};
        server.answer("/account/verify_credentials.json",
                      Response::json(std::string(R"({"code":0,"msg":"ok","zumet":)") + c.zumet + "}"));
        signIn();
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(callback.answers[0].code, 0);
        ASSERT_EQ(callback.credentials.size(), 1u);
        EXPECT_EQ(callback.credentials[0].result_code, c.resultCode);
        EXPECT_EQ(callback.credentials[0].uid, c.uid);
        EXPECT_EQ(callback.credentials[0].token, c.token);
    }
}

TEST_F(CredentialsTest, AnEmptyOrUnreadableAnswerIsMinusOne)
{
    for (const char* body : { "", "garbage!" }) {
        SCOPED_TRACE(body);
        callback = RecordingCallback {};
        server.answer("/account/verify_credentials.json", Response::text(body));
        signIn();
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(callback.answers[0].code, -1);
        EXPECT_EQ(callback.answers[0].msg, "数据错误,请求失败");
        // A pristine record equals a new one, so the -2 below is the value a record starts with.
        EXPECT_TRUE(callback.answers[0].pristine);
        EXPECT_EQ(callback.credentials[0].result_code, -2);
    }
}

TEST_F(CredentialsTest, NoOutputCarriesThePasswordOrTheToken)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    signIn();
    const bool answered = waitForAnswers(1);
    server.answer("/account/verify_credentials.json", Response::text("not json at all"));
    signIn();
    // The callback is not replaced in this test, so the count runs on and the failed sign-in is
    // answer two.
    const bool failed = waitForAnswers(2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Checked after both captures have ended, because a failing ASSERT leaves the test at once and
    // would leave the streams captured.
    ASSERT_TRUE(answered && failed);
    // Proves that the token really arrived; without that, its absence from the output would mean
    // nothing.
    ASSERT_EQ(callback.credentials[0].token, "Sess-Tok-5150");

    const std::string log = readLog();
    EXPECT_NE(log.find("verify_credentials.json"), std::string::npos) << log;
    EXPECT_NE(log.find("create_user:"), std::string::npos) << log;
    for (const std::string* output : { &out, &err, &log }) {
        EXPECT_EQ(output->find("Sess-Tok-5150"), std::string::npos) << *output;
        EXPECT_EQ(output->find("p&ss+w=rd"), std::string::npos) << *output;
        // An & in a form value is written %26, so this finds the password in its encoded form.
        EXPECT_EQ(output->find("p%26ss"), std::string::npos) << *output;
        EXPECT_EQ(output->find(kToken), std::string::npos) << *output;
    }
}

} // namespace
