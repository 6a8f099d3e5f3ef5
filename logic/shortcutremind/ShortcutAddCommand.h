#pragma once
// Sends one reminder the user wrote, with its colleague and department
// recipients: a form POST of "shortcut/add.json". Calls shortcutAddCallback
// exactly once with the server's copy of it, then has the module manager
// delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IShortcutRemindCallback;

class ShortcutAddCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "shortcut/add.json";

    ShortcutAddCommand() = default;
    ~ShortcutAddCommand() override = default;

    // REQUIRES: `request` points to an IShortcutRemind::ShortcutAddRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IShortcutRemindCallback* callback { nullptr }; // not owned
};
