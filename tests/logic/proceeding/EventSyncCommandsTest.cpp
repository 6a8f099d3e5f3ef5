// The event read, restore, backup, read-receipt and acceptance commands and
// the download-information command against the loopback server: what each
// sends, how each reads its answer, and what reaches the log.

#include "tests/logic/proceeding/ProceedingTestSupport.h"
#include "tests/server/Codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using proceedingtest::Answer;
using testserver::Response;
using EventRecord = IProceedingCallback::EventReadResponseStruct;

constexpr const char* kReadPath = "/events/read.json";
constexpr const char* kRestorePath = "/events/restore.json";
constexpr const char* kBackupPath = "/events/backup.json";
constexpr const char* kSureReadPath = "/events/sure_read.json";
constexpr const char* kAcceptPath = "/events/confirm_accept";
constexpr const char* kDownloadPath = "/app/downloadapp.json";
// Expected together with code -1 when the body cannot be parsed as JSON, an empty body included.
constexpr const char* kDataError = "数据错误,请重试";

// An empty person prints as ":" alone, and one with only the number 2 as "2:", so a blank entry in
// a list stays visible.
std::string person(const IProceedingCallback::EventMemberResponseStruct& p)
{
    return p.number + ":" + p.display_name;
}

// The fields the reading cases look at, in one line.
std::string summary(const EventRecord& e)
{
    std::ostringstream out;
    out << "id=" << e.event_id << " title=" << e.title << " type=" << e.type << " status=" << e.status
        << " repeate_count=" << e.repeate_count << " is_read=" << e.is_read
        << " sponsor=" << person(e.multi_persons.sponsor) << " members=[";
    const char* separator = "";
    for (const auto& member : e.multi_persons.members) {
        out << separator << person(member);
        separator = ",";
    }
    out << "]";
    return out.str();
}

// Events without an id keep their place: three events of which only the middle one has the id 3
// print as "[,3,]". The comparisons thus check the number and order of events as well as their
// ids.
std::string ids(const std::list<EventRecord>& events)
{
    std::string text = "[";
    const char* separator = "";
    for (const auto& e : events) {
        text += separator + e.event_id;
        separator = ",";
    }
    return text + "]";
}

// The record an answer delivered, in one line, for the operation it went to.
std::string recordOf(const Answer& a)
{
    // An operation not listed here gives an empty text, and so would emptyRecordOf() for the same
    // name. Comparing the two proves nothing unless the operation has a branch, so a new command
    // needs one here.
    std::ostringstream out;
    if (a.operation == "read") {
        out << ids(a.read);
    } else if (a.operation == "restore") {
        out << "result_code=" << a.restore.result_code << " desc=" << a.restore.desc << " count=" << a.restore.count
            << " event=" << ids(a.restore.event);
    } else if (a.operation == "backup") {
        out << "return_code=" << a.backup.return_code << " succ_num=" << a.backup.succ_num
            << " desc=" << a.backup.desc;
    } else if (a.operation == "sure_read") {
        out << "event_id=" << a.sureRead.event_id << " return_code=" << a.sureRead.return_code
            << " mess=" << a.sureRead.mess;
    } else if (a.operation == "confirm_accept") {
        out << "return_code=" << a.accept.return_code << " mess=" << a.accept.mess;
    } else if (a.operation == "downloadapp") {
        const auto& d = a.download;
        out << "result_code=" << d.result_code << " timeaspn=" << d.timeaspn << " uid=" << d.uid << " desc=" << d.desc
            << " downloadversion=" << d.downloadversion << " downloadimg=" << d.downloadimg
            << " downloadurl=" << d.downloadurl << " downloadphone=" << d.downloadphone
            << " downloademail=" << d.downloademail;
    }
    return out.str();
}

// Prints a freshly constructed Answer, so the expected text follows the initial values of the
// response structs and need not repeat them.
std::string emptyRecordOf(const std::string& operation)
{
    Answer empty;
    empty.operation = operation;
    return recordOf(empty);
}

// An event object of the read and restore answers with the given id.
std::string eventJson(int id)
{
    // The id goes in as text, not as a number: 3 gives {"event_id":"3","title":"事件3"}. The event
    // reader leaves text fields empty when they arrive as numbers.
    return R"({"event_id":")" + std::to_string(id) + R"(","title":"事件)" + std::to_string(id) + R"("})";
}

