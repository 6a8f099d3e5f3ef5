/*
 * Runs an extension module against a simulated home screen, driven by a timed list of events.
 * runHost gets the list from a script file or from the options, sets up the device root and the
 * event file, and hands over to Host::run, which registers the classes, loads the module, launches
 * the application and performs the events in order. Between events the main run loop is turned in
 * small steps, and after each step the system log is flushed and the incoming-call screen searched
 * for new views. Results go to the shared EventLog; the exit code is 0, 1 for a failed
 * expectation, 2 for unusable input or output paths, and 3 when the module does not load.
 */
#include "extension/host/Host.h"

#include "extension/host/EventLog.h"
#include "extension/host/HomeScreen.h"
#include "extension/host/HostApi.h"
#include "extension/host/Telephony.h"

#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"
#include "platform/ui/Window.h"

#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#ifndef RINGWARD_DEFAULT_MODULE
// A build may define another name. Having no slash, this one is looked for by dlopen along the
// system's library search path.
#define RINGWARD_DEFAULT_MODULE "libringward.so"
#endif

namespace homescreen {

namespace {

// Start value given to the run loop's virtual clock. It is a constant, so that repeated runs with
// --virtual-clock begin at the same time.
constexpr double kVirtualStart = 1700000000;
// Long enough after the last event for a delayed check and a request's
// 10-second time-out to finish.
constexpr double kTailSeconds = 12;

// Accepts the text only if strtod uses up all of it: "2.5" gives 2.5, while "12x" stops after two
// of three characters and gives none. Empty text, values out of range, infinities and NaN give
// none as well.
std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Names end up in file paths (a shot's picture, the file an await looks for), so slashes, dots and
// spaces are refused, and so is an empty name.
bool isPlainName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// Reads one event per line as time, kind and the rest as argument: "2.5 incoming 555 01" gives
// 2.5, "incoming" and "555 01". The first bad line ends the parse with its number and a message,
// so a caller gets either the whole list or an error. The kinds accepted here are the ones
// Host::perform handles; a new event needs an entry in both places.
std::variant<std::vector<ScriptEvent>, ScriptError> parseScript(const std::string& text)
{
    enum class Argument { None, Required, Index, Name };
    static const std::map<std::string, Argument> kinds {
        { "incoming", Argument::Required }, { "withheld", Argument::None },  { "dial", Argument::Required },
        { "answer", Argument::None },       { "end", Argument::None },       { "press-alert", Argument::Index },
        { "shot", Argument::Name },         { "expect", Argument::Required }, { "post", Argument::Required },
        { "launch", Argument::None },       { "home-alert", Argument::Required },
        { "other-screen", Argument::Name }, { "await", Argument::Name },
    };
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    double previous = 0;
    while (std::getline(in, raw)) {
        // Counted before blank lines and "#" lines are skipped, so that reported numbers match the
        // file.
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const auto fail = [&](std::string message) { return ScriptError { number, std::move(message) }; };
        std::istringstream fields(line);
        std::string time, kind;
        fields >> time >> kind;
        std::string argument;
        // Takes the rest of the line, so an argument may hold spaces. On a line with a time alone,
        // kind and argument stay empty and the look-up below answers "no event".
        std::getline(fields, argument);
        argument = trim(argument);
        const auto at = parseNumber(time);
        if (!at || *at < 0)
            return fail("\"" + time + "\" is not a time in seconds");
        // Equal times are allowed and keep their order in the file; only a step back is refused,
        // because the host can wait forwards only.
        if (*at < previous)
            return fail("the time goes back");
        const auto found = kinds.find(kind);
        if (found == kinds.end())
            return fail(kind.empty() ? "no event" : "unknown event \"" + kind + "\"");
        switch (found->second) {
        case Argument::None:
            if (!argument.empty())
                return fail(kind + " takes no argument");
            break;
        case Argument::Required:
            if (argument.empty())
                return fail(kind + " needs an argument");
            break;
        case Argument::Index: {
            const auto index = parseNumber(argument);
            // A whole number from 0 to 100: 2 passes, while 1.5 and -1 do not.
            if (!index || *index < 0 || *index != std::floor(*index) || *index > 100)
                return fail(kind + " needs a button index");
            break;
        }
        case Argument::Name:
            if (!isPlainName(argument))
                return fail(kind + " needs a name of letters, digits, \"-\" and \"_\"");
            break;
        }
        previous = *at;
        events.push_back({ *at, kind, argument, number });
    }
    return events;
}

// Returns the options, or the message for the user as a string. Checks that involve several
// options come after the loop, so the order on the command line does not matter.
std::variant<HostOptions, std::string> parseHostOptions(int argc, const char* const* argv)
{
    HostOptions options;
    options.extension = RINGWARD_DEFAULT_MODULE;
    bool durationGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Steps `i` on to the next argument, so that the value is not read again as an option. At
        // the end of the list it returns none and leaves `i` alone.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> text;
        if (option == "--virtual-clock") {
            options.virtualClock = true;
            continue;
        }
        if (option == "--telephony-thread") {
            options.telephonyThread = true;
            continue;
        }
        // Checked before a value is taken, so that an unknown option at the end is reported as
        // unknown and not as lacking a value. A new option with a value belongs both in this test
        // and in the chain below.
        if (option != "--device-root" && option != "--script" && option != "--call" && option != "--duration"
            && option != "--dial" && option != "--events" && option != "--screens" && option != "--extension")
            return "unknown option " + option;
        text = value();
        if (!text || text->empty())
            return option + " needs a value";
        if (option == "--device-root")
            options.deviceRoot = *text;
        else if (option == "--script")
            options.script = *text;
        else if (option == "--call")
            options.call = *text;
        else if (option == "--dial")
            options.dial = *text;
        else if (option == "--events")
            options.events = *text;
        else if (option == "--screens")
            options.screens = *text;
        else if (option == "--extension")
            options.extension = *text;
        else if (option == "--duration") {
            const auto seconds = parseNumber(*text);
            if (!seconds || *seconds <= 0)
                return "--duration needs a positive number of seconds";
            options.duration = *seconds;
            durationGiven = true;
        }
    }
    if (options.deviceRoot.empty())
        return "--device-root is required";
    // Each source given counts one: --script with --call makes 2 and is refused. None at all is
    // allowed and leaves the event list empty.
    const int sources = int(!options.script.empty()) + int(options.call.has_value()) + int(options.dial.has_value());
    if (sources > 1)
        return "give one of --script, --call and --dial";
    if (durationGiven && !options.call)
        return "--duration goes with --call";
    return options;
}

std::vector<ScriptEvent> scriptForOptions(const HostOptions& options)
{
    if (options.call)
        return { { 0, "incoming", *options.call, 0 }, { 1, "answer", {}, 0 }, { 1 + options.duration, "end", {}, 0 } };
    if (options.dial)
        return { { 0, "dial", *options.dial, 0 }, { 1, "answer", {}, 0 }, { 11, "end", {}, 0 } };
    return {};
}

namespace {

// Runs the telephony's work on a thread of its own, one job at a time.
class TelephonyThread {
public:
    TelephonyThread()
        : m_thread([this] {
            // Marks the thread before the first job, so that whatever a job records comes from a
            // thread the log already knows.
            EventLog::markTelephonyThread();
            loop();
        })
    {
    }
    ~TelephonyThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // The loop leaves only when its queue is empty, so jobs already queued still run before
        // the join returns.
        m_thread.join();
    }

