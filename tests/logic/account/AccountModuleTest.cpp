/*
 * Checks what the account operations have in common: one request and one answer per call, the
 * right code and message on failure, and no command left behind in ManagerModule. allOperations()
 * describes the calls as table rows, so the success and failure tests can run the same steps over
 * each of them. A test keeps the ICommand pointer a call returns, waits for the answer, and
 * compares it with the pointer the callback recorded. The remaining tests cover repeated calls,
 * the lifetime of the caller's record and the cutting of long texts.
 */
#include "AccountTestSupport.h"

#include "logic/account/AccountModule.h"
#include "tests/logic/command/CommandTestSupport.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace accounttest;
using testserver::Response;

// One operation of the service, as the failure table drives it.
struct Operation {
    // Compared with the operation name the callback records, so it must match that text exactly.
    const char* callbackName;
    const char* path;
    const char* method;
    // The returned pointer serves only as an identity. The command is deleted after its callback,
    // so once the answer is in, the pointer may be compared but not followed.
    std::function<ICommand*(IAccount&, IAccountCallback*)> send;
};

std::vector<Operation> allOperations()
{
    return {
        { "verifyCredentialsCallback", "/account/verify_credentials.json", "POST",
          [](IAccount& a, IAccountCallback* c) {
              IAccount::VerifyCredentialsRequestStruct r {};
              IAccount::fillText(r.user_name, "alice");
              IAccount::fillText(r.user_password, "pw");
              return a.verifyCredentials(c, r);
          } },
        { "getPersonDetailCallback", "/account/detail.json", "GET",
          [](IAccount& a, IAccountCallback* c) { return a.getPersonDetail(c); } },
        { "policyCallback", "/account/policy.json", "GET",
          [](IAccount& a, IAccountCallback* c) { return a.getPolicy(c); } },
        { "verifyTokenCallback", "/account/verify_token.json", "POST",
          [](IAccount& a, IAccountCallback* c) { return a.verifyToken(c); } },
        { "updateUserPswCallback", "/account/update_userpsw.json", "POST",
          [](IAccount& a, IAccountCallback* c) {
              // A zeroed record is enough here: the call is sent with empty fields and still
              // answered.
              IAccount::UpdateUserPswRequestStruct r {};
              return a.updateUserPsw(c, r);
          } },
        { "updateUserStatusCallback", "/account/update_userstatus.json", "POST",
          [](IAccount& a, IAccountCallback* c) {
              IAccount::UpdateUserStatusRequestStruct r {};
              return a.updateUserStatus(c, r);
          } },
        { "forgetPwdCallback", "/account/getadmininfo.json", "POST",
          [](IAccount& a, IAccountCallback* c) {
              IAccount::GetAdminInfoRequestStruct r {};
              return a.forgetPwd(c, r);
          } },
        { "upPtCallback", "/push/up_pt.json", "POST",
          [](IAccount& a, IAccountCallback* c) {
              IAccount::UpPtRequestStruct r {};
              return a.upPUSH_Token(c, r);
          } },
        { "routeCallback", "/app/route.json", "GET",
          [](IAccount& a, IAccountCallback* c) {
              IAccount::RouteRequestStruct r {};
              IAccount::fillText(r.domain, "acme");
              return a.route(c, r);
          } },
        { "getPublicKeyCallback", AccountServer::kPublicKeyPath, "GET",
          [](IAccount& a, IAccountCallback* c) { return a.getPublicKey(c); } },
    };
}

class AccountModuleTest : public AccountTest {};

