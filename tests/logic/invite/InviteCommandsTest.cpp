/*
 * Drives the ten invite operations through the module against a local HTTP server, checking both
 * what goes out on the wire and what comes back to the callback. A route table ties an operation's
 * name to its method and path, and the fixture's call() builds the matching request record and
 * issues it by that name. Most tests register a response on the server, run the call inside
 * answerOf, then compare the recorded request or the answer it returns. The timeout, ordering and
 * record-lifetime tests pump the run loop themselves, because they need control over what happens
 * between the call and its answer.
 */
#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/invite/IInvite.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/invite/InviteTestSupport.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testserver::Pairs;
using testserver::Response;
using CB = IInviteCallback;
using invitetest::Answer;
using invitetest::RecordingCallback;

// Fills uid, is_assist and department as well, though none of them appears in the expected wire
// texts. If a command began to send one of these, the exact comparison with kMembersText would
// fail.
ContactsStruct contact(std::string name, std::string number, int notice, int remind)
{
    ContactsStruct c;
    c.uid = "u-ignored";
    c.display_name = std::move(name);
    c.phone_number = std::move(number);
    c.notice_type = notice;
    c.remind_type = remind;
    c.is_assist = 1;
    c.department = "ignored";
    return c;
}

// The members of the wire cases: a full one with a Chinese name, one without
// a name and one without a number.
std::list<ContactsStruct> members()
{
    return { contact("张伟", "13812345678", 1, 2), contact("", "13900001111", 0, -1), contact("李娜", "", 3, 0) };
}

// Compared character by character, so the key order, the three-space indent and the final newline
// all count. Empty strings are left out, as with the missing name of the second member, while the
// numbers stay even at 0 or -1.
constexpr const char* kMembersText = "[\n"
                                     "   {\n"
                                     "      \"display_name\" : \"张伟\",\n"
                                     "      \"notice_type\" : 1,\n"
                                     "      \"phone_number\" : \"13812345678\",\n"
                                     "      \"remind_type\" : 2\n"
                                     "   },\n"
                                     "   {\n"
                                     "      \"notice_type\" : 0,\n"
                                     "      \"phone_number\" : \"13900001111\",\n"
                                     "      \"remind_type\" : -1\n"
                                     "   },\n"
                                     "   {\n"
                                     "      \"display_name\" : \"李娜\",\n"
                                     "      \"notice_type\" : 3,\n"
                                     "      \"remind_type\" : 0\n"
                                     "   }\n"
                                     "]\n";

// The upload of the same people plus one with neither name nor number.
constexpr const char* kSyncText = "[\n"
                                  "   {\n"
                                  "      \"display_name\" : \"张伟\",\n"
                                  "      \"phone_number\" : \"13812345678\"\n"
                                  "   },\n"
                                  "   {\n"
                                  "      \"phone_number\" : \"13900001111\"\n"
                                  "   },\n"
                                  "   {\n"
                                  "      \"display_name\" : \"李娜\"\n"
                                  "   },\n"
                                  "   null\n"
                                  "]\n";

class InviteCommandsTest : public invitetest::InviteTest {
protected:
    // Every operation by name, each with a record made and dropped here.
    void call(const std::string& operation, const std::string& group = "家人",
              const std::list<ContactsStruct>& contacts = members(), IInviteCallback* to = nullptr)
    {
        // Without an explicit receiver the answer goes to the fixture's own callback; only the
        // test with two calls in flight passes its own.
        IInviteCallback* cb = to ? to : &callback;
        if (operation == "send_again") {
            IInvite::SendAgainRequestStruct r;
            r.event_id = "E-42";
            // A negative value shows that the sign survives: the form has to carry notice_type=-1.
            r.notice_type = -1;
            module().sendAgain(cb, r);
        } else if (operation == "sync") {
            IInvite::ContactsSyncRequestStruct r;
            r.contacts = contacts;
            module().contactsSync(cb, r);
        } else if (operation == "group_update") {
            // Only the name is set here, so the record's old_group_name keeps its default and
            // travels as an empty parameter.
            IInvite::GroupUpdateRequestStruct r;
            r.group_name = group;
            module().groupUpdate(cb, r);
        } else if (operation == "group_del") {
            IInvite::GroupRequestStruct r;
            r.group_name = group;
            module().groupDelete(cb, r);
        } else if (operation == "group_list") {
            module().groupList(cb);
        } else if (operation == "group_list_all") {
            module().groupListALL(cb);
        } else if (operation == "by_group") {
            IInvite::GroupRequestStruct r;
            r.group_name = group;
            module().getContactsByGroup(cb, r);
        } else {
            // Takes every name not matched above, and anything other than "add" or "del" runs the
            // lazy sync. A new operation therefore needs a branch of its own before this one, or
            // it would silently test the wrong call.
            IInvite::ContactsInGroupRequestStruct r;
            r.group_name = group;
            r.contacts = contacts;
            if (operation == "add")
                module().addContactsToGroup(cb, r);
            else if (operation == "del")
                module().deleteContactsFromGroup(cb, r);
            else
                module().lazyGroupContactsSync(cb, r);
        }
    }

};

