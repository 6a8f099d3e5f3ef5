/*
 * Turns call events into notifications that pass through one replaceable function pointer.
 * CallCenter changes its state under the mutex, releases it and then posts: the post is logged as
 * "posted", goes through the pointer and, if it reaches the default function, is logged as
 * "delivered" and given to the notification center. A hang-up made during a post waits in a
 * per-thread queue until the outermost post has returned; one made outside a post goes through the
 * main run loop. Each call's disconnected flag is set once, so its end is reported by either the
 * hang-up or end(), not both.
 */
#include "extension/host/Telephony.h"

#include "extension/host/EventLog.h"

#include "platform/core/RunLoop.h"

#include <vector>

namespace homescreen {

namespace {

// Calls hung up during a post on this thread; they end after it returns, as
// the phone reports the end of a call after the hang-up was asked for.
thread_local int t_postDepth = 0;
thread_local std::vector<std::shared_ptr<CTCall>> t_hungUp;

} // namespace

// Flattens the user info for the log. A call is written as its id with an extra "number" entry,
// null when withheld: call 1 from 123, ringing, gives kCTCall 1, number "123" and kCTCallStatus 4.
static Json::Value describeUserInfo(const platform::Dictionary& userInfo)
{
    Json::Value out(Json::objectValue);
    for (const auto& [key, value] : userInfo) {
        if (const auto call = value.objectAs<CTCall>()) {
            out[key] = Json::Value::UInt64(call->id());
            out["number"] = call->address() ? Json::Value(*call->address()) : Json::Value();
        } else if (value.isInteger()) {
            out[key] = Json::Value::Int64(value.integerValue());
        } else {
            out[key] = platform::describe(value);
        }
    }
    return out;
}

void recordPost(const char* kind, const std::string& name, const Value& object, const platform::Dictionary& userInfo,
                bool deliverImmediately)
{
    // Leaves early so that no JSON is built when nobody records.
    if (!EventLog::shared().isRecording())
        return;
    Json::Value event;
    event["event"] = kind;
    event["name"] = name;
    event["object"] = object.isNull() ? Json::Value() : Json::Value(platform::describe(object));
    event["userInfo"] = describeUserInfo(userInfo);
    event["deliverImmediately"] = deliverImmediately;
    EventLog::shared().record(event);
}

namespace {

void deliverToHomeScreen(platform::NotificationCenter* center, const std::string& name, const Value& object,
                         const platform::Dictionary& userInfo, bool deliverImmediately)
{
    // A replacement that doesn't pass a post on leaves a "posted" entry with no matching
    // "delivered" one.
    recordPost("delivered", name, object, userInfo, deliverImmediately);
    // Only an object value can serve as the sender; with another kind the center gets a null
    // sender.
    if (center)
        center->post(name, userInfo, object.isObject() ? object.object().get() : nullptr);
}

// Atomic because posts may run on other threads while the function is being replaced; a post
// already under way finishes with the pointer it loaded.
std::atomic<PostNotificationFunction> g_post { &deliverToHomeScreen };

} // namespace

void CFNotificationCenterPostNotification(platform::NotificationCenter* center, const std::string& name,
                                          const Value& object, const platform::Dictionary& userInfo,
                                          bool deliverImmediately)
{
    g_post.load()(center, name, object, userInfo, deliverImmediately);
}

platform::NotificationCenter* CFNotificationCenterGetLocalCenter()
{
    return &platform::NotificationCenter::defaultCenter();
}

bool hookFunction(const char* symbol, void* replacement, void** original)
{
    if (!symbol || std::string_view(symbol) != kPostNotificationSymbol || !replacement)
        return false;
    // Replacements chain: a second one gets the first as its original. The pointer arrives
    // untyped, so the replacement must have exactly the signature of PostNotificationFunction.
    const auto previous = g_post.exchange(reinterpret_cast<PostNotificationFunction>(replacement));
    if (original)
        *original = reinterpret_cast<void*>(previous);
    Json::Value event;
    event["event"] = "function-replaced";
    event["symbol"] = symbol;
    EventLog::shared().record(event);
    return true;
}

std::optional<std::string> CTCallCopyAddress(const void*, CTCall* call)
{
    if (!call)
        return std::nullopt;
    return call->address();
}

void CTCallDisconnect(CTCall* call)
{
    // Only the first hang-up passes. Repeating it, or hanging up after end() has marked the call,
    // does nothing and logs nothing.
    if (!call || !call->markDisconnected())
        return;
    Json::Value event;
    event["event"] = "disconnect";
    event["call"] = Json::Value::UInt64(call->id());
    event["number"] = call->address() ? Json::Value(*call->address()) : Json::Value();
    EventLog::shared().record(event);
    CallCenter::shared().hungUp(call);
}

CallCenter& CallCenter::shared()
{
    static CallCenter* center = new CallCenter;
    return *center;
}

void CallCenter::hungUp(CTCall* call)
{
    std::shared_ptr<CTCall> found;
    {
        // Finds the owning pointer for the raw one, so the call stays alive until its end is
        // posted. A call that isn't in the list is ignored.
        std::lock_guard lock(m_mutex);
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (it->get() == call) {
                found = *it;
                break;
            }
        }
        // From here on answer() and end() find no current call.
        if (m_current.get() == call)
            m_current.reset();
    }
    if (!found)
        return;
    if (t_postDepth > 0) {
        t_hungUp.push_back(found);
        return;
    }
    platform::RunLoop::main().post([found] { post(kCTCallStatusChangeNotification, found, kCTCallStatusDisconnected); });
}

