/*
 * Checks the two requests concerned with addresses and keys: the route lookup for an enterprise
 * name, and the fetch of the public key from its stored address. Both follow the same path, a call
 * on the account service, a wait for the callback, then a look at the recorded request and record.
 * Failing or incomplete answers are tested for the record they leave and, for the route, for what
 * reaches the log.
 */
#include "AccountTestSupport.h"

namespace {

using namespace accounttest;
using testserver::Response;

class RouteTest : public AccountTest {
protected:
    // Copies the name unencoded into the request; the encoding seen on the wire is left to the
    // service.
    const ICommand* sendRoute(const std::string& domain)
    {
        IAccount::RouteRequestStruct request {};
        IAccount::fillText(request.domain, domain);
        return account().route(&callback, request);
    }
};

TEST_F(RouteTest, AsksTheBaseAddressForTheEnterpriseAndReadsTheAddresses)
{
    // The & would end the parameter if sent raw. Encoded once, " & " becomes %20%26%20; encoded
    // twice, each % would itself turn into %25.
    sendRoute("acme & co");
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.msg, "ok");

    const auto request = server.lastRequestTo("/app/route.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    // The name is percent-encoded once; no token, no device parameters.
    EXPECT_EQ(request->query, "domain=acme%20%26%20co");
    EXPECT_EQ(request->queryValue("domain"), "acme & co");
    EXPECT_TRUE(request->body.empty());

    ASSERT_EQ(callback.routes.size(), 1u);
    const auto& r = callback.routes[0];
    EXPECT_EQ(r.result_code, 0);
    EXPECT_EQ(r.desc, "found");
    EXPECT_EQ(r.address, "https://ent.example.test/api");
    EXPECT_EQ(r.alive_address, "127.0.0.1:5222");
    EXPECT_EQ(r.public_key, "https://ent.example.test/key");
    EXPECT_EQ(r.org_name, "示例企业");
}

TEST_F(RouteTest, AResultThatIsNoObjectLeavesTheAddressesEmpty)
{
    // A text, null and an array. Even a text that looks like an address is not taken as one.
    for (const char* result : { R"("https://ent.example.test")", "null", "[1,2]" }) {
        SCOPED_TRACE(result);
        callback = RecordingCallback {};
        server.answer("/app/route.json",
                      Response::json(std::string(R"({"code":0,"msg":"ok","zumet":{"result_code":7,"desc":"odd",)") +
                                     R"("result":)" + result + "}}"));
        sendRoute("acme");
        ASSERT_TRUE(waitForAnswers(1));
        ASSERT_EQ(callback.routes.size(), 1u);
        const auto& r = callback.routes[0];
        EXPECT_EQ(callback.answers[0].code, 0);
        // The code and description sit beside "result", so they are read although it is unusable.
        EXPECT_EQ(r.result_code, 7);
        EXPECT_EQ(r.desc, "odd");
        EXPECT_EQ(r.address, "");
        EXPECT_EQ(r.alive_address, "");
        EXPECT_EQ(r.public_key, "");
        EXPECT_EQ(r.org_name, "");
    }
}

TEST_F(RouteTest, AnAnswerThatIsNotJsonIsLoggedWholeAtError)
{
    // An unusual text, so that finding it in the log points to this answer.
    const std::string body = "Gateway says: upstream-unavailable-4711";
    server.answer("/app/route.json", Response::text(body));
    sendRoute("acme");
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, -1);
    EXPECT_EQ(a.msg, "数据错误,请重试");
    EXPECT_TRUE(a.pristine);

    const std::string log = readLog();
    const auto error = log.find("[ERROR:]");
    ASSERT_NE(error, std::string::npos) << log;
    // The search begins at the first error tag, so the body must appear after it and in one piece.
    EXPECT_NE(log.find(body, error), std::string::npos) << log;
}

class PublicKeyTest : public AccountTest {};

TEST_F(PublicKeyTest, FetchesExactlyTheStoredAddressAndReadsTheKey)
{
    account().getPublicKey(&callback);
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, 0);

    const auto requests = server.http().requests();
    // The count of one shows that the key is fetched directly, with no route lookup or other
    // request before it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, AccountServer::kPublicKeyPath);

    ASSERT_EQ(callback.keys.size(), 1u);
    EXPECT_EQ(callback.keys[0].type, "RSA");
    EXPECT_EQ(callback.keys[0].format, "X.509");
    EXPECT_EQ(callback.keys[0].key_str, "MIGfMA0GCSq");
}

TEST_F(PublicKeyTest, CodeZeroWithoutPayloadGivesAnEmptyRecord)
{
    // The answer has no "zumet" member at all.
    server.answer(AccountServer::kPublicKeyPath, Response::json(R"({"code":0,"msg":"nothing"})"));
    account().getPublicKey(&callback);
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.msg, "nothing");
    // The outer code 0 still reports success, so a caller has to look at the record to notice that
    // no key came.
    EXPECT_TRUE(a.pristine) << a.record;
}

} // namespace
