/*
 * Runs the address book and service list commands of the invite module against a loopback HTTP
 * server. A test sends one operation through a small fixture helper, answerOf hands back what the
 * callback recorded, and the server's last request shows what went over the wire. Default routes
 * answer from a store of segments, and tests replace single routes to send odd or failing answers.
 * Five operations share one recorded answer type, so a test can also check that an operation left
 * the others' results alone. Backup and restore identify themselves with the token, the remaining
 * three with the device's imei.
 */
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/invite/IInvite.h"
#include "tests/logic/invite/InviteLoopbackRoutes.h"
#include "tests/logic/invite/InviteTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

namespace {

using invitetest::Answer;
using testserver::Response;

// The uid, notice type and assist flag are filled with values that must not show up in a backup,
// where just the name and the number are sent.
ContactsStruct person(std::string name, std::string number)
{
    ContactsStruct c;
    c.uid = "not-sent";
    c.display_name = std::move(name);
    c.phone_number = std::move(number);
    c.notice_type = 3;
    c.is_assist = 1;
    return c;
}

class InviteBackupTest : public invitetest::InviteTest {
protected:
    // The segment is a text here but a number in the report, so the command has to convert it on
    // the way.
    void backup(const std::string& book, const std::string& segment, const std::list<ContactsStruct>& contacts)
    {
        IInvite::AddressBookRequestStruct r;
        r.book_uuid = book;
        r.sync_id = segment;
        r.contacts = contacts;
        module().addressBook(&callback, r);
    }
    void restore(int segment)
    {
        IInvite::AddressBookRestoreRequestStruct r;
        r.sync_id = segment;
        module().addressBookRestor(&callback, r);
    }
    // Both values go out as given; a negative start is not corrected.
    void lookup(int since, int count)
    {
        module().getZumetContancts(&callback, IInvite::GetContanctsRequestStruct { since, count });
    }
    void contactsRestore(int since, int count)
    {
        module().getContancts(&callback, IInvite::GetContanctsRequestStruct { since, count });
    }
    void services() { module().getServiceList(&callback); }

    static std::string logText() { return test::logFileText(getDocumentDir()); }

