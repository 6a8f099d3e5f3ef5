// The host's parts in this process: the script and option readers, the
// object model, the posting function table and the telephony's hang-up.

#include "extension/host/EventLog.h"
#include "extension/host/HomeScreen.h"
#include "extension/host/Host.h"
#include "extension/host/HostApi.h"
#include "extension/host/Telephony.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using homescreen::Args;
using homescreen::HostObject;
using homescreen::Value;

TEST(HostScriptTest, ReadsTimedEventsAndSkipsCommentsAndBlankLines)
{
    const auto parsed = homescreen::parseScript("# a call\n\n0 incoming 13800000001\n"
                                                "0.5 answer\n  2 expect 挂断:5 and more  \n3 shot card-1\n"
                                                "3 press-alert 2\n4 withheld\n");
    // The parser returns either the events or an error; std::get throws on the wrong one, so the
    // alternative is asserted first.
    ASSERT_TRUE(std::holds_alternative<std::vector<homescreen::ScriptEvent>>(parsed));
    const auto& events = std::get<std::vector<homescreen::ScriptEvent>>(parsed);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].kind, "incoming");
    EXPECT_EQ(events[0].argument, "13800000001");
    EXPECT_EQ(events[0].line, 3);
    EXPECT_DOUBLE_EQ(events[1].at, 0.5);
    EXPECT_EQ(events[2].argument, "挂断:5 and more");
    EXPECT_EQ(events[3].argument, "card-1");
    EXPECT_EQ(events[5].kind, "withheld");
    EXPECT_EQ(events[5].line, 8);
}

TEST(HostScriptTest, NamesTheFirstMalformedLine)
{
    struct Case {
        const char* script;
        // Counted from 1, like the line of a parsed event.
        int line;
    };
    const Case cases[] = {
        { "soon incoming 1", 1 },
        { "-1 end", 1 },
        { "0 end\n1 ring 138", 2 },
        { "0 incoming", 1 },
        { "0 dial   ", 1 },
        { "0 end now", 1 },
        { "0 withheld 138", 1 },
        { "0 press-alert first", 1 },
        { "0 press-alert 1.5", 1 },
        { "0 shot ../../etc", 1 },
        { "0 shot", 1 },
        { "0 expect", 1 },
        { "5 end\n# later\n4 end", 3 },
        { "1e999 end", 1 },
        { "7", 1 },
    };
    for (const Case& c : cases) {
        const auto parsed = homescreen::parseScript(c.script);
        ASSERT_TRUE(std::holds_alternative<homescreen::ScriptError>(parsed)) << c.script;
        EXPECT_EQ(std::get<homescreen::ScriptError>(parsed).line, c.line) << c.script;
        EXPECT_FALSE(std::get<homescreen::ScriptError>(parsed).message.empty());
    }
}

// The refused rows show the rules: the device root is required, an option that takes a value must
// have one, a script and a call exclude each other, and a duration belongs to an incoming call
// only and must be a positive number.
TEST(HostOptionsTest, AcceptsOneSourceOfEventsAndNeedsTheDeviceRoot)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    const Case cases[] = {
        { { "--device-root", "/r" }, true },
        { { "--device-root", "/r", "--call", "138", "--duration", "4.5", "--virtual-clock" }, true },
        { { "--device-root", "/r", "--dial", "138", "--telephony-thread", "--screens", "/s" }, true },
        { { "--script", "s" }, false },
        { { "--device-root" }, false },
        { { "--device-root", "/r", "--script", "s", "--call", "138" }, false },
        { { "--device-root", "/r", "--dial", "1", "--duration", "3" }, false },
        { { "--device-root", "/r", "--call", "1", "--duration", "0" }, false },
        { { "--device-root", "/r", "--call", "1", "--duration", "soon" }, false },
        { { "--device-root", "/r", "--ring" }, false },
    };
    for (const Case& c : cases) {
        // The first entry stands for the program name, as in main, so that the options start at
        // index 1.
        std::vector<const char*> argv { "ringward-host" };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto parsed = homescreen::parseHostOptions(int(argv.size()), argv.data());
        EXPECT_EQ(std::holds_alternative<homescreen::HostOptions>(parsed), c.ok) << c.args.size();
    }
    // The 7 passed below is the length of this array and has to change with it.
    const char* argv[] = { "h", "--device-root", "/r", "--call", "138", "--duration", "4.5" };
    const auto options = std::get<homescreen::HostOptions>(homescreen::parseHostOptions(7, argv));
    const auto events = homescreen::scriptForOptions(options);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.front().kind, "incoming");
    EXPECT_EQ(events.back().kind, "end");
    // The duration of 4.5 s is counted from one second into the script, which puts the end at 5.5.
    EXPECT_DOUBLE_EQ(events.back().at, 5.5);
}

