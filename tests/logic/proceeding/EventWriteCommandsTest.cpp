/*
 * Drives the add, update, delete and detail-by-umid event commands end to end against a local test
 * HTTP server and checks what is sent, what the callback receives and what is logged. A test
 * typically registers a canned answer for a path, starts a command through a fixture helper, pumps
 * until the callback has recorded an answer, then inspects that answer and the request the server
 * saw. The server, the recording callback and the log are shared by the steps of a test, so
 * requests and log text are read only after the answer has arrived. Tables of cases cover
 * malformed, failed and oddly typed answers, and two tests also capture the standard streams to
 * check that tokens do not show up there.
 */
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/proceeding/IProceeding.h"
#include "platform/security/Keychain.h"
#include "platform/core/Files.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/proceeding/ProceedingTestSupport.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testserver::Response;
using Events = IProceedingCallback::EventsResponseStruct;
using Deleted = IProceedingCallback::EventDeleteResponseStruct;
using Details = IProceedingCallback::GetDetailByUmidResponseStruct;

// The leading slash matters: these strings are used both as route keys and, in the delete and
// detail test, as the start of the raw request target, as in "/events/del.json" followed by "?"
// and the query.
constexpr const char* kAddPath = "/events/add.json";
constexpr const char* kUpdatePath = "/events/update.json";
constexpr const char* kDeletePath = "/events/del.json";
constexpr const char* kDetailPath = "/events/get_detail_by_umid.json";

using proceedingtest::Answer;

// The sixteen form names of an add or update, in their order.
const std::vector<std::string> kFormNames = { "title",      "position",   "type",         "repeat",
                                              "remind",     "start_time", "end_time",     "desc_text",
                                              "create_uid", "eid_group",  "event_uuid",   "require_push",
                                              "notice_type", "remind_type", "repeat_count", "shortcut_id" };

// The add and update requests are separate types with the same sixteen members, so a template
// fills either one. The values mix Chinese text, blanks, colons and a line break, so a round trip
// through the form also exercises the encoding.
template <class Record>
Record fullRecord()
{
    Record r;
    r.title = "周例会";
    r.position = "会议室A";
    r.type = "1";
    r.repeat = "每周";
    r.remind = "15";
    r.start_time = "2026-12-21 09:30:00";
    r.end_time = "2026-12-21 10:30:00";
    r.desc_text = "本周进度\n下周计划";
    r.create_uid = "10001";
    r.eid_group = "g7";
    r.event_uuid = "0F8C2D3E-1A2B-4C5D-8E9F-001122334455";
    r.require_push = "1";
    r.notice_type = "2";
    r.remind_type = "3";
    r.repeat_count = "10";
    r.shortcut_id = "42";
    return r;
}

// Must list the members in exactly the order of kFormNames, because the form test pairs the two
// lists by index. A new form field has to go into both, at the same position, as well as into
// fullRecord.
template <class Record>
std::vector<std::string> valuesOf(const Record& r)
{
    return { r.title,      r.position,  r.type,         r.repeat,       r.remind,      r.start_time,
             r.end_time,   r.desc_text, r.create_uid,   r.eid_group,    r.event_uuid,  r.require_push,
             r.notice_type, r.remind_type, r.repeat_count, r.shortcut_id };
}

// Gives every test a stored token and a working default answer for each of the four paths. The
// helpers hand back the command pointer for the test that tracks commands; elsewhere it is dropped
// and the test waits on the callback instead.
class EventWriteCommandsTest : public proceedingtest::ProceedingCommandTest {
protected:
    // A distinctive text, so that finding it in a request, the log or captured output cannot be a
    // chance match.
    static constexpr const char* kToken = "Ev3nt-Token_0815";

    void SetUp() override
    {
        ProceedingCommandTest::SetUp();
        // Without a stored token, the checks that requests and logs do not contain it would pass
        // for no reason. A fatal failure here also keeps GoogleTest from running the test body.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        // The blank at the end of the "event_uuid " key is deliberate: the tests below expect the
        // uuid to be taken from that spelling, and to stay empty when the blank is absent.
        const Response event = Response::json(R"({"code":0,"msg":"ok","event":{"event_id":"1","event_uuid ":"u1"}})");
        server.route("POST", kAddPath, event);
        server.route("POST", kUpdatePath, event);
        // The "return_code " key ends in a blank too, and the delete cases depend on it in the
        // same way.
        server.route("GET", kDeletePath,
                     Response::json(R"({"code":0,"msg":"ok","event":{"event_id":"1","return_code ":0,"mess":""}})"));
        server.route("GET", kDetailPath, Response::json(R"({"code":0,"msg":"ok","events":{"event":[]}})"));
    }