// Gives each of the six commands a default success answer and a short sender that reports to the
// fixture's shared callback. Tests replace the answer of a path where they need another and leave
// the rest as set up.
class EventSyncCommandsTest : public proceedingtest::ProceedingCommandTest {
protected:
    void SetUp() override
    {
        ProceedingCommandTest::SetUp();
        server.route("GET", kReadPath, Response::json(R"({"code":0,"msg":"ok","events":{"event":[]}})"));
        server.route("GET", kRestorePath,
                     Response::json(R"({"code":0,"msg":"ok","events":{"result_code":0,"count":0,"event":[]}})"));
        server.route("POST", kBackupPath, Response::json(R"({"code":0,"msg":"ok","event":{"return_code":0}})"));
        // The blank at the end of "return_code " belongs to the key, here and in the
        // confirm_accept answer, as it does in "result_code " of downloadapp. The backup answer
        // has return_code without it.
        server.route("GET", kSureReadPath, Response::json(R"({"code":0,"msg":"ok","event":{"return_code ":0}})"));
        server.route("GET", kAcceptPath, Response::json(R"({"code":0,"msg":"ok","event":{"return_code ":0}})"));
        server.route("POST", kDownloadPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code ":0}})"));
    }

    // This sender and those below it return nothing; the outcome is seen only through the
    // callback. Called without an argument, they send a request with its initial values.
    void read(const IProceeding::EvnetReadRequestStruct& r = {}) { module().eventRead(&callback, r); }
    void restore(const IProceeding::EvnetRestoreRequestStruct& r = {}) { module().eventRestore(&callback, r); }
    void backup(const IProceeding::EvnetBackupListRequestStruct& r = {}) { module().eventBackup(&callback, r); }
    void sureRead(const IProceeding::EvnetSureReadRequestStruct& r = {}) { module().evnetSureRead(&callback, r); }
    void accept(const IProceeding::EvnetConfirmAcceptRequestStruct& r = {})
    {
        module().evnetConfirmAccept(&callback, r);
    }
    void download(const IProceeding::AppDownloadAppRequestStruct& r = {}) { module().appDownloadApp(&callback, r); }

    // The answer of the command when the server answers `response`.
    std::optional<Answer> answerTo(const char* method, const char* path, const Response& response,
                                   const std::function<void()>& send)
    {
        // Setting a route again for the same method and path replaces the earlier answer, which is
        // what lets a table of cases run against one path. The result is empty when no answer
        // came, so callers assert it before reading.
        server.route(method, path, response);
        return answerOf(send);
    }

    // Every command with a request that needs nothing filled.
    struct Command {
        const char* operation;
        const char* method;
        const char* path;
        // The member of the answer's root in which the command looks for its payload. The same
        // data under another member is not read: restore ignores "event", and sure_read ignores
        // "events".
        const char* payloadMember;
        std::function<void()> send;
    };
    // The log test picks entries by index, 0 for read up to 5 for downloadapp, so the order
    // matters and new commands belong at the end. The senders capture the fixture and are valid
    // only while it lives.
    std::vector<Command> commands()
    {
        return {
            { "read", "GET", kReadPath, "events", [this] { read(); } },
            { "restore", "GET", kRestorePath, "events", [this] { restore(); } },
            { "backup", "POST", kBackupPath, "event", [this] { backup(); } },
            { "sure_read", "GET", kSureReadPath, "event", [this] { sureRead(); } },
            { "confirm_accept", "GET", kAcceptPath, "event", [this] { accept(); } },
            { "downloadapp", "POST", kDownloadPath, "zumet", [this] { download(); } },
        };
    }

};