    // Installs the default routes on the base class's server, which exists by the time this member
    // is built, and keeps the segments that backups send so that restores can return them.
    invitetest::InviteLoopbackRoutes routes { server };
};

constexpr const char* kBook = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

TEST_F(InviteBackupTest, BackupSendsTokenBookSegmentAndStyledContacts)
{
    // The backup screen hands names in already encoded once; the command
    // encodes the whole contacts text once more, so the server's form
    // decoding gives back exactly the once-encoded name.
    const std::string encodedName = "%E5%BC%A0%E4%BC%9F%20%26%20Co";
    const auto answer = answerOf([&] {
        // Three kinds of contact: complete, without a name, and without either field.
        backup(kBook, "7", { person(encodedName, "13812345678"), person("", "13900001111"), person("", "") });
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->operation, "backup");
    EXPECT_EQ(answer->code, 0);
    EXPECT_EQ(answer->backup.sync_id, 7);
    EXPECT_EQ(answer->backup.result_code, 0);
    EXPECT_EQ(answer->backup.desc, "备份成功");
    EXPECT_EQ(answer->backup.date, invitetest::InviteLoopbackRoutes::kBackupDate);

    const auto request = server.lastRequestTo("/contacts/addressbook.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    // Everything travels in the form body, so neither the token nor the contacts end up in the
    // address.
    EXPECT_TRUE(request->query.empty());
    // An empty field is left out of its object, and a contact with neither field becomes null but
    // keeps its place in the list. The final newline is part of the text sent.
    const std::string contacts = "[\n"
                                 "   {\n"
                                 "      \"display_name\" : \"" + encodedName + "\",\n"
                                 "      \"phone_number\" : \"13812345678\"\n"
                                 "   },\n"
                                 "   {\n"
                                 "      \"phone_number\" : \"13900001111\"\n"
                                 "   },\n"
                                 "   null\n"
                                 "]\n";
    const testserver::Pairs expected { { "token", kToken }, { "book_uuid", kBook }, { "sync_id", "7" },
                                       { "contacts", contacts } };
    EXPECT_EQ(request->form, expected);
    EXPECT_EQ(routes.segments(kBook).at("7"), contacts);
}

TEST_F(InviteBackupTest, AnEmptySegmentSendsTheStyledNull)
{
    // Without contacts the value stays a JSON null and does not become an empty array. Its newline
    // arrives as %0A at the end of the raw body.
    ASSERT_TRUE(answerOf([&] { backup(kBook, "1", {}); }));
    const auto request = server.lastRequestTo("/contacts/addressbook.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->formValue("contacts"), "null\n");
    EXPECT_TRUE(request->body.ends_with("&contacts=null%0A")) << request->body;
}

TEST_F(InviteBackupTest, EveryBackupReportCarriesItsSegmentNumber)
{
    // The arrange step runs just before the request and may replace the route. The first case
    // leaves the default route in place, so it has to stay first.
    struct Case {
        const char* name;
        std::string segment;
        std::function<void()> arrange;
        int code;
        int syncId;
    };
    // The report takes the leading digits of the segment: "12abc" gives 12 and "x7" gives 0. It
    // does so even if the server refuses or sends something unreadable, so the caller can tell
    // which segment failed.
    const Case cases[] = {
        { "answered", "7", [] {}, 0, 7 },
        { "not JSON",
          "7",
          [&] { server.route("POST", "/contacts/addressbook.json", Response::text("<html>busy</html>")); }, -1, 7 },
        { "refused by the server",
          "12abc",
          [&] { server.route("POST", "/contacts/addressbook.json", Response::json(R"({"code":5,"msg":"no"})")); },
          5, 12 },
        { "no leading digit",
          "x7",
          [&] { server.route("POST", "/contacts/addressbook.json", Response::json(R"({"code":5,"msg":"no"})")); },
          5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto answer = answerOf([&] { backup(kBook, c.segment, { person("王芳", "13700002222") }); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_EQ(answer->backup.sync_id, c.syncId);
        if (c.code != 0) {
            EXPECT_EQ(answer->backup.date, "");
        }
    }
    // A server that does not answer ends in the timeout code -3, and the report still names the
    // segment.
    const auto silent = answerOfSilentServer([&] { backup(kBook, "7", {}); });
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->code, -3);
    EXPECT_EQ(silent->msg, "服务器响应超时");
    EXPECT_EQ(silent->backup.sync_id, 7);
    // A finished command, timed out or not, must be gone from the manager.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(InviteBackupTest, BackupAnswersReadTheirLevelsLeniently)
{
    struct Case {
        const char* name;
        const char* body;
        int resultCode;
        const char* desc;
        const char* date;
    };
    // A result code sent as text is still read as a number, "3" giving 3, and an absent one stays
    // at -1. A date sent as a number reads as empty. None of this changes the outer code, which is
    // 0 throughout.
    const Case cases[] = {
        { "full", R"({"code":0,"zumet":{"result_code":5,"desc":"已存在","result":{"contacts":{"date":"2024-01-02"}}}})",
          5, "已存在", "2024-01-02" },
        { "no result", R"({"code":0,"zumet":{"result_code":"3","desc":"通讯录为空"}})", 3, "通讯录为空", "" },
        { "date as a number", R"({"code":0,"zumet":{"result":{"contacts":{"date":20240102}}}})", -1, "", "" },
        { "zumet no object", R"({"code":0,"zumet":"x"})", -1, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/contacts/addressbook.json", Response::json(c.body));
        const auto answer = answerOf([&] { backup(kBook, "2", {}); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->backup.result_code, c.resultCode);
        EXPECT_EQ(answer->backup.desc, c.desc);
        EXPECT_EQ(answer->backup.date, c.date);
        EXPECT_EQ(answer->backup.sync_id, 2);
    }
}

TEST_F(InviteBackupTest, RestorePostsTokenAndSegmentToThePathWithTheQuestionMark)
{
    // A segment holds 20 contacts, so segment 3 of 45 starts at contact 41 and has 5.
    routes.setStored(45);
    const auto answer = answerOf([&] { restore(3); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->operation, "restore");
    const auto request = server.lastRequestTo("/contacts/addressbook_restore.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // The path ends in a question mark with nothing after it; the segment and the token are in the
    // form.
    EXPECT_TRUE(request->target.ends_with("addressbook_restore.json?")) << request->target;
    const testserver::Pairs expected { { "token", kToken }, { "sync_id", "3" } };
    EXPECT_EQ(request->form, expected);
    EXPECT_EQ(answer->page.sync_id, 3);
    EXPECT_EQ(answer->page.count, 45);
    ASSERT_EQ(answer->page.contacts.size(), 5u);
    EXPECT_EQ(answer->page.contacts.front().display_name, "张三41");
}

TEST_F(InviteBackupTest, RestoreAnswersFillCountAndContacts)
{
    // Twenty contacts fill a segment. The uid is added to show that a restore does not read it.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += std::string(i ? "," : "") + R"({"display_name":"李)" + std::to_string(i) +
                  R"(","phone_number":"139)" + std::to_string(10000000 + i) + R"(","uid":"9"})";
    struct Case {
        const char* name;
        std::string body;
        int resultCode;
        std::string desc;
        int count;
        std::size_t contacts;
    };
    // The count is reported as the server sent it, even if the list is shorter: 45 with 20
    // contacts, or 1 with none. A count sent as the text "2" is converted.
    const Case cases[] = {
        { "a full segment of a larger book",
          R"({"code":0,"zumet":{"result_code":0,"desc":"ok","result":{"contacts":{"count":45,"contact":[)" + twenty +
              "]}}}}",
          0, "ok", 45, 20 },
        { "no contacts level", R"({"code":0,"zumet":{"result_code":4,"desc":"恢复失败","result":{}}})", 4, "恢复失败",
          0, 0 },
        { "contact as an object walks its values",
          R"({"code":0,"zumet":{"result":{"contacts":{"count":"2","contact":{"b":{"display_name":"乙"},"a":{"display_name":"甲"}}}}}})",
          -1, "", 2, 2 },
        { "contact of another type", R"({"code":0,"zumet":{"result":{"contacts":{"count":1,"contact":"x"}}}})", -1, "",
          1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/contacts/addressbook_restore.json", Response::json(c.body));
        const auto answer = answerOf([&] { restore(2); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->page.result_code, c.resultCode);
        EXPECT_EQ(answer->page.desc, c.desc);
        EXPECT_EQ(answer->page.count, c.count);
        EXPECT_EQ(answer->page.contacts.size(), c.contacts);
        EXPECT_EQ(answer->page.sync_id, 2);
        for (const ContactsStruct& contact : answer->page.contacts)
            EXPECT_EQ(contact.uid, ""); // the restore reads names and numbers only
    }
    // The member b is sent before a, so the order of the result shows whether the values are taken
    // in the order of their keys.
    server.route("POST", "/contacts/addressbook_restore.json",
                 Response::json(R"({"code":0,"zumet":{"result":{"contacts":{"contact":{"b":{"display_name":"乙"},"a":{"display_name":"甲"}}}}}})"));
    const auto keyed = answerOf([&] { restore(1); });
    ASSERT_TRUE(keyed);
    ASSERT_EQ(keyed->page.contacts.size(), 2u);
    EXPECT_EQ(keyed->page.contacts.front().display_name, "甲"); // member values in key order
}

TEST_F(InviteBackupTest, ABackupOfTwentyFiveIsRestoredInTwoSegments)
{
    std::list<ContactsStruct> first, second;
    // The first 20 contacts go to segment 1 and the other 5 to segment 2. Contact 24 gets the
    // number 1370000 followed by 1024, which is checked at the end.
    for (int i = 0; i < 25; ++i)
        (i < 20 ? first : second).push_back(person("同事" + std::to_string(i), "1370000" + std::to_string(1000 + i)));
    ASSERT_TRUE(answerOf([&] { backup(kBook, "1", first); }));
    ASSERT_TRUE(answerOf([&] { backup(kBook, "2", second); }));
    std::list<ContactsStruct> restored;
    // The loop has no upper limit of its own. It ends at an empty page or once the reported total
    // is reached: 20 contacts after segment 1, then 25 of 25 after segment 2.
    for (int segment = 1;; ++segment) {
        const auto answer = answerOf([&] { restore(segment); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->page.count, 25);
        if (answer->page.contacts.empty())
            break;
        restored.insert(restored.end(), answer->page.contacts.begin(), answer->page.contacts.end());
        if (static_cast<int>(restored.size()) >= answer->page.count)
            break;
    }
    ASSERT_EQ(restored.size(), 25u);
    EXPECT_EQ(restored.front().display_name, "同事0");
    EXPECT_EQ(restored.back().phone_number, "13700001024");
    EXPECT_EQ(routes.segments(kBook).size(), 2u);
}

TEST_F(InviteBackupTest, ContactsRestoreGetsByPositionWithoutTheToken)
{
    routes.setStored(3);
    // The start is exclusive: after position 1 of the three stored contacts come 2 and 3.
    const auto answer = answerOf([&] { contactsRestore(1, 20); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->operation, "contacts_restore");
    const auto request = server.lastRequestTo("/contacts/restore.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_FALSE(request->header("Content-Type"));
    // The device's imei identifies the caller here, and the token must not appear anywhere in the
    // address.
    const testserver::Pairs expected { { "imei", getDeviceUID() }, { "since_id", "1" }, { "count", "20" } };
    EXPECT_EQ(request->queryPairs, expected);
    EXPECT_EQ(request->target.find("token"), std::string::npos);
    ASSERT_EQ(answer->contacts.size(), 2u);
    EXPECT_EQ(answer->contacts.front().uid, "2");
    EXPECT_EQ(answer->contacts.front().display_name, "张三2");
    EXPECT_EQ(answer->contacts.front().phone_number, "13800001001");

    // This operation reads the contacts from the top level of the answer. The same list inside
    // zumet is ignored, and the call still counts as a success.
    server.route("GET", "/contacts/restore.json",
                 Response::json(R"({"code":0,"zumet":{"contacts":{"contact":[{"uid":"1","display_name":"x"}]}}})"));
    const auto underZumet = answerOf([&] { contactsRestore(0, 20); });
    ASSERT_TRUE(underZumet);
    EXPECT_EQ(underZumet->code, 0);
    EXPECT_TRUE(underZumet->contacts.empty());
}

TEST_F(InviteBackupTest, LookupGetsAPageAndReadsEveryContactField)
{
    // The second contact has a numeric uid and an assist flag sent as text, to show that texts are
    // read strictly and numbers leniently.
    server.route("GET", "/contacts/get_zumet_contancts.json",
                 Response::json(R"({"code":0,"msg":"ok","zumet":{"count":"45","result_code":0,"desc":"ok","contact":[
                     {"uid":"1020","display_name":"陈静","phone_number":"13611112222","notice_type":1,"remind_type":2,"is_assist":1},
                     {"uid":1021,"display_name":"周杰","phone_number":"13955556666","is_assist":"1"}]}})"));
    const auto answer = answerOf([&] { lookup(-5, 20); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->operation, "lookup");
    const auto request = server.lastRequestTo("/contacts/get_zumet_contancts.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    const testserver::Pairs expected { { "imei", getDeviceUID() }, { "since_id", "-5" }, { "count", "20" } };
    EXPECT_EQ(request->queryPairs, expected);
    EXPECT_EQ(request->target.find("token"), std::string::npos);
    EXPECT_EQ(answer->page.count, 45);
    EXPECT_EQ(answer->page.desc, "ok");
    // A lookup has no segment, so the field keeps its initial 0.
    EXPECT_EQ(answer->page.sync_id, 0);
    ASSERT_EQ(answer->page.contacts.size(), 2u);
    const ContactsStruct& first = answer->page.contacts.front();
    EXPECT_EQ(first.uid, "1020");
    EXPECT_EQ(first.display_name, "陈静");
    EXPECT_EQ(first.phone_number, "13611112222");
    EXPECT_EQ(first.notice_type, 1);
    EXPECT_EQ(first.remind_type, 2);
    EXPECT_EQ(first.is_assist, 1);
    EXPECT_EQ(answer->page.contacts.back().uid, ""); // a numeric uid reads as empty
    EXPECT_EQ(answer->page.contacts.back().is_assist, 1);

    server.route("GET", "/contacts/get_zumet_contancts.json",
                 Response::json(R"({"code":0,"zumet":{"count":0,"result_code":0}})"));
    // An answer without the contact member is an empty page and not an error.
    const auto none = answerOf([&] { lookup(0, 20); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->page.count, 0);
    EXPECT_TRUE(none->page.contacts.empty());
}

TEST_F(InviteBackupTest, ServiceListReadsItsNineTextsFromTheServicesMember)
{
    struct Case {
        const char* name;
        std::string body;
        int resultCode;
        std::string desc;
        std::size_t services;
        std::string firstSurplus;
    };
    // One package with all nine fields as texts, reused in the cases below as a list entry, as a
    // lone object and in the wrong place.
    const std::string drop = R"({"package_id":"p1","package_name":"短信包","service_id":"s1","service_name":"短信",
        "service_alias":"dropSms","surplus_count":"30","start_use_time":"2023-01-01","end_use_time":"2099-01-01","use_type":"1"})";
    // The list must be an array under services. A lone object gives no entries but keeps its
    // result code 7, while a payload under zumet leaves the result code at -1.
    const Case cases[] = {
        { "two packages", R"({"code":0,"services":{"result_code":0,"desc":"ok","service":[)" + drop + "," + drop + "]}}",
          0, "ok", 2, "30" },
        { "a count sent as a number reads as empty",
          R"({"code":0,"services":{"result_code":0,"service":[{"service_alias":"dropSms","surplus_count":30}]}})", 0,
          "", 1, "" },
        { "a service object is no list", R"({"code":0,"services":{"result_code":7,"desc":"无服务","service":)" + drop +
              "}}",
          7, "无服务", 0, "" },
        { "the payload under zumet is not read", R"({"code":0,"zumet":{"result_code":1,"service":[)" + drop + "]}}", -1,
          "", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.setServices(c.body);
        const auto answer = answerOf([&] { services(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "services");
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->services.result_code, c.resultCode);
        EXPECT_EQ(answer->services.desc, c.desc);
        ASSERT_EQ(answer->services.services.size(), c.services);
        // front() must not be called on an empty list, and two of the cases have none.
        if (c.services) {
            EXPECT_EQ(answer->services.services.front().surplus_count, c.firstSurplus);
        }
    }
    // The table above compares the surplus count, so the other eight texts are checked here on a
    // single package.
    routes.setServices(R"({"code":0,"services":{"service":[)" + drop + "]}}");
    const auto full = answerOf([&] { services(); });
    ASSERT_TRUE(full);
    ASSERT_EQ(full->services.services.size(), 1u);
    const auto& s = full->services.services.front();
    EXPECT_EQ(s.package_id, "p1");
    EXPECT_EQ(s.package_name, "短信包");
    EXPECT_EQ(s.service_id, "s1");
    EXPECT_EQ(s.service_name, "短信");
    EXPECT_EQ(s.service_alias, "dropSms");
    EXPECT_EQ(s.start_use_time, "2023-01-01");
    EXPECT_EQ(s.end_use_time, "2099-01-01");
    EXPECT_EQ(s.use_type, "1");
    const auto request = server.lastRequestTo("/service/list.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryPairs, (testserver::Pairs { { "imei", getDeviceUID() } }));
    EXPECT_EQ(logText().find("短信包"), std::string::npos); // the answer is not logged
}

TEST_F(InviteBackupTest, FailuresReportAFreshResult)
{
    struct Operation {
        const char* name;
        const char* method;
        const char* path;
        std::function<void()> send;
    };
    // The name is also the operation the callback must report. A lambda sends each request with
    // arguments that do not matter for the failure.
    const Operation operations[] = {
        { "backup", "POST", "/contacts/addressbook.json", [this] { backup(kBook, "4", {}); } },
        { "restore", "POST", "/contacts/addressbook_restore.json", [this] { restore(4); } },
        { "lookup", "GET", "/contacts/get_zumet_contancts.json", [this] { lookup(0, 20); } },
        { "contacts_restore", "GET", "/contacts/restore.json", [this] { contactsRestore(0, 20); } },
        { "services", "GET", "/service/list.json", [this] { services(); } },
    };
    // Data for all five operations at once, added to an answer whose code is a failure. If a
    // command read it in spite of the code, the checks below would find a 9, a date or a contact.
    const std::string everything =
        R"("zumet":{"result_code":9,"desc":"d","count":3,"contact":[{}],"result":{"contacts":{"count":3,"date":"x","contact":[{}]}}},)"
        R"("services":{"result_code":9,"service":[{}]},"contacts":{"contact":[{}]})";
    struct Failure {
        const char* name;
        Response response;
        int code;
        const char* msg;
    };
    // The server's own code and message are passed on, while text that is not JSON becomes -1 and
    // an HTTP error status becomes -2, each with a fixed message.
    const Failure failures[] = {
        { "server code", Response::json(R"({"code":2,"msg":"登录已过期",)" + everything + "}"), 2, "登录已过期" },
        { "not JSON", Response::text("oops"), -1, "数据错误,请重试" },
        { "HTTP 500", Response::text("", 500), -2, "服务器请求失败" },
    };
    for (const Failure& f : failures) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(f.name) + ": " + op.name);
            // Replaces the route for this operation alone, so each of the fifteen combinations
            // gets the intended answer.
            server.route(op.method, op.path, f.response);
            const auto answer = answerOf([&] { op.send(); });
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->operation, op.name);
            EXPECT_EQ(answer->code, f.code);
            EXPECT_EQ(answer->msg, f.msg);
            // A fresh result: its code is no success.
            EXPECT_EQ(answer->backup.result_code, -1);
            EXPECT_EQ(answer->backup.date, "");
            // The results of all operations are checked each time, not just those of the one that
            // was sent, so a value stored in the wrong place is found as well.
            EXPECT_EQ(answer->page.result_code, -1);
            EXPECT_EQ(answer->page.count, 0);
            EXPECT_TRUE(answer->page.contacts.empty());
            EXPECT_TRUE(answer->contacts.empty());
            EXPECT_EQ(answer->services.result_code, -1);
            EXPECT_TRUE(answer->services.services.empty());
        }
    }
    // Fifteen failed commands must leave nothing behind in the manager.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(InviteBackupTest, NoLogOrConsoleLineHoldsTheToken)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The outcomes are kept as flags and asserted after both captures have ended, because an
    // assertion in between would leave the test with the capture still running.
    const bool backedUp = answerOf([&] { backup(kBook, "1", { person("王芳", "13700002222") }); }).has_value();
    const bool restored = answerOf([&] { restore(1); }).has_value();
    // An unreadable answer takes the error path, which must not write out the token either.
    server.route("POST", "/contacts/addressbook.json", Response::text("not json"));
    const bool unreadable = answerOf([&] { backup(kBook, "2", {}); }).has_value();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(backedUp && restored && unreadable);
    const std::string log = logText();
    EXPECT_NE(log.find("contacts/addressbook_restore.json?"), std::string::npos) << log; // the address only
    EXPECT_EQ(log.find("contacts/addressbook.json"), std::string::npos) << log; // the backup logs no request
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
}

} // namespace
