#pragma once
// Tells the server the user deleted one of the reminders the user set: a GET
// of "shortcut/del.json?" with the device id, the token and the reminder's
// id. Calls shortcutDeleteCallback exactly once, then has the module manager
// delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IShortcutRemindCallback;

class ShortcutDeleteCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "shortcut/del.json?";

    ShortcutDeleteCommand() = default;
    ~ShortcutDeleteCommand() override = default;

    // REQUIRES: `request` points to an IShortcutRemind::ShortcutRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IShortcutRemindCallback* callback { nullptr }; // not owned
};