TEST_F(EventSyncCommandsTest, GetRequestsCarryTheDeviceIdAndTheirParametersInOrder)
{
    // A since_id or count of 0 is left out of the query, while a negative since_id is sent as it
    // is: -5 gives "&since_id=-5". is_read goes out even when it is 0.
    auto readOf = [](int since, int count, int isRead) {
        IProceeding::EvnetReadRequestStruct r;
        r.since_id = since;
        r.count = count;
        r.is_read = isRead;
        return r;
    };
    // Restore follows other rules than read. A since_id of 0 or -1 is left out and 37 is sent, but
    // count goes out even as 0, and empty times still appear as "from_time=&to_time=".
    auto restoreOf = [](int since, int count, const char* from, const char* to) {
        IProceeding::EvnetRestoreRequestStruct r;
        r.since_id = since;
        r.count = count;
        r.from_time = from;
        r.to_time = to;
        return r;
    };
    // Each empty id is left out on its own. With all three empty, the query ends after the device
    // id.
    auto sureReadOf = [](const char* id, const char* uuid, const char* clientId) {
        IProceeding::EvnetSureReadRequestStruct r;
        r.event_id = id;
        r.event_uuid = uuid;
        r.c_event_id = clientId;
        return r;
    };
    // An empty event id is still sent, unlike in sure_read. Separators inside it are escaped, so
    // "7&accept=0" arrives as 7%26accept%3D0 and cannot add a second accept parameter.
    auto acceptOf = [](const char* id, int answer) {
        IProceeding::EvnetConfirmAcceptRequestStruct r;
        r.event_id = id;
        r.accept = answer;
        return r;
    };
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* path;
        std::string query; // after the device id, as it arrives
    };
    const Case cases[] = {
        { "read, nothing but is_read", [&] { read(readOf(0, 0, 0)); }, kReadPath, "&is_read=0" },
        { "read, negative since_id", [&] { read(readOf(-5, 0, 0)); }, kReadPath, "&since_id=-5&is_read=0" },
        { "read, all three", [&] { read(readOf(7, 20, 1)); }, kReadPath, "&since_id=7&count=20&is_read=1" },
        { "restore, example of the service", [&] { restore(restoreOf(0, 20, "2013-01-01", "2013-03-31")); },
          kRestorePath, "&count=20&from_time=2013-01-01&to_time=2013-03-31" },
        { "restore, first page", [&] { restore(restoreOf(-1, 20, "2013-01-01", "2013-03-31")); }, kRestorePath,
          "&count=20&from_time=2013-01-01&to_time=2013-03-31" },
        { "restore, since_id before count", [&] { restore(restoreOf(37, 20, "2013-01-01", "2013-03-31")); },
          kRestorePath, "&since_id=37&count=20&from_time=2013-01-01&to_time=2013-03-31" },
        { "restore, count 0", [&] { restore(restoreOf(0, 0, "", "")); }, kRestorePath,
          "&count=0&from_time=&to_time=" },
        { "sure_read, uuid only", [&] { sureRead(sureReadOf("", "U-1", "")); }, kSureReadPath, "&event_uuid=U-1" },
        { "sure_read, nothing", [&] { sureRead(); }, kSureReadPath, "" },
        { "sure_read, all three in order", [&] { sureRead(sureReadOf("12", "U-1", "C-9")); }, kSureReadPath,
          "&event_id=12&event_uuid=U-1&c_event_id=C-9" },
        { "confirm_accept, empty id", [&] { accept(acceptOf("", 1)); }, kAcceptPath, "&event_id=&accept=1" },
        { "confirm_accept, separators in the id", [&] { accept(acceptOf("7&accept=0", 0)); }, kAcceptPath,
          "&event_id=7%26accept%3D0&accept=0" },
    };
    const std::string device = getDeviceUID();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Waiting for the answer makes sure the request has reached the server before it is looked
        // up.
        ASSERT_TRUE(answerOf(c.send));
        const auto request = lastRequest(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // The whole target is compared, so an extra parameter or a changed order fails too. With
        // all read values at 0 it is the path, "?imei=", the device id and "&is_read=0".
        EXPECT_EQ(request->target, std::string(c.path) + "?imei=" + device + c.query);
        EXPECT_TRUE(request->body.empty());
        EXPECT_FALSE(request->header("Content-Type"));
        // Compares the texts and not the pointers. The keep-alive header is checked for read
        // alone.
        if (std::string(c.path) == kReadPath) {
            EXPECT_EQ(request->header("Connection"), "Keep-Alive");
        }
    }
    // The address as logged is the one sent, the service's example among them.
    EXPECT_NE(logText().find("\r\nurl:" + server.baseUrl() + "events/restore.json?imei=" + device
                             + "&count=20&from_time=2013-01-01&to_time=2013-03-31\r\n"),
              std::string::npos);
}

