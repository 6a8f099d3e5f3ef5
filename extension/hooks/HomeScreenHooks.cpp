// What the extension attaches to the home screen when it is loaded, what it
// does when the home screen has finished launching, and how it watches the
// phone's calls: a blacklisted call is hung up before the home screen hears
// of it; a colleague's incoming call gets a card; two seconds after any other
// call ends, the colleague check runs, which may offer to invite a colleague
// who lacks the application.

#include "extension/CallerData.h"
#include "extension/IncomingCallCard.h"
#include "extension/ServerReply.h"
#include "extension/host/HostApi.h"

#include "platform/net/UrlConnection.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/QueryBuilder.h"
#include "platform/ui/View.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ringward {

namespace {

using homescreen::Args;
using homescreen::argument;
using homescreen::HostObject;
using homescreen::Imp;
using homescreen::Value;

constexpr const char* kApplication = "SpringBoard";
constexpr const char* kAlertAdapter = "SBUIFullscreenAlertAdapter";
constexpr const char* kNetworkMini = "NetworkMini";

// Process-wide, never freed: the home screen may post from any thread until
// it ends.
struct State {
    // The launch handler assigns both objects before it replaces the notification function, and
    // they are read without the mutex from then on.
    std::shared_ptr<HostObject> netMini;
    std::shared_ptr<HostObject> application;
    // Filled through the hook calls in ringwardLoad(). The message replacements test theirs for
    // null before forwarding.
    Imp originalLaunch { nullptr };
    Imp originalAlertButton { nullptr };
    Imp originalInitWithAlertController { nullptr };
    homescreen::PostNotificationFunction originalPost { nullptr };

    std::mutex mutex; // guards the values below
    std::optional<std::string> domain;
    std::optional<std::string> enterprise;
    std::optional<std::string> token;
    std::optional<std::string> lastCallNumber;

    // Main thread only.
    std::optional<std::string> numberUnderCheck;
    // The invitation alerts on screen, each with the number it offers to
    // invite: a press acts for that number whatever was checked since.
    std::vector<std::pair<std::weak_ptr<HostObject>, std::string>> invitationAlerts;
    // Owns each request from post() until finish() takes it out; without this reference the
    // request would be destroyed as soon as post() returned.
    std::vector<std::shared_ptr<platform::Object>> requestsInFlight;
};

// Built on first use, so ringwardLoad() can call it without depending on the order in which static
// objects are initialised.
State& state()
{
    static State* instance = new State;
    return *instance;
}

// Any value that is not a string becomes none, which lets the handlers treat a call without a
// number as no match.
std::optional<std::string> text(const Value& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.string();
}

// NetworkMini

Value checkBlackNumber(HostObject*, const char*, const Args& args)
{
    platform::SystemLog::write("开始检测黑名单");
    // A call without a number is not looked up and answers false, so it passes as not blacklisted.
    const auto number = text(argument(args, 0));
    return Value(number && queryBlackNumberByPhone(number->c_str()));
}

// True when the number has a contact record that is not empty. The application object has a
// handler under the same selector, which sends this one as its first step; only the receiver tells
// the two apart.
Value networkCheckCompanyNumber(HostObject*, const char*, const Args& args)
{
    const auto number = text(argument(args, 0));
    if (!number)
        return Value(false);
    const auto record = queryEContactsByPhone(number->c_str());
    return Value(record && !record->empty());
}

// Runs on the delayed message from initWithAlertController() and adds the card to the controller's
// background view. If the controller, number, record or view is missing, it ends with nothing
// added.
Value modifyIncomingCall(HostObject*, const char*, const Args& args)
{
    const auto controller = argument(args, 0).objectAs<HostObject>();
    if (!controller)
        return {};
    // The controller is recognised by the class name in its description. When the message does not
    // answer with a string, the object's own description() is used instead.
    const Value described = homescreen::send(controller.get(), "description");
    const std::string description = described.isString() ? described.string() : controller->description();
    if (description.find("MPIncomingPhoneCallController") == std::string::npos) {
        platform::SystemLog::write("debug pc is:" + description);
        return {};
    }
    const auto number = text(homescreen::send(controller.get(), "incomingCallNumber"));
    if (!number)
        return {};
    const auto record = queryEContactsByPhone(number->c_str());
    if (!record || record->empty())
        return {};
    const auto background = homescreen::send(controller.get(), "backgroundView").objectAs<homescreen::ViewReference>();
    if (!background || !background->view)
        return {};
    if (auto card = makeIncomingCallCard(*record))
        background->view->addSubview(card);
    return {};
}

// SpringBoard, added

// One request of the extension: the form it posts, the reply it collects and
// the two selectors that hear how it ended. Kept alive while in flight.
class ServerRequest : public platform::Object, public platform::UrlConnectionDelegate {
public:
    // The selectors are kept as bare pointers, so they must outlive the request; the callers of
    // post() pass string literals.
    ServerRequest(std::string number, const char* finished, const char* failed)
        : number(std::move(number)), m_finished(finished), m_failed(failed)
    {
    }

