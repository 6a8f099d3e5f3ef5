/*
 * Runs the account adapter against a loopback HTTP server and checks the requests it sends, the
 * values it stores and the notifications or alerts that follow. A typical test sets the server's
 * answer with route or script, creates a PostRecorder, calls the adapter and pumps the run loop
 * through waitForPosts, because answers arrive asynchronously. A drain then gives an unwanted
 * repeat or second post time to show before the counts are checked. The signed-in user lives in
 * shared stores, the user defaults and the keychain, so table tests write those values again or
 * clear records between rows where a row depends on them.
 */
#include "AccountTestSupport.h"

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/Utility.h"
#include "logic/core/Settings.h"
#include "platform/security/Keychain.h"
#include "platform/core/DeviceRoot.h"
#include "platform/storage/PropertyList.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

namespace accounttest {
namespace {

using platform::Dictionary;
using platform::Value;
using testserver::Response;

constexpr const char* kCredentialsPath = "/account/verify_credentials.json";
// The password and the token must stay texts that occur nowhere else by chance, because the
// sign-in test searches the console and the data files for both.
constexpr const char* kPassword = "s3cret-Pass";
constexpr const char* kToken = "tok-7f3a9c";

IAccount::VerifyCredentialsRequestStruct credentials()
{
    IAccount::VerifyCredentialsRequestStruct request {};
    // The space exercises form encoding: the server must read back exactly "zhang san".
    IAccount::fillText(request.user_name, "zhang san");
    IAccount::fillText(request.user_password, kPassword);
    IAccount::fillText(request.domain, "acme");
    IAccount::fillText(request.itoken, "device-token");
    return request;
}

// Builds a sign-in answer with two different ids: "p1" on the outer level and the caller's `uid`
// inside "result". A test that finds "u42" stored therefore proves that the inner one was used.
// `uid` is pasted in raw, so a caller who wants a special character must pass it already escaped
// for JSON.
std::string signInAnswer(int resultCode, const std::string& uid)
{
    return answer(R"({"result_code":)" + std::to_string(resultCode) + R"(,"uid":"p1","desc":"d","result":{"service":"svc-1","token":")"
                  + kToken + R"(","uid":")" + uid + R"(","remain_time":"3600"}})");
}

// Reads the bytes unchanged in binary mode, so searches see what is on disk. A file that can't be
// opened gives an empty string.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class AccountAdapterTest : public AccountTest {
protected:
    // Looks the shared adapter up on each call, so no test holds on to an instance that the base
    // TearDown has reset.
    AccountAdapter& adapter() { return *AccountAdapter::sharedAccountAdapter(); }

    // Puts a signed-in user where the adapter's own results are later read: id and token time in
    // the user defaults, the token in the keychain. The time "100" differs from the times in the
    // scripted answers, so an overwritten value is easy to tell from an untouched one.
    static void storeSignedInUser(const std::string& userID, const std::string& token)
    {
        platform::UserDefaults::standard().setObjectForKey(userID, "kUserID");
        platform::Keychain::shared().set("kToken", token);
        platform::UserDefaults::standard().setObjectForKey("100", "kTokenTime");
    }
};