TEST_F(EventSyncCommandsTest, PostBodiesAreTheBackupBundleAndTheDownloadForm)
{
    // The "&" in desc_text and the "=" in extra_info are there to show that the bundle is escaped:
    // unescaped, they would split the form into more fields.
    IProceeding::EvnetBackupRequestStruct event;
    event.event_uuid = "U-1";
    event.title = "周例会";
    event.position = "会议室A";
    event.type = "1";
    event.repeat = "每周";
    event.remind = "15";
    event.start_time = "2026-12-21 09:30:00";
    event.end_time = "2026-12-21 10:30:00";
    event.desc_text = "进度 & 计划";
    event.extra_info = "x=1";
    IProceeding::EvnetBackupListRequestStruct one;
    one.events.push_back(event);
    // The bundle is indented JSON text with three blanks per level, a blank on both sides of each
    // colon, the keys in name order and a final newline. The comparison is exact, so a change of
    // JSON writer or of its settings breaks it even if the data stays the same.
    const std::string styledOne = "[\n"
                                  "   {\n"
                                  "      \"desc_text\" : \"进度 & 计划\",\n"
                                  "      \"end_time\" : \"2026-12-21 10:30:00\",\n"
                                  "      \"event_uuid\" : \"U-1\",\n"
                                  "      \"extra_info\" : \"x=1\",\n"
                                  "      \"position\" : \"会议室A\",\n"
                                  "      \"remind\" : \"15\",\n"
                                  "      \"repeat\" : \"每周\",\n"
                                  "      \"start_time\" : \"2026-12-21 09:30:00\",\n"
                                  "      \"title\" : \"周例会\",\n"
                                  "      \"type\" : \"1\"\n"
                                  "   }\n"
                                  "]\n";
    auto downloadOf = [](const char* token, const char* timestamp) {
        IProceeding::AppDownloadAppRequestStruct r;
        r.token = token;
        r.timestamp = timestamp;
        return r;
    };
    const std::string device = getDeviceUID();
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* path;
        std::string decodedBody;
    };
    // An empty event list is written as "null" and a newline, not as "[]". The backup form starts
    // with the device id; the download form has none, begins with a separator and keeps the token
    // parameter even when it is empty.
    const Case cases[] = {
        { "backup, empty list", [&] { backup(); }, kBackupPath, "imei=" + device + "&back_bunddle=null\n" },
        { "backup, one event", [&] { backup(one); }, kBackupPath, "imei=" + device + "&back_bunddle=" + styledOne },
        { "downloadapp", [&] { download(downloadOf("T0k-en", "1765000000")); }, kDownloadPath,
          "&sys_type=ios&token=T0k-en&timestamp=1765000000" },
        { "downloadapp, no token", [&] { download(downloadOf("", "1765000000")); }, kDownloadPath,
          "&sys_type=ios&token=&timestamp=1765000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerOf(c.send));
        const auto request = lastRequest(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        // The target is the bare path: a POST puts all its parameters into the body, the device id
        // of the backup among them.
        EXPECT_EQ(request->target, c.path);
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(testserver::percentDecode(request->body, false), c.decodedBody);
    }
    // Sent encoded once: the bundle's newlines, blanks and separators arrive
    // as the same text.
    ASSERT_TRUE(answerOf([&] { backup(one); }));
    const auto request = lastRequest(kBackupPath);
    ASSERT_TRUE(request);
    // Looks at the body as it arrived, before decoding, so the bundle's newlines must have been
    // sent escaped.
    EXPECT_EQ(request->body.find('\n'), std::string::npos);
    EXPECT_EQ(request->formValue("back_bunddle"), styledOne);
    // Two fields, imei and back_bunddle, show that neither the "&" nor the "=" inside the event
    // text was taken for a separator.
    ASSERT_EQ(request->form.size(), 2u);
    EXPECT_EQ(request->form[0].first, "imei");
}

TEST_F(EventSyncCommandsTest, RestoreAnswersGiveTheTotalAndThePageInOrder)
{
    // The page and the expected id list grow in the same loop. The comma goes in front of each
    // entry but the first, so neither text ends in one.
    std::string page;
    std::string pageIds = "[";
    for (int id = 1; id <= 20; ++id) {
        page += (id > 1 ? "," : "") + eventJson(id);
        pageIds += (id > 1 ? "," : "") + std::to_string(id);
    }
    pageIds += "]";
    struct Case {
        const char* name;
        std::string events; // the "events" member, or the whole rest of the root
        int code;
        std::string msg;
        std::string record;
    };
    // count is the service's total and not the size of the page: 45 stands beside twenty events.
    // The text "45" reads as 45, but the real 45.0 reads as 0. An object in place of the list
    // gives its values in name order, so k1 precedes k2. Elements that are no objects become empty
    // events, and equal ids are both kept. A missing result_code reads as -1.
    const Case cases[] = {
        { "a page of twenty", R"("events":{"result_code":0,"desc":"ok","count":45,"event":[)" + page + "]}", 0, "ok",
          "result_code=0 desc=ok count=45 event=" + pageIds },
        { "result code as text", R"("events":{"result_code":"2","count":"45"})", 0, "ok",
          "result_code=2 desc= count=45 event=[]" },
        { "count as a real", R"("events":{"count":45.0,"event":[)" + eventJson(3) + "]}", 0, "ok",
          "result_code=-1 desc= count=0 event=[3]" },
        { "event as an object", R"("events":{"count":2,"event":{"k2":)" + eventJson(2) + R"(,"k1":)" + eventJson(1)
                                    + "}}",
          0, "ok", "result_code=-1 desc= count=2 event=[1,2]" },
        { "an element that is no object", R"("events":{"event":[5,)" + eventJson(3) + R"(,"x"]})", 0, "ok",
          "result_code=-1 desc= count=0 event=[,3,]" },
        { "the same id twice", R"("events":{"event":[)" + eventJson(7) + "," + eventJson(7) + "]}", 0, "ok",
          "result_code=-1 desc= count=0 event=[7,7]" },
        { "event missing", R"("events":{"result_code":1,"desc":"无","count":4})", 0, "ok",
          "result_code=1 desc=无 count=4 event=[]" },
        { "event neither list nor object", R"("events":{"count":4,"event":"1"})", 0, "ok",
          "result_code=-1 desc= count=4 event=[]" },
        { "no events", R"("event":{"count":4})", 0, "ok", emptyRecordOf("restore") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is closed here, so each entry closes only what it opened itself. Code and
        // message come from the root and stay 0 and "ok" even where the payload is missing.
        const auto a = answerTo("GET", kRestorePath, Response::json(R"({"code":0,"msg":"ok",)" + c.events + "}"),
                                [&] { restore(); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, "restore");
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->msg, c.msg);
        EXPECT_EQ(recordOf(*a), c.record);
    }
}

TEST_F(EventSyncCommandsTest, ARestoreCallbackMayAskForTheNextPage)
{
    // Asks for the page after the highest id from inside the callback, as
    // the events adapter does, until a page brings nothing.
    struct PagingCallback : proceedingtest::RecordingCallback {
        void eventRestoreCallback(const int& code, const std::string& msg,
                                  const EventRestoreResponseStruct& r) override
        {
            // Records the answer before the next command is started, so the number of live
            // commands noted with it does not include that next one.
            RecordingCallback::eventRestoreCallback(code, msg, r);
            // An empty page ends the chain. It also has to be ruled out before back() is called
            // below, which is undefined on an empty list.
            if (r.event.empty())
                return;
            IProceeding::EvnetRestoreRequestStruct next;
            next.count = 1;
            // The last event of the page is taken as the highest, which holds for the single-event
            // pages scripted here. std::stoi throws on an id that does not start with a number.
            next.since_id = std::stoi(r.event.back().event_id);
            module().eventRestore(this, next);
        }
    } paging;
    // The answers are handed out one per request in this order: id 4, id 9, then an empty page
    // that stops the paging.
    server.script("GET", kRestorePath,
                  { Response::json(R"({"code":0,"events":{"count":2,"event":[)" + eventJson(4) + "]}}"),
                    Response::json(R"({"code":0,"events":{"count":2,"event":[)" + eventJson(9) + "]}}"),
                    Response::json(R"({"code":0,"events":{"count":2,"event":[]}})") });
    IProceeding::EvnetRestoreRequestStruct first;
    first.count = 1;
    module().eventRestore(&paging, first);
    ASSERT_TRUE(test::pumpUntil([&] { return paging.answers.size() >= 3; }));
    // The condition is never met, so this pumps for the whole 0.05 and gives an unwanted fourth
    // answer time to arrive. The result is ignored because it can only be false.
    test::pumpUntil([] { return false; }, 0.05);
    ASSERT_EQ(paging.answers.size(), 3u);
    for (const Answer& a : paging.answers) {
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.liveCommands, 1u); // only the command being answered
    }
    EXPECT_EQ(ids(paging.answers[0].restore.event), "[4]");
    EXPECT_EQ(ids(paging.answers[1].restore.event), "[9]");
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    // "-" stands for a request without since_id. The first request leaves it out; the next two
    // carry the last id of the page before them, 4 and then 9.
    std::vector<std::string> sinceIds;
    for (const auto& request : server.requests())
        sinceIds.push_back(request.queryValue("since_id").value_or("-"));
    EXPECT_EQ(sinceIds, (std::vector<std::string> { "-", "4", "9" }));
}

TEST_F(EventSyncCommandsTest, TheEventReaderTakesEveryFieldAndThePersons)
{
    const auto a = answerTo("GET", kReadPath, Response::json(R"({"code":0,"msg":"ok","events":{"event":[{
        "event_id":"31","event_uuid":"U-31","imei":"dev-1","title":"周例会","position":"会议室A","type":"1",
        "repeat":"每周","remind":"15","repeate_count":"10","start_time":"2026-12-21 09:30:00",
        "end_time":"2026-12-21 10:30:00","desc_text":"进度","last_read_time":"2026-12-20 08:00:00",
        "last_modify_time":"2026-12-18 17:00:00","c_event_id":"C-31","client_mess_id":"M-31","is_read":1,
        "status":"1","multi_persons":{"sponsor":{"number":"13900139000","display_name":"李四"},
        "members":{"member":[{"number":"13800138000","display_name":"张三"},
                             {"number":"13700137000","display_name":"王五"},
                             {"number":"13600136000","display_name":"赵六"}]}}}]}})"),
                            [&] { read(); });
    ASSERT_TRUE(a);
    ASSERT_EQ(a->read.size(), 1u);
    const EventRecord& e = a->read.front();
    EXPECT_EQ(e.event_id, "31");
    EXPECT_EQ(e.event_uuid, "U-31");
    EXPECT_EQ(e.imei, "dev-1");
    EXPECT_EQ(e.title, "周例会");
    EXPECT_EQ(e.position, "会议室A");
    EXPECT_EQ(e.type, "1");
    EXPECT_EQ(e.repeat, "每周");
    EXPECT_EQ(e.remind, "15");
    // Sent as the text "10" and read as a number, while is_read arrives as a number already.
    EXPECT_EQ(e.repeate_count, 10);
    EXPECT_EQ(e.start_time, "2026-12-21 09:30:00");
    EXPECT_EQ(e.end_time, "2026-12-21 10:30:00");
    EXPECT_EQ(e.desc_text, "进度");
    EXPECT_EQ(e.last_read_time, "2026-12-20 08:00:00");
    EXPECT_EQ(e.last_modify_time, "2026-12-18 17:00:00");
    EXPECT_EQ(e.c_event_id, "C-31");
    EXPECT_EQ(e.client_mess_id, "M-31");
    EXPECT_EQ(e.is_read, 1);
    EXPECT_EQ(e.status, "1");
    // The single fields are checked above, so only the part from "sponsor=" on is compared. The
    // members have to keep the order of the list.
    EXPECT_EQ(summary(e).substr(summary(e).find("sponsor=")),
              "sponsor=13900139000:李四 members=[13800138000:张三,13700137000:王五,13600136000:赵六]");
}

