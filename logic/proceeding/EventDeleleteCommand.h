#pragma once
// Deletes one event on the server: a GET of "events/del.json?" with the
// device id and the event's server id. Calls eventDeleteCallback exactly once,
// then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventDeleleteCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/del.json?";

    EventDeleleteCommand() = default;
    ~EventDeleleteCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetDeleteRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