TEST_F(AccountModuleTest, EveryOperationSendsItsRequestAndIsAnsweredOnceByItsOwnCommand)
{
    const auto operations = allOperations();
    // All calls are made before the first wait, so the commands are pending side by side and a
    // mix-up between them would show.
    std::vector<const ICommand*> sent;
    for (const auto& op : operations)
        sent.push_back(op.send(account(), &callback));
    ASSERT_TRUE(waitForAnswers(operations.size()));
    // The condition is never true, so this keeps the loop running for the full 0.05. A second
    // answer to some command would arrive in that time and break the size check below.
    test::pumpUntil([] { return false; }, 0.05);

    ASSERT_EQ(callback.answers.size(), operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(operations[i].callbackName);
        // Answers are found by name, because the order in which they arrive is not fixed.
        const auto it = std::find_if(callback.answers.begin(), callback.answers.end(),
                                     [&](const Answer& a) { return a.operation == operations[i].callbackName; });
        ASSERT_NE(it, callback.answers.end());
        EXPECT_EQ(it->command, sent[i]);
        EXPECT_TRUE(it->commandListed);
        EXPECT_EQ(it->code, 0);
        EXPECT_EQ(it->msg, "ok");
        // The server's default answers carry a payload for each operation, so a record still
        // untouched here would mean that the payload was not read.
        EXPECT_FALSE(it->pristine) << it->record;
        EXPECT_EQ(server.http().hits(operations[i].method, operations[i].path), 1);
    }
    // Each command was deleted after its callback.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

// One way to fail, with the code and message the callback must then see. They come either from the
// client, as with -1 and -2, or straight from the server's answer, as with 1003.
struct FailureCase {
    const char* name;
    Response response;
    int code;
    const char* msg;
};

TEST_F(AccountModuleTest, FailuresReachEveryCallbackWithAnUnfilledRecord)
{
    // The status 500 case has a body that would pass as a success, so the status must decide
    // before the body counts. The server code case brings a full payload that must not reach the
    // record. The last case succeeds with code 0 but has no payload, so its record stays unfilled
    // too.
    const FailureCase cases[] = {
        { "not JSON", Response::text("<html>busy</html>"), -1, "数据错误,请重试" },
        { "status 500", Response::json(R"({"code":0,"msg":"ok"})", 500), -2, "服务器请求失败" },
        { "server code", Response::json(R"({"code":1003,"msg":"参数错误","zumet":{"result_code":0,
              "desc":"x","uid":"u","result":{"token":"t","address":"a","policy":{}}}})"),
          1003, "参数错误" },
        { "no payload", Response::json(R"({"code":0,"msg":"empty"})"), 0, "empty" },
    };
    for (const auto& failure : cases) {
        for (const auto& op : allOperations()) {
            SCOPED_TRACE(std::string(failure.name) + " / " + op.callbackName);
            // Only the answers are cleared, which makes front() this round's answer. The
            // callback's lists of records go on growing, so they can't be indexed from 0 here.
            callback.answers.clear();
            server.answer(op.path, failure.response);
            const ICommand* command = op.send(account(), &callback);
            ASSERT_TRUE(waitForAnswers(1));
            const Answer& a = callback.answers.front();
            EXPECT_EQ(a.operation, op.callbackName);
            EXPECT_EQ(a.command, command);
            // The credentials request reads unreadable plain text as undecryptable.
            const bool credentialsNotJson =
                failure.code == -1 && std::string(op.callbackName) == "verifyCredentialsCallback";
            EXPECT_EQ(a.code, failure.code);
            EXPECT_EQ(a.msg, credentialsNotJson ? "数据错误,请求失败" : failure.msg);
            EXPECT_TRUE(a.pristine) << a.record;
            // Each round waits for its answer before the next call, so a count above 0 points to
            // the operation named in the trace.
            EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
        }
    }
}

TEST_F(AccountModuleTest, ARefusedConnectionReachesTheCallbackAsMinusFour)
{
    // The address is changed before the call, so that the request goes to a port that refuses
    // connections.
    useAddress(commandtest::addressOn(commandtest::refusedPort()));
    IAccount::RouteRequestStruct request {};
    IAccount::fillText(request.domain, "acme");
    const ICommand* command = account().route(&callback, request);
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.operation, "routeCallback");
    EXPECT_EQ(a.code, -4);
    EXPECT_EQ(a.command, command);
    EXPECT_TRUE(a.pristine);
    ASSERT_EQ(callback.routes.size(), 1u);
    // The -4 belongs to the answer as a whole. The record was never filled, and -2 is the result
    // code an unfilled route record holds.
    EXPECT_EQ(callback.routes[0].result_code, -2);
    // The test server saw nothing, so the -4 was produced on the client's side.
    EXPECT_EQ(server.http().requestCount(), 0u);
}

