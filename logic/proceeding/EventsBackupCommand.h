#pragma once
// Uploads a list of events in one form POST of "events/backup.json": the
// device id and "back_bunddle", the list as styled JSON text. Calls
// eventBackupCallback exactly once, then has the module manager delete it.
// Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class EventsBackupCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/backup.json";

    EventsBackupCommand() = default;
    ~EventsBackupCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::EvnetBackupListRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