void CallCenter::post(const char* name, const std::shared_ptr<CTCall>& call, std::int64_t status)
{
    platform::Dictionary userInfo { { kCTCall, Value(call) }, { kCTCallStatus, Value(status) } };
    recordPost("posted", name, Value(kSender), userInfo, true);
    // The depth tells hungUp that a post is running on this thread; nested posts raise it further.
    ++t_postDepth;
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), name, Value(kSender), userInfo, true);
    --t_postDepth;
    if (t_postDepth > 0)
        return;
    // Each entry leaves the queue before its end is posted, because that inner post drains the
    // same queue on its way out and would otherwise post the entry again.
    while (!t_hungUp.empty()) {
        const auto ended = t_hungUp.front();
        t_hungUp.erase(t_hungUp.begin());
        post(kCTCallStatusChangeNotification, ended, kCTCallStatusDisconnected);
    }
}

std::shared_ptr<CTCall> CallCenter::incoming(std::optional<std::string> number)
{
    std::shared_ptr<CTCall> call;
    {
        // The lock covers only the id and the lists. It must be released before posting, since an
        // observer that hangs up enters hungUp, which takes the same non-recursive mutex.
        std::lock_guard lock(m_mutex);
        call = std::make_shared<CTCall>(++m_lastId, std::move(number), false);
        m_current = call;
        m_calls.push_back(call);
    }
    post(kCTCallIdentificationChangeNotification, call, kCTCallStatusIncoming);
    // If an observer hangs up during the identification post on this thread, status 5 has already
    // gone out when that post returns. Ringing must not follow it, so status 4 is skipped.
    if (!call->isDisconnected())
        post(kCTCallStatusChangeNotification, call, kCTCallStatusIncoming);
    return call;
}

std::shared_ptr<CTCall> CallCenter::dial(std::string number)
{
    std::shared_ptr<CTCall> call;
    {
        std::lock_guard lock(m_mutex);
        call = std::make_shared<CTCall>(++m_lastId, std::move(number), true);
        m_current = call;
        m_calls.push_back(call);
    }
    post(kCTCallStatusChangeNotification, call, kCTCallStatusDialing);
    return call;
}

void CallCenter::answer()
{
    const auto call = current();
    if (call)
        post(kCTCallStatusChangeNotification, call, kCTCallStatusConnected);
}

void CallCenter::end()
{
    std::shared_ptr<CTCall> call;
    {
        std::lock_guard lock(m_mutex);
        call = std::exchange(m_current, nullptr);
    }
    // A hang-up on another thread may have marked the call before clearing it as current; the flag
    // then keeps status 5 from going out twice.
    if (call && call->markDisconnected())
        post(kCTCallStatusChangeNotification, call, kCTCallStatusDisconnected);
}

std::shared_ptr<CTCall> CallCenter::current() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

} // namespace homescreen
