// Whole scenarios, each in a host process of its own on the virtual clock,
// on a jailbroken device root holding the files the application wrote.

#include "tests/extension/RingwardFixture.h"
#include "tests/extension/host/HostProcess.h"

#include "platform/core/DeviceRoot.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace {

using hosttest::eventsOfKind;
using hosttest::indexOf;
using hosttest::logLines;
using hosttest::postContent;
using hosttest::runHost;

// SetUp puts the first number on the blacklist; the second is expected to be neither blocked nor a
// colleague's.
constexpr const char* kBlocked = "13700000009";
constexpr const char* kStranger = "13912345678";

// Tests that need further options copy this list and append to the copy.
const std::vector<std::string> kVirtual { "--virtual-clock" };

std::string root()
{
    return platform::DeviceRoot::path();
}

// Every file under `folder` with its content.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    // Directories get an entry too, so a new empty one also makes two snapshots differ. Keys are
    // full paths, so only snapshots of the same folder can be compared.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().string()] = platform::Files::read(entry.path().string()).value_or("?");
        else
            files[entry.path().string()] = "<dir>";
    }
    return files;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    // Compares whole lines; a line that merely contains the text does not count.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The events about the call with `number` (posts and deliveries carry it in
// their user info).
std::vector<Json::Value> aboutNumber(const std::vector<Json::Value>& events, const std::string& kind,
                                     const std::string& number)
{
    // A missing member of a const Json::Value reads as null and then as an empty string, so events
    // without user info are passed over, not an error. For the same reason an empty number would
    // match nearly everything.
    std::vector<Json::Value> out;
    for (const Json::Value& event : eventsOfKind(events, kind)) {
        if (event["userInfo"]["number"].asString() == number || event["number"].asString() == number)
            out.push_back(event);
    }
    return out;
}

// The colleague checks scheduled (the card and the number check have
// scheduled performs of their own).
std::vector<Json::Value> colleagueChecks(const std::vector<Json::Value>& events)
{
    std::vector<Json::Value> out;
    for (const Json::Value& event : eventsOfKind(events, "perform")) {
        if (event["selector"].asString() == "checkCompanyNumber:")
            out.push_back(event);
    }
    return out;
}

// Gives each scenario a blacklist with kBlocked on it, on top of what the base fixture sets up. A
// test that wants no blacklist has to remove the file itself before it starts the host.
class HostScenarioTest : public ringwardtest::RingwardTest {
protected:
    void SetUp() override
    {
        RingwardTest::SetUp();
        createBlackList();
        blockNumber("1", kBlocked);
    }
};

TEST_F(HostScenarioTest, LoadingReplacesThreeMethodsAndTheLaunchKeepsTheHandOffValues)
{
    const std::string folder = ringward::sharedDataFolder();
    const auto before = snapshot(folder);
    // With an empty folder the comparison at the end would prove nothing.
    ASSERT_FALSE(before.empty());

    // A script holding just a comment is still passed as --script, whereas an empty string would
    // leave the option out.
    const auto run = runHost(root(), kVirtual, "# nothing happens\n");
    ASSERT_EQ(run.status, 0) << run.err;

    const int loaded = indexOf(run.events, "loaded");
    ASSERT_GE(loaded, 0);
    const Json::Value& load = run.events[std::size_t(loaded)];
    // Sets make the order of the entries irrelevant, while the equality below still fails on one
    // method too many as well as on one missing.
    std::set<std::string> replaced, added;
    for (const Json::Value& entry : load["replaced"])
        replaced.insert(entry.asString());
    for (const Json::Value& entry : load["added"])
        added.insert(entry.asString());
    EXPECT_EQ(replaced, (std::set<std::string> { "SpringBoard applicationDidFinishLaunching:",
                                                 "SpringBoard alertView:clickedButtonAtIndex:",
                                                 "SBUIFullscreenAlertAdapter initWithAlertController:" }));
    EXPECT_EQ(added, (std::set<std::string> { "SpringBoard checkCompanyNumber:", "SpringBoard checkPhone",
                                              "SpringBoard didFinishLoadData1:", "SpringBoard didFailLoadData1:",
                                              "SpringBoard didFinishLoadData:", "SpringBoard didFailLoadData:" }));
    // One run loop and one notification centre for the host and the module.
    EXPECT_TRUE(load["sharedRunLoop"].asBool());
    EXPECT_TRUE(load["sharedNotificationCenter"].asBool());

    // The home screen's own launch first, then the extension's steps.
    const int own = indexOf(run.events, "method", "selector", "applicationDidFinishLaunching:");
    // Positions in the event log stand for order in time: loaded, the home screen's own method,
    // function-replaced, launched. As own is asserted to be found, the chain of comparisons also
    // rules out -1 for the later ones.
    const int hooked = indexOf(run.events, "function-replaced");
    const int launched = indexOf(run.events, "launched");
    ASSERT_GE(own, 0);
    EXPECT_GT(own, loaded);
    EXPECT_GT(hooked, own);
    EXPECT_GT(launched, hooked);
    const Json::Value& values = run.events[std::size_t(launched)];
    EXPECT_EQ(values["domain"].asString(), ringwardtest::kAddress);
    EXPECT_EQ(values["enterprise"].asString(), ringwardtest::kEnterprise);
    // The log shows that a token was handed over without showing it; the loop at the end checks
    // that the real one is in neither the output nor the log.
    EXPECT_EQ(values["token"].asString(), "***");

    // The folder with the application's files is left as it was.
    EXPECT_EQ(snapshot(folder), before);
    for (const std::string* text : { &run.out, &run.err, &run.eventsText })
        EXPECT_EQ(text->find(ringwardtest::kToken), std::string::npos) << *text;
}