// The object model's table is process-wide: each case uses classes of its own.
std::atomic<int> g_calls { 0 };
// Filled in by hookMessage. It has to be set before a message reaches replacedGreeting, which
// calls through it without a check.
homescreen::Imp g_original = nullptr;

Value ownGreeting(HostObject*, const char*, const Args& args)
{
    ++g_calls;
    return Value("own " + (args.empty() ? std::string() : args[0].string()));
}

// Calls the saved function directly. Going through send would find this replacement again and
// recurse without end.
Value replacedGreeting(HostObject* self, const char* selector, const Args& args)
{
    return Value("replaced, then " + g_original(self, selector, args).string());
}

Value answer(HostObject*, const char*, const Args&) { return Value(42); }

// The hook changes the class's entry and not the object, so an object made earlier follows it too.
// The refused hooks name a method the class lacks and a class that does not exist.
TEST(HostObjectModelTest, AReplacedMethodActsForEveryCallerAndCanCallTheOldOne)
{
    ASSERT_TRUE(homescreen::registerClass("GreeterA"));
    EXPECT_FALSE(homescreen::registerClass("GreeterA"));
    ASSERT_TRUE(homescreen::addMethod("GreeterA", "greet:", &ownGreeting));
    const auto object = homescreen::createObject("GreeterA");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(homescreen::send(object.get(), "greet:", { Value("x") }).string(), "own x");

    EXPECT_FALSE(homescreen::hookMessage("GreeterA", "wave:", &replacedGreeting, &g_original));
    EXPECT_FALSE(homescreen::hookMessage("NoSuchClass", "greet:", &replacedGreeting, &g_original));
    ASSERT_TRUE(homescreen::hookMessage("GreeterA", "greet:", &replacedGreeting, &g_original));
    // Compared with the function added above, so the saved pointer is known to be the real
    // previous method and not the replacement.
    EXPECT_EQ(g_original, &ownGreeting);
    EXPECT_EQ(homescreen::methodFor("GreeterA", "greet:"), &replacedGreeting);
    // An object made before the hook and one made after both take it.
    EXPECT_EQ(homescreen::send(object.get(), "greet:", { Value("y") }).string(), "replaced, then own y");
    EXPECT_EQ(homescreen::send(homescreen::createObject("GreeterA").get(), "greet:", { Value("z") }).string(),
              "replaced, then own z");
}

// The object is made before its class has the method and answers afterwards, so methods are looked
// up when the message is sent. A message to null or for an unknown selector gives a null value and
// does not fail.
TEST(HostObjectModelTest, AddedMethodsAnswerAndUnknownOnesGiveNothing)
{
    ASSERT_TRUE(homescreen::registerClass("GreeterB"));
    const auto object = homescreen::createObject("GreeterB");
    EXPECT_FALSE(object->respondsTo("answer"));
    EXPECT_TRUE(homescreen::send(object.get(), "answer").isNull());
    ASSERT_TRUE(homescreen::addMethod("GreeterB", "answer", &answer));
    // addMethod does not overwrite; replacing is left to hookMessage. The 42 read below shows that
    // the refused function did not take the place of the first.
    EXPECT_FALSE(homescreen::addMethod("GreeterB", "answer", &ownGreeting));
    EXPECT_FALSE(homescreen::addMethod("NoSuchClass", "answer", &answer));
    EXPECT_TRUE(object->respondsTo("answer"));
    EXPECT_EQ(homescreen::send(object.get(), "answer").integerValue(), 42);
    EXPECT_TRUE(homescreen::send(nullptr, "answer").isNull());
    EXPECT_EQ(homescreen::createObject("NoSuchClass"), nullptr);
    EXPECT_NE(object->description().find("<GreeterB: 0x"), std::string::npos);
}

// The request is made on another thread and the thread is joined before the clock moves, so the
// perform is already queued. The receiver is a temporary made on that thread, so the queued
// perform has to keep it alive until it runs.
TEST(HostObjectModelTest, ADelayedPerformRunsOnTheMainLoopAfterItsDelayWhicheverThreadAsked)
{
    ASSERT_TRUE(homescreen::registerClass("GreeterC"));
    // These are static because a method is a plain function pointer: the lambda below can capture
    // nothing, and it needs somewhere to leave its results.
    static std::atomic<bool> onMain { false };
    static std::string received;
    // Other cases raise the same counter, so it starts from zero here for the counts below to hold
    // in whatever order they run.
    g_calls = 0;
    ASSERT_TRUE(homescreen::addMethod("GreeterC", "note:", [](HostObject*, const char*, const Args& args) -> Value {
        ++g_calls;
        onMain = platform::RunLoop::isMainThread();
        // Tells a call without arguments from one with a null argument, which the last check
        // depends on.
        received = args.empty() ? "none" : (args[0].isNull() ? "null" : args[0].string());
        return {};
    }));
    std::thread([] { homescreen::performAfterDelay(homescreen::createObject("GreeterC"), "note:", Value(), 2.0); })
        .join();
    // Stops just short of the 2 s delay; the further 0.001 s reaches it. The loop is moved by
    // hand, so the test takes no real time.
    platform::RunLoop::main().advance(1.999);
    EXPECT_EQ(g_calls, 0);
    platform::RunLoop::main().advance(0.001);
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(received, "null") << "a one-argument method gets its argument, null included";
}