    // Called without an argument, this sends a record with nothing filled in, which the tests use
    // both as a quick valid request and to see how empty fields are sent.
    ICommand* add(const IProceeding::EvnetAddRequestStruct& r = {}) { return module().eventAdd(&callback, r); }
    ICommand* update(const IProceeding::EvnetUpdateRequestStruct& r = {})
    {
        return module().evnetUpdate(&callback, r);
    }
    // The request record is a local that ends when this helper returns, while the answer arrives
    // later, during pumping. The same holds for detail().
    ICommand* remove(const std::string& eventId)
    {
        IProceeding::EvnetDeleteRequestStruct r;
        r.event_id = eventId;
        return module().evnetDelete(&callback, r);
    }
    ICommand* detail(const std::string& umid)
    {
        IProceeding::GetDetailByUmidRequestStruct r;
        r.umid = umid;
        return module().getDetailByUmid(&callback, r);
    }
};

// Both adds start before anything is pumped, so two commands of the same kind are pending together
// and must be kept apart by their pointers.
TEST_F(EventWriteCommandsTest, TwoAddsAreTwoListedCommandsEachAnsweredOnce)
{
    // The pointers serve only as identities. Once the answers are in, they are passed to
    // findCommand but not dereferenced, since the commands are expected to be gone by then.
    const ICommand* first = add();
    const ICommand* second = add();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(first));
    EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(second));

    // Waiting for at least two, rather than exactly two, means a surplus answer ends the wait at
    // once and is then reported by the exact count below.
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    // The condition is never true, so this pumps for the whole given time and leaves room for a
    // repeated callback to show up. The result is ignored because running out of time is the
    // expected end.
    test::pumpUntil([] { return false; }, 0.2);
    ASSERT_EQ(callback.answers.size(), 2u);
    for (const Answer& a : callback.answers) {
        EXPECT_EQ(a.operation, "add");
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.event.event_uuid, "u1");
    }
    // Each command was still listed while its callback ran, and both are gone.
    EXPECT_EQ(callback.answers[0].liveCommands + callback.answers[1].liveCommands, 3u);
    // The sum of 3 above is 2 + 1: the first callback sees both commands listed, the second only
    // its own. Removing a command before its callback would give 1 + 0, and keeping both until the
    // end would give 2 + 2.
    EXPECT_FALSE(ManagerModule::sharedManagerModule()->findCommand(first));
    EXPECT_FALSE(ManagerModule::sharedManagerModule()->findCommand(second));
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(EventWriteCommandsTest, AddAndUpdatePostTheDeviceIdAndSixteenPairsInOrder)
{
    // The function member hides the different request types, so one loop can check both
    // operations. The lambdas capture by reference, so the records they use must be declared
    // before the table and outlive the loop.
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* path;
        std::vector<std::string> values;
    };
    const auto addRecord = fullRecord<IProceeding::EvnetAddRequestStruct>();
    const auto updateRecord = fullRecord<IProceeding::EvnetUpdateRequestStruct>();
    // Sixteen empty strings: a record with nothing filled must still send every name, each with an
    // empty value.
    const std::vector<std::string> empty(kFormNames.size());
    const Case cases[] = {
        { "add, every field", [&] { add(addRecord); }, kAddPath, valuesOf(addRecord) },
        { "update, every field", [&] { update(updateRecord); }, kUpdatePath, valuesOf(updateRecord) },
        { "add, nothing filled", [&] { add(); }, kAddPath, empty },
        { "update, nothing filled", [&] { update(); }, kUpdatePath, empty },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerOf(c.send));
        // Read only after the answer has come, which guarantees that the server has already
        // received the request.
        const auto request = lastRequest(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->query, "");
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        // Every pair is present, in order, with its value unchanged after
        // decoding, and nothing else: no token, no server id.
        ASSERT_EQ(request->form.size(), kFormNames.size() + 1);
        // The device id takes index 0, which shifts the named fields by one: title is form[1] and
        // shortcut_id is form[16]. The size of 17 was asserted first, so the indexing here stays
        // in range.
        EXPECT_EQ(request->form[0].first, "imei");
        EXPECT_EQ(request->form[0].second, getDeviceUID());
        for (std::size_t i = 0; i < kFormNames.size(); ++i) {
            EXPECT_EQ(request->form[i + 1].first, kFormNames[i]);
            EXPECT_EQ(request->form[i + 1].second, c.values[i]) << kFormNames[i];
        }
        EXPECT_FALSE(request->formValue("event_id"));
        EXPECT_FALSE(request->formValue("token"));
    }
}