TEST_F(AccountAdapterTest, SignInIsStoredBeforeTheLoginNotificationArrives)
{
    server.route("POST", kCredentialsPath, Response::json(signInAnswer(0, "u42")));
    // Holds what the stores contained at the moment the notification was delivered.
    struct Seen {
        std::string userID, token, tokenTime, service;
    } seen;
    PostRecorder login({ "LOGIN_NOTIFICATION" });
    // Reading the stores inside the observer is what proves the order. A read after waitForPosts
    // would also pass if the sign-in were stored just after the post.
    platform::NotificationCenter::defaultCenter().addObserver(this, "LOGIN_NOTIFICATION", [&](const auto&) {
        seen = { Utility::getUserID(), getToken(), defaultText("kTokenTime"), defaultText("service") };
    });

    adapter().verifyCredentials(credentials(), nullptr);
    ASSERT_TRUE(waitForPosts(login, 1));
    // Without this wait a second login notification could arrive after the count below and go
    // unnoticed.
    drain();

    ASSERT_EQ(login.posts.size(), 1u);
    const Dictionary& info = login.posts[0].userInfo;
    EXPECT_EQ(text(info, "errorCode"), "0");
    EXPECT_EQ(text(info, "strErrorMsg"), "ok");
    EXPECT_EQ(text(info, "result_code"), "0");
    EXPECT_EQ(text(info, "desc"), "d");
    EXPECT_EQ(seen.userID, "u42");
    EXPECT_EQ(seen.token, kToken);
    EXPECT_EQ(seen.tokenTime, "3600");
    EXPECT_EQ(seen.service, "svc-1");

    const auto request = server.lastRequest();
    // Stops here when no request was recorded, since the checks below dereference the result.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->formValue("user_name"), "zhang san");
    EXPECT_EQ(request->formValue("user_password"), kPassword);
    EXPECT_EQ(request->formValue("domain"), "acme");
    EXPECT_EQ(request->formValue("itoken"), "device-token");

    // Neither the password nor the token reaches the console or any file of
    // the data folder (the log lives there).
    EXPECT_EQ(ConsoleBuffer::shareSingleton().text().find(kToken), std::string::npos);
    EXPECT_EQ(ConsoleBuffer::shareSingleton().text().find(kPassword), std::string::npos);
    // Counts the files read, so that a wrong or empty folder can't pass as one that holds no
    // secrets.
    int scanned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(getDocumentDir())) {
        if (!entry.is_regular_file())
            continue;
        ++scanned;
        const std::string content = readAll(entry.path());
        EXPECT_EQ(content.find(kToken), std::string::npos) << entry.path();
        EXPECT_EQ(content.find(kPassword), std::string::npos) << entry.path();
    }
    EXPECT_GT(scanned, 0); // the log file at least
}

// Covers two kinds of refusal: the server's own result codes, and a successful answer whose user
// id can't be used.
TEST_F(AccountAdapterTest, RefusedSignInsStoreNothing)
{
    // `errorCode` and `resultCode` are the texts expected in the notification. A refusal by the
    // server keeps errorCode "0" and passes its code on, such as "3000"; an unusable id turns
    // result 0 into "-1" and "-2".
    struct Case {
        const char* name;
        std::string body;
        const char* errorCode;
        const char* resultCode;
    };
    // In the quote row the C++ literal yields u\"42, which the JSON parser then reads as u"42.
    // Without the backslash the body would be broken JSON and would test something else.
    const Case cases[] = {
        { "invalid account", signInAnswer(3000, "u42"), "0", "3000" },
        { "service stopped", signInAnswer(3001, "u42"), "0", "3001" },
        // The user id names files and tables: anything but a plain identifier fails.
        { "id with a path", signInAnswer(0, "../u42"), "-1", "-2" },
        { "id with a quote", signInAnswer(0, "u\\\"42"), "-1", "-2" },
        { "no id", signInAnswer(0, ""), "-1", "-2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("POST", kCredentialsPath, { Response::json(c.body) });
        PostRecorder login({ "LOGIN_NOTIFICATION" });
        adapter().verifyCredentials(credentials(), nullptr);
        ASSERT_TRUE(waitForPosts(login, 1));

        const Dictionary& info = login.posts[0].userInfo;
        EXPECT_EQ(text(info, "errorCode"), c.errorCode);
        EXPECT_EQ(text(info, "result_code"), c.resultCode);
        // The rows share the stores, so a value wrongly stored by one row would make the later
        // rows fail here too.
        EXPECT_EQ(Utility::getUserID(), "");
        EXPECT_EQ(getToken(), "");
        // Asks whether the key holds a text at all, which is stricter than comparing with an empty
        // string.
        EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("kTokenTime").isString());
        EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("service").isString());
    }
}

