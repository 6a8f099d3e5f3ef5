#pragma once
// Carries the token check: is the stored token still valid.
// Calls its IAccountCallback operation exactly once, with itself as the
// command, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAccountCallback;

class VerifyTokenCommand final : public ICommand, public HttpClient {
public:
    VerifyTokenCommand() = default;
    ~VerifyTokenCommand() override = default;

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAccountCallback* callback { nullptr }; // not owned
};