// Compares the raw body, because a decoded form would not show the exact separators, such as
// whether an empty field still carries its equals sign.
TEST_F(EventWriteCommandsTest, AnEmptyRecordSendsEveryNameWithNothingAfterIt)
{
    ASSERT_TRUE(answerOf([&] { add(); }));
    const auto request = lastRequest(kAddPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body, "imei=" + getDeviceUID()
                                 + "&title=&position=&type=&repeat=&remind=&start_time=&end_time=&desc_text="
                                   "&create_uid=&eid_group=&event_uuid=&require_push=&notice_type=&remind_type="
                                   "&repeat_count=&shortcut_id=");
}

TEST_F(EventWriteCommandsTest, TextValuesAreEncodedOnceAndArriveUnchanged)
{
    struct Case {
        std::string title;
        std::string encoded;
    };
    // In the first case "&" becomes %26, "=" becomes %3D, "+" becomes %2B, the blank becomes %20
    // and not "+", and each Chinese character becomes the three escapes of its UTF-8 bytes.
    // Encoding "100%" twice would give "100%2525". The last case holds only unreserved characters,
    // which must pass through untouched.
    const Case cases[] = {
        { "a&b=c+d 会议", "a%26b%3Dc%2Bd%20%E4%BC%9A%E8%AE%AE" },
        { "100%", "100%25" },
        { "x&token=evil", "x%26token%3Devil" },
        { "Plain-text_1.0~", "Plain-text_1.0~" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        IProceeding::EvnetUpdateRequestStruct record;
        // The same text goes into two fields, so the encoding is checked in the middle of the form
        // as well as in the first named field.
        record.title = c.title;
        record.desc_text = c.title;
        ASSERT_TRUE(answerOf([&] { update(record); }));
        const auto request = lastRequest(kUpdatePath);
        ASSERT_TRUE(request);
        // Including the neighbouring names pins the whole value: nothing may stand before or after
        // the encoded text. Decoding alone would not tell %20 from "+".
        EXPECT_NE(request->body.find("&title=" + c.encoded + "&position="), std::string::npos) << request->body;
        EXPECT_EQ(request->formValue("title"), c.title);
        EXPECT_EQ(request->formValue("desc_text"), c.title);
        // For "x&token=evil" this shows that the separators inside a title stay part of its value
        // and do not form a pair of their own.
        EXPECT_FALSE(request->formValue("token"));
    }
}

TEST_F(EventWriteCommandsTest, DeleteAndDetailAreGetsWithTheDeviceIdAndTheirId)
{
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* path;
        std::string query; // as it arrives, undecoded
        const char* idName;
        std::string id;
    };
    // Placed in the expected query as it is, so the comparison relies on the device id containing
    // nothing that needs escaping.
    const std::string device = getDeviceUID();
    // An empty id still sends its name with an equals sign. The id "7&imei=x" must arrive as
    // 7%26imei%3Dx, so that it does not turn into a second imei pair.
    const Case cases[] = {
        { "delete", [&] { remove("1024"); }, kDeletePath, "imei=" + device + "&event_id=1024", "event_id", "1024" },
        { "delete, empty id", [&] { remove(""); }, kDeletePath, "imei=" + device + "&event_id=", "event_id", "" },
        { "delete, id with separators", [&] { remove("7&imei=x"); }, kDeletePath,
          "imei=" + device + "&event_id=7%26imei%3Dx", "event_id", "7&imei=x" },
        { "detail", [&] { detail("m-77"); }, kDetailPath, "imei=" + device + "&umid=m-77", "umid", "m-77" },
        { "detail, not ASCII", [&] { detail("会"); }, kDetailPath, "imei=" + device + "&umid=%E4%BC%9A", "umid",
          "会" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerOf(c.send));
        const auto request = lastRequest(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // The target is compared undecoded, which fixes the order of the pairs and the escapes.
        // The next check reads the id decoded, so both forms are covered.
        EXPECT_EQ(request->target, std::string(c.path) + "?" + c.query);
        EXPECT_EQ(request->queryValue(c.idName), c.id);
        // Holds for the id with separators too: unescaped, "7&imei=x" would have made three pairs.
        EXPECT_EQ(request->queryPairs.size(), 2u);
        EXPECT_TRUE(request->body.empty());
        EXPECT_FALSE(request->header("Content-Type"));
    }
}

TEST_F(EventWriteCommandsTest, AddAndUpdateAnswersFillTheEventRecord)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        std::string eventId;
        std::string eventUuid;
        int isRead;
        std::string title;
    };
    // A missing or textual code counts as 0 and the event is still read, while code 3 keeps its
    // message but leaves the record empty. An empty or cut-off body gives -1 and status 500 gives
    // -2, each with a fixed message, even though the 500 body is valid JSON with code 0. Text
    // fields accept only JSON strings, so event_id 3 yields an empty text, whereas is_read accepts
    // both 1 and "1".
    const Case cases[] = {
        { "uuid key with its blank", Response::json(R"({"code":0,"msg":"ok","event":{"event_id":"9","event_uuid ":"u-9","title":"季度评审"}})"),
          0, "ok", "9", "u-9", 0, "季度评审" },
        { "uuid key without the blank", Response::json(R"({"code":0,"event":{"event_id":"9","event_uuid":"u-9"}})"), 0,
          "", "9", "", 0, "" },
        { "is_read as text", Response::json(R"({"code":0,"event":{"is_read":"1"}})"), 0, "", "", "", 1, "" },
        { "is_read as number", Response::json(R"({"code":0,"event":{"is_read":1}})"), 0, "", "", "", 1, "" },
        { "is_read missing", Response::json(R"({"code":0,"event":{"event_id":"3"}})"), 0, "", "3", "", 0, "" },
        { "id as a number", Response::json(R"({"code":0,"event":{"event_id":3,"title":["x"]}})"), 0, "", "", "", 0,
          "" },
        { "no event", Response::json(R"({"code":0,"msg":"ok","zumet":{"event_id":"3"}})"), 0, "ok", "", "", 0, "" },
        { "event not an object", Response::json(R"({"code":0,"event":"3"})"), 0, "", "", "", 0, "" },
        { "no code", Response::json(R"({"event":{"event_id":"5","event_uuid ":"u5"}})"), 0, "", "5", "u5", 0, "" },
        { "code as text", Response::json(R"({"code":"0","event":{"event_id":"5"}})"), 0, "", "5", "", 0, "" },
        { "code 3 with a payload",
          Response::json(R"({"code":3,"msg":"事件不存在","event":{"event_id":"5","event_uuid ":"u5","is_read":1}})"), 3,
          "事件不存在", "", "", 0, "" },
        { "empty body", Response::text(""), -1, "数据错误,请重试", "", "", 0, "" },
        { "cut off", Response::json(R"({"code":0,"event":{"event_id":"5",)"), -1, "数据错误,请重试", "", "", 0, "" },
        { "status 500", Response::json(R"({"code":0,"event":{"event_id":"5"}})", 500), -2, "服务器请求失败", "", "", 0,
          "" },
    };
    for (const char* operation : { "add", "update" }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation) + ": " + c.name);
            // Converted to a string first, because comparing two character pointers would compare
            // addresses and not text.
            const bool isAdd = std::string(operation) == "add";
            // Registering the path again puts this case's answer in place of the fixture's default
            // or the previous case's answer.
            server.route("POST", isAdd ? kAddPath : kUpdatePath, c.response);
            const auto a = answerOf([&] { isAdd ? add() : update(); });
            ASSERT_TRUE(a);
            EXPECT_EQ(a->operation, operation);
            EXPECT_EQ(a->code, c.code);
            EXPECT_EQ(a->msg, c.msg);
            EXPECT_EQ(a->event.event_id, c.eventId);
            EXPECT_EQ(a->event.event_uuid, c.eventUuid);
            EXPECT_EQ(a->event.is_read, c.isRead);
            EXPECT_EQ(a->event.title, c.title);
        }
    }
}