    // Runs `job` there and waits for it.
    void run(std::function<void()> job)
    {
        std::unique_lock lock(m_mutex);
        // Jobs run in the order of submission, so the job with ticket 3 is done once m_finished
        // reaches 3. Must not be called from within a job: the thread would wait for itself for
        // ever.
        const std::uint64_t ticket = ++m_submitted;
        m_jobs.push_back(std::move(job));
        m_wake.notify_all();
        m_done.wait(lock, [&] { return m_finished >= ticket; });
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            // An empty queue after the wait can only mean that the thread is to stop.
            if (m_jobs.empty())
                return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // The job runs without the lock, so that other threads can queue work meanwhile; the
            // lock is taken again before the counter changes.
            lock.unlock();
            job();
            lock.lock();
            ++m_finished;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_jobs;
    std::uint64_t m_submitted { 0 };
    std::uint64_t m_finished { 0 };
    bool m_stopping { false };
    // Declared last so that it is constructed last: the thread starts at once and uses the mutex,
    // the conditions, the queue and the counters above.
    std::thread m_thread;
};

// Appends the texts of all labels in the tree, a view's own before those of its subviews, which
// are taken in their order.
void collectTexts(const ui::View& view, Json::Value& texts)
{
    if (const auto* label = dynamic_cast<const ui::Label*>(&view))
        texts.append(label->text());
    for (const auto& child : view.subviews())
        collectTexts(*child, texts);
}

// Written as [x, y, width, height].
Json::Value jsonRect(const ui::Rect& rect)
{
    Json::Value out(Json::arrayValue);
    for (const double v : { rect.origin.x, rect.origin.y, rect.size.width, rect.size.height })
        out.append(v);
    return out;
}

Json::Value jsonColor(const ui::Color& color)
{
    Json::Value out(Json::arrayValue);
    for (const double v : { color.r(), color.g(), color.b(), color.a() })
        out.append(v);
    return out;
}

// What a view shows, with its subviews: for a test to compare with what the
// screen should hold.
Json::Value describeView(const ui::View& view)
{
    Json::Value out;
    out["frame"] = jsonRect(view.frame());
    out["backgroundColor"] = jsonColor(view.backgroundColor());
    out["alpha"] = view.alpha();
    out["cornerRadius"] = view.cornerRadius();
    out["clipsToBounds"] = view.clipsToBounds();
    out["borderWidth"] = view.borderWidth();
    out["borderColor"] = jsonColor(view.borderColor());
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        out["kind"] = "label";
        out["text"] = label->text();
        out["font"] = label->font().name();
        out["fontSize"] = label->font().pointSize();
        // The fitted font is reported beside the one that was set, so that a test can see whether
        // the text had to shrink. The cut-off check below uses the fitted font too, since that is
        // the size the text is drawn at.
        const ui::Font fitted = label->fittedFont();
        out["drawnFontSize"] = fitted.pointSize();
        out["minimumFontSize"] = label->minimumFontSize();
        out["textColor"] = jsonColor(label->textColor());
        out["cutAtTail"] = label->lineBreakMode() == ui::LineBreakMode::TruncateTail
            && gfx::TextLayout(label->text(), fitted, label->bounds().size, label->lineBreakMode(), 1).isTruncated();
    } else if (const auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        out["kind"] = "image";
        if (const auto& image = imageView->image()) {
            // Appending to a member that does not exist yet creates the array; an image view
            // without an image therefore has no "imagePixels" at all.
            out["imagePixels"].append(image->pixelWidth());
            out["imagePixels"].append(image->pixelHeight());
        }
    } else {
        out["kind"] = "view";
    }
    // Set even without children, so that a leaf has an empty array here.
    out["subviews"] = Json::Value(Json::arrayValue);
    for (const auto& child : view.subviews())
        out["subviews"].append(describeView(*child));
    return out;
}

// Plays one script from start to end. It keeps a reference to the options, which must outlive it,
// and its methods run on the main thread; only jobs passed to telephony() may run elsewhere.
class Host {
public:
    explicit Host(const HostOptions& options) : m_options(options) {}