// A failed sign-in request is repeated once, and one notification reports the final outcome.
TEST_F(AccountAdapterTest, CredentialsAreSentTwiceAtMost)
{
    struct Case {
        const char* name;
        std::vector<Response> answers;
        const char* errorCode;
    };
    // The second row keeps a success in reserve: a third request would receive it and report "0"
    // instead of the expected "-2".
    const Case cases[] = {
        { "500 then success", { Response::empty(500), Response::json(signInAnswer(0, "u42")) }, "0" },
        { "two 500s", { Response::empty(500), Response::empty(500), Response::json(signInAnswer(0, "u42")) }, "-2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the previous row, so that the count of 2 below belongs to this
        // row.
        server.clearRecords();
        server.script("POST", kCredentialsPath, c.answers);
        PostRecorder login({ "LOGIN_NOTIFICATION" });
        adapter().verifyCredentials(credentials(), nullptr);
        ASSERT_TRUE(waitForPosts(login, 1));
        drain();

        ASSERT_EQ(login.posts.size(), 1u);
        EXPECT_EQ(text(login.posts[0].userInfo, "errorCode"), c.errorCode);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        // The repeat must carry the same form as the first attempt, password included.
        EXPECT_EQ(requests[0].form, requests[1].form);
        EXPECT_EQ(requests[1].formValue("user_password"), kPassword);
        server.script("POST", kCredentialsPath, {}); // drop what is left
    }
}

TEST_F(AccountAdapterTest, RouteIsSentThreeTimesAtMost)
{
    const std::string success = answer(
        R"({"result_code":0,"desc":"","result":{"address":"http://a/","alive_address":"127.0.0.1:9","public_key":"http://k","org_name":"Acme"}})");
    struct Case {
        const char* name;
        std::vector<Response> answers;
        // Number of requests the server should have seen: three failures use up the limit, while a
        // success on the second attempt ends the sequence at 2.
        std::size_t requests;
        const char* errorCode;
    };
    const Case cases[] = {
        { "three 500s", { Response::empty(500), Response::empty(500), Response::empty(500) }, 3, "-2" },
        { "500 then success", { Response::empty(500), Response::json(success) }, 2, "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRecords();
        // Scripted answers are used up before the routed one applies. After three 500s a fourth
        // request would therefore get the success and change the error code from "-2" to "0".
        server.script("GET", "/app/route.json", c.answers);
        server.route("GET", "/app/route.json", Response::json(success)); // a fourth attempt would succeed
        PostRecorder route({ "ROUTE_NOTIFICATION" });
        IAccount::RouteRequestStruct request {};
        IAccount::fillText(request.domain, "acme");
        adapter().route(request, nullptr);
        ASSERT_TRUE(waitForPosts(route, 1));
        drain();

        ASSERT_EQ(route.posts.size(), 1u);
        const Dictionary& info = route.posts[0].userInfo;
        EXPECT_EQ(text(info, "errorCode"), c.errorCode);
        EXPECT_EQ(server.requestCount(), c.requests);
        for (const auto& sent : server.requests())
            EXPECT_EQ(sent.queryValue("domain"), "acme");
        // The conversion to std::string compares the characters; comparing the two pointers would
        // compare addresses.
        if (std::string(c.errorCode) == "0") {
            EXPECT_EQ(text(info, "address"), "http://a/");
            EXPECT_EQ(text(info, "alive_address"), "127.0.0.1:9");
            EXPECT_EQ(text(info, "public_key"), "http://k");
            EXPECT_EQ(text(info, "org_name"), "Acme");
        } else {
            // On failure the key is present with an empty text. A missing key would read as
            // "<absent>" and fail.
            EXPECT_EQ(text(info, "address"), "");
        }
    }
}

// Unlike sign-in and route, a password change is sent once, and a server error is reported without
// a repeat.
TEST_F(AccountAdapterTest, PasswordChangeFailureIsReportedAtOnce)
{
    storeSignedInUser("old", "old-token");
    // The second answer is bait: a repeat would receive it, report "0" and replace the stored user
    // with "new" and "t2".
    server.script("POST", "/account/update_userpsw.json",
                  { Response::empty(500), Response::json(answer(R"({"result_code":0,"uid":"new","token":"t2"})")) });
    PostRecorder changed({ "UPDATE_PWD_NOTIFICATION" });
    IAccount::UpdateUserPswRequestStruct request {};
    IAccount::fillText(request.oldpsw, "old-pass");
    IAccount::fillText(request.newpsw, "new-pass");
    adapter().updateUserPsw(request, nullptr);
    ASSERT_TRUE(waitForPosts(changed, 1));
    drain();

    // Checked after the drain, so a delayed repeat would be counted as well.
    EXPECT_EQ(server.requestCount(), 1u);
    ASSERT_EQ(changed.posts.size(), 1u);
    EXPECT_EQ(text(changed.posts[0].userInfo, "errorCode"), "-2");
    // A failed change must leave the whole stored sign-in as it was: id, token and token time.
    EXPECT_EQ(Utility::getUserID(), "old");
    EXPECT_EQ(getToken(), "old-token");
    EXPECT_EQ(defaultText("kTokenTime"), "100");
}

// The new token and its time are stored whether or not the answer brings a usable id; the id is
// replaced only by a plain identifier. Here the fields sit directly in the payload, not inside
// "result" as in the sign-in answer.
TEST_F(AccountAdapterTest, PasswordChangeKeepsTheUserIdWhenTheAnswerHasNoUsableOne)
{
    struct Case {
        const char* name;
        const char* payload;
        const char* userID;
    };
    // "a/b" contains a path separator, so it counts as no id and "old" stays, while "u9" is
    // accepted.
    const Case cases[] = {
        { "no uid", R"({"result_code":0,"desc":"done","token":"t2","remain_time":"7200"})", "old" },
        { "uid not plain", R"({"result_code":0,"uid":"a/b","token":"t2","remain_time":"7200"})", "old" },
        { "new uid", R"({"result_code":0,"uid":"u9","token":"t2","remain_time":"7200"})", "u9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each row, because the row before has already replaced the token with "t2" and
        // the time with "7200".
        storeSignedInUser("old", "old-token");
        server.script("POST", "/account/update_userpsw.json", { Response::json(answer(c.payload)) });
        PostRecorder changed({ "UPDATE_PWD_NOTIFICATION" });
        adapter().updateUserPsw(IAccount::UpdateUserPswRequestStruct {}, nullptr);
        ASSERT_TRUE(waitForPosts(changed, 1));

        EXPECT_EQ(text(changed.posts[0].userInfo, "result_code"), "0");
        EXPECT_EQ(Utility::getUserID(), c.userID);
        EXPECT_EQ(getToken(), "t2");
        EXPECT_EQ(defaultText("kTokenTime"), "7200");
    }
}

// For these four requests result code 2 goes to the application delegate as an alert, and the
// notification they would otherwise post stays away.
TEST_F(AccountAdapterTest, ExpiredSignInRaisesTheAlertInsteadOfANotification)
{
    const std::string expired = answer(R"({"result_code":2,"desc":"expired"})");
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        const char* notification;
        // A callable lets requests with different parameter lists share one table.
        std::function<void(AccountAdapter&)> send;
    };
    const Case cases[] = {
        { "person detail", "GET", "/account/detail.json", "PERSONALINFOR_NOTIFICATION",
          [](AccountAdapter& a) { a.getPersonDetail(nullptr); } },
        { "token check", "POST", "/account/verify_token.json", "verifyToken_notification",
          [](AccountAdapter& a) { a.verifyToken(nullptr); } },
        { "password", "POST", "/account/update_userpsw.json", "UPDATE_PWD_NOTIFICATION",
          [](AccountAdapter& a) { a.updateUserPsw(IAccount::UpdateUserPswRequestStruct {}, nullptr); } },
        { "work status", "POST", "/account/update_userstatus.json", "updateUserStatus_notification",
          [](AccountAdapter& a) { a.updateUserStatus(IAccount::UpdateUserStatusRequestStruct {}, nullptr); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeSignedInUser("old", "old-token");
        // The delegate is shared by the rows. Without the reset the count would go on to 2 in the
        // second row, and the wait for exactly 1 would be met by the earlier alert.
        delegate->alerts = 0;
        server.clearRecords();
        server.route(c.method, c.path, Response::json(expired));
        PostRecorder posts({ c.notification });
        c.send(adapter());
        // Waits for the alert, since no notification is expected that could end the wait. The
        // drain that follows gives a stray notification or second alert its chance.
        ASSERT_TRUE(test::pumpUntil([&] { return delegate->alerts == 1; }));
        drain();
        EXPECT_EQ(delegate->alerts, 1);
        EXPECT_TRUE(posts.posts.empty());
        EXPECT_EQ(server.requestCount(), 1u);
        // Raising the alert doesn't remove the stored token.
        EXPECT_EQ(getToken(), "old-token");
    }
}

// Checks how the different answer layouts are brought to common keys: the description comes from
// "desc", "result_des" or the nested "result", depending on the request.
TEST_F(AccountAdapterTest, OtherAnswersAreNotificationsWithTheirResult)
{
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::string body;
        const char* notification;
        std::function<void(AccountAdapter&)> send;
        // Compared with the whole user info, so an additional key fails the test just as a missing
        // one does.
        Dictionary expected;
    };
    // A result code such as 7 is no error at this level: errorCode stays "0" and the code is
    // passed on. In the last row the envelope's own code 17 and message become errorCode and
    // strErrorMsg, and the key is reported empty although the body contains one.
    const Case cases[] = {
        { "token check", "POST", "/account/verify_token.json", answer(R"({"result_code":0,"desc":"valid"})"),
          "verifyToken_notification", [](AccountAdapter& a) { a.verifyToken(nullptr); },
          { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "0" }, { "desc", "valid" } } },
        { "work status", "POST", "/account/update_userstatus.json", answer(R"({"result_code":7,"desc":"no"})"),
          "updateUserStatus_notification",
          [](AccountAdapter& a) { a.updateUserStatus(IAccount::UpdateUserStatusRequestStruct {}, nullptr); },
          { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "7" }, { "desc", "no" } } },
        { "push token", "POST", "/push/up_pt.json", answer(R"({"result_code":0,"result_des":"saved"})"),
          "UPPT_NOTIFICATION", [](AccountAdapter& a) { a.upPUSH_Token(IAccount::UpPtRequestStruct {}, nullptr); },
          { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "0" }, { "desc", "saved" } } },
        // The reminder passes its result code text on unchanged: a number reads as empty.
        { "reminder, text code", "POST", "/account/getadmininfo.json",
          answer(R"({"result_code":"0","result":{"desc":"sent"}})"), "forgotPassword_notification",
          [](AccountAdapter& a) { a.forgetPwd(IAccount::GetAdminInfoRequestStruct {}, nullptr); },
          { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "0" }, { "desc", "sent" } } },
        { "reminder, number code", "POST", "/account/getadmininfo.json",
          answer(R"({"result_code":2,"result":{"desc":"x"}})"), "forgotPassword_notification",
          [](AccountAdapter& a) { a.forgetPwd(IAccount::GetAdminInfoRequestStruct {}, nullptr); },
          { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "" }, { "desc", "x" } } },
        { "public key", "GET", "/key", answer(R"({"type":"RSA","format":"X.509","key_str":"QUJD"})"),
          "PUBKEY_NOTIFYCATION", [](AccountAdapter& a) { a.getPublicKey(nullptr); },
          { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "public_key", "QUJD" } } },
        { "public key, server error", "GET", "/key", R"({"code":17,"msg":"busy","zumet":{"key_str":"QUJD"}})",
          "PUBKEY_NOTIFYCATION", [](AccountAdapter& a) { a.getPublicKey(nullptr); },
          { { "errorCode", "17" }, { "strErrorMsg", "busy" }, { "public_key", "" } } },
    };
    // The public key is fetched from an address held in the user defaults, so that address must
    // point at the test server before the key rows run.
    platform::UserDefaults::standard().setObjectForKey(server.baseUrl() + "key", "kPublicKeyAddress");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(c.method, c.path, Response::json(c.body));
        PostRecorder posts({ c.notification });
        c.send(adapter());
        ASSERT_TRUE(waitForPosts(posts, 1));
        drain();
        ASSERT_EQ(posts.posts.size(), 1u);
        EXPECT_EQ(posts.posts[0].userInfo, c.expected);
    }
    // Covers the whole table, including the reminder row with result code 2: for that request the
    // code doesn't raise the expired-sign-in alert.
    EXPECT_EQ(delegate->alerts, 0);
}