// Restores the host's own posting function when a case ends.
class PostHook {
public:
    // Puts the replacement into the function table and keeps the previous function in s_original,
    // which the replacement calls to pass a post on.
    explicit PostHook(homescreen::PostNotificationFunction replacement)
    {
        EXPECT_TRUE(homescreen::hookFunction(homescreen::kPostNotificationSymbol, reinterpret_cast<void*>(replacement),
                                             reinterpret_cast<void**>(&s_original)));
    }
    // The table is shared by the whole process, so without this the later tests would still post
    // through the replacement. The replaced function is not needed any more, hence the null.
    ~PostHook() { homescreen::hookFunction(homescreen::kPostNotificationSymbol, reinterpret_cast<void*>(s_original), nullptr); }
    // Static because the replacement is a plain function and has no object to ask. There is thus
    // room for one hook at a time: a nested one would overwrite the pointer that the outer one
    // must restore.
    static inline homescreen::PostNotificationFunction s_original = nullptr;
};

// Shared by the tests that use watchingPost, each of which clears it before looking at its own
// posts.
std::vector<std::string> g_seen;

// Records each post as its name and call status, with "-" when there is no status, and then hands
// it on. A post about a call from 666 is not handed on: the call is hung up instead. The entry is
// written before the hang-up, so the list keeps the order in which the posts arrived.
void watchingPost(platform::NotificationCenter* center, const std::string& name, const Value& object,
                  const platform::Dictionary& userInfo, bool deliverImmediately)
{
    const auto found = userInfo.find(homescreen::kCTCall);
    const auto call = found == userInfo.end() ? nullptr : found->second.objectAs<homescreen::CTCall>();
    const auto status = userInfo.find(homescreen::kCTCallStatus);
    g_seen.push_back(name + " " + (status == userInfo.end() ? "-" : std::to_string(status->second.integerValue())));
    // Both sides are optionals, so a call whose number is unknown compares unequal and is passed
    // on like any other.
    if (call && homescreen::CTCallCopyAddress(nullptr, call.get()) == std::optional<std::string>("666")) {
        homescreen::CTCallDisconnect(call.get());
        homescreen::CTCallDisconnect(call.get()); // a second hang-up changes nothing
        return;
    }
    PostHook::s_original(center, name, object, userInfo, deliverImmediately);
}

TEST(HostFunctionTableTest, OnlyThePostingFunctionCanBeReplacedAndEveryPostPassesTheReplacement)
{
    // The symbol exists as a function of the host but is refused, which shows that the table is
    // limited to the posting function.
    EXPECT_FALSE(homescreen::hookFunction("CTCallDisconnect", reinterpret_cast<void*>(&watchingPost), nullptr));
    g_seen.clear();
    PostHook hook(&watchingPost);
    int received = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&received, "Other",
                                                              [&](const platform::Notification&) { ++received; });
    // Posted with empty user info, so the replacement finds neither a call nor a status and
    // records "Other -".
    homescreen::CFNotificationCenterPostNotification(homescreen::CFNotificationCenterGetLocalCenter(), "Other",
                                                     Value(), {}, true);
    EXPECT_EQ(g_seen, std::vector<std::string> { "Other -" });
    EXPECT_EQ(received, 1) << "the original still delivers";
}

