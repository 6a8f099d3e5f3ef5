#pragma once
// Carries the read receipt of one pushed message: a GET of
// "im/sure_read.json?" with the token and the message id in the query.
// Calls imSureReadCallback exactly once, then has the module manager delete
// it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class ImSureReadCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "im/sure_read.json?";

    ImSureReadCommand() = default;
    ~ImSureReadCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::ImSureReadRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