    void start(const std::string& url, const platform::text::QueryBuilder& form)
    {
        platform::UrlRequest request;
        request.url = url;
        request.method = "POST";
        request.headers = { { "Content-Type", "application/x-www-form-urlencoded; charset=utf-8" } };
        request.body.assign(form.str().begin(), form.str().end());
        request.timeout = std::chrono::seconds(10);
        request.maxBodyBytes = 64 * 1024;
        // The connection reports to this object through a plain pointer and is owned by it, so the
        // request has to stay in requestsInFlight until one of the two ending callbacks.
        m_connection = std::make_unique<platform::UrlConnection>(std::move(request), this);
        m_connection->start();
    }

    const std::string number; // the number the request is about
    std::string body;
    std::optional<platform::UrlError> error;

private:
    // A reply may come in several chunks. They are joined in order of arrival, and the handlers
    // parse the body only after the connection has finished.
    void connectionDidReceiveData(platform::UrlConnection&, const platform::Data& chunk) override
    {
        body.append(chunk.begin(), chunk.end());
    }
    void connectionDidFinishLoading(platform::UrlConnection&) override { finish(m_finished); }
    void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError& failure) override
    {
        // Stored before finish(), because applicationFailLoad() reads the error from the request
        // it is handed.
        error = failure;
        finish(m_failed);
    }

    // Ends the request: takes it out of requestsInFlight and sends it to the application object
    // under the given selector. The local reference keeps the request alive until the handler has
    // returned. A request that is no longer in the list has already ended, so no second message is
    // sent.
    void finish(const char* selector)
    {
        State& s = state();
        std::shared_ptr<platform::Object> self;
        for (auto it = s.requestsInFlight.begin(); it != s.requestsInFlight.end(); ++it) {
            if (it->get() == this) {
                // The pointer is copied before erase() drops the list's reference, and the loop
                // ends at once because erase() invalidates the iterator.
                self = *it;
                s.requestsInFlight.erase(it);
                break;
            }
        }
        if (!self)
            return;
        homescreen::send(s.application.get(), selector, { Value(self) });
    }

    const char* m_finished;
    const char* m_failed;
    std::unique_ptr<platform::UrlConnection> m_connection;
};

// Only an http or https address that ends in "/" is a base address; anything
// else the hand-off file carries is not sent to.
bool usableBaseAddress(const std::optional<std::string>& address)
{
    // The final slash is required because post() joins base and path with nothing between them.
    if (!address || address->empty() || address->back() != '/')
        return false;
    for (const char* scheme : { "http://", "https://" }) {
        const std::string_view prefix(scheme);
        if (address->size() > prefix.size() && platform::text::startsWithIgnoringAsciiCase(*address, prefix))
            return true;
    }
    return false;
}