// The first call is hung up from inside its own identification post. The end, status 5, must come
// as a separate post after that one and only once, although the replacement disconnects twice.
TEST(HostTelephonyTest, AHungUpCallEndsOnceAfterThePostThatHungItUp)
{
    g_seen.clear();
    PostHook hook(&watchingPost);
    // The run loop is not advanced in this test, so the posts have to be delivered before incoming
    // returns for the checks below to hold.
    const auto call = homescreen::CallCenter::shared().incoming(std::string("666"));
    EXPECT_TRUE(call->isDisconnected());
    EXPECT_EQ(homescreen::CallCenter::shared().current(), nullptr);
    // The identification was hung up; the end follows it; no ringing.
    EXPECT_EQ(g_seen, (std::vector<std::string> { "kCTCallIdentificationChangeNotification 4",
                                                  "kCTCallStatusChangeNotification 5" }));
    g_seen.clear();
    // A number the replacement passes on goes through the normal order: 3 for dialling, 1 once
    // answered and 5 at the end. The second end() must add no post.
    const auto other = homescreen::CallCenter::shared().dial("555");
    homescreen::CallCenter::shared().answer();
    homescreen::CallCenter::shared().end();
    homescreen::CallCenter::shared().end(); // no call any more
    EXPECT_EQ(g_seen, (std::vector<std::string> { "kCTCallStatusChangeNotification 3",
                                                  "kCTCallStatusChangeNotification 1",
                                                  "kCTCallStatusChangeNotification 5" }));
    // The call object is still held here after its end and keeps its number; a null call gives no
    // number.
    EXPECT_EQ(homescreen::CTCallCopyAddress(nullptr, other.get()), std::optional<std::string>("555"));
    EXPECT_EQ(homescreen::CTCallCopyAddress(nullptr, nullptr), std::nullopt);
}

TEST(HostHomeScreenTest, AnAlertPressIsSentToItsDelegateThroughTheMethodTable)
{
    ASSERT_TRUE(homescreen::registerClass("AlertWatcher"));
    // Static for the same reason as in the delayed perform: the method is a lambda that cannot
    // capture.
    static std::vector<std::string> presses;
    ASSERT_TRUE(homescreen::addMethod("AlertWatcher", "alertView:clickedButtonAtIndex:",
                                      [](HostObject*, const char*, const Args& args) -> Value {
                                          // The method receives the alert first and the button's
                                          // index second. at() throws if either is missing, so a
                                          // short argument list fails the test instead of reading
                                          // past the end.
                                          const auto alert = args.at(0).objectAs<homescreen::AlertObject>();
                                          presses.push_back((alert ? alert->view()->message() : "?") + " "
                                                            + std::to_string(args.at(1).integerValue()));
                                          return {};
                                      }));
    const auto alert = homescreen::showAlert("", "推荐?", homescreen::createObject("AlertWatcher"), "取消",
                                             { "推荐", "不再显示" });
    ASSERT_EQ(homescreen::newestAlert(), alert);
    EXPECT_EQ(homescreen::newestAlert()->view()->buttonTitles(),
              (std::vector<std::string> { "取消", "推荐", "不再显示" }));
    // The cancel title takes index 0 and the other titles follow, so index 2 is the last button.
    // The press must reach the delegate and also remove the alert from the list, which leaves none
    // as newest.
    homescreen::newestAlert()->view()->pressButtonAtIndex(2);
    EXPECT_EQ(presses, std::vector<std::string> { "推荐? 2" });
    EXPECT_EQ(homescreen::newestAlert(), nullptr) << "a pressed alert is gone";
}

// Both the home screen and the application have a defaults file, and a setting stored for one must
// not show up in the other.
TEST(HostHomeScreenTest, TheHomeScreenKeepsItsDefaultsInAFileOfItsOwn)
{
    auto& defaults = homescreen::homeScreenDefaults();
    EXPECT_EQ(defaults.path(), platform::DeviceRoot::libraryDirectory() + "/Preferences/home-screen.plist");
    EXPECT_NE(defaults.path(), platform::UserDefaults::standard().path());
    ASSERT_TRUE(defaults.setObjectForKey(Value(false), "showTips"));
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("showTips").isNull());
    // A second object on the same path reads the file afresh, so the value must have been written
    // out and not only kept in memory.
    platform::UserDefaults reread(defaults.path());
    // The type is checked first because a missing key could also read as false.
    EXPECT_TRUE(reread.objectForKey("showTips").isBool());
    EXPECT_FALSE(reread.boolForKey("showTips"));
}

TEST(HostEventLogTest, MasksSecretsAndTokenValues)
{
    auto& log = homescreen::EventLog::shared();
    // Registers a text to be hidden wherever it occurs; the first check has it twice in one line.
    log.addSecret("tok-s3cret");
    EXPECT_EQ(log.mask("a tok-s3cret b tok-s3cret"), "a *** b ***");
    // The value after "token=" is masked although it was not registered. The mask ends at the next
    // "&", so x=1 stays readable, and in the check below it runs to the end of the text.
    EXPECT_EQ(log.mask("phoneNumber=1&token=abc%20d&x=1"), "phoneNumber=1&token=***&x=1");
    EXPECT_EQ(log.mask("url?token=zz"), "url?token=***");
}

} // namespace