    int run(const std::vector<ScriptEvent>& events)
    {
        auto& loop = platform::RunLoop::main();
        // The clock is switched before the start time is taken, because all event times are
        // measured from m_start.
        if (m_options.virtualClock)
            loop.useVirtualClock(kVirtualStart);
        m_start = platform::Clock::now();
        EventLog::shared().setStartTime(m_start);
        EventLog::shared().setEcho(true);
        EventLog::shared().followSystemLog();

        // The tables must be filled before load(), which compares them before and after the module
        // comes in.
        registerHomeScreenClasses();
        m_window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 320, 480 });
        m_window->setBackgroundColor(ui::Color(0, 0, 0, 1));
        m_window->makeKeyAndVisible();
        if (m_options.telephonyThread)
            m_telephony = std::make_unique<TelephonyThread>();

        if (!load())
            return 3;
        // A script with a "launch" event decides the moment itself, for instance to let a call
        // arrive first. Without one, the application is launched before the first event.
        bool launchInScript = false;
        for (const ScriptEvent& event : events)
            launchInScript = launchInScript || event.kind == "launch";
        if (!launchInScript)
            launch();

        for (const ScriptEvent& event : events) {
            waitUntil(event.at);
            perform(event);
            settle();
        }
        // With the last event at 6 the run goes on until 18; with no events it stops at 12.
        waitUntil((events.empty() ? 0 : events.back().at) + kTailSeconds);
        settle();
        platform::SystemLog::endCapture();
        return m_expectFailed ? 1 : 0;
    }

private:
    using Snapshot = std::map<std::string, std::map<std::string, Imp>>;

