#pragma once
// Sends the user's answer to an event invitation: a GET of
// "events/confirm_accept?" (the server's path has no ".json") with the device
// id, event_id (even when empty) and accept. Calls confirmAcceptCallback
// exactly once, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventConfirmAcceptCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/confirm_accept?";

    EventConfirmAcceptCommand() = default;
    ~EventConfirmAcceptCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetConfirmAcceptRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
