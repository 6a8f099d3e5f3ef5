#pragma once
// Asks for the user's events: a GET of "events/read.json?" with the device
// id, since_id (when not 0), count (when not 0) and is_read, on a kept-alive
// connection. Calls eventReadCallback exactly once with the events in answer
// order, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventReadCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/read.json?";

    EventReadCommand() = default;
    ~EventReadCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetReadRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