    // Copies the current implementation of each selector of the three classes named here. Changes
    // to other classes do not show in the "loaded" event.
    static Snapshot snapshot()
    {
        Snapshot tables;
        for (const char* cls : { kApplicationClass, kAlertAdapterClass, kIncomingCallControllerClass }) {
            for (const std::string& selector : selectorsOf(cls))
                tables[cls][selector] = methodFor(cls, selector.c_str());
        }
        return tables;
    }

    bool load()
    {
        const Snapshot before = snapshot();
        // Once per process: the module's hooks are installed by its load-time
        // entry and stay for the life of the process.
        void* module = ::dlopen(m_options.extension.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* error = ::dlerror();
            std::cerr << "ringward-host: cannot load " << m_options.extension << ": " << (error ? error : "") << "\n";
            return false;
        }
        m_module = module;
        // Null when the module does not export the function; waitUntil then does not wait for
        // requests.
        m_requestsInFlight = reinterpret_cast<int (*)()>(::dlsym(module, "ringwardRequestsInFlight"));
        const Snapshot after = snapshot();
        Json::Value event;
        event["event"] = "loaded";
        Json::Value replaced(Json::arrayValue), added(Json::arrayValue);
        for (const auto& [cls, methods] : after) {
            for (const auto& [selector, imp] : methods) {
                // A selector absent before counts as added, one whose function pointer differs as
                // replaced, and an unchanged one is left out. A selector is looked up in the old
                // table only after `had` has proved it there, since at() throws for a missing key.
                const auto old = before.find(cls);
                const bool had = old != before.end() && old->second.count(selector);
                if (!had)
                    added.append(cls + " " + selector);
                else if (old->second.at(selector) != imp)
                    replaced.append(cls + " " + selector);
            }
        }
        event["replaced"] = replaced;
        event["added"] = added;
        using Identity = void (*)(const void**, const void**);
        // The module fills in the addresses of its run loop and notification centre. If they equal
        // the host's, both sides use the same platform objects; otherwise a notification posted by
        // one would not reach the other. Without the export both fields are left out.
        if (const auto identity = reinterpret_cast<Identity>(::dlsym(module, "ringwardPlatformIdentity"))) {
            const void* runLoop = nullptr;
            const void* center = nullptr;
            identity(&runLoop, &center);
            event["sharedRunLoop"] = runLoop == &platform::RunLoop::main();
            event["sharedNotificationCenter"] = center == &platform::NotificationCenter::defaultCenter();
        }
        EventLog::shared().record(event);
        settle();
        return true;
    }