TEST_F(AccountModuleTest, IdenticalCallsMakeDistinctCommandsAndTwoAnswers)
{
    IAccount::UpPtRequestStruct request {};
    IAccount::fillText(request.pt, "push-1");
    const ICommand* first = account().upPUSH_Token(&callback, request);
    // The second call is made before any waiting, while the first is still pending. Had the first
    // command been deleted already, its address could be used again and the comparison would prove
    // nothing.
    const ICommand* second = account().upPUSH_Token(&callback, request);
    EXPECT_NE(first, second);
    ASSERT_TRUE(waitForAnswers(2));
    std::vector<const ICommand*> answered { callback.answers[0].command, callback.answers[1].command };
    // Either order is accepted, since the two requests may finish in either order; what matters is
    // that each command is answered once.
    EXPECT_TRUE((answered == std::vector<const ICommand*> { first, second }) ||
                (answered == std::vector<const ICommand*> { second, first }));
    EXPECT_EQ(server.http().hits("POST", "/push/up_pt.json"), 2);
}

TEST_F(AccountModuleTest, TheCallersRecordMayDieRightAfterTheCall)
{
    auto request = std::make_unique<IAccount::UpdateUserStatusRequestStruct>();
    std::memset(request.get(), 0, sizeof *request);
    IAccount::fillText(request->status, "2");
    IAccount::fillText(request->desc, "出差");
    account().updateUserStatus(&callback, *request);
    // The record is overwritten before it is freed, so that a late read through a kept pointer
    // would more likely send X's than the old, still correct text.
    std::memset(request.get(), 'X', sizeof *request);
    request.reset();

    ASSERT_TRUE(waitForAnswers(1));
    const auto sent = server.lastRequestTo("/account/update_userstatus.json");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->formValue("status"), "2");
    EXPECT_EQ(sent->formValue("desc"), "出差");
}

TEST(AccountRecordTest, FillTextKeepsTheNulAndCutsOnAWholeCharacter)
{
    struct Case {
        std::string text;
        std::string stored;
    };
    // The field holds 31 bytes of text.
    const Case cases[] = {
        { "short@example.test", "short@example.test" },
        { std::string(31, 'a'), std::string(31, 'a') },
        { std::string(40, 'b'), std::string(31, 'b') },
        // 29 bytes, then a 3-byte character that would end at byte 32.
        { std::string(29, 'c') + "张", std::string(29, 'c') },
        { std::string(28, 'c') + "张", std::string(28, 'c') + "张" },
        { "", "" },
    };
    for (const auto& c : cases) {
        IAccount::GetAdminInfoRequestStruct record;
        // Filled with a non-zero byte first, so that the zeros checked below can only come from
        // fillText and not from fresh memory.
        std::memset(&record, 'Z', sizeof record);
        IAccount::fillText(record.email, c.text);
        EXPECT_EQ(std::string(record.email), c.stored) << c.text;
        // Everything after the text is zero, the last byte included.
        for (std::size_t i = c.stored.size(); i < sizeof record.email; ++i)
            ASSERT_EQ(record.email[i], '\0') << c.text << " at " << i;
    }
}

TEST_F(AccountModuleTest, ATextFillingItsFieldIsSentWholeAndALongerOneCut)
{
    IAccount::RouteRequestStruct request {};
    // 255 bytes is the longest text the field takes. The second text has 255 + 8 = 263 bytes and
    // is cut back to the same 255, so both requests must show the same domain and their order
    // doesn't matter.
    const std::string full(255, 'd');
    IAccount::fillText(request.domain, full);
    account().route(&callback, request);
    IAccount::fillText(request.domain, full + "overflow");
    account().route(&callback, request);
    ASSERT_TRUE(waitForAnswers(2));
    const auto requests = server.http().requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests)
        EXPECT_EQ(r.queryValue("domain"), full);
}

} // namespace
