#pragma once
// Sends one new event: a form POST of "events/add.json" with the device id
// and the sixteen fields of the record. Calls eventAddCallback exactly once
// with the event the answer holds, then has the module manager delete it.
// Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventAddCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/add.json";

    EventAddCommand() = default;
    ~EventAddCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetAddRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