// Calls the callback directly, without a request, to hand it a text that isn't valid UTF-8. Such a
// text loses its key altogether and isn't replaced by an empty one; the other entries are still
// posted.
TEST_F(AccountAdapterTest, TextsThatAreNotUtf8AreLeftOutOfTheUserInfo)
{
    PostRecorder posts({ "verifyToken_notification" });
    IAccountCallback::VerifyTokenResponseStruct response;
    response.result_code = 0;
    // The byte 0xff can't occur in UTF-8. The space also ends the second hex escape: a "b"
    // directly after \xfe would be read as one more hex digit.
    response.desc = "\xff\xfe broken";
    adapter().verifyTokenCallback(0, "ok", response, nullptr);
    drain();
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].userInfo,
              (Dictionary { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "0" } }));
}

// Checks the policy's translation into a notification: "permit_display_construction" arrives as
// "display_construction" with the number 0 turned into the text "0", and the unknown entry
// "accusation" is dropped.
TEST_F(AccountAdapterTest, PolicyCarriesItemsCallItemsAndAssistants)
{
    server.route("GET", "/account/policy.json", Response::json(answer(R"({
        "result_code":0, "userid":"u42", "desc":"p",
        "result":{"policy":{
            "permit_display_construction":0,
            "accusation":"not passed on",
            "displayitems":[
                {"title":"助理","type":"1","class_name":"AssistantVC","function":"f","icon":"i.png","extra":{"b":"2","a":"1"}},
                {"title":"通讯录","type":"2","class_name":"ContactsVC","function":"g","icon":"j.png"}],
            "callitems":[{"dbcolumn":"mobile","display_name":"手机","index":"3"}]}}})")));
    PostRecorder policy({ "GETPOLICY_NOTIFICATION" });
    adapter().getPolicy(nullptr);
    ASSERT_TRUE(waitForPosts(policy, 1));

    // "extra" appears just for the item that had one; the second item gets no empty placeholder.
    const Dictionary expected {
        { "errorCode", "0" },
        { "strErrorMsg", "ok" },
        { "result_code", "0" },
        { "desc", "p" },
        { "userid", "u42" },
        { "display_construction", "0" },
        { "displayitems",
          platform::Array {
              Dictionary { { "title", "助理" }, { "type", "1" }, { "class_name", "AssistantVC" }, { "function", "f" },
                           { "icon", "i.png" }, { "extra", Dictionary { { "a", "1" }, { "b", "2" } } } },
              Dictionary { { "title", "通讯录" }, { "type", "2" }, { "class_name", "ContactsVC" },
                           { "function", "g" }, { "icon", "j.png" } },
          } },
        { "callitems",
          platform::Array { Dictionary { { "dbcolumn", "mobile" }, { "display_name", "手机" }, { "index", "3" } } } },
    };
    EXPECT_EQ(policy.posts[0].userInfo, expected);
}

// Both requests are started without waiting in between, which shows that attempts are counted per
// request: three for the policy and three for the key.
TEST_F(AccountAdapterTest, PolicyAndPublicKeyAreSentThreeTimesAtMost)
{
    platform::UserDefaults::standard().setObjectForKey(server.baseUrl() + "key", "kPublicKeyAddress");
    const std::vector<Response> failures { Response::empty(500), Response::empty(500), Response::empty(500) };
    server.script("GET", "/account/policy.json", failures);
    server.script("GET", "/key", failures);
    PostRecorder posts({ "GETPOLICY_NOTIFICATION", "PUBKEY_NOTIFYCATION" });
    adapter().getPolicy(nullptr);
    adapter().getPublicKey(nullptr);
    ASSERT_TRUE(waitForPosts(posts, 2));
    drain();

    ASSERT_EQ(posts.posts.size(), 2u);
    // The two notifications may arrive in either order, so the loop doesn't rely on positions and
    // prints the name on failure.
    for (const auto& post : posts.posts)
        EXPECT_EQ(text(post.userInfo, "errorCode"), "-2") << post.name;
    EXPECT_EQ(server.hits("GET", "/account/policy.json"), 3);
    EXPECT_EQ(server.hits("GET", "/key"), 3);
}

// Two failures followed by a success use the full three attempts and still end in errorCode "0".
TEST_F(AccountAdapterTest, PushTokenUploadIsRepeatedWithTheSameToken)
{
    server.script("POST", "/push/up_pt.json",
                  { Response::empty(500), Response::empty(500),
                    Response::json(answer(R"({"result_code":0,"result_des":"saved"})")) });
    PostRecorder upload({ "UPPT_NOTIFICATION" });
    IAccount::UpPtRequestStruct request {};
    IAccount::fillText(request.pt, "abc def");
    adapter().upPUSH_Token(request, nullptr);
    ASSERT_TRUE(waitForPosts(upload, 1));
    drain();

    EXPECT_EQ(text(upload.posts[0].userInfo, "errorCode"), "0");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The token has a space, so this also checks that encoding stays the same from one attempt to
    // the next.
    for (const auto& sent : requests)
        EXPECT_EQ(sent.formValue("pt"), "abc def");
}

// Person detail --------------------------------------------------------------

class PersonDetailTest : public AccountAdapterTest {
protected:
    // The base SetUp comes first because it points the adapter at the server. The user id must
    // then be stored, as it forms the name of the profile file.
    void SetUp() override
    {
        AccountAdapterTest::SetUp();
        storeSignedInUser("u42", "tok");
    }

    // The person dictionary of the one notification for `person`.
    Dictionary postedPerson(const std::string& person, bool version2)
    {
        // Chooses between the two answer versions. It is set on every call because one test may
        // ask for both, and the value stays in the defaults.
        platform::UserDefaults::standard().setObjectForKey(version2, "kDomainEnter");
        server.route("GET", "/account/detail.json",
                     Response::json(answer(R"({"result_code":0,"userid":"u42","desc":"","result":{"person":)" + person
                                           + "}}")));
        PostRecorder detail({ "PERSONALINFOR_NOTIFICATION" });
        adapter().getPersonDetail(nullptr);
        // An EXPECT is used because gtest's ASSERT macros need a function returning void. The
        // check for an empty list below keeps posts[0] valid when the wait fails.
        EXPECT_TRUE(waitForPosts(detail, 1));
        if (detail.posts.empty())
            return {};
        const Dictionary& info = detail.posts[0].userInfo;
        EXPECT_EQ(text(info, "errorCode"), "0");
        EXPECT_EQ(text(info, "result_code"), "0");
        // A notification without a person gives an empty dictionary, the same as no notification
        // at all.
        return info.count("person") ? info.at("person").dictionary() : Dictionary {};
    }

    // Spells the path out by hand for the user "u42" from SetUp, so the test doesn't take the
    // expected location from the adapter.
    static std::string profile() { return Utility::getDocumentsDirectory() + "/u42_profile.xml"; }
};

TEST_F(PersonDetailTest, Version2PersonIsWrittenToTheProfileFile)
{
    // 1700000000 is 2023-11-14 22:13 UTC and already the 15th in Shanghai.
    const Dictionary person = postedPerson(R"({
        "person_id":"p1","id_code":"007","email":"z@acme.cn","department":"研发","place":"北京","station":"工程师",
        "name":"张三","work_state":"正常上班","work_state_start":1700000000,"work_state_desc":"in",
        "all_calls":{"calls":[{"phone_type":"mobile","phone_number":"138"},{"phone_type":"office","phone_number":"010"},
                              {"phone_type":"home","phone_number":"138"}]},
        "manager":{"contact":[{"department":"研发","id":"m1","main_phone":"139","name":"李四","place":"p","station":"s",
                               "type":"t","user_name":"lisi","work_state":"w"}]}})",
                                           true);
    // Two entries differ from the answer. It has no "work_state_end", yet the end date equals the
    // start because the state is normal work. The "home" number 138 is missing from "calls"
    // because "mobile" already lists 138.
    const Dictionary expected {
        { "person_id", "p1" },
        { "id_code", "007" },
        { "email", "z@acme.cn" },
        { "department", "研发" },
        { "place", "北京" },
        { "station", "工程师" },
        { "name", "张三" },
        { "work_state", "正常上班" },
        { "isDomain", true },
        { "work_state_start", "2023-11-15" },
        { "work_state_end", "2023-11-15" },
        { "work_state_desc", "in" },
        { "calls", platform::Array { Dictionary { { "mobile", "138" } }, Dictionary { { "office", "010" } } } },
        { "manager", Dictionary { { "department", "研发" }, { "id", "m1" }, { "main_phone", "139" }, { "name", "李四" },
                                  { "place", "p" }, { "station", "s" }, { "type", "t" }, { "user_name", "lisi" },
                                  { "work_state", "w" } } },
    };
    EXPECT_EQ(person, expected);

    const auto stored = platform::PropertyList::readFile(profile());
    ASSERT_TRUE(stored);
    // The file must hold the same dictionary that was posted, with types such as the boolean
    // "isDomain" preserved.
    EXPECT_EQ(*stored, Value(expected));
    EXPECT_NE(readAll(profile()).find("<?xml"), std::string::npos); // an XML property list
    struct stat info {};
    ASSERT_EQ(::stat(profile().c_str(), &info), 0);
    // The mask removes the file type bits. What remains, 0600, lets the owner read and write and
    // gives group and others no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The name is also copied to the user defaults, apart from the profile file.
    EXPECT_EQ(defaultText("kName"), "张三");
}