// Lists the request before starting it, so finish() finds it however early the connection reports
// an end. Call it on the main thread, which owns the list.
void post(const std::string& base, const char* path, const platform::text::QueryBuilder& form,
          const std::string& number, const char* finished, const char* failed)
{
    auto request = std::make_shared<ServerRequest>(number, finished, failed);
    state().requestsInFlight.push_back(request);
    request->start(base + path, form);
}

// Null when the first argument is not a ServerRequest; the handlers test for that before they use
// it.
std::shared_ptr<ServerRequest> requestOf(const Args& args)
{
    return argument(args, 0).objectAs<ServerRequest>();
}

// A setting that was never stored counts as on. Only a stored value that reads as false, such as
// the one the "不再显示" button writes, turns the tips off.
bool showTips()
{
    const Value stored = homescreen::homeScreenDefaults().objectForKey("showTips");
    return stored.isNull() || homescreen::homeScreenDefaults().boolForKey("showTips");
}

// First half of the colleague check. It goes on only when the number has a contact record and the
// tips are on, then leaves the number and the server values in the state for
// applicationCheckPhone(), which sends the request.
Value applicationCheckCompanyNumber(HostObject* self, const char*, const Args& args)
{
    State& s = state();
    // 1.
    if (!homescreen::send(s.netMini.get(), "checkCompanyNumber:", { argument(args, 0) }).boolValue())
        return {};
    platform::SystemLog::write("是公司电话");
    // 2.
    const bool tips = showTips();
    platform::SystemLog::write(std::string("shoTips is ") + (tips ? "YES" : "NO"));
    if (!tips)
        return {};
    // 3.
    s.numberUnderCheck = text(argument(args, 0));
    // 4.
    {
        // Fills only what is still missing: a value kept at launch or by an earlier check is not
        // read again.
        std::lock_guard lock(s.mutex);
        if (!s.domain)
            s.domain = getRouter();
        if (!s.enterprise)
            s.enterprise = getEnterprise();
        if (!s.token)
            s.token = getTokenValue();
    }
    // 5.
    homescreen::performAfterDelay(self ? self->shared_from_this() : s.application, "checkPhone", Value(), 0);
    return {};
}

Value applicationCheckPhone(HostObject*, const char*, const Args&)
{
    State& s = state();
    std::optional<std::string> domain, enterprise;
    {
        // Copied under the mutex, so that the lock is released before the request is built and
        // started.
        std::lock_guard lock(s.mutex);
        domain = s.domain;
        enterprise = s.enterprise;
    }
    // Without a number, a usable base address or an enterprise, the check ends here and no request
    // is made.
    if (!s.numberUnderCheck || !usableBaseAddress(domain) || !enterprise)
        return {};
    platform::text::QueryBuilder form;
    form.add("phoneNumber", *s.numberUnderCheck).add("org_name", *enterprise);
    post(*domain, "app/check_phone_number.json", form, *s.numberUnderCheck, "didFinishLoadData1:",
         "didFailLoadData1:");
    return {};
}

// Hears the end of the phone number check. Only result code 0 counts as an answer: "false" then
// brings up the invitation alert, "true" is merely logged, and any other result text does nothing.
Value applicationDidFinishLoadData1(HostObject* self, const char*, const Args& args)
{
    const auto request = requestOf(args);
    if (!request)
        return {};
    platform::SystemLog::write("response\n" + request->body);
    const auto reply = parseServerReply(request->body);
    if (!reply || !reply->succeeded()) {
        platform::SystemLog::write("检测手机号码" + (reply ? reply->desc : std::nullopt).value_or("(null)"));
        return {};
    }
    if (reply->result == "false") {
        const auto delegate = self ? self->shared_from_this() : state().application;
        const auto alert = homescreen::showAlert({}, "对方还没有安装企业Corvela,是否推荐对方安装?", delegate, "取消",
                                                 { "推荐", "不再显示" });
        // The alert is held weakly beside its number, so the list does not keep a closed alert
        // alive, and the button handler can tell which number the press is about.
        if (alert)
            state().invitationAlerts.emplace_back(alert, request->number);
    } else if (reply->result == "true") {
        platform::SystemLog::write("不用发送邀请");
    }
    return {};
}

