#pragma once
// Carries the credentials request (sign-in) in the encrypted envelope and reads
// the plain or enveloped answer with the key of this command.
// Calls its IAccountCallback operation exactly once, with itself as the
// command, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAccountCallback;

class VerifyCredentialsCommand final : public ICommand, public HttpClient {
public:
    VerifyCredentialsCommand() = default;
    ~VerifyCredentialsCommand() override = default;

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAccountCallback* callback { nullptr }; // not owned
};