    void launch()
    {
        // Makes a second "launch" in a script do nothing.
        if (m_launched)
            return;
        m_launched = true;
        const auto app = application();
        send(app.get(), "applicationDidFinishLaunching:", { Value(app) });
        Json::Value event;
        event["event"] = "launched";
        using Visit = void (*)(void*, const char*, const char*);
        using Values = void (*)(Visit, void*);
        // The module calls back once for each value, with &event as context, because a function
        // pointer can carry no captures. The event is recorded only after the values are in.
        if (const auto values = reinterpret_cast<Values>(::dlsym(m_module, "ringwardLaunchValues"))) {
            values(
                [](void* context, const char* name, const char* value) {
                    auto& out = *static_cast<Json::Value*>(context);
                    // The token is made known to the log as a secret before the event that holds
                    // it is recorded. A null value becomes a JSON null.
                    if (value && std::string_view(name) == "token")
                        EventLog::shared().addSecret(value);
                    out[name] = value ? Json::Value(value) : Json::Value();
                },
                &event);
        }
        EventLog::shared().record(event);
        settle();
    }

    // Runs the job on the telephony thread if there is one, else right here. Either way it has
    // finished on return, so jobs may capture the caller's locals by reference. The poll then lets
    // the main run loop handle what the job queued for it.
    void telephony(const std::function<void()>& job)
    {
        if (m_telephony)
            m_telephony->run(job);
        else
            job();
        platform::RunLoop::main().poll();
    }