// Hears the end of the invitation request and only logs the outcome. The host's EventLog looks for
// "发送成功" in the log to report a sent invitation, so changing that wording changes its output.
Value applicationDidFinishLoadData(HostObject*, const char*, const Args& args)
{
    const auto request = requestOf(args);
    if (!request)
        return {};
    const auto reply = parseServerReply(request->body);
    platform::SystemLog::write("result_codeis =======" + (reply ? reply->resultCodeText : std::string("(null)")));
    if (!reply || !reply->succeeded()) {
        platform::SystemLog::write("发送短信" + (reply ? reply->desc : std::nullopt).value_or("(null)"));
        return {};
    }
    platform::SystemLog::write(reply->result == "true" ? "==============发送成功" : "==============发送失败");
    return {};
}

// Failure handler for both requests. It only logs; nothing is sent again.
Value applicationFailLoad(HostObject*, const char*, const Args& args)
{
    const auto request = requestOf(args);
    if (!request || !request->error) {
        platform::SystemLog::write("request failed");
        return {};
    }
    // The failing address carries no token: the token travels in the body.
    platform::SystemLog::write("Error Domain=" + request->error->domain + " Code=" + std::to_string(request->error->code)
                               + " \"" + request->error->description + "\" " + request->error->failingUrl);
    return {};
}

// Call watching

std::string statusText(const Value& status)
{
    // The status may come as text or as a number, and both take the same form, so 5 and "5" match
    // alike in the caller. Any other value gives an empty text, which matches no status.
    if (status.isString())
        return status.string();
    if (status.isNumber())
        return std::to_string(status.integerValue());
    return {};
}

// Stands in for the process's notification-posting function and runs on whichever thread posts.
// Names other than the two call notifications go straight through. For a call, the blacklist is
// asked before anything is forwarded; a match disconnects the call and returns without forwarding,
// so the order of these steps matters.
void replace_CFNotificationCenterPostNotification(platform::NotificationCenter* center, const std::string& name,
                                                  const Value& object, const platform::Dictionary& userInfo,
                                                  bool deliverImmediately)
{
    State& s = state();
    if (name != homescreen::kCTCallIdentificationChangeNotification
        && name != homescreen::kCTCallStatusChangeNotification) {
        s.originalPost(center, name, object, userInfo, deliverImmediately);
        return;
    }
    const auto found = userInfo.find(homescreen::kCTCall);
    const auto call = found == userInfo.end() ? nullptr : found->second.objectAs<homescreen::CTCall>();
    const std::optional<std::string> number = homescreen::CTCallCopyAddress(nullptr, call.get());
    {
        std::lock_guard lock(s.mutex);
        s.lastCallNumber = number;
    }
    // A missing number goes on as a null value: the blacklist check answers false for it, and the
    // later colleague check stops at its first step.
    const Value numberValue = number ? Value(*number) : Value();
    if (homescreen::send(s.netMini.get(), "checkBlackNumber:", { numberValue }).boolValue()) {
        platform::SystemLog::write("该人已加入黑名单!");
        homescreen::CTCallDisconnect(call.get());
        return;
    }
    const auto status = userInfo.find(homescreen::kCTCallStatus);
    const std::string statusString = status == userInfo.end() ? std::string() : statusText(status->second);
    if (statusString == "3") {
        platform::SystemLog::write("呼出电话:" + statusString);
    } else if (statusString == "5") {
        platform::SystemLog::write("挂断:" + statusString);
        // On the main loop whichever thread posted: the check and everything
        // after it belong to the home screen's main thread.
        homescreen::performAfterDelay(s.application, "checkCompanyNumber:", numberValue, 2.0);
    }
    s.originalPost(center, name, object, userInfo, deliverImmediately);
}

// Ends the process at once with status 0, running no destructors or exit handlers.
extern "C" void signalHandler(int)
{
    _exit(0); // exit() is not safe in a signal handler
}

