#pragma once
// Carries the person-detail request: the signed-in user's own record, in
// version 2 of the answer when the enterprise-domain flag is set.
// Calls its IAccountCallback operation exactly once, with itself as the
// command, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAccountCallback;

class PersonDetailCommand final : public ICommand, public HttpClient {
public:
    PersonDetailCommand() = default;
    ~PersonDetailCommand() override = default;

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAccountCallback* callback { nullptr }; // not owned
    // True when this command asked for version 2 of the answer.
    bool isDomain { false };
};