TEST_F(EventWriteCommandsTest, AnAddAnswerFillsEveryFieldOfTheEvent)
{
    // Every value differs from the others, the last two times by just one minute, so a field
    // filled from the wrong key would fail its check.
    server.route("POST", kAddPath, Response::json(R"({"code":0,"msg":"ok","event":{
        "event_id":"12","event_uuid ":"u-12","imei":"dev-1","title":"客户拜访","position":"上海",
        "type":"2","repeat":"0","remind":"30","start_time":"2026-12-28 14:00:00",
        "end_time":"2026-12-28 16:00:00","desc_text":"带上合同","last_read_time":"2026-12-16 08:00:00",
        "last_modify_time":"2026-12-16 08:01:00","is_read":"1"}})"));
    const auto a = answerOf([&] { add(); });
    ASSERT_TRUE(a);
    const Events& e = a->event;
    EXPECT_EQ(e.event_id, "12");
    EXPECT_EQ(e.event_uuid, "u-12");
    EXPECT_EQ(e.imei, "dev-1");
    EXPECT_EQ(e.title, "客户拜访");
    EXPECT_EQ(e.position, "上海");
    EXPECT_EQ(e.type, "2");
    EXPECT_EQ(e.repeat, "0");
    EXPECT_EQ(e.remind, "30");
    EXPECT_EQ(e.start_time, "2026-12-28 14:00:00");
    EXPECT_EQ(e.end_time, "2026-12-28 16:00:00");
    EXPECT_EQ(e.desc_text, "带上合同");
    EXPECT_EQ(e.last_read_time, "2026-12-16 08:00:00");
    EXPECT_EQ(e.last_modify_time, "2026-12-16 08:01:00");
    EXPECT_EQ(e.is_read, 1);
}

