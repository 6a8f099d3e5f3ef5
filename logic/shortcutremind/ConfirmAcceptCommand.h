#pragma once
// Accepts or refuses a reminder someone sent to the user: a GET of
// "shortcut/confirm_accept.json?" with the device id, the reminder's id, the
// token and the answer. Calls confirmAcceptCallback exactly once, then has
// the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IShortcutRemindCallback;

class ConfirmAcceptCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "shortcut/confirm_accept.json?";

    ConfirmAcceptCommand() = default;
    ~ConfirmAcceptCommand() override = default;

    // REQUIRES: `request` points to an IShortcutRemind::ConfirmAcceptRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IShortcutRemindCallback* callback { nullptr }; // not owned
};