TEST_F(PersonDetailTest, WorkStateDatesFollowTheirRules)
{
    // `start` and `end` go into the JSON without quotes, so they must be written as plain numbers.
    struct Case {
        const char* name;
        const char* state;
        const char* start;
        const char* end;
        const char* expectedStart; // "<absent>" when no key
        const char* expectedEnd;
    };
    // 1700086400 is 1700000000 plus 86400 seconds, one day later, hence the 16th. A missing end is
    // filled from the start for normal work but not for leave, and an end alone doesn't fill the
    // start. The values 0 and 1 count as no date.
    const Case cases[] = {
        { "normal work, start only", "正常上班", "1700000000", "0", "2023-11-15", "2023-11-15" },
        { "leave, start only", "请假", "1700000000", "0", "2023-11-15", "<absent>" },
        { "start 1 and end 0", "正常上班", "1", "0", "<absent>", "<absent>" },
        { "end replaces the start", "正常上班", "1700000000", "1700086400", "2023-11-15", "2023-11-16" },
        { "end only", "出差", "0", "1700086400", "<absent>", "2023-11-16" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dictionary person = postedPerson(std::string(R"({"name":"n","work_state":")") + c.state
                                                   + R"(","work_state_start":)" + c.start + R"(,"work_state_end":)"
                                                   + c.end + "}",
                                               false);
        // For a missing key text() returns "<absent>", so the table can express absence in the
        // same column as a date.
        EXPECT_EQ(text(person, "work_state_start"), c.expectedStart);
        EXPECT_EQ(text(person, "work_state_end"), c.expectedEnd);
    }
}

