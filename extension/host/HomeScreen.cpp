/*
 * Plays the home screen's side of the object model: static functions with the Imp signature answer
 * the messages, and all but the description one write a "method" event to the shared EventLog.
 * registerHomeScreenClasses puts them into the class tables, after which callers reach them by
 * selector through send. An alert travels from homeScreenAlert or showAlert into
 * AlertObject::show, waits in g_alerts, and on a press leaves the list before its delegate gets
 * the message. The alert list and the map of defaults objects are process-wide, each behind its
 * own mutex.
 */
#include "extension/host/HomeScreen.h"

#include "extension/host/EventLog.h"

#include "platform/core/DeviceRoot.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <map>
#include <mutex>
#include <vector>

namespace homescreen {

namespace {

// Takes `extra` by value, so a caller's own fields are kept and the three common ones are added on
// top. A null self is recorded with an empty class name.
void recordOwn(const HostObject* self, const char* selector, Json::Value extra = Json::Value(Json::objectValue))
{
    extra["event"] = "method";
    extra["class"] = self ? self->className() : std::string();
    extra["selector"] = selector;
    EventLog::shared().record(extra);
}

Value applicationDidFinishLaunching(HostObject* self, const char* selector, const Args&)
{
    recordOwn(self, selector);
    return {};
}

Value applicationAlertButton(HostObject* self, const char* selector, const Args& args)
{
    Json::Value extra;
    // Argument 0 is the alert and argument 1 the index, in the order
    // AlertObject::alertViewClickedButtonAtIndex sends them.
    extra["index"] = Json::Int64(argument(args, 1).integerValue());
    recordOwn(self, selector, extra);
    return {};
}

Value adapterInitWithAlertController(HostObject* self, const char* selector, const Args& args)
{
    const auto controller = argument(args, 0).objectAs<HostObject>();
    Json::Value extra;
    extra["controller"] = controller ? Json::Value(controller->className()) : Json::Value();
    recordOwn(self, selector, extra);
    // The adapter shares ownership, so the controller lives at least as long as the adapter holds
    // it.
    if (auto* adapter = dynamic_cast<FullscreenAlertAdapter*>(self))
        adapter->controller = controller;
    // Returns the receiver, as an init method does; self must already be held by a shared_ptr for
    // shared_from_this to work.
    return self ? Value(self->shared_from_this()) : Value();
}

Value controllerIncomingCallNumber(HostObject* self, const char* selector, const Args&)
{
    recordOwn(self, selector);
    const auto* controller = dynamic_cast<IncomingCallController*>(self);
    // A withheld number and a receiver of another class both give an empty Value.
    if (!controller || !controller->number())
        return {};
    return Value(*controller->number());
}

Value controllerBackgroundView(HostObject* self, const char* selector, const Args&)
{
    recordOwn(self, selector);
    const auto* controller = dynamic_cast<IncomingCallController*>(self);
    if (!controller)
        return {};
    return Value(std::make_shared<ViewReference>(controller->backgroundView()));
}

Value controllerUpdateLCD(HostObject* self, const char* selector, const Args& args)
{
    Json::Value extra;
    extra["name"] = argument(args, 0).string();
    recordOwn(self, selector, extra);
    return {};
}

// Writes no event, unlike the other implementations here.
Value objectDescription(HostObject* self, const char* selector, const Args&)
{
    return self ? Value(self->description()) : Value();
}

// Held only while the list is read or changed, not while events are recorded or messages sent: a
// delegate that shows another alert takes this mutex again in show().
std::mutex g_alertsMutex;
std::vector<std::shared_ptr<AlertObject>> g_alerts; // shown and not yet pressed

} // namespace

void registerHomeScreenClasses()
{
    static std::once_flag once;
    // Only the first call fills the tables. Later calls leave them alone, so methods replaced in
    // the meantime stay replaced.
    std::call_once(once, [] {
        struct Entry {
            const char* cls;
            const char* selector;
            Imp imp;
        };
        const Entry entries[] = {
            { kApplicationClass, "applicationDidFinishLaunching:", &applicationDidFinishLaunching },
            { kApplicationClass, "alertView:clickedButtonAtIndex:", &applicationAlertButton },
            { kApplicationClass, "description", &objectDescription },
            { kAlertAdapterClass, "initWithAlertController:", &adapterInitWithAlertController },
            { kAlertAdapterClass, "description", &objectDescription },
            { kIncomingCallControllerClass, "incomingCallNumber", &controllerIncomingCallNumber },
            { kIncomingCallControllerClass, "backgroundView", &controllerBackgroundView },
            { kIncomingCallControllerClass, "updateLCDWithName:label:breakPoint:", &controllerUpdateLCD },
            { kIncomingCallControllerClass, "description", &objectDescription },
            { kAlertClass, "description", &objectDescription },
            { kOtherCallerControllerClass, "updateLCDWithName:label:breakPoint:", &controllerUpdateLCD },
            { kOtherCallerControllerClass, "description", &objectDescription },
            { kPlainAlertControllerClass, "description", &objectDescription },
        };
        // The class comes before its method. A class with several rows is registered again at
        // each, four times for the incoming-call controller.
        for (const Entry& entry : entries) {
            registerClass(entry.cls);
            addMethod(entry.cls, entry.selector, entry.imp);
        }
    });
}

std::shared_ptr<HostObject> application()
{
    static const auto object = std::make_shared<HostObject>(kApplicationClass);
    return object;
}

std::string homeScreenDefaultsPath()
{
    return platform::DeviceRoot::libraryDirectory() + "/Preferences/home-screen.plist";
}

platform::UserDefaults& homeScreenDefaults()
{
    // One object per device root, kept for the life of the process: callers
    // may hold the reference.
    static std::mutex mutex;
    static auto* byPath = new std::map<std::string, platform::UserDefaults*>;
    const std::string path = homeScreenDefaultsPath();
    std::lock_guard lock(mutex);
    // The first look-up of a path inserts a null pointer, which is filled before the lock is
    // released. Another device root gives another path and so an object of its own.
    auto& defaults = (*byPath)[path];
    if (!defaults)
        defaults = new platform::UserDefaults(path);
    return *defaults;
}

IncomingCallController::IncomingCallController(std::optional<std::string> number)
    : HostObject(kIncomingCallControllerClass)
    , m_number(std::move(number))
    , m_backgroundView(std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 480 }))
{
    m_backgroundView->setBackgroundColor(ui::Color(0.08, 0.1, 0.14, 1));
    auto label = std::make_shared<ui::Label>(ui::Rect { 20, 60, 280, 40 });
    label->setText(m_number.value_or("未知号码"));
    label->setTextColor(ui::Color(1, 1, 1, 1));
    label->setFont(ui::Font::system(28));
    label->setTextAlignment(ui::TextAlignment::Center);
    // This label is subview 0, and ownSubviewCount() returns 1 to match. Adding another view here
    // means raising that count, or the host will report it as a newcomer.
    m_backgroundView->addSubview(label);
}

