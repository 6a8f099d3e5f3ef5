// The card over a colleague's incoming call and the invitation offered after
// the call, each scenario in a host process of its own on the virtual clock,
// against a loopback server this test starts.

#include "tests/extension/RingwardFixture.h"
#include "tests/extension/host/HostProcess.h"

#include "logic/command/ManagerModule.h"
#include "platform/core/DeviceRoot.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace callcardtest {

using hosttest::eventsOfKind;
using hosttest::indexOf;
using hosttest::logLines;
using hosttest::runHost;
using testserver::Response;

// The numbers select the kind of directory record a call meets. SetUp gives four of them
// hand-sealed records and kLongStation an ordinary entry with an overlong station. It adds nothing
// here for kStranger, which must stay out of the directory for the stranger case to hold.
constexpr const char* kColleague = "13800000001"; // 张三 of the fixture's directory
constexpr const char* kOtherColleague = "+8613900000002";
constexpr const char* kUpperCase = "13800000011";
constexpr const char* kLongStation = "13800000012";
constexpr const char* kOddMembers = "13800000013";
constexpr const char* kNotJson = "13800000014";
constexpr const char* kJsonArray = "13800000015";
constexpr const char* kStranger = "13912345678";

constexpr const char* kCheckPath = "/interface2/app/check_phone_number.json";
constexpr const char* kSmsPath = "/interface2/app/sendSMS.json";
// Compared in full with the alert's message, so a change of wording in the extension has to be
// made here too.
constexpr const char* kInvitation = "对方还没有安装企业Corvela,是否推荐对方安装?";

// Twelve characters, repeated, are meant to overflow the station label even at its least font
// size. A text that fitted after shrinking would fail the cutAtTail check.
const std::string kLongStationText = ringwardtest::repeated("高级软件工程师兼项目经理", 4);

// The code goes into the JSON as given, so reply("0", ...) sends a number and reply("\"0\"", ...)
// sends a string. The result and desc are put between quotes without escaping and so must hold no
// quote or backslash.
Response reply(const std::string& code, const std::string& result, const std::string& desc = {})
{
    return Response::json("{\"zumet\":{\"result_code\":" + code + ",\"desc\":\"" + desc + "\",\"result\":\"" + result
                          + "\"}}");
}

// Matches the whole line, for texts known in full; countStarting serves lines whose tail varies,
// such as one that holds an object's address.
bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// The time of the first system-log line that starts with `prefix`; -1 when none.
double logTime(const std::vector<Json::Value>& events, const std::string& prefix)
{
    // Reads the events rather than logLines because the time is needed with the text. Callers
    // subtract two such times and compare with a positive gap, so if both lines are missing the
    // difference is 0 and the check still fails.
    for (const Json::Value& event : eventsOfKind(events, "log")) {
        if (event["line"].asString().starts_with(prefix))
            return event["t"].asDouble();
    }
    return -1;
}

// Components such as 163 / 255.0 have no exact binary form, hence the tolerance. A failed ASSERT
// leaves only this helper: the calling test goes on with its next check.
void expectColor(const Json::Value& color, double r, double g, double b, double a)
{
    ASSERT_EQ(color.size(), 4u);
    EXPECT_NEAR(color[0].asDouble(), r, 1e-6);
    EXPECT_NEAR(color[1].asDouble(), g, 1e-6);
    EXPECT_NEAR(color[2].asDouble(), b, 1e-6);
    EXPECT_NEAR(color[3].asDouble(), a, 1e-6);
}

// Frames are compared exactly, since the whole numbers used here have exact double values.
void expectFrame(const Json::Value& frame, double x, double y, double w, double h)
{
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame[0].asDouble(), x);
    EXPECT_EQ(frame[1].asDouble(), y);
    EXPECT_EQ(frame[2].asDouble(), w);
    EXPECT_EQ(frame[3].asDouble(), h);
}