// An empty phone list is left out instead of being posted as an empty array.
TEST_F(PersonDetailTest, PhoneListsAppearOnlyWhenFilled)
{
    Dictionary person = postedPerson(R"({"name":"n","all_calls":{"business_phones":[],"personal_phones":[]}})", false);
    EXPECT_FALSE(person.count("business_phones"));
    EXPECT_FALSE(person.count("personal_phones"));
    EXPECT_FALSE(person.count("manager"));
    EXPECT_FALSE(person.count("calls"));
    // "isDomain" reflects the version flag that postedPerson stored, not a field of the answer.
    EXPECT_EQ(person.at("isDomain"), Value(false));

    person = postedPerson(
        R"({"name":"n","all_calls":{"business_phones":[{"number":"1"},{"number":"2"}],"personal_phones":[{"number":"3"}]}})",
        false);
    // The objects with a "number" field are flattened to a plain list of texts, in the order of
    // the answer.
    EXPECT_EQ(person.at("business_phones"), Value(platform::Array { "1", "2" }));
    EXPECT_EQ(person.at("personal_phones"), Value(platform::Array { "3" }));

    // Version 2 always names a manager, empty when the answer had none.
    person = postedPerson(R"({"name":"n"})", true);
    EXPECT_FALSE(person.count("calls"));
    ASSERT_TRUE(person.count("manager"));
    // The fields of the empty manager are present as empty texts; a missing key would read as
    // "<absent>".
    EXPECT_EQ(text(person.at("manager").dictionary(), "user_name"), "");
}