TEST_F(EventSyncCommandsTest, TheEventReaderReadsWrongKindsAsEmptyAndPersonsWhereTheyAre)
{
    struct Case {
        const char* name;
        std::string event;
        std::string summary;
    };
    // Number fields accept digits as text, so "3" reads as 3, but text fields stay empty when a
    // number arrives, as type and status show. repeate_count is read only under that spelling.
    // Members given as an object come out in name order, "a" before "b". A member that is no
    // object still takes a place and prints as ":", while a sponsor or multi_persons of the wrong
    // kind leaves just its own part empty.
    const Case cases[] = {
        { "repeate_count as text", R"({"event_id":"1","repeate_count":"3"})",
          "id=1 title= type= status= repeate_count=3 is_read=0 sponsor=: members=[]" },
        { "repeat_count is not the key", R"({"repeat_count":3,"is_read":"1"})",
          "id= title= type= status= repeate_count=0 is_read=1 sponsor=: members=[]" },
        { "type and status as numbers", R"({"type":1,"status":2,"title":"周会"})",
          "id= title=周会 type= status= repeate_count=0 is_read=0 sponsor=: members=[]" },
        { "a member list as an object",
          R"({"multi_persons":{"sponsor":{"number":"1","display_name":"甲"},"members":{"member":{
              "b":{"number":"3","display_name":"丙"},"a":{"number":"2","display_name":"乙"}}}}})",
          "id= title= type= status= repeate_count=0 is_read=0 sponsor=1:甲 members=[2:乙,3:丙]" },
        { "persons that are no objects", R"({"title":"周会","multi_persons":"x"})",
          "id= title=周会 type= status= repeate_count=0 is_read=0 sponsor=: members=[]" },
        { "a sponsor that is no object",
          R"({"multi_persons":{"sponsor":["1"],"members":{"member":[{"number":"2"},7]}}})",
          "id= title= type= status= repeate_count=0 is_read=0 sponsor=: members=[2:,:]" },
        { "members without member", R"({"multi_persons":{"sponsor":{"display_name":"甲"},"members":{}}})",
          "id= title= type= status= repeate_count=0 is_read=0 sponsor=:甲 members=[]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = answerTo("GET", kReadPath,
                                Response::json(R"({"code":0,"events":{"event":[)" + c.event + "]}}"), [&] { read(); });
        ASSERT_TRUE(a);
        // The case's event is the only element of the list, and even one without any usable field
        // has to yield a record.
        ASSERT_EQ(a->read.size(), 1u);
        EXPECT_EQ(summary(a->read.front()), c.summary);
    }
}