// Each test gets a fresh fixture object, and with it a server of its own. Within one test the
// server is shared by all the host runs, so tests that loop over cases clear its records before
// each run.
class CallCardScenarioTest : public ringwardtest::RingwardTest {
protected:
    // The order matters: the directory must be complete before signIn takes its bytes, the
    // hand-off text is saved after signing in, and only then is its address pointed at the test's
    // server.
    void SetUp() override
    {
        RingwardTest::SetUp();
        // The fixture's directory with records of every shape the card meets.
        ringwardtest::CallerDirectory directory({ ringwardtest::kHashKey, ringwardtest::kInfoKey });
        directory.add(zhang());
        directory.add(li());
        directory.add({ "vem010", "钱多多", "研发部", kLongStationText, { kLongStation }, 0 });
        // Encrypts the given plain text as it stands, so records can be stored that directory.add
        // has no arguments for, such as an array or text that is not JSON. The returned value is
        // what addPhone ties to a number, which makes the number known although its record may be
        // unreadable.
        const auto sealed = [&](const std::string& plain) {
            return directory.addRecord(ringwardtest::CallerDirectory::sealRecord(plain, ringwardtest::kInfoKey));
        };
        directory.addPhone(kUpperCase, sealed(R"({"NAME":"孙八","Station":"测试工程师","DEPARTMENT":"质量部"})"));
        // The station is a number and the department is absent: the card must still appear, with
        // both lines empty.
        directory.addPhone(kOddMembers, sealed(R"({"name":"周九","station":5})"));
        directory.addPhone(kNotJson, sealed("周九, 行政部"));
        directory.addPhone(kJsonArray, sealed(R"(["周九","行政部"])"));
        signIn(directory.bytes());
        originalHandOff = platform::Files::read(handOffPath()).value_or("");
        useServer();
    }

    void useServer()
    {
        // The address ends in a slash and the request path is joined to it: "interface2/" followed
        // by "app/check_phone_number.json" gives the path in kCheckPath.
        rewriteHandOff([&](cJSON* zumet) { setMember(zumet, "address", server.baseUrl() + "interface2/"); });
    }

    // Starts a new host on the current device root, so whatever an earlier run or the test wrote
    // there is what this run finds. The script is text with one "seconds event argument" per line,
    // and the virtual clock lets long waits pass without real time. Tests that call runHost or
    // runHostWhile directly do not get the token check made here.
    hosttest::HostRun run(const std::string& script)
    {
        auto result = runHost(platform::DeviceRoot::path(), { "--virtual-clock" }, script);
        // The token never reaches the system log, the event log or the console.
        for (const std::string* text : { &result.out, &result.err, &result.eventsText })
            EXPECT_EQ(text->find(ringwardtest::kToken), std::string::npos) << *text;
        return result;
    }

    testserver::HttpServer server;
};

// The card of each call, in call order (null where a call got none).
std::vector<Json::Value> cardsPerCall(const std::vector<Json::Value>& events)
{
    // Each screen-shown event opens a null slot and a view-added event fills the newest slot. The
    // events shown, added, shown thus give a card and then a null. This relies on a call's card
    // being added before the next call's screen appears; a second card in one call would replace
    // the first.
    std::vector<Json::Value> cards;
    for (const Json::Value& event : events) {
        if (event["event"] == "screen-shown")
            cards.emplace_back();
        else if (event["event"] == "view-added" && !cards.empty())
            cards.back() = event;
    }
    return cards;
}