TEST_F(EventWriteCommandsTest, DeleteAnswersFillTheDeleteRecord)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        // The callback's own record type holds the expected values, in the order event_id,
        // return_code, mess. An empty initializer stands for a record that was left unfilled.
        Deleted record;
    };
    // The outer code and the inner return code are independent: with an outer 0 the record is
    // filled even when the inner value is 1. The inner value may be a number or a numeric text, so
    // "2" gives 2, but it is read only from the key with the trailing blank; otherwise it stays 0.
    const Case cases[] = {
        { "return code with its blank",
          Response::json(R"({"code":0,"msg":"ok","event":{"event_id":"8","return_code ":1,"mess":"事件不存在"}})"), 0,
          "ok", { "8", 1, "事件不存在" } },
        { "return code as text", Response::json(R"({"code":0,"event":{"event_id":"8","return_code ":"2"}})"), 0, "",
          { "8", 2, "" } },
        { "return code without the blank", Response::json(R"({"code":0,"event":{"event_id":"8","return_code":1}})"), 0,
          "", { "8", 0, "" } },
        { "no event", Response::json(R"({"code":0,"msg":"ok"})"), 0, "ok", {} },
        { "code 3 with a payload", Response::json(R"({"code":3,"msg":"无权删除","event":{"event_id":"8","return_code ":1}})"),
          3, "无权删除", {} },
        { "empty body", Response::text(""), -1, "数据错误,请重试", {} },
        { "status 500", Response::json(R"({"code":0,"event":{"event_id":"8"}})", 500), -2, "服务器请求失败", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kDeletePath, c.response);
        const auto a = answerOf([&] { remove("8"); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, "delete");
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->msg, c.msg);
        EXPECT_EQ(a->deleted.event_id, c.record.event_id);
        EXPECT_EQ(a->deleted.return_code, c.record.return_code);
        EXPECT_EQ(a->deleted.mess, c.record.mess);
    }
}

