// The object model: one method table per class, looked up at every send.

#include "extension/host/EventLog.h"
#include "extension/host/HostApi.h"

#include "platform/core/RunLoop.h"

#include <cstdio>
#include <map>
#include <shared_mutex>

namespace homescreen {

namespace {

// One lock guards both the class list and each class's table. Lookups take it shared, so sends on
// several threads don't block one another; registering, replacing and adding take it exclusively.
// The transparent std::less<> lets find take a string_view without building a string.
struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, std::map<std::string, Imp, std::less<>>, std::less<>> classes;
};

Registry& registry()
{
    static Registry* instance = new Registry; // outlives every loaded module
    return *instance;
}

} // namespace

HostObject::HostObject(std::string className) : m_className(std::move(className)) {}

std::string HostObject::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + m_className + ": " + address + ">";
}

bool HostObject::respondsTo(std::string_view selector) const
{
    std::shared_lock lock(registry().mutex);
    const auto cls = registry().classes.find(m_className);
    return cls != registry().classes.end() && cls->second.find(selector) != cls->second.end();
}

bool registerClass(const char* className)
{
    if (!className || !*className)
        return false;
    std::unique_lock lock(registry().mutex);
    // An existing class keeps its table untouched: try_emplace inserts an empty table only for a
    // new name and reports which case it was.
    return registry().classes.try_emplace(className).second;
}

bool classExists(const char* className)
{
    std::shared_lock lock(registry().mutex);
    return className && registry().classes.count(std::string_view(className)) != 0;
}

std::shared_ptr<HostObject> createObject(const char* className)
{
    // The lock is released again before the object is made. That is enough because nothing here
    // removes a class once it is registered.
    if (!classExists(className))
        return nullptr;
    return std::make_shared<HostObject>(className);
}

bool hookMessage(const char* className, const char* selector, Imp replacement, Imp* original)
{
    if (!className || !selector || !replacement)
        return false;
    {
        std::unique_lock lock(registry().mutex);
        const auto cls = registry().classes.find(std::string_view(className));
        if (cls == registry().classes.end())
            return false;
        const auto method = cls->second.find(std::string_view(selector));
        if (method == cls->second.end())
            return false;
        // The old method is handed back while the exclusive lock is still held and before the
        // table changes. A send on another thread that reaches the replacement therefore finds the
        // caller's pointer to the original already filled in.
        if (original)
            *original = method->second;
        method->second = replacement;
    }
    // Recorded after the lock's scope has closed, so writing the log doesn't hold up sends.
    Json::Value event;
    event["event"] = "method-replaced";
    event["class"] = className;
    event["selector"] = selector;
    EventLog::shared().record(event);
    return true;
}

bool addMethod(const char* className, const char* selector, Imp imp)
{
    if (!className || !selector || !imp)
        return false;
    {
        std::unique_lock lock(registry().mutex);
        const auto cls = registry().classes.find(std::string_view(className));
        if (cls == registry().classes.end())
            return false;
        // A method already in the table stays as it is; changing one is left to hookMessage.
        if (!cls->second.try_emplace(selector, imp).second)
            return false;
    }
    Json::Value event;
    event["event"] = "method-added";
    event["class"] = className;
    event["selector"] = selector;
    EventLog::shared().record(event);
    return true;
}

Imp methodFor(const char* className, const char* selector)
{
    if (!className || !selector)
        return nullptr;
    std::shared_lock lock(registry().mutex);
    const auto cls = registry().classes.find(std::string_view(className));
    if (cls == registry().classes.end())
        return nullptr;
    const auto method = cls->second.find(std::string_view(selector));
    return method == cls->second.end() ? nullptr : method->second;
}

std::vector<std::string> selectorsOf(const char* className)
{
    std::vector<std::string> selectors;
    std::shared_lock lock(registry().mutex);
    const auto cls = registry().classes.find(std::string_view(className ? className : ""));
    if (cls != registry().classes.end()) {
        // The map is sorted by selector, which gives the promised name order without a separate
        // sort.
        for (const auto& [selector, imp] : cls->second)
            selectors.push_back(selector);
    }
    return selectors;
}

Value send(HostObject* receiver, const char* selector, const Args& args)
{
    if (!receiver || !selector)
        return {};
    // methodFor copies the pointer out and drops the lock before the method runs. A method may
    // thus send, hook or add methods itself; with the non-recursive lock still held, that could
    // deadlock.
    const Imp imp = methodFor(receiver->className().c_str(), selector);
    if (!imp) {
        Json::Value event;
        event["event"] = "unrecognized-selector";
        event["class"] = receiver->className();
        event["selector"] = selector;
        EventLog::shared().record(event);
        return {};
    }
    return imp(receiver, selector, args);
}

void performAfterDelay(std::shared_ptr<HostObject> receiver, const char* selector, Value argument, double seconds)
{
    if (!receiver || !selector)
        return;
    // The block owns a copy of the selector text, since the caller's pointer may no longer be
    // valid when the delay has passed.
    platform::RunLoop::main().performAfterDelay(
        seconds, [receiver = std::move(receiver), selector = std::string(selector), argument = std::move(argument)] {
            Json::Value event;
            event["event"] = "perform";
            event["class"] = receiver->className();
            event["selector"] = selector;
            // Only a string argument shows up in the log; another kind is logged as null but still
            // passed on unchanged.
            event["argument"] = argument.isString() ? Json::Value(argument.string()) : Json::Value();
            EventLog::shared().record(event);
            Args args;
            // The colon decides, not the argument: "refresh:" gets one argument even if it is
            // null, "refresh" gets none.
            if (selector.find(':') != std::string::npos)
                args.push_back(argument);
            // The method is looked up only now, so one replaced during the delay is the one that
            // runs.
            send(receiver.get(), selector.c_str(), args);
        });
}

} // namespace homescreen