// SpringBoard, replaced

Value applicationDidFinishLaunching(HostObject* self, const char* selector, const Args& args)
{
    State& s = state();
    // 1. The home screen's own launch.
    if (s.originalLaunch)
        s.originalLaunch(self, selector, args);
    // 2.
    s.netMini = homescreen::createObject(kNetworkMini);
    // 3. Each only when the hand-off file has it.
    {
        // Read before the lock is taken, so a thread that is posting a call notification does not
        // wait for these reads.
        auto token = getTokenValue();
        auto enterprise = getEnterprise();
        auto domain = getRouter();
        std::lock_guard lock(s.mutex);
        if (token)
            s.token = std::move(token);
        if (enterprise)
            s.enterprise = std::move(enterprise);
        if (domain)
            s.domain = std::move(domain);
    }
    // 4.
    if (self)
        s.application = self->shared_from_this();
    // 5. Any entry of that name counts; an existing folder is left as it is.
    const std::filesystem::path folder = ringward::sharedDataFolder();
    std::error_code error;
    // symlink_status() does not follow links, so even a link whose target is gone counts as
    // existing. The error-code overloads report a file-system failure without throwing, and the
    // launch goes on.
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
        std::filesystem::create_directories(folder, error);
    // 6.
    void* original = nullptr;
    // Comes after steps 2 and 4 because the replacement sends messages to netMini and application
    // as soon as a call notification is posted.
    if (homescreen::hookFunction(homescreen::kPostNotificationSymbol,
                                 reinterpret_cast<void*>(&replace_CFNotificationCenterPostNotification), &original))
        s.originalPost = reinterpret_cast<homescreen::PostNotificationFunction>(original);
    // 7.
    struct sigaction action {};
    action.sa_handler = &signalHandler;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGINT, &action, nullptr) != 0)
        std::exit(1);
    return {};
}

// An alert is the extension's only if applicationDidFinishLoadData1() listed it in
// invitationAlerts. For those, button 1 requests the invitation, button 2 stores that the tips are
// off, and any other button just forgets the alert.
Value alertViewClickedButtonAtIndex(HostObject* self, const char* selector, const Args& args)
{
    State& s = state();
    // Only the invitation alert is the extension's; every other alert of the
    // home screen goes to the home screen's own handler.
    const auto alert = argument(args, 0).objectAs<HostObject>();
    // Entries whose alert is gone are dropped first. The search also requires a non-null alert,
    // since an expired entry locks to null and would otherwise equal a missing argument.
    std::erase_if(s.invitationAlerts, [](const auto& entry) { return entry.first.expired(); });
    const auto found = std::find_if(s.invitationAlerts.begin(), s.invitationAlerts.end(),
                                    [&](const auto& entry) { return alert && entry.first.lock() == alert; });
    if (found == s.invitationAlerts.end()) {
        if (s.originalAlertButton)
            return s.originalAlertButton(self, selector, args);
        return {};
    }
    // Copied first, because erase() destroys the entry that holds the number.
    const std::string number = found->second;
    s.invitationAlerts.erase(found);
    const std::int64_t index = argument(args, 1).integerValue();
    platform::SystemLog::write("buttonIndex is : " + std::to_string(index));
    if (index == 2) {
        platform::SystemLog::write("不再显示");
        auto& defaults = homescreen::homeScreenDefaults();
        // showTips() reads this key, so later checks stop before they ask the server.
        defaults.setObjectForKey(Value(false), "showTips");
        defaults.synchronize();
    } else if (index == 1) {
        platform::SystemLog::write("==============发短信");
        std::optional<std::string> domain;
        {
            std::lock_guard lock(s.mutex);
            domain = s.domain;
        }
        // The token as the hand-off file has it now, not as it was at
        // launch: after the user logged out it is empty, and nothing is sent.
        const std::optional<std::string> token = getTokenValue();
        if (!usableBaseAddress(domain) || !token)
            return {};
        platform::text::QueryBuilder form;
        form.add("phoneNumber", number).add("token", *token);
        post(*domain, "app/sendSMS.json", form, number, "didFinishLoadData:", "didFailLoadData:");
    }
    return {};
}