TEST_F(EventWriteCommandsTest, DetailAnswersKeepEventsAndPartnersInAnswerOrder)
{
    // Status is typed differently on purpose at the two levels. An event's status must be text, so
    // "1" is kept and 3 becomes empty. A partner's status may also be a number, so 2 gives "2" and
    // -1 gives "-1", and a missing one gives "0".
    server.route("GET", kDetailPath, Response::json(R"({"code":0,"msg":"ok","events":{"event":[
        {"event_id":"31","imei":"dev-1","title":"周例会","position":"会议室A","type":"1","repeat":"每周",
         "remind":"15","start_time":"2026-12-21 09:30:00","end_time":"2026-12-21 10:30:00","desc_text":"进度",
         "last_modify_time":"2026-12-15 18:00:00","status":"1",
         "partners":{"partner":[{"display_name":"李四","status":"2"},{"display_name":"王五","status":2},
                                {"display_name":"赵六"}]}},
        {"event_id":"32","title":"季度评审","status":3,"partners":{"partner":[{"display_name":"钱七","status":-1}]}}
    ]}})"));
    const auto a = answerOf([&] { detail("m-1"); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->operation, "detail");
    EXPECT_EQ(a->code, 0);
    EXPECT_EQ(a->msg, "ok");
    // Fatal, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(a->details.events.size(), 2u);
    const auto& first = a->details.events.front();
    EXPECT_EQ(first.event_id, "31");
    EXPECT_EQ(first.imei, "dev-1");
    EXPECT_EQ(first.title, "周例会");
    EXPECT_EQ(first.position, "会议室A");
    EXPECT_EQ(first.type, ""); // never read from the answer
    EXPECT_EQ(first.repeat, "每周");
    EXPECT_EQ(first.remind, "15");
    EXPECT_EQ(first.start_time, "2026-12-21 09:30:00");
    EXPECT_EQ(first.end_time, "2026-12-21 10:30:00");
    EXPECT_EQ(first.desc_text, "进度");
    EXPECT_EQ(first.last_modify_time, "2026-12-15 18:00:00");
    EXPECT_EQ(first.status, "1");
    // Collecting name and status as pairs lets one comparison check the count, the order and the
    // match between each partner and its status.
    std::vector<std::pair<std::string, std::string>> partners;
    for (const auto& p : first.partners)
        partners.emplace_back(p.display_name, p.status);
    EXPECT_EQ(partners, (std::vector<std::pair<std::string, std::string>> {
                            { "李四", "2" }, { "王五", "2" }, { "赵六", "0" } }));
    const auto& second = a->details.events.back();
    EXPECT_EQ(second.event_id, "32");
    EXPECT_EQ(second.status, ""); // a number where a text belongs
    ASSERT_EQ(second.partners.size(), 1u);
    EXPECT_EQ(second.partners.front().status, "-1");
}

TEST_F(EventWriteCommandsTest, DetailAnswersWithoutEventsOrPartnersGiveEmptyLists)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        std::vector<std::size_t> partnerCounts; // one entry per event
    };
    // An empty list means no events at all, while { 0 } means one event without partners. Elements
    // that are not objects still count: the 5 becomes an event with no partners and the 7 becomes
    // one partner, giving { 0, 1 }.
    const Case cases[] = {
        { "events without event", Response::json(R"({"code":0,"msg":"ok","events":{}})"), 0, "ok", {} },
        { "no events", Response::json(R"({"code":0,"msg":"ok","event":[{"event_id":"1"}]})"), 0, "ok", {} },
        { "event not an array", Response::json(R"({"code":0,"events":{"event":{"event_id":"1"}}})"), 0, "", {} },
        { "no partners", Response::json(R"({"code":0,"events":{"event":[{"event_id":"1"}]}})"), 0, "", { 0 } },
        { "partners without partner", Response::json(R"({"code":0,"events":{"event":[{"partners":{}}]}})"), 0, "",
          { 0 } },
        { "partner not an array", Response::json(R"({"code":0,"events":{"event":[{"partners":{"partner":"x"}}]}})"), 0,
          "", { 0 } },
        { "an element that is no object", Response::json(R"({"code":0,"events":{"event":[5,{"partners":{"partner":[7]}}]}})"),
          0, "", { 0, 1 } },
        { "code 3 with a payload", Response::json(R"({"code":3,"msg":"失败","events":{"event":[{"event_id":"1"}]}})"), 3,
          "失败", {} },
        { "empty body", Response::text(""), -1, "数据错误,请重试", {} },
        { "status 500", Response::json(R"({"code":0,"events":{"event":[{}]}})", 500), -2, "服务器请求失败", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kDetailPath, c.response);
        const auto a = answerOf([&] { detail("m-1"); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->msg, c.msg);
        // Comparing this list checks the number of events and the partners of each one in a single
        // step.
        std::vector<std::size_t> counts;
        for (const auto& event : a->details.events)
            counts.push_back(event.partners.size());
        EXPECT_EQ(counts, c.partnerCounts);
    }
}

