#pragma once
// Asks for one page of the user's events in a date range: a GET of
// "events/restore.json?" with the device id, since_id (only when above 0),
// count, from_time and to_time. Calls eventRestoreCallback exactly once with
// the page and the range's total, then has the module manager delete it. The
// paging itself belongs to the caller. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventsRestoreCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/restore.json?";

    EventsRestoreCommand() = default;
    ~EventsRestoreCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetRestoreRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