TEST_F(EventSyncCommandsTest, PayloadsAreReadUnderTheirMembersAndExactKeys)
{
    // The phone and e-mail texts are expected exactly as they arrive; the command passes them on
    // without changing them.
    constexpr const char* kFullDownload
        = R"({"code":0,"msg":"ok","zumet":{"result_code ":0,"timeaspn":7,"uid":42,"desc":"ok","result":{
             "downloadversion":"3","downloadimg":"http://h/q.png","downloadurl":"http://h/d",
             "downloadphone":"NDAwLTgwMA==","downloademail":"YUBiLmNu"}}})";
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::function<void()> send;
        std::string body;
        std::string record;
    };
    // Keys must match to the blank. The backup reads "return_code" and "succ_num ", sure_read and
    // confirm_accept read "return_code ", and downloadapp reads "result_code ". With the other
    // spelling the value counts as missing: a return code or succ_num then reads as 0, so it looks
    // the same as a sent 0, while downloadapp's result code reads as -1. Fields beside a missing
    // or misplaced one are still read, such as uid=5 next to a "result" that is no object.
    const Case cases[] = {
        { "read, events in order", "GET", kReadPath, [&] { read(); },
          R"({"code":0,"events":{"event":[)" + eventJson(9) + "," + eventJson(4) + "]}}", "[9,4]" },
        { "read, under event", "GET", kReadPath, [&] { read(); },
          R"({"code":0,"event":{"event":[)" + eventJson(9) + "]}}", "[]" },
        { "backup, count key with its blank", "POST", kBackupPath, [&] { backup(); },
          R"({"code":0,"event":{"return_code":4,"succ_num ":3,"desc":"ok"}})", "return_code=4 succ_num=3 desc=ok" },
        { "backup, blank-less count, blank result", "POST", kBackupPath, [&] { backup(); },
          R"({"code":0,"event":{"return_code ":4,"succ_num":3}})", "return_code=0 succ_num=0 desc=" },
        { "sure_read, result key with its blank", "GET", kSureReadPath, [&] { sureRead(); },
          R"({"code":0,"event":{"event_id":"8","return_code ":5,"mess":"ok"}})", "event_id=8 return_code=5 mess=ok" },
        { "sure_read, blank-less result", "GET", kSureReadPath, [&] { sureRead(); },
          R"({"code":0,"event":{"event_id":"8","return_code":5}})", "event_id=8 return_code=0 mess=" },
        { "sure_read, under events", "GET", kSureReadPath, [&] { sureRead(); },
          R"({"code":0,"events":{"event_id":"8","return_code ":5,"mess":"ok"}})", emptyRecordOf("sure_read") },
        { "confirm_accept, result key with its blank", "GET", kAcceptPath, [&] { accept(); },
          R"({"code":0,"event":{"return_code ":"5","mess":"ok"}})", "return_code=5 mess=ok" },
        { "confirm_accept, blank-less result", "GET", kAcceptPath, [&] { accept(); },
          R"({"code":0,"event":{"return_code":5,"mess":"ok"}})", "return_code=0 mess=ok" },
        { "downloadapp, everything", "POST", kDownloadPath, [&] { download(); }, kFullDownload,
          "result_code=0 timeaspn=7 uid=42 desc=ok downloadversion=3 downloadimg=http://h/q.png "
          "downloadurl=http://h/d downloadphone=NDAwLTgwMA== downloademail=YUBiLmNu" },
        { "downloadapp, no result", "POST", kDownloadPath, [&] { download(); },
          R"({"code":0,"zumet":{"result_code ":1,"timeaspn":"7","uid":"42","desc":"无"}})",
          "result_code=1 timeaspn=7 uid=42 desc=无 downloadversion= downloadimg= downloadurl= downloadphone= "
          "downloademail=" },
        { "downloadapp, blank-less result code, number as version", "POST", kDownloadPath, [&] { download(); },
          R"({"code":0,"zumet":{"result_code":3,"result":{"downloadversion":2,"downloadurl":"u"}}})",
          "result_code=-1 timeaspn=0 uid=0 desc= downloadversion= downloadimg= downloadurl=u downloadphone= "
          "downloademail=" },
        { "downloadapp, result not an object", "POST", kDownloadPath, [&] { download(); },
          R"({"code":0,"zumet":{"uid":5,"result":"x"}})",
          "result_code=-1 timeaspn=0 uid=5 desc= downloadversion= downloadimg= downloadurl= downloadphone= "
          "downloademail=" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = answerTo(c.method, c.path, Response::json(c.body), c.send);
        ASSERT_TRUE(a);
        // The code belongs to the root, so it is 0 even where the payload lies under a member the
        // command does not read.
        EXPECT_EQ(a->code, 0);
        EXPECT_EQ(recordOf(*a), c.record);
    }
}