TEST_F(HostScenarioTest, BeforeTheLaunchACallReachesTheHomeScreenUnchanged)
{
    // The same number calls on both sides of the launch, so the launch is the only thing that can
    // explain the different treatment.
    const auto run = runHost(root(), kVirtual,
                             std::string("0 incoming ") + kBlocked + "\n1 end\n2 launch\n3 incoming " + kBlocked + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto posted = aboutNumber(run.events, "posted", kBlocked);
    const auto delivered = aboutNumber(run.events, "delivered", kBlocked);
    ASSERT_EQ(posted.size(), 5u) << "three posts before the launch, the identification and the end after it";
    ASSERT_EQ(delivered.size(), 3u);
    // The undelivered posts are the last two, so the three deliveries line up with the first three
    // posts by index.
    for (std::size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ(postContent(delivered[i]), postContent(posted[i]));
    const auto disconnects = eventsOfKind(run.events, "disconnect");
    ASSERT_EQ(disconnects.size(), 1u);
    // The second call, at 3 s, is the one hung up; the first ended at 1 s with no disconnect.
    EXPECT_EQ(disconnects[0]["call"].asInt(), 2);
}

TEST_F(HostScenarioTest, ABlacklistedCallIsHungUpBeforeTheHomeScreenHearsOfIt)
{
    // Blocking must hold in both directions, so each gets a host run of its own.
    for (const char* start : { "incoming", "dial" }) {
        SCOPED_TRACE(start);
        const auto run = runHost(root(), kVirtual, std::string("0 ") + start + " " + kBlocked + "\n1 end\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = logLines(run.events);
        const auto test = std::find(lines.begin(), lines.end(), "开始检测黑名单");
        ASSERT_NE(test, lines.end());
        // Searching on from the first hit proves the order: the verdict has to come after the
        // start of the test.
        EXPECT_NE(std::find(test, lines.end(), "该人已加入黑名单!"), lines.end());

        const auto disconnects = eventsOfKind(run.events, "disconnect");
        ASSERT_EQ(disconnects.size(), 1u);
        EXPECT_EQ(disconnects[0]["number"].asString(), kBlocked);
        // The phone ended the call with a status 5; the home screen saw none of it.
        bool ended = false;
        // One post with status 5 is enough. Posts without the member read as 0 and leave the flag
        // alone.
        for (const Json::Value& post : aboutNumber(run.events, "posted", kBlocked))
            ended = ended || post["userInfo"]["kCTCallStatus"].asInt() == 5;
        EXPECT_TRUE(ended);
        EXPECT_TRUE(aboutNumber(run.events, "delivered", kBlocked).empty());
        EXPECT_EQ(indexOf(run.events, "screen-shown"), -1);
        EXPECT_TRUE(eventsOfKind(run.events, "perform").empty()) << "no colleague check";
        // The extension logs this line when a call ends, so its absence shows that the end of a
        // blocked call is not handled like any other.
        EXPECT_FALSE(hasLine(lines, "挂断:5"));
        EXPECT_NE(run.out.find(std::string("blocked: ") + kBlocked), std::string::npos) << run.out;
    }
}

TEST_F(HostScenarioTest, AnyOtherCallReachesTheHomeScreenUnchangedAndIsCheckedTwoSecondsAfterItEnds)
{
    // end repeats the time of the script's end line, because the expected moment of the check is
    // worked out from it. colleague says whether the number should be recognised as a company one,
    // dialled whether the outgoing-call line should be logged.
    struct Case {
        std::string script;
        std::string number;
        double end;
        bool colleague;
        bool dialled;
    };
    const Case cases[] = {
        { "1 incoming " + zhang().numbers[0] + "\n2 answer\n5.5 end\n", zhang().numbers[0], 5.5, true, false },
        { "1 dial " + li().numbers[0] + "\n3.25 end\n", li().numbers[0], 3.25, true, true },
        { std::string("0 dial ") + kStranger + "\n1 answer\n4 end\n", kStranger, 4, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto run = runHost(root(), kVirtual, c.script);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto posted = aboutNumber(run.events, "posted", c.number);
        const auto delivered = aboutNumber(run.events, "delivered", c.number);
        // Guards the size comparison below, which two empty lists would pass.
        ASSERT_FALSE(posted.empty());
        ASSERT_EQ(delivered.size(), posted.size());
        for (std::size_t i = 0; i < delivered.size(); ++i)
            EXPECT_EQ(postContent(delivered[i]), postContent(posted[i]));
        EXPECT_TRUE(eventsOfKind(run.events, "disconnect").empty());

        const auto lines = logLines(run.events);
        EXPECT_EQ(hasLine(lines, "呼出电话:3"), c.dialled);
        EXPECT_TRUE(hasLine(lines, "挂断:5"));
        const auto performs = colleagueChecks(run.events);
        // Asserted, not just expected, because the lines below index the first element.
        ASSERT_EQ(performs.size(), 1u);
        EXPECT_EQ(performs[0]["selector"].asString(), "checkCompanyNumber:");
        EXPECT_EQ(performs[0]["class"].asString(), "SpringBoard");
        EXPECT_EQ(performs[0]["argument"].asString(), c.number);
        // Two seconds after the end: 5.5 gives 7.5, 3.25 gives 5.25 and 4 gives 6. The virtual
        // clock allows a tolerance that only covers rounding.
        EXPECT_NEAR(performs[0]["t"].asDouble(), c.end + 2.0, 1e-6);
        EXPECT_EQ(hasLine(lines, "是公司电话"), c.colleague);
    }
}

TEST_F(HostScenarioTest, AnotherNamePassesUntouchedWithoutTheBlacklistAndAWithheldNumberIsHarmless)
{
    // Takes away the file SetUp made, so the blacklist test runs with no list to read.
    std::filesystem::remove(blackListPath());
    const auto run = runHost(root(), kVirtual, "0 post SomethingElseChanged\n1 withheld\n2 answer\n3 end\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto posted = eventsOfKind(run.events, "posted");
    const auto delivered = eventsOfKind(run.events, "delivered");
    // One post for the foreign name and four for the call: two as it comes in, then the answer and
    // the end.
    ASSERT_EQ(posted.size(), 5u);
    ASSERT_EQ(delivered.size(), posted.size());
    for (std::size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ(postContent(delivered[i]), postContent(posted[i]));
    EXPECT_EQ(delivered[0]["name"].asString(), "SomethingElseChanged");
    EXPECT_TRUE(eventsOfKind(run.events, "disconnect").empty());
    // The blacklist test ran for the four call notifications only.
    const auto lines = logLines(run.events);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "开始检测黑名单"), 4);
    const auto performs = colleagueChecks(run.events);
    ASSERT_EQ(performs.size(), 1u);
    // The check is still scheduled for a withheld number, with a null argument, and must come to
    // no verdict.
    EXPECT_TRUE(performs[0]["argument"].isNull());
    EXPECT_FALSE(hasLine(lines, "是公司电话"));
}

TEST_F(HostScenarioTest, OnATelephonyThreadTheTestRunsThereAndTheCheckOnTheMainLoop)
{
    std::vector<std::string> args = kVirtual;
    args.push_back("--telephony-thread");
    // The first call exercises the hang-up, the second the delivery and the later check. It ends
    // at 3, which puts its check at 5.
    const auto run = runHost(root(), args,
                             std::string("0 incoming ") + kBlocked + "\n1 end\n2 incoming " + zhang().numbers[0]
                                 + "\n3 end\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto disconnects = eventsOfKind(run.events, "disconnect");
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0]["thread"].asString(), "telephony");
    const auto delivered = aboutNumber(run.events, "delivered", zhang().numbers[0]);
    // The identification, the incoming call and its end.
    ASSERT_EQ(delivered.size(), 3u);
    for (const Json::Value& event : delivered)
        EXPECT_EQ(event["thread"].asString(), "telephony");
    const auto performs = colleagueChecks(run.events);
    ASSERT_EQ(performs.size(), 1u);
    // The check moves to the main loop although the end of the call was seen on the telephony
    // thread.
    EXPECT_EQ(performs[0]["thread"].asString(), "main");
    EXPECT_NEAR(performs[0]["t"].asDouble(), 5.0, 1e-6);
}

// What a run did, thread aside.
std::vector<std::string> outcomes(const std::vector<Json::Value>& events)
{
    std::vector<std::string> out;
    for (const Json::Value& event : events) {
        const std::string kind = event["event"].asString();
        // Only effects are compared; other kinds, such as the posts themselves, are dropped.
        if (kind != "delivered" && kind != "disconnect" && kind != "perform" && kind != "log")
            continue;
        // Strips the thread, which is meant to differ between the runs, along with the kind and
        // the time, which are added back below in comparable form.
        Json::Value content = postContent(event);
        content["kind"] = kind;
        // A failed request's text carries how long the connection took.
        const std::string line = content["line"].asString();
        // Keeps what stands before the first quotation mark. Without one, find gives npos and the
        // whole line stays.
        if (line.starts_with("Error Domain="))
            content["line"] = line.substr(0, line.find('"'));
        // Rounded to milliseconds, so tiny floating-point differences between two runs do not
        // count.
        content["at"] = std::round(event["t"].asDouble() * 1000) / 1000;
        // Json::Value keeps object members sorted by name, so equal content gives equal text
        // whatever the order of insertion.
        out.push_back(content.toStyledString());
    }
    return out;
}

TEST_F(HostScenarioTest, AHundredCallsFromTheTelephonyThreadEndAsFromTheMainThread)
{
    std::string script;
    // Call i starts at 3i and ends at 3i + 1, so its check falls at 3i + 3, just as the next call
    // starts: call 1 runs from 3 to 4 and is checked at 6, when call 2 comes in. This makes the
    // two threads meet at the same moments again and again.
    for (int i = 0; i < 100; ++i) {
        const std::string at = std::to_string(i * 3);
        const std::string number = i % 3 == 0 ? kBlocked : (i % 3 == 1 ? zhang().numbers[0] : kStranger);
        script += at + (i % 2 ? " dial " : " incoming ") + number + "\n";
        script += std::to_string(i * 3 + 1) + " end\n";
    }
    std::vector<std::string> threaded = kVirtual;
    threaded.push_back("--telephony-thread");
    const auto onMain = runHost(root(), kVirtual, script);
    const auto onThread = runHost(root(), threaded, script);
    ASSERT_EQ(onMain.status, 0) << onMain.err;
    ASSERT_EQ(onThread.status, 0) << onThread.err;
    // i % 3 is 0 for 34 of the values 0 to 99, the blocked calls; the other 66 each get a check.
    // Changing the number of calls changes both figures.
    EXPECT_EQ(eventsOfKind(onMain.events, "disconnect").size(), 34u);
    EXPECT_EQ(colleagueChecks(onMain.events).size(), 66u);
    // Compares the order as well as the content, so an effect that overtakes another fails the
    // test.
    EXPECT_EQ(outcomes(onThread.events), outcomes(onMain.events));
}

TEST_F(HostScenarioTest, TheCommandLineCallAndShotsOfTheScreen)
{
    // No script is given here, so the call comes from the command line options alone.
    const auto run = runHost(root(), { "--virtual-clock", "--call", zhang().numbers[0], "--duration", "3" });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto performs = colleagueChecks(run.events);
    ASSERT_EQ(performs.size(), 1u);
    EXPECT_NEAR(performs[0]["t"].asDouble(), 6.0, 1e-6) << "rings at 0, answered at 1, ends at 4";

    const std::string screens = root() + "/../screens";
    const auto shots = runHost(root(), { "--virtual-clock", "--screens", screens },
                               "0 incoming 13800000001\n0.5 shot incoming\n");
    ASSERT_EQ(shots.status, 0) << shots.err;
    const auto png = platform::Files::read(screens + "/ringward-incoming.png");
    ASSERT_TRUE(png.has_value());
    // Compares the eight-byte PNG signature, which shows that an image was written but not what is
    // on it. A shorter file gives a shorter string and fails the comparison without throwing.
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(HostScenarioTest, TheHomeScreensOwnAlertsStillReachItsOwnHandler)
{
    const std::string screens = root() + "/../screens";
    // The shot is taken at 0.5 because the alert has to be photographed before the press at 1
    // dismisses it.
    const auto run = runHost(root(), { "--virtual-clock", "--screens", screens },
                             "0 home-alert 电量不足\n0.5 shot low-battery\n1 press-alert 1\n2 press-alert 0\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const int shown = indexOf(run.events, "alert-shown");
    const int pressed = indexOf(run.events, "alert-pressed");
    const int handled = indexOf(run.events, "method", "selector", "alertView:clickedButtonAtIndex:");
    ASSERT_GE(shown, 0);
    EXPECT_EQ(run.events[std::size_t(shown)]["delegate"].asString(), "SpringBoard");
    // shown is known to be at least 0, so this also fails when no press was recorded.
    ASSERT_GT(pressed, shown);
    EXPECT_EQ(run.events[std::size_t(pressed)]["index"].asInt(), 1);
    // Through the method table, past the extension's replacement, to the home
    // screen's own handler.
    ASSERT_GT(handled, pressed);
    // The button index has to come through the replacement unchanged.
    EXPECT_EQ(run.events[std::size_t(handled)]["index"].asInt(), 1);
    EXPECT_EQ(eventsOfKind(run.events, "alert-pressed").size(), 1u);
    // The pressed alert went away: the second press finds none.
    const auto missing = eventsOfKind(run.events, "no-alert");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]["line"].asInt(), 4);
    EXPECT_TRUE(platform::Files::read(screens + "/ringward-low-battery.png").has_value());
}

TEST_F(HostScenarioTest, AFailedExpectationFailsTheRun)
{
    const auto run = runHost(root(), kVirtual, "0 dial 13912345678\n1 expect 呼出电话:3\n2 expect 挂断:5\n");
    EXPECT_EQ(run.status, 1);
    const auto failed = eventsOfKind(run.events, "expect-failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["line"].asInt(), 3);
}

// Uses plain TEST and not the fixture, so neither the blacklist nor the application's files are
// put in place by a SetUp here.
TEST(HostProcessTest, TheLaunchMakesTheSharedFolderWhenMissing)
{
    const std::string folder = platform::DeviceRoot::homeDirectory() + "/Document";
    // If the folder were already there, finding it after the run would say nothing about the
    // launch.
    ASSERT_FALSE(std::filesystem::exists(folder));
    const auto run = runHost(root(), kVirtual);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    const int launched = indexOf(run.events, "launched");
    ASSERT_GE(launched, 0);
    // With no file to read the values from, the token is logged as null and not as the mask used
    // for a real one.
    EXPECT_TRUE(run.events[std::size_t(launched)]["token"].isNull());
    EXPECT_TRUE(hasLine(logLines(run.events), "没有找到corvela.txt"));
}

TEST(HostProcessTest, AMalformedScriptStopsTheRunBeforeItsFirstEvent)
{
    // Two good lines come before the bad one, yet not even the loading is recorded: the script is
    // checked as a whole before anything runs. The message has to name the bad line by its number.
    const auto run = runHost(root(), kVirtual, "0 incoming 13800000001\n1 answer\n2 ring twice\n3 end\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
    EXPECT_TRUE(run.events.empty());
}

TEST(HostProcessTest, AnInterruptEndsTheHostWithStatusZero)
{
    // Real clock: the host waits for its only event while the signal comes.
    const auto run = hosttest::runHostAndSignal(root(), {}, "600 end\n", SIGINT);
    // The host has to catch the signal and exit by itself. Were SIGINT (2) to kill it, finish
    // would report 130.
    EXPECT_EQ(run.status, 0) << run.err;
}

} // namespace