    // Carries out one event. parseScript has already checked the kind and the form of the
    // argument, so a kind without a branch here would pass silently.
    void perform(const ScriptEvent& event)
    {
        const std::string& kind = event.kind;
        if (kind == "launch") {
            launch();
        } else if (kind == "incoming" || kind == "withheld") {
            std::optional<std::string> number;
            if (kind == "incoming")
                number = event.argument;
            std::shared_ptr<CTCall> call;
            telephony([&] { call = CallCenter::shared().incoming(number); });
            // The module may hang up while the call is being announced. Such a call, or none at
            // all, gets no screen.
            if (call && !call->isDisconnected())
                showIncomingCallScreen(number);
        } else if (kind == "dial") {
            telephony([&] { CallCenter::shared().dial(event.argument); });
        } else if (kind == "answer") {
            telephony([] { CallCenter::shared().answer(); });
        } else if (kind == "end") {
            telephony([] { CallCenter::shared().end(); });
            // Looks for new views once more and then takes the screen down; does nothing after a
            // dialled call, which has no such screen.
            closeIncomingCallScreen();
        } else if (kind == "post") {
            telephony([&] {
                // Recorded before the post, so that the cause stands in the log ahead of what the
                // observers do. Both run in one telephony job and so on the same thread.
                recordPost("posted", event.argument, Value("home-screen"), { { "line", Value(event.line) } }, true);
                CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), event.argument,
                                                     Value("home-screen"), { { "line", Value(event.line) } }, true);
            });
        } else if (kind == "other-screen") {
            showOtherScreen(event.argument);
        } else if (kind == "home-alert") {
            // One of the home screen's own alerts, answered by its own handler.
            homeScreenAlert(event.argument);
        } else if (kind == "press-alert") {
            const auto alert = newestAlert();
            if (!alert) {
                Json::Value missing;
                missing["event"] = "no-alert";
                missing["line"] = event.line;
                EventLog::shared().record(missing);
                return;
            }
            alert->view()->pressButtonAtIndex(std::atoi(event.argument.c_str()));
        } else if (kind == "shot") {
            shot(event.argument);
        } else if (kind == "await") {
            awaitFile(event);
        } else if (kind == "expect") {
            // Brings in log lines still on their way before the search. The argument is matched as
            // a plain part of a line, and a miss does not stop the script but makes run() return
            // 1.
            settle();
            bool found = false;
            for (const std::string& line : platform::SystemLog::captured())
                found = found || line.find(event.argument) != std::string::npos;
            if (!found) {
                m_expectFailed = true;
                Json::Value failed;
                failed["event"] = "expect-failed";
                failed["line"] = event.line;
                failed["text"] = event.argument;
                EventLog::shared().record(failed);
            }
        }
    }

    // Another process (a test playing the application) says it is done by
    // making the file; the script goes on when it is there, or after 30 s.
    void awaitFile(const ScriptEvent& event)
    {
        const std::filesystem::path file = std::filesystem::path(platform::DeviceRoot::path()) / event.argument;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code error;
        bool found = false;
        // Looks every 10 ms in real time, even under the virtual clock, and the main run loop does
        // not turn meanwhile. The file is tested before the deadline, so one that is already there
        // is found at once. A time-out is recorded, and the script goes on.
        while (!(found = std::filesystem::exists(file, error)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Json::Value awaited;
        awaited["event"] = found ? "awaited" : "await-timeout";
        awaited["line"] = event.line;
        awaited["file"] = event.argument;
        EventLog::shared().record(awaited);
        settle();
    }

    void showIncomingCallScreen(const std::optional<std::string>& number)
    {
        // A second call while a screen is up replaces it, and the log shows "screen-closed" ahead
        // of the new "screen-shown".
        closeIncomingCallScreen();
        m_controller = std::make_shared<IncomingCallController>(number);
        m_window->addSubview(m_controller->backgroundView());
        Json::Value event;
        event["event"] = "screen-shown";
        event["number"] = number ? Json::Value(*number) : Json::Value();
        EventLog::shared().record(event);
        m_adapter = std::make_shared<FullscreenAlertAdapter>();
        // Sent last, when the background view is already in the window, so that code hooked to
        // this method finds the screen in place. The adapter must be owned by a shared_ptr,
        // because the method returns the receiver.
        send(m_adapter.get(), "initWithAlertController:", { Value(std::static_pointer_cast<HostObject>(m_controller)) });
    }

    // A full-screen alert that is no incoming call: "lcd" for a controller
    // of another class that still shows a caller, anything else for one that
    // does not.
    void showOtherScreen(const std::string& which)
    {
        const auto controller = std::make_shared<HostObject>(which == "lcd" ? kOtherCallerControllerClass
                                                                             : kPlainAlertControllerClass);
        // Kept apart from m_adapter, so that closing the incoming-call screen leaves this one
        // alone. It lasts until the next "other-screen" event or the end of the host.
        m_otherAdapter = std::make_shared<FullscreenAlertAdapter>();
        send(m_otherAdapter.get(), "initWithAlertController:", { Value(controller) });
    }

    void closeIncomingCallScreen()
    {
        if (!m_controller)
            return;
        // One last look, for views added since the previous settle, while the controller still
        // holds them.
        checkViews();
        m_controller->backgroundView()->removeFromSuperview();
        m_controller.reset();
        m_adapter.reset();
        // The set holds plain addresses, which a later screen's views may get again; left in
        // place, those views would be taken for known ones.
        m_seenViews.clear();
        Json::Value event;
        event["event"] = "screen-closed";
        EventLog::shared().record(event);
    }

    void shot(const std::string& name)
    {
        Json::Value event;
        event["event"] = "shot";
        event["name"] = name;
        if (m_options.screens.empty()) {
            event["error"] = "no --screens folder";
        } else {
            std::error_code error;
            // The error is not looked at: if the folder cannot be made, the event's "written"
            // field tells whether the picture was.
            std::filesystem::create_directories(m_options.screens, error);
            const std::string path = m_options.screens + "/ringward-" + name + ".png";
            event["path"] = path;
            event["written"] = ui::renderToPNG(*m_window, path, 1);
        }
        EventLog::shared().record(event);
    }

    // Views that appeared on the incoming-call screen since the last look.
    void checkViews()
    {
        if (!m_controller)
            return;
        const auto& subviews = m_controller->backgroundView()->subviews();
        // Starts behind the host's own label, so only views put in by others are reported.
        for (std::size_t i = m_controller->ownSubviewCount(); i < subviews.size(); ++i) {
            const ui::View* view = subviews[i].get();
            // insert() tells whether the address is new, so a view is reported once per screen
            // however often this runs. Later changes to it are not recorded.
            if (!m_seenViews.insert(view).second)
                continue;
            Json::Value event;
            event["event"] = "view-added";
            const ui::Rect frame = view->frame();
            event["frame"].append(frame.origin.x);
            event["frame"].append(frame.origin.y);
            event["frame"].append(frame.size.width);
            event["frame"].append(frame.size.height);
            // Set first, so that a view without labels gives an empty array and not null.
            event["texts"] = Json::Value(Json::arrayValue);
            collectTexts(*view, event["texts"]);
            event["view"] = describeView(*view);
            EventLog::shared().record(event);
        }
    }

    static void flushLog() { EventLog::shared().flushSystemLog(); }

    // The order matters: work that is due runs first, then the system log lines it caused are
    // flushed, and then the views it added are looked for.
    void settle()
    {
        platform::RunLoop::main().poll();
        flushLog();
        checkViews();
    }

    double elapsed() const { return platform::Clock::now() - m_start; }

    // Turns the main loop until `at` seconds after the start, settling after each step. Returns at
    // once if that time has passed.
    void waitUntil(double at)
    {
        auto& loop = platform::RunLoop::main();
        if (m_options.virtualClock) {
            // In small steps, so that what a timer did is seen near its time.
            while (elapsed() + 1e-9 < at) {
                // The network keeps real time: give a request in flight a
                // moment of it before the clock moves on.
                if (m_requestsInFlight && m_requestsInFlight() > 0)
                    loop.runUntil([this] { return m_requestsInFlight() == 0; }, 0.05);
                loop.advance(std::min(0.1, at - elapsed()));
                settle();
            }
            return;
        }
        while (elapsed() < at) {
            // At most 0.05 s at a time, so that log lines and views are picked up soon after they
            // appear.
            loop.runOnce(std::min(0.05, at - elapsed()));
            settle();
        }
    }

    const HostOptions& m_options;
    double m_start { 0 };
    void* m_module { nullptr };
    bool m_launched { false };
    bool m_expectFailed { false };
    std::shared_ptr<ui::Window> m_window;
    std::unique_ptr<TelephonyThread> m_telephony;
    std::shared_ptr<IncomingCallController> m_controller;
    std::shared_ptr<FullscreenAlertAdapter> m_adapter;
    std::shared_ptr<FullscreenAlertAdapter> m_otherAdapter;
    int (*m_requestsInFlight)() { nullptr };
    std::set<const ui::View*> m_seenViews;
};

} // namespace

