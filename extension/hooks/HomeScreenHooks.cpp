// What the extension attaches to the home screen when it is loaded, what it
// does when the home screen has finished launching, and how it watches the
// phone's calls: a blacklisted call is hung up before the home screen hears
// of it; two seconds after any other call ends, the colleague check runs.

#include "extension/CallerData.h"
#include "extension/host/HostApi.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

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
    std::shared_ptr<HostObject> netMini;
    std::shared_ptr<HostObject> application;
    Imp originalLaunch { nullptr };
    Imp originalAlertButton { nullptr };
    Imp originalInitWithAlertController { nullptr };
    homescreen::PostNotificationFunction originalPost { nullptr };

    std::mutex mutex; // guards the values below
    std::optional<std::string> domain;
    std::optional<std::string> enterprise;
    std::optional<std::string> token;
    std::optional<std::string> lastCallNumber;
};

State& state()
{
    static State* instance = new State;
    return *instance;
}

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
    const auto number = text(argument(args, 0));
    return Value(number && queryBlackNumberByPhone(number->c_str()));
}

Value networkCheckCompanyNumber(HostObject*, const char*, const Args& args)
{
    const auto number = text(argument(args, 0));
    if (!number)
        return Value(false);
    const auto record = queryEContactsByPhone(number->c_str());
    return Value(record && !record->empty());
}

// SpringBoard, added

Value applicationCheckCompanyNumber(HostObject*, const char*, const Args& args)
{
    if (!homescreen::send(state().netMini.get(), "checkCompanyNumber:", { argument(args, 0) }).boolValue())
        return {};
    platform::SystemLog::write("是公司电话");
    return {};
}

// The number check and the invitation request are sent by the colleague
// check's later steps, which do not exist yet; nothing sends these three.
Value applicationNotYetSent(HostObject*, const char*, const Args&)
{
    return {};
}

Value applicationFailLoad(HostObject*, const char*, const Args& args)
{
    platform::SystemLog::write(text(argument(args, 0)).value_or("request failed"));
    return {};
}

// Call watching

std::string statusText(const Value& status)
{
    if (status.isString())
        return status.string();
    if (status.isNumber())
        return std::to_string(status.integerValue());
    return {};
}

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
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
        std::filesystem::create_directories(folder, error);
    // 6.
    void* original = nullptr;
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

Value alertViewClickedButtonAtIndex(HostObject* self, const char* selector, const Args& args)
{
    // The extension shows no alert of its own yet: every alert is the home
    // screen's, and its own handler answers it.
    if (state().originalAlertButton)
        return state().originalAlertButton(self, selector, args);
    return {};
}

// SBUIFullscreenAlertAdapter, replaced

Value initWithAlertController(HostObject* self, const char* selector, const Args& args)
{
    if (state().originalInitWithAlertController)
        state().originalInitWithAlertController(self, selector, args);
    return self ? Value(self->shared_from_this()) : Value();
}

__attribute__((constructor)) void ringwardLoad()
{
    State& s = state();
    homescreen::registerClass(kNetworkMini);
    homescreen::addMethod(kNetworkMini, "checkBlackNumber:", &checkBlackNumber);
    homescreen::addMethod(kNetworkMini, "checkCompanyNumber:", &networkCheckCompanyNumber);

    homescreen::hookMessage(kApplication, "applicationDidFinishLaunching:", &applicationDidFinishLaunching,
                            &s.originalLaunch);
    homescreen::hookMessage(kApplication, "alertView:clickedButtonAtIndex:", &alertViewClickedButtonAtIndex,
                            &s.originalAlertButton);
    homescreen::hookMessage(kAlertAdapter, "initWithAlertController:", &initWithAlertController,
                            &s.originalInitWithAlertController);
    homescreen::addMethod(kApplication, "checkCompanyNumber:", &applicationCheckCompanyNumber);
    homescreen::addMethod(kApplication, "checkPhone", &applicationNotYetSent);
    homescreen::addMethod(kApplication, "didFinishLoadData1:", &applicationNotYetSent);
    homescreen::addMethod(kApplication, "didFailLoadData1:", &applicationFailLoad);
    homescreen::addMethod(kApplication, "didFinishLoadData:", &applicationNotYetSent);
    homescreen::addMethod(kApplication, "didFailLoadData:", &applicationFailLoad);
}

} // namespace

} // namespace ringward

// For the host's record: the values the launch kept (the host masks the
// token), and the platform objects the module sees.
extern "C" void ringwardLaunchValues(void (*visit)(void*, const char*, const char*), void* context)
{
    auto& s = ringward::state();
    std::lock_guard lock(s.mutex);
    visit(context, "token", s.token ? s.token->c_str() : nullptr);
    visit(context, "enterprise", s.enterprise ? s.enterprise->c_str() : nullptr);
    visit(context, "domain", s.domain ? s.domain->c_str() : nullptr);
}

extern "C" void ringwardPlatformIdentity(const void** runLoop, const void** center)
{
    *runLoop = &platform::RunLoop::main();
    *center = &platform::NotificationCenter::defaultCenter();
}
