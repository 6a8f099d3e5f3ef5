/*
 * Checks that tokens, passwords and keys are masked before text reaches the log or the console.
 * One test compares maskSecrets with expected texts; the other sends real requests, two that are
 * answered and one that cannot connect, and searches both captured output streams and the log file
 * for the token. It also shows that the search means something: the server must have received the
 * token, and the log must hold its masked form.
 */
#include "logic/command/LogMask.h"

#include "CommandTestSupport.h"
#include "platform/security/Keychain.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

using namespace commandtest;
using testserver::Response;

TEST(LogMaskTest, TokenValuesAreMaskedInFormsQueriesAndJson)
{
    // Each pair is an input and its expected output. A string cut off before its closing quote is
    // masked up to its end, a bare number or true becomes *** without quotes, and an object value
    // stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        { "http://h/p?token=abc&x=1", "http://h/p?token=***&x=1" },
        { "imei=1&token=abc", "imei=1&token=***" },
        { "push_token=abc&accessToken=def", "push_token=***&accessToken=***" },
        { R"({"code":0,"token":"abc","x":"token"})", R"({"code":0,"token":"***","x":"token"})" },
        { R"({ "Token" : "a\"b" , "y" : 1 })", R"({ "Token" : "***" , "y" : 1 })" },
        { R"({"token":"abc)", R"({"token":"***)" },
        { "tokens=abc&notoken", "tokens=abc&notoken" },
        { "user_name=li&user_password=pw1&itoken=t", "user_name=li&user_password=***&itoken=***" },
        { "oldpsw=a&newpsw=b&active_pass=c&rkey=d&body=e", "oldpsw=***&newpsw=***&active_pass=***&rkey=***&body=e" },
        { R"({"kPass":"pw","token":123456,"key": -7.5e3 ,"n":1})", R"({"kPass":"***","token":***,"key": *** ,"n":1})" },
        { R"({"token":true}, ["password", 12])", R"({"token":***}, ["password", 12])" },
        { R"({"token":{"a":1}})", R"({"token":{"a":1}})" },
        { "", "" },
    };
    for (auto [text, masked] : cases)
        EXPECT_EQ(logic::maskSecrets(text), masked) << text;
}

class SecretsTest : public CommandTest {};

TEST_F(SecretsTest, NoOutputLineCarriesTheToken)
{
    const std::string token = "tok-SECRET-4711";
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", token));
    server.route("*", "/account/verify_token.json",
                 Response::json(R"({"code":0,"msg":"ok","zumet":{"token":")" + token + R"("}})"));
    server.route("*", "/account/detail.json", Response::json(R"({"token":")" + token + R"(","code":0})"));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    sendTestRequest(&callback, { .path = "account/verify_token.json?token=" + getToken(),
                                 .parameters = { { "token", getToken() } } });
    sendTestRequest(&callback, { .shape = TestRequest::Shape::Map, .path = "account/detail.json",
                                 .method = HttpClient::GET, .parameters = { { "token", getToken() } } });
    const bool answered = waitForAnswers(2);
    // The third request goes to a refusing port, which brings in the output of the failure path.
    // The callback thus gets three answers while the server sees two requests.
    useAddress(addressOn(refusedPort()));
    sendTestRequest(&callback, { .shape = TestRequest::Shape::Map, .path = "account/detail.json",
                                 .method = HttpClient::GET, .parameters = { { "token", getToken() } } });
    const bool failed = waitForAnswers(3);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Checked only after both captures have ended, because a fatal assertion leaves the test at
    // once.
    ASSERT_TRUE(answered && failed);
    EXPECT_EQ(callback.answers[2].code, -4);

    // The requests did carry it.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].queryValue("token"), token);

    const std::string log = test::logFileText(getDocumentDir());
    for (const std::string* output : { &out, &err }) {
        EXPECT_EQ(output->find(token), std::string::npos) << *output;
    }
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    // Without this line, a log that recorded no request at all would pass the search above.
    EXPECT_NE(log.find("token=***"), std::string::npos) << log;
    EXPECT_NE(err.find("Connection failed!"), std::string::npos) << err;
}

} // namespace