int runHost(const HostOptions& options)
{
    std::vector<ScriptEvent> events;
    // The script is read and checked in full before the device root is touched, so a mistake in it
    // ends the run with nothing started.
    if (!options.script.empty()) {
        const auto text = platform::Files::read(options.script);
        if (!text) {
            std::cerr << "ringward-host: cannot read " << options.script << "\n";
            return 2;
        }
        auto parsed = parseScript(*text);
        if (const auto* error = std::get_if<ScriptError>(&parsed)) {
            std::cerr << "ringward-host: " << options.script << " line " << error->line << ": " << error->message
                      << "\n";
            return 2;
        }
        events = std::move(std::get<std::vector<ScriptEvent>>(parsed));
    } else {
        events = scriptForOptions(options);
    }
    if (!platform::DeviceRoot::configure(options.deviceRoot)) {
        std::cerr << "ringward-host: cannot use the device root " << options.deviceRoot << "\n";
        return 2;
    }
    // Opened before the host is made, so that the file is ready for the first event. Without
    // --events this step is skipped.
    if (!options.events.empty() && !EventLog::shared().openFile(options.events)) {
        std::cerr << "ringward-host: cannot write " << options.events << "\n";
        return 2;
    }
    Host host(options);
    return host.run(events);
}

} // namespace homescreen