TEST_F(EventSyncCommandsTest, EveryCommandReportsFailuresWithAnEmptyRecordOnce)
{
    struct Failure {
        const char* name;
        // A function and not a fixed answer, because the payload has to sit under the member that
        // the command at hand would read.
        std::function<Response(const Command&)> response;
        int code;
        const char* msg;
    };
    // Every failure has to win over data that looks usable. Code 3 brings a payload with the
    // result keys in both spellings, so each command would find its own there. The cut-off body
    // starts with code 0 but is not complete JSON, which gives -1. Status 500 comes with valid
    // JSON and code 0, and still gives -2.
    const Failure failures[] = {
        { "code 3 with a payload",
          [](const Command& c) {
              return Response::json(std::string(R"({"code":3,"msg":"无权操作",")") + c.payloadMember
                                    + R"(":{"result_code":1,"result_code ":1,"return_code":1,"return_code ":1,)"
                                      R"("succ_num ":2,"event_id":"5","mess":"m","desc":"d","count":3,"uid":4,)"
                                      R"("event":[{"event_id":"5"}],"result":{"downloadurl":"u"}}})");
          },
          3, "无权操作" },
        { "cut off in the middle", [](const Command& c) {
              return Response::json(std::string(R"({"code":0,"msg":"ok",")") + c.payloadMember + R"(":{"desc":)");
          },
          -1, kDataError },
        { "empty body", [](const Command&) { return Response::text(""); }, -1, kDataError },
        { "status 500", [](const Command& c) {
              return Response::json(std::string(R"({"code":0,")") + c.payloadMember + R"(":{"desc":"d"}})", 500);
          },
          -2, "服务器请求失败" },
    };
    // Runs all six commands against all four failures, 24 exchanges, with the trace naming the
    // pair that failed.
    for (const Command& command : commands()) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(command.operation) + ": " + failure.name);
            const auto a = answerTo(command.method, command.path, failure.response(command), command.send);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->operation, command.operation);
            EXPECT_EQ(a->code, failure.code);
            EXPECT_EQ(a->msg, failure.msg);
            // The operation is compared above, which matters because an unknown one would make
            // both of these texts empty.
            EXPECT_EQ(recordOf(*a), emptyRecordOf(command.operation));
            // Still listed while its callback ran, gone afterwards.
            EXPECT_EQ(a->liveCommands, 1u);
            EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
        }
    }
}