TEST_F(EventWriteCommandsTest, TheDeleteLogsItsWholeAnswerBeforeReadingItAndNeverPrintsIt)
{
    const std::string secret = "del-SECRET-4711";
    // The first raw string stops just after the opening quote of the token value and the second
    // begins with its closing quote, so the secret lands inside a well-formed JSON string.
    const std::string body = R"({"code":0,"msg":"ok","token":")" + secret
        + R"(","event":{"event_id":"77","return_code ":0,"mess":"已删除 李四 13900139000"}})";
    server.route("GET", kDeletePath, Response::json(body));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto a = answerOf([&] { remove("77"); });
    // Both captures end before the first assertion. A fatal assertion leaves the test at once, and
    // with a capture still running its message would be swallowed and later tests disturbed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->deleted.event_id, "77");

    const std::string log = logText();
    // Differs from the body sent only in the token, which becomes ***. The rest, including the
    // text of mess, is expected in the log unchanged.
    const std::string masked = R"({"code":0,"msg":"ok","token":"***","event":{"event_id":"77","return_code ":0,)"
                               R"("mess":"已删除 李四 13900139000"}})";
    // The line ends on both sides make the match cover one complete log line, so a shortened or
    // extended body would not be found. The position found is that of the line end before the
    // body.
    const std::size_t bodyLine = log.find("\r\npbyHttpBody:" + masked + "\r\n");
    ASSERT_NE(bodyLine, std::string::npos) << log;
    // Searches backwards for the nearest header. If the first line end after it is the one at
    // bodyLine, the header stands on the line directly above the body.
    const std::size_t header = log.rfind("[DEBUG:]", bodyLine);
    ASSERT_NE(header, std::string::npos);
    // The body line's own DEBUG header: no line ends between the two.
    EXPECT_EQ(log.find("\r\n", header), bodyLine);
    // Logged before the answer was read: the styled answer comes after it.
    const std::size_t styled = log.find("\"mess\" : ", bodyLine);
    // The blanks around the colon occur only in the styled form, since the raw body has "mess":
    // without them. The search therefore cannot match the body line itself, and starting it at
    // bodyLine proves the order.
    EXPECT_NE(styled, std::string::npos) << log;
    EXPECT_NE(log.find("events/del.json?imei="), std::string::npos);

    // The log is left out of this loop because it is meant to hold the body line; the loop after
    // it covers all three texts for the secret.
    for (const std::string& output : { out, err })
        EXPECT_EQ(output.find("pbyHttpBody"), std::string::npos) << output;
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(secret), std::string::npos) << output;
}

TEST_F(EventWriteCommandsTest, NoRequestCarriesTheTokenAndNoOutputShowsIt)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The four commands are started without waiting in between, so their answers may come in any
    // order and only their number is awaited.
    add(fullRecord<IProceeding::EvnetAddRequestStruct>());
    update();
    remove("5");
    detail("m");
    // Kept in a variable rather than asserted here, so that both captures are closed before a
    // failure can leave the test.
    const bool answered = test::pumpUntil([&] { return callback.answers.size() >= 4; });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    // Looks at the target as well as the body, since two of the commands carry their data in the
    // query and two in the form.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target.find(kToken), std::string::npos) << request.target;
        EXPECT_EQ(request.body.find(kToken), std::string::npos) << request.body;
    }
    const std::string log = logText();
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(kToken), std::string::npos);
    // Each request's address is logged as it is sent.
    const std::string base = "\r\nurl:" + server.baseUrl();
    const std::string device = getDeviceUID();
    for (const std::string& url : { base + "events/add.json\r\n", base + "events/update.json\r\n",
                                    base + "events/del.json?imei=" + device + "&event_id=5\r\n",
                                    base + "events/get_detail_by_umid.json?imei=" + device + "&umid=m\r\n" })
        EXPECT_NE(log.find(url), std::string::npos) << url << "\n" << log;
}

} // namespace