// SBUIFullscreenAlertAdapter, replaced

Value initWithAlertController(HostObject* self, const char* selector, const Args& args)
{
    State& s = state();
    if (s.originalInitWithAlertController)
        s.originalInitWithAlertController(self, selector, args);
    // A controller that shows a caller gets the card once its screen is up.
    const auto controller = argument(args, 0).objectAs<HostObject>();
    // The selector test finds controllers that show a caller; modifyIncomingCall() later narrows
    // this by class name. Before the launch handler has created netMini, no card is scheduled.
    if (controller && controller->respondsTo("updateLCDWithName:label:breakPoint:") && s.netMini)
        homescreen::performAfterDelay(s.netMini, "modifyIncomingCall:", Value(controller), 0.2);
    return self ? Value(self->shared_from_this()) : Value();
}

// Runs as soon as the module is loaded. NetworkMini is registered before methods are added to it.
// The notification function is not replaced here but in the launch handler, once the objects its
// replacement needs exist.
__attribute__((constructor)) void ringwardLoad()
{
    State& s = state();
    homescreen::registerClass(kNetworkMini);
    homescreen::addMethod(kNetworkMini, "checkBlackNumber:", &checkBlackNumber);
    homescreen::addMethod(kNetworkMini, "checkCompanyNumber:", &networkCheckCompanyNumber);
    homescreen::addMethod(kNetworkMini, "modifyIncomingCall:", &modifyIncomingCall);

    homescreen::hookMessage(kApplication, "applicationDidFinishLaunching:", &applicationDidFinishLaunching,
                            &s.originalLaunch);
    homescreen::hookMessage(kApplication, "alertView:clickedButtonAtIndex:", &alertViewClickedButtonAtIndex,
                            &s.originalAlertButton);
    homescreen::hookMessage(kAlertAdapter, "initWithAlertController:", &initWithAlertController,
                            &s.originalInitWithAlertController);
    homescreen::addMethod(kApplication, "checkCompanyNumber:", &applicationCheckCompanyNumber);
    homescreen::addMethod(kApplication, "checkPhone", &applicationCheckPhone);
    homescreen::addMethod(kApplication, "didFinishLoadData1:", &applicationDidFinishLoadData1);
    homescreen::addMethod(kApplication, "didFailLoadData1:", &applicationFailLoad);
    homescreen::addMethod(kApplication, "didFinishLoadData:", &applicationDidFinishLoadData);
    homescreen::addMethod(kApplication, "didFailLoadData:", &applicationFailLoad);
}

} // namespace

} // namespace ringward

// For the host's record: the values the launch kept (the host masks the
// token), and the platform objects the module sees.
extern "C" void ringwardLaunchValues(void (*visit)(void*, const char*, const char*), void* context)
{
    // The mutex is held during all three visits, so the visitor must not call anything that locks
    // it again. A value that is not known is passed as null, and the text pointers should not be
    // kept after the visit.
    auto& s = ringward::state();
    std::lock_guard lock(s.mutex);
    visit(context, "token", s.token ? s.token->c_str() : nullptr);
    visit(context, "enterprise", s.enterprise ? s.enterprise->c_str() : nullptr);
    visit(context, "domain", s.domain ? s.domain->c_str() : nullptr);
}

// For a host on a virtual clock: requests still waiting for the network.
extern "C" int ringwardRequestsInFlight()
{
    // The list has no lock and belongs to the main thread, so call this from there.
    return static_cast<int>(ringward::state().requestsInFlight.size());
}

// Hands out addresses without ownership. A host can compare them with its own to tell whether both
// use the same instances.
extern "C" void ringwardPlatformIdentity(const void** runLoop, const void** center)
{
    *runLoop = &platform::RunLoop::main();
    *center = &platform::NotificationCenter::defaultCenter();
}