TEST_F(PersonDetailTest, AnAnswerWithoutAPersonLeavesTheProfileAlone)
{
    // Stores a name beforehand, so that an overwrite or removal by the answer would be visible at
    // the end.
    platform::UserDefaults::standard().setObjectForKey("旧名", "kName");
    server.route("GET", "/account/detail.json", Response::json(answer(R"({"result_code":5,"desc":"none"})")));
    PostRecorder detail({ "PERSONALINFOR_NOTIFICATION" });
    adapter().getPersonDetail(nullptr);
    ASSERT_TRUE(waitForPosts(detail, 1));

    // Without a person there is no "person" key at all, and result code 5 is passed on with
    // errorCode "0".
    EXPECT_EQ(detail.posts[0].userInfo,
              (Dictionary { { "errorCode", "0" }, { "strErrorMsg", "ok" }, { "result_code", "5" }, { "desc", "none" } }));
    EXPECT_FALSE(std::filesystem::exists(profile()));
    EXPECT_EQ(defaultText("kName"), "旧名");
}

TEST_F(PersonDetailTest, NoProfileFileWithoutAUsableUserId)
{
    // Replaces the usable id from SetUp. Pasted into a file name, it would lead out of the
    // documents folder.
    platform::UserDefaults::standard().setObjectForKey("../escape", "kUserID");
    const Dictionary person = postedPerson(R"({"name":"n"})", false);
    EXPECT_EQ(text(person, "name"), "n"); // still posted
    EXPECT_EQ(AccountAdapter::profilePath(), "");
    // Starts at the device root and not at the documents folder, because a file written through
    // "../" would lie outside the latter.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::DeviceRoot::path()))
        EXPECT_EQ(entry.path().filename().string().find("_profile.xml"), std::string::npos) << entry.path();
}

} // namespace
} // namespace accounttest
