#pragma once
// Fetches what the About screen shows about the application's distribution:
// a form POST of "app/downloadapp.json" whose body carries the system, the
// token and the time, and no device id. Calls appDownloadAppCallback exactly
// once, then has the module manager delete it. The body is never logged: it
// holds the token. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class AppDownloadAppCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "app/downloadapp.json";

    AppDownloadAppCommand() = default;
    ~AppDownloadAppCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::AppDownloadAppRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