void AlertObject::show(const std::string& title, const std::string& message, const std::string& cancelButton,
                       const std::vector<std::string>& otherButtons, bool homeScreensOwn)
{
    m_view = ui::AlertView::initWithTitle(title, message, this, cancelButton, otherButtons);
    {
        std::lock_guard lock(g_alertsMutex);
        // The list shares ownership, so an alert whose creator drops the returned pointer lives on
        // until it is pressed.
        g_alerts.push_back(std::static_pointer_cast<AlertObject>(shared_from_this()));
    }
    Json::Value event;
    event["event"] = "alert-shown";
    event["title"] = title;
    event["message"] = message;
    event["delegate"] = m_delegate ? Json::Value(m_delegate->className()) : Json::Value();
    event["homeScreensOwn"] = homeScreensOwn;
    Json::Value buttons(Json::arrayValue);
    // Titles are read back from the view, so the event shows the buttons as the view holds them.
    for (const std::string& button : m_view->buttonTitles())
        buttons.append(button);
    event["buttons"] = buttons;
    EventLog::shared().record(event);
    m_view->show();
}

void AlertObject::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    // Keeps this object alive to the end of the method, since the erase below may drop the last
    // other owner.
    const auto self = std::static_pointer_cast<AlertObject>(shared_from_this());
    {
        std::lock_guard lock(g_alertsMutex);
        // Removed before the delegate hears of the press, so an alert shown by its handler becomes
        // the newest one.
        std::erase(g_alerts, self);
    }
    Json::Value event;
    event["event"] = "alert-pressed";
    event["index"] = index;
    event["message"] = m_view ? m_view->message() : std::string();
    EventLog::shared().record(event);
    send(m_delegate.get(), "alertView:clickedButtonAtIndex:", { Value(self), Value(index) });
}

std::shared_ptr<HostObject> homeScreenAlert(const std::string& message)
{
    auto alert = std::make_shared<AlertObject>(application());
    alert->show({}, message, "取消", { "好" }, true);
    return alert;
}

std::shared_ptr<AlertObject> newestAlert()
{
    // With A and then B shown, this gives B; once B is pressed it gives A.
    std::lock_guard lock(g_alertsMutex);
    return g_alerts.empty() ? nullptr : g_alerts.back();
}

std::shared_ptr<HostObject> showAlert(const std::string& title, const std::string& message,
                                      std::shared_ptr<HostObject> delegate, const std::string& cancelButton,
                                      const std::vector<std::string>& otherButtons)
{
    auto alert = std::make_shared<AlertObject>(std::move(delegate));
    alert->show(title, message, cancelButton, otherButtons);
    return alert;
}

} // namespace homescreen
