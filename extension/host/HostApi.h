#pragma once
// What the home-screen host offers to code loaded into it: an object model
// with a method table per class (replace a method keeping the old one, add a
// method, dispatch by selector, perform after a delay on the main loop), a
// function table through which every notification post passes, the phone's
// telephony calls, the home screen's own user defaults and alerts with a
// delegate object.
//
// Dispatch and posting may happen on any thread; the method tables are
// guarded. Alerts and views are main-thread only.

#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class UserDefaults;
}
namespace ui {
class View;
}

namespace homescreen {

using platform::Value;
using Args = std::vector<Value>;

// A view carried in a Value.
class ViewReference : public platform::Object {
public:
    explicit ViewReference(std::shared_ptr<ui::View> view) : view(std::move(view)) {}
    std::shared_ptr<ui::View> view;
};

// The argument at `index`, or null when the sender passed fewer.
inline const Value& argument(const Args& args, std::size_t index)
{
    return index < args.size() ? args[index] : Value::null();
}

class HostObject;

// A method: the receiver, the selector it was reached by, the arguments.
using Imp = Value (*)(HostObject* self, const char* selector, const Args& args);

// An instance of a class of the object model. Its methods are looked up in
// its class's table at every send, so a replaced or added method acts for
// every caller.
class HostObject : public platform::Object, public std::enable_shared_from_this<HostObject> {
public:
    explicit HostObject(std::string className);
    ~HostObject() override = default;

    const std::string& className() const { return m_className; }
    // "<ClassName: 0x...>"
    virtual std::string description() const;
    bool respondsTo(std::string_view selector) const;

private:
    std::string m_className;
};

// False when the class exists already.
bool registerClass(const char* className);
bool classExists(const char* className);
// An instance of a registered class that needs no state of its own; null for
// an unknown class.
std::shared_ptr<HostObject> createObject(const char* className);

// Replaces the class's method and hands back the replaced one. False (and
// nothing changes) when the class or the method does not exist.
bool hookMessage(const char* className, const char* selector, Imp replacement, Imp* original);
// False when the class does not exist or has the method already.
bool addMethod(const char* className, const char* selector, Imp imp);
// The method the class's table holds now; null when none.
Imp methodFor(const char* className, const char* selector);
// The selectors a class's table holds now, in name order.
std::vector<std::string> selectorsOf(const char* className);

// Calls the receiver's method; a null value when the receiver is null or its
// class has no such method (recorded as unrecognised).
Value send(HostObject* receiver, const char* selector, const Args& args = {});
// Sends `selector` with `argument` (none when null) on the main run loop
// after `seconds`, whichever thread asks. The receiver is kept alive.
void performAfterDelay(std::shared_ptr<HostObject> receiver, const char* selector, Value argument, double seconds);

// The notification posting function of the phone. Every post of the host
// goes through the function table; the original delivers to the home
// screen's observers on the main thread.
using PostNotificationFunction = void (*)(platform::NotificationCenter* center, const std::string& name,
                                          const Value& object, const platform::Dictionary& userInfo,
                                          bool deliverImmediately);
inline constexpr const char* kPostNotificationSymbol = "CFNotificationCenterPostNotification";
void CFNotificationCenterPostNotification(platform::NotificationCenter* center, const std::string& name,
                                          const Value& object, const platform::Dictionary& userInfo,
                                          bool deliverImmediately);
platform::NotificationCenter* CFNotificationCenterGetLocalCenter();
// Replaces the function named `symbol` for every caller and hands back a
// pointer to the replaced one. Only kPostNotificationSymbol is known.
bool hookFunction(const char* symbol, void* replacement, void** original);

// Telephony.
inline constexpr const char* kCTCallIdentificationChangeNotification = "kCTCallIdentificationChangeNotification";
inline constexpr const char* kCTCallStatusChangeNotification = "kCTCallStatusChangeNotification";
inline constexpr const char* kCTCall = "kCTCall";             // the CTCall object
inline constexpr const char* kCTCallStatus = "kCTCallStatus"; // an integer, below

// Call status. Dialling (3) and ended (5) are the phone's; the host also uses
// 1 for a connected call and 4 for one ringing in.
enum CallStatus : std::int64_t {
    kCTCallStatusConnected = 1,
    kCTCallStatusDialing = 3,
    kCTCallStatusIncoming = 4,
    kCTCallStatusDisconnected = 5,
};

class CTCall : public platform::Object {
public:
    CTCall(std::uint64_t id, std::optional<std::string> address, bool outgoing)
        : m_id(id), m_address(std::move(address)), m_outgoing(outgoing) {}

    std::uint64_t id() const { return m_id; }
    const std::optional<std::string>& address() const { return m_address; }
    bool isOutgoing() const { return m_outgoing; }
    bool isDisconnected() const { return m_disconnected.load(); }
    // True for the first call only.
    bool markDisconnected() { return !m_disconnected.exchange(true); }

private:
    std::uint64_t m_id;
    std::optional<std::string> m_address;
    bool m_outgoing;
    std::atomic<bool> m_disconnected { false };
};

// The caller's or callee's number; none for a withheld number.
std::optional<std::string> CTCallCopyAddress(const void* allocator, CTCall* call);
// Hangs the call up; the call then ends with a status-5 notification posted
// after the current post has returned.
void CTCallDisconnect(CTCall* call);

// The home screen's own user defaults, in a file of their own.
platform::UserDefaults& homeScreenDefaults();

// Shows an alert whose button presses are sent to `delegate` as
// "alertView:clickedButtonAtIndex:" (the alert object, the index). Index 0
// is the cancel button when there is one. Main thread only.
std::shared_ptr<HostObject> showAlert(const std::string& title, const std::string& message,
                                      std::shared_ptr<HostObject> delegate, const std::string& cancelButton,
                                      const std::vector<std::string>& otherButtons);

} // namespace homescreen
