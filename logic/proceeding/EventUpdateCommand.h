#pragma once
// Sends the change of one event, which the record names by its uuid alone: a
// form POST of "events/update.json" with the device id and the sixteen
// fields of the record (no server id). Calls eventUpdateCallback exactly once
// with the event the answer holds, then has the module manager delete it.
// Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventUpdateCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/update.json";

    EventUpdateCommand() = default;
    ~EventUpdateCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetUpdateRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