// One call is followed from the screen to the finished card, and the card's geometry, colours and
// fonts are checked against fixed values. The server answers "true" so that the later number check
// raises no alert.
TEST_F(CallCardScenarioTest, AColleaguesCallShowsTheCardOverTheIncomingCallScreen)
{
    server.route("POST", kCheckPath, reply("0", "true"));
    const auto result = run(std::string("0 incoming ") + kColleague + "\n1 end\n");
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(eventsOfKind(result.events, "view-added").size(), 1u);

    // 0.2 s after the adapter's initialiser.
    const int init = indexOf(result.events, "method", "selector", "initWithAlertController:");
    // indexOf gives a negative index when there is no such event, so both indexes are asserted
    // before they are used to read the events.
    const int added = indexOf(result.events, "view-added");
    ASSERT_GE(init, 0);
    ASSERT_GT(added, init);
    EXPECT_NEAR(result.events[std::size_t(added)]["t"].asDouble() - result.events[std::size_t(init)]["t"].asDouble(),
                0.2, 0.01);

    const Json::Value& card = result.events[std::size_t(added)]["view"];
    expectFrame(card["frame"], 10, 130, 300, 160);
    expectColor(card["backgroundColor"], 0, 0, 0, 0.5);
    EXPECT_EQ(card["cornerRadius"].asDouble(), 10);
    EXPECT_TRUE(card["clipsToBounds"].asBool());
    EXPECT_EQ(card["borderWidth"].asDouble(), 1);
    expectColor(card["borderColor"], 163 / 255.0, 163 / 255.0, 163 / 255.0, 1);
    ASSERT_EQ(card["subviews"].size(), 4u);

    // The subviews are read by position: the icon is first, then the labels for name, station and
    // department. Adding the views in another order breaks the checks even if the card looks the
    // same.
    const Json::Value& icon = card["subviews"][0];
    EXPECT_EQ(icon["kind"].asString(), "image");
    expectFrame(icon["frame"], 235, 10, 45, 45);
    ASSERT_EQ(icon["imagePixels"].size(), 2u);
    EXPECT_EQ(icon["imagePixels"][0].asInt(), 57);
    EXPECT_EQ(icon["imagePixels"][1].asInt(), 57);

    const struct {
        const char* text;
        double x, y, w, h;
        double r, g, b;
        double size;
    } labels[] = {
        { "张三", 15, 13, 140, 40, 1, 1, 0, 30 },
        { "软件工程师", 15, 70, 290, 30, 1, 1, 1, 22 },
        { "研发部", 15, 110, 290, 30, 1, 1, 1, 21 },
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i].text);
        // The 1 skips the icon. The cast picks one overload of operator[], as a plain size_t would
        // be ambiguous between the int and the ArrayIndex forms.
        const Json::Value& label = card["subviews"][Json::ArrayIndex(i + 1)];
        EXPECT_EQ(label["kind"].asString(), "label");
        EXPECT_EQ(label["text"].asString(), labels[i].text);
        expectFrame(label["frame"], labels[i].x, labels[i].y, labels[i].w, labels[i].h);
        expectColor(label["textColor"], labels[i].r, labels[i].g, labels[i].b, 1);
        expectColor(label["backgroundColor"], 0, 0, 0, 0);
        EXPECT_EQ(label["font"].asString(), "Helvetica");
        EXPECT_EQ(label["fontSize"].asDouble(), labels[i].size);
        // Equal drawn and nominal sizes show that these short texts fit without shrinking; the
        // overlong station in the next test covers the other branch.
        EXPECT_EQ(label["drawnFontSize"].asDouble(), labels[i].size);
        EXPECT_FALSE(label["cutAtTail"].asBool());
    }
}

// Seven calls run in one host, so the test also shows that a call without a card does not disturb
// the next one. All but the stranger and the withheld number have a record, which gives the five
// colleague lines counted at the end, although only three calls get a card.
TEST_F(CallCardScenarioTest, TheRecordDecidesWhatTheCardShowsAndWhetherThereIsOne)
{
    server.route("POST", kCheckPath, reply("0", "true"));
    const struct {
        const char* number; // none: withheld
        bool card;
        const char* name;
        // Null in a row with a card stands for kLongStationText and turns on the checks for
        // shrinking and cutting.
        const char* station;
        const char* department;
    } cases[] = {
        { kUpperCase, true, "孙八", "测试工程师", "质量部" },
        { kLongStation, true, "钱多多", nullptr, "研发部" },
        { kOddMembers, true, "周九", "", "" },
        { kNotJson, false, nullptr, nullptr, nullptr },
        { kJsonArray, false, nullptr, nullptr, nullptr },
        { kStranger, false, nullptr, nullptr, nullptr },
        { nullptr, false, nullptr, nullptr, nullptr },
    };
    std::string script;
    double at = 0;
    for (const auto& c : cases) {
        // Call i starts at 5i seconds and ends at 5i + 1; the second call gives "5.000000
        // incoming" and "6.000000 end". The number check due two seconds after the end, at 5i + 3,
        // thus falls before the next call.
        script += std::to_string(at) + (c.number ? std::string(" incoming ") + c.number : std::string(" withheld"))
            + "\n" + std::to_string(at + 1) + " end\n";
        at += 5;
    }
    const auto result = run(script);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto cards = cardsPerCall(result.events);
    // Calls without a card hold a null slot, so the two lists have the same length and cards[i]
    // belongs to cases[i].
    ASSERT_EQ(cards.size(), std::size(cases));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.number ? c.number : "withheld");
        // An assertion, because the lines below read the card's subviews and make sense only when
        // it exists.
        ASSERT_EQ(!cards[i].isNull(), c.card);
        if (!c.card)
            continue;
        const Json::Value& views = cards[i]["view"]["subviews"];
        ASSERT_EQ(views.size(), 4u);
        EXPECT_EQ(views[1]["text"].asString(), c.name);
        EXPECT_EQ(views[2]["text"].asString(), c.station ? c.station : kLongStationText);
        EXPECT_EQ(views[3]["text"].asString(), c.department);
        if (!c.station) {
            // Shrunk to the least size, then cut at its end.
            EXPECT_LT(views[2]["drawnFontSize"].asDouble(), views[2]["fontSize"].asDouble());
            EXPECT_EQ(views[2]["drawnFontSize"].asDouble(), views[2]["minimumFontSize"].asDouble());
            EXPECT_TRUE(views[2]["cutAtTail"].asBool());
        }
    }
    // A record, even one the card cannot read, makes a colleague; neither a
    // withheld number nor a stranger is one.
    EXPECT_EQ(countStarting(logLines(result.events), "是公司电话"), 5u);
}

