#pragma once
// The read receipt of one event: a GET of "events/sure_read.json?" with the
// device id and those of event_id, event_uuid and c_event_id that are not
// empty. Calls evnetSureReadCallback exactly once, then has the module
// manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventsSureReadCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/sure_read.json?";

    EventsSureReadCommand() = default;
    ~EventsSureReadCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetSureReadRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
