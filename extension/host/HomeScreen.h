#pragma once
// The home screen's own classes as the host plays them: the application
// object, the full-screen alert adapter and the incoming-call alert
// controller, each with a method table in the object model. Every own
// implementation records that it ran.

#include "extension/host/HostApi.h"

#include "platform/ui/AlertView.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class Window;
}

namespace homescreen {

inline constexpr const char* kApplicationClass = "SpringBoard";
inline constexpr const char* kAlertAdapterClass = "SBUIFullscreenAlertAdapter";
inline constexpr const char* kIncomingCallControllerClass = "MPIncomingPhoneCallController";
inline constexpr const char* kAlertClass = "UIAlertView";
// Full-screen alert controllers that are no incoming call: one that still
// shows a caller (it answers updateLCDWithName:label:breakPoint:), one that
// does not.
inline constexpr const char* kOtherCallerControllerClass = "HostCallerAlertController";
inline constexpr const char* kPlainAlertControllerClass = "HostPlainAlertController";

// Registers the classes with their own methods; harmless when repeated.
void registerHomeScreenClasses();

// The one application object.
std::shared_ptr<HostObject> application();

// "<library>/Preferences/home-screen.plist" of the device root.
std::string homeScreenDefaultsPath();

// The incoming-call screen's controller: the caller's number (none when
// withheld) and a 320 x 480 background view that shows it.
class IncomingCallController : public HostObject {
public:
    explicit IncomingCallController(std::optional<std::string> number);
    const std::optional<std::string>& number() const { return m_number; }
    const std::shared_ptr<ui::View>& backgroundView() const { return m_backgroundView; }
    // The views the host itself put into the background view.
    std::size_t ownSubviewCount() const { return 1; }

private:
    std::optional<std::string> m_number;
    std::shared_ptr<ui::View> m_backgroundView;
};

class FullscreenAlertAdapter : public HostObject {
public:
    FullscreenAlertAdapter() : HostObject(kAlertAdapterClass) {}
    std::shared_ptr<HostObject> controller;
};

// An alert shown for a delegate object; a press is sent to the delegate.
class AlertObject : public HostObject, public ui::AlertViewDelegate {
public:
    AlertObject(std::shared_ptr<HostObject> delegate) : HostObject(kAlertClass), m_delegate(std::move(delegate)) {}
    void show(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::vector<std::string>& otherButtons, bool homeScreensOwn = false);
    const std::shared_ptr<ui::AlertView>& view() const { return m_view; }
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    std::shared_ptr<HostObject> m_delegate;
    std::shared_ptr<ui::AlertView> m_view;
};

// Shows one of the home screen's own alerts, the application object as its
// delegate.
std::shared_ptr<HostObject> homeScreenAlert(const std::string& message);

// The newest alert on screen, or null.
std::shared_ptr<AlertObject> newestAlert();

} // namespace homescreen