TEST_F(EventSyncCommandsTest, WholeBodiesGoToTheLogMaskedAndNeverToTheOutput)
{
    const std::string secret = "sync-SECRET-0042";
    const std::string token = "Dl-Token_77";
    struct Case {
        Command command;
        const char* prefix; // of the whole-body line; none for the backup
    };
    const auto all = commands();
    // Indices follow the order of commands(). Four commands share one prefix and restore has its
    // own wording; the backup has none because its whole body must not be logged.
    const Case cases[] = {
        { all[0], "\r\npbyHttpBody:" },
        { all[1], "\r\nevents restore pbyHttpBody:" },
        { all[2], nullptr },
        { all[3], "\r\npbyHttpBody:" },
        { all[4], "\r\npbyHttpBody:" },
        { all[5], "\r\npbyHttpBody:" },
    };
    // Builds the answer that is sent, and with "***" as the token also the line expected in the
    // log. Only the token's value is masked, while the message stays readable. The operation name
    // in the message tells apart the lines of commands that share a prefix.
    auto body = [](const Case& c, const std::string& token) {
        return std::string(R"({"code":0,"msg":")") + c.command.operation + R"( 李四 13900139000","token":")" + token
            + R"(",")" + c.command.payloadMember + R"(":{"desc":"ok"}})";
    };
    IProceeding::AppDownloadAppRequestStruct downloadRequest;
    downloadRequest.token = token;
    downloadRequest.timestamp = "1765000000";

    // Capturing has to begin before the first send, or output written while a command starts would
    // be missed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        server.route(c.command.method, c.command.path, Response::json(body(c, secret)));
        // The sender stored in the table uses an unfilled request. The download needs the one with
        // the token, or the searches for it below would prove nothing.
        if (std::string(c.command.operation) == "downloadapp")
            download(downloadRequest);
        else
            c.command.send();
    }
    // All six commands are started before this waits, so nothing here depends on the order of
    // their answers. The result is stored and asserted only after both captures have ended: an
    // assertion leaves the test at once, and a capture left open would disturb the tests that
    // follow.
    const bool answered = test::pumpUntil([&] { return callback.answers.size() >= std::size(cases); });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);

    const std::string log = logText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.operation);
        const std::string masked = body(c, "***");
        // For the backup the check is turned round: its masked body must not follow the label
        // anywhere in the log.
        if (!c.prefix) {
            EXPECT_EQ(log.find("pbyHttpBody:" + masked), std::string::npos);
            continue;
        }
        const std::size_t line = log.find(c.prefix + masked + "\r\n");
        ASSERT_NE(line, std::string::npos) << log;
        // Searches backwards from the body line for the nearest entry header. The prefix begins
        // with a line break, so the first break after that header has to be the one at which the
        // match starts; any line between the two would move it and fail the check below.
        const std::size_t header = log.rfind("[DEBUG:]", line);
        ASSERT_NE(header, std::string::npos);
        EXPECT_EQ(log.find("\r\n", header), line);
    }
    // The download form is not logged, only its address.
    EXPECT_NE(log.find("\r\nurl:" + server.baseUrl() + "app/downloadapp.json\r\n"), std::string::npos);
    // sys_type is a field of the download form, so finding it in the log would mean the form had
    // been written there.
    EXPECT_EQ(log.find("sys_type"), std::string::npos);
    for (const std::string& output : { out, err })
        EXPECT_EQ(output.find("pbyHttpBody"), std::string::npos) << output;
    // Covers the token from the answers and the one from the download request, in the log as well
    // as on both output streams.
    for (const std::string& output : { out, err, log }) {
        EXPECT_EQ(output.find(secret), std::string::npos);
        EXPECT_EQ(output.find(token), std::string::npos);
    }
    // Only the download request carries the token.
    for (const auto& request : server.requests()) {
        // Target and body are searched together, so the token would be found in a query or in a
        // form. It consists of letters, digits, a hyphen and an underscore, which percent-encoding
        // leaves alone, so a plain search is enough.
        if (request.path != kDownloadPath) {
            EXPECT_EQ((request.target + request.body).find(token), std::string::npos) << request.target;
        }
    }
}

} // namespace
