#pragma once
// Fetches one page of the user's reminders: a GET of
// "shortcut/restore.json?" with the token, the id to continue after and the
// page size. Paging is the caller's. Calls shortcutRestoreCallback exactly
// once, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IShortcutRemindCallback;

class ShortcutRestoreCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "shortcut/restore.json?";

    ShortcutRestoreCommand() = default;
    ~ShortcutRestoreCommand() override = default;

    // REQUIRES: `request` points to an IShortcutRemind::ShortcutRestoreRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IShortcutRemindCallback* callback { nullptr }; // not owned
};
