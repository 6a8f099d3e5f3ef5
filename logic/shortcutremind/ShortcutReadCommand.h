#pragma once
// Reads one reminder by its server id: a GET of "shortcut/read.json?" with
// the token and the id. Calls shortcutReadCallback exactly once, then has
// the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IShortcutRemindCallback;

class ShortcutReadCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "shortcut/read.json?";

    ShortcutReadCommand() = default;
    ~ShortcutReadCommand() override = default;

    // REQUIRES: `request` points to an IShortcutRemind::ShortcutRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IShortcutRemindCallback* callback { nullptr }; // not owned
};