// Two screens are opened, neither by a call. The first count allows one "debug pc" line in all and
// the second requires that line to name the caller alert class, so together they show that the
// other screen wrote none. The line is matched only up to "0x" because the address after it
// changes from run to run.
TEST_F(CallCardScenarioTest, OnlyTheIncomingCallControllerGetsACard)
{
    const auto result = run("0 other-screen lcd\n1 other-screen plain\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(eventsOfKind(result.events, "view-added").empty());
    const auto lines = logLines(result.events);
    ASSERT_EQ(countStarting(lines, "debug pc is:"), 1u);
    EXPECT_EQ(countStarting(lines, "debug pc is:<HostCallerAlertController: 0x"), 1u);
}

// The call rings at 0 s, is answered at 1 s and ends at 3 s, so the check is due at 5 s. An alert
// needs code 0, as a number or as text, together with result "false". A refusal logs the fixed
// prefix joined to the server's desc, and a reply with no usable object or code logs "(null)" in
// its place.
TEST_F(CallCardScenarioTest, TheNumberCheckTwoSecondsAfterAColleaguesCallAndWhatItsReplyDoes)
{
    const struct {
        const char* name;
        Response answer;
        bool alert;
        // Lines that must be present; the run may log others as well.
        std::vector<std::string> lines;
    } cases[] = {
        { "lacks the application", reply("0", "false"), true, {} },
        { "numeric text code", reply("\"0\"", "false"), true, {} },
        { "has it", reply("0", "true"), false, { "不用发送邀请" } },
        { "refused", reply("7", "false", "号码有误"), false, { "检测手机号码号码有误" } },
        { "refused as text", reply("\"3\"", "false", "未登录"), false, { "检测手机号码未登录" } },
        { "html", Response::text("<html><body>502</body></html>"), false, { "检测手机号码(null)" } },
        { "empty", Response::empty(), false, { "检测手机号码(null)" } },
        { "not an object", Response::json("[0]"), false, { "检测手机号码(null)" } },
        { "no zumet", Response::json(R"({"result_code":0,"result":"false"})"), false, { "检测手机号码(null)" } },
        { "code of the wrong type", Response::json(R"({"zumet":{"result_code":[0],"result":"false"}})"), false,
          { "检测手机号码(null)" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server outlives the loop's runs, and without this the count of one request would
        // include those of the earlier cases.
        server.clearRecords();
        server.script("POST", kCheckPath, { c.answer });
        const auto result = run(std::string("0 incoming ") + kColleague + "\n1 answer\n3 end\n");
        ASSERT_EQ(result.status, 0) << result.err;
        const auto lines = logLines(result.events);
        EXPECT_TRUE(hasLine(lines, "是公司电话"));
        // No script in this test presses an alert button, so nothing here has turned the tips off.
        EXPECT_TRUE(hasLine(lines, "shoTips is YES"));
        // "挂断:5" is logged when the call ends, at 3 s on this script. The delay is measured from
        // there and not from the answer at 1 s, which is why the call is given two seconds of
        // talk.
        EXPECT_NEAR(logTime(result.events, "是公司电话") - logTime(result.events, "挂断:5"), 2.0, 0.01);

        ASSERT_EQ(server.hits("POST", kCheckPath), 1);
        const auto request = server.lastRequestTo(kCheckPath);
        // The request is dereferenced below, so its presence is asserted first.
        ASSERT_TRUE(request);
        EXPECT_EQ(request->formValue("phoneNumber"), kColleague);
        // Unescaped from the hand-off file, then encoded once.
        EXPECT_EQ(request->formValue("org_name"), ringwardtest::kEnterprise);
        // The check goes out without the token; the SMS request is the one that carries it. This
        // is why a missing token stops the invitation but not the check.
        EXPECT_FALSE(request->formValue("token"));
        // The log entry itself holds a line break followed by varying text, so it is matched by
        // its start.
        EXPECT_EQ(countStarting(lines, "response\n"), 1u);

        const auto alerts = eventsOfKind(result.events, "alert-shown");
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts[0]["title"].asString(), "");
            EXPECT_EQ(alerts[0]["message"].asString(), kInvitation);
            ASSERT_EQ(alerts[0]["buttons"].size(), 3u);
            EXPECT_EQ(alerts[0]["buttons"][0].asString(), "取消");
            EXPECT_EQ(alerts[0]["buttons"][1].asString(), "推荐");
            EXPECT_EQ(alerts[0]["buttons"][2].asString(), "不再显示");
        }
        for (const std::string& line : c.lines)
            EXPECT_TRUE(hasLine(lines, line)) << line;
        // No button is pressed in this script, so even where the alert appears no message may be
        // sent.
        EXPECT_EQ(server.hits("POST", kSmsPath), 0);
    }
}

// The call ends at 1 s and the request goes out at 3 s. A dropped connection must have failed by 6
// s, while a stalled one fails at about 13 s, well inside the 20 s given to it. Both must leave
// one error line and no alert.
TEST_F(CallCardScenarioTest, AFailedNumberCheckIsLoggedOnceWithoutAnAlert)
{
    const struct {
        const char* name;
        Response answer;
        // Kept as text because it becomes the time of the script's last event. It has to lie
        // beyond the failure, or the expected line would not be there yet.
        const char* end; // when the script ends, past the failure
    } cases[] = {
        { "dropped", Response::closeWithoutAnswer(), "6" },
        { "never answers", Response::stallAfterHeaders(), "20" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRecords();
        server.script("POST", kCheckPath, { c.answer });
        const auto result = run(std::string("0 incoming ") + kColleague + "\n1 end\n" + c.end + " expect Error Domain=\n");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(server.hits("POST", kCheckPath), 1) << "no retry";
        const auto lines = logLines(result.events);
        EXPECT_EQ(countStarting(lines, "Error Domain="), 1u);
        EXPECT_TRUE(eventsOfKind(result.events, "alert-shown").empty());
        // Only the stalled request has a meaningful duration. The colleague line marks the moment
        // of sending, and the half second allows for the real network work around the wait.
        if (std::string(c.name) == "never answers") {
            // The ten seconds run from the request, sent at 3 s.
            EXPECT_NEAR(logTime(result.events, "Error Domain=") - logTime(result.events, "是公司电话"), 10.0, 0.5);
        }
    }
}

// The check answers "false" at about 3 s, so the alert is up when the script presses it at 5 s.
// The cases then follow the SMS reply through success, failure, refusal and a missing code, each
// seen only in the log, as the user gets no second alert.
TEST_F(CallCardScenarioTest, TheInvitationAlertsButtons)
{
    const struct {
        const char* name;
        // The button's place in the alert: 0 cancels, 1 recommends and 2 stops further alerts. The
        // last has a test of its own because it needs a second call.
        int index;
        // Present exactly when a message is expected: it sets up the server's answer and also
        // decides whether one hit or none is required.
        std::optional<Response> answer; // of the SMS request, when one is sent
        std::vector<std::string> lines;
    } cases[] = {
        { "sent", 1, reply("0", "true"), { "==============发短信", "result_codeis =======0", "==============发送成功" } },
        { "not sent", 1, reply("\"0\"", "false"), { "result_codeis =======0", "==============发送失败" } },
        { "refused", 1, reply("5", "true", "余额不足"), { "result_codeis =======5", "发送短信余额不足" } },
        { "no code", 1, Response::json(R"({"zumet":{"result":"true"}})"),
          { "result_codeis =======(null)", "发送短信(null)" } },
        { "cancel", 0, std::nullopt, { "buttonIndex is : 0" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRecords();
        server.script("POST", kCheckPath, { reply("0", "false") });
        if (c.answer)
            server.script("POST", kSmsPath, { *c.answer });
        const auto result = run(std::string("0 incoming ") + kColleague + "\n1 end\n5 press-alert "
                                + std::to_string(c.index) + "\n");
        ASSERT_EQ(result.status, 0) << result.err;
        const auto lines = logLines(result.events);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(hasLine(lines, line)) << line;
        // With one hit asserted, the last request read below is known to exist.
        ASSERT_EQ(server.hits("POST", kSmsPath), c.answer ? 1 : 0);
        if (c.answer) {
            const auto request = server.lastRequestTo(kSmsPath);
            EXPECT_EQ(request->formValue("phoneNumber"), kColleague);
            EXPECT_EQ(request->formValue("token"), ringwardtest::kToken);
        }
        // Nothing is shown to the user but the one alert.
        EXPECT_EQ(eventsOfKind(result.events, "alert-shown").size(), 1u);
        // The invitation alert is the extension's alone.
        EXPECT_LT(indexOf(result.events, "method", "selector", "alertView:clickedButtonAtIndex:"), 0);
    }
}

// The first call ends at 1 s and its check at 3 s raises the invitation. The second ends at 6 s
// and its check at 8 s finds the application. The home screen's alert comes up at 10 s on top, so
// the press at 11 s belongs to it and the press at 12 s to the invitation beneath. By then the
// last number checked is the second colleague's, so the extension must have kept the number with
// its alert.
TEST_F(CallCardScenarioTest, TheInvitationGoesToTheNumberItsAlertWasAboutAndTheHomeScreenKeepsItsOwnAlerts)
{
    // The second colleague's check finds the application: no second alert.
    server.script("POST", kCheckPath, { reply("0", "false"), reply("0", "true") });
    server.route("POST", kSmsPath, reply("0", "true"));
    const auto result = run(std::string("0 incoming ") + kColleague + "\n1 end\n5 incoming " + kOtherColleague
                            + "\n6 end\n10 home-alert 电量不足\n11 press-alert 1\n12 press-alert 1\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(server.hits("POST", kCheckPath), 2);
    // Shows that the second check did run before the press; otherwise the final check on the first
    // number would prove little.
    EXPECT_EQ(server.lastRequestTo(kCheckPath)->formValue("phoneNumber"), kOtherColleague);
    // The home screen's own alert, pressed at index 1, reached its own
    // handler and sent nothing.
    const int own = indexOf(result.events, "method", "selector", "alertView:clickedButtonAtIndex:");
    ASSERT_GE(own, 0);
    EXPECT_EQ(result.events[std::size_t(own)]["index"].asInt(), 1);
    std::size_t ownPresses = 0;
    // The selector is compared over all method events, each match adding 1, so that a press of the
    // invitation reaching this handler would be noticed as a second one.
    for (const Json::Value& event : eventsOfKind(result.events, "method"))
        ownPresses += event["selector"].asString() == "alertView:clickedButtonAtIndex:";
    EXPECT_EQ(ownPresses, 1u);
    // The invitation itself went to the first colleague.
    ASSERT_EQ(server.hits("POST", kSmsPath), 1);
    EXPECT_EQ(server.lastRequestTo(kSmsPath)->formValue("phoneNumber"), kColleague);
}

// The press at 5 s stores the choice. The second call ends at 7 s, where a check would otherwise
// follow two seconds later, so one request in total shows that the choice took effect within the
// same host run.
TEST_F(CallCardScenarioTest, NotShownAgainStopsEveryLaterCheck)
{
    server.script("POST", kCheckPath, { reply("0", "false") });
    const auto result = run(std::string("0 incoming ") + kColleague + "\n1 end\n5 press-alert 2\n6 incoming "
                            + kColleague + "\n7 end\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = logLines(result.events);
    EXPECT_TRUE(hasLine(lines, "不再显示"));
    EXPECT_TRUE(hasLine(lines, "shoTips is NO"));
    EXPECT_EQ(server.hits("POST", kCheckPath), 1);
    EXPECT_EQ(server.hits("POST", kSmsPath), 0);
    // Opened by path after the host has ended, so the value read is the one that reached the file.
    platform::UserDefaults defaults(platform::DeviceRoot::libraryDirectory() + "/Preferences/home-screen.plist");
    const platform::Value stored = defaults.objectForKey("showTips");
    // A missing key has to be told apart from a stored false, since reading the boolean alone
    // could not show that anything was written.
    ASSERT_FALSE(stored.isNull());
    EXPECT_FALSE(stored.boolValue());
}

// Each case takes away or spoils one value. The check needs a usable http address ending in a
// slash and the enterprise, while the token is needed only for the invitation, so without it one
// check is made and the press on the alert sends nothing.
TEST_F(CallCardScenarioTest, NoRequestWithoutTheValuesItNeeds)
{
    const struct {
        const char* name;
        const char* member;   // emptied in the hand-off file
        std::string address;  // in place of the server's, when not empty
        int checks;
        int invitations;
    } cases[] = {
        { "no address", "address", {}, 0, 0 },
        { "not http", nullptr, "ftp://127.0.0.1/interface2/", 0, 0 },
        { "no final slash", nullptr, "http://127.0.0.1/interface2", 0, 0 },
        { "no enterprise", "enterprise", {}, 0, 0 },
        { "no token", "tokenValue", {}, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRecords();
        // The cases lean on each rewrite starting from the saved hand-off text: "no token" expects
        // a check although the case before it deleted the enterprise. The address is set before
        // the member is deleted, since in "no address" the deleted member is the address itself.
        rewriteHandOff([&](cJSON* zumet) {
            setMember(zumet, "address", c.address.empty() ? server.baseUrl() + "interface2/" : c.address);
            if (c.member)
                cJSON_DeleteItemFromObjectCaseSensitive(zumet, c.member);
        });
        // The answer "false" makes the alert appear wherever a check is made, so the press at 5 s
        // has something to act on in the "no token" case.
        server.script("POST", kCheckPath, { reply("0", "false") });
        const auto result = run(std::string("0 incoming ") + kColleague + "\n1 end\n5 press-alert 1\n");
        ASSERT_EQ(result.status, 0) << result.err;
        // The call is still recognised as a colleague's, which shows that the missing request
        // comes from the missing value and not from a failed lookup.
        EXPECT_TRUE(hasLine(logLines(result.events), "是公司电话"));
        EXPECT_EQ(server.hits("POST", kCheckPath), c.checks);
        EXPECT_EQ(server.hits("POST", kSmsPath), c.invitations);
    }
}

// The callback runs while the host is waiting, so the logout happens in this process and its
// effects reach the host through the device root. The host still has the token from its launch,
// and the test requires that holding it is not enough to send the message.
TEST_F(CallCardScenarioTest, AfterLogoutAScenarioStartedBeforeItSendsNoInvitation)
{
    server.script("POST", kCheckPath, { reply("0", "false") });
    server.route("POST", kSmsPath, reply("0", "true"));
    const std::string root = platform::DeviceRoot::path();
    // The home screen launches while the user is signed in; the user logs
    // out in the application before the colleague calls.
    const auto result = hosttest::runHostWhile(
        root, { "--virtual-clock" },
        std::string("0 await logged-out\n0.5 incoming ") + kColleague + "\n1 end\n5 press-alert 1\n",
        [&] {
            // The marker file is written last because it releases the host's "await"; written
            // first, the call could begin before the logout was complete.
            ManagerModule::sharedManagerModule()->doLogout();
            writeFile(root + "/logged-out", "");
        });
    // The module is shared by the whole test process, so the logged-out state is cleared before
    // the checks, where a failed assertion could leave the test early.
    ManagerModule::resetForTesting();
    ASSERT_EQ(result.status, 0) << result.err;
    const auto launched = eventsOfKind(result.events, "launched");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_FALSE(launched[0]["token"].isNull()); // the launch kept the token of the time
    EXPECT_EQ(eventsOfKind(result.events, "awaited").size(), 1u);
    // The invitation is offered, and pressing it sends nothing.
    EXPECT_EQ(server.hits("POST", kCheckPath), 1);
    EXPECT_EQ(eventsOfKind(result.events, "alert-shown").size(), 1u);
    // The line is logged on the press, so it shows that the button was handled and the request was
    // withheld afterwards.
    EXPECT_TRUE(hasLine(logLines(result.events), "==============发短信"));
    EXPECT_EQ(server.hits("POST", kSmsPath), 0);
    // This test starts the host without the fixture's run, so it makes the token check itself.
    for (const std::string* text : { &result.out, &result.err, &result.eventsText })
        EXPECT_EQ(text->find(ringwardtest::kToken), std::string::npos);
}

// The pixels of `rect` in `image` for which `test` holds.
template <class Test>
int pixelsWhere(const gfx::Image& image, const gfx::Rect& rect, Test test)
{
    // The right and lower edges are excluded: a rectangle at 25, 143 of size 140 by 40 covers x
    // from 25 to 164 and y from 143 to 182. Each pixel that passes the test adds 1.
    int count = 0;
    for (int y = int(rect.y()); y < int(rect.maxY()); ++y)
        for (int x = int(rect.x()); x < int(rect.maxX()); ++x)
            count += test(image.pixelAt(x, y));
    return count;
}

// Runs the script file itself rather than a copy, so an edit to the demo that breaks its calls,
// its expectations or its two screen shots fails here.
TEST_F(CallCardScenarioTest, TheDemoScriptOfMakeRunShowsTheCardAndTheInvitation)
{
    // The demo's numbers: 17012345678 on the blacklist, 李四 a colleague
    // without the application.
    createBlackList();
    blockNumber("1", "17012345678");
    ringwardtest::CallerDirectory directory({ ringwardtest::kHashKey, ringwardtest::kInfoKey });
    directory.add({ "lisi", "李四", "研发部", "研发经理", { "13900139000" }, 0 });
    signIn(directory.bytes());
    // SetUp has already signed in with another directory. After signing in again, the saved
    // hand-off text is read afresh and the server's address put in once more, in the same order as
    // there.
    originalHandOff = platform::Files::read(handOffPath()).value_or("");
    useServer();
    server.route("POST", kCheckPath, reply("0", "false"));
    server.route("POST", kSmsPath, reply("0", "true"));

    const std::string screens = platform::DeviceRoot::path() + "/../screens";
    const auto result = runHost(platform::DeviceRoot::path(),
                                { "--virtual-clock", "--screens", screens, "--script",
                                  CORVELA_SOURCE_DIR "/extension/run/demo.script" });
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(eventsOfKind(result.events, "expect-failed").empty());
    EXPECT_EQ(eventsOfKind(result.events, "disconnect").size(), 1u);
    ASSERT_EQ(server.hits("POST", kSmsPath), 1);
    EXPECT_EQ(server.lastRequestTo(kSmsPath)->formValue("phoneNumber"), "13900139000");

    const auto card = gfx::Image::fromFile(screens + "/ringward-card.png");
    const auto invite = gfx::Image::fromFile(screens + "/ringward-invite.png");
    // Both pictures must load before the loop and the pixel counts dereference them.
    ASSERT_TRUE(card && invite);
    for (const auto* image : { card.get(), invite.get() }) {
        EXPECT_EQ(image->pixelWidth(), 320);
        EXPECT_EQ(image->pixelHeight(), 480);
    }
    // The thresholds are loose so that the softened edges of drawn text may count too. Yellow
    // needs blue below 0.3 and light needs it above 0.8, so no pixel can count as both.
    const auto yellow = [](const gfx::Color& c) { return c.r() > 0.7 && c.g() > 0.7 && c.b() < 0.3; };
    const auto light = [](const gfx::Color& c) { return c.r() > 0.8 && c.g() > 0.8 && c.b() > 0.8; };
    // The name in yellow on the card; the card went with the call.
    EXPECT_GT(pixelsWhere(*card, { 25, 143, 140, 40 }, yellow), 20);
    // The rectangle is the name label's frame moved by the card's origin: 10 + 15 = 25 and 130 +
    // 13 = 143.
    EXPECT_EQ(pixelsWhere(*invite, { 25, 143, 140, 40 }, yellow), 0);
    // The alert's lowest button, with its white title, below where the card was.
    EXPECT_GT(pixelsWhere(*invite, { 30, 295, 260, 45 }, light), 20);
    // The card ends at y = 130 + 160 = 290, so this area from 295 downwards holds nothing of it,
    // and light pixels here can only come from the alert.
    EXPECT_EQ(pixelsWhere(*card, { 30, 295, 260, 45 }, light), 0);
}

} // namespace callcardtest