// The operation string does double duty: call() selects the request by it, and the recorded answer
// is expected to carry the same string, which shows that the right callback method was reached.
struct Route {
    const char* operation;
    const char* method;
    const char* path;
};

// A row added here is picked up by the failure test without further work, but call() and the
// recording callback must know its name too. The method also decides where the tests look for
// parameters: the query for GET, the form for POST.
const Route kRoutes[] = {
    { "send_again", "POST", "/events/send_again.json" },
    { "sync", "POST", "/contacts/sync.json" },
    { "group_update", "POST", "/contacts/group_update.json" },
    { "group_del", "POST", "/contacts/group_del.json" },
    { "group_list", "GET", "/contacts/group_list.json" },
    { "group_list_all", "GET", "/contacts/group_list_all.json" },
    { "by_group", "GET", "/contacts/get_contacts_by_group.json" },
    { "add", "POST", "/contacts/add_contacts_to_group.json" },
    { "del", "POST", "/contacts/del_contacts_from_group.json" },
    { "lazy", "POST", "/contacts/lazy_group_contacts_sync.json" },
};

// Returns a reference into the constant table, so callers may keep it. An unknown name throws,
// which fails the test at once instead of checking some unrelated path.
const Route& routeOf(const std::string& operation)
{
    for (const Route& r : kRoutes)
        if (operation == r.operation)
            return r;
    throw std::logic_error("no route " + operation);
}

TEST_F(InviteCommandsTest, EachCommandSendsItsMethodPathHeaderAndParametersInOrder)
{
    // The answers are the same for all operations because this test is about the requests; the
    // plain "ok" only has to complete the call.
    for (const Route& r : kRoutes)
        server.route(r.method, r.path, Response::json(R"({"code":0,"msg":"ok"})"));
    const std::string imei = getDeviceUID();
    // An empty id would make the leading imei pair of every expected list meaningless, so the test
    // stops here.
    ASSERT_FALSE(imei.empty());
    const std::list<ContactsStruct> syncContacts = [] {
        auto list = members();
        // The upload carries only name and number. With both empty nothing remains of this entry,
        // and it becomes the null at the end of kSyncText; the 5 and 6 must not show up anywhere.
        list.push_back(contact("", "", 5, 6));
        return list;
    }();

    struct Case {
        const char* name;
        const char* operation;
        std::list<ContactsStruct> contacts;
        // Kept apart from the method because the two don't go together: group_list is a GET that
        // still sends the form content type, while group_list_all and by_group are GETs without
        // it.
        bool formHeader;
        Pairs parameters; // after "imei"
    };
    // An empty contact list is not treated alike: "add" drops the contacts parameter altogether,
    // while "sync", "del" and "lazy" send it as the text null with a newline.
    const Case cases[] = {
        { "resend", "send_again", {}, true, { { "event_id", "E-42" }, { "notice_type", "-1" } } },
        { "contact sync", "sync", syncContacts, true, { { "contacts", kSyncText } } },
        { "empty contact sync", "sync", {}, true, { { "contacts", "null\n" } } },
        { "create group", "group_update", {}, true, { { "group_name", "家人" }, { "old_group_name", "" } } },
        { "delete group", "group_del", {}, true, { { "group_name", "家人" } } },
        { "group list", "group_list", {}, true, {} },
        { "group list all", "group_list_all", {}, false, {} },
        { "members of a group", "by_group", {}, false, { { "group_name", "家人" } } },
        { "add members", "add", members(), true, { { "group_name", "家人" }, { "contacts", kMembersText } } },
        { "empty add", "add", {}, true, { { "group_name", "家人" } } },
        { "remove members", "del", members(), true, { { "group_name", "家人" }, { "contacts", kMembersText } } },
        { "empty removal", "del", {}, true, { { "group_name", "家人" }, { "contacts", "null\n" } } },
        { "lazy sync", "lazy", members(), true, { { "group_name", "家人" }, { "contacts", kMembersText } } },
        { "empty lazy sync", "lazy", {}, true, { { "group_name", "家人" }, { "contacts", "null\n" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Route& route = routeOf(c.operation);
        // Earlier cases leave their requests behind; without clearing them, the count of exactly
        // one below would fail from the second case on.
        server.clearRecords();
        const auto answer = answerOf([&] { call(c.operation, "家人", c.contacts); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, c.operation);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->msg, "ok");
        EXPECT_EQ(answer->liveCommands, 1u); // still listed while it answers
        // The command is still counted during its callback, as the answer recorded, and has to be
        // gone once answerOf returns.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);

        ASSERT_EQ(server.requestCount(), 1u);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, route.method);
        EXPECT_EQ(request->path, route.path);
        if (c.formHeader)
            EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        else
            EXPECT_FALSE(request->header("Content-Type"));
        EXPECT_FALSE(request->header("Content-Security"));
        // The expected list is built in sending order, for example imei, group_name, contacts for
        // "add", so a swapped pair fails just as a missing one does.
        Pairs expected { { "imei", imei } };
        expected.insert(expected.end(), c.parameters.begin(), c.parameters.end());
        // Parameters must travel in one place only: a GET has an empty body and a POST an empty
        // query, so the unused side is checked as well.
        if (std::string(route.method) == "GET") {
            EXPECT_TRUE(request->body.empty());
            EXPECT_EQ(request->queryPairs, expected);
        } else {
            EXPECT_TRUE(request->query.empty());
            EXPECT_EQ(request->form, expected);
        }
        EXPECT_EQ(request->target.find("token"), std::string::npos);
        EXPECT_EQ(request->body.find("token"), std::string::npos);
    }
}

TEST_F(InviteCommandsTest, EndsOfTheFormAreAsTheServerExpects)
{
    server.route("POST", "/contacts/group_update.json", Response::json(R"({"code":0})"));
    server.route("POST", "/events/send_again.json", Response::json(R"({"code":0})"));
    ASSERT_TRUE(answerOf([&] { call("group_update"); }));
    const auto created = server.lastRequestTo("/contacts/group_update.json");
    ASSERT_TRUE(created);
    // Looks at the raw body, since decoded pairs don't show how the text ends. The empty parameter
    // must keep its name and equals sign, with no separator after it.
    EXPECT_TRUE(created->body.ends_with("&old_group_name=")) << created->body;
    ASSERT_TRUE(answerOf([&] { call("send_again"); }));
    const auto resend = server.lastRequestTo("/events/send_again.json");
    ASSERT_TRUE(resend);
    EXPECT_TRUE(resend->body.starts_with("imei="));
    EXPECT_TRUE(resend->body.ends_with("&notice_type=-1")) << resend->body;
}

// Raw names are encoded once by the command: the server decodes them back
// to what the caller passed, whether they travel in a form or a query.
TEST_F(InviteCommandsTest, RawGroupNamesWithFormCharactersArriveUnchanged)
{
    // Holds the characters that have a meaning in a form. Sent unencoded, the value would be cut
    // at the ampersand to "A"; encoded twice, it would arrive with "%26" in place of that
    // ampersand. The literal "%20" must also stay three characters and not turn into a space.
    const std::string name = "A&B=C+D%20 项目组";
    for (const char* operation : { "group_update", "group_del", "by_group", "add" }) {
        SCOPED_TRACE(operation);
        const Route& route = routeOf(operation);
        server.route(route.method, route.path, Response::json(R"({"code":0})"));
        ASSERT_TRUE(answerOf([&] { call(operation, name); }));
        const auto request = server.lastRequestTo(route.path);
        ASSERT_TRUE(request);
        const auto value = std::string(route.method) == "GET" ? request->queryValue("group_name")
                                                              : request->formValue("group_name");
        EXPECT_EQ(value, name);
    }
}

TEST_F(InviteCommandsTest, GetContactsByGroupPrintsItsAddressWithoutTheToken)
{
    server.route("GET", "/contacts/get_contacts_by_group.json", Response::json(R"({"code":0})"));
    testing::internal::CaptureStdout();
    const auto answer = answerOf([&] { call("by_group", "项目A"); });
    // Fetching the text also ends the capture, so it comes before the first assertion: a failing
    // ASSERT returns from the test and would leave stdout captured.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answer);
    // %E9%A1%B9 is the UTF-8 form of the first character of the group name, so this checks the
    // printed address as encoded, with upper-case hex digits. The match stops there and leaves the
    // rest of the name open.
    EXPECT_NE(printed.find("contacts/get_contacts_by_group.json?imei=" + getDeviceUID() + "&group_name=%E9%A1%B9"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find(kToken), std::string::npos);
}

TEST_F(InviteCommandsTest, AnswersFillTheirRecords)
{
    struct Case {
        const char* name;
        const char* operation;
        std::string body;
        // Being a function of its own, a check that fails an ASSERT leaves only itself, and the
        // loop goes on with the next case.
        std::function<void(const Answer&)> check;
    };
    const Case cases[] = {
        { "group list keeps text ids only", "group_list",
          R"({"code":0,"msg":"ok","zumet":{"group":[{"group_id":7,"group_name":"家人"},{"group_id":"8","group_name":"项目A"}]}})",
          [](const Answer& a) {
              ASSERT_EQ(a.groups.size(), 2u);
              // The first id came as the number 7 and is dropped to an empty string, while the
              // text "8" below is kept.
              EXPECT_EQ(a.groups.front().group_id, "");
              EXPECT_EQ(a.groups.front().group_name, "家人");
              EXPECT_EQ(a.groups.back().group_id, "8");
          } },
        { "group list all reads the number, and a group without contact has none", "group_list_all",
          R"({"code":0,"zumet":{"group":[{"group_id":7,"group_name":"家人","contact":[
              {"display_name":"张伟","phone_number":"13812345678","notice_type":1,"remind_type":"2","is_assist":1},
              {"display_name":"李娜"}]},{"group_id":"9","group_name":"空组"}]}})",
          [](const Answer& a) {
              ASSERT_EQ(a.allGroups.size(), 2u);
              const auto& first = a.allGroups.front();
              EXPECT_EQ(first.group_id, 7);
              ASSERT_EQ(first.contacts.size(), 2u);
              const ContactsStruct& zhang = first.contacts.front();
              EXPECT_EQ(zhang.display_name, "张伟");
              EXPECT_EQ(zhang.phone_number, "13812345678");
              EXPECT_EQ(zhang.notice_type, 1);
              // The body has this value as the text "2"; it must be converted, just like the plain
              // number in notice_type.
              EXPECT_EQ(zhang.remind_type, 2);
              EXPECT_EQ(zhang.is_assist, 1);
              // The response has no uid, so the field must be at its empty default.
              EXPECT_EQ(zhang.uid, "");
              EXPECT_EQ(first.contacts.back().display_name, "李娜");
              // Here ids are numbers whichever way they were sent: 7 came as a number and "9" as
              // text. This is the reverse of group_list, whose ids are strings.
              EXPECT_EQ(a.allGroups.back().group_id, 9);
              EXPECT_TRUE(a.allGroups.back().contacts.empty());
          } },
        { "a zumet that is no object has no groups", "group_list_all", R"({"code":0,"zumet":[1,2]})",
          [](const Answer& a) { EXPECT_TRUE(a.allGroups.empty()); } },
        { "a group element that is no object is an empty group", "group_list_all",
          R"({"code":0,"zumet":{"group":[5,{"group_id":3,"group_name":"x"}]}})",
          [](const Answer& a) {
              // The stray 5 still takes a place in the list, as a group with id 0, no name and no
              // contacts; skipping it would leave one group.
              ASSERT_EQ(a.allGroups.size(), 2u);
              EXPECT_EQ(a.allGroups.front().group_id, 0);
              EXPECT_EQ(a.allGroups.front().group_name, "");
              EXPECT_TRUE(a.allGroups.front().contacts.empty());
              EXPECT_EQ(a.allGroups.back().group_id, 3);
          } },
        { "members of a group", "by_group",
          R"({"code":0,"zumet":{"contact":[{"display_name":"王芳","phone_number":"13700002222","notice_type":2}]}})",
          [](const Answer& a) {
              ASSERT_EQ(a.contacts.size(), 1u);
              EXPECT_EQ(a.contacts.front().display_name, "王芳");
              EXPECT_EQ(a.contacts.front().notice_type, 2);
          } },
        { "no contact member means no members", "by_group", R"({"code":0,"zumet":{}})",
          [](const Answer& a) { EXPECT_TRUE(a.contacts.empty()); } },
        { "group update", "group_update", R"({"code":0,"zumet":{"result_code":1,"group_id":"12","group_name":"x"}})",
          [](const Answer& a) {
              EXPECT_EQ(a.group.result_code, 1);
              EXPECT_EQ(a.group.group_id, 12);
              // The response does contain the name "x", yet the result leaves group_name empty, so
              // callers can't rely on it after an update.
              EXPECT_EQ(a.group.group_name, "");
          } },
        { "group delete", "group_del", R"({"code":0,"zumet":{"result_code":0,"group_id":4}})",
          [](const Answer& a) { EXPECT_EQ(a.group.group_id, 4); } },
        { "add", "add", R"({"code":0,"zumet":{"result_code":0,"desc":"已添加","add_count":2}})",
          [](const Answer& a) {
              EXPECT_EQ(a.added.desc, "已添加");
              EXPECT_EQ(a.added.add_count, 2);
          } },
        { "remove", "del", R"({"code":0,"zumet":{"result_code":0,"desc":"已删除","del_count":"3"}})",
          [](const Answer& a) {
              EXPECT_EQ(a.deleted.desc, "已删除");
              EXPECT_EQ(a.deleted.del_count, 3);
          } },
        { "lazy sync count as text", "lazy", R"({"code":0,"zumet":{"result_code":0,"desc":"ok","sync_count":12}})",
          [](const Answer& a) { EXPECT_EQ(a.lazy.sync_count, "12"); } },
        { "contact sync", "sync", R"({"code":0,"zumet":{"result_code":0,"sync_count":12}})",
          [](const Answer& a) { EXPECT_EQ(a.sync.sync_count, 12); } },
        { "resend reads the event member", "send_again",
          R"({"code":0,"event":{"return_code":0,"mess":"已重新发送"},"zumet":{"return_code":5,"mess":"no"}})",
          [](const Answer& a) {
              // Both members are present with different values; 0 and not 5 shows that event was
              // the one read.
              EXPECT_EQ(a.sendAgain.return_code, 0);
              EXPECT_EQ(a.sendAgain.mess, "已重新发送");
          } },
        { "resend payload under zumet is not read", "send_again",
          R"({"code":0,"zumet":{"return_code":5,"mess":"已重新发送"}})",
          [](const Answer& a) {
              // With only zumet in the body the record keeps its defaults, so this 0 is not a
              // value the server sent.
              EXPECT_EQ(a.sendAgain.return_code, 0);
              EXPECT_EQ(a.sendAgain.mess, "");
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Route& route = routeOf(c.operation);
        // Several cases share a path, group_list_all among them, so the response registered here
        // has to take the place of the previous one.
        server.route(route.method, route.path, Response::json(c.body));
        const auto answer = answerOf([&] { call(c.operation); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, c.operation);
        EXPECT_EQ(answer->code, 0);
        c.check(*answer);
    }
}

TEST_F(InviteCommandsTest, FailuresReachEveryCallbackWithAnEmptyResult)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
    };
    // The expired login carries filled payloads on purpose: with a code other than 0 they must be
    // ignored, while the server's code and message pass through. Bodies that can't be parsed get
    // code -1 and a message that doesn't come from the response.
    const Case cases[] = {
        { "login expired", Response::json(
              R"({"code":2,"msg":"登录已过期","zumet":{"group":[{"group_id":1}],"contact":[{}],"result_code":9,"sync_count":3},"event":{"mess":"x"}})"),
          2, "登录已过期" },
        { "not JSON", Response::text("<html>oops</html>"), -1, "数据错误,请重试" },
        { "empty body", Response::empty(), -1, "数据错误,请重试" },
    };
    for (const Case& c : cases) {
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(std::string(c.name) + ": " + route.operation);
            server.route(route.method, route.path, c.response);
            const auto a = answerOf([&] { call(route.operation); });
            ASSERT_TRUE(a);
            EXPECT_EQ(a->operation, route.operation);
            EXPECT_EQ(a->code, c.code);
            EXPECT_EQ(a->msg, c.msg);
            // All result kinds are checked whichever operation ran, so the same block serves every
            // route.
            EXPECT_TRUE(a->groups.empty());
            EXPECT_TRUE(a->allGroups.empty());
            EXPECT_TRUE(a->contacts.empty());
            EXPECT_EQ(a->group.result_code, -1); // a fresh result is no success
            // The first body offers a sync_count of 3, so 0 here means the payload was not read.
            EXPECT_EQ(a->sync.sync_count, 0);
            EXPECT_EQ(a->lazy.sync_count, "");
            EXPECT_EQ(a->sendAgain.mess, "");
        }
    }
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(InviteCommandsTest, ASilentServerTimesOut)
{
    // Port 0 lets the system choose a free port. Nothing ever accepts, but the system still
    // completes the connection for a listening socket, so the client connects and then waits for a
    // reply that doesn't come.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
    // Points the commands at the silent listener instead of the fixture's server, and so has to
    // happen before the call.
    platform::UserDefaults::standard().setObjectForKey(
        "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/", "kAddress");
    HttpConnection::setTimeoutForTesting(1);
    callback.answers.clear();
    call("group_list_all");
    // The condition is never true, so this simply runs the loop for the whole interval, giving the
    // request time to start before the loop is advanced by the timeout.
    test::pumpUntil([] { return false; }, 0.05);
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return !callback.answers.empty(); }));
    // Goes far past the timeout and pumps once more, so that a second answer for the same command
    // would show up in the count below.
    platform::RunLoop::main().advance(60);
    test::pumpUntil([] { return false; }, 0.05);
    ASSERT_EQ(callback.answers.size(), 1u);
    // A timeout has its own code, distinct from the -1 used for unreadable data.
    EXPECT_EQ(callback.answers.front().code, -3);
    EXPECT_EQ(callback.answers.front().msg, "服务器响应超时");
    EXPECT_TRUE(callback.answers.front().allGroups.empty());
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(InviteCommandsTest, AnswersInReverseOrderReachTheirOwnCallbacks)
{
    // Echoes the requested group as a contact's name, which lets the test tell from an answer
    // which request it belongs to.
    server.route("GET", "/contacts/get_contacts_by_group.json", [](const testserver::Request& request) {
        const std::string group = request.queryValue("group_name").value_or("");
        Response r = Response::json(R"({"code":0,"zumet":{"contact":[{"display_name":")" + group + R"("}]}})");
        if (group == "慢组")
            r.delayedBy(std::chrono::milliseconds(300));
        return r;
    });
    std::vector<std::string> order;
    RecordingCallback slow, fast;
    // One shared list records the sequence across both callbacks; their separate answer lists
    // could not show which came first.
    slow.order = fast.order = &order;
    slow.label = "slow";
    fast.label = "fast";
    call("by_group", "慢组", {}, &slow);
    call("by_group", "快组", {}, &fast);
    // Both calls were made without pumping in between, so both commands must be listed at the same
    // time.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 2u);
    ASSERT_TRUE(test::pumpUntil([&] { return order.size() >= 2; }));
    // Extra pumping after the second answer gives a duplicate the chance to arrive, which the
    // exact comparison of the order would then catch.
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(order, (std::vector<std::string> { "fast", "slow" }));
    ASSERT_EQ(slow.answers.size(), 1u);
    ASSERT_EQ(fast.answers.size(), 1u);
    ASSERT_EQ(slow.answers.front().contacts.size(), 1u);
    EXPECT_EQ(slow.answers.front().contacts.front().display_name, "慢组");
    ASSERT_EQ(fast.answers.front().contacts.size(), 1u);
    EXPECT_EQ(fast.answers.front().contacts.front().display_name, "快组");
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

// The caller may drop its record as soon as the call returns: the command
// keeps what it sends.
TEST_F(InviteCommandsTest, TheRecordMayGoRightAfterTheCall)
{
    server.route("POST", "/contacts/add_contacts_to_group.json", Response::json(R"({"code":0})"));
    // Two hundred characters are too many for a string's inline storage in the common libraries,
    // so the text lives on the heap and is really freed with the record. A command that kept only
    // a reference would not get away with it.
    const std::string longName(200, 'g');
    {
        auto record = std::make_unique<IInvite::ContactsInGroupRequestStruct>();
        record->group_name = longName;
        record->contacts = members();
        module().addContactsToGroup(&callback, *record);
        // Destroys the record before the loop is pumped, so what the server receives must come
        // from the command's own copy. The callback is different: it belongs to the fixture and is
        // still there when the answer arrives.
        record.reset();
    }
    ASSERT_TRUE(test::pumpUntil([&] { return !callback.answers.empty(); }));
    const auto request = server.lastRequestTo("/contacts/add_contacts_to_group.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->formValue("group_name"), longName);
    EXPECT_EQ(request->formValue("contacts"), kMembersText);
}

} // namespace
